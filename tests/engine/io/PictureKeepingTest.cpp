// Pictures through the engine's own format and through RTF: every kind of picture read from RVF
// keeps the bytes it was read with, in the document and in every kind of sub-document; an empty
// picture loads back as one; metafiles written as RTF draw what they drew before.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "Metafile.h"
#include "PictureFixtures.h"
#include "Pictures.h"
#include "RVDataRootProps.h"
#include "RVEdit.h"
#include "RVFMisc.h"
#include "RVGrCache.h"
#include "RVGrHandler.h"
#include "RVGraphicItem.h"
#include "RVNote.h"
#include "RVRTFImport.h"
#include "RVRTFWriter.h"
#include "RVRVData.h"
#include "RVSidenote.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "VazeVeda.h"

namespace {

// A picture fixture as the picture registry reads it.
TGraphic* LoadFixture(const std::string& Name) {
  TRVMemoryStream ms;
  ms.WriteString(PictureFixture(Name));
  ms.SetPosition(0);
  if (TGraphic* g = RVGraphicHandler()->LoadFromStream(&ms)) return g;
  // GIF has no class of its own in the registry; the any-format picture reads it.
  ms.SetPosition(0);
  auto any = std::make_unique<TWICImage>();
  any->LoadFromStream(&ms);
  return any.release();
}

std::string SavedBytes(TGraphic* Graphic) {
  TRVMemoryStream ms;
  Graphic->SaveToStream(&ms);
  return ms.Bytes();
}

// The picture drawn at its own size on white: one 0x00RRGGBB value a pixel.
std::vector<uint32_t> Pixels(TGraphic* Graphic, Integer W, Integer H) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(W, H);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect(0, 0, W, H));
  bmp.Canvas()->StretchDraw(TRect(0, 0, W, H), Graphic);
  std::vector<uint32_t> px;
  for (Integer y = 0; y < H; ++y)
    for (Integer x = 0; x < W; ++x) px.push_back(uint32_t(bmp.Canvas()->GetPixel(x, y)) & 0xFFFFFF);
  return px;
}

size_t Differing(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
  size_t n = A.size() == B.size() ? 0 : std::max(A.size(), B.size());
  for (size_t i = 0; i < std::min(A.size(), B.size()); ++i) n += A[i] != B[i];
  return n;
}

// Where a picture stands: the document itself or one kind of document inside an item.
enum TPlace { plDocument, plCell, plNote, plSidenote, plTextBox };
const char* PlaceName(TPlace P) {
  static const char* names[] = {"document", "cell", "note", "sidenote", "text box"};
  return names[P];
}

class PictureKeepingTest : public testing::Test {
 protected:
  void SetUp() override { RVEnsureGuiApplication(); }

  struct TViewer {
    TRVStyle Style;
    RUrozEzad V{nullptr};
    TViewer() { V.SetStyle(&Style); }
    ~TViewer() { V.Clear(); }
    TCustomRVData& D() { return *V.RVData; }
  };

  // A document of "before", the picture in its place, and "after".
  static void Build(TViewer& W, TPlace Place, TGraphic* Picture) {
    TCustomRVData& d = W.D();
    d.AddNL(u"before", 0, 0);
    TCustomRVData* host = &d;
    switch (Place) {
      case plDocument: break;
      case plCell: {
        auto table = std::make_unique<TRVTableItemInfo>(1, 1, &d);
        host = table->GetCells(0, 0)->GetRVData();
        host->Clear();
        d.AddItem(u"", std::move(table));
        break;
      }
      case plNote:
      case plSidenote:
      case plTextBox: {
        std::unique_ptr<TCustomRVNoteItemInfo> note;
        if (Place == plNote) note = std::make_unique<TRVFootnoteItemInfo>(&d, 0, 1, false);
        if (Place == plSidenote) note = std::make_unique<TRVSidenoteItemInfo>(&d, 0, 1, false);
        if (Place == plTextBox) note = std::make_unique<TRVTextBoxItemInfo>(&d, 0, 1, false);
        host = note->Document();
        note->ParaNo = -1;
        d.AddItem(u"", std::move(note));
        break;
      }
    }
    auto pic = std::make_unique<TRVGraphicItemInfo>(host, Picture, rvvaBaseline);
    pic->ParaNo = 0;
    host->AddItem(u"pic", std::move(pic));
    d.AddNL(u"after", 0, 0);
  }

  // The picture item of a document built by Build (or read from its RVF).
  static TRVGraphicItemInfo* FindPicture(TCustomRVData& D, TPlace Place) {
    TCustomRVData* host = &D;
    if (Place != plDocument) {
      if (D.ItemCount() < 2) return nullptr;
      TCustomRVItemInfo* owner = D.GetItem(1);
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(owner)) host = t->GetCells(0, 0)->GetRVData();
      else if (auto* n = dynamic_cast<TCustomRVNoteItemInfo*>(owner)) host = n->Document();
      else return nullptr;
    }
    for (Integer i = 0; i < host->ItemCount(); ++i)
      if (auto* p = dynamic_cast<TRVGraphicItemInfo*>(host->GetItem(i))) return p;
    return nullptr;
  }

  static std::string SaveRVF(TViewer& W, bool Binary) {
    TRVFOptions o = W.V.RVFOptions();
    if (Binary) o.Include(rvfoSaveBinary);
    else o.Exclude(rvfoSaveBinary);
    W.V.SetRVFOptions(o);
    TRVMemoryStream ms;
    EXPECT_TRUE(W.V.SaveRVFToStream(ms, false));
    return ms.Bytes();
  }

  static bool LoadRVF(TViewer& W, const std::string& Bytes) {
    TRVMemoryStream ms;
    ms.WriteString(Bytes);
    ms.SetPosition(0);
    return W.V.LoadRVFFromStream(ms);
  }
};

