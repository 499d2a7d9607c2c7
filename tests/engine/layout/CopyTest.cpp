// Copying a viewer's selection to the clipboard: which formats each copy operation puts there,
// the RVF block's count, the options of automatic copying, and the copy handler.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "ClipboardBytes.h"
#include "Clipbrd.h"
#include "Graphics.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "CRVFData.h"
#include "RVIOServices.h"
#include "ViewerOnForm.h"

namespace {

// Registering a name that is already registered returns the same number, so these ids match what
// the viewer puts on the clipboard as long as the names agree.
const TClipboardFormat kRVF = RegisterClipboardFormat(u"VazeVeda Format");
const TClipboardFormat kRTF = RegisterClipboardFormat(u"Rich Text Format");

std::string BlockOf(TClipboardFormat f) {
  if (!Clipboard()->HasFormat(f)) return "<absent>";
  Clipboard()->Open();
  // The handle stays the property of the clipboard: it is locked for the copy and unlocked, but
  // not freed here.
  auto mem = static_cast<HGLOBAL>(Clipboard()->GetAsHandle(f));
  const void* p = GlobalLock(mem);
  std::string s = p ? std::string(static_cast<const char*>(p), GlobalSize(mem)) : "<none>";
  if (p) GlobalUnlock(mem);
  Clipboard()->Close();
  return s;
}

// The formats this process put on the clipboard, in order.
std::vector<TClipboardFormat> Formats() {
  // The order is part of what the tests compare. A format made on request from another is not
  // listed: after Copy the list holds CF_UNICODETEXT without CF_TEXT, although CF_TEXT can be
  // read.
  std::vector<TClipboardFormat> list;
  for (Integer i = 0; i < Clipboard()->FormatCount(); ++i) list.push_back(Clipboard()->Formats(i));
  return list;
}

// Writers for the copy tests: the selected part of a text item as plain text (nothing for other
// items), and a fixed RTF for any selection.
class TCopyWriters {
 public:
  // The hooks are one table shared by the whole process. The table is kept by value before two
  // entries are replaced, and the destructor puts it back so that later tests do not meet these
  // writers.
  TCopyWriters() : FSaved(RVWritingHooks()) {
    RVWritingHooks().SaveTextToStreamW = [](TCustomRVData* RVData, const TRVUnicodeString&, TStream& Stream, Integer,
                                            bool, bool, bool, bool, bool) {
      auto* d = dynamic_cast<TCustomRVFormattedData*>(RVData);
      Integer sn, so, en, eo;
      d->GetSelectionBounds(sn, so, en, eo, true);
      // A negative style marks an item that is not text. Answering true without writing means
      // success with empty text, which is why copying the picture still lists CF_UNICODETEXT.
      if (d->GetItem(sn)->StyleNo < 0) return true;
      // Selection offsets count from 1 and the end lies after the last selected character: bounds
      // 7 and 11 give substr(6, 4), "beta" out of "alpha beta".
      const TRVUnicodeString text = d->GetItemTextW(sn).substr(so - 1, eo - so);
      // The stream takes bytes, two for each UTF-16 unit. No closing zero is written, so the one
      // the tests find in the text block is added later, by the copying code.
      Stream.WriteBuffer(text.data(), static_cast<Integer>(text.size() * 2));
      return true;
    };
    RVWritingHooks().SaveRTFToStream = [](TCustomRVData*, TStream& Stream, bool SelectionOnly, Integer, TColor,
                                          IRVBackgroundInfo*, TRVRTFSavingData*, Integer, bool, bool,
                                          const TRVRTFHeadersFooters&) {
      // Two different texts, so that a copy which asked for the whole document would fail the
      // comparison with "sel".
      const std::string rtf = SelectionOnly ? "{\\rtf1 sel}" : "{\\rtf1 all}";
      Stream.WriteBuffer(rtf.data(), static_cast<Integer>(rtf.size()));
      return true;
    };
  }
  ~TCopyWriters() { RVWritingHooks() = FSaved; }

