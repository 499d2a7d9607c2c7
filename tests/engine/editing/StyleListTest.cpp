// Style application and list markers in the editing document. Every case runs its edit as the
// editor runs it, then checks the invariants, the layout against a fresh format, how often the
// whole document was formatted, and that Undo gives back the RVF bytes from before and Redo those
// from after. The converter of the test editor gives the style being applied.
//
// Documents are written as: " ¶ " between paragraphs, "|" between items of a line, "\"x\":n" a
// text in style n (0 omitted), "[m1]" a list marker counting 1, "#" another item.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditTestDocs.h"
#include "RVFontInfo.h"
#include "RVTabItem.h"

namespace {

// Builds small documents, runs one edit on each and compares the outcome with a text form of the
// expected document. Most tests are tables of TCase: RunCases resets the editor, calls Build,
// hands Edit to Run and compares the TOutcome, and then calls Check for what the text form leaves
// out. Run takes its snapshots before it undoes and redoes the edit, so Check sees a document that
// has been through both. The fixture's constructor adds the styles these constants number, so its
// order of additions and the constants must change together.
enum : Integer { tsSplitProtect = 7, tsJump, tsStickingStyle };
// Holds only while PrepareEditStyle leaves six paragraph styles, 0 to 5: the constructor adds this
// one right after them.
enum : Integer { psStyleProtect = 6 };
// List style 0 comes from PrepareEditStyle; the constructor adds the other two in this order.
enum : Integer { lsLeveledList = 1, lsNoLevels = 2 };

// An editing document whose sticking test can fail once it has been asked a number of times.
class TFailingData : public TRVEditRVData {
 public:
  using TRVEditRVData::TRVEditRVData;
  // The number of sticking questions still answered before one throws; -1 means that none throws.
  Integer FailAfter = -1;
  bool IsSticking(Integer FirstItemNo, bool NoSound) override {
    // With 1, the first call passes and leaves 0, and the second throws and leaves -1. The failure
    // therefore happens once, and later calls work again.
    if (FailAfter >= 0 && FailAfter-- == 0) throw Exception(u"injected");
    return TRVEditRVData::IsSticking(FirstItemNo, NoSound);
  }
};

class StyleListTest : public ::testing::Test {
 public:
  // Extends the prepared styles with three text styles, one paragraph style and two list styles,
  // then puts in the data class that can fail. The data is replaced before a test adds an item, so
  // nothing is lost.
  StyleListTest() {
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    PrepareEditStyle(Style);
    const TRVProtectOptions protections[] = {TRVProtectOptions{rvprStyleSplitProtect}, TRVProtectOptions{},
                                             TRVProtectOptions{rvprSticking}};
    for (const TRVProtectOptions& p : protections) {
      TFontInfo* fi = Style.TextStyles()->Add();
      // Copied from style 0 first, so each added style differs from it only in what is set
      // afterwards.
      fi->Assign(Style.TextStyles()->GetItem(0));
      fi->SetProtection(p);
    }
    // The middle of the three has no protection, so Jump is its only difference from style 0.
    Style.TextStyles()->GetItem(tsJump)->SetJump(true);
    Style.ParaStyles()->Add()->SetOptions(TRVParaOptions{rvpaoStyleProtect});
    TRVListInfo* numbered = Style.ListStyles()->Add();
    for (Integer n = 0; n < 3; ++n) {
      TRVListLevel* level = numbered->Levels()->Add();
      level->SetListType(rvlstDecimal);
      // Gives "%0:s.", "%1:s." and "%2:s.": each level shows its own counter and a full stop.
      level->SetFormatString(u"%" + UnicodeString(1, char16_t(u'0' + n)) + u":s.");
      // Left indents of 24, 44 and 64 for the levels 0, 1 and 2.
      level->SetLeftIndent(24 + 20 * n);
    }
    Style.ListStyles()->Add();  // no levels
    Control.Data = std::make_unique<TFailingData>(&Control);
  }

  TRVStyle Style;
  TEditTestControl Control{&Style};
  // Looked up on each call, since the constructor replaces Control.Data and a stored reference
  // would point to the old object.
  TRVEditRVData& D() { return *Control.Data; }

