// Strings across the seam to Qt: the platform's UTF-16 strings and Qt's, copied unit for unit.
#pragma once

#include <QString>

#include "System.h"

inline QString QStr(const UnicodeString& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
inline UnicodeString UStr(const QString& s) {
  return UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}
