#include "IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Classes.h"
#include "CodePage.h"
#include "SysUtils.h"

namespace {

const char16_t* const SIniFileWriteError = u"Unable to write to %s";
const char16_t* const SIniBadName = u"Invalid name in INI file: \"%s\"";
const char16_t* const SIniBadValue = u"Line break in the INI value of \"%s\"";
const char16_t* const SIniUnwritableValue = u"The INI value of \"%s\" holds a lone surrogate";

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

// A lone surrogate cannot be written as UTF-8 (it becomes U+FFFD), so a name or value holding one
// would not read back as written.
bool HasLoneSurrogate(const UnicodeString& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    Char c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return true;
  }
  return false;
}

bool IsBlank(Char c) { return c <= u' '; }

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
// The text of an INI file. The text as read stays in one buffer; each section keeps, in order,
// its key lines and the runs of other lines between them as offsets into that buffer, so that
// blank lines and comments cost only their characters and a key a few bytes more. Lines made or
// changed since are strings of their own. Lines that are neither section headers nor keys are
// kept untouched; a key line keeps everything up to its "=" when its value is replaced.
// A section of a few keys, as read, keeps its lines in one list that all such sections share
// and is searched line by line; a section of more keys, and one whose lines are added or
// deleted, gets a list and a key index of its own. A file of many small sections then costs
// little more than its text.

namespace {
using TView = std::u16string_view;

TView TrimView(TView v) {
  while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
  return v;
}

// The folded form of a name: names are compared without regard to case, and ASCII names (nearly
// all) skip the Unicode mapping.
UnicodeString Fold(TView v) {
  bool ascii = true;
  for (Char c : v)
    if (c > 127) {
      ascii = false;
      break;
    }
  if (!ascii) return AnsiUpperCase(UnicodeString(v));
  UnicodeString out(v.size(), u'\0');
  for (size_t i = 0; i < v.size(); ++i) out[i] = (v[i] >= u'a' && v[i] <= u'z') ? static_cast<Char>(v[i] - 32) : v[i];
  return out;
}

uint32_t HashOf(const UnicodeString& folded) { return static_cast<uint32_t>(std::hash<std::u16string>()(folded)); }

}  // namespace

// A hash table of item numbers (lines of a section, or sections) by the hash of their folded
// name, with linear probing; the caller tells whether an item of the right hash has the name.
// Eight bytes a slot, at most half the slots used. It stands outside the anonymous namespace
// because the document class, which the header declares, holds one.
class THashIndex {
 public:
  template <typename Same>
  int64_t Find(uint32_t hash, Same&& same) const {
    if (FSlots.empty()) return -1;
    const size_t mask = FSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const TSlot& s = FSlots[i];
      if (s.item == 0) return -1;
      if (s.hash == hash && same(s.item - 1)) return s.item - 1;
    }
  }
  void Add(uint32_t hash, uint32_t item) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    Place(TSlot{hash, item + 1});
    ++FCount;
  }
  // Removes the entry of this very item; later entries of its cluster move up so that no search
  // stops short of them.
  void Remove(uint32_t hash, uint32_t item) {
    if (FSlots.empty()) return;
    const size_t mask = FSlots.size() - 1;
    size_t hole = hash & mask;
    for (;; hole = (hole + 1) & mask) {
      if (FSlots[hole].item == 0) return;
      if (FSlots[hole].item == item + 1) break;
    }
    for (size_t j = (hole + 1) & mask; FSlots[j].item != 0; j = (j + 1) & mask) {
      const size_t home = FSlots[j].hash & mask;
      const bool reachable = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (!reachable) {
        FSlots[hole] = FSlots[j];
        hole = j;
      }
    }
    FSlots[hole] = TSlot{};
    --FCount;
  }
  void Clear() {
    std::vector<TSlot>().swap(FSlots);
    FCount = 0;
  }
  // Room for count items at once, so that adding them never grows the table step by step.
  void Reserve(size_t count) {
    size_t want = 8;
    while (want < (count + 1) * 2) want *= 2;
    if (want <= FSlots.size()) return;
    std::vector<TSlot> old;
    old.swap(FSlots);
    FSlots.assign(want, TSlot{});
    for (const TSlot& s : old)
      if (s.item != 0) Place(s);
  }

 private:
  struct TSlot {
    uint32_t hash = 0;
    uint32_t item = 0;  // item number + 1; 0: empty
  };
  void Place(TSlot slot) {
    const size_t mask = FSlots.size() - 1;
    size_t i = slot.hash & mask;
    while (FSlots[i].item != 0) i = (i + 1) & mask;
    FSlots[i] = slot;
  }
  void Grow() { Reserve(std::max<size_t>(4, FSlots.size())); }
  std::vector<TSlot> FSlots;
  size_t FCount = 0;
};

