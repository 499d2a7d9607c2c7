// Strings, numbers, formatting, UTF-8 and files: the platform's utility routines.
// String positions are 1-based, as the algorithms that use them count.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "System.h"

// ---------------------------------------------------------------------------------------------
// Literals and conversions

// ASCII/UTF-8 literal to UTF-16 (invalid UTF-8 becomes U+FFFD per bad sequence).
UnicodeString UTF8ToUnicode(const std::string& s);
inline UnicodeString UTF8ToString(const std::string& s) { return UTF8ToUnicode(s); }
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD, so the result is always valid UTF-8.
std::string UnicodeToUTF8(const UnicodeString& s);
inline std::string UTF8Encode(const UnicodeString& s) { return UnicodeToUTF8(s); }
// Whether the bytes are UTF-8 as written by the standard: no overlong forms, surrogates or
// code points above U+10FFFF, no sequence cut short (ASCII is UTF-8 too).
bool IsWellFormedUTF8(std::string_view bytes);
// Short form for code that builds texts from ASCII literals.
inline UnicodeString U(const char* s) { return UTF8ToUnicode(s); }

// ---------------------------------------------------------------------------------------------
// 1-based string helpers (UTF-16 code units)

inline Integer Length(const UnicodeString& s) { return static_cast<Integer>(s.size()); }
inline Integer Length(const std::string& s) { return static_cast<Integer>(s.size()); }
// Count characters from position index (1-based); out-of-range parts are clipped.
UnicodeString Copy(const UnicodeString& s, Integer index, Integer count = MaxInt);
std::string Copy(const std::string& s, Integer index, Integer count = MaxInt);
// Position (1-based) of the first occurrence of sub in s at or after offset, 0 when absent.
Integer Pos(const UnicodeString& sub, const UnicodeString& s, Integer offset = 1);
Integer Pos(const std::string& sub, const std::string& s, Integer offset = 1);
Integer Pos(Char c, const UnicodeString& s);
void Delete(UnicodeString& s, Integer index, Integer count);
void Delete(std::string& s, Integer index, Integer count);
void Insert(const UnicodeString& sub, UnicodeString& s, Integer index);
void Insert(const std::string& sub, std::string& s, Integer index);
UnicodeString StringOfChar(Char c, Integer count);

// Trimming removes characters up to and including the blank (control characters and spaces).
UnicodeString Trim(const UnicodeString& s);
UnicodeString TrimLeft(const UnicodeString& s);
UnicodeString TrimRight(const UnicodeString& s);
std::string Trim(const std::string& s);

// ASCII-only case mapping and comparison (the platform's UpperCase/CompareText family).
UnicodeString UpperCase(const UnicodeString& s);
UnicodeString LowerCase(const UnicodeString& s);
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
Integer CompareStr(const UnicodeString& a, const UnicodeString& b);
Integer CompareText(const UnicodeString& a, const UnicodeString& b);
bool SameStr(const UnicodeString& a, const UnicodeString& b);
bool SameText(const UnicodeString& a, const UnicodeString& b);
// Full-Unicode case mapping and the user-locale (linguistic) comparison.
UnicodeString AnsiUpperCase(const UnicodeString& s);
UnicodeString AnsiLowerCase(const UnicodeString& s);
Integer AnsiCompareStr(const UnicodeString& a, const UnicodeString& b);
Integer AnsiCompareText(const UnicodeString& a, const UnicodeString& b);
bool AnsiSameText(const UnicodeString& a, const UnicodeString& b);
bool StartsText(const UnicodeString& sub, const UnicodeString& s);
bool EndsText(const UnicodeString& sub, const UnicodeString& s);
bool StartsStr(const UnicodeString& sub, const UnicodeString& s);
bool EndsStr(const UnicodeString& sub, const UnicodeString& s);

enum class TReplaceFlag { rfReplaceAll, rfIgnoreCase };
UnicodeString StringReplace(const UnicodeString& s, const UnicodeString& oldPattern,
                            const UnicodeString& newPattern, TSet<TReplaceFlag> flags);

// ---------------------------------------------------------------------------------------------
// Numbers

UnicodeString IntToStr(Int64 value);
UnicodeString UIntToStr(UInt64 value);
UnicodeString IntToHex(Int64 value, Integer digits);
// Decimal or "$"/"0x" hexadecimal, optional sign; leading blanks are skipped and trailing ones
// refused (as the platform's Val); raises EConvertError "'%s' is not a valid integer value".
Integer StrToInt(const UnicodeString& s);
Int64 StrToInt64(const UnicodeString& s);
Integer StrToIntDef(const UnicodeString& s, Integer def);
Int64 StrToInt64Def(const UnicodeString& s, Int64 def);
bool TryStrToInt(const UnicodeString& s, Integer& value);
bool TryStrToInt64(const UnicodeString& s, Int64& value);
// Floats use "." as the decimal separator (locale-free).
UnicodeString FloatToStr(long double value);
bool TryStrToFloat(const UnicodeString& s, long double& value);
long double StrToFloat(const UnicodeString& s);
long double StrToFloatDef(const UnicodeString& s, long double def);

// ---------------------------------------------------------------------------------------------
// Format: the platform's "%[index:][-][width][.precision]type" with types d u x X e f g n m p s
// and "%%". Locale-free ("." decimal separator, "," thousands for n and m). A bad format or a
// missing or mismatched argument never throws: what cannot be formatted is written as it stands,
// because format strings may come from documents and language files.

