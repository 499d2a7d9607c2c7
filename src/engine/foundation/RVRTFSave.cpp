#include "RVRTFSave.h"

#include <unicode/uchar.h>

#include <cstdio>

#include "Classes.h"
#include "CodePage.h"
#include "Graphics.h"
#include "RVClasses.h"

UnicodeString RVMakeBookmarkName(const UnicodeString& name) {
  UnicodeString out;
  for (size_t i = 0; i < name.size() && out.size() < 43; ++i) {
    UChar32 c = name[i];
    size_t units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      units = 2;
    }
    if (u_isalnum(c) && out.size() + units <= 43)
      out.append(name, i, units);
    else
      out += u'_';
    i += units - 1;
  }
  return out;
}

TRVAnsiString RVMakeRTFStr(const TRVAnsiString& s, bool noEscaping, bool nbspAsTilde, bool hexSpecials,
                           bool fieldQuotes) {
  TRVAnsiString a;
  a.reserve(s.size());
  for (char c : s) {
    if (!noEscaping && !hexSpecials && (c == '\\' || c == '{' || c == '}')) a += '\\';
    // The field must see one backslash before the quote: "\\" in plain RTF, a single \'5c in
    // hexadecimal form (two inserted backslashes would each become a \'5c, and the field would
    // see two).
    if (fieldQuotes && c == '"') a += hexSpecials ? "\\" : "\\\\";
    a += c;
  }
  // Each byte is looked at once; what a replacement writes is never looked at again.
  TRVAnsiString out;
  out.reserve(a.size() * 2);
  for (char ch : a) {
    auto b = static_cast<unsigned char>(ch);
    char buf[8];
    if (b == 0xA0 && nbspAsTilde) {
      out += "\\~";
    } else if (b < 0x20 || b >= 0x80 || (hexSpecials && (b == '\\' || b == '{' || b == '}'))) {
      std::snprintf(buf, sizeof buf, "\\'%02x", b);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

namespace {
const char* SpecialWord(Char c) {
  switch (c) {
    case 0x00A0: return "\\~";
    case 0x00AD: return "\\-";
    case 0x2002: return "{\\enspace }";
    case 0x2003: return "{\\emspace }";
    case 0x2005: return "{\\qmspace }";
    // A control word ends at its delimiting blank: without one, a following letter or digit
    // would join the word and a following blank would be taken as the delimiter and lost.
    case 0x200C: return "\\zwnj ";
    case 0x200D: return "\\zwj ";
    case 0x2013: return "\\endash ";
    case 0x2014: return "\\emdash ";
    case 0x2018: return "\\lquote ";
    case 0x2019: return "\\rquote ";
    case 0x201C: return "\\ldblquote ";
    case 0x201D: return "\\rdblquote ";
    case 0x2022: return "\\bullet ";
    default: return nullptr;
  }
}
}  // namespace

void RVWriteRTFUnicodeText(TStream* stream, const UnicodeString& s, Cardinal codePage, bool defaultFallback,
                           bool forceFallback, bool raw, bool fieldText, bool hexSpecials, bool fieldQuotes) {
  if (!stream) return;
  const int startLen = defaultFallback ? 1 : 0;
  int curLen = startLen;
  const bool fallbacks = defaultFallback || forceFallback;
  TRVAnsiString out;
  for (Char c : s) {
    if (c >= 1 && c <= 127) {
      if (fieldText && !raw && c == u'\\')
        out += "\\\\\\\\";
      else
        out += RVMakeRTFStr(std::string(1, static_cast<char>(c)), raw, false, hexSpecials, fieldQuotes);
      continue;
    }
    if (!raw) {
      if (const char* w = SpecialWord(c)) {
        out += w;
        continue;
      }
    }
    TRVAnsiString fb;
    if (fallbacks) {
      fb = UnicodeToCodePage(UnicodeString(1, c), codePage);
      if (fb.empty()) fb.assign(1, '?');
      if (static_cast<int>(fb.size()) != curLen) {
        curLen = static_cast<int>(fb.size());
        out += "\\uc";
        out += std::to_string(curLen);
      }
    }
    out += "\\u";
    out += std::to_string(static_cast<unsigned>(c));
    out += ' ';
    if (fallbacks) out += RVMakeRTFStr(fb, false, true, false, fieldQuotes);
  }
  // The closing word gets its delimiting blank: the caller's next text may begin with a digit or
  // a blank (a field switch after a sequence name), which would otherwise join the word.
  if (curLen != startLen) {
    out += "\\uc";
    out += std::to_string(startLen);
    out += ' ';
  }
  stream->WriteString(out);
}

TRVAnsiString RVMakeRTFUnicodeStrEx(const UnicodeString& s, Cardinal codePage, bool defaultFallback, bool hexSpecials,
                                    bool raw, bool forceFallback) {
  TMemoryStream m;
  RVWriteRTFUnicodeText(&m, s, codePage, defaultFallback, forceFallback, raw, false, hexSpecials, false);
  m.SetPosition(0);
  return m.ReadAll();
}

TRVAnsiString RVMakeRTFUnicodeStr(const UnicodeString& s, Cardinal codePage, bool defaultFallback) {
  return RVMakeRTFUnicodeStrEx(s, codePage, defaultFallback, false, false, true);
}

TRVAnsiString RVMakeRTFFieldStr(const UnicodeString& s, Cardinal codePage, bool defaultFallback) {
  TMemoryStream m;
  RVWriteRTFUnicodeText(&m, s, codePage, defaultFallback, true, false, true, false, true);
  m.SetPosition(0);
  return m.ReadAll();
}

// ---------------------------------------------------------------------------------------------
// TCustomRVRTFTables

TCustomRVRTFTables::TCustomRVRTFTables() : FColorList(std::make_unique<TRVColorList>()) {}

TCustomRVRTFTables::~TCustomRVRTFTables() = default;

void TCustomRVRTFTables::AddColor(TColor Color) { FColorList->AddUnique(static_cast<Integer>(Color)); }

Integer TCustomRVRTFTables::GetColorIndex(TColor Color) {
  if (Color == clNone) return -1;
  Integer index = FColorList->IndexOf(static_cast<Integer>(Color));
  if (index < 0) index = FColorList->Add(static_cast<Integer>(Color));
  return index;
}

Integer TCustomRVRTFTables::ColorCount() const { return FColorList->Count(); }

TColor TCustomRVRTFTables::Colors(Integer Index) const { return static_cast<TColor>(FColorList->Get(Index)); }

void TCustomRVRTFTables::ClearColors() { FColorList->Clear(); }
