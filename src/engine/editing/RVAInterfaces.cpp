/*
 * Gives the base classes of the application's colour dialog, spelling checker and downloader their
 * default bodies. The operations that a descendant must supply raise the abstract-method error,
 * while the two key handlers decide from the key alone or the editor's delimiters whether to call
 * the virtual AutoCorrect.
 */
#include "RVAColorDialogInterface.h"
#include "RVADownloadInterface.h"
#include "RVASpellInterface.h"
#include "VazeVeda.h"
#include "WinUser.h"

RV_IMPLEMENT_CLASS(TRVACustomColorDialogInterface, TComponent)
RV_IMPLEMENT_CLASS(TRVACustomSpellInterface, TComponent)
RV_IMPLEMENT_CLASS(TRVACustomDownloadInterface, TComponent)

bool TRVACustomColorDialogInterface::Execute(TColor&, TRVOpacity&, bool) { AbstractError(); }

bool TRVACustomSpellInterface::IsWordValid(const TRVUnicodeString&, TCustomVazeVeda*, Integer) { AbstractError(); }
bool TRVACustomSpellInterface::AddToDictionary(const TRVUnicodeString&, TCustomVazeVeda*, Integer) {
  AbstractError();
}
void TRVACustomSpellInterface::AddToIgnoreList(const TRVUnicodeString&, TCustomVazeVeda*, Integer) {
  AbstractError();
}
TStrings* TRVACustomSpellInterface::GetSuggestions(const TRVUnicodeString&, TCustomVazeVeda*, Integer, TComponent*) {
  AbstractError();
}
bool TRVACustomSpellInterface::Check(TCustomVazeVeda*, TComponent*) { AbstractError(); }

bool TRVACustomSpellInterface::AutoCorrectInKeyDown(TCustomVazeVeda* Editor, Word Key) {
  // The && keeps AutoCorrect from running for any key but Enter.
  return Key == VK_RETURN && AutoCorrect(Editor);
}

bool TRVACustomSpellInterface::AutoCorrectInKeyPress(TCustomVazeVeda* Editor, Char Key) {
  bool ends = Key == u'\t' || Key == u'\r' || Key == u'\'';
  // With a null Editor only the three keys above count, and AutoCorrect then receives that null.
  if (!ends && Editor) ends = Editor->Delimiters().find(Key) != TRVUnicodeString::npos;
  return ends && AutoCorrect(Editor);
}

bool TRVACustomDownloadInterface::Download(const UnicodeString&, TStream*) { AbstractError(); }