 private:
  TRVWritingHooks FSaved;
};

// Builds a document of two items, text as item 0 and a 5 x 4 picture as item 1, and gives each
// test a clipboard with known text in it.
class CopyTest : public ViewerOnFormTest {
 protected:
  void SetUp() override {
    MakeViewer(400, 200);
    D().AddNL(u"alpha beta", 0, 0);
    auto* bmp = new TBitmap();
    bmp->SetSize(5, 4);
    D().AddPictureEx(u"pic", bmp, -1, rvvaBaseline);
    V->Format();
    // The marker text lets a test tell a clipboard left alone from one that was cleared or filled.
    Clipboard()->SetAsText(u"before");
  }
  void SelectText() { V->SetSelectionBounds(0, 7, 0, 11); }  // "beta"
  // An item that is not text has two positions, 0 before it and 1 after it, so these bounds take
  // in the whole picture.
  void SelectPicture() { V->SetSelectionBounds(1, 0, 1, 1); }
  // The selection's RVF as copying writes it: the colour shown, the background, no layout.
  std::string SelectionRVF() {
    // The arguments must stay the same as those the copy operation uses, since the result is
    // compared with the clipboard byte by byte.
    TRVMemoryStream s;
    D().SaveRVFToStream(s, true, V->GetColor(), V->Background.get(), nullptr, true);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }

