// Conversion between Windows code pages and UTF-16.
#pragma once

#include <string>

#include "System.h"

constexpr Cardinal CP_ACP = 0;
constexpr Cardinal CP_OEMCP = 1;
constexpr Cardinal CP_UTF7 = 65000;
constexpr Cardinal CP_UTF8 = 65001;

// The system ANSI code page: 1252 unless the process is told otherwise; OEM is 437.
Cardinal GetACP();
Cardinal GetOEMCP();
// Tells the process which ANSI code page to take as the system's (for tests and start-up).
void SetSystemAnsiCodePage(Cardinal codePage);

// Bytes of the code page to UTF-16. Never fails: a byte that the page does not define maps as
// Windows maps it (the undefined bytes of 1252 become U+0081 and its kin), and a page we cannot
// convert from is read as the system page.
UnicodeString CodePageToUnicode(const std::string& bytes, Cardinal codePage);
// UTF-16 to the code page. Characters the page cannot hold become "?"; usedDefault (when given)
// tells whether that happened.
std::string UnicodeToCodePage(const UnicodeString& s, Cardinal codePage, bool* usedDefault = nullptr);
