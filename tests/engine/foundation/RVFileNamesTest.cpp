/*
 * Checks how file names and URLs are split into parts, expressed relative to one another and
 * recognised by form. Most tests walk a table of inputs and expected texts and print the input as
 * UTF-8 when a row fails. Both delimiters are covered throughout, along with drive letters,
 * network shares and URL hosts as possible roots. The only state that outlives a call is the
 * RVIsCustomURL hook, which the last test sets and clears again, and the caller's cursor in the
 * path-walking test.
 */
#include <gtest/gtest.h>

#include "RVFileNames.h"
#include "SysUtils.h"

namespace {

// One row for a function that turns a name into a single string. Both members point at literals,
// so a table can be copied or left without freeing anything.
struct TPair {
  const char16_t* in;
  const char16_t* out;
};

}  // namespace

// The last component of the base counts as a file, not a folder: from a\b\page.htm the step to
// a\c\pic.png is one "..", not two. When the roots differ the target comes back unchanged, with
// its own delimiters, while a relative result is written with forward slashes.
TEST(RVFileNames, RelativePaths) {
  struct {
    const char16_t* base;
    const char16_t* target;
    const char16_t* expected;
  } cases[] = {
      {u"C:\\site\\a\\b\\page.htm", u"C:\\site\\a\\c\\pic.png", u"../c/pic.png"},
      {u"C:\\site\\doc.htm", u"C:\\site\\img\\p.png", u"img/p.png"},
      {u"C:\\site\\doc.htm", u"C:\\site\\p.png", u"p.png"},
      {u"C:\\site\\a\\b\\doc.htm", u"C:\\site\\p.png", u"../../p.png"},
      {u"C:\\site\\doc.htm", u"D:\\site\\p.png", u"D:\\site\\p.png"},
      {u"C:\\site\\doc.htm", u"c:\\site\\p.png", u"c:\\site\\p.png"},  // roots compare with case
      {u"/home/u/site/a/page.htm", u"/home/u/site/img/p.png", u"../img/p.png"},
      {u"/home/u/site/page.htm", u"/home/u/site/img/sub/p.png", u"img/sub/p.png"},
      {u"/home/u/Site/page.htm", u"/home/u/site/p.png", u"../site/p.png"},  // folders with case
      {u"/site/doc.htm", u"\\site\\img\\p.png", u"img/p.png"},  // either delimiter
      {u"\\\\srv\\share\\d\\doc.htm", u"\\\\srv\\share\\e\\p.png", u"../e/p.png"},
      {u"\\\\srv\\share\\doc.htm", u"\\\\srv\\other\\p.png", u"\\\\srv\\other\\p.png"},
      {u"http://host/a/b/page.htm", u"http://host/a/img/p.png", u"../img/p.png"},
      {u"http://host/page.htm", u"http://other/p.png", u"http://other/p.png"},
      {u"http://host/page.htm", u"http://host/cgi?x=1/p.png", u"http://host/cgi?x=1/p.png"},
      {u"http://host", u"http://host/img/p.png", u"img/p.png"},
      {u"page.htm", u"img/p.png", u"img/p.png"},
      {u"a/page.htm", u"a/p.png", u"p.png"},
      // An absolute and a relative name without a drive share no starting folder.
      {u"page.htm", u"/img/p.png", u"/img/p.png"},
      {u"/site/page.htm", u"img/p.png", u"img/p.png"},
  };
  // The expected pointer is wrapped in UnicodeString so that texts are compared, not addresses.
  for (auto& c : cases)
    EXPECT_EQ(RVExtractRelativePath(c.base, c.target), UnicodeString(c.expected))
        << UnicodeToUTF8(c.base) << " -> " << UnicodeToUTF8(c.target);
}

TEST(RVFileNames, ExtensionsDrivesAndPaths) {
  // A dot counts only after the last delimiter or colon, so "dir.old\file" has no extension. The
  // dot belongs to the result, and "name." therefore gives "." and not an empty text.
  const TPair ext[] = {{u"archive.tar.gz", u".gz"}, {u"C:\\dir.old\\file", u""}, {u"/dir.old/file", u""},
                       {u"a.b\\c", u""},             {u"C:file.txt", u".txt"},    {u"a:b", u""},
                       {u"name.", u"."},             {u"", u""}};
  for (auto& c : ext) EXPECT_EQ(RVExtractFileExt(c.in), UnicodeString(c.out)) << UnicodeToUTF8(c.in);

  // For a network name the drive is server plus share. With the share absent, the server alone is
  // returned.
  const TPair drive[] = {{u"C:\\a\\b.htm", u"C:"},
                         {u"\\\\server\\share\\x\\y", u"\\\\server\\share"},
                         {u"//server/share/x", u"//server/share"},
                         {u"\\\\server\\share", u"\\\\server\\share"},
                         {u"\\\\server", u"\\\\server"},
                         {u"/home/a.htm", u""},
                         {u"a.htm", u""}};
  for (auto& c : drive) EXPECT_EQ(RVExtractFileDrive(c.in), UnicodeString(c.out)) << UnicodeToUTF8(c.in);

  EXPECT_EQ(RVExtractFilePath(u"C:\\a\\b.htm"), u"C:\\a\\");
  EXPECT_EQ(RVExtractFilePath(u"/home/u/b.htm"), u"/home/u/");
  EXPECT_EQ(RVExtractFileName(u"/home/u\\b.htm"), u"b.htm");
  // Positions count from one: the backslash in a/b\c is the fourth character. That leaves 0 free
  // to mean that no delimiter was found.
  EXPECT_EQ(RVLastDelimiter(u"a/b\\c", u"/\\"), 4);
  EXPECT_EQ(RVLastDelimiter(u"abc", u"/\\"), 0);
}

