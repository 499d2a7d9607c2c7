// The languages of the user-interface messages: the list of languages with "English (US)" first,
// the loader of the ".lang" files of ".\Lang", and the lookups by message identifier.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "RVAMessageID.h"
#include "System.h"

class TRVList;
class TRVAControlPanel;
struct TRVPageLayoutMessages;

using TRVAMessages = std::array<UnicodeString, RVA_MESSAGE_COUNT>;
using PRVAMessages = TRVAMessages*;

// Number of lines in a ".lang" file before its first message, and the line count of a file that
// holds every message (the page-layout texts follow).
constexpr int RVA_LANG_HEADER_LINES = 4;
constexpr int RVA_LANG_MIN_LINES = RVA_LANG_HEADER_LINES + RVA_MESSAGE_COUNT;  // 2977

// One user-interface language.
class TRVALanguageInfo : public TObject {
  RV_DECLARE_CLASS(TRVALanguageInfo)
 public:
  TRVALanguageInfo();
  ~TRVALanguageInfo() override;
  UnicodeString LanguageNameEnglish;
  UnicodeString LanguageNameNative;
  Byte Charset = 0;
  PRVAMessages Messages = nullptr;  // all RVA_MESSAGE_COUNT texts, owned by the language
  UnicodeString HelpFile;
  const TRVPageLayoutMessages* SRVMessages = nullptr;  // the page-layout block, attached later
  const void* RWMessages = nullptr;                    // a further block that nothing loads
  // The page-layout lines of the language's file (at most the 61 that are taken), read in the
  // same pass as its messages, from which the page-layout unit makes the language's block.
  bool LoadedFromFile = false;
  std::vector<UnicodeString> PageLayoutLines;

 private:
  std::unique_ptr<TRVAMessages> FMessages;
  friend void RVAAddEnglishLanguage(const char16_t* const messages[RVA_MESSAGE_COUNT], const UnicodeString& helpFile);
  friend void RVALoadLangFiles();
};

// The languages; entry 0 is "English (US)". Exists from the English registration to the
// finalization.
extern TRVList* RVALanguages;
// The language used when there is no control panel; -1 before the English registration.
extern Integer RVADefaultLanguageIndex;

// The folder of the language files, relative to the current directory.
extern const char16_t* const RVALangFolder;

void RVAAddEnglishLanguage(const char16_t* const messages[RVA_MESSAGE_COUNT], const UnicodeString& helpFile);
// Replaces every language after "English (US)" by those of the ".lang" files of RVALangFolder,
// in name order, each read only as far as the lines a language takes. A file that cannot supply
// every message is skipped.
void RVALoadLangFiles();

// The language at index; the list-index error when there is none.
TRVALanguageInfo* RVAGetLanguage(Integer index);
Integer RVALanguageCount();

// The actions' control panels belong to the editing layer, above the messages. Their unit installs
// this when it makes its first panel, so that the lookups reach a panel's language; until then no
// panel exists and the lookups take the default language.
class IRVAControlPanels {
 public:
  // The panel that lookups use when they are given none; nullptr when none exists.
  virtual TRVAControlPanel* GetDefaultPanel() = 0;
  virtual Integer GetLanguageIndex(TRVAControlPanel* panel) = 0;
  // TRVAControlPanel::SetLanguageIndex.
  virtual void SetLanguageIndex(TRVAControlPanel* panel, Integer index) = 0;
  // The languages were loaded again: each panel takes the index its language has now
  // (NewIndexOf, by the old index; English when its language is gone).
  virtual void LanguagesReloaded(const std::vector<Integer>& NewIndexOf) = 0;

 protected:
  ~IRVAControlPanels() = default;
};
extern IRVAControlPanels* RVAControlPanels;

// With panel nullptr the default control panel is asked; without any panel, the default index.
Integer RVACurrentLanguageIndex(TRVAControlPanel* panel = nullptr);
UnicodeString RVAMessageText(TRVAMessageID id, TRVAControlPanel* panel = nullptr);
// The text's characters, valid while the language exists.
const char16_t* RVAMessagePChar(TRVAMessageID id, TRVAControlPanel* panel = nullptr);
// Selects the first language whose English or native name is name (case-sensitive), for the
// panel (the default panel when nullptr) or, without any panel, as the default language.
// Raises Exception "Invalid language: " + name when there is none, changing nothing.
void RVAChooseLanguage(const UnicodeString& name, TRVAControlPanel* panel = nullptr);
UnicodeString RVACurrentLanguageName(TRVAControlPanel* panel = nullptr);
bool RVAAttachPageLayoutMessages(const UnicodeString& name, const TRVPageLayoutMessages* block);

// The unit's start-up (English, then the ".lang" files) and its finalization.
void RVAInitializeLanguages();
void RVAFinalizeLanguages();
