// Keyboard layouts: the active layout follows the language of the window system's input method
// (through a table of locale names), unless a layout was activated.
#include <atomic>
#include <string>
#include <vector>

#include "CodePage.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

// The activated layout; 0: the input method's.
std::atomic<uintptr_t> gActiveLayout{0};

// One row of the table that FindLanguage scans; Name is matched whole, so a row serves only the
// exact spelling it holds.
struct TLanguageName {
  const char* Name;  // lower case, subtags joined by '-'
  // A Windows language identifier: the primary language in the low ten bits, the sublanguage
  // above. "de" (0x0407) and "de-at" (0x0C07) share primary language 7 and differ in sublanguage,
  // 1 against 3.
  WORD Language;
};

// Languages with their default region first, then the regions and scripts whose identifier
// (and with it, for some, the code page) differs.
constexpr TLanguageName LanguageNames[] = {
    {"af", 0x0436},      {"am", 0x045E},      {"ar", 0x0401},      {"ar-eg", 0x0C01},   {"ar-ma", 0x1801},
    {"ar-ae", 0x3801},   {"as", 0x044D},      {"az", 0x042C},      {"az-latn", 0x042C}, {"az-cyrl", 0x082C},
    {"ba", 0x046D},      {"be", 0x0423},      {"bg", 0x0402},      {"bn", 0x0445},      {"bs", 0x141A},
    {"bs-cyrl", 0x201A}, {"ca", 0x0403},      {"cs", 0x0405},      {"cy", 0x0452},      {"da", 0x0406},
    {"de", 0x0407},      {"de-at", 0x0C07},   {"de-ch", 0x0807},   {"dv", 0x0465},      {"el", 0x0408},
    {"en", 0x0409},      {"en-au", 0x0C09},   {"en-ca", 0x1009},   {"en-gb", 0x0809},   {"en-ie", 0x1809},
    {"en-nz", 0x1409},   {"es", 0x0C0A},      {"es-mx", 0x080A},   {"et", 0x0425},      {"eu", 0x042D},
    {"fa", 0x0429},      {"fi", 0x040B},      {"fo", 0x0438},      {"fr", 0x040C},      {"fr-be", 0x080C},
    {"fr-ca", 0x0C0C},   {"fr-ch", 0x100C},   {"ga", 0x083C},      {"gl", 0x0456},      {"gu", 0x0447},
    {"he", 0x040D},      {"hi", 0x0439},      {"hr", 0x041A},      {"hu", 0x040E},      {"hy", 0x042B},
    {"id", 0x0421},      {"is", 0x040F},      {"it", 0x0410},      {"it-ch", 0x0810},   {"ja", 0x0411},
    {"ka", 0x0437},      {"kk", 0x043F},      {"km", 0x0453},      {"kn", 0x044B},      {"ko", 0x0412},
    {"ky", 0x0440},      {"lo", 0x0454},      {"lt", 0x0427},      {"lv", 0x0426},      {"mk", 0x042F},
    {"ml", 0x044C},      {"mn", 0x0450},      {"mr", 0x044E},      {"ms", 0x043E},      {"mt", 0x043A},
    {"nb", 0x0414},      {"ne", 0x0461},      {"nl", 0x0413},      {"nl-be", 0x0813},   {"nn", 0x0814},
    {"no", 0x0414},      {"pa", 0x0446},      {"pl", 0x0415},      {"ps", 0x0463},      {"pt", 0x0416},
    {"pt-pt", 0x0816},   {"ro", 0x0418},      {"ru", 0x0419},      {"sah", 0x0485},     {"si", 0x045B},
    {"sk", 0x041B},      {"sl", 0x0424},      {"sq", 0x041C},      {"sr", 0x0C1A},      {"sr-cyrl", 0x0C1A},
    {"sr-latn", 0x081A}, {"sv", 0x041D},      {"sv-fi", 0x081D},   {"sw", 0x0441},      {"syr", 0x045A},
    {"ta", 0x0449},      {"te", 0x044A},      {"tg", 0x0428},      {"th", 0x041E},      {"tk", 0x0442},
    {"tr", 0x041F},      {"tt", 0x0444},      {"uk", 0x0422},      {"ur", 0x0420},      {"uz", 0x0443},
    {"uz-latn", 0x0443}, {"uz-cyrl", 0x0843}, {"vi", 0x042A},      {"zh", 0x0804},      {"zh-hans", 0x0804},
    {"zh-hant", 0x0404}, {"zh-cn", 0x0804},   {"zh-hk", 0x0C04},   {"zh-mo", 0x1404},   {"zh-sg", 0x1004},
    {"zh-tw", 0x0404},   {"zh-hant-hk", 0x0C04},
};

