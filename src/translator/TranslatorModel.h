// The translator's rows and language files, free of any window: the main window owns one model
// and shows what it holds.
#pragma once

#include <functional>
#include <memory>

#include "Classes.h"

// A row line is the base file's line, "identifier=English", and once translated this separator
// and the native text. A mark that no text holds (a noncharacter, kept for such use) rather than a
// second "=": English texts hold "=" too ("Press F1 = Help"), and a split at the second "=" would
// move a part of them into the translation at every save.
constexpr Char kNativeSeparator = u'\uFFFF';
// Splits a row line: the identifier is the text before the first "="; the English text runs to
// the separator (or the end); the native text is everything after it and may hold "=". A line
// without "=" has no identifier and no texts.
void SplitDataLine(const UnicodeString& line, UnicodeString& id, UnicodeString& english, UnicodeString& native);
// A section line begins with "[" and holds no "=" ("[CONTROLS]", "[MESSAGES]"); "[Note]=text" is a
// row like any other.
bool IsSectionLine(const UnicodeString& line);
// The identifier a row presents in the list and in saved files: a section row (or any line without
// "=") presents its whole line.
UnicodeString RowIdentifier(const UnicodeString& line);

// Kinds of translation in hand.
enum : int { ftNone = 0, ftLanguageCode = 1, ftUil = 2 };

// What starting a new translation from a base file came to.
enum class TNewResult { Loaded, CannotOpenType, NotFound, NotALanguageFile, BadName };

// Why a new translation from the base at basePath, with the English name and the native-name box
// (the language code for a ".eng" base), could not be saved under a name that opens again as
// that translation, or an empty text when it can: a language code is three letters and not
// "uil", an English name that names a ".uil" file holds no folder separator, and neither may name
// the base itself. Bases of other kinds give an empty text (New refuses them on its own).
UnicodeString NewTranslationNameProblem(const UnicodeString& basePath, const UnicodeString& englishName,
                                        const UnicodeString& nativeName);

class TTranslatorModel {
 public:
  TTranslatorModel();
  ~TTranslatorModel();

  // The rows of the file in hand, one line a row, in the order the list shows them; each carries
  // its row number (1-based place in the base file) in its object slot.
  std::unique_ptr<TStringList> lvData;
  int filetype = ftNone;
  UnicodeString fileName;  // the translation in hand, as the save prompt names it
  UnicodeString baseFile;  // the base English file (a bare name after New)
  // The base file loaded and the file Save writes, both absolute: a translation that was opened
  // is saved under its own name, a new one beside its base, so that it opens again from any
  // current directory.
  UnicodeString BasePath, SavePath;
  bool modified = false;
  UnicodeString EnglishName, NativeName;        // the window's two name boxes
  UnicodeString Column1Caption, Column2Caption;  // captions of the "English" and "Your language" columns
  // Sorting state shared by the list view and Export.
  int SortColumn = 0;
  bool SortAscending = true;
  // Error texts for the window's error box ("File %s not found", ...).
  std::function<void(const UnicodeString&)> OnError;

  Integer RowCount() const { return lvData->Count(); }
  Integer GetRowNumber(Integer index) const { return static_cast<Integer>(lvData->GetInt(index)); }

  // Loads a base English file into the rows: header lines 1-5 dropped, blank lines removed, rows
  // numbered 1..N. A missing file reports "File %s not found" and changes nothing; a file of fewer
  // than five lines is reported as not a language file and changes nothing. Read errors raise the
  // platform's exceptions, leaving the rows as they were.
  bool LoadBaseFile(const UnicodeString& fileName, const UnicodeString& englishName, const UnicodeString& nativeName);
  // Reads a translation (".uil" or language-code), loads its base and merges the translation into
  // the rows by identifier: the k-th line of an identifier goes to the k-th row of it, lines
  // beyond its rows join the last one. The base of a ".uil" is looked for beside the translation
  // first, then in the current directory. The header lines the file has give the names (and the
  // base of a ".uil"), however short it is. When the base cannot be loaded the rows are emptied,
  // so that the previous file's rows never mix with the new translation.
  bool OpenLanguageFile(const UnicodeString& fileName);
  // Starts a new translation from the base file chosen at basePath (".eng": language-code kind,
  // ".uil": ".uil" kind, extensions compared exactly). Anything else gives CannotOpenType, and
  // names that NewTranslationNameProblem refuses give BadName; both change nothing at all. Only
  // the base's name is kept in baseFile; the translation is saved in the base's folder.
  TNewResult NewTranslation(const UnicodeString& basePath, const UnicodeString& englishName,
                            const UnicodeString& nativeName);
  // The lines of the translation in the kind given by filetype, and their file. Rows of one
  // identifier are written in the order of their row numbers, whatever order the list shows
  // them in, so that each comes back to its own row.
  std::unique_ptr<TStringList> BuildTranslationLines() const;
  void SaveLanguageFile(const UnicodeString& fileName) const;
  // Where Save and Export write: the translation's own file, and the ".lang" file in the base's
  // folder.
  UnicodeString SaveTarget() const;
  UnicodeString ExportTarget() const;
  // Why Save must not write now, or an empty text: the target is the base file itself.
  UnicodeString SaveRefusal() const;
  // The ".lang" file from the rows in the order the list holds them.
  std::unique_ptr<TStringList> BuildExportLines(const UnicodeString& englishName, const UnicodeString& nativeName) const;
  void ExportLangFile(const UnicodeString& fileName, const UnicodeString& englishName,
                      const UnicodeString& nativeName) const;
  // Puts the rows in row-number order (what Export does before writing).
  void SortByRowNumber();

  // Commits a translation typed for the row at index; an empty text is not committed. Line
  // breaks are stored as "\n". Returns whether the row changed.
  bool CommitTranslation(Integer index, const UnicodeString& nativeText);
  // Whether committing nativeText would give the row another translation than it has.
  bool CommitWouldChange(Integer index, const UnicodeString& nativeText) const;

 private:
  void Error(const UnicodeString& text) const;
  // The row line F2 makes of a row with the typed text, or an empty text when it commits nothing.
  UnicodeString CommittedLine(Integer index, const UnicodeString& nativeText) const;
  // The base as the ".uil" header names it: the name held when it leads from the translation's
  // folder to the base, else the base's whole path.
  UnicodeString BaseFileForSave() const;
};

// "\n" escapes to line breaks (CR LF) and back.
UnicodeString EscapesToLineBreaks(const UnicodeString& text);
UnicodeString LineBreaksToEscapes(const UnicodeString& text);
