// RTF is 8-bit text: the escaping of 8-bit text, the Unicode writer with its \u escapes and 8-bit
// fallbacks, and bookmark names.
#pragma once

#include <memory>
#include <string>

#include "System.h"

class TRVColorList;
class TStream;

using TRVAnsiString = std::string;

// Letters and digits kept, everything else "_", at most 43 characters.
UnicodeString RVMakeBookmarkName(const UnicodeString& name);
TRVAnsiString RVMakeRTFStr(const TRVAnsiString& s, bool noEscaping, bool nbspAsTilde, bool hexSpecials,
                           bool fieldQuotes);
void RVWriteRTFUnicodeText(TStream* stream, const UnicodeString& s, Cardinal codePage, bool defaultFallback,
                           bool forceFallback, bool raw, bool fieldText, bool hexSpecials, bool fieldQuotes);
TRVAnsiString RVMakeRTFUnicodeStr(const UnicodeString& s, Cardinal codePage, bool defaultFallback);
TRVAnsiString RVMakeRTFFieldStr(const UnicodeString& s, Cardinal codePage, bool defaultFallback);
TRVAnsiString RVMakeRTFUnicodeStrEx(const UnicodeString& s, Cardinal codePage, bool defaultFallback,
                                    bool hexSpecials, bool raw, bool forceFallback);

// The tables of one RTF export as the writers of items and styles see them: the colour table
// (the fonts, lists and styles of the table belong to the RTF writer, which derives from this).
// The index of a colour is its position in the table.
class TCustomRVRTFTables {
 public:
  TCustomRVRTFTables();
  virtual ~TCustomRVRTFTables();
  TCustomRVRTFTables(const TCustomRVRTFTables&) = delete;
  TCustomRVRTFTables& operator=(const TCustomRVRTFTables&) = delete;
  // Adds the colour once; clNone is never a table entry.
  void AddColor(TColor Color);
  // The colour's position; a colour that no one added is added now, so that a writer never
  // refers to an entry that the table lacks. clNone gives -1 (writers test for it first).
  Integer GetColorIndex(TColor Color);
  Integer ColorCount() const;
  TColor Colors(Integer Index) const;
  void ClearColors();

 private:
  std::unique_ptr<TRVColorList> FColorList;
};
