#include <gtest/gtest.h>

#include <cstdlib>

#include "Clipbrd.h"
#include "SysUtils.h"

TEST(ClipboardFormats, RegisteringByName) {
  const TClipboardFormat a = RegisterClipboardFormat(u"Test Format A");
  const TClipboardFormat b = RegisterClipboardFormat(u"Test Format B");
  EXPECT_GE(a, CF_REGISTERED_FIRST);
  EXPECT_LE(b, CF_REGISTERED_LAST);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterClipboardFormat(u"Test Format A"), a);
  EXPECT_EQ(RegisterClipboardFormat(u"TEST FORMAT a"), a);  // names ignore ASCII case
  EXPECT_EQ(GetClipboardFormatName(a), u"Test Format A");  // the first spelling is kept

  EXPECT_EQ(RegisterClipboardFormat(u""), 0u);
  EXPECT_EQ(RegisterClipboardFormat(UnicodeString(256, u'x')), 0u);
  EXPECT_NE(RegisterClipboardFormat(UnicodeString(255, u'x')), 0u);

  EXPECT_EQ(GetClipboardFormatName(CF_UNICODETEXT), u"");
  EXPECT_EQ(GetClipboardFormatName(0), u"");
  EXPECT_EQ(GetClipboardFormatName(CF_REGISTERED_LAST), u"");
}

TEST(ClipboardFormats, MimeTypes) {
  const TClipboardFormat rtf = RegisterClipboardFormat(u"Rich Text Format");
  const TClipboardFormat html = RegisterClipboardFormat(u"HTML Format");
  const TClipboardFormat own = RegisterClipboardFormat(u"Odd \"Quoted\" Name");
  EXPECT_EQ(ClipboardFormatMimeType(rtf), u"text/rtf");
  EXPECT_EQ(ClipboardFormatMimeType(html), u"text/html");
  EXPECT_EQ(ClipboardFormatMimeType(own), u"application/x-clipboard-format;name=\"Odd \\\"Quoted\\\" Name\"");
  EXPECT_EQ(ClipboardFormatFromMimeType(u"text/rtf"), rtf);
  EXPECT_EQ(ClipboardFormatFromMimeType(u"TEXT/HTML"), html);
  EXPECT_EQ(ClipboardFormatFromMimeType(ClipboardFormatMimeType(own)), own);
  EXPECT_EQ(ClipboardFormatFromMimeType(u"image/png"), 0u);
  EXPECT_EQ(ClipboardFormatMimeType(CF_TEXT), u"");
}

// In a freshly started child process: the registry starts empty there, and filling it does not
// affect the other tests.
TEST(ClipboardFormats, IdsRunFromC000AndEndAtFFFF) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = RegisterClipboardFormat(u"first") == CF_REGISTERED_FIRST;
        for (TClipboardFormat id = CF_REGISTERED_FIRST + 1; id <= CF_REGISTERED_LAST; ++id)
          ok = ok && RegisterClipboardFormat(u"f" + IntToStr(id)) == id;
        ok = ok && RegisterClipboardFormat(u"one too many") == 0;
        ok = ok && RegisterClipboardFormat(u"FIRST") == CF_REGISTERED_FIRST;  // known names still answer
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