class TIniDocument {
 public:
  void Clear() {
    UnicodeString().swap(FText);
    std::vector<UnicodeString>().swap(FOwned);
    std::vector<size_t>().swap(FFree);
    FPreamble = TBody{};
    std::vector<TSection>().swap(FSections);
    std::vector<TLine>().swap(FLines);
    std::vector<TLine>().swap(FCur);
    FCurKeys = 0;
    FSectionIndex.Clear();
  }

  void SetBytes(std::string bytes) {
    Clear();
    size_t bom = 0;
    TEncoding* enc = TEncoding::DetectBOM(bytes, bom);
    FBOM = enc != nullptr;
    if (!enc) enc = IsWellFormedUTF8(bytes) ? TEncoding::UTF8() : TEncoding::Default();
    FEncoding = enc;
    if (bom) bytes.erase(0, bom);
    FText = enc->GetString(bytes);
    std::string().swap(bytes);  // the bytes go before the lines are taken apart
    // Two passes: the sections and the lines of the small ones are counted first, so that
    // their lists and index are made at their size once instead of growing by doubling (a file
    // of many small sections would otherwise hold the old and the new lists at once).
    size_t sections = 0, sharedLines = 0, lines = 0, keys = 0;
    bool inSection = false, runOpen = false;
    ForEachTextLine([&](size_t start, size_t len) {
      const TView t = TView(FText).substr(start, len);
      if (IsSectionHeader(t)) {
        if (inSection && keys <= kSmallSectionKeys) sharedLines += lines;
        ++sections;
        inSection = true;
        lines = keys = 0;
        runOpen = false;
      } else if (inSection && KeyValueStart(t) >= 0) {
        ++lines;
        ++keys;
        runOpen = false;
      } else if (inSection && !runOpen) {
        ++lines;
        runOpen = true;
      }
    });
    if (inSection && keys <= kSmallSectionKeys) sharedLines += lines;
    FSections.reserve(sections);
    FSectionIndex.Reserve(sections);
    FLines.reserve(sharedLines);
    ForEachTextLine([&](size_t start, size_t len) { AddLine(start, len, false); });
    EndReading();
  }

  // Lines given one by one (a string list): a line that holds a line break itself stays one line.
  void SetLines(const std::vector<UnicodeString>& lines) {
    Clear();
    size_t total = 0;
    for (const UnicodeString& l : lines) total += l.size() + 1;
    FText.reserve(total);
    for (const UnicodeString& l : lines) {
      size_t start = FText.size();
      FText += l;
      FText += u'\n';
      AddLine(start, l.size(), HasLineBreak(l));
    }
    EndReading();
  }

