#include "Clipbrd.h"

#include <mutex>
#include <unordered_map>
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
  // Lower-cased name and lower-cased MIME type to the index in Formats.
  std::unordered_map<UnicodeString, size_t> ByName, ByMimeType;
};

TFormatRegistry& FormatRegistry() {
  static TFormatRegistry registry;
  return registry;
}

// MIME types of the formats that other programs here exchange under standard types.
UnicodeString MimeTypeForName(const UnicodeString& name) {
  if (SameText(name, u"Rich Text Format")) return u"text/rtf";
  if (SameText(name, u"HTML Format")) return u"text/html";
  if (SameText(name, u"VazeVeda Format")) return u"application/x-vazeveda-format";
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
  auto& reg = FormatRegistry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  const UnicodeString key = LowerCase(name);
  auto found = reg.ByName.find(key);
  if (found != reg.ByName.end()) return CF_REGISTERED_FIRST + static_cast<TClipboardFormat>(found->second);
  if (reg.Formats.size() > CF_REGISTERED_LAST - CF_REGISTERED_FIRST) return 0;
  const size_t index = reg.Formats.size();
  reg.Formats.push_back({name, MimeTypeForName(name)});
  reg.ByName.emplace(key, index);
  reg.ByMimeType.emplace(LowerCase(reg.Formats.back().MimeType), index);
  return CF_REGISTERED_FIRST + static_cast<TClipboardFormat>(index);
}

UnicodeString GetClipboardFormatName(TClipboardFormat format) {
  auto& reg = FormatRegistry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  if (format < CF_REGISTERED_FIRST || format - CF_REGISTERED_FIRST >= reg.Formats.size()) return UnicodeString();
  return reg.Formats[format - CF_REGISTERED_FIRST].Name;
}

UnicodeString ClipboardFormatMimeType(TClipboardFormat format) {
  auto& reg = FormatRegistry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  if (format < CF_REGISTERED_FIRST || format - CF_REGISTERED_FIRST >= reg.Formats.size()) return UnicodeString();
  return reg.Formats[format - CF_REGISTERED_FIRST].MimeType;
}

TClipboardFormat ClipboardFormatFromMimeType(const UnicodeString& mimeType) {
  auto& reg = FormatRegistry();
  std::lock_guard<std::mutex> guard(reg.Lock);
  auto found = reg.ByMimeType.find(LowerCase(mimeType));
  return found == reg.ByMimeType.end() ? 0 : CF_REGISTERED_FIRST + static_cast<TClipboardFormat>(found->second);
}
