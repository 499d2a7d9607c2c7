#include "IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "CodePage.h"
#include "SysUtils.h"

namespace {

const char16_t* const SIniFileWriteError = u"Unable to write to %s";
const char16_t* const SIniBadName = u"Invalid name in INI file: \"%s\"";
const char16_t* const SIniBadValue = u"Line break in the INI value of \"%s\"";

bool IsASCII(const UnicodeString& s) {
  for (Char c : s)
    if (c > 127) return false;
  return true;
}

// Names are compared without regard to case; ASCII names (nearly all) skip the Unicode mapping.
UnicodeString FoldName(const UnicodeString& s) { return IsASCII(s) ? UpperCase(s) : AnsiUpperCase(s); }

bool HasLineBreak(const UnicodeString& s) {
  return s.find(u'\r') != UnicodeString::npos || s.find(u'\n') != UnicodeString::npos;
}

bool IsValidUTF8(const std::string& b) {
  size_t i = 0, n = b.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(b[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      auto d = static_cast<unsigned char>(b[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const uint32_t minOf[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minOf[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::vector<UnicodeString> SplitIntoLines(const UnicodeString& text) {
  TStringList list;
  list.SetText(text);
  std::vector<UnicodeString> lines;
  lines.reserve(static_cast<size_t>(list.Count()));
  for (Integer i = 0; i < list.Count(); ++i) lines.push_back(list.Ref(i));
  return lines;
}

// Replaces the file once the new bytes are complete. Unlike a document save this does not flush
// to the disk: an INI object writes after every change, and a style sheet makes hundreds.
void ReplaceFile(const UnicodeString& fileName, const std::string& bytes) {
  try {
    WriteFileAtomically(fileName, bytes, false);
  } catch (const Exception&) {
    throw EIniFileException(Format(SIniFileWriteError, {fileName}));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The text of an INI file, line by line. Lines that are neither section headers nor keys are kept
// untouched; a key line keeps everything up to its "=" when its value is replaced.

class TIniDocument {
 public:
  void Clear() {
    FPreamble.clear();
    FSections.clear();
    FSectionIndex.clear();
  }

  void SetBytes(const std::string& bytes) {
    size_t bom = 0;
    TEncoding* enc = TEncoding::DetectBOM(bytes, bom);
    FBOM = enc != nullptr;
    if (!enc) enc = IsValidUTF8(bytes) ? TEncoding::UTF8() : TEncoding::Default();
    FEncoding = enc;
    SetLines(SplitIntoLines(enc->GetString(bom ? bytes.substr(bom) : bytes)));
  }

  std::string GetBytes() const {
    TEncoding* enc = FEncoding ? FEncoding : TEncoding::UTF8();
    // A file on disk is written after every change, so the common case (UTF-8) is encoded line
    // by line straight into the bytes, without first building the whole text. A line never
    // splits a surrogate pair (CR and LF end lines), so this gives the bytes of the whole text.
    if (enc->GetKind() == TEncoding::Kind::UTF8) {
      std::string out = FBOM ? enc->GetPreamble() : std::string();
      out.reserve(out.size() + TextLength() + TextLength() / 8);
      ForEachLine([&](const UnicodeString& line) {
        if (IsASCII(line))
          out.append(line.begin(), line.end());
        else
          out += UnicodeToUTF8(line);
        out += "\r\n";
      });
      return out;
    }
    UnicodeString text;
    text.reserve(TextLength());
    ForEachLine([&](const UnicodeString& line) {
      text += line;
      text += u"\r\n";
    });
    if (enc->GetKind() == TEncoding::Kind::Ansi || enc->GetKind() == TEncoding::Kind::CodePage) {
      bool lossy = false;
      std::string out = UnicodeToCodePage(text, enc->GetKind() == TEncoding::Kind::Ansi ? CP_ACP : enc->CodePage(), &lossy);
      if (!lossy) return out;
      // A character the code page cannot hold would turn into "?": the file becomes UTF-8, with
      // its mark so that it is never taken for 8-bit text again.
      return std::string("\xEF\xBB\xBF") + UnicodeToUTF8(text);
    }
    return (FBOM ? enc->GetPreamble() : std::string()) + enc->GetBytes(text);
  }

  void SetLines(std::vector<UnicodeString>&& lines) {
    Clear();
    for (UnicodeString& text : lines) {
      UnicodeString name;
      if (IsHeader(text, name)) {
        AddSection(name, std::move(text));
      } else if (FSections.empty()) {
        FPreamble.push_back(std::move(text));
      } else {
        AppendLine(FSections.back(), std::move(text));
      }
    }
  }

  std::vector<UnicodeString> Lines() const {
    std::vector<UnicodeString> out;
    ForEachLine([&](const UnicodeString& line) { out.push_back(line); });
    return out;
  }

  template <typename F>
  void ForEachLine(F&& f) const {
    for (const UnicodeString& line : FPreamble) f(line);
    for (const TSection& s : FSections) {
      f(s.header);
      for (const TLine& l : s.lines) f(l.text);
    }
  }

  // The length of the text in UTF-16 units, line ends included.
  size_t TextLength() const {
    size_t n = 0;
    ForEachLine([&](const UnicodeString& line) { n += line.size() + 2; });
    return n;
  }

  bool Read(const UnicodeString& section, const UnicodeString& ident, UnicodeString& value) const {
    const TSection* s = FindSection(section);
    if (!s) return false;
    auto it = s->index.find(FoldName(Trim(ident)));
    if (it == s->index.end()) return false;
    const TLine& l = s->lines[it->second];
    value = l.text.substr(static_cast<size_t>(l.valueStart));
    return true;
  }

  void Write(const UnicodeString& section, const UnicodeString& ident, const UnicodeString& value) {
    UnicodeString key = Trim(ident);
    // What would not read back as the same key and value is refused rather than written into a
    // file that then means something else (a line break would start a new line, "=" would end
    // the key, ";" and "[" would make a comment or a section header).
    if (key.empty() || HasLineBreak(key) || key.find(u'=') != UnicodeString::npos || key[0] == u';' ||
        key[0] == u'[')
      throw EIniFileException(Format(SIniBadName, {ident}));
    if (HasLineBreak(section)) throw EIniFileException(Format(SIniBadName, {section}));
    if (HasLineBreak(value)) throw EIniFileException(Format(SIniBadValue, {key}));
    TSection* s = FindSection(section);
    if (!s) {
      // A new section goes to the end, after a blank line that sets it apart.
      const UnicodeString* last = nullptr;
      if (!FSections.empty())
        last = FSections.back().lines.empty() ? &FSections.back().header : &FSections.back().lines.back().text;
      else if (!FPreamble.empty())
        last = &FPreamble.back();
      bool needsGap = last && !Trim(*last).empty();
      if (needsGap) {
        if (FSections.empty())
          FPreamble.emplace_back();
        else
          FSections.back().lines.push_back(TLine{});
      }
      // Names are found trimmed (as a header read from a file is), so the new one is kept so.
      UnicodeString name = Trim(section);
      s = &AddSection(name, u"[" + name + u"]");
    }
    UnicodeString folded = FoldName(key);
    auto it = s->index.find(folded);
    if (it != s->index.end()) {
      TLine& l = s->lines[it->second];
      l.text.resize(static_cast<size_t>(l.valueStart));
      l.text += value;
      return;
    }
    // A new key goes right after the last key of the section, ahead of the blank lines and
    // comments that lead to the next section. No key line moves, so the index stays valid.
    size_t at = s->lastKey < 0 ? 0 : static_cast<size_t>(s->lastKey) + 1;
    TLine l;
    l.text = key + u"=" + value;
    l.valueStart = static_cast<Integer>(key.size()) + 1;
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(l));
    s->index.emplace(std::move(folded), at);
    s->lastKey = static_cast<Integer>(at);
  }

  void KeyNames(const UnicodeString& section, std::vector<UnicodeString>& names, bool withValues) const {
    const TSection* s = FindSection(section);
    if (!s) return;
    for (size_t i = 0; i < s->lines.size(); ++i) {
      const TLine& l = s->lines[i];
      if (l.valueStart < 0) continue;
      UnicodeString key = Trim(l.text.substr(0, static_cast<size_t>(l.valueStart - 1)));
      auto it = s->index.find(FoldName(key));
      if (it == s->index.end() || it->second != i) continue;  // a repeated key
      names.push_back(withValues ? key + u"=" + l.text.substr(static_cast<size_t>(l.valueStart)) : key);
    }
  }

  void SectionNames(std::vector<UnicodeString>& names) const {
    for (size_t i = 0; i < FSections.size(); ++i) {
      auto it = FSectionIndex.find(FoldName(FSections[i].name));
      if (it != FSectionIndex.end() && it->second == i) names.push_back(FSections[i].name);
    }
  }

  // Every section of the name goes, so that a repeated section cannot come back to life.
  bool EraseSection(const UnicodeString& section) {
    UnicodeString folded = FoldName(Trim(section));
    size_t before = FSections.size();
    std::erase_if(FSections, [&](const TSection& s) { return FoldName(s.name) == folded; });
    if (FSections.size() == before) return false;
    RebuildSectionIndex();
    return true;
  }

  bool DeleteKey(const UnicodeString& section, const UnicodeString& ident) {
    TSection* s = FindSection(section);
    if (!s) return false;
    auto it = s->index.find(FoldName(Trim(ident)));
    if (it == s->index.end()) return false;
    s->lines.erase(s->lines.begin() + static_cast<std::ptrdiff_t>(it->second));
    RebuildKeyIndex(*s);
    return true;
  }

 private:
  struct TLine {
    UnicodeString text;
    Integer valueStart = -1;  // index of the value in text (after the "="); -1: not a key line
  };
  struct TSection {
    UnicodeString name;
    UnicodeString header;
    std::vector<TLine> lines;
    std::unordered_map<UnicodeString, size_t> index;  // folded key -> its first line
    Integer lastKey = -1;
  };

  static bool IsHeader(const UnicodeString& text, UnicodeString& name) {
    UnicodeString t = Trim(text);
    if (t.size() < 2 || t.front() != u'[' || t.back() != u']') return false;
    name = Trim(t.substr(1, t.size() - 2));
    return true;
  }

  TSection& AddSection(const UnicodeString& name, UnicodeString&& header) {
    FSections.push_back(TSection{name, std::move(header), {}, {}, -1});
    FSectionIndex.emplace(FoldName(name), FSections.size() - 1);
    return FSections.back();
  }

  static void ParseLine(TLine& l) {
    l.valueStart = -1;
    UnicodeString t = TrimLeft(l.text);
    if (t.empty() || t[0] == u';') return;
    size_t eq = l.text.find(u'=');
    if (eq == UnicodeString::npos || Trim(l.text.substr(0, eq)).empty()) return;
    l.valueStart = static_cast<Integer>(eq) + 1;
  }

  void AppendLine(TSection& s, UnicodeString&& text) {
    TLine l{std::move(text), -1};
    ParseLine(l);
    s.lines.push_back(std::move(l));
    if (s.lines.back().valueStart >= 0) {
      size_t i = s.lines.size() - 1;
      const TLine& b = s.lines.back();
      s.index.emplace(FoldName(Trim(b.text.substr(0, static_cast<size_t>(b.valueStart - 1)))), i);
      s.lastKey = static_cast<Integer>(i);
    }
  }

  static void RebuildKeyIndex(TSection& s) {
    s.index.clear();
    s.lastKey = -1;
    for (size_t i = 0; i < s.lines.size(); ++i) {
      const TLine& l = s.lines[i];
      if (l.valueStart < 0) continue;
      s.index.emplace(FoldName(Trim(l.text.substr(0, static_cast<size_t>(l.valueStart - 1)))), i);
      s.lastKey = static_cast<Integer>(i);
    }
  }

  void RebuildSectionIndex() {
    FSectionIndex.clear();
    for (size_t i = 0; i < FSections.size(); ++i) FSectionIndex.emplace(FoldName(FSections[i].name), i);
  }

  const TSection* FindSection(const UnicodeString& section) const {
    auto it = FSectionIndex.find(FoldName(Trim(section)));
    return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
  }
  TSection* FindSection(const UnicodeString& section) {
    return const_cast<TSection*>(static_cast<const TIniDocument*>(this)->FindSection(section));
  }

  std::vector<UnicodeString> FPreamble;  // lines before the first section
  std::vector<TSection> FSections;
  std::unordered_map<UnicodeString, size_t> FSectionIndex;  // folded name -> first section
  TEncoding* FEncoding = nullptr;  // nullptr: a new text, written as UTF-8
  bool FBOM = false;
};

// ---------------------------------------------------------------------------------------------

RV_IMPLEMENT_CLASS(TCustomIniFile, TObject)
RV_IMPLEMENT_CLASS(TCustomDocumentIniFile, TCustomIniFile)
RV_IMPLEMENT_CLASS(TMemIniFile, TCustomDocumentIniFile)
RV_IMPLEMENT_CLASS(TIniFile, TCustomDocumentIniFile)

TCustomIniFile::TCustomIniFile(const UnicodeString& fileName) : FFileName(fileName) {}
TCustomIniFile::~TCustomIniFile() = default;

bool TCustomIniFile::SectionExists(const UnicodeString& section) {
  TStringList keys;
  ReadSection(section, &keys);
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const UnicodeString& section, const UnicodeString& ident) {
  TStringList keys;
  ReadSection(section, &keys);
  UnicodeString folded = FoldName(Trim(ident));
  for (Integer i = 0; i < keys.Count(); ++i)
    if (FoldName(keys.Get(i)) == folded) return true;
  return false;
}

Integer TCustomIniFile::ReadInteger(const UnicodeString& section, const UnicodeString& ident, Integer defaultValue) {
  return StrToIntDef(Trim(ReadString(section, ident, UnicodeString())), defaultValue);
}

void TCustomIniFile::WriteInteger(const UnicodeString& section, const UnicodeString& ident, Integer value) {
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const UnicodeString& section, const UnicodeString& ident, bool defaultValue) {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const UnicodeString& section, const UnicodeString& ident, bool value) {
  WriteString(section, ident, value ? u"1" : u"0");
}

namespace {
void FillStrings(TStrings* strings, const std::vector<UnicodeString>& items) {
  if (!strings) return;
  strings->BeginUpdate();
  strings->Clear();
  for (const UnicodeString& s : items) strings->Add(s);
  strings->EndUpdate();
}
}  // namespace

// ---------------------------------------------------------------------------------------------

TCustomDocumentIniFile::TCustomDocumentIniFile(const UnicodeString& fileName)
    : TCustomIniFile(fileName), FDoc(std::make_unique<TIniDocument>()) {}

TCustomDocumentIniFile::~TCustomDocumentIniFile() = default;

UnicodeString TCustomDocumentIniFile::ReadString(const UnicodeString& section, const UnicodeString& ident,
                                                 const UnicodeString& defaultValue) {
  BeforeAccess();
  UnicodeString v;
  return FDoc->Read(section, ident, v) ? v : defaultValue;
}

bool TCustomDocumentIniFile::ValueExists(const UnicodeString& section, const UnicodeString& ident) {
  BeforeAccess();
  UnicodeString v;
  return FDoc->Read(section, ident, v);
}

void TCustomDocumentIniFile::WriteString(const UnicodeString& section, const UnicodeString& ident,
                                         const UnicodeString& value) {
  BeforeAccess();
  UnicodeString old;
  // Writing the value a key already has changes nothing.
  if (FDoc->Read(section, ident, old) && old == value) return;
  FDoc->Write(section, ident, value);
  AfterChange();
}

void TCustomDocumentIniFile::ReadSection(const UnicodeString& section, TStrings* strings) {
  BeforeAccess();
  std::vector<UnicodeString> names;
  FDoc->KeyNames(section, names, false);
  FillStrings(strings, names);
}

void TCustomDocumentIniFile::ReadSections(TStrings* strings) {
  BeforeAccess();
  std::vector<UnicodeString> names;
  FDoc->SectionNames(names);
  FillStrings(strings, names);
}

void TCustomDocumentIniFile::ReadSectionValues(const UnicodeString& section, TStrings* strings) {
  BeforeAccess();
  std::vector<UnicodeString> lines;
  FDoc->KeyNames(section, lines, true);
  FillStrings(strings, lines);
}

void TCustomDocumentIniFile::EraseSection(const UnicodeString& section) {
  BeforeAccess();
  if (FDoc->EraseSection(section)) AfterChange();
}

void TCustomDocumentIniFile::DeleteKey(const UnicodeString& section, const UnicodeString& ident) {
  BeforeAccess();
  if (FDoc->DeleteKey(section, ident)) AfterChange();
}

// ---------------------------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const UnicodeString& fileName) : TCustomDocumentIniFile(fileName) { Rename(fileName, true); }

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Rename(const UnicodeString& fileName, bool reload) {
  FFileName = fileName;
  if (!reload) return;
  FDoc->Clear();
  if (!fileName.empty() && FileExists(fileName)) FDoc->SetBytes(ReadFileBytes(fileName));
}

void TMemIniFile::UpdateFile() {
  if (!FFileName.empty()) ReplaceFile(FFileName, FDoc->GetBytes());
}

void TMemIniFile::Clear() { FDoc->Clear(); }

void TMemIniFile::GetStrings(TStrings* list) { FillStrings(list, FDoc->Lines()); }

void TMemIniFile::SetStrings(TStrings* list) {
  std::vector<UnicodeString> lines;
  if (list)
    for (Integer i = 0; i < list->Count(); ++i) lines.push_back(list->Get(i));
  FDoc->SetLines(std::move(lines));
}

std::string TMemIniFile::GetBytes() const { return FDoc->GetBytes(); }

void TMemIniFile::SetBytes(const std::string& bytes) { FDoc->SetBytes(bytes); }

// ---------------------------------------------------------------------------------------------

TIniFile::TIniFile(const UnicodeString& fileName) : TCustomDocumentIniFile(fileName) { BeforeAccess(); }

TIniFile::~TIniFile() = default;

TIniFile::TStamp TIniFile::CurrentStamp() const {
  TStamp s;
  struct stat st;
  if (::stat(SysFileName(FFileName).c_str(), &st) != 0) return s;
  s.exists = true;
  s.size = st.st_size;
  s.mtimeNs = static_cast<Int64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.inode = static_cast<Int64>(st.st_ino);
  return s;
}

// Another object or program may have written the file since we read it; what is on disk is
// what counts.
void TIniFile::BeforeAccess() {
  TStamp now = CurrentStamp();
  if (FLoaded && now == FStamp) return;
  FDoc->Clear();
  FUnreadable = false;
  if (now.exists) {
    try {
      FDoc->SetBytes(ReadFileBytes(FFileName));
    } catch (const Exception&) {
      // A file we cannot read holds no keys, as the platform sees it; but writing one key would
      // replace everything it holds, so writes are refused while it stays unreadable.
      FDoc->Clear();
      FUnreadable = true;
    }
  }
  FStamp = now;
  FLoaded = true;
}

void TIniFile::AfterChange() {
  if (FUnreadable) {
    FLoaded = false;  // forget the change: the next access reads the file again
    throw EIniFileException(Format(SIniFileWriteError, {FFileName}));
  }
  try {
    ReplaceFile(FFileName, FDoc->GetBytes());
  } catch (...) {
    // The change never reached the file: forget it, so that reads show what the file holds.
    FLoaded = false;
    throw;
  }
  FStamp = CurrentStamp();
}

void TIniFile::UpdateFile() {}
