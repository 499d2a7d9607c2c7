// The DocX saving state: its fresh values, the relationship catalogs, the parts sets, pictures
// stored through the package (once each, in the form each part can take) and refused entries.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Graphics.h"
#include "ImgList.h"
#include "RVDocX.h"
#include "RVErrors.h"
#include "RVGrHandler.h"

namespace {

// A package that keeps what it is given, or refuses it.
class TKeptPackage : public IRVDocXPackage {
 public:
  // Copies the bytes, so a test can inspect them after the caller's buffer is gone; a refused
  // entry returns false and is not kept.
  bool Add(const TRVAnsiString& FileName, const void* Content, Cardinal Size) override {
    if (Refuse) return false;
    Entries.emplace_back(FileName, std::string(static_cast<const char*>(Content), Size));
    return true;
  }
  std::vector<std::pair<std::string, std::string>> Entries;
  bool Refuse = false;
};

// An image list of colour squares.
void FillImageList(TCustomImageList& list, std::initializer_list<TColor> colors) {
  // May be called again on a list already filled: the growth test does so to go from one picture
  // to three.
  list.SetWidth(8);
  list.SetHeight(8);
  for (TColor c : colors) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(8, 8);
    b.Canvas()->Brush()->SetColor(c);
    b.Canvas()->FillRect(TRect(0, 0, 8, 8));
    list.Add(&b, nullptr);
  }
}

TEST(DocXSavingData, StartsEmpty) {
  TKeptPackage zip;
  TRVDocXSavingData d(&zip);
  EXPECT_EQ(d.CurPart, rvdocxpMain);
  for (bool flag : {d.HasNumPics, d.HasBitmaps, d.HasIcons, d.HasPng, d.CurInTextBox, d.SavePageBreakBeforePara,
                    d.CallProgress})
    EXPECT_FALSE(flag);
  for (Integer n : {d.BookmarkIndex, d.ImageIndex, d.DrawingIndex, d.BreakIndex, d.NoteBookmarkIndex,
                    d.FootnoteIndex, d.EndnoteIndex})
    EXPECT_EQ(n, 0);
  ASSERT_TRUE(d.ListOverrideOffsetsList1 && d.ListOverrideOffsetsList2);
  EXPECT_EQ(d.ListOverrideOffsetsList1->Count(), 0);
  EXPECT_FALSE(d.FootnotesStream || d.EndnotesStream);
  EXPECT_TRUE(d.SectProps.empty());
  // Catalogs are made on request, one per part.
  TRVDocXRelationCatalog* main = d.GetCatalogs(rvdocxpMain);
  EXPECT_EQ(d.GetCatalogs(rvdocxpMain), main);
  EXPECT_EQ(d.CurCatalog(), main);
  // CurCatalog follows this field, so changing it is enough to select another part's catalog.
  d.CurPart = rvdocxpFooterEven;
  EXPECT_NE(d.CurCatalog(), main);
  EXPECT_EQ(d.CurCatalog(), d.GetCatalogs(rvdocxpFooterEven));
  EXPECT_FALSE(d.HasImageListImagesFor(rvdocxpMain));
}

TEST(DocXSavingData, ACatalogCountsOnceAListWasRead) {
  TRVDocXRelationCatalog c;
  EXPECT_TRUE(c.IsEmpty());
  // The order of these checks matters: merely asking for Images turns IsEmpty to false, though the
  // list holds nothing.
  EXPECT_EQ(c.Images()->Count(), 0);
  EXPECT_FALSE(c.IsEmpty());
  TRVDocXRelationCatalog h;
  h.Hyperlinks()->Add(u"http://example.com/");
  EXPECT_FALSE(h.IsEmpty());
  EXPECT_EQ(h.Hyperlinks(), h.Hyperlinks());
}

TEST(DocXSavingData, PartsSetsAreSixteenBitValues) {
  TRVDocXPartsList l;
  l.Add(0);
  l.Add(0);
  l.IncludePart(1, rvdocxpMain);
  l.IncludePart(1, rvdocxpFooterEven);
  l.IncludePart(1, rvdocxpMain);
  // Bit 0 stands for the main part and bit 9 for the even footer: 1 + 0x200 is 0x201. Including
  // the main part twice changes nothing.
  EXPECT_EQ(l.Get(1), 0x201);
  EXPECT_TRUE(l.GetItems(0).Empty());
  EXPECT_TRUE(l.GetItems(1).Contains(rvdocxpFooterEven));
  EXPECT_FALSE(l.GetItems(1).Contains(rvdocxpNumbering));
  l.SetItems(0, {rvdocxpNumbering, rvdocxpHeader1});
  // 0x42 is bits 1 and 6, one for each of the two parts.
  EXPECT_EQ(l.Get(0), 0x42);
}

