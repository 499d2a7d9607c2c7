// The registry of the current user, kept as one INI-style file in the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config). A registry key is a section whose name is the key's
// path ("Software\Maker\Program\Settings"); its values are the section's keys.
#pragma once

#include <memory>

#include "IniFiles.h"

// The file that holds the current user's registry keys.
UnicodeString RegistryCurrentUserFileName();

// A registry key seen as an INI file: the sections are the key's subkeys, written at once.
class TRegistryIniFile : public TCustomIniFile {
  RV_DECLARE_CLASS(TRegistryIniFile)
 public:
  // fileName: the path of the base key under the current user's root ("\" or "/" between names).
  explicit TRegistryIniFile(const UnicodeString& fileName);
  ~TRegistryIniFile() override;
  UnicodeString ReadString(const UnicodeString& section, const UnicodeString& ident,
                           const UnicodeString& defaultValue) override;
  bool ValueExists(const UnicodeString& section, const UnicodeString& ident) override;
  void WriteString(const UnicodeString& section, const UnicodeString& ident, const UnicodeString& value) override;
  void ReadSection(const UnicodeString& section, TStrings* strings) override;
  // The names of the base key's direct subkeys.
  void ReadSections(TStrings* strings) override;
  void ReadSectionValues(const UnicodeString& section, TStrings* strings) override;
  // Deletes the subkey with all the keys below it.
  void EraseSection(const UnicodeString& section) override;
  void DeleteKey(const UnicodeString& section, const UnicodeString& ident) override;
  void UpdateFile() override;

 private:
  UnicodeString KeyPath(const UnicodeString& section) const;
  TIniFile& Store();
  UnicodeString FBaseKey;
  std::unique_ptr<TIniFile> FStore;  // made on first use, with its folder
};
