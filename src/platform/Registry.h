// The registry of the current user, kept as one INI-style file in the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config). A registry key is a section whose name is the key's
// path ("Software\Maker\Program\Settings"); its values are the section's keys.
#pragma once

#include <memory>

#include "IniFiles.h"

// The file that holds the current user's registry keys.
UnicodeString RegistryCurrentUserFileName();

// A registry key seen as an INI file: the sections are the key's subkeys, written at once, or,
// between BeginUpdate and EndUpdate, held in memory and written once by EndUpdate (replacing
// the user's registry file as a whole). Changes still held when the object is destroyed are
// dropped, so a batch that fails midway leaves the registry as it was.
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
  // Calls nest; the outermost EndUpdate writes.
  void BeginUpdate();
  void EndUpdate();

 private:
  UnicodeString KeyPath(const UnicodeString& section) const;
  TCustomDocumentIniFile& Store();
  UnicodeString FBaseKey;
  // Made on first use, with its folder: the file itself, or its content in memory while updating.
  std::unique_ptr<TCustomDocumentIniFile> FStore;
  Integer FUpdateCount = 0;
};
