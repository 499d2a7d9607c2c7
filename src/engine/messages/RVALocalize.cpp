#include "RVALocalize.h"

#include "RVPageLayoutMessages.h"

#include <algorithm>

#include "Classes.h"
#include "RVAEnglishMessages.h"
#include "RVClasses.h"
#include "RVPageLayoutEnglish.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVALanguageInfo, TObject)

TRVList* RVALanguages = nullptr;
Integer RVADefaultLanguageIndex = -1;
const char16_t* const RVALangFolder = u".\\Lang";
IRVAControlPanels* RVAControlPanels = nullptr;

namespace {

TRVAControlPanel* DefaultPanel() { return RVAControlPanels ? RVAControlPanels->GetDefaultPanel() : nullptr; }

const char16_t* const kEnglishName = u"English (US)";
// A language file is a few hundred kilobytes. Its lines that are read must come within this
// many bytes; a file may go on far beyond, since what follows them is never read.
constexpr size_t kMaxLangHeadBytes = 64 * 1024 * 1024;

UnicodeString ExpandLineBreaks(const UnicodeString& s) {
  if (s.find(u"\\n") == UnicodeString::npos) return s;
  return StringReplace(s, u"\\n", u"\r\n", {TReplaceFlag::rfReplaceAll});
}

// The bytes of a language file up to the end of its last line that is read (the header, the
// messages and the page-layout texts), taken block by block as the file is read: the lines after
// it are never read at all, however many, and a line that runs on past the bound ends the
// reading there, with the lines complete before it. Lines end with CR LF, LF or CR, counted in
// the file's code units (two bytes each in UTF-16).
class TLeadingLines {
 public:
  explicit TLeadingLines(size_t lineCount) : FLineCount(lineCount) {}
  // Takes the next block of the file; false once no more is needed.
  bool Add(std::string_view block) {
    FBytes.append(block);
    Scan(false);
    if (!FDone && FBytes.size() >= kMaxLangHeadBytes) {
      FBytes.resize(FLastLineEnd);
      FDone = true;
    }
    return !FDone;
  }
  // The bytes of the lines, once the file has ended or no more is needed.
  std::string Take() {
    Scan(true);
    return std::move(FBytes);
  }

 private:
  unsigned At(size_t i) const {
    auto b = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(FBytes[k])); };
    if (FUnit == 1) return b(i);
    return FBigEndian ? (b(i) << 8 | b(i + 1)) : (b(i + 1) << 8 | b(i));
  }
  // Counts the lines from where the last scan stopped; atEnd: the file has no more bytes.
  void Scan(bool atEnd) {
    if (FDone) return;
    if (FUnit == 0) {
      // A byte-order mark is at most three bytes: wait for them before judging the encoding.
      if (FBytes.size() < 3 && !atEnd) return;
      TEncoding* enc = TEncoding::DetectBOM(FBytes, FPos);
      const TEncoding::Kind kind = enc ? enc->GetKind() : TEncoding::Kind::CodePage;
      FUnit = kind == TEncoding::Kind::UTF16LE || kind == TEncoding::Kind::UTF16BE ? 2 : 1;
      FBigEndian = kind == TEncoding::Kind::UTF16BE;
    }
    for (; FPos + FUnit <= FBytes.size(); FPos += FUnit) {
      unsigned c = At(FPos);
      if (c != u'\r' && c != u'\n') continue;
      if (c == u'\r') {
        // Whether a LF follows shows only with the next unit.
        if (FPos + 2 * FUnit > FBytes.size() && !atEnd) return;
        if (FPos + 2 * FUnit <= FBytes.size() && At(FPos + FUnit) == u'\n') FPos += FUnit;
      }
      FLastLineEnd = FPos + FUnit;
      if (++FLines == FLineCount) {
        FBytes.resize(FLastLineEnd);
        FDone = true;
        return;
      }
    }
  }

  const size_t FLineCount;
  std::string FBytes;
  size_t FPos = 0, FUnit = 0, FLines = 0, FLastLineEnd = 0;
  bool FBigEndian = false, FDone = false;
};

