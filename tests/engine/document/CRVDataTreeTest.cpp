// Item access and the document-wide operations: offsets, index checks, hyperlink targets, file
// names, directions, hidden markers, rotation across nested documents, style resolution and
// the unused-styles pass.
#include <gtest/gtest.h>

#include <fstream>

#include "DocTestKinds.h"
#include "RVBreakItem.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVLayoutServices.h"
#include "RVParaInfo.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"

namespace {

class CRVDataTreeTest : public testing::Test {
 protected:
  // Registers the class behind style -1 before a test adds items, so that AddBreak creates break
  // items whose width, line style and colour can be read back.
  CRVDataTreeTest() { RVSetBuiltInItemClass(-1, TRVBreakItemInfo::StaticClass()); }
  TRVStyle style;
  TTestRVData doc{&style};
};

TEST_F(CRVDataTreeTest, OffsetsAndLengths) {
  doc.AddNL(u"abc", 0, 0);
  doc.AddNL(u"", 0, 0);
  doc.AddBreak();
  // Text offsets start at 1, so the end of "abc" is 3 + 1 = 4 and an empty text item starts and
  // ends at 1. An item that is not text runs from 0 to 1.
  EXPECT_EQ(doc.GetOffsAfterItem(0), 4);
  EXPECT_EQ(doc.GetOffsAfterItem(1), 1);
  EXPECT_EQ(doc.GetOffsAfterItem(2), 1);
  EXPECT_EQ(doc.GetOffsBeforeItem(0), 1);
  EXPECT_EQ(doc.GetOffsBeforeItem(2), 0);
  EXPECT_EQ(doc.GetItemLength(1), 0);
  // An empty text item whose style has an empty width is treated as one character wide: its length
  // goes from 0 to 1 and its end offset from 1 to 2.
  style.TextStyles()->GetItem(0)->SetEmptyWidth(5);
  EXPECT_EQ(doc.GetOffsAfterItem(1), 2);
  EXPECT_EQ(doc.GetItemLength(1), 1);
  EXPECT_TRUE(doc.IsWideEmptyTextItem(1));
  EXPECT_FALSE(doc.IsEmpty());
}

TEST_F(CRVDataTreeTest, IndexChecksAndClassChecks) {
  doc.AddNL(u"a", 0, 0);
  // Reading a style or text with a bad index raises the list's own error, while the page break
  // setter below raises the document's error with its own message.
  EXPECT_THROW(doc.GetItemStyle(1), EListError);
  EXPECT_THROW(doc.GetItemTextW(-1), EListError);
  try {
    doc.SetPageBreaksBeforeItems(3, true);
    FAIL();
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Item index is out of bounds");
  }
  TRVStyleLength w;
  TRVBreakStyle bs;
  TColor c;
  TRVTag tag;
  try {
    // Item 0 exists but is text, so the failure concerns the kind of item and not its index.
    doc.GetBreakInfo(0, w, bs, c, tag);
    FAIL();
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Can't get or set this kind of information for this item");
  }
  EXPECT_THROW(doc.GetItemVAlign(0), EVazeVedaError);
  doc.AddBreakEx(2, rvbsDashed, clRed);
  EXPECT_THROW(doc.SetItemVAlign(1, rvvaMiddle), EVazeVedaError);
  doc.GetBreakInfo(1, w, bs, c, tag);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(bs, rvbsDashed);
  EXPECT_EQ(c, clRed);
}

TEST_F(CRVDataTreeTest, PageBreakGoesToTheMarker) {
  // The registration outlives the document, so the test sets it back to nullptr at the end.
  RVSetBuiltInItemClass(-11, TTestMarkerItem::StaticClass());
  doc.AddNL(u"before", 0, 0);
  doc.AddItem(u"", RVCreateItemByStyleNo(-11, &doc));
  doc.AddNL(u"item", 0, -1);
  // Item 2 continues the paragraph that the marker at index 1 starts, so the page break is stored
  // on the marker.
  doc.SetPageBreaksBeforeItems(2, true);
  EXPECT_TRUE(doc.GetPageBreaksBeforeItems(1));
  EXPECT_FALSE(doc.GetPageBreaksBeforeItems(2));
  // Any item of the paragraph can be named, not just the marker. Removing the marker moves "item"
  // to index 1, and it must take over both the paragraph start and the page break.
  doc.RemoveListMarker(2);
  ASSERT_EQ(doc.ItemCount(), 2);
  EXPECT_TRUE(doc.IsParaStart(1));
  EXPECT_TRUE(doc.GetPageBreaksBeforeItems(1));
  RVSetBuiltInItemClass(-11, nullptr);
}

TEST_F(CRVDataTreeTest, CodePagesOfStyles) {
  style.TextStyles()->GetItem(1)->SetCharset(161);  // Greek
  style.TextStyles()->GetItem(2)->SetCharset(2);    // symbol
  style.SetDefCodePage(1252);
  doc.AddNL(u"\u03B1\u03B2", 1, 0);
  doc.AddNL(u"\uF041", 2, 0);
  doc.AddBreak();
  EXPECT_EQ(doc.GetStyleCodePage(1), 1253u);
  EXPECT_EQ(doc.GetStyleCodePage(0), 1252u);  // DEFAULT_CHARSET: the sheet's code page
  EXPECT_EQ(doc.GetStyleCodePage(-1), 1252u);
  // Alpha and beta are 0xE1 and 0xE2 in code page 1253, which follows from the Greek charset of
  // style 1.
  EXPECT_EQ(doc.GetItemTextA(0), "\xE1\xE2");
  EXPECT_TRUE(doc.IsSymbolCharset(1));
  EXPECT_FALSE(doc.IsSymbolCharset(2));
  // Symbol characters lie at U+F000 plus the font's code, so U+F041 comes back as 0x41, "A".
  EXPECT_EQ(doc.GetItemTextExA(1, 0), "A");  // the symbol font's own code
  // The reverse direction: byte 0xE3 is decoded with the item's own code page and becomes gamma.
  doc.SetItemTextA(0, "\xE3");
  EXPECT_EQ(doc.GetItemTextW(0), u"\u03B3");
  // A document without a style sheet has nothing to take a code page from and answers 0.
  TTestRVData bare;
  EXPECT_EQ(bare.GetStyleCodePage(3), 0u);
}

TEST_F(CRVDataTreeTest, SplitHyperlinkTarget) {
  struct Case {
    const char16_t *in, *target, *anchor;
  };
  // The last # separates the anchor, so "a#b.htm#x" gives "a#b.htm" and "x". A leading # leaves
  // the target empty, and a trailing one is removed with an empty anchor. "a#b" stays whole.
  for (Case c : {Case{u"a#b.htm#x", u"a#b.htm", u"x"}, Case{u"#top", u"", u"top"}, Case{u"page.htm", u"page.htm", u""},
                 Case{u"p.htm#", u"p.htm", u""}, Case{u"a#b", u"a#b", u""}}) {
    // The anchor starts as junk, so an empty result proves that it was overwritten.
    UnicodeString t = c.in, a = u"junk";
    RVSplitHyperlinkTarget(t, a);
    EXPECT_EQ(t, c.target) << UTF8Encode(c.in);
    EXPECT_EQ(a, c.anchor) << UTF8Encode(c.in);
  }
}

TEST_F(CRVDataTreeTest, NextFileNameStops) {
  // mkdtemp writes the generated name into this buffer, so it must be a writable array.
  char dirTemplate[] = "/tmp/rvfnXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  UnicodeString dir = UTF8ToUnicode(std::string(dirTemplate) + "/");
  // The number goes in as the last one used and comes back as the one chosen: the search begins at
  // no + 1.
  Integer no = 0;
  EXPECT_EQ(doc.GetNextFileName(u"img", dir, u".jpg", no, false), dir + u"img1.jpg");
  EXPECT_EQ(no, 1);
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // next search, which then skips to 2.
  std::ofstream(std::string(dirTemplate) + "/img1.jpg") << "x";
  no = 0;
  EXPECT_EQ(doc.GetNextFileName(u"img", dir, u".jpg", no, false), dir + u"img2.jpg");
  // Replacing files: an existing writable file is usable, and a missing one too.
  no = 0;
  EXPECT_EQ(doc.GetNextFileName(u"img", dir, u".jpg", no, true), dir + u"img1.jpg");
  // Starting at 5 gives img6.jpg, which does not exist; with replacing allowed a missing file is
  // accepted like an existing one.
  no = 5;
  EXPECT_EQ(doc.GetNextFileName(u"img", dir, u".jpg", no, true), dir + u"img6.jpg");
  // An absolute prefix ignores the path.
  no = 0;
  EXPECT_EQ(doc.GetNextFileName(dir + u"pic", u"/elsewhere/", u".png", no, false), dir + u"pic1.png");
  // rmdir removes just empty directories, so the file goes first.
  std::remove((std::string(dirTemplate) + "/img1.jpg").c_str());
  rmdir(dirTemplate);
}

TEST_F(CRVDataTreeTest, ObjectIdsForSaving) {
  TRVObjectExportProperties p;
  try {
    doc.GetObjectPropertiesForSaving(0, rvsfDocX, p);
    // The properties are left at their defaults, without an integer identifier. Saving as DocX
    // requires one, while the same defaults are accepted for RTF.
    FAIL();
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Integer identifier is expected");
  }
  TRVObjectExportProperties rtf;
  EXPECT_NO_THROW(doc.GetObjectPropertiesForSaving(0, rvsfRTF, rtf));
}

TEST_F(CRVDataTreeTest, MixedDirectionRun) {
  doc.AddNL(u"abc \u05D0\u05D1", 0, 0);
  TRVBiDiMode start, ending;
  // With no direction set in the style, the text decides: it begins with Latin letters and ends
  // with Hebrew ones, so the two ends differ.
  doc.GetItemBiDiModeEx(0, start, ending);
  EXPECT_EQ(start, rvbdLeftToRight);
  EXPECT_EQ(ending, rvbdRightToLeft);
  // A direction set in the text style takes precedence over the characters, so both ends become
  // right to left.
  style.TextStyles()->GetItem(0)->SetBiDiMode(rvbdRightToLeft);
  doc.GetItemBiDiModeEx(0, start, ending);
  EXPECT_EQ(start, rvbdRightToLeft);
  EXPECT_EQ(ending, rvbdRightToLeft);
}

TEST_F(CRVDataTreeTest, MarkerBeforeOnlyHiddenTextIsHidden) {
  RVSetBuiltInItemClass(-11, TTestMarkerItem::StaticClass());
  style.TextStyles()->Add();
  // Add appends, so the new style has the last index.
  Integer hidden = style.TextStyles()->Count() - 1;
  TRVTextOptions o;
  o.Include(rvteoHidden);
  style.TextStyles()->GetItem(hidden)->SetOptions(o);
  auto marker = RVCreateItemByStyleNo(-11, &doc);
  doc.AddItem(u"", std::move(marker));
  doc.AddNL(u"secret", hidden, -1);
  EXPECT_TRUE(doc.IsHiddenItem(1));
  // The marker is hidden although its own style is not: the rest of its paragraph is hidden text.
  // One visible item in the paragraph, added next, makes it visible again.
  EXPECT_TRUE(doc.IsHiddenItem(0));
  doc.AddNL(u"shown", 0, -1);
  EXPECT_FALSE(doc.IsHiddenItem(0));
  EXPECT_EQ(doc.GetFirstParaItem(2), 0);
  RVSetBuiltInItemClass(-11, nullptr);
}

// A document inside an item of a parent document, rotated as a text box or cell may be.
class TSubDoc : public TTestRVData {
 public:
  // Parent is a plain reference to a document that must outlive this one, and itemNo is the index
  // of the parent's item holding it.
  TSubDoc(TRVStyle* s, TCustomRVData* parent, Integer itemNo, TRVDocRotation r)
      : TTestRVData(s), Parent(parent), ItemNo(itemNo), Rotation(r) {}
  TCustomRVData* GetParentData() override { return Parent; }
  TCustomRVData* GetAbsoluteParentData() override { return Parent; }
  // Climbs through the parents until one has none, so nesting may be of any depth and a top
  // document is its own root.
  TCustomRVData* GetRootData() override { return Parent ? Parent->GetRootData() : this; }
  TCustomRVData* GetAbsoluteRootData() override { return Parent ? Parent->GetAbsoluteRootData() : this; }
  // Reports -1 for a top document. The location is emptied because these tests place one document
  // in an item at most.
  void GetParentInfo(Integer& n, std::unique_ptr<TRVStoreSubRVData>& loc) override {
    n = Parent ? ItemNo : -1;
    loc.reset();
  }
  TRVDocRotation GetRotation() override { return Rotation; }
  TCustomRVData* Parent;
  Integer ItemNo;
  TRVDocRotation Rotation;
};

TEST_F(CRVDataTreeTest, RotationSumsAcrossNestedDocuments) {
  TSubDoc root(&style, nullptr, -1, rvrotNone);
  TSubDoc box(&style, &root, 0, rvrot180);
  TSubDoc inner(&style, &box, 0, rvrot270);
  // The angles add up over the ancestors and wrap at a full turn: 270 + 180 + 0 = 450, which is
  // 90.
  EXPECT_EQ(inner.GetRealRotation(true), rvrot90);
  EXPECT_EQ(inner.GetRealRotation(false), rvrot270);  // a document with a parent: its own
  EXPECT_TRUE(inner.IsReallyVerticalText());
  EXPECT_TRUE(inner.IsVerticalText());
  EXPECT_TRUE(inner.IsRotationUsed());
  EXPECT_FALSE(root.IsRotationUsed());
  TSubDoc half(&style, &box, 0, rvrot180);
  // 180 inside 180 makes 360, so the text ends up upright.
  EXPECT_EQ(half.GetRealRotation(true), rvrotNone);
}

TEST_F(CRVDataTreeTest, ComparePositionsAcrossDocuments) {
  TSubDoc root(&style, nullptr, -1, rvrotNone);
  root.AddNL(u"a", 0, 0);
  root.AddNL(u"b", 0, 0);
  root.AddNL(u"c", 0, 0);
  TSubDoc cell(&style, &root, 1, rvrotNone);
  cell.AddNL(u"x", 0, 0);
  // The cell sits in item 1 of root, so its content sorts between items 0 and 2.
  EXPECT_LT(root.CompareItemPositions(0, &cell, 0), 0);
  EXPECT_GT(root.CompareItemPositions(2, &cell, 0), 0);
  EXPECT_LT(root.CompareItemPositions(1, &cell, 0), 0);  // the item itself comes before its inside
  EXPECT_GT(cell.CompareItemPositions(0, &root, 1), 0);
  EXPECT_EQ(root.CompareItemPositions(2, &root, 2), 0);
  TSubDoc stranger(&style, nullptr, -1, rvrotNone);
  // The two documents have no common root, so there is no order to report and the call raises an
  // error.
  EXPECT_THROW(stranger.CompareItemPositions(0, &root, 0), EVazeVedaError);
  // The item of the outermost document that holds the cell, not an index within the cell.
  EXPECT_EQ(cell.GetAbsoluteRootItemNo(0), 1);
}

TEST_F(CRVDataTreeTest, EnumItemsExRevisitsAfterDeletion) {
  for (const char16_t* s : {u"a", u"b", u"c"}) doc.AddNL(s, 0, 0);
  std::u16string seen;
  doc.EnumItemsEx(
      [&](TCustomRVData* d, Integer& n, Integer, bool&, bool&, bool& deleted) {
        seen += d->GetItemTextW(n);
        if (d->GetItemTextW(n) == u"a") {
          // Deleting item 0 moves "b" into its place. Setting deleted tells the enumeration to
          // visit the same index again; otherwise "b" would be skipped.
          d->DeleteItems(n, 1);
          deleted = true;
        }
      },
      0, 0);
  EXPECT_EQ(seen, u"abc");
  std::u16string all;
  doc.EnumItems(
      [&](TCustomRVData* d, Integer n, Integer, const UnicodeString&, bool& cont) {
        all += d->GetItemTextW(n);
        // False for each real index, so the enumeration stops after the first item, which is "b"
        // now that "a" has gone.
        cont = n < 0;
      },
      0, u"");
  EXPECT_EQ(all, u"b");
}

TEST_F(CRVDataTreeTest, StyleFromTemplateIsWrittenBack) {
  TRVDataRootProperties props(nullptr);
  props.UseStyleTemplates = true;
  doc.RootProps = &props;
  TRVStyleTemplateCollection* templates = style.StyleTemplates();
  auto* t = static_cast<TRVStyleTemplate*>(templates->Add());
  t->SetName(u"Body");
  // Paragraph style 1 now refers to the template, so text in it can no longer use text style 0
  // unchanged.
  style.ParaStyles()->GetItem(1)->SetStyleTemplateId(t->Id());
  doc.AddNL(u"x", 0, 1);
  Integer before = style.TextStyles()->Count();
  // Reading the style has a side effect: no existing text style fits the template, so one is added
  // and its index is stored in the item. Later reads find it and add nothing.
  Integer resolved = doc.GetItemStyle(0);
  EXPECT_NE(resolved, 0);
  EXPECT_EQ(doc.Items()->At(0)->StyleNo, resolved);  // the re-resolved style is kept
  EXPECT_EQ(style.TextStyles()->GetItem(resolved)->ParaStyleTemplateId(), t->Id());
  EXPECT_EQ(style.TextStyles()->Count(), before + 1);
  EXPECT_EQ(doc.GetItemStyle(0), resolved);  // stable
  EXPECT_EQ(style.TextStyles()->Count(), before + 1);
  // MaxInt is resolved through the paragraph and never written back.
  doc.AddNL(u"y", -1, 0);
  // Style -1 is stored as MaxInt, and paragraph style 0 resolves it to text style 0. The item must
  // keep MaxInt so that it goes on following its paragraph.
  EXPECT_EQ(doc.GetItemStyle(1), 0);
  EXPECT_EQ(doc.Items()->At(1)->StyleNo, MaxInt);
}

TEST_F(CRVDataTreeTest, DeleteUnusedStylesFollowsReferences) {
  // Text styles: 0..5 standard by default; add three non-standard ones: 6 used, 7 named as the
  // next style of 6, 8 unused.
  for (int i = 0; i < 3; ++i) {
    style.TextStyles()->Add();
    style.TextStyles()->GetItem(style.TextStyles()->Count() - 1)->SetStandard(false);
  }
  // Nothing in the document uses style 7; this reference alone keeps it.
  style.TextStyles()->GetItem(6)->SetNextStyleNo(7);
  style.TextStyles()->GetItem(7)->SetBaseStyleNo(42);  // outside the collection: cut
  style.TextStyles()->GetItem(8)->SetFontName(u"Gone");
  style.TextStyles()->GetItem(7)->SetFontName(u"Next");
  doc.AddNL(u"a", 6, 0);
  doc.DeleteUnusedStyles(true, false, false);
  // Nine styles become eight: just 8 goes, while the standard ones stay although the document does
  // not use them. The check is fatal because the lines below read index 7.
  ASSERT_EQ(style.TextStyles()->Count(), 8);
  EXPECT_EQ(style.TextStyles()->GetItem(7)->FontName(), u"Next");
  EXPECT_EQ(style.TextStyles()->GetItem(7)->BaseStyleNo(), -1);
  EXPECT_EQ(style.TextStyles()->GetItem(6)->NextStyleNo(), 7);
  EXPECT_EQ(doc.Items()->At(0)->StyleNo, 6);
}

TEST_F(CRVDataTreeTest, DeleteUnusedParaStylesKeepsWhatUsedOnesName) {
  // Paragraph styles 2 (used) -> next 3 -> base 4; 5 unused; 3's default text style 7 survives
  // the text pass, 8 does not; the sheet's default Unicode style (9) moves down with the rest.
  Integer firstPara = style.ParaStyles()->Count();
  // Marked non-standard because the pass keeps unused standard styles.
  for (int i = 0; i < 4; ++i) style.ParaStyles()->Add()->SetStandard(false);
  Integer p2 = firstPara, p3 = firstPara + 1, p4 = firstPara + 2;
  style.ParaStyles()->GetItem(p2)->SetNextParaNo(p3);
  style.ParaStyles()->GetItem(p3)->SetBaseStyleNo(p4);
  Integer firstText = style.TextStyles()->Count();
  for (int i = 0; i < 4; ++i) {
    style.TextStyles()->Add();
    style.TextStyles()->GetItem(firstText + i)->SetStandard(false);
  }
  // No item uses p3 or this text style: p3 survives as the next style of p2, and the text style
  // survives through p3.
  style.ParaStyles()->GetItem(p3)->SetDefStyleNo(firstText + 1);
  style.SetDefUnicodeStyle(firstText + 3);
  doc.AddNL(u"a", 0, p2);
  doc.DeleteUnusedStyles(true, true, false);
  // Three of the four added styles remain. The unused one was the last, so p2, p3 and p4 keep
  // their numbers.
  EXPECT_EQ(style.ParaStyles()->Count(), firstPara + 3);
  EXPECT_EQ(style.ParaStyles()->GetItem(p2)->NextParaNo(), p3);
  EXPECT_EQ(style.ParaStyles()->GetItem(p3)->BaseStyleNo(), p4);
  // Text: firstText and firstText + 2 unused, firstText + 1 and + 3 kept.
  EXPECT_EQ(style.TextStyles()->Count(), firstText + 2);
  // A reference drops by the number of styles deleted below it: firstText + 1 loses one, and
  // firstText + 3 below loses two.
  EXPECT_EQ(style.ParaStyles()->GetItem(p3)->DefStyleNo(), firstText);
  EXPECT_EQ(style.DefUnicodeStyle(), firstText + 1);
  EXPECT_EQ(doc.Items()->At(0)->ParaNo, p2);
}

TEST_F(CRVDataTreeTest, PrintFieldListInDocumentOrder) {
  class TPrintField : public TCustomRVItemInfo {
   public:
    using TCustomRVItemInfo::TCustomRVItemInfo;
    // Only the print-field property is forced to true; the others keep the base class's answer.
    bool GetBoolValue(TRVItemBoolProperty p) const override {
      return p == rvbpIsPrintField || TCustomRVItemInfo::GetBoolValue(p);
    }
  };
  class TRootDoc : public TTestRVData {
   public:
    using TTestRVData::TTestRVData;
    // The list is made on first demand, and only when create is true, so a plain query on a
    // document without fields returns null.
    TList* GetPrintFieldList(bool create) override {
      if (!List && create) List = std::make_unique<TList>();
      return List.get();
    }
    void DestroyPrintFieldList() override { List.reset(); }
    std::unique_ptr<TList> List;
  } root(&style);
  auto f = std::make_unique<TPrintField>(&root);
  f->StyleNo = -208;
  // Taken before the move below, which leaves f empty.
  TCustomRVItemInfo* field = f.get();
  root.AddItem(u"", std::move(f));
  // Adding the item was enough to create the list and enter the field in it; no separate call is
  // needed.
  ASSERT_TRUE(root.List);
  EXPECT_EQ(root.List->Count(), 1);
  EXPECT_EQ(root.List->Get(0), field);
  root.DeleteItems(0, 1);
  EXPECT_FALSE(root.List);  // emptied lists are destroyed
}

TEST_F(CRVDataTreeTest, ScreenColoursFollowTheHostOrTheThemes) {
  TRVDataRootProperties props(nullptr);
  doc.RootProps = &props;
  EXPECT_EQ(doc.GetScreenColorMode(), rvcmColor);
  EXPECT_EQ(doc.GetActualColor(clRed), clRed);
  props.UseVCLThemes = true;
  EXPECT_EQ(doc.GetScreenColorMode(), rvcmVCLThemeColor);
  struct THost : IRVVudizOderEzuvInterface {
    bool IsOnCopyAssigned() override { return false; }
    bool IsOnReadHyperlinkAssigned() override { return false; }
    bool IsOnWriteHyperlinkAssigned() override { return false; }
    bool IsOnReadMergeFieldAssigned() override { return false; }
    TRVColorMode GetColorMode() override { return rvcmGrayScale; }
  } host;
  class THostDoc : public TTestRVData {
   public:
    using TTestRVData::TTestRVData;
    IRVVudizOderEzuvInterface* GetVudizOderEzuvInterface() override { return Host; }
    IRVVudizOderEzuvInterface* Host = nullptr;
  } hd(&style);
  hd.RootProps = &props;
  // The theme setting is still on, so the greyscale result shows that a host's colour mode takes
  // precedence over it.
  hd.Host = &host;
  EXPECT_EQ(hd.GetScreenColorMode(), rvcmGrayScale);
  EXPECT_EQ(hd.GetActualColor(clRed), RVGetColorForMode(nullptr, clRed, rvcmGrayScale));
  // Red has to change in greyscale; without this check a conversion that did nothing would pass.
  EXPECT_NE(hd.GetActualColor(clRed), clRed);
}

TEST_F(CRVDataTreeTest, CharOffsetsKeepSurrogatePairsAndCombiningSequences) {
  std::u16string s = u"a\U0001F600b";
  // Offsets count UTF-16 units from 1: "a" is at 1, the surrogate pair fills 2 and 3, and "b" is
  // at 4. Stepping from 2 therefore goes to 4.
  EXPECT_EQ(TCustomRVData::GetNextCharOffs(s, 1), 2);
  EXPECT_EQ(TCustomRVData::GetNextCharOffs(s, 2), 4);
  EXPECT_EQ(TCustomRVData::GetPrevCharOffs(s, 4), 2);
  // Stepping back from the first position stays there.
  EXPECT_EQ(TCustomRVData::GetPrevCharOffs(s, 1), 1);
  // A letter with two marks is one character, from its start or from inside it.
  s = u"x\u0323\u0307y";
  EXPECT_EQ(TCustomRVData::GetNextCharOffs(s, 1), 4);
  // Starting at a mark inside the sequence still leads to its end at 4, and stepping back from 4
  // goes over both marks to the letter at 1.
  EXPECT_EQ(TCustomRVData::GetNextCharOffs(s, 2), 4);
  EXPECT_EQ(TCustomRVData::GetPrevCharOffs(s, 4), 1);
  EXPECT_EQ(TCustomRVData::GetPrevCharOffs(s, 5), 4);
  // A null character counts as an ordinary character and does not end the text, so the step from 2
  // goes to 3.
  EXPECT_EQ(TCustomRVData::GetNextCharOffs(std::u16string(u"a\0b", 3), 2), 3);
}

}  // namespace
