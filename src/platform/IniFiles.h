// INI files: sections of "key=value" lines.
//
// TCustomIniFile is the abstract object that style sheets and settings write to, so that the same
// code serves a file on disk (TIniFile), text held in memory (TMemIniFile) and the per-user
// registry (TRegistryIniFile, Registry.h). Section and key names are compared without regard to
// case; the first section and the first key of a name win; a value is the text after the first
// "=" of its line, exactly as it stands. Every line that is not touched (comments, blank lines,
// lines we do not understand) is kept as it was, and the file is written with CR LF line ends in
// the encoding it was read in (UTF-8 for a new file).
#pragma once

#include <memory>
#include <string>

#include "System.h"

class TStrings;
class TEncoding;
class TIniDocument;

RV_DECLARE_EXCEPTION(EIniFileException, Exception)

class TCustomIniFile : public TObject {
  RV_DECLARE_CLASS(TCustomIniFile)
 public:
  explicit TCustomIniFile(const UnicodeString& fileName);
  ~TCustomIniFile() override;
  const UnicodeString& FileName() const { return FFileName; }

  // True when the section holds at least one key.
  virtual bool SectionExists(const UnicodeString& section);
  virtual bool ValueExists(const UnicodeString& section, const UnicodeString& ident);
  virtual UnicodeString ReadString(const UnicodeString& section, const UnicodeString& ident,
                                   const UnicodeString& defaultValue) = 0;
  virtual void WriteString(const UnicodeString& section, const UnicodeString& ident,
                           const UnicodeString& value) = 0;
  // Decimal, or hexadecimal after "$" or "0x"; anything else gives the default.
  virtual Integer ReadInteger(const UnicodeString& section, const UnicodeString& ident, Integer defaultValue);
  virtual void WriteInteger(const UnicodeString& section, const UnicodeString& ident, Integer value);
  // A number other than 0 is true; "1" and "0" are written.
  virtual bool ReadBool(const UnicodeString& section, const UnicodeString& ident, bool defaultValue);
  virtual void WriteBool(const UnicodeString& section, const UnicodeString& ident, bool value);
  // The key names of the section, each once, in file order.
  virtual void ReadSection(const UnicodeString& section, TStrings* strings) = 0;
  // The section names, each once, in file order.
  virtual void ReadSections(TStrings* strings) = 0;
  // "key=value" for each key of the section (the first value of a repeated key).
  virtual void ReadSectionValues(const UnicodeString& section, TStrings* strings) = 0;
  // Removes the section with all its lines.
  virtual void EraseSection(const UnicodeString& section) = 0;
  virtual void DeleteKey(const UnicodeString& section, const UnicodeString& ident) = 0;
  // Writes what is held in memory to the file (nothing to do for objects that write at once).
  virtual void UpdateFile() = 0;

 protected:
  UnicodeString FFileName;
};

// The INI objects whose keys live in our own line-keeping document: in memory (TMemIniFile) or
// on disk (TIniFile). Every operation goes through the document; the two hooks let a file object
// read the file before and write it after.
class TCustomDocumentIniFile : public TCustomIniFile {
  RV_DECLARE_CLASS(TCustomDocumentIniFile)
 public:
  ~TCustomDocumentIniFile() override;
  UnicodeString ReadString(const UnicodeString& section, const UnicodeString& ident,
                           const UnicodeString& defaultValue) override;
  bool ValueExists(const UnicodeString& section, const UnicodeString& ident) override;
  void WriteString(const UnicodeString& section, const UnicodeString& ident, const UnicodeString& value) override;
  void ReadSection(const UnicodeString& section, TStrings* strings) override;
  void ReadSections(TStrings* strings) override;
  void ReadSectionValues(const UnicodeString& section, TStrings* strings) override;
  void EraseSection(const UnicodeString& section) override;
  void DeleteKey(const UnicodeString& section, const UnicodeString& ident) override;

 protected:
  explicit TCustomDocumentIniFile(const UnicodeString& fileName);
  // Before every operation, and after every one that changed the document.
  virtual void BeforeAccess() {}
  virtual void AfterChange() {}
  std::unique_ptr<TIniDocument> FDoc;
};

// INI text held in memory: read from the file (when it exists) at creation, written to it only
// by UpdateFile. Also serves text that comes from or goes to a stream (SetStrings/GetStrings,
// GetBytes/SetBytes).
class TMemIniFile : public TCustomDocumentIniFile {
  RV_DECLARE_CLASS(TMemIniFile)
 public:
  // An empty file name gives an object without a file (UpdateFile then does nothing).
  explicit TMemIniFile(const UnicodeString& fileName);
  ~TMemIniFile() override;
  void UpdateFile() override;

  void Clear();
  // The whole text as lines, and the reverse (replaces everything held).
  void GetStrings(TStrings* list);
  void SetStrings(TStrings* list);
  // The whole content as the bytes of the file, and the reverse (the encoding is detected: a
  // byte-order mark, else UTF-8 when the bytes are valid UTF-8, else the system ANSI code page).
  std::string GetBytes() const;
  void SetBytes(const std::string& bytes);
  // Renames the object's file; with reload, the content is read again from the new file.
  void Rename(const UnicodeString& fileName, bool reload);
};

// An INI file on disk, read and written at once: every change is written to the file before the
// call returns (replacing it only once the new content is complete), and the file is read again
// whenever it has changed on disk since we last looked.
class TIniFile : public TCustomDocumentIniFile {
  RV_DECLARE_CLASS(TIniFile)
 public:
  explicit TIniFile(const UnicodeString& fileName);
  ~TIniFile() override;
  void UpdateFile() override;

 protected:
  void BeforeAccess() override;
  void AfterChange() override;

 private:
  // What the file looked like when we last read or wrote it.
  struct TStamp {
    bool exists = false;
    Int64 size = 0, mtimeNs = 0, inode = 0;
    bool operator==(const TStamp&) const = default;
  } FStamp;
  bool FLoaded = false;
  bool FUnreadable = false;  // the file exists but could not be read: never write over it
  TStamp CurrentStamp() const;
};