// The lines of the language file of the system's name that a language takes.
std::string ReadLangFileLines(const std::string& sysName) {
  TLeadingLines lines(RVA_LANG_MIN_LINES + RV_PAGELAYOUT_MESSAGE_COUNT);
  ReadSysFileBlocks(sysName, [&](std::string_view block) { return lines.Add(block); });
  return lines.Take();
}

}  // namespace

TRVALanguageInfo::TRVALanguageInfo() = default;
TRVALanguageInfo::~TRVALanguageInfo() = default;

void RVAAddEnglishLanguage(const char16_t* const messages[RVA_MESSAGE_COUNT], const UnicodeString& helpFile) {
  if (!RVALanguages) RVALanguages = new TRVList();
  auto lang = std::make_unique<TRVALanguageInfo>();
  lang->LanguageNameEnglish = kEnglishName;
  lang->LanguageNameNative = kEnglishName;
  lang->Charset = 0;
  lang->HelpFile = helpFile;
  lang->FMessages = std::make_unique<TRVAMessages>();
  for (int i = 0; i < RVA_MESSAGE_COUNT; i++) (*lang->FMessages)[i] = messages[i] ? messages[i] : u"";
  lang->Messages = lang->FMessages.get();
  RVALanguages->Add(lang.release());
  RVADefaultLanguageIndex = 0;
}

void RVALoadLangFiles() {
  if (!RVALanguages) return;
  // The languages in hand by name, for the panels and the default to find theirs again.
  std::vector<UnicodeString> oldNames;
  for (Integer i = 0; i < RVALanguages->Count(); i++)
    oldNames.push_back(static_cast<TRVALanguageInfo*>(RVALanguages->Get(i))->LanguageNameEnglish);
  while (RVALanguages->Count() > 1) RVALanguages->Delete(RVALanguages->Count() - 1);
  // Each file is opened by the name the listing gave, byte for byte.
  const std::string folder = SysFileName(IncludeTrailingPathDelimiter(RVALangFolder));
  for (const std::string& name : ListSysFileNames(RVALangFolder, u"*.lang")) {
    TStringList lines;
    try {
      lines.LoadFromBytes(ReadLangFileLines(folder + name));
    } catch (const Exception&) {
      continue;
    }
    // Every language in the list must hold all messages: lookups index its table directly.
    if (lines.Count() < RVA_LANG_MIN_LINES) continue;
    Integer charset = 0;
    // The charset is kept as a byte: a number outside 0-255 keeps its low byte.
    if (!TryStrToInt(lines.Ref(2), charset)) continue;
    auto lang = std::make_unique<TRVALanguageInfo>();
    lang->LanguageNameEnglish = lines.Ref(0);
    lang->LanguageNameNative = lines.Ref(1);
    lang->Charset = static_cast<Byte>(charset);
    lang->HelpFile = lines.Ref(3);
    lang->FMessages = std::make_unique<TRVAMessages>();
    for (int i = 0; i < RVA_MESSAGE_COUNT; i++)
      (*lang->FMessages)[i] = ExpandLineBreaks(lines.Ref(RVA_LANG_HEADER_LINES + i));
    lang->Messages = lang->FMessages.get();
    // The page-layout lines come from this same reading, so that the block a language gets is
    // always that of its own file, whatever other files were skipped.
    lang->LoadedFromFile = true;
    Integer layoutEnd = std::min<Integer>(lines.Count(), RVA_LANG_MIN_LINES + RV_PAGELAYOUT_MESSAGE_COUNT);
    for (Integer i = RVA_LANG_MIN_LINES; i < layoutEnd; i++) lang->PageLayoutLines.push_back(ExpandLineBreaks(lines.Ref(i)));
    RVALanguages->Add(lang.release());
  }
  // A language that is still there keeps its users; one that is gone leaves them in English.
  std::vector<Integer> newIndexOf;
  for (Integer i = 0; i < static_cast<Integer>(oldNames.size()); i++) {
    Integer k = i == 0 ? 0 : -1;
    for (Integer j = 1; k < 0 && j < RVALanguages->Count(); j++)
      if (static_cast<TRVALanguageInfo*>(RVALanguages->Get(j))->LanguageNameEnglish == oldNames[i]) k = j;
    newIndexOf.push_back(k < 0 ? 0 : k);
  }
  if (RVADefaultLanguageIndex >= 0 && RVADefaultLanguageIndex < static_cast<Integer>(newIndexOf.size()))
    RVADefaultLanguageIndex = newIndexOf[RVADefaultLanguageIndex];
  if (RVAControlPanels) RVAControlPanels->LanguagesReloaded(newIndexOf);
  // Each language loaded again takes its page-layout block, as at start-up.
  LoadPageLayoutMessages();
}

