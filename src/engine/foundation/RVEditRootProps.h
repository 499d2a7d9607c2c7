// The settings and event hub that an editor's root adds to those of a viewer's root: the
// character being typed with Alt and digits, the custom caret's interval, and the handlers that
// other components register for caret moves and for changes of the current text and paragraph
// styles.
#pragma once

#include <memory>

#include "RVDataRootProps.h"

class TRVEditRootProperties : public TCustomRVDataProperties {
  RV_DECLARE_CLASS(TRVEditRootProperties)
 public:
  TRVEditRootProperties() = default;
  Int64 AltCode = -1;  // the character code being typed with Alt and digits; -1 when none
  Integer CustomCaretInterval = 0;
};

class TRVEditRootEvents : public TCustomRVDataEvents {
  RV_DECLARE_CLASS(TRVEditRootEvents)
 public:
  TRVEditRootEvents() = default;
  ~TRVEditRootEvents() override;

  // Each runs its list's handlers (when the list exists) with Sender.
  void ExecuteCaretMove(TObject* Sender);
  void ExecuteCurParaStyleChange(TObject* Sender);
  void ExecuteCurTextStyleChange(TObject* Sender);
  void LockOnCaretMove() { ++FCaretMoveLockCounter; }
  void UnlockOnCaretMove() { --FCaretMoveLockCounter; }
  bool IsCaretMoveLocked() const { return FCaretMoveLockCounter > 0; }

  // Handler lists: nullptr until a handler is registered (through RegisterEventHandler).
  std::unique_ptr<TRVEventHandlerList> CurTextStyleChangeHandlers;
  std::unique_ptr<TRVEventHandlerList> CurParaStyleChangeHandlers;
  std::unique_ptr<TRVEventHandlerList> CaretMoveHandlers;

 private:
  Integer FCaretMoveLockCounter = 0;
};