  // ---- building
  TCustomRVItemInfo* Text(const std::u16string& s, Integer ParaNo = -1, Integer StyleNo = 0) {
    // AddNL takes the style before the paragraph, the reverse of this helper. Paragraph -1
    // continues the current paragraph; 0 or more starts a new one.
    D().AddNL(s, StyleNo, ParaNo);
    return D().GetItem(D().ItemCount() - 1);
  }
  // Adds a marker that starts a paragraph. The text after it needs rvioSameAsPrev, set by the
  // caller, to stay on the marker's line. The document owns the marker, so the pointer lasts only
  // as long as the item does.
  TRVMarkerItemInfo* Marker(Integer ListNo, Integer Level = 0, Integer ParaNo = 0, Integer StartFrom = 1,
                            bool Reset = false) {
    D().AddItem(u"", std::make_unique<TRVMarkerItemInfo>(&D(), ListNo, Level, StartFrom, Reset));
    auto* m = static_cast<TRVMarkerItemInfo*>(D().GetItem(D().ItemCount() - 1));
    m->ParaNo = ParaNo;
    return m;
  }
  // Hands the item to the document and returns it as stored there, so that a caller can still set
  // options on it.
  TCustomRVItemInfo* Add(std::unique_ptr<TCustomRVItemInfo> Item) {
    D().AddItem(u"", std::move(Item));
    return D().GetItem(D().ItemCount() - 1);
  }
  // Text offsets count from 1: Caret(0, 2) on "abc" stands between a and b. An empty text has the
  // single position 1.
  void Caret(Integer ItemNo, Integer Offs) { PlaceCaretAt(D(), ItemNo, Offs); }
  void Select(Integer A, Integer AOffs, Integer B, Integer BOffs) { SelectEditRange(D(), A, AOffs, B, BOffs); }

  // Writes items, texts and numbers only. Paragraph styles, levels, tags, checkpoints and page
  // breaks don't appear, so a case that depends on them needs a Check.
  std::string Show() {
    std::string r;
    for (Integer i = 0; i < D().ItemCount(); ++i) {
      TCustomRVItemInfo* item = D().GetItem(i);
      // A line break inside a paragraph also gives "|", because only the start of a paragraph
      // counts here.
      if (i > 0) r += D().IsParaStart(i) ? " ¶ " : "|";
      if (item->StyleNo >= 0) {
        r += "\"";
        // Each character is cut to one byte, so the test texts must stay in ASCII.
        for (Char ch : item->ItemText) r += char(ch);
        r += "\"";
        if (item->StyleNo != 0) r += ":" + std::to_string(item->StyleNo);
      } else if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(item)) {
        r += "[m" + std::to_string(m->Counter) + "]";
      } else {
        r += "#";
      }
    }
    return r;
  }

  // ---- one edit as the editor runs it
  struct TOutcome {
    // Empty when the replay finds nothing wrong; otherwise it describes what failed.
    std::string Fault;
    Int64 FullFormats = 0;
    // The growth of the undo list, so steps left by earlier cases don't count.
    Integer Steps = 0;
    // Stays rvutNone when the edit made no step.
    TRVUndoType UndoType = rvutNone;
    std::string After;  // the document right after the edit (Show)
    Integer CurTextStyleNo = -1;  // right after the edit
  };
  // Performs the edit between two readings of the counters, closes its undo sequence, notes the
  // state and only then replays it. An edit may open a sequence without closing it, as this does
  // so.
  TOutcome Run(const std::function<void()>& Edit) {
    TOutcome r;
    // Redo steps left from an earlier edit must not mix with those the replay makes.
    D().RedoList->Clear();
    const std::string before = SaveRVFText(D());
    const Integer steps = D().UndoList->Count();
    const Int64 formats = RVGetFullFormatCount();
    Edit();
    D().EndUndoSequence();
    D().UndoDest = udNone;
    // Read before the replay, whose layout check formats the whole document and would raise the
    // counter.
    r.FullFormats = RVGetFullFormatCount() - formats;
    r.Steps = D().UndoList->Count() - steps;
    // Noted now, because the replay undoes and redoes the edit and may leave other item objects
    // and another current style.
    r.After = Show();
    r.CurTextStyleNo = D().FCurTextStyleNo;
    if (r.Steps > 0) r.UndoType = D().UndoList->Newest()->UndoType;
    // Comes last, as it changes the document. It needs the number of steps to know how far to go
    // back.
    r.Fault += EditReplayFault(D(), before, r.Steps, "the edit");
    return r;
  }

  // The reformat-range records of the newest step.
  std::vector<TRVUndoReformateRange*> RangeRecords() {
    // The records belong to the undo list, so the pointers must be used before that step is undone
    // or dropped. Without a step the result is empty.
    std::vector<TRVUndoReformateRange*> r;
    if (TRVUndoInfos* step = D().UndoList->Newest())
      for (Integer i = 0; i < step->Count(); ++i)
        if (auto* rec = dynamic_cast<TRVUndoReformateRange*>(step->Get(i))) r.push_back(rec);
    return r;
  }
};

struct TCase {
  const char* Name;
  std::function<void(StyleListTest&)> Build;  // builds, formats, places the caret or selection
  std::function<void(StyleListTest&)> Edit;
  std::string Expected;
  // Optional; it runs after the replay, on top of the comparisons made for every case.
  std::function<void(StyleListTest&, const StyleListTest::TOutcome&)> Check = nullptr;
  // An edit is expected to be one undo step; a case that changes only the current style gives 0.
  Integer Steps = 1;
  // Every edit in the tables has to manage without a format of the whole document.
  Int64 FullFormats = 0;
};