Integer RVALanguageCount() { return RVALanguages ? RVALanguages->Count() : 0; }

TRVALanguageInfo* RVAGetLanguage(Integer index) {
  if (!RVALanguages || index < 0 || index >= RVALanguages->Count())
    throw EListError(Format(RTLConsts::SListIndexError, {index}));
  return static_cast<TRVALanguageInfo*>(RVALanguages->Get(index));
}

Integer RVACurrentLanguageIndex(TRVAControlPanel* panel) {
  if (!panel) panel = DefaultPanel();
  // A panel exists only once its unit has installed RVAControlPanels.
  return panel ? RVAControlPanels->GetLanguageIndex(panel) : RVADefaultLanguageIndex;
}

const char16_t* RVAMessagePChar(TRVAMessageID id, TRVAControlPanel* panel) {
  TRVALanguageInfo* lang = RVAGetLanguage(RVACurrentLanguageIndex(panel));
  if (static_cast<int>(id) >= RVA_MESSAGE_COUNT) throw EListError(Format(RTLConsts::SListIndexError, {static_cast<int>(id)}));
  return (*lang->Messages)[id].c_str();
}

UnicodeString RVAMessageText(TRVAMessageID id, TRVAControlPanel* panel) { return RVAMessagePChar(id, panel); }

namespace {
Integer FindLanguage(const UnicodeString& name) {
  for (Integer i = 0; i < RVALanguageCount(); i++) {
    auto* lang = static_cast<TRVALanguageInfo*>(RVALanguages->Get(i));
    if (lang->LanguageNameEnglish == name || lang->LanguageNameNative == name) return i;
  }
  return -1;
}
}  // namespace

void RVAChooseLanguage(const UnicodeString& name, TRVAControlPanel* panel) {
  if (!panel) panel = DefaultPanel();
  Integer index = FindLanguage(name);
  if (index < 0) throw Exception(u"Invalid language: " + name);
  if (panel)
    RVAControlPanels->SetLanguageIndex(panel, index);
  else
    RVADefaultLanguageIndex = index;
}

UnicodeString RVACurrentLanguageName(TRVAControlPanel* panel) {
  Integer index = RVACurrentLanguageIndex(panel);
  if (index < 0) return UnicodeString();
  return RVAGetLanguage(index)->LanguageNameEnglish;
}

bool RVAAttachPageLayoutMessages(const UnicodeString& name, const TRVPageLayoutMessages* block) {
  Integer index = FindLanguage(name);
  if (index < 0) return false;
  RVAGetLanguage(index)->SRVMessages = block;
  return true;
}

void RVAInitializeLanguages() {
  RVAAddEnglishLanguage(EnglishMessages, UnicodeString());
  RVALoadLangFiles();
}

void RVAFinalizeLanguages() {
  delete RVALanguages;
  RVALanguages = nullptr;
  RVADefaultLanguageIndex = -1;
}