// Every kind of picture, in every place, in text and binary RVF: the file read and saved again is
// the same file, the picture keeps the bytes it came from, and it draws as the picture read from
// those bytes.
TEST_F(PictureKeepingTest, PicturesReadFromRVFKeepTheirBytesWherever) {
  const char* kinds[] = {"rgb.png",     "grey16.png", "palette2.png", "dpi300.png", "alpha.png", "small.jpg",
                         "bitmap8.bmp", "small.tif",  "small.gif",    "two.ico",    "chart.wmf", "shapes.emf"};
  for (const char* kind : kinds)
    for (TPlace place : {plDocument, plCell, plNote, plSidenote, plTextBox})
      for (bool binary : {false, true}) {
        SCOPED_TRACE(std::string(kind) + " in the " + PlaceName(place) + (binary ? ", binary" : ", text"));
        const std::string file = PictureFixture(kind);
        TGraphic* picture = LoadFixture(kind);
        ASSERT_NE(picture, nullptr);
        TViewer first;
        Build(first, place, picture);
        const std::string saved = SaveRVF(first, binary);
        // Documents inside items are written inside their item's record, encoded again.
        if (place == plDocument) {
          ASSERT_NE(saved.find(binary ? file : RVRawStrToHex(file)), std::string::npos);
        }
        TViewer second;
        ASSERT_TRUE(LoadRVF(second, saved));
        TRVGraphicItemInfo* read = FindPicture(second.D(), place);
        ASSERT_NE(read, nullptr);
        TGraphic* gr = read->GraphicHolder->GetGraphic();
        ASSERT_NE(gr, nullptr);
        EXPECT_EQ(SavedBytes(gr), file);
        EXPECT_EQ(SaveRVF(second, binary), saved);
        std::unique_ptr<TGraphic> fresh(LoadFixture(kind));
        const Integer w = fresh->GetWidth(), h = fresh->GetHeight();
        EXPECT_EQ(Differing(Pixels(gr, w, h), Pixels(fresh.get(), w, h)), 0u);
        EXPECT_EQ(second.D().GetItemTextW(second.D().ItemCount() - 1), u"after");
      }
}

// UTF-16LE of ASCII text in hexadecimal, as text lines of RVF hold it.
std::string HexUtf16(const std::string& Text) {
  std::string bytes;
  for (char c : Text) bytes += std::string{c, '\0'};
  return RVRawStrToHex(bytes);
}

// An empty picture inserted by the editor is saved and read back as the empty picture it is,
// with what follows it, in text and binary RVF.
TEST_F(PictureKeepingTest, AnEmptyPictureFromTheEditorLoadsBackWithWhatFollows) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    TRVStyle style;
    RUrozEzadEdit edit(nullptr);
    edit.SetStyle(&style);
    edit.AddNL(u"before ", 0, 0);
    edit.Format();
    edit.SetSelectionBounds(0, 8, 0, 8);
    ASSERT_TRUE(edit.InsertPicture(u"", new TBitmap, rvvaBaseline));
    edit.InsertText(u" after", false);
    TRVFOptions o = edit.RVFOptions();
    if (binary)
      o.Include(rvfoSaveBinary);
    else
      o.Exclude(rvfoSaveBinary);
    edit.SetRVFOptions(o);
    TRVMemoryStream ms;
    ASSERT_TRUE(edit.SaveRVFToStream(ms, false));
    TViewer back;
    ASSERT_TRUE(LoadRVF(back, ms.Bytes()));
    ASSERT_EQ(back.D().ItemCount(), 3);
    EXPECT_EQ(back.D().GetItemTextW(0), u"before ");
    auto* pic = dynamic_cast<TRVGraphicItemInfo*>(back.D().GetItem(1));
    ASSERT_NE(pic, nullptr);
    ASSERT_NE(pic->GraphicHolder->GetGraphic(), nullptr);
    EXPECT_TRUE(pic->GraphicHolder->GetGraphic()->GetEmpty());
    EXPECT_EQ(back.D().GetItemTextW(2), u" after");
    EXPECT_TRUE(back.D().GetRootProperties()->RVFWarnings.Empty());
    EXPECT_EQ(SaveRVF(back, binary), ms.Bytes());
    edit.Clear();
  }
}

