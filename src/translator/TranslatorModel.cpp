#include "TranslatorModel.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "SysUtils.h"

namespace {
const char16_t* const SFileNotFound = u"File %s not found";
const char16_t* const SNotALanguageFile = u"%s is not a language file";
const char16_t* const SLanguageCodeLetters = u"The file extension must be a language code of three letters, such as fra";
const char16_t* const SCodeMakesUil = u"%s would open as a .uil translation: choose another language code";
const char16_t* const SNameHoldsSeparator = u"The English name names the file %s.uil and cannot hold \"/\" or \"\\\"";
const char16_t* const SSaveOverBase = u"%s is the base file: the translation cannot be saved over it";
constexpr Integer kHeaderLines = 5;

// Language files without a byte-order mark: editors on Linux write UTF-8 without one, older files
// are in the ANSI code page. Bytes that are valid UTF-8 are read as UTF-8, anything else as
// before.
TEncoding* UnmarkedEncoding(const std::string& bytes) { return IsWellFormedUTF8(bytes) ? TEncoding::UTF8() : nullptr; }

// Case-insensitive key for identifier matching. Identifiers are ASCII in practice; a full fold keeps
// non-ASCII ones matching too.
UnicodeString IdKey(const UnicodeString& id) { return AnsiUpperCase(id); }

// The rows a base file will give: its lines after the header that hold more than blanks,
// counted on the bytes. Exact for UTF-8 and the single-byte pages (a byte of a character above
// ASCII is above the blanks, and CR and LF bytes only end lines); another encoding gives an
// estimate, which only sizes the row list.
Integer CountBaseRows(const std::string& bytes) {
  Integer lines = 0, rows = 0;
  bool filled = false;
  for (size_t i = 0, n = bytes.size(); i < n; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c != '\r' && c != '\n') {
      filled = filled || c > ' ';
      continue;
    }
    if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
    rows += lines++ >= kHeaderLines && filled;
    filled = false;
  }
  return rows + (lines >= kHeaderLines && filled);
}

}  // namespace

void SplitDataLine(const UnicodeString& line, UnicodeString& id, UnicodeString& english, UnicodeString& native) {
  size_t first = line.find(u'=');
  if (first == UnicodeString::npos) {
    id.clear();
    english.clear();
    native.clear();
    return;
  }
  id = line.substr(0, first);
  size_t second = line.find(kNativeSeparator, first + 1);
  if (second == UnicodeString::npos) {
    english = line.substr(first + 1);
    native.clear();
  } else {
    english = line.substr(first + 1, second - first - 1);
    native = line.substr(second + 1);
  }
}

// The separator is no text: a text that holds one anyway (from a file, or typed) shows a
// replacement character from From on.
static void ReplaceSeparators(UnicodeString& text, size_t From) {
  std::replace(text.begin() + static_cast<std::ptrdiff_t>(From), text.end(), kNativeSeparator, u'\uFFFD');
}

bool IsSectionLine(const UnicodeString& line) {
  return !line.empty() && line[0] == u'[' && line.find(u'=') == UnicodeString::npos;
}

UnicodeString RowIdentifier(const UnicodeString& line) {
  size_t first = line.find(u'=');
  if (IsSectionLine(line) || first == UnicodeString::npos) return line;
  return line.substr(0, first);
}

UnicodeString EscapesToLineBreaks(const UnicodeString& text) {
  return StringReplace(text, u"\\n", u"\r\n", {TReplaceFlag::rfReplaceAll});
}

