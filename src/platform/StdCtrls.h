// The standard controls: push button, single-line edit, memo and panel. Each is a windowed
// control backed by its Qt widget (QPushButton, QLineEdit, QPlainTextEdit, QFrame).
#pragma once

#include "Classes.h"
#include "Controls.h"

enum TBorderStyle { bsNone, bsSingle };

// The edit controls' own messages besides those of Messages.h.
constexpr UINT EM_REPLACESEL = 0x00C2, EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7;

class TButton : public TWinControl {
  RV_DECLARE_CLASS(TButton)
  RV_DECLARE_PUBLISHED
 public:
  explicit TButton(TComponent* AOwner = nullptr);
};

class TCustomEdit : public TWinControl {
  RV_DECLARE_CLASS(TCustomEdit)
  RV_DECLARE_PUBLISHED
 public:
  explicit TCustomEdit(TComponent* AOwner = nullptr);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool v) { FCtl3D = v; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v);

  // ---- the selection, in characters of Text, and the editing commands; the messages EM_GETSEL,
  // EM_SETSEL, EM_REPLACESEL, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, WM_UNDO, EM_UNDO and
  // EM_CANUNDO do the same. A change made through them can be undone once (an undo undoes itself).
  // (A selection that a new text no longer holds is cut to it.)
  Integer SelStart() const;
  void SetSelStart(Integer v);
  Integer SelLength() const;
  void SetSelLength(Integer v);
  UnicodeString SelText() const;
  // Replaces the selection; the caret follows the new text.
  void SetSelText(const UnicodeString& v);
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  void ClearSelection();
  bool CanUndo() const { return FCanUndo; }
  void Undo();

 protected:
  void Dispatch(TMessage& Message) override;
  // Selection from Start to End (either order; clipped to the text).
  void SetSelection(Integer Start, Integer End);
  Integer FSelStart = 0, FSelLength = 0;
  UnicodeString FUndoText;
  Integer FUndoSelStart = 0;
  bool FCanUndo = false;
  TBorderStyle FBorderStyle = bsSingle;
  bool FCtl3D = true;
  bool FReadOnly = false;
};

class TEdit : public TCustomEdit {
  RV_DECLARE_CLASS(TEdit)
 public:
  using TCustomEdit::TCustomEdit;
};

class TMemo : public TCustomEdit {
  RV_DECLARE_CLASS(TMemo)
  RV_DECLARE_PUBLISHED
 public:
  explicit TMemo(TComponent* AOwner = nullptr);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);

 private:
  TAlignment FAlignment = taLeftJustify;
};

class TPanel : public TWinControl {
  RV_DECLARE_CLASS(TPanel)
  RV_DECLARE_PUBLISHED
 public:
  explicit TPanel(TComponent* AOwner = nullptr);
};

// Registers the control classes for the component stream (idempotent).
void RVRegisterStdControls();
