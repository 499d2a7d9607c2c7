/*
 * Cuts file names and URLs into root, folders and file name, and joins those pieces again into a
 * path that leads from one file to another. RVExtractRelativePath is where the parts meet: it
 * needs equal roots, takes the folders after them, turns their backslashes into slashes and walks
 * both sides with RVNextPathPart. The walk writes zeros into its text, so it runs on local copies.
 * The address tests stand apart and look only at the text, never at a disk or network.
 */
#include "RVFileNames.h"

#include "SysUtils.h"

namespace {

bool IsSlash(Char c) { return c == u'/' || c == u'\\'; }

Char AsciiLower(Char c) { return (c >= u'A' && c <= u'Z') ? Char(c + 32) : c; }

// Case-insensitive test of an ASCII prefix.
bool StartsWithAsciiNoCase(const UnicodeString& s, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= s.size() || AsciiLower(s[i]) != Char(static_cast<unsigned char>(prefix[i]))) return false;
  return true;
}

}  // namespace

std::function<bool(const UnicodeString&)> RVIsCustomURL;

Integer RVLastDelimiter(const UnicodeString& s, const UnicodeString& delimiters) {
  // i is the 1-based position and i - 1 the index, so the unsigned counter stops at 0 without
  // wrapping.
  for (size_t i = s.size(); i > 0; --i)
    if (delimiters.find(s[i - 1]) != UnicodeString::npos) return static_cast<Integer>(i);
  return 0;
}

UnicodeString RVExtractFilePath(const UnicodeString& fileName) { return ExtractFilePath(fileName); }

UnicodeString RVExtractFileName(const UnicodeString& fileName) { return ExtractFileName(fileName); }

UnicodeString RVExtractFileDrive(const UnicodeString& fileName) {
  const size_t len = fileName.size();
  if (len >= 2 && fileName[1] == u':') return fileName.substr(0, 2);
  if (len >= 2 && IsSlash(fileName[0]) && IsSlash(fileName[1])) {
    // A share: "\\server\share", up to (not including) the delimiter after the share name.
    int slashes = 0;
    // Starts after the two leading slashes. In "//server/share/dir" the second further slash is at
    // index 14, which gives "//server/share"; with fewer slashes i reaches the end and the whole
    // name is the share.
    size_t i = 2;
    for (; i < len; ++i) {
      if (IsSlash(fileName[i]) && ++slashes == 2) break;
    }
    return fileName.substr(0, i);
  }
  return UnicodeString();
}

UnicodeString RVExtractFileExt(const UnicodeString& fileName) {
  // Slashes and colons are searched too, so that a dot in a folder name is not taken: "a.b/c"
  // stops at "/" and has no extension.
  Integer p = RVLastDelimiter(fileName, u".:\\/");
  if (p > 0 && fileName[p - 1] == u'.') return Copy(fileName, p);
  return UnicodeString();
}

UnicodeString RVExtractURLDomain(const UnicodeString& url) {
  UnicodeString result;
  UnicodeString rest = url;
  Integer p = Pos(UnicodeString(u"://"), url);
  if (p > 0) {
    result = Copy(url, 1, p + 2);
    rest = Copy(url, p + 3);
  }
  size_t cut = rest.find_first_of(u"/\\?");
  if (cut != UnicodeString::npos) rest.resize(cut);
  return result + rest;
}

UnicodeString RVExtractPathRoot(const UnicodeString& path) {
  if (Pos(UnicodeString(u"://"), path) > 0) return RVExtractURLDomain(path);
  return RVExtractFileDrive(path);
}

UnicodeString RVExtractPathFolders(const UnicodeString& path) {
  Integer rootLen = Length(RVExtractPathRoot(path));
  Integer last = RVLastDelimiter(path, u":/\\");
  if (last <= rootLen) return UnicodeString();
  return Copy(path, rootLen + 1, last - rootLen);
}

bool RVIsLocalPath(const UnicodeString& s) {
  return (s.size() >= 2 && s[0] == u'\\' && s[1] == u'\\') || (s.size() >= 2 && s[1] == u':');
}

