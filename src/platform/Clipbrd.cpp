#include "Clipbrd.h"

#include <mutex>
#include <vector>

#include "SysUtils.h"

namespace {

struct TRegisteredFormat {
  UnicodeString Name;
  UnicodeString MimeType;
};

struct TFormatRegistry {
  std::mutex Lock;
  std::vector<TRegisteredFormat> Formats;  // index i holds id CF_REGISTERED_FIRST + i
};

TFormatRegistry& Registry() {
  static TFormatRegistry registry;
  return registry;
}

// MIME types of the formats that other programs here exchange under standard types.
UnicodeString MimeTypeForName(const UnicodeString& name) {
  if (SameText(name, u"Rich Text Format")) return u"text/rtf";
  if (SameText(name, u"HTML Format")) return u"text/html";
  // A private type that keeps the format's name, so that two of our processes understand each
  // other; quotes inside the name are escaped as a MIME parameter value needs.
  UnicodeString quoted;
  for (Char c : name) {
    if (c == u'"' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  return u"application/x-clipboard-format;name=\"" + quoted + u"\"";
}

}  // namespace

TClipboardFormat RegisterClipboardFormat(const UnicodeString& name) {
  if (name.empty() || Length(name) > MaxClipboardFormatNameLength) return 0;
  auto& reg = Registry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  for (size_t i = 0; i < reg.Formats.size(); ++i)
    if (SameText(reg.Formats[i].Name, name)) return CF_REGISTERED_FIRST + static_cast<TClipboardFormat>(i);
  if (reg.Formats.size() > CF_REGISTERED_LAST - CF_REGISTERED_FIRST) return 0;
  reg.Formats.push_back({name, MimeTypeForName(name)});
  return CF_REGISTERED_FIRST + static_cast<TClipboardFormat>(reg.Formats.size() - 1);
}

UnicodeString GetClipboardFormatName(TClipboardFormat format) {
  auto& reg = Registry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  if (format < CF_REGISTERED_FIRST || format - CF_REGISTERED_FIRST >= reg.Formats.size()) return UnicodeString();
  return reg.Formats[format - CF_REGISTERED_FIRST].Name;
}

UnicodeString ClipboardFormatMimeType(TClipboardFormat format) {
  auto& reg = Registry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  if (format < CF_REGISTERED_FIRST || format - CF_REGISTERED_FIRST >= reg.Formats.size()) return UnicodeString();
  return reg.Formats[format - CF_REGISTERED_FIRST].MimeType;
}

TClipboardFormat ClipboardFormatFromMimeType(const UnicodeString& mimeType) {
  auto& reg = Registry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  for (size_t i = 0; i < reg.Formats.size(); ++i)
    if (SameText(reg.Formats[i].MimeType, mimeType)) return CF_REGISTERED_FIRST + static_cast<TClipboardFormat>(i);
  return 0;
}