void RunCases(StyleListTest& t, const std::vector<TCase>& cases, const std::function<void(StyleListTest&)>& Reset) {
  for (const TCase& c : cases) {
    // Names the case in each failure, since all rows share the same checks.
    SCOPED_TRACE(c.Name);
    // The fixture lives through the whole table, so whatever one case sets would otherwise reach
    // the next.
    Reset(t);
    c.Build(t);
    const StyleListTest::TOutcome r = t.Run([&] { c.Edit(t); });
    EXPECT_EQ(r.Fault, "");
    EXPECT_EQ(r.After, c.Expected);
    EXPECT_EQ(r.Steps, c.Steps);
    EXPECT_EQ(r.FullFormats, c.FullFormats);
    if (c.Check) c.Check(t, r);
  }
}

// Brings back the document, the options and the sticking hook. It leaves the styles and the
// converter alone, so a table that changes the converter needs a reset of its own.
void Fresh(StyleListTest& t) {
  t.D().Clear();
  t.Control.Options = RVDefaultEditorOptions;
  t.Control.StickingAfter = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Text styles

TEST_F(StyleListTest, TextConversionSplitsConvertsAndMerges) {
  // The 1 is passed to the converter, which returns it as the new style for each selected part.
  auto convertTo1 = [](StyleListTest& t) { t.D().ApplyStyleConversion_(1, rvscTextStyle, false); };
  const std::vector<TCase> cases = {
      {"the middle of one item: three items, the head keeping checkpoint and page break",
       [](StyleListTest& t) {
         // Takes the place of item 0, so the item with the page break starts a second paragraph.
         t.Text(u"x", 0);
         TCustomRVItemInfo* item = t.Text(u"abcdef", 0);
         item->IncludeOption(rvioPageBreakBefore);
         t.D().SetCheckpointInfo(1, u"", u"cp", false);
         t.Control.FormatNow();
         // Offsets 3 to 5 of "abcdef" hold "cd", so a piece remains on each side.
         t.Select(1, 3, 1, 5);
       },
       convertTo1, "\"x\" ¶ \"ab\"|\"cd\":1|\"ef\"",
       [](StyleListTest& t, const StyleListTest::TOutcome& r) {
         EXPECT_EQ(r.UndoType, rvutStyleNo);
         EXPECT_TRUE(t.D().GetItem(1)->PageBreakBefore());
         EXPECT_NE(t.D().GetItem(1)->Checkpoint(), nullptr);
         // The checkpoint stays with the head; a copy on the split-off part would mark two places.
         EXPECT_EQ(t.D().GetItem(2)->Checkpoint(), nullptr);
         EXPECT_EQ(r.CurTextStyleNo, 1);
       }},
      {"the end of an item and the start of the next",
       [](StyleListTest& t) {
         t.Text(u"abc", 0);
         t.Text(u"def", -1, 2);
         t.Control.FormatNow();
         // Covers "bc" and "de". Both become style 1 and merge into "bcde", though their texts had
         // the styles 0 and 2.
         t.Select(0, 2, 1, 3);
       },
       convertTo1, "\"a\"|\"bcde\":1|\"f\":2"},
      {"whole items: no split, equal neighbours merge",
       [](StyleListTest& t) {
         t.Text(u"ab", 0, 1);
         t.Text(u"cd", -1, 0);
         t.Text(u"ef", -1, 1);
         t.Control.FormatNow();
         // Once "cd" has style 1, all three texts are equal in style, and the joins on both its
         // sides disappear.
         t.Select(1, 1, 1, 3);
       },
       convertTo1, "\"abcdef\":1"},
      {"a backward selection stays backward",
       [](StyleListTest& t) {
         t.Text(u"abcdef", 0);
         t.Control.FormatNow();
         t.Select(0, 5, 0, 3);
       },
       convertTo1, "\"ab\"|\"cd\":1|\"ef\"",
       [](StyleListTest& t, const StyleListTest::TOutcome&) {
         // (the layout check formatted afresh: the selection is taken from the document again)
         EXPECT_EQ(t.D().GetItemStyle(1), 1);
       }},
      {"a style-split-protected item is converted whole",
       [](StyleListTest& t) {
         t.Text(u"abcdef", 0, tsSplitProtect);
         t.Control.FormatNow();
         // Only "cd" is selected, but the protection forbids a cut inside the item, so all six
         // characters change.
         t.Select(0, 3, 0, 5);
       },
       convertTo1, "\"abcdef\":1"},
      {"no selection on a text: only the current style changes",
       [](StyleListTest& t) {
         t.Text(u"abc", 0);
         t.Control.FormatNow();
         t.Caret(0, 2);
       },
       convertTo1, "\"abc\"", [](StyleListTest&, const StyleListTest::TOutcome& r) { EXPECT_EQ(r.CurTextStyleNo, 1); },
       0},
      {"no selection on an empty text item: the item changes at once",
       [](StyleListTest& t) {
         t.Text(u"abc", 0);
         t.Text(u"", 0);
         t.Control.FormatNow();
         // There is no text to select in an empty item, so the style would have nothing else to
         // hold it; the document changes and a step is recorded.
         t.Caret(1, 1);
       },
       convertTo1, "\"abc\" ¶ \"\":1",
       [](StyleListTest&, const StyleListTest::TOutcome& r) {
         EXPECT_EQ(r.UndoType, rvutStyleNo);
         EXPECT_EQ(r.CurTextStyleNo, 1);
       }},
      {"with rvoClearTagOnStyleApp the converted part loses its tag",
       [](StyleListTest& t) {
         t.Text(u"abcdef", 0)->SetTag(u"t");
         t.Control.Options.Include(rvoClearTagOnStyleApp);
         t.Control.FormatNow();
         t.Select(0, 3, 0, 5);
       },
       convertTo1, "\"ab\"|\"cd\":1|\"ef\"",
       [](StyleListTest& t, const StyleListTest::TOutcome&) {
         // Both remaining parts keep the tag of the item they were cut from.
         EXPECT_EQ(t.D().GetItem(0)->Tag(), u"t");
         EXPECT_EQ(t.D().GetItem(1)->Tag(), u"");
         EXPECT_EQ(t.D().GetItem(2)->Tag(), u"t");
       }},
      {"without it the tag stays",
       [](StyleListTest& t) {
         t.Text(u"abcdef", 0)->SetTag(u"t");
         t.Text(u"gh", -1, 0)->SetTag(u"t");
         t.Control.FormatNow();
         // Covers "cd" and all of "gh". With equal tags and styles the two converted parts can
         // merge.
         t.Select(0, 3, 1, 3);
       },
       convertTo1, "\"ab\"|\"cdefgh\":1",
       [](StyleListTest& t, const StyleListTest::TOutcome&) { EXPECT_EQ(t.D().GetItem(1)->Tag(), u"t"); }},
      {"a tab and a footnote convert their own text styles",
       [](StyleListTest& t) {
         t.Text(u"a", 0);
         t.Add(NewTabItem(t.D(), 0, true))->IncludeOption(rvioSameAsPrev);
         t.Add(NewFootnoteItem(t.D(), u"note", 0, true))->IncludeOption(rvioSameAsPrev);
         t.Text(u"b", -1);
         t.Control.FormatNow();
         t.Select(0, 1, 3, 2);
       },
       convertTo1, "\"a\":1|#|#|\"b\":1",
       [](StyleListTest& t, const StyleListTest::TOutcome&) {
         // Both appear as "#" in the text form, so their text style has to be asked for directly.
         EXPECT_EQ(t.D().GetItem(1)->GetAssociatedTextStyleNo(), 1);
         EXPECT_EQ(t.D().GetItem(2)->GetAssociatedTextStyleNo(), 1);
       }},
  };
  RunCases(*this, cases, Fresh);
}

TEST_F(StyleListTest, TagCompatibility) {
  struct TTagCase {
    Integer A, B;
    bool ClearOption;
    bool Expected;
  } cases[] = {
      {3, 3, true, true},          // equal styles
      {0, 1, true, false},         // the option: only equal styles
      {0, 1, false, true},         // equal Jump and Protection
      {0, tsJump, false, false},   // different Jump
      {0, tsStickingStyle, false, false},  // different Protection
      {-1, 0, false, false},       // not a text style
      {0, -3, false, false},
  };
  for (const TTagCase& c : cases) {
    // Include adds to the options and would last into the next row, so each row starts from the
    // defaults.
    Control.Options = RVDefaultEditorOptions;
    if (c.ClearOption) Control.Options.Include(rvoClearTagOnStyleApp);
    EXPECT_EQ(D().IsTagCompatible(c.A, c.B), c.Expected) << c.A << " " << c.B << " " << c.ClearOption;
  }
}

// ---------------------------------------------------------------------------------------------
// Paragraph styles

TEST_F(StyleListTest, ParagraphStylesCoverDisplayedParagraphs) {
  // The edits open their undo sequence themselves before ApplyParaStyle; Run ends it.
  const std::vector<TCase> cases = {
      {"a caret inside a list paragraph takes the whole paragraph",
       [](StyleListTest& t) {
         t.Marker(0);
         t.Text(u"abc", -1)->IncludeOption(rvioSameAsPrev);
         TCustomRVItemInfo* br = t.Text(u"def", -1);
         // Turns the text into a new line of the same paragraph: it no longer continues the line
         // before it, and rvioBR keeps it from starting a paragraph.
         br->ExcludeOption(rvioSameAsPrev);
         br->IncludeOption(rvioBR);
         t.Text(u"next", 0);
         t.Control.FormatNow();
         t.Caret(1, 2);
       },
       [](StyleListTest& t) { t.D().BeginUndoSequence(rvutPara, true); t.D().ApplyParaStyle(2, rvscParaStyle, false, true); }, "[m1]|\"abc\"|\"def\" ¶ \"next\"",
       [](StyleListTest& t, const StyleListTest::TOutcome&) {
         // The marker, the caret's line and the line after the break form one paragraph and change
         // together.
         for (Integer i = 0; i < 3; ++i) EXPECT_EQ(t.D().GetItemPara(i), 2) << i;
         EXPECT_EQ(t.D().GetItemPara(3), 0);
       }},
      {"a paragraph of a style-protected style keeps it",
       [](StyleListTest& t) {
         t.Text(u"abc", psStyleProtect);
         t.Text(u"def", 0);
         t.Text(u"ghi", 0);
         t.Control.FormatNow();
         // Touches the first two paragraphs in part, which is enough to take each whole; the third
         // lies outside.
         t.Select(0, 2, 1, 2);
       },
       [](StyleListTest& t) { t.D().BeginUndoSequence(rvutPara, true); t.D().ApplyParaStyle(3, rvscParaStyle, false, true); }, "\"abc\" ¶ \"def\" ¶ \"ghi\"",
       [](StyleListTest& t, const StyleListTest::TOutcome&) {
         // The protected paragraph keeps 6, the second takes 3, and the third stays at 0.
         EXPECT_EQ(t.D().GetItemPara(0), psStyleProtect);
         EXPECT_EQ(t.D().GetItemPara(1), 3);
         EXPECT_EQ(t.D().GetItemPara(2), 0);
       }},
      {"a conversion asks the converter for each paragraph",
       [](StyleListTest& t) {
         t.Text(u"abc", 1);
         t.Text(u"def", 4);
         t.Control.FormatNow();
         t.Select(0, 1, 1, 4);
         // Ignores the value passed with the edit and returns the old style plus one: 1 becomes 2
         // and 4 becomes 5. A single style for the whole selection would fail.
         t.Control.FCurStyleConversion = [](TObject*, Integer StyleNo, Integer, Integer, bool, Integer& NewStyleNo) {
           NewStyleNo = StyleNo + 1;
         };
       },
       [](StyleListTest& t) { t.D().BeginUndoSequence(rvutPara, true); t.D().ApplyParaStyle(0, rvscParaStyleConversion, false, true); }, "\"abc\" ¶ \"def\"",
       [](StyleListTest& t, const StyleListTest::TOutcome&) {
         EXPECT_EQ(t.D().GetItemPara(0), 2);
         EXPECT_EQ(t.D().GetItemPara(1), 5);
       }},
  };
  // The last case puts in its own converter, so this reset also restores the one that returns the
  // requested style.
  RunCases(*this, cases, [](StyleListTest& t) {
    Fresh(t);
    t.Control.FCurStyleConversion = [](TObject*, Integer, Integer, Integer UserData, bool, Integer& NewStyleNo) {
      NewStyleNo = UserData;
    };
  });
}

// ---------------------------------------------------------------------------------------------
// Lists

TEST_F(StyleListTest, ListMarkersAreAppliedChangedRemovedAndRelevelled) {
  auto threeParas = [](StyleListTest& t) {
    t.Text(u"a", 0);
    t.Text(u"b", 0);
    t.Text(u"c", 0);
    t.Control.FormatNow();
    // From the start of "a" to the end of "c", so each of the three paragraphs is in the
    // selection.
    t.Select(0, 1, 2, 2);
  };
  // The cast is unchecked: ItemNo must be a marker.
  auto levelOf = [](StyleListTest& t, Integer ItemNo) { return static_cast<TRVMarkerItemInfo*>(t.D().GetItem(ItemNo))->Level; };
  // With rvplopLevel the second argument is a change of level, not a level. From level 1, +20
  // stops at 2, the last of three levels, and -5 stops at 0.
  auto relevel = [](Integer By) {
    return [By](StyleListTest& t) { t.D().ApplyListStyle(-1, By, 1, false, false, rvplopLevel); };
  };
  auto leveled = [](Integer ListNo, Integer Level) {
    // The values are captured by copy, because the returned function runs after this call has
    // ended.
    return [ListNo, Level](StyleListTest& t) {
      t.Marker(ListNo, Level);
      t.Text(u"a", -1)->IncludeOption(rvioSameAsPrev);
      t.Control.FormatNow();
      t.Caret(1, 1);
    };
  };
  const std::vector<TCase> cases = {
      {"three plain paragraphs join a numbered list in one step", threeParas,
       [](StyleListTest& t) { t.D().ApplyListStyle(lsLeveledList, 0, 1, false, false, rvplopChange); },
       "[m1]|\"a\" ¶ [m2]|\"b\" ¶ [m3]|\"c\"",
       [](StyleListTest& t, const StyleListTest::TOutcome& r) {
         // Three inserted markers still count as one step of the list type.
         EXPECT_EQ(r.UndoType, rvutList);
         EXPECT_EQ(t.D().UndoList->GroupModeCount, 0);
       }},
      {"raising the level beyond the last keeps the last", leveled(lsLeveledList, 1), relevel(20), "[m1]|\"a\"",
       [=](StyleListTest& t, const StyleListTest::TOutcome&) { EXPECT_EQ(levelOf(t, 0), 2); }},
      {"lowering below 0 gives 0", leveled(lsLeveledList, 1), relevel(-5), "[m1]|\"a\"",
       [=](StyleListTest& t, const StyleListTest::TOutcome&) { EXPECT_EQ(levelOf(t, 0), 0); }},
      {"a list without levels gives level 0", leveled(lsNoLevels, 0), relevel(1), "[m0]|\"a\"",
       [=](StyleListTest& t, const StyleListTest::TOutcome&) { EXPECT_EQ(levelOf(t, 0), 0); }},
      {"removing keeps delete-protected markers",
       [](StyleListTest& t) {
         t.Marker(lsLeveledList)->DeleteProtect = true;
         t.Text(u"a", -1)->IncludeOption(rvioSameAsPrev);
         t.Marker(lsLeveledList);
         t.Text(u"b", -1)->IncludeOption(rvioSameAsPrev);
         t.Control.FormatNow();
         // Both paragraphs are selected, so only the protection can keep the first marker.
         t.Select(1, 1, 3, 2);
       },
       [](StyleListTest& t) { t.D().ApplyListStyle(-1, 0, 1, false, false, rvplopRemove); }, "[m1]|\"a\" ¶ \"b\""},
      {"a changed marker keeps checkpoint, tag and protection; the start number goes to the first",
       [](StyleListTest& t) {
         TRVMarkerItemInfo* m = t.Marker(0);
         // The marker gets a protection, a tag and a checkpoint to show that a change of list
         // carries them over.
         m->DeleteProtect = true;
         m->SetTag(u"mt");
         t.D().SetCheckpointInfo(0, u"", u"mcp", false);
         t.Text(u"a", -1)->IncludeOption(rvioSameAsPrev);
         t.Text(u"b", 0);
         t.Control.FormatNow();
         t.Select(1, 1, 2, 2);
       },
       [](StyleListTest& t) { t.D().ApplyListStyle(lsLeveledList, -1, 5, true, false, rvplopChange); },
       "[m5]|\"a\" ¶ [m6]|\"b\"",
       [](StyleListTest& t, const StyleListTest::TOutcome&) {
         // Taken from the document again, as the marker from Build may have been replaced by the
         // edit.
         auto* m = static_cast<TRVMarkerItemInfo*>(t.D().GetItem(0));
         EXPECT_EQ(m->ListNo, lsLeveledList);
         EXPECT_TRUE(m->DeleteProtect);
         EXPECT_EQ(m->Tag(), u"mt");
         // Stops this check at a missing checkpoint; the text form would not show the loss.
         ASSERT_NE(m->Checkpoint(), nullptr);
         EXPECT_TRUE(m->Reset);
         // Only the first marker restarts the numbering, at 5. The second continues to 6; a
         // restart there would give 5 again.
         EXPECT_FALSE(static_cast<TRVMarkerItemInfo*>(t.D().GetItem(2))->Reset);
       }},
      {"a paragraph whose start sticks to the item before gets no marker",
       [](StyleListTest& t) {
         // Both texts have the sticking style, so nothing may come between them. The first
         // paragraph has no item before it and still gets its marker.
         t.Text(u"a", 0, tsStickingStyle);
         t.Text(u"b", 0, tsStickingStyle);
         t.Control.FormatNow();
         t.Select(0, 1, 1, 2);
       },
       [](StyleListTest& t) { t.D().ApplyListStyle(lsLeveledList, 0, 1, false, false, rvplopChange); },
       "[m1]|\"a\":9 ¶ \"b\":9"},
      {"a page break moves to the new marker and back",
       [](StyleListTest& t) {
         t.Text(u"a", 0);
         // The break belongs to the item that starts the paragraph. Once the marker stands first,
         // the break must be on it, and Undo has to give it back to the text.
         t.Text(u"b", 0)->IncludeOption(rvioPageBreakBefore);
         t.Control.FormatNow();
         t.Caret(1, 1);
       },
       [](StyleListTest& t) { t.D().ApplyListStyle(0, 0, 1, false, false, rvplopChange); }, "\"a\" ¶ [m1]|\"b\"",
       [](StyleListTest& t, const StyleListTest::TOutcome&) { EXPECT_TRUE(t.D().GetItem(1)->PageBreakBefore()); }},
      {"a removed marker leaves its page break to the paragraph",
       [](StyleListTest& t) {
         t.Text(u"x", 0);
         // The reverse: the marker holds the break, and the text that follows takes it over when
         // the marker goes.
         t.Marker(0)->IncludeOption(rvioPageBreakBefore);
         t.Text(u"a", -1)->IncludeOption(rvioSameAsPrev);
         t.Control.FormatNow();
         t.Caret(2, 1);
       },
       [](StyleListTest& t) { t.D().ApplyListStyle(-1, 0, 1, false, false, rvplopRemove); }, "\"x\" ¶ \"a\"",
       [](StyleListTest& t, const StyleListTest::TOutcome&) { EXPECT_TRUE(t.D().GetItem(1)->PageBreakBefore()); }},
  };
  RunCases(*this, cases, Fresh);
}

TEST_F(StyleListTest, MarkerCopyContinuesTheList) {
  // Starts at 7 with a restart and is protected, so that the copy can show which of these it must
  // not take over.
  TRVMarkerItemInfo* m = Marker(lsLeveledList, 0, 0, 7, true);
  m->DeleteProtect = true;
  Text(u"a", -1)->IncludeOption(rvioSameAsPrev);
  Text(u"b", 0);
  Control.FormatNow();
  bool fr = false;
  // Item 2 is "b", whose paragraph has no marker to copy; -1 names no paragraph at all.
  EXPECT_FALSE(D().InsertParaMarkerCopy(2, 2, false, false, fr)) << "a paragraph without a marker";
  EXPECT_FALSE(D().InsertParaMarkerCopy(-1, 2, false, false, fr));
  const TOutcome r = Run([&] {
    D().BeginUndoSequence(rvutInsert, true);
    // A failed assertion here leaves only the lambda, not the test; Run then goes on with its
    // checks.
    ASSERT_TRUE(D().InsertParaMarkerCopy(1, 2, false, true, fr));
    // The copy has taken index 2, so "b" is now item 3.
    D().Do_NewLine(3, true, -1, fr);
    // These low-level calls are made without the editor around them, so the edit formats the
    // changed part itself.
    D().Format(false, false);
  });
  EXPECT_EQ(r.Fault, "");
  EXPECT_EQ(r.After, "[m7]|\"a\" ¶ [m8]|\"b\"");
  auto* copy = static_cast<TRVMarkerItemInfo*>(D().GetItem(2));
  EXPECT_FALSE(copy->DeleteProtect);
  // A copied restart would number the new paragraph 7 again; without it the list goes on to 8.
  EXPECT_FALSE(copy->Reset);
  EXPECT_FALSE(copy->Hidden);
  EXPECT_EQ(copy->ListNo, lsLeveledList);
  // A hidden marker is skipped when asked.
  m->Hidden = true;
  EXPECT_FALSE(D().InsertParaMarkerCopy(1, 2, true, false, fr));
}

TEST_F(StyleListTest, ListStepClosesAfterAFailure) {
  Text(u"a", 0);
  Text(u"b", 0);
  Text(u"c", 0);
  Control.FormatNow();
  Select(0, 1, 2, 2);
  // The first sticking question is answered and the second throws, so the edit breaks off in the
  // middle of its three paragraphs.
  static_cast<TFailingData&>(D()).FailAfter = 1;
  EXPECT_THROW(D().ApplyListStyle(lsLeveledList, 0, 1, false, false, rvplopChange), Exception);
  // Run is not used here, because the edit throws; the sequence has to be closed by hand.
  D().EndUndoSequence();
  // The group must have been closed while the exception passed through, or later edits would join
  // this step.
  EXPECT_EQ(D().UndoList->GroupModeCount, 0);
  // Checked before the format that follows, so it speaks for the items as the failure left them.
  EXPECT_EQ(DocInvariantFault(D()), "");
  // (the failed edit formatted nothing)
  D().Format(false, false);
  // What was done is one step, and undoing it gives the plain paragraphs back.
  D().UndoList->Undo(&D());
  EXPECT_EQ(Show(), "\"a\" ¶ \"b\" ¶ \"c\"");
}

// ---------------------------------------------------------------------------------------------
// The numbers after an edit

TEST_F(StyleListTest, DependentRangeIsFormattedAndRecorded) {
  // Ten numbered paragraphs: the eleventh number is wider than the tenth.
  Text(u"top", 0);
  // The numbered paragraphs take the items 1 to 20, a marker and a text each.
  for (Integer n = 0; n < 10; ++n) {
    Marker(lsLeveledList);
    Text(u"item", -1)->IncludeOption(rvioSameAsPrev);
  }
  Text(u"after", 0);
  Control.FormatNow();
  Caret(0, 1);
  const TOutcome r = Run([&] {
    // Puts a marker before "top", which moves every later item by one and raises every later
    // number by one.
    D().ApplyListStyle(lsLeveledList, 0, 1, false, false, rvplopChange);
    // The record of the dependent range, made by this edit.
    const std::vector<TRVUndoReformateRange*> records = RangeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0]->SuperReformat);
    // The old first marker moves from 1 to 2, and the last numbered text from 20 to 21. The new
    // marker's paragraph and "after" lie outside this range.
    EXPECT_EQ(records[0]->ItemNo, 2);
    EXPECT_EQ(records[0]->LastAffectedItemNo, 21);
  });
  EXPECT_EQ(r.Fault, "");
  EXPECT_EQ(r.FullFormats, 0);
  // The last marker has moved to item 20 and counts 11, one digit more than the nine numbers 1 to
  // 9.
  EXPECT_EQ(static_cast<TRVMarkerItemInfo*>(D().GetItem(20))->Counter, 11);
}