UnicodeString RVBackslashesToSlashes(const UnicodeString& s) {
  if (RVIsLocalPath(s)) return s;
  UnicodeString r = s;
  for (Char& c : r)
    if (c == u'\\') c = u'/';
  return r;
}

Char* RVNextPathPart(Char*& cursor) {
  Char* part = cursor;
  if (!part) return nullptr;
  Char* p = part;
  while (*p && *p != u'/') ++p;
  // "/a/b/" yields "", "a" and "b": the leading slash makes an empty first part.
  if (*p == u'/') {
    *p = 0;
    cursor = p + 1;
    if (*cursor == 0) cursor = nullptr;  // a trailing "/" ends the walk: no empty last part
  } else {
    cursor = nullptr;
  }
  return part;
}

UnicodeString RVExtractRelativePath(const UnicodeString& baseName, const UnicodeString& targetName) {
  if (Pos(u'?', targetName) > 0) return targetName;
  const UnicodeString baseRoot = RVExtractPathRoot(baseName);
  const UnicodeString targetRoot = RVExtractPathRoot(targetName);
  if (baseRoot != targetRoot) return targetName;
  // Without a drive or host, an absolute name ("/x" or "\x") and a relative one share nothing to
  // walk from: folders counted from different places would give a wrong path.
  if (baseRoot.empty() && !baseName.empty() && !targetName.empty() &&
      IsSlash(baseName[0]) != IsSlash(targetName[0]))
    return targetName;

  const UnicodeString targetFoldersRaw = RVExtractPathFolders(targetName);
  // The root is already off, so a drive colon cannot make RVBackslashesToSlashes leave the text as
  // it is.
  UnicodeString baseFolders = RVBackslashesToSlashes(RVExtractPathFolders(baseName));
  UnicodeString targetFolders = RVBackslashesToSlashes(targetFoldersRaw);
  const UnicodeString targetFile = Copy(targetName, Length(targetRoot) + Length(targetFoldersRaw) + 1);

  // Both texts are walked in place; std::u16string keeps a terminating zero after its data.
  Char* baseCursor = baseFolders.empty() ? nullptr : baseFolders.data();
  Char* targetCursor = targetFolders.empty() ? nullptr : targetFolders.data();
  Char* basePart = RVNextPathPart(baseCursor);
  Char* targetPart = RVNextPathPart(targetCursor);
  // The views compare the characters; comparing the pointers would never match. From
  // "C:\a\b\x.htm" to "C:\a\c\y.png" the parts "" and "a" match, the walk stops at "b" and "c",
  // and the result is "../c/y.png".
  while (basePart && targetPart && std::u16string_view(basePart) == std::u16string_view(targetPart)) {
    basePart = RVNextPathPart(baseCursor);
    targetPart = RVNextPathPart(targetCursor);
  }
  UnicodeString result;
  // The part that stopped the walk counts as well, one step up for each base folder not shared.
  for (; basePart; basePart = RVNextPathPart(baseCursor)) result += u"../";
  // An empty part, as from a leading slash when the base has no folders, is dropped so that the
  // result does not begin with "/".
  if (targetPart && *targetPart) {
    result += targetPart;
    result += u'/';
  }
  // The part of the text not walked yet still has its slashes, the last one included, so it is
  // added whole.
  if (targetCursor) result += targetCursor;
  return result + targetFile;
}

bool RVIsURL(const UnicodeString& s) {
  // The hook is asked first and can only add addresses; its refusal still leaves the prefixes to
  // decide.
  if (RVIsCustomURL && RVIsCustomURL(s)) return true;
  static const char* const prefixes[] = {"http://", "ftp://",  "file://", "gopher://",
                                         "mailto:", "https://", "news:",   "telnet:",
                                         "wais:",   "www.",    "ftp."};
  for (const char* prefix : prefixes)
    if (StartsWithAsciiNoCase(s, prefix) && s.size() > std::char_traits<char>::length(prefix)) return true;
  return false;
}

bool RVIsEmailAddress(const UnicodeString& s) {
  size_t at = s.find(u'@');
  return at != UnicodeString::npos && s.find(u'.', at + 1) != UnicodeString::npos;
}