UnicodeString LineBreaksToEscapes(const UnicodeString& text) {
  // A memo may hand over CR LF, or a bare LF or CR; each is one line break.
  UnicodeString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    Char c = text[i];
    if (c == u'\r' || c == u'\n') {
      out += u"\\n";
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

TTranslatorModel::TTranslatorModel() : lvData(std::make_unique<TStringList>()) {}
TTranslatorModel::~TTranslatorModel() = default;

void TTranslatorModel::Error(const UnicodeString& text) const {
  if (OnError) OnError(text);
}

bool TTranslatorModel::LoadBaseFile(const UnicodeString& fileName, const UnicodeString& englishName,
                                    const UnicodeString& nativeName) {
  if (!FileExists(fileName)) {
    Error(Format(SFileNotFound, {fileName}));
    return false;
  }
  // Read into rows of our own first, so that a failed or refused read leaves the rows in hand.
  // The lines are taken one at a time: the header is kept apart and blank lines never stored.
  auto rows = std::make_unique<TStringList>();
  UnicodeString header[kHeaderLines];
  Integer lineCount = 0;
  {
    const std::string bytes = ReadFileBytes(fileName);
    // The list is made at its size at once: grown by doubling, it would hold the old and the
    // new list at each step, and cutting it to its size at the end would copy it once more.
    rows->SetCapacity(CountBaseRows(bytes));
    ForEachTextLine(bytes, UnmarkedEncoding(bytes), [&](UnicodeString& line) {
      if (lineCount < kHeaderLines) {
        header[lineCount++] = std::move(line);
        return;
      }
      ++lineCount;
      if (Trim(line).empty()) return;
      ReplaceSeparators(line, 0);
      rows->AddObject(line, nullptr);
      rows->SetInt(rows->Count() - 1, rows->Count());
    });
  }
  if (lineCount < kHeaderLines) {
    Error(Format(SNotALanguageFile, {fileName}));
    return false;
  }
  if (rows->Capacity() > rows->Count()) rows->SetCapacity(rows->Count());  // an estimate too high
  EnglishName = englishName;
  NativeName = nativeName.empty() ? englishName : nativeName;
  if (filetype == ftLanguageCode) {
    const UnicodeString& line3 = header[2];
    size_t eq = line3.find(u'=');
    Column1Caption = eq == UnicodeString::npos ? UnicodeString() : line3.substr(eq + 1);
  } else {
    UnicodeString name = ExtractFileName(fileName);
    Column1Caption = ChangeFileExt(name, u"");
  }
  Column2Caption = englishName;
  lvData = std::move(rows);
  return true;
}

namespace {
// The rows of each identifier, compared without regard to case, in list order: a table of first
// rows addressed by the hash of the folded identifier (taken from the row itself when needed),
// and a chain from each row to the next of its identifier, so that the index costs a few bytes a
// row. Take hands out the rows of an identifier one after the other and then its last one again.
class TRowIndex {
 public:
  explicit TRowIndex(const TStringList& rows) : FRows(rows), FNext(static_cast<size_t>(rows.Count()), kEmpty) {
    // At most two slots in three used: probing stays short.
    size_t want = 16;
    while (want < static_cast<size_t>(rows.Count()) * 3 / 2) want *= 2;
    FFirst.assign(want, kEmpty);
    FCursor.assign(want, kEmpty);
    FHash.assign(want, 0);
    for (Integer i = 0; i < rows.Count(); ++i) {
      const UnicodeString& row = rows.Ref(i);
      size_t eq = row.find(u'=');
      if (eq == UnicodeString::npos) continue;
      const UnicodeString key = IdKey(row.substr(0, eq));
      const size_t hash = std::hash<std::u16string>()(key);
      size_t slot = Probe(key, hash);
      const auto at = static_cast<uint32_t>(i);
      if (FFirst[slot] == kEmpty) {
        FFirst[slot] = at;
        FHash[slot] = static_cast<uint32_t>(hash);
      } else {
        FNext[FCursor[slot]] = at;
      }
      FCursor[slot] = at;  // the last row so far, while the chains are built
    }
    FCursor = FFirst;
  }
  // The row that the next line of the identifier goes to, or -1.
  Integer Take(const UnicodeString& id) {
    const UnicodeString key = IdKey(id);
    const size_t slot = Probe(key, std::hash<std::u16string>()(key));
    const uint32_t row = FCursor[slot];
    if (row == kEmpty) return -1;
    if (FNext[row] != kEmpty) FCursor[slot] = FNext[row];
    return static_cast<Integer>(row);
  }
  // Calls f with the rows of each identifier that has more than one, in list order.
  template <typename F>
  void ForEachRepeated(F&& f) const {
    std::vector<Integer> rows;
    for (uint32_t first : FFirst) {
      if (first == kEmpty || FNext[first] == kEmpty) continue;
      rows.clear();
      for (uint32_t row = first; row != kEmpty; row = FNext[row]) rows.push_back(static_cast<Integer>(row));
      f(rows);
    }
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  // The slot that holds the key's rows, or the empty slot where they would go. A slot keeps part
  // of its key's hash, so that only a likely match folds the row's identifier to compare it.
  size_t Probe(const UnicodeString& key, size_t hash) const {
    const size_t mask = FFirst.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      uint32_t row = FFirst[slot];
      if (row == kEmpty) return slot;
      if (FHash[slot] != static_cast<uint32_t>(hash)) continue;
      const UnicodeString& line = FRows.Ref(static_cast<Integer>(row));
      if (IdKey(line.substr(0, line.find(u'='))) == key) return slot;
    }
  }
  const TStringList& FRows;
  std::vector<uint32_t> FFirst, FCursor, FHash, FNext;
};

// A file name relative to a folder (with its trailing delimiter), absolute.
UnicodeString ResolveIn(const UnicodeString& folder, const UnicodeString& name) {
  const bool relative = name.empty() || !IsPathDelimiter(name[0]);
  return ExpandFileName(relative ? folder + name : name);
}
}  // namespace

bool TTranslatorModel::OpenLanguageFile(const UnicodeString& openName) {
  if (openName.empty()) return false;
  // The translation is gone through twice, a line at a time: once for its header and its line
  // count, and, once the base is loaded, again to merge; its lines are never all held at once.
  const std::string fileBytes = ReadFileBytes(openName);
  TEncoding* const encoding = UnmarkedEncoding(fileBytes);
  UnicodeString head[4];
  Integer c = 0;
  ForEachTextLine(fileBytes, encoding, [&](UnicodeString& line) {
    if (c < 4) head[c] = std::move(line);
    ++c;
  });
  // The value of a header line that is there and holds "=".
  auto headerValue = [&](Integer i, UnicodeString& value) {
    if (i >= c) return false;
    size_t eq = head[i].find(u'=');
    if (eq == UnicodeString::npos) return false;
    value = head[i].substr(eq + 1);
    return true;
  };

  const bool uil = ExtractFileExt(openName) == u".uil";
  const UnicodeString folder = ExtractFilePath(ExpandFileName(openName));
  UnicodeString newBaseFile = baseFile, basePath;
  if (uil) {
    // The header names the base by the name Save wrote: look beside the translation first,
    // then in the current directory. A file too short to name one keeps the base in hand.
    if (c >= 3) {
      if (!headerValue(2, newBaseFile)) newBaseFile.clear();
      const UnicodeString beside = ResolveIn(folder, newBaseFile);
      basePath = FileExists(beside) ? beside : newBaseFile;
    } else {
      basePath = BasePath.empty() ? baseFile : BasePath;
    }
  } else {
    newBaseFile = ChangeFileExt(openName, u".eng");
    basePath = newBaseFile;
  }

  const int oldType = filetype;
  filetype = uil ? ftUil : ftLanguageCode;  // the column caption of a language-code base depends on it
  bool loaded;
  try {
    loaded = LoadBaseFile(basePath, UnicodeString(), UnicodeString());
  } catch (...) {
    // An unreadable base leaves the translation in hand as it was.
    filetype = oldType;
    throw;
  }
  baseFile = newBaseFile;
  BasePath = basePath.empty() ? basePath : ExpandFileName(basePath);
  SavePath = ExpandFileName(openName);
  if (!loaded) {
    // Never show the previous file's rows merged with this translation.
    lvData = std::make_unique<TStringList>();
  }

  // The header lines the file has name the language, however few they are: a translation saved
  // from a file of its header alone keeps it.
  if (uil) {
    headerValue(0, EnglishName);
    headerValue(1, NativeName);
  } else {
    headerValue(2, EnglishName);
    UnicodeString ext = ExtractFileExt(openName);
    NativeName = ext.empty() ? ext : ext.substr(1);
  }
  Column2Caption = EnglishName;

  if (c > 4) {
    // Each line's text is appended to its row in place, so that lines beyond an identifier's
    // rows cost what they add and not a new copy of their ever longer row.
    TRowIndex rows(*lvData);
    Integer i = 0;
    UnicodeString tail;
    ForEachTextLine(fileBytes, encoding, [&](UnicodeString& line) {
      if (i++ < 4) return;
      size_t eq = line.find(u'=');
      if (eq == UnicodeString::npos) return;
      Integer row = rows.Take(line.substr(0, eq));
      if (row < 0) return;
      // The first line of a row starts its translation; a later one joins it with "=".
      tail.assign(1, lvData->Ref(row).find(kNativeSeparator) == UnicodeString::npos ? kNativeSeparator : u'=');
      tail.append(line, eq + 1);
      ReplaceSeparators(tail, 1);
      lvData->AppendTo(row, tail);
    });
  }
  return loaded;
}

UnicodeString NewTranslationNameProblem(const UnicodeString& basePath, const UnicodeString& englishName,
                                        const UnicodeString& nativeName) {
  const UnicodeString base = ExtractFileName(basePath);
  const UnicodeString ext = ExtractFileExt(base);
  UnicodeString target;
  if (ext == u".eng") {
    const bool letters = nativeName.size() == 3 && std::all_of(nativeName.begin(), nativeName.end(), [](Char ch) {
                           return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
                         });
    if (!letters) return SLanguageCodeLetters;
    target = ChangeFileExt(base, u"." + nativeName);
    // Open takes a ".uil" file for a translation of that kind, whatever its name says.
    if (SameText(nativeName, u"uil")) return Format(SCodeMakesUil, {target});
  } else if (ext == u".uil") {
    if (std::any_of(englishName.begin(), englishName.end(), IsPathDelimiter))
      return Format(SNameHoldsSeparator, {englishName});
    target = englishName + u".uil";
  } else {
    return UnicodeString();
  }
  // Compared without regard to case: on a folder that ignores case, this is the base itself.
  if (AnsiSameText(target, base)) return Format(SSaveOverBase, {target});
  // A file of the target's name that is the base under another name (a link).
  std::error_code ec;
  const UnicodeString targetPath = ExtractFilePath(ExpandFileName(basePath)) + target;
  if (std::filesystem::equivalent(std::filesystem::path(SysFileName(targetPath)),
                                  std::filesystem::path(SysFileName(ExpandFileName(basePath))), ec))
    return Format(SSaveOverBase, {target});
  return UnicodeString();
}

TNewResult TTranslatorModel::NewTranslation(const UnicodeString& basePath, const UnicodeString& englishName,
                                            const UnicodeString& nativeName) {
  UnicodeString name = ExtractFileName(basePath);
  UnicodeString ext = ExtractFileExt(name);
  int kind = ext == u".eng" ? ftLanguageCode : ext == u".uil" ? ftUil : ftNone;
  if (kind == ftNone) {
    Error(u"Cannot open this file type");
    return TNewResult::CannotOpenType;
  }
  if (!FileExists(basePath)) {
    Error(Format(SFileNotFound, {basePath}));
    return TNewResult::NotFound;
  }
  if (UnicodeString problem = NewTranslationNameProblem(basePath, englishName, nativeName); !problem.empty()) {
    Error(problem);
    return TNewResult::BadName;
  }
  const int oldType = filetype;
  filetype = kind;  // the column caption of a language-code base depends on it
  bool loaded;
  try {
    loaded = LoadBaseFile(basePath, englishName, nativeName);
  } catch (...) {
    filetype = oldType;
    throw;
  }
  if (!loaded) {
    filetype = oldType;
    return TNewResult::NotALanguageFile;
  }
  baseFile = name;
  fileName = kind == ftLanguageCode ? ChangeFileExt(name, u"." + nativeName) : englishName + u".uil";
  BasePath = ExpandFileName(basePath);
  SavePath = ExtractFilePath(BasePath) + fileName;
  modified = false;
  return TNewResult::Loaded;
}

namespace {
// The native text a row presents in the list: none for a section row, whatever "=" it holds.
UnicodeString RowNative(const UnicodeString& row) {
  if (IsSectionLine(row)) return UnicodeString();
  UnicodeString id, english, native;
  SplitDataLine(row, id, english, native);
  return native;
}

// The row each place of the list writes: its own, except that the rows of one identifier take
// their places in the order of their row numbers. A file read back gives the k-th line of an
// identifier to the k-th row of it, so that each row's text comes back to that row however the
// list was sorted when it was saved.
std::vector<Integer> SaveOrder(const TStringList& rows) {
  const Integer n = rows.Count();
  std::vector<Integer> order(static_cast<size_t>(n));
  for (Integer i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  bool inRowOrder = true;
  for (Integer i = 1; i < n && inRowOrder; ++i) inRowOrder = rows.GetInt(i - 1) < rows.GetInt(i);
  if (inRowOrder) return order;
  // The rows of each identifier as the reader matches them, in list order, take the places of
  // one another in row-number order.
  TRowIndex(rows).ForEachRepeated([&](std::vector<Integer>& places) {
    std::vector<Integer> byNumber = places;
    std::sort(byNumber.begin(), byNumber.end(), [&](Integer x, Integer y) { return rows.GetInt(x) < rows.GetInt(y); });
    for (size_t k = 0; k < places.size(); ++k) order[static_cast<size_t>(places[k])] = byNumber[k];
  });
  return order;
}
}  // namespace

std::unique_ptr<TStringList> TTranslatorModel::BuildTranslationLines() const {
  auto out = std::make_unique<TStringList>();
  const std::vector<Integer> order = SaveOrder(*lvData);
  if (filetype == ftUil) {
    out->Add(u"EnglishLanguageName=" + EnglishName);
    out->Add(u"NativeLanguageName=" + NativeName);
    out->Add(u"EnglishFile=" + BaseFileForSave());
    out->Add(UnicodeString());
    for (Integer i : order) {
      const UnicodeString& row = lvData->Ref(i);
      out->Add(RowIdentifier(row) + u'=' + RowNative(row));
    }
  } else {
    out->Add(u";Use ISO 639-3 code table for naming extension");
    out->Add(u"[LANGUAGE]");
    out->Add(u"Name=" + EnglishName);
    out->Add(u"DateFormat=mm/dd/yyyy");
    for (Integer i : order) {
      const UnicodeString& row = lvData->Ref(i);
      UnicodeString rid = RowIdentifier(row);
      if (rid == u"[CONTROLS]" || rid == u"[MESSAGES]") {
        out->Add(UnicodeString());
        out->Add(rid);
        continue;
      }
      out->Add(rid + u'=' + RowNative(row));
    }
  }
  return out;
}

void TTranslatorModel::SaveLanguageFile(const UnicodeString& target) const {
  BuildTranslationLines()->SaveToFile(target, TEncoding::UTF8());
}

UnicodeString TTranslatorModel::SaveTarget() const { return SavePath; }

UnicodeString TTranslatorModel::ExportTarget() const { return ExtractFilePath(BasePath) + EnglishName + u".lang"; }

UnicodeString TTranslatorModel::SaveRefusal() const {
  if (BasePath.empty() || SavePath.empty()) return UnicodeString();
  // One file under two names (a link, a folder that ignores case) is the base too.
  std::error_code ec;
  const bool base = SavePath == BasePath || std::filesystem::equivalent(std::filesystem::path(SysFileName(SavePath)),
                                                                        std::filesystem::path(SysFileName(BasePath)), ec);
  return base ? Format(SSaveOverBase, {ExtractFileName(SavePath)}) : UnicodeString();
}

UnicodeString TTranslatorModel::BaseFileForSave() const {
  if (SavePath.empty() || BasePath.empty()) return baseFile;
  return ResolveIn(ExtractFilePath(SavePath), baseFile) == BasePath ? baseFile : BasePath;
}

std::unique_ptr<TStringList> TTranslatorModel::BuildExportLines(const UnicodeString& englishName,
                                                                const UnicodeString& nativeName) const {
  auto out = std::make_unique<TStringList>();
  out->Add(englishName);
  out->Add(nativeName);
  out->Add(u"0");
  out->Add(UnicodeString());
  UnicodeString id, english, native;
  for (Integer i = 0; i < lvData->Count(); ++i) {
    const UnicodeString& row = lvData->Ref(i);
    if (IsSectionLine(row)) {
      out->Add(UnicodeString());
      continue;
    }
    SplitDataLine(row, id, english, native);
    out->Add(native.empty() ? english : native);
  }
  return out;
}

void TTranslatorModel::ExportLangFile(const UnicodeString& target, const UnicodeString& englishName,
                                      const UnicodeString& nativeName) const {
  BuildExportLines(englishName, nativeName)->SaveToFile(target, TEncoding::UTF8());
}

void TTranslatorModel::SortByRowNumber() {
  SortColumn = 0;
  SortAscending = true;
  lvData->CustomSort([](TStringList& l, Integer a, Integer b) {
    NativeInt x = l.GetInt(a), y = l.GetInt(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  });
}

UnicodeString TTranslatorModel::CommittedLine(Integer index, const UnicodeString& nativeText) const {
  if (index < 0 || index >= lvData->Count() || nativeText.empty()) return UnicodeString();
  const UnicodeString& line = lvData->Ref(index);
  const size_t first = line.find(u'=');
  if (first == UnicodeString::npos) return UnicodeString();
  UnicodeString native = LineBreaksToEscapes(nativeText);
  ReplaceSeparators(native, 0);
  return line.substr(0, line.find(kNativeSeparator, first + 1)) + kNativeSeparator + native;
}

bool TTranslatorModel::CommitTranslation(Integer index, const UnicodeString& nativeText) {
  UnicodeString line = CommittedLine(index, nativeText);
  if (line.empty()) return false;
  lvData->Put(index, line);
  modified = true;
  return true;
}

bool TTranslatorModel::CommitWouldChange(Integer index, const UnicodeString& nativeText) const {
  const UnicodeString line = CommittedLine(index, nativeText);
  return !line.empty() && line != lvData->Ref(index);
}
