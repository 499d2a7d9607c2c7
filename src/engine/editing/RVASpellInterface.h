// The spelling checker that actions use, supplied by the application through a component of its
// own. Editors are passed as the viewer they are built on.
#pragma once

#include "Classes.h"
#include "Persistent.h"
#include "RVStyleValues.h"

class TCustomVazeVeda;

class TRVACustomSpellInterface : public TComponent {
  RV_DECLARE_CLASS(TRVACustomSpellInterface)
 public:
  using TComponent::TComponent;
  // ---- what a checker supplies (the base raises the abstract-method error)
  virtual bool IsWordValid(const TRVUnicodeString& S, TCustomVazeVeda* rv, Integer StyleNo);
  virtual bool AddToDictionary(const TRVUnicodeString& S, TCustomVazeVeda* rv, Integer StyleNo);
  virtual void AddToIgnoreList(const TRVUnicodeString& S, TCustomVazeVeda* rv, Integer StyleNo);
  // The caller owns the list.
  virtual TStrings* GetSuggestions(const TRVUnicodeString& S, TCustomVazeVeda* rv, Integer StyleNo,
                                   TComponent* ControlPanel);
  virtual bool Check(TCustomVazeVeda* Editor, TComponent* ControlPanel);

  // ---- with answers of their own
  // Corrects the word before the caret; nothing here.
  virtual bool AutoCorrect(TCustomVazeVeda* Editor) { return false; }
  // AutoCorrect after Enter.
  bool AutoCorrectInKeyDown(TCustomVazeVeda* Editor, Word Key);
  // AutoCorrect after Tab, CR, the apostrophe or one of the editor's delimiters.
  bool AutoCorrectInKeyPress(TCustomVazeVeda* Editor, Char Key);
  virtual bool Enabled() { return true; }
  virtual bool HasCustomDictionary() { return true; }
  virtual bool IsThesaurusSupported() { return false; }
  virtual bool RunThesaurus(TCustomVazeVeda* Editor, TComponent* ControlPanel) { return false; }
};