// An editing document inside the main one, as a note's editor is: the main document is its root
// and keeps the markers.
class TInnerData : public TRVEditRVData {
 public:
  TInnerData(TRVScroller* Control, TRVEditRVData* ARoot) : TRVEditRVData(Control), Root(ARoot) {}
  // Its markers leave the root's list while this class still names that list.
  ~TInnerData() override { Clear(); }
  // Not owned; the root must outlive this document, whose destructor still reaches the root's
  // marker list.
  TRVEditRVData* Root;
  TCustomRVData* GetParentData() override { return Root; }
  TCustomRVData* GetAbsoluteRootData() override { return Root; }
  // Sharing the root's list lets markers of both documents count in one sequence.
  TRVMarkerList* GetMarkers(bool AllowCreate) override { return Root->GetMarkers(AllowCreate); }
};

TEST_F(StyleListTest, NumbersReachingAnotherDocumentFormatTheRoot) {
  for (Integer n = 0; n < 3; ++n) {
    Marker(lsLeveledList);
    Text(u"item", -1)->IncludeOption(rvioSameAsPrev);
  }
  Control.FormatNow();
  // Declared in the test, so it is destroyed before the fixture and its main document.
  TInnerData inner(&Control, &D());
  inner.AddItem(u"", std::make_unique<TRVMarkerItemInfo>(&inner, lsLeveledList, 0, 1, false));
  inner.AddNL(u"x", 0, -1);
  inner.GetItem(1)->IncludeOption(rvioSameAsPrev);
  // A step must be open, or the update would have nowhere to put its record.
  inner.BeginUndoSequence(rvutModifyItem, true);
  const Int64 formats = RVGetFullFormatCount();
  // The markers that depend on this one are in the root, so no item range of the inner document
  // can cover them.
  inner.UpdateRangeAfterMarkersOrSeq(0, 1);
  // The growth must be exactly 1: the root is formatted once as a whole.
  EXPECT_EQ(RVGetFullFormatCount() - formats, 1);
  TRVUndoInfos* step = inner.UndoList->Newest();
  ASSERT_NE(step, nullptr);
  ASSERT_EQ(step->Count(), 1);
  auto* record = dynamic_cast<TRVUndoReformateRange*>(step->Get(0));
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->SuperReformat);
  // There is no range to name, so the item number is -1 and SuperReformat tells the replay to
  // format the root.
  EXPECT_EQ(record->ItemNo, -1);
  // The main document is the one checked, though the update was called on the inner one.
  EXPECT_EQ(LayoutFault(D()), "");
}