  // A member is built before SetUp and destroyed after TearDown, so the hooks are in place for the
  // whole life of the viewer's document in the test.
  TCopyWriters Writers;
};

TEST_F(CopyTest, CopyPutsRVFTextAndRTFAndTheBlockCountsItsRVF) {
  SelectText();
  V->Copy();
  EXPECT_EQ(Formats(), (std::vector<TClipboardFormat>{kRVF, CF_UNICODETEXT, kRTF}));
  const std::string rvf = SelectionRVF();
  ASSERT_FALSE(rvf.empty());
  // The block starts with the size of the RVF as four bytes, lowest first, and the data follows:
  // 300 bytes of RVF would begin with 2C 01 00 00.
  EXPECT_EQ(BlockOf(kRVF), LE32Bytes(static_cast<uint32_t>(rvf.size())) + rvf);
  EXPECT_EQ(Clipboard()->AsText(), u"beta");
  EXPECT_EQ(BlockOf(kRTF), "{\\rtf1 sel}");
  // 8-bit text is there for those who ask, made from the UTF-16 text.
  EXPECT_EQ(BlockOf(CF_TEXT), std::string("beta\0", 5));
}

TEST_F(CopyTest, CopyOfAPictureOffersThePictureBesideTheOtherFormats) {
  SelectPicture();
  V->Copy();
  EXPECT_EQ(Formats(), (std::vector<TClipboardFormat>{kRVF, CF_BITMAP, CF_UNICODETEXT, kRTF}));
  TBitmap back;
  // Reading the bitmap back and comparing its size, 5 x 4, shows that the picture of the document
  // was put there and not some empty bitmap.
  ASSERT_TRUE(Clipboard()->AssignTo(&back));
  EXPECT_EQ(back.GetWidth(), 5);
  EXPECT_EQ(back.GetHeight(), 4);
}

TEST_F(CopyTest, WithoutASelectionNothingIsCopied) {
  V->Deselect();
  V->Copy();
  V->CopyRVF();
  EXPECT_EQ(Clipboard()->AsText(), u"before");
  V->SetOptions(V->Options() + rvoAutoCopyRVF);
  EXPECT_TRUE(V->CopyDef());  // configured, though nothing was there to copy
  EXPECT_EQ(Clipboard()->AsText(), u"before");
}

TEST_F(CopyTest, SingleFormatCopiesPutOneFormat) {
  struct Case {
    const char* what;
    std::function<void(TCustomVazeVeda&)> copy;
    bool picture;
    TClipboardFormat format;
  };
  const Case cases[] = {
      {"RVF", [](TCustomVazeVeda& v) { v.CopyRVF(); }, false, kRVF},
      {"RTF", [](TCustomVazeVeda& v) { v.CopyRTF(); }, false, kRTF},
      {"UTF-16 text", [](TCustomVazeVeda& v) { v.CopyTextW(); }, false, CF_UNICODETEXT},
      {"8-bit text", [](TCustomVazeVeda& v) { v.CopyTextA(); }, false, CF_TEXT},
      {"the picture", [](TCustomVazeVeda& v) { v.CopyImage(); }, true, CF_BITMAP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Put back for each case, so that no case sees the formats of the one before it.
    Clipboard()->SetAsText(u"before");
    c.picture ? SelectPicture() : SelectText();
    c.copy(*V);
    EXPECT_EQ(Formats(), (std::vector<TClipboardFormat>{c.format}));
  }
  // No picture selected: CopyImage leaves the clipboard alone.
  Clipboard()->SetAsText(u"before");
  SelectText();
  V->CopyImage();
  EXPECT_EQ(Clipboard()->AsText(), u"before");
}

TEST_F(CopyTest, AutomaticCopyingFollowsItsOptions) {
  // All five options are taken away first, so each case below has exactly the ones it adds,
  // whatever the viewer starts with.
  const TRVOptions none = V->Options() - rvoAutoCopyText - rvoAutoCopyUnicodeText - rvoAutoCopyRVF -
                          rvoAutoCopyImage - rvoAutoCopyRTF;
  struct Case {
    const char* what;
    TRVOptions options;
    bool picture;
    bool answer;
    std::vector<TClipboardFormat> formats;  // the text put before: the clipboard was left alone
  };
  const std::vector<TClipboardFormat> untouched{CF_UNICODETEXT};
  // The answer and the formats are checked apart because they can differ. Text alone configured
  // with a picture selected answers false and keeps the old text, while the picture option with
  // text selected answers true and leaves the clipboard empty.
  const Case cases[] = {
      {"only 8-bit text, a picture selected", none + rvoAutoCopyText, true, false, untouched},
      {"only 8-bit text, text selected", none + rvoAutoCopyText, false, true, {CF_TEXT}},
      {"8-bit and UTF-16 text: only UTF-16 on this system", none + rvoAutoCopyText + rvoAutoCopyUnicodeText, false,
       true, {CF_UNICODETEXT}},
      {"RVF and RTF", none + rvoAutoCopyRVF + rvoAutoCopyRTF, false, true, {kRVF, kRTF}},
      {"the picture instead of text", none + rvoAutoCopyUnicodeText + rvoAutoCopyImage, true, true, {CF_BITMAP}},
      {"the picture option with text selected: cleared, nothing put", none + rvoAutoCopyImage, false, true, {}},
      {"nothing configured", none, false, false, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clipboard()->SetAsText(u"before");
    V->SetOptions(c.options);
    c.picture ? SelectPicture() : SelectText();
    EXPECT_EQ(V->CopyDef(), c.answer);
    EXPECT_EQ(Formats(), c.formats);
  }
}

TEST_F(CopyTest, TheCopyHandlerRunsWhileTheClipboardIsOpenAndMayAddFormats) {
  const TClipboardFormat own = RegisterClipboardFormat(u"Test Copy Handler Format");
  int calls = 0;
  V->FOnCopy = [&](TObject*) {
    ++calls;
    EXPECT_TRUE(Clipboard()->IsOpen());
    const std::string x = "x";
    // The clipboard takes over the global block, so the handler must not free it.
    Clipboard()->SetAsHandle(own, RVGlobalFromBytes(x.data(), 1));
  };
  V->SetOptions(V->Options() - rvoAutoCopyText - rvoAutoCopyUnicodeText - rvoAutoCopyRVF - rvoAutoCopyImage -
                rvoAutoCopyRTF);
  SelectText();
  // Only the handler is configured: it is enough for automatic copying.
  EXPECT_TRUE(V->CopyDef());
  // CopyDef runs the handler once, and the Copy below brings the count to two: both ways of
  // copying call it.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(BlockOf(own), "x");
  V->Copy();
  EXPECT_EQ(calls, 2);
  // The handler's format comes first in the list, so the handler must run before the viewer puts
  // its own formats.
  EXPECT_EQ(Formats().front(), own);
  EXPECT_FALSE(Clipboard()->IsOpen());
}

}  // namespace