TEST(DocXSavingData, AnImageListPictureIsStoredOnceForAllParts) {
  TCustomImageList list;
  FillImageList(list, {clRed, clBlue});
  TKeptPackage zip;
  TRVDocXSavingData d(&zip);
  TRVAnsiString file, rel;
  // The names are built from two numbers, the entry made for the image list and the picture's
  // index in that list: entry 0 and picture 1 give bullet0_1 and prId0_1.
  d.AddImageListImage(&list, 1, file, rel);
  EXPECT_EQ(file, "bullet0_1.png");
  EXPECT_EQ(rel, "prId0_1");
  d.CurPart = rvdocxpNumbering;
  // A second part using the same picture gets the same names and stores nothing more, but it is
  // recorded as a user, which the HasImageListImagesFor checks below rely on.
  d.AddImageListImage(&list, 1, file, rel);
  EXPECT_EQ(file, "bullet0_1.png");
  EXPECT_EQ(rel, "prId0_1");
  ASSERT_EQ(zip.Entries.size(), 1u);
  EXPECT_EQ(zip.Entries[0].first, "word/media/bullet0_1.png");
  EXPECT_EQ(zip.Entries[0].second.substr(0, 4), "\x89PNG");
  EXPECT_TRUE(d.HasPng);
  EXPECT_FALSE(d.HasIcons || d.HasBitmaps);
  EXPECT_TRUE(d.HasImageListImagesFor(rvdocxpMain));
  EXPECT_TRUE(d.HasImageListImagesFor(rvdocxpNumbering));
  EXPECT_FALSE(d.HasImageListImagesFor(rvdocxpFootnotes));
  ASSERT_EQ(d.ImageLists()->Count(), 1);
  auto* entry = static_cast<TRVDocXImageListItem*>(d.ImageLists()->Get(0));
  EXPECT_EQ(entry->ImageList, &list);
  EXPECT_EQ(entry->PicsType, rvdxilptPng);
  // Picture 0 was never asked for, so no part is recorded for it.
  EXPECT_TRUE(entry->SavedIndices->GetItems(0).Empty());

  // No picture there: nothing stored, nothing given.
  for (Integer index : {-1, 2}) {
    // Both strings are filled first to prove that a failed request empties them rather than
    // leaving an earlier picture's names. Index 2 is one past the two pictures.
    file = rel = "old";
    d.AddImageListImage(&list, index, file, rel);
    EXPECT_EQ(file + rel, "");
  }
  d.AddImageListImage(nullptr, 0, file, rel);
  EXPECT_EQ(file + rel, "");
  EXPECT_EQ(zip.Entries.size(), 1u);
}