struct TVarRec {
  enum Kind { vtInt, vtUInt, vtFloat, vtString, vtChar, vtPointer, vtBool } kind;
  Int64 i = 0;
  long double f = 0;
  UnicodeString s;
  const void* p = nullptr;
  TVarRec(int v) : kind(vtInt), i(v) {}
  TVarRec(long v) : kind(vtInt), i(v) {}
  TVarRec(long long v) : kind(vtInt), i(v) {}
  TVarRec(unsigned v) : kind(vtUInt), i(static_cast<Int64>(v)) {}
  TVarRec(unsigned long v) : kind(vtUInt), i(static_cast<Int64>(v)) {}
  TVarRec(unsigned long long v) : kind(vtUInt), i(static_cast<Int64>(v)) {}
  TVarRec(short v) : kind(vtInt), i(v) {}
  TVarRec(unsigned short v) : kind(vtInt), i(v) {}
  TVarRec(bool v) : kind(vtBool), i(v) {}
  TVarRec(double v) : kind(vtFloat), f(v) {}
  TVarRec(float v) : kind(vtFloat), f(v) {}
  TVarRec(long double v) : kind(vtFloat), f(v) {}
  TVarRec(const UnicodeString& v) : kind(vtString), s(v) {}
  TVarRec(const char16_t* v) : kind(vtString), s(v ? v : u"") {}
  TVarRec(const std::string& v) : kind(vtString), s(UTF8ToUnicode(v)) {}
  TVarRec(const char* v) : kind(vtString), s(UTF8ToUnicode(v ? v : "")) {}
  TVarRec(char16_t v) : kind(vtChar), s(1, v) {}
  TVarRec(const void* v) : kind(vtPointer), p(v) {}
};

UnicodeString Format(const UnicodeString& fmt, std::initializer_list<TVarRec> args);
UnicodeString Format(const UnicodeString& fmt, const std::vector<TVarRec>& args);
// The 8-bit form: the format and string arguments are taken as UTF-8 bytes, the result is UTF-8.
std::string FormatA(const std::string& fmt, std::initializer_list<TVarRec> args);

// ---------------------------------------------------------------------------------------------
// File names. Both "/" and "\" separate folders in names we are given; names we make use "/".

constexpr Char PathDelim = u'/';
bool IsPathDelimiter(Char c);
UnicodeString ExtractFileName(const UnicodeString& fileName);
UnicodeString ExtractFilePath(const UnicodeString& fileName);  // with the trailing delimiter
UnicodeString ExtractFileDir(const UnicodeString& fileName);   // without it
UnicodeString ExtractFileExt(const UnicodeString& fileName);   // with the dot; "" when none
UnicodeString ChangeFileExt(const UnicodeString& fileName, const UnicodeString& ext);
UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& s);
UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& s);
// Turns every "\" into "/", so that a name from a Windows-made file can be opened here.
UnicodeString NormalizePathDelimiters(const UnicodeString& s);
UnicodeString ExpandFileName(const UnicodeString& fileName);
UnicodeString GetCurrentDir();
bool SetCurrentDir(const UnicodeString& dir);

bool FileExists(const UnicodeString& fileName);
bool DirectoryExists(const UnicodeString& dir);
bool ForceDirectories(const UnicodeString& dir);
bool DeleteFile(const UnicodeString& fileName);
bool RenameFile(const UnicodeString& oldName, const UnicodeString& newName);
Int64 FileSizeOf(const UnicodeString& fileName);  // -1 when absent
// The names (not paths) of the files in dir that match mask ("*" and "?" wildcards,
// case-insensitive like the platform's), sorted by name in byte order.
std::vector<UnicodeString> ListFiles(const UnicodeString& dir, const UnicodeString& mask);
// The same names as the file system holds them. A name unpacked from an archive made elsewhere
// need not be UTF-8 and may hold "\": through UTF-16 and back it would name another file, or
// none, so a file that is to be opened keeps these bytes (see ReadSysFileBlocks).
std::vector<std::string> ListSysFileNames(const UnicodeString& dir, const UnicodeString& mask);
// Case-insensitive wildcard match of a whole name.
bool MatchesMask(const UnicodeString& name, const UnicodeString& mask);

// The file system's name for a file name we were given (UTF-8, "\" taken as "/").
std::string SysFileName(const UnicodeString& fileName);
// The system's last error text (errno), for messages of file errors.
UnicodeString SysErrorMessage(int errorCode);
UnicodeString LastSysErrorMessage();

// Replaces the file with the bytes only once they are all written: a temporary file in the same
// folder (readable by its owner only until it is complete, then given the target's permissions
// and owner, or the user's mask for a new file), flushed to the disk, renamed over the target,
// and the folder flushed (both flushes skipped when flush is false). Temporary files that an
// earlier save of the same target left behind are removed first. A target without write
// permission is refused. Raises EFCreateError/EWriteError on failure, leaving any previous file
// untouched.
void WriteFileAtomically(const UnicodeString& fileName, std::string_view bytes, bool flush = true);
// Reads the whole file; raises EFOpenError when it cannot be opened, EReadError on read failure.
std::string ReadFileBytes(const UnicodeString& fileName);
// Reads the file of a file system's name (SysFileName, or a folder's joined with a name that
// ListSysFileNames gave) from its start, handing the bytes to onBlock a block at a time until it
// answers false or the file ends: a reader that needs only the start of a file reads no more.
// Raises as ReadFileBytes does.
void ReadSysFileBlocks(const std::string& sysName, const std::function<bool(std::string_view block)>& onBlock);
// Tells the system that a big buffer about to be filled may be given large pages: filling
// hundreds of megabytes a small page at a time costs far more, in a virtual machine above all.
// Nothing for buffers under a few megabytes, or where the system has no such pages.
void AdviseLargePages(void* buffer, size_t bytes);
