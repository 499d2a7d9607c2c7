/*
 * Checks the clipboard layer from the registry of named formats up to data exchanged with the
 * desktop. One group of tests covers format ids, their names and their MIME types; the next puts
 * blocks through the clipboard object and reads them either back through it or as Qt's MIME data,
 * and feeds MIME data in the other direction. The last test reads file lists straight from memory
 * blocks, without the clipboard. Registered formats stay for the life of the process, so the test
 * that uses up all ids runs in a child process.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ClipboardBytes.h"
#include "Clipbrd.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "Ole2.h"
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

  // A name must have 1 to 255 characters; 0 is the answer for a refused one.
  EXPECT_EQ(RegisterClipboardFormat(u""), 0u);
  EXPECT_EQ(RegisterClipboardFormat(UnicodeString(256, u'x')), 0u);
  EXPECT_NE(RegisterClipboardFormat(UnicodeString(255, u'x')), 0u);

  // Predefined formats have no registered name, and an id not handed out yet reads as empty too.
  // The check of the last id holds only while this process has not filled the registry.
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
  // Names without a MIME type of their own travel as a parameter of a generic type, with the
  // quotes inside them escaped by backslashes. The line after next but one turns this string back
  // into the same id.
  EXPECT_EQ(ClipboardFormatMimeType(own), u"application/x-clipboard-format;name=\"Odd \\\"Quoted\\\" Name\"");
  EXPECT_EQ(ClipboardFormatFromMimeType(u"text/rtf"), rtf);
  EXPECT_EQ(ClipboardFormatFromMimeType(u"TEXT/HTML"), html);
  EXPECT_EQ(ClipboardFormatFromMimeType(ClipboardFormatMimeType(own)), own);
  // A MIME type that stands for no registered format gives 0, and a predefined format such as
  // CF_TEXT gives an empty type.
  EXPECT_EQ(ClipboardFormatFromMimeType(u"image/png"), 0u);
  EXPECT_EQ(ClipboardFormatMimeType(CF_TEXT), u"");
}

// In a freshly started child process: the registry starts empty there, and filling it does not
// affect the other tests.
TEST(ClipboardFormats, IdsRunFromC000AndEndAtFFFF) {
  // This style starts the test program anew for the child. A plain fork would inherit the names
  // registered by earlier tests, and the first id would already be taken.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expectations that fail in the child are not counted by the parent, so every check is folded
  // into `ok` and reported through the exit code.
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

// ---------------------------------------------------------------------------------------------
// The clipboard object and the desktop's clipboard

namespace {

// Copies the whole block by its size, so zeros inside it and at its end stay part of the result
// and can be compared. The handle is unlocked but not freed.
std::string Bytes(HANDLE h) {
  auto mem = static_cast<HGLOBAL>(h);
  const void* p = GlobalLock(mem);
  if (!p) return "<none>";
  std::string s(static_cast<const char*>(p), GlobalSize(mem));
  GlobalUnlock(mem);
  return s;
}

std::string BlockOf(TClipboardFormat f) {
  if (!Clipboard()->HasFormat(f)) return "<absent>";
  Clipboard()->Open();
  std::string s = Bytes(Clipboard()->GetAsHandle(f));
  Clipboard()->Close();
  return s;
}

// Replaces the whole contents within one Open and Close. Blocks go in exactly as given, so text
// formats need their terminating zero written out by the caller.
void Put(std::initializer_list<std::pair<TClipboardFormat, std::string>> blocks) {
  Clipboard()->Open();
  Clipboard()->Clear();
  for (const auto& [f, bytes] : blocks) Clipboard()->SetAsHandle(f, RVGlobalFromBytes(bytes.data(), bytes.size()));
  Clipboard()->Close();
}


// Puts MIME data on the desktop's clipboard as another program would.
void Foreign(const std::function<void(QMimeData&)>& fill) {
  RVEnsureGuiApplication();
  // The clipboard takes ownership of the object in setMimeData, so it is not deleted here.
  auto* mime = new QMimeData();
  fill(*mime);
  QGuiApplication::clipboard()->setMimeData(mime);
}

// Registered when first used, so that the registry test's own process starts with none.
TClipboardFormat RVF() { return RegisterClipboardFormat(u"VazeVeda Format"); }
// Functions rather than constants: a namespace-level constant would register its name at program
// start, in the child process too.
TClipboardFormat RTF() { return RegisterClipboardFormat(u"Rich Text Format"); }
TClipboardFormat URL() { return RegisterClipboardFormat(u"UniformResourceLocator"); }
TClipboardFormat URLW() { return RegisterClipboardFormat(u"UniformResourceLocatorW"); }
TClipboardFormat DescW() { return RegisterClipboardFormat(u"FileGroupDescriptorW"); }
TClipboardFormat HTML() { return RegisterClipboardFormat(u"HTML Format"); }

}  // namespace

TEST(Clipboard, BlocksKeepTheirSizesAndEachTextFormatStandsInForTheOther) {
  RVEnsureGuiApplication();
  // The size is passed because the literal has zeros inside. The first four bytes are a
  // little-endian count of 2, covering "ab"; "XYZ" lies beyond it.
  const std::string rvf("\x02\0\0\0abXYZ", 9);  // longer than its count says: kept whole
  Put({{RVF(), rvf}, {CF_UNICODETEXT, UTF16Bytes(u"caf\u00e9\0")}});
  EXPECT_EQ(BlockOf(RVF()), rvf);
  EXPECT_EQ(BlockOf(CF_TEXT), std::string("caf\xe9\0", 5));  // the keyboard's code page, 1252 here
  EXPECT_EQ(Clipboard()->AsText(), u"caf\u00e9");
  EXPECT_FALSE(Clipboard()->HasFormat(RTF()));

  // The other direction: five 8-bit characters and a zero come back as five UTF-16 units and a
  // two-byte zero, 12 bytes in all.
  Put({{CF_TEXT, std::string("na\xefve\0", 6)}});
  EXPECT_EQ(BlockOf(CF_UNICODETEXT), UTF16Bytes(u"na\u00efve") + std::string(2, '\0'));
  // Both put by the program: neither is made from the other.
  Put({{CF_TEXT, std::string("a\0", 2)}, {CF_UNICODETEXT, UTF16Bytes(u"b") + std::string(2, '\0')}});
  // The two texts differ on purpose, so a block converted from the other format would be noticed.
  EXPECT_EQ(BlockOf(CF_TEXT), std::string("a\0", 2));
  EXPECT_EQ(Clipboard()->AsText(), u"b");

  // A format offered without data reads as no block.
  Clipboard()->Open();
  Clipboard()->Clear();
  // A null handle announces the format without giving its data, so HasFormat says yes while
  // GetAsHandle gives null.
  Clipboard()->SetAsHandle(RTF(), nullptr);
  Clipboard()->Close();
  EXPECT_TRUE(Clipboard()->HasFormat(RTF()));
  Clipboard()->Open();
  EXPECT_EQ(Clipboard()->GetAsHandle(RTF()), nullptr);
  Clipboard()->Close();
}

TEST(Clipboard, ABusyClipboardRefusesToOpenAndOpensNest) {
  // Makes the next two calls of Open fail; the third succeeds.
  RVSetClipboardBusyOpens(2);
  EXPECT_THROW(Clipboard()->Open(), Exception);
  EXPECT_THROW(Clipboard()->Open(), Exception);
  // The two refused calls must not count as opens: after two successful ones, exactly two calls of
  // Close bring the clipboard back to closed.
  Clipboard()->Open();
  Clipboard()->Open();
  EXPECT_TRUE(Clipboard()->IsOpen());
  Clipboard()->Close();
  EXPECT_TRUE(Clipboard()->IsOpen());
  Clipboard()->Close();
  EXPECT_FALSE(Clipboard()->IsOpen());
}

TEST(Clipboard, WhatThisProcessPutsThereIsOfferedToOtherPrograms) {
  RVEnsureGuiApplication();
  const std::string rvf("\x01\0\0\0rtail", 9);
  Put({{RVF(), rvf}, {RTF(), "{\\rtf1 x}"}, {CF_UNICODETEXT, UTF16Bytes(u"hi \u00e9") + std::string(2, '\0')}});
  // Read through Qt, to see what is offered outside the engine's own object.
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->data(QStringLiteral("application/x-vazeveda-format")).toStdString(), rvf);
  EXPECT_EQ(mime->data(QStringLiteral("text/rtf")).toStdString(), "{\\rtf1 x}");
  // The text is offered as UTF-8 without the terminating zero that the CF_UNICODETEXT block
  // carried.
  EXPECT_EQ(mime->data(QStringLiteral("text/plain;charset=utf-8")).toStdString(), "hi \xc3\xa9");
  // Reading back takes this process's own list, not the rendering.
  EXPECT_EQ(BlockOf(RVF()), rvf);

  // Unequal sides, so that a swap of width and height would show in the PNG.
  TBitmap picture(3, 2);
  Clipboard()->Assign(&picture);
  // Fetched again because Assign replaced the contents, and the earlier pointer belongs to those.
  mime = QGuiApplication::clipboard()->mimeData();
  QImage image;
  ASSERT_TRUE(image.loadFromData(mime->data(QStringLiteral("image/png"))));
  EXPECT_EQ(image.size(), QSize(3, 2));
  TBitmap back;
  EXPECT_TRUE(Clipboard()->AssignTo(&back));
  EXPECT_EQ(back.GetWidth(), 3);
}

TEST(Clipboard, WhatOtherProgramsPutThereArrivesInTheEnginesFormats) {
  // This MIME type holds UTF-16 text with the address on the first line and the title on the
  // second. The cases below take the address from it in two encodings and the title as a file
  // name.
  const std::u16string mozUrl = u"https://example.com/a/page.htm\nExample Site";
  // The expected block is a count of 1 followed by one 592-byte file descriptor. The name field
  // starts 72 bytes into the descriptor, so at 4 + 72 = 76 in the block; all other fields stay
  // zero.
  std::string descriptor(4 + 592, '\0');
  descriptor[0] = 1;
  const std::string name = UTF16Bytes(u"Example Site.url");
  descriptor.replace(76, name.size(), name);
  // 4 x 3 pixels, the numbers used in the size check of the bitmap case.
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  {
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    red.save(&b, "PNG");
  }
  // One row: what the other program offers, the format then asked for, and the exact block
  // expected. "<dib>" marks the row whose block is checked by size only.
  struct Case {
    const char* what;
    std::function<void(QMimeData&)> fill;
    TClipboardFormat format;
    std::string block;  // "<absent>" when the format must not be offered
  };
  const Case cases[] = {
      {"plain text as UTF-16", [](QMimeData& m) { m.setText(QStringLiteral("x\u00e9")); }, CF_UNICODETEXT,
       UTF16Bytes(u"x\u00e9") + std::string(2, '\0')},
      {"plain text as 8-bit", [](QMimeData& m) { m.setText(QStringLiteral("x\u00e9")); }, CF_TEXT,
       std::string("x\xe9\0", 3)},
      {"UTF-8 text under its charset alone", [](QMimeData& m) {
         // The snowman has no place in code page 1252, so this row asks for UTF-16: six bytes of
         // UTF-8 become three units and a zero.
         m.setData(QStringLiteral("text/plain;charset=utf-8"), "x\xc3\xa9\xe2\x98\x83"); },
       CF_UNICODETEXT, UTF16Bytes(u"x\u00e9\u2603") + std::string(2, '\0')},
      {"UTF-8 text under its charset spelled otherwise", [](QMimeData& m) {
         // Only the spacing and the letter case of the charset differ from the row above, and it
         // has to be recognised all the same.
         m.setData(QStringLiteral("text/plain; charset=UTF-8"), "x\xc3\xa9"); },
       CF_TEXT, std::string("x\xe9\0", 3)},
      {"UTF-8 text under the X selection's name", [](QMimeData& m) {
         m.setData(QStringLiteral("UTF8_STRING"), "x\xc3\xa9\nz"); },
       CF_UNICODETEXT, UTF16Bytes(u"x\u00e9\nz") + std::string(2, '\0')},
      {"RTF", [](QMimeData& m) { m.setData(QStringLiteral("text/rtf"), "{\\rtf1 a}"); }, RTF(), "{\\rtf1 a}"},
      {"RTF under its other name", [](QMimeData& m) { m.setData(QStringLiteral("application/rtf"), "{\\rtf1 b}"); },
       RTF(), "{\\rtf1 b}"},
      {"the engine's own block", [](QMimeData& m) {
         // The explicit length of 6 keeps the zeros of the count, where a plain C string would
         // end.
         m.setData(QStringLiteral("application/x-vazeveda-format"), QByteArray("\x01\0\0\0zz", 6)); },
       RVF(), std::string("\x01\0\0\0zz", 6)},
      {"a link's address", [&](QMimeData& m) {
         m.setData(QStringLiteral("text/x-moz-url"), QByteArray(reinterpret_cast<const char*>(mozUrl.data()),
                                                                static_cast<qsizetype>(mozUrl.size() * 2))); },
       URLW(), UTF16Bytes(u"https://example.com/a/page.htm") + std::string(2, '\0')},
      {"a link's address in 8 bits", [&](QMimeData& m) {
         m.setData(QStringLiteral("text/x-moz-url"), QByteArray(reinterpret_cast<const char*>(mozUrl.data()),
                                                                static_cast<qsizetype>(mozUrl.size() * 2))); },
       URL(), std::string("https://example.com/a/page.htm\0", 31)},
      {"a link's title as a shortcut's name", [&](QMimeData& m) {
         m.setData(QStringLiteral("text/x-moz-url"), QByteArray(reinterpret_cast<const char*>(mozUrl.data()),
                                                                static_cast<qsizetype>(mozUrl.size() * 2))); },
       DescW(), descriptor},
      {"a web address of a URI list, no title",
       [](QMimeData& m) { m.setData(QStringLiteral("text/uri-list"), "file:///tmp/a.png\r\nhttp://e.com/b\r\n"); },
       URLW(), UTF16Bytes(u"http://e.com/b") + std::string(2, '\0')},
      {"no descriptor without a title",
       [](QMimeData& m) { m.setData(QStringLiteral("text/uri-list"), "http://e.com/b\r\n"); }, DescW(), "<absent>"},
      {"only local files: no address",
       [](QMimeData& m) { m.setData(QStringLiteral("text/uri-list"), "file:///tmp/a.png\r\n"); }, URL(), "<absent>"},
      {"local files as a file list",
       [](QMimeData& m) { m.setData(QStringLiteral("text/uri-list"), "file:///tmp/a.png\r\nhttp://e.com/b\r\n"); },
       CF_HDROP, std::string("\x14\0\0\0", 4) + std::string(12, '\0') + std::string("\x01\0\0\0", 4) +
                     UTF16Bytes(u"/tmp/a.png") + std::string(4, '\0')},
      {"the page HTML came from", [](QMimeData& m) {
         m.setHtml(QStringLiteral("<b>x</b>"));
         // The expected block has only the page's address in a SourceURL line, not the markup. The
         // next row leaves the address out, and the format is then not offered.
         m.setData(QStringLiteral("text/x-moz-url-priv"), "http://e.com/dir/page.htm"); },
       HTML(), "SourceURL:http://e.com/dir/page.htm\r\n"},
      {"HTML without its page", [](QMimeData& m) { m.setHtml(QStringLiteral("<b>x</b>")); }, HTML(), "<absent>"},
      {"a picture as a bitmap", [&](QMimeData& m) { m.setData(QStringLiteral("image/png"), png); }, CF_DIB, "<dib>"},
      {"a Windows metafile", [](QMimeData& m) { m.setData(QStringLiteral("image/x-wmf"), "wmfbytes"); },
       CF_METAFILEPICT, "wmfbytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the clipboard's contents, so formats read in an earlier one must not show
    // up in the next.
    Foreign(c.fill);
    std::string got = BlockOf(c.format);
    if (c.block == "<dib>") {
      // A 40-byte header and 3 rows of 4 pixels at 3 bytes or more each: 40 + 36 = 76 bytes at
      // least. A stricter comparison would tie the test to one pixel depth.
      ASSERT_GE(got.size(), 40u + 4u * 3u * 3u);
      // The same picture has to be offered as a bitmap handle as well as a block of bytes.
      EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
      Clipboard()->Open();
      EXPECT_NE(Clipboard()->GetAsHandle(CF_BITMAP), nullptr);
      Clipboard()->Close();
      continue;
    }
    EXPECT_EQ(got, c.block);
  }
  // Another program empties the clipboard: nothing is left of what was read.
  Foreign([](QMimeData&) {});
  EXPECT_EQ(Clipboard()->FormatCount(), 0);
}

TEST(Clipboard, FileListsAreReadWithinTheirBlocks) {
  // Lowest byte first: 400, or 0x190, becomes 90 01 00 00.
  auto le32 = [](uint32_t n) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(n >> (8 * i));
    return s;
  };
  // A 20-byte header: the offset of the names, 12 bytes left zero, and a last field that is 1 for
  // UTF-16 names. The 8-bit header below leaves that field zero.
  const std::string wideHeader = le32(20) + std::string(12, '\0') + le32(1);
  const std::string ansiHeader = le32(20) + std::string(16, '\0');
  struct Case {
    const char* what;
    std::string block;
    std::vector<std::u16string> names;
  };
  // Names end with a zero each, and an empty name ends the list. The malformed rows check that
  // reading stops at the block's end: a stray odd byte after "/a.png" is dropped, a header of 19
  // bytes is one too short, and an offset of 400 lies far outside a block of 32 bytes.
  const Case cases[] = {
      {"wide names", wideHeader + UTF16Bytes(u"/a/b.png") + std::string(2, '\0') + UTF16Bytes(u"/c.bmp") + std::string(4, '\0'),
       {u"/a/b.png", u"/c.bmp"}},
      {"8-bit names", ansiHeader + std::string("/x.png\0/y.png\0\0", 16), {u"/x.png", u"/y.png"}},
      {"a last name cut by the block's end", wideHeader + UTF16Bytes(u"/a.png") + std::string(1, 'z'), {u"/a.png"}},
      {"a header cut short", std::string(19, '\0'), {}},
      {"names past the block", le32(400) + std::string(16, '\0') + UTF16Bytes(u"/a.png"), {}},
      {"no names", wideHeader + std::string(2, '\0'), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HGLOBAL mem = RVGlobalFromBytes(c.block.data(), c.block.size());
    // The index 0xFFFFFFFF asks for the number of names. A wrong count ends the test here, before
    // the loop relies on it.
    ASSERT_EQ(DragQueryFileW(mem, 0xFFFFFFFFu, nullptr, 0), c.names.size());
    for (uint32_t i = 0; i < c.names.size(); ++i) {
      Char buffer[260];
      // Without a buffer the call gives the length of the name, not counting its zero, which is
      // also what a full copy returns.
      EXPECT_EQ(DragQueryFileW(mem, i, nullptr, 0), c.names[i].size());
      EXPECT_EQ(DragQueryFileW(mem, i, buffer, 260), c.names[i].size());
      EXPECT_EQ(std::u16string(buffer), c.names[i]);
    }
    // Valid indexes end at count - 1; the one after them gives 0.
    EXPECT_EQ(DragQueryFileW(mem, static_cast<uint32_t>(c.names.size()), nullptr, 0), 0u);
    // The block was never put on the clipboard, so the test frees it itself.
    GlobalFree(mem);
  }
  // A buffer too small takes what fits, with its zero.
  const std::string block = wideHeader + UTF16Bytes(u"/long/name.png") + std::string(4, '\0');
  HGLOBAL mem = RVGlobalFromBytes(block.data(), block.size());
  Char small[6];
  // Room for 6 characters holds 5 and the zero, so "/long/name.png" is cut to "/long", and the
  // return value is the number copied, not the full 14.
  EXPECT_EQ(DragQueryFileW(mem, 0, small, 6), 5u);
  EXPECT_EQ(std::u16string(small), u"/long");
  GlobalFree(mem);
}