// Without a PNG class an icon cannot become PNG: the main part stores the icon, the numbering part
// (which takes no icons) the bitmap, as a separate entry.
TEST(DocXSavingData, AnIconThatCannotBecomePNG) {
  TRVGraphicHandler* handler = RVGraphicHandler();
  const TGraphicClass png = handler->GetGraphicClassByType(rvgtPNG);
  handler->SetDefaultGraphicClass(rvgtPNG, nullptr);
  TCustomImageList list;
  FillImageList(list, {clGreen});
  TKeptPackage zip;
  TRVDocXSavingData d(&zip);
  TRVAnsiString mainFile, mainRel, numFile, numRel;
  d.AddImageListImage(&list, 0, mainFile, mainRel);
  d.CurPart = rvdocxpNumbering;
  d.AddImageListImage(&list, 0, numFile, numRel);
  // Put back before the checks, since a failing ASSERT leaves the function at once and would skip
  // this line, with the handler still lacking its PNG class.
  handler->SetDefaultGraphicClass(rvgtPNG, png);
  EXPECT_EQ(mainFile, "bullet0_0.ico");
  EXPECT_EQ(mainRel, "prId0_0");
  EXPECT_EQ(numFile, "bullet1_0.bmp");
  EXPECT_EQ(numRel, "prId1_0");
  EXPECT_TRUE(d.HasIcons && d.HasBitmaps);
  EXPECT_FALSE(d.HasPng);
  ASSERT_EQ(zip.Entries.size(), 2u);
  EXPECT_EQ(zip.Entries[0].first, "word/media/bullet0_0.ico");
  // The length is given because the literal contains zeros and would otherwise end at its first
  // byte. The four bytes are an icon file's reserved word, 0, and its type, 1.
  EXPECT_EQ(zip.Entries[0].second.substr(0, 4), std::string("\0\0\1\0", 4));
  EXPECT_EQ(zip.Entries[1].first, "word/media/bullet1_0.bmp");
  EXPECT_EQ(zip.Entries[1].second.substr(0, 2), "BM");
  // Each form's entry names only the part that uses it.
  auto* icons = static_cast<TRVDocXImageListItem*>(d.ImageLists()->Get(0));
  auto* bitmaps = static_cast<TRVDocXImageListItem*>(d.ImageLists()->Get(1));
  EXPECT_EQ(icons->PicsType, rvdxilptIcon);
  EXPECT_EQ(bitmaps->PicsType, rvdxilptBitmap);
  EXPECT_EQ(icons->SavedIndices->GetItems(0).Bits(), TRVDocXParts{rvdocxpMain}.Bits());
  EXPECT_EQ(bitmaps->SavedIndices->GetItems(0).Bits(), TRVDocXParts{rvdocxpNumbering}.Bits());
}

TEST(DocXSavingData, MarkingFollowsAnImageListThatGrew) {
  TCustomImageList list;
  FillImageList(list, {clRed});
  TKeptPackage zip;
  TRVDocXSavingData d(&zip);
  bool isNew = false;
  // The result is the number of the image list's entry; isNew tells whether this picture was still
  // unmarked in it.
  EXPECT_EQ(d.MarkImageListImage(&list, 0, rvdxilptPng, isNew), 0);
  EXPECT_TRUE(isNew);
  // The list grows after its entry was made, so the entry has to take in index 2 and ends with
  // three sets.
  FillImageList(list, {clBlue, clGreen});
  EXPECT_EQ(d.MarkImageListImage(&list, 2, rvdxilptPng, isNew), 0);
  EXPECT_TRUE(isNew);
  d.CurPart = rvdocxpHeader;
  // Another part marks the same picture: it is not new, yet the header joins the main part in its
  // set.
  EXPECT_EQ(d.MarkImageListImage(&list, 2, rvdxilptPng, isNew), 0);
  EXPECT_FALSE(isNew);
  // Another form of the same list is another entry.
  EXPECT_EQ(d.MarkImageListImage(&list, 2, rvdxilptBitmap, isNew), 1);
  EXPECT_TRUE(isNew);
  auto* entry = static_cast<TRVDocXImageListItem*>(d.ImageLists()->Get(0));
  EXPECT_EQ(entry->SavedIndices->Count(), 3);
  EXPECT_EQ(entry->SavedIndices->GetItems(2).Bits(), TRVDocXParts({rvdocxpMain, rvdocxpHeader}).Bits());
  EXPECT_TRUE(d.HasImageListImagesFor(rvdocxpHeader));
}

TEST(DocXSavingData, ARefusedPictureRaises) {
  TKeptPackage zip;
  TRVDocXSavingData d(&zip);
  TBitmap bmp;
  bmp.SetSize(2, 2);
  d.AddGraphic(&bmp, "img1.bmp");
  ASSERT_EQ(zip.Entries.size(), 1u);
  EXPECT_EQ(zip.Entries[0].first, "word/media/img1.bmp");
  TMemoryStream native;
  bmp.SaveToStream(&native);
  // The entry must equal what the bitmap itself writes. Comparing inside EXPECT_TRUE keeps a
  // failure from printing the raw bytes.
  EXPECT_TRUE(zip.Entries[0].second == native.Bytes());
  zip.Refuse = true;
  try {
    d.AddGraphic(&bmp, "img2.bmp");
    // Reached only when nothing was thrown; without it the test would pass silently in that case.
    ADD_FAILURE() << "no exception";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Error while saving image to DocX");
  }
  // An image-list picture goes the same way.
  TCustomImageList list;
  FillImageList(list, {clRed});
  TRVAnsiString file, rel;
  EXPECT_THROW(d.AddImageListImage(&list, 0, file, rel), EVazeVedaError);
}

}  // namespace
