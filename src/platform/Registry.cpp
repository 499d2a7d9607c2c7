/*
 * Maps the subkeys of a base key to sections of an INI file and passes reads and writes on to an
 * INI object. KeyPath turns a caller's section into the full section name, and Store opens the
 * object on demand, so the other methods need no setup. BeginUpdate and EndUpdate both drop that
 * object, because its kind is fixed when it is made. References from Store must therefore not be
 * kept across either call.
 */
#include "Registry.h"

#include <cstdlib>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"

namespace {

// Key paths are written with "\" between names, without empty names.
UnicodeString NormalizeKeyPath(const UnicodeString& path) {
  // For example " Software/ /Maker\" becomes "Software\Maker": names are trimmed, and blank ones
  // vanish.
  UnicodeString out, part;
  auto flush = [&]() {
    UnicodeString t = Trim(part);
    if (!t.empty()) {
      if (!out.empty()) out += u'\\';
      out += t;
    }
    part.clear();
  };
  for (Char c : path) {
    if (c == u'\\' || c == u'/')
      flush();
    else
      part += c;
  }
  // The last name has no separator after it, so it is added here.
  flush();
  return out;
}

UnicodeString EnvDir(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset.
  return v && *v ? UTF8ToUnicode(v) : UnicodeString();
}

}  // namespace

UnicodeString RegistryCurrentUserFileName() {
  UnicodeString base = EnvDir("XDG_CONFIG_HOME");
  if (base.empty()) {
    UnicodeString home = EnvDir("HOME");
    // Without HOME the path is relative to the current directory.
    base = IncludeTrailingPathDelimiter(home.empty() ? u"." : home) + u".config";
  }
  return IncludeTrailingPathDelimiter(base) + u"ZVTranslator/registry.ini";
}

RV_IMPLEMENT_CLASS(TRegistryIniFile, TCustomIniFile)

TRegistryIniFile::TRegistryIniFile(const UnicodeString& fileName)
    : TCustomIniFile(fileName), FBaseKey(NormalizeKeyPath(fileName)) {}

TRegistryIniFile::~TRegistryIniFile() = default;

UnicodeString TRegistryIniFile::KeyPath(const UnicodeString& section) const {
  UnicodeString sub = NormalizeKeyPath(section);
  if (FBaseKey.empty()) return sub;
  // An empty section means the base key itself.
  return sub.empty() ? FBaseKey : FBaseKey + u"\\" + sub;
}

TCustomDocumentIniFile& TRegistryIniFile::Store() {
  if (!FStore) {
    UnicodeString file = RegistryCurrentUserFileName();
    ForceDirectories(ExtractFileDir(file));
    if (FUpdateCount > 0)
      FStore = std::make_unique<TMemIniFile>(file);
    else
      FStore = std::make_unique<TIniFile>(file);
  }
  return *FStore;
}

void TRegistryIniFile::BeginUpdate() {
  // The store is made again on the next access, reading what the file holds now.
  if (FUpdateCount++ == 0) FStore.reset();
}

void TRegistryIniFile::EndUpdate() {
  // An unmatched call is ignored, and an inner one only lowers the count.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  // Taking the store out first makes the next access open the file directly, even if the write
  // below raises. It is null when the batch touched nothing.
  std::unique_ptr<TCustomDocumentIniFile> held = std::move(FStore);
  if (held) held->UpdateFile();
}

UnicodeString TRegistryIniFile::ReadString(const UnicodeString& section, const UnicodeString& ident,
                                           const UnicodeString& defaultValue) {
  return Store().ReadString(KeyPath(section), ident, defaultValue);
}

bool TRegistryIniFile::ValueExists(const UnicodeString& section, const UnicodeString& ident) {
  return Store().ValueExists(KeyPath(section), ident);
}

void TRegistryIniFile::WriteString(const UnicodeString& section, const UnicodeString& ident,
                                   const UnicodeString& value) {
  Store().WriteString(KeyPath(section), ident, value);
}

void TRegistryIniFile::ReadSection(const UnicodeString& section, TStrings* strings) {
  Store().ReadSection(KeyPath(section), strings);
}

void TRegistryIniFile::ReadSections(TStrings* strings) {
  TStringList all;
  Store().ReadSections(&all);
  UnicodeString prefix = FBaseKey.empty() ? UnicodeString() : FBaseKey + u"\\";
  std::vector<UnicodeString> names;
  for (Integer i = 0; i < all.Count(); ++i) {
    UnicodeString path = NormalizeKeyPath(all.Get(i));
    // The size test matters for an empty base key, whose empty prefix also matches an empty path.
    if (!StartsText(prefix, path) || path.size() == prefix.size()) continue;
    UnicodeString rest = path.substr(prefix.size());
    // With base "Software\Maker", the section "Software\Maker\Prog\Settings" yields "Prog", even
    // if "Prog" has no section of its own.
    UnicodeString name = rest.substr(0, rest.find(u'\\'));
    bool seen = false;
    for (const UnicodeString& n : names)
      if (SameText(n, name) || AnsiSameText(n, name)) seen = true;
    if (!seen) names.push_back(name);
  }
  if (!strings) return;
  strings->BeginUpdate();
  strings->Clear();
  for (const UnicodeString& n : names) strings->Add(n);
  strings->EndUpdate();
}

void TRegistryIniFile::ReadSectionValues(const UnicodeString& section, TStrings* strings) {
  Store().ReadSectionValues(KeyPath(section), strings);
}

void TRegistryIniFile::EraseSection(const UnicodeString& section) {
  UnicodeString key = KeyPath(section);
  // The root of the current user cannot be deleted, as the system's registry refuses it too.
  if (key.empty()) return;
  // The names are copied first, so erasing does not disturb the loop.
  TStringList all;
  Store().ReadSections(&all);
  for (Integer i = 0; i < all.Count(); ++i) {
    UnicodeString path = NormalizeKeyPath(all.Get(i));
    // The added "\" keeps siblings: erasing "A\B" takes "A\B\C" but not "A\BC". The erase uses the
    // name as stored, which may differ from its normalized path.
    if (AnsiSameText(path, key) || StartsText(key + u"\\", path))
      Store().EraseSection(all.Get(i));
  }
}

void TRegistryIniFile::DeleteKey(const UnicodeString& section, const UnicodeString& ident) {
  Store().DeleteKey(KeyPath(section), ident);
}

// Does not flush a batch; held changes wait for the outermost EndUpdate.
void TRegistryIniFile::UpdateFile() {}