TEST(RVFileNames, UrlDomainsRootsAndFolders) {
  const TPair domain[] = {{u"http://host/a/b", u"http://host"}, {u"http://host?q=1", u"http://host"},
                          {u"https://host\\x", u"https://host"}, {u"www.host.com/a", u"www.host.com"},
                          {u"host?x", u"host"},                  {u"C:\\a", u"C:"}};
  for (auto& c : domain) EXPECT_EQ(RVExtractURLDomain(c.in), UnicodeString(c.out)) << UnicodeToUTF8(c.in);

  EXPECT_EQ(RVExtractPathRoot(u"http://host/a/b.htm"), u"http://host");
  EXPECT_EQ(RVExtractPathRoot(u"C:\\a\\b.htm"), u"C:");
  // The root and the file name are both cut off, and the result keeps its closing delimiter.
  // "C:b.htm" has a root but no folder, so nothing remains.
  const TPair folders[] = {{u"C:\\site\\a\\b.htm", u"\\site\\a\\"}, {u"http://host/a/b.htm", u"/a/"},
                           {u"http://host", u""},                   {u"C:b.htm", u""},
                           {u"b.htm", u""},                         {u"/x/y/z", u"/x/y/"}};
  for (auto& c : folders) EXPECT_EQ(RVExtractPathFolders(c.in), UnicodeString(c.out)) << UnicodeToUTF8(c.in);

  EXPECT_TRUE(RVIsLocalPath(u"\\\\server\\share"));
  EXPECT_TRUE(RVIsLocalPath(u"C:\\x"));
  EXPECT_FALSE(RVIsLocalPath(u"a\\b"));
  // A network name keeps its backslashes; only other names are converted.
  EXPECT_EQ(RVBackslashesToSlashes(u"\\\\server\\share\\x"), u"\\\\server\\share\\x");
  EXPECT_EQ(RVBackslashesToSlashes(u"a\\b"), u"a/b");
}

TEST(RVFileNames, NextPathPartWalksAndCuts) {
  UnicodeString text = u"/site/a/";
  // The walk writes into this buffer: each part is read as a terminated string, so its delimiter
  // must have been overwritten. The text has to be writable and outlive the cursor.
  Char* cursor = text.data();
  std::vector<UnicodeString> parts;
  while (Char* part = RVNextPathPart(cursor)) parts.emplace_back(part);
  // The leading slash yields an empty first part, but the trailing one adds no empty part at the
  // end.
  EXPECT_EQ(parts, (std::vector<UnicodeString>{u"", u"site", u"a"}));
  EXPECT_EQ(cursor, nullptr);
  // An exhausted cursor may be passed again and still gives null, which is what ends the loop
  // above.
  EXPECT_EQ(RVNextPathPart(cursor), nullptr);

  UnicodeString single = u"name";
  cursor = single.data();
  EXPECT_EQ(UnicodeString(RVNextPathPart(cursor)), u"name");
  EXPECT_EQ(cursor, nullptr);
}

TEST(RVFileNames, UrlsAndEmailAddresses) {
  // A prefix matches in either case but needs at least one character after it, and it must stand
  // at the very start, so a leading space is enough to fail.
  struct {
    const char16_t* text;
    bool url;
  } urls[] = {{u"http://x", true},  {u"HTTP://X", true},  {u"https://a.b", true}, {u"Mailto:me@x.org", true},
              {u"www.a", true},     {u"FTP.host", true},  {u"news:x", true},      {u"wais:x", true},
              {u"http://", false},  {u"www.", false},     {u"mailto:", false},    {u"htp://x", false},
              {u" http://x", false}, {u"", false},        {u"telnet:h", true},    {u"gopher://g", true}};
  for (auto& c : urls) EXPECT_EQ(RVIsURL(c.text), c.url) << UnicodeToUTF8(c.text);

  // The hook is global, so it is set back to null below; otherwise later tests would still accept
  // "zv:doc".
  RVIsCustomURL = [](const UnicodeString& s) { return s == u"zv:doc"; };
  EXPECT_TRUE(RVIsURL(u"zv:doc"));
  EXPECT_FALSE(RVIsURL(u"zv:other"));
  RVIsCustomURL = nullptr;
  EXPECT_FALSE(RVIsURL(u"zv:doc"));

  EXPECT_TRUE(RVIsEmailAddress(u"me@host.org"));
  // The dot has to come after the @ sign; one in the part before it does not help.
  EXPECT_FALSE(RVIsEmailAddress(u"first.last@host"));
  EXPECT_FALSE(RVIsEmailAddress(u"me@host"));
  EXPECT_FALSE(RVIsEmailAddress(u"host.org"));
}