// ---------------------------------------------------------------------------------------------
// Deleting unused styles

TEST_F(StyleListTest, DeletingUnusedStylesKeepsTheCurrentStyles) {
  Text(u"abc", 0);
  // Uses text style 6 and paragraph style 1, so some used styles lie between the unused ones.
  Text(u"def", 1, 6);
  Control.FormatNow();
  Select(0, 1, 0, 3);
  D().ApplyStyleConversion_(0, rvscTextStyle, false);  // a step in the undo list
  D().RedoList->Clear();
  // Styles used by nothing but the current ones, after others that go.
  D().FCurTextStyleNo = tsStickingStyle;
  D().FCurParaStyleNo = psStyleProtect;
  // Used by no item and not a current style, so this one may go; the number must then fall back to
  // 0.
  D().FPrevTextStyleNo = tsJump;
  // Standard styles would be kept, so the mark is removed from all but style 0.
  for (Integer i = 1; i < Style.TextStyles()->Count(); ++i) Style.TextStyles()->GetItem(i)->SetStandard(false);
  for (Integer i = 1; i < Style.ParaStyles()->Count(); ++i) Style.ParaStyles()->GetItem(i)->SetStandard(false);
  const Integer calls = Control.StyleSetterCalls;
  D().DeleteUnusedStyles(true, true, false);
  // Stored steps hold style numbers from before the deletion, which would name other styles
  // afterwards.
  EXPECT_EQ(D().UndoList->Count(), 0);
  EXPECT_EQ(D().RedoList->Count(), 0);
  // Stops the test before a negative number is used as an index below.
  ASSERT_GE(D().FCurTextStyleNo, 0);
  EXPECT_LT(D().FCurTextStyleNo, tsStickingStyle);
  // Fewer styles before it give the kept style a lower number, so it is recognised by its
  // protection instead of its index.
  EXPECT_TRUE(Style.TextStyles()->GetItem(D().FCurTextStyleNo)->Protection().Contains(rvprSticking));
  EXPECT_LT(D().FCurParaStyleNo, psStyleProtect);
  EXPECT_TRUE(Style.ParaStyles()->GetItem(D().FCurParaStyleNo)->Options().Contains(rvpaoStyleProtect));
  EXPECT_EQ(D().FPrevTextStyleNo, 0);
  // Both current styles got new numbers, and the control must be told exactly twice.
  EXPECT_EQ(Control.StyleSetterCalls, calls + 2);
}

}  // namespace