// Files that hold an empty picture, as the grammar writes them: no data, or the data of a bitmap
// of no size; text and binary. Each loads whole, the picture empty.
TEST_F(PictureKeepingTest, StoredFilesWithAnEmptyPictureLoadWhole) {
  std::string emptyBmp = "BM";
  for (uint32_t v : {54u, 0u, 54u, 40u, 0u, 0u}) emptyBmp += std::string(reinterpret_cast<const char*>(&v), 4);
  emptyBmp += std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0');
  ASSERT_EQ(emptyBmp.size(), 54u);
  const std::string before = "-8 1 3 2\r\n0 1 0 8 3 0\r\n" + HexUtf16("before ") + "\r\n";
  const std::string after = "0 1 -1 9 3 0\r\n" + HexUtf16(" after") + "\r\n";
  auto binaryBlock = [](const std::string& Data) {
    const uint32_t n = uint32_t(Data.size());
    return std::string(reinterpret_cast<const char*>(&n), 4) + Data;
  };
  const std::string files[] = {
      before + "-3 3 -1 1 0 0 0\r\n\r\nTBitmap\r\n\r\n" + after,
      before + "-3 3 -1 1 0 0 0\r\n\r\nTBitmap\r\n" + RVRawStrToHex(emptyBmp) + "\r\n" + after,
      before + "-3 3 -1 1 2 0 0\r\n\r\nTBitmap\r\n" + binaryBlock("") + after,
      before + "-3 3 -1 1 2 0 0\r\n\r\nTPngImage\r\n" + binaryBlock("") + after,
      before + "-3 3 -1 1 2 0 0\r\n\r\nTBitmap\r\n" + binaryBlock(emptyBmp) + after,
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    TViewer w;
    ASSERT_TRUE(LoadRVF(w, file));
    ASSERT_EQ(w.D().ItemCount(), 3);
    auto* pic = dynamic_cast<TRVGraphicItemInfo*>(w.D().GetItem(1));
    ASSERT_NE(pic, nullptr);
    ASSERT_NE(pic->GraphicHolder->GetGraphic(), nullptr);
    EXPECT_TRUE(pic->GraphicHolder->GetGraphic()->GetEmpty());
    EXPECT_EQ(w.D().GetItemTextW(2), u" after");
  }
}

// Metafiles written as RTF and read back draw the picture they drew: with the default options
// (an enhanced metafile goes as a Windows one only where that holds every record it draws) and
// with enhanced metafiles kept as they are.
TEST_F(PictureKeepingTest, MetafilesThroughRTFDrawTheSamePicture) {
  RVInstallRTFWriter();
  RVInstallRTFImport();
  struct TCase {
    const char* File;
    const char* Blip;  // the picture's kind in RTF with the default options
  };
  const TCase cases[] = {{"chart.wmf", "\\wmetafile8"},      {"placeable.wmf", "\\wmetafile8"},
                         {"shapes.emf", "\\wmetafile8"},     {"scene.emf", "\\wmetafile8"},
                         {"kinds.emf", "\\wmetafile8"},      {"bitmap_only.emf", "\\wmetafile8"},
                         {"bitmap_and_line.emf", "\\wmetafile8"}, {"curves.emf", "\\emfblip"}};
  for (const TCase& c : cases)
    for (bool asWMF : {true, false}) {
      SCOPED_TRACE(std::string(c.File) + (asWMF ? ", enhanced ones as Windows metafiles" : ", kept"));
      std::unique_ptr<TGraphic> original(LoadFixture(c.File));
      ASSERT_NE(original, nullptr);
      TViewer first;
      TRVRTFOptions options = first.V.RTFOptions();
      ASSERT_TRUE(options.Contains(rvrtfSaveEMFAsWMF));
      if (!asWMF) options.Exclude(rvrtfSaveEMFAsWMF);
      first.V.SetRTFOptions(options);
      first.D().AddItem(u"", std::make_unique<TRVGraphicItemInfo>(&first.D(), LoadFixture(c.File), rvvaBaseline));
      TRVMemoryStream rtf;
      ASSERT_TRUE(first.V.SaveRTFToStream(rtf, false));
      const bool wmf = dynamic_cast<TMetafile*>(original.get())->GetEnhanced() ? asWMF && std::string(c.Blip) != "\\emfblip"
                                                                               : true;
      EXPECT_NE(rtf.Bytes().find(wmf ? "\\wmetafile8" : "\\emfblip"), std::string::npos);
      TViewer second;
      rtf.SetPosition(0);
      ASSERT_TRUE(second.V.LoadRTFFromStream(rtf));
      TRVGraphicItemInfo* read = FindPicture(second.D(), plDocument);
      ASSERT_NE(read, nullptr);
      // Shown at the size it had (a metafile of one bitmap may come back as the bitmap, shown at
      // the metafile's size).
      TGraphic* gr = read->GraphicHolder->GetGraphic();
      const Integer w = original->GetWidth(), h = original->GetHeight();
      EXPECT_EQ(read->GetImageWidth(&second.Style, 96), w);
      EXPECT_EQ(read->GetImageHeight(&second.Style, 96), h);
      EXPECT_EQ(Differing(Pixels(gr, w, h), Pixels(original.get(), w, h)), 0u);
    }
}

}  // namespace