  std::string GetBytes() const {
    TEncoding* enc = FEncoding ? FEncoding : TEncoding::UTF8();
    // A file on disk is written after every change, so the common case (UTF-8) is encoded line
    // by line straight into the bytes, without first building the whole text. A line never
    // splits a surrogate pair (CR and LF end lines), so this gives the bytes of the whole text.
    if (enc->GetKind() == TEncoding::Kind::UTF8) {
      std::string out = FBOM ? enc->GetPreamble() : std::string();
      out.reserve(out.size() + TextLength() + TextLength() / 8);
      ForEachLine([&](TView line) {
        bool ascii = true;
        for (Char c : line)
          if (c > 127) {
            ascii = false;
            break;
          }
        if (ascii)
          for (Char c : line) out.push_back(static_cast<char>(c));
        else
          out += UnicodeToUTF8(UnicodeString(line));
        out += "\r\n";
      });
      return out;
    }
    UnicodeString text;
    text.reserve(TextLength());
    ForEachLine([&](TView line) {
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

  std::vector<UnicodeString> Lines() const {
    std::vector<UnicodeString> out;
    ForEachLine([&](TView line) { out.emplace_back(line); });
    return out;
  }

  bool Read(const UnicodeString& section, const UnicodeString& ident, UnicodeString& value) const {
    const TSection* s = FindSection(section);
    if (!s) return false;
    int64_t i = FindKey(*s, Fold(TrimView(ident)));
    if (i < 0) return false;
    const TLine& l = LinesOf(*s)[static_cast<size_t>(i)];
    value = UnicodeString(Text(l).substr(static_cast<size_t>(l.value)));
    return true;
  }

  void Write(const UnicodeString& section, const UnicodeString& ident, const UnicodeString& value) {
    UnicodeString key = Trim(ident);
    // What would not read back as the same key and value is refused rather than written into a
    // file that then means something else (a line break would start a new line, "=" would end
    // the key, ";" and "[" would make a comment or a section header, a lone surrogate cannot be
    // written in UTF-8).
    if (key.empty() || HasLineBreak(key) || key.find(u'=') != UnicodeString::npos || key[0] == u';' ||
        key[0] == u'[' || HasLoneSurrogate(key))
      throw EIniFileException(Format(SIniBadName, {ident}));
    if (HasLineBreak(section) || HasLoneSurrogate(section)) throw EIniFileException(Format(SIniBadName, {section}));
    if (HasLineBreak(value)) throw EIniFileException(Format(SIniBadValue, {key}));
    if (HasLoneSurrogate(value)) throw EIniFileException(Format(SIniUnwritableValue, {key}));
    TSection* s = FindSection(section);
    if (!s) {
      // A new section goes to the end, after a blank line that sets it apart.
      TView lastLine;
      bool any = FSections.empty() ? LastLine(FPreamble.lines, lastLine) : LastLine(LinesOf(FSections.back()), lastLine);
      if (!any && !FSections.empty()) {
        lastLine = Text(FSections.back().header);
        any = true;
      }
      if (any && !TrimView(lastLine).empty()) {
        TBody& last = FSections.empty() ? FPreamble : OwnBody(FSections.back());
        last.lines.push_back(TLine{Own(UnicodeString()), 0, kRun});
      }
      // Names are found trimmed (as a header read from a file is), so the new one is kept so.
      UnicodeString name = Trim(section);
      TSection added;
      added.header = TLine{Own(u"[" + name + u"]"), 0, kRun};
      FSections.push_back(std::move(added));
      FSectionIndex.Add(HashOf(Fold(name)), static_cast<uint32_t>(FSections.size() - 1));
      s = &FSections.back();
    }
    UnicodeString folded = Fold(key);
    int64_t found = FindKey(*s, folded);
    if (found >= 0) {
      TLine& l = LinesOf(*s)[static_cast<size_t>(found)];
      if (l.pos & kOwnedBit) {
        UnicodeString& text = FOwned[l.pos & ~kOwnedBit];
        text.resize(static_cast<size_t>(l.value));
        text += value;
      } else {
        UnicodeString text(Text(l).substr(0, static_cast<size_t>(l.value)));
        text += value;
        l.pos = Own(std::move(text));
        l.len = 0;
      }
      return;
    }
    // A new key goes right after the last key of the section, ahead of the blank lines and
    // comments that lead to the next section. Only lines that are no keys follow it, so no
    // indexed line moves.
    TBody& body = OwnBody(*s);
    const size_t at = body.lastKey < 0 ? 0 : static_cast<size_t>(body.lastKey) + 1;
    body.lines.insert(body.lines.begin() + static_cast<std::ptrdiff_t>(at),
                      TLine{Own(key + u"=" + value), 0, static_cast<int32_t>(key.size()) + 1});
    body.keys.Add(HashOf(folded), static_cast<uint32_t>(at));
    body.lastKey = static_cast<int64_t>(at);
  }

  void KeyNames(const UnicodeString& section, std::vector<UnicodeString>& names, bool withValues) const {
    const TSection* s = FindSection(section);
    if (!s) return;
    const std::span<const TLine> lines = LinesOf(*s);
    for (size_t i = 0; i < lines.size(); ++i) {
      const TLine& l = lines[i];
      if (l.value < 0) continue;
      TView text = Text(l);
      TView key = KeyOf(l);
      if (FindKey(*s, Fold(key)) != static_cast<int64_t>(i)) continue;  // a repeated key
      UnicodeString name(key);
      if (withValues) {
        name += u'=';
        name += text.substr(static_cast<size_t>(l.value));
      }
      names.push_back(std::move(name));
    }
  }

  void SectionNames(std::vector<UnicodeString>& names) const {
    for (size_t i = 0; i < FSections.size(); ++i) {
      UnicodeString name(NameOf(FSections[i]));
      if (FindSectionIndex(Fold(name)) == static_cast<int64_t>(i)) names.push_back(std::move(name));
    }
  }

  // Every section of the name goes, so that a repeated section cannot come back to life.
  bool EraseSection(const UnicodeString& section) {
    const UnicodeString folded = Fold(TrimView(section));
    if (FindSectionIndex(folded) < 0) return false;
    std::vector<TSection> kept;
    kept.reserve(FSections.size());
    for (TSection& s : FSections) {
      if (Fold(NameOf(s)) != folded) {
        kept.push_back(std::move(s));
        continue;
      }
      Release(s.header.pos);
      for (const TLine& l : LinesOf(s)) Release(l.pos);
    }
    FSections.swap(kept);
    FSectionIndex.Clear();
    for (size_t i = 0; i < FSections.size(); ++i) {
      UnicodeString name = Fold(NameOf(FSections[i]));
      if (FindSectionIndex(name) < 0) FSectionIndex.Add(HashOf(name), static_cast<uint32_t>(i));
    }
    return true;
  }

  // The line goes from the index at once; its place in the section is given back in bulk once
  // many lines have gone, so that each deletion costs the same whatever the section's size.
  bool DeleteKey(const UnicodeString& section, const UnicodeString& ident) {
    TSection* s = FindSection(section);
    if (!s) return false;
    const UnicodeString folded = Fold(TrimView(ident));
    const int64_t found = FindKey(*s, folded);
    if (found < 0) return false;
    TBody& body = OwnBody(*s);
    const uint32_t hash = HashOf(folded);
    const size_t at = static_cast<size_t>(found);
    body.keys.Remove(hash, static_cast<uint32_t>(at));
    Release(body.lines[at].pos);
    body.lines[at] = TLine{0, 0, kGone};
    ++body.gone;
    if (body.repeats > 0) {
      // A later line of the same key now comes first.
      for (size_t j = at + 1; j < body.lines.size(); ++j) {
        const TLine& l = body.lines[j];
        if (l.value >= 0 && Fold(KeyOf(l)) == folded) {
          body.keys.Add(hash, static_cast<uint32_t>(j));
          --body.repeats;
          break;
        }
      }
    }
    if (body.lastKey == found) {
      int64_t k = found - 1;
      while (k >= 0 && body.lines[static_cast<size_t>(k)].value < 0) --k;
      body.lastKey = k;
    }
    if (body.gone > 64 && body.gone * 2 > body.lines.size()) Compact(body);
    return true;
  }

 private:
  static constexpr uint64_t kOwnedBit = uint64_t(1) << 63;
  static constexpr int32_t kRun = -1;       // one or more whole lines with their breaks between
  static constexpr int32_t kVerbatim = -2;  // one line that holds a break itself, written as it is
  static constexpr int32_t kGone = -3;      // a deleted key line, written as nothing
  struct TLine {
    uint64_t pos = 0;  // offset in FText, or, with kOwnedBit, the number of an owned string
    uint32_t len = 0;  // length in FText (owned strings have their own)
    int32_t value = kRun;  // a key line: where its value starts (after the "="); else the kind
  };
  // Sections of at most this many keys, as read, keep their lines in FLines.
  static constexpr size_t kSmallSectionKeys = 8;
  struct TBody {
    std::vector<TLine> lines;
    THashIndex keys;       // the first line of each key
    int64_t lastKey = -1;  // the last key line (repeated keys included)
    size_t gone = 0;       // deleted lines still held
    size_t repeats = 0;    // key lines whose key an earlier line of the section has
  };
  struct TSection {
    TLine header;
    uint32_t first = 0, count = 0;  // its lines in FLines, while it has no body
    std::unique_ptr<TBody> body;    // its own lines and key index
  };

  TView Text(const TLine& l) const {
    if (l.pos & kOwnedBit) return FOwned[l.pos & ~kOwnedBit];
    return TView(FText).substr(static_cast<size_t>(l.pos), l.len);
  }
  TView KeyOf(const TLine& l) const { return TrimView(Text(l).substr(0, static_cast<size_t>(l.value - 1))); }
  // The name inside the brackets, trimmed (a header made here holds a trimmed name already).
  TView NameOf(const TSection& s) const {
    const TView trimmed = TrimView(Text(s.header));
    return TrimView(trimmed.substr(1, trimmed.size() - 2));
  }

  uint64_t Own(UnicodeString&& text) {
    size_t slot;
    if (!FFree.empty()) {
      slot = FFree.back();
      FFree.pop_back();
      FOwned[slot] = std::move(text);
    } else {
      slot = FOwned.size();
      FOwned.push_back(std::move(text));
    }
    return kOwnedBit | slot;
  }
  void Release(uint64_t pos) {
    if (!(pos & kOwnedBit)) return;
    const size_t slot = static_cast<size_t>(pos & ~kOwnedBit);
    UnicodeString().swap(FOwned[slot]);
    FFree.push_back(slot);
  }

  std::span<TLine> LinesOf(TSection& s) {
    if (s.body) return s.body->lines;
    return std::span<TLine>(FLines).subspan(s.first, s.count);
  }
  std::span<const TLine> LinesOf(const TSection& s) const {
    if (s.body) return s.body->lines;
    return std::span<const TLine>(FLines).subspan(s.first, s.count);
  }

  // The section's own lines and index, made from its shared lines on first need.
  TBody& OwnBody(TSection& s) {
    if (!s.body) {
      auto body = std::make_unique<TBody>();
      const std::span<const TLine> lines = LinesOf(s);
      body->lines.assign(lines.begin(), lines.end());
      IndexKeys(*body);
      s.body = std::move(body);
      s.first = s.count = 0;
    }
    return *s.body;
  }

  // Whether a key as it stands in a line has the folded name, without making a folded copy of
  // an ASCII key.
  static bool SameKey(TView key, const UnicodeString& folded) {
    for (Char c : key)
      if (c > 127) return Fold(key) == folded;
    if (key.size() != folded.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
      const Char c = key[i];
      if ((c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c) != folded[i]) return false;
    }
    return true;
  }

  int64_t FindKey(const TBody& body, const UnicodeString& folded) const {
    return body.keys.Find(HashOf(folded),
                          [&](uint32_t i) { return Fold(KeyOf(body.lines[i])) == folded; });
  }
  // The first line of the key in the section: through the index, or line by line in a small
  // section.
  int64_t FindKey(const TSection& s, const UnicodeString& folded) const {
    if (s.body) return FindKey(*s.body, folded);
    const std::span<const TLine> lines = LinesOf(s);
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].value >= 0 && SameKey(KeyOf(lines[i]), folded)) return static_cast<int64_t>(i);
    return -1;
  }
  int64_t FindSectionIndex(const UnicodeString& folded) const {
    return FSectionIndex.Find(HashOf(folded), [&](uint32_t i) { return Fold(NameOf(FSections[i])) == folded; });
  }
  const TSection* FindSection(const UnicodeString& section) const {
    int64_t i = FindSectionIndex(Fold(TrimView(section)));
    return i < 0 ? nullptr : &FSections[static_cast<size_t>(i)];
  }
  TSection* FindSection(const UnicodeString& section) {
    return const_cast<TSection*>(static_cast<const TIniDocument*>(this)->FindSection(section));
  }

  // The last line that lines write, if they write any.
  bool LastLine(std::span<const TLine> lines, TView& line) const {
    for (size_t i = lines.size(); i-- > 0;) {
      const TLine& l = lines[i];
      if (l.value == kGone) continue;
      TView t = Text(l);
      if (l.value == kRun) {
        size_t brk = t.find_last_of(u"\r\n");
        if (brk != TView::npos) t = t.substr(brk + 1);
      }
      line = t;
      return true;
    }
    return false;
  }

  // Every line of FText as its start and length; CR LF, LF and CR end lines.
  template <typename F>
  void ForEachTextLine(F&& f) const {
    const size_t n = FText.size();
    size_t i = 0;
    while (i < n) {
      size_t end = i;
      while (end < n && FText[end] != u'\r' && FText[end] != u'\n') ++end;
      f(i, end - i);
      i = end;
      if (i < n) {
        if (FText[i] == u'\r' && i + 1 < n && FText[i + 1] == u'\n') ++i;
        ++i;
      }
    }
  }

  static bool IsSectionHeader(TView line) {
    const TView trimmed = TrimView(line);
    return trimmed.size() >= 2 && trimmed.front() == u'[' && trimmed.back() == u']';
  }

  // One line of FText while the text is taken apart.
  void AddLine(size_t start, size_t len, bool verbatim) {
    if (len > UINT32_MAX) throw EIniFileException(u"INI line too long");
    const TView t = TView(FText).substr(start, len);
    const TView trimmed = TrimView(t);
    if (IsSectionHeader(t)) {
      EndSection();
      const TView inner = TrimView(trimmed.substr(1, trimmed.size() - 2));
      TSection s;
      s.header = TLine{start, static_cast<uint32_t>(len), kRun};
      FSections.push_back(std::move(s));
      UnicodeString folded = Fold(inner);
      if (FindSectionIndex(folded) < 0) FSectionIndex.Add(HashOf(folded), static_cast<uint32_t>(FSections.size() - 1));
      FRunOpen = false;
      return;
    }
    // The lines of the section being read gather in FCur until its end decides where they go.
    std::vector<TLine>& lines = FSections.empty() ? FPreamble.lines : FCur;
    const int32_t value = FSections.empty() ? -1 : KeyValueStart(t);
    if (value >= 0) {
      lines.push_back(TLine{start, static_cast<uint32_t>(len), value});
      ++FCurKeys;
      FRunOpen = false;
    } else if (verbatim) {
      lines.push_back(TLine{start, static_cast<uint32_t>(len), kVerbatim});
      FRunOpen = false;
    } else if (FRunOpen && start + len - lines.back().pos <= UINT32_MAX) {
      lines.back().len = static_cast<uint32_t>(start + len - lines.back().pos);
    } else {
      lines.push_back(TLine{start, static_cast<uint32_t>(len), kRun});
      FRunOpen = true;
    }
  }

  // The lines of the section just read join the shared lines, or, for a section of many keys,
  // become its own with an index.
  void EndSection() {
    if (FSections.empty()) return;
    TSection& s = FSections.back();
    if (FCurKeys <= kSmallSectionKeys && FLines.size() + FCur.size() <= UINT32_MAX) {
      s.first = static_cast<uint32_t>(FLines.size());
      s.count = static_cast<uint32_t>(FCur.size());
      FLines.insert(FLines.end(), FCur.begin(), FCur.end());
      FCur.clear();
    } else {
      s.body = std::make_unique<TBody>();
      s.body->lines.swap(FCur);
      IndexKeys(*s.body);
    }
    FCurKeys = 0;
  }

  void EndReading() {
    EndSection();
    std::vector<TLine>().swap(FCur);
    FRunOpen = false;
  }

  // Where the value of a key line starts, or -1 for a line that is no key (blank, a comment, no
  // "=", nothing before the "=").
  static int32_t KeyValueStart(TView t) {
    size_t k = 0;
    while (k < t.size() && IsBlank(t[k])) ++k;
    if (k == t.size() || t[k] == u';') return -1;
    size_t eq = t.find(u'=');
    if (eq == TView::npos || eq >= static_cast<size_t>(INT32_MAX) || TrimView(t.substr(0, eq)).empty()) return -1;
    return static_cast<int32_t>(eq) + 1;
  }

  // Drops the deleted lines and indexes the section again.
  void Compact(TBody& body) {
    std::vector<TLine> lines;
    lines.reserve(body.lines.size() - body.gone);
    for (const TLine& l : body.lines)
      if (l.value != kGone) lines.push_back(l);
    body.lines.swap(lines);
    body.gone = 0;
    IndexKeys(body);
  }

  // Indexes the first line of every key (the body holds no deleted lines).
  void IndexKeys(TBody& body) {
    body.keys.Clear();
    body.repeats = 0;
    body.lastKey = -1;
    size_t keys = 0;
    for (const TLine& l : body.lines) keys += l.value >= 0;
    body.keys.Reserve(keys);
    for (size_t i = 0; i < body.lines.size(); ++i) {
      if (body.lines[i].value < 0) continue;
      body.lastKey = static_cast<int64_t>(i);
      UnicodeString folded = Fold(KeyOf(body.lines[i]));
      if (FindKey(body, folded) < 0)
        body.keys.Add(HashOf(folded), static_cast<uint32_t>(i));
      else
        ++body.repeats;
    }
  }

  template <typename F>
  void ForEachBodyLine(std::span<const TLine> lines, F& f) const {
    for (const TLine& l : lines) {
      if (l.value == kGone) continue;
      TView t = Text(l);
      if (l.value != kRun) {
        f(t);
        continue;
      }
      size_t i = 0;
      for (;;) {
        size_t end = t.find_first_of(u"\r\n", i);
        if (end == TView::npos) {
          f(t.substr(i));
          break;
        }
        f(t.substr(i, end - i));
        i = end + ((t[end] == u'\r' && end + 1 < t.size() && t[end + 1] == u'\n') ? 2 : 1);
      }
    }
  }

  template <typename F>
  void ForEachLine(F&& f) const {
    ForEachBodyLine(FPreamble.lines, f);
    for (const TSection& s : FSections) {
      f(Text(s.header));
      ForEachBodyLine(LinesOf(s), f);
    }
  }

  // The length of the text in UTF-16 units, line ends included.
  size_t TextLength() const {
    size_t n = 0;
    ForEachLine([&](TView line) { n += line.size() + 2; });
    return n;
  }

  UnicodeString FText;                 // the text as read
  std::vector<UnicodeString> FOwned;   // lines made or changed since
  std::vector<size_t> FFree;           // owned slots free for reuse
  TBody FPreamble;                     // lines before the first section (never keys)
  std::vector<TSection> FSections;
  std::vector<TLine> FLines;           // the lines of the small sections, in file order
  std::vector<TLine> FCur;             // while reading: the lines of the section being read
  size_t FCurKeys = 0;                 // while reading: the key lines among them
  THashIndex FSectionIndex;            // the first section of each name
  bool FRunOpen = false;               // while reading: the last line added may grow
  TEncoding* FEncoding = nullptr;      // nullptr: a new text, written as UTF-8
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
  FDoc->SetLines(lines);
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
