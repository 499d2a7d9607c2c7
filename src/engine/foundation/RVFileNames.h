// File names and URLs as the document writers need them: the parts of a name, the root of a path
// or URL, a target made relative to the exported file, and the recognition of web and e-mail
// addresses in hyperlink texts. Names we are given may separate folders with "/" or "\"; names
// we make use "/". Positions are 1-based.
#pragma once

#include <functional>

#include "System.h"

// Position of the last character of s that is one of delimiters; 0 when there is none.
Integer RVLastDelimiter(const UnicodeString& s, const UnicodeString& delimiters);

// The path with its trailing delimiter; empty when the name has no path.
UnicodeString RVExtractFilePath(const UnicodeString& fileName);
// The name without its path.
UnicodeString RVExtractFileName(const UnicodeString& fileName);
// The drive ("C:") or share ("\\server\share", "//server/share") part; empty otherwise, so the
// drive of an absolute name such as "/home/a.htm" is empty.
UnicodeString RVExtractFileDrive(const UnicodeString& fileName);
// The extension with its dot, when the last of ".", ":", "/" and "\" is a dot; empty otherwise.
UnicodeString RVExtractFileExt(const UnicodeString& fileName);
// The scheme with "://" (when there is one) followed by the host: the rest cut before the first
// "/", "\" or "?".
UnicodeString RVExtractURLDomain(const UnicodeString& url);
// The URL domain for a text with "://", else the drive.
UnicodeString RVExtractPathRoot(const UnicodeString& path);
// The text after the root up to and including the last of ":", "/" and "\"; empty when none.
UnicodeString RVExtractPathFolders(const UnicodeString& path);
// A Windows local path: it starts with two backslashes or its second character is ":".
bool RVIsLocalPath(const UnicodeString& s);
// Every "\" becomes "/", unless the text is a local path.
UnicodeString RVBackslashesToSlashes(const UnicodeString& s);
// Walks a zero-terminated copy of a "/"-separated path: answers the current part, writes a zero
// over the "/" that ends it and moves the cursor past that "/". After the last part (no "/"
// follows, or nothing follows the "/") the cursor becomes nullptr; a nullptr cursor answers
// nullptr.
Char* RVNextPathPart(Char*& cursor);
// The target (file name or URL) relative to the base (file name or URL), with "/" separators;
// the target itself when it holds "?" or lies on another root.
UnicodeString RVExtractRelativePath(const UnicodeString& baseName, const UnicodeString& targetName);

// Set by an application that recognises URLs of its own; empty by default.
extern std::function<bool(const UnicodeString&)> RVIsCustomURL;
// A web, FTP, mail, news or file address (by its prefix, in any case), or one the hook accepts.
bool RVIsURL(const UnicodeString& s);
// Holds "@" and a "." somewhere after it.
bool RVIsEmailAddress(const UnicodeString& s);