// Leaves language untouched on a miss, so a caller can try several names in turn with one
// variable. The comparison is exact: name must already be in lower case with '-' between subtags.
bool FindLanguage(const std::string& name, WORD& language) {
  for (const TLanguageName& entry : LanguageNames)
    if (name == entry.Name) {
      language = entry.Language;
      return true;
    }
  return false;
}

}  // namespace

// Goes from the most specific name to the bare language, so a region without a row of its own
// still gets its language's default: "de_DE.UTF-8" becomes "de-de", which has no row, then "de",
// 0x0407.
WORD RVLanguageOfLocaleName(const UnicodeString& name) {
  // Subtags in lower case, joined by '-'; anything but ASCII letters ends the name (an encoding
  // or modifier such as ".UTF-8" or "@euro").
  std::vector<std::string> tags(1);
  for (char16_t c : name) {
    if (c == u'-' || c == u'_') {
      tags.emplace_back();
    } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
      // Setting bit 0x20 lowers an ASCII capital ('T' 0x54 becomes 't' 0x74) and leaves small
      // letters alone; the test above admits nothing but letters.
      tags.back() += static_cast<char>(c | 0x20);
    } else {
      // Digits end the name too: "es-419" leaves "es" and an empty subtag, which the loop below
      // drops.
      break;
    }
  }
  while (!tags.empty() && tags.back().empty()) tags.pop_back();
  // Also guards the tags[0] used further down: an empty name, or one that starts with a digit or
  // other sign, leaves no subtag.
  if (tags.empty()) return LANG_USER_DEFAULT;
  // Language-script-region, then language-region and language-script, then the language.
  std::vector<std::string> candidates;
  std::string joined;
  for (const std::string& tag : tags) joined += (joined.empty() ? "" : "-") + tag;
  candidates.push_back(joined);
  // Region goes before script: "zh-Hant-TW" has no row in full and is found as "zh-tw" (0x0404).
  // "sr-Latn-RS" fails in full and as "sr-rs", then "sr-latn" gives 0x081A instead of the Cyrillic
  // default of "sr".
  if (tags.size() >= 3) {
    candidates.push_back(tags[0] + "-" + tags[2]);
    candidates.push_back(tags[0] + "-" + tags[1]);
  } else if (tags.size() == 2) {
    candidates.push_back(tags[0] + "-" + tags[1]);
  }
  candidates.push_back(tags[0]);
  WORD language = LANG_USER_DEFAULT;
  for (const std::string& candidate : candidates)
    if (FindLanguage(candidate, language)) return language;
  return LANG_USER_DEFAULT;
}

// The language fills both the low and the high word, so 0x0407 gives 0x04070407. It is widened
// before the shift so that the shift is not done in a signed int.
HKL RVKeyboardLayoutOfLanguage(WORD language) {
  return reinterpret_cast<HKL>(static_cast<uintptr_t>(language) | (static_cast<uintptr_t>(language) << 16));
}

// The thread argument is ignored: one layout serves the whole process. Without an activated layout
// the locale name is asked for on each call, so a change of input method shows at the next call.
HKL GetKeyboardLayout(DWORD) {
  if (const uintptr_t active = gActiveLayout.load()) return reinterpret_cast<HKL>(active);
  return RVKeyboardLayoutOfLanguage(RVLanguageOfLocaleName(RVHostInputLocaleName()));
}

HKL ActivateKeyboardLayout(HKL layout, UINT) {
  // Must be read before the store, since GetKeyboardLayout answers the new layout afterwards.
  // Storing a null layout returns to following the input method.
  const HKL previous = GetKeyboardLayout(0);
  gActiveLayout.store(reinterpret_cast<uintptr_t>(layout));
  return previous;
}
