// RTF is 8-bit text: the escaping of 8-bit text, the Unicode writer with its \u escapes and 8-bit
// fallbacks, and bookmark names.
#pragma once

#include <string>

#include "System.h"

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
