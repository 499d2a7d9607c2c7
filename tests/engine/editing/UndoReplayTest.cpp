// Replaying steps in a formatted editing document: typing runs taken back and given back one
// character a call, the range a step touches, what gets formatted afterwards, and a record that
// fails half-way.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CRVFData.h"
#include "EditTestControl.h"
#include "RVErrors.h"

namespace {

// Sets the text of one item; the range and the replay questions are given.
class TTextRecord : public TRVUndoInfo {
 public:
  TTextRecord(Integer AItemNo, TRVUnicodeString AText) : ItemNo(AItemNo), Text(std::move(AText)) {}
  Integer ItemNo;
  TRVUnicodeString Text;
  bool Format = true, Full = false, Throws = false;
  bool RequiresFormat() override { return Format; }
  bool RequiresFullReformat2(TCustomRVData*) override { return Full; }
  void GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData*) override { StartItem = EndItem = ItemNo; }
  void Undo(TCustomRVData* RVData) override {
    if (Throws) throw Exception(u"record failed");
    RVData->SetItemTextW(ItemNo, Text);
  }
};

// Only the range answers (StartItem < 0: refers to no item).
class TRangeRecord : public TRVUndoInfo {
 public:
  TRangeRecord(Integer AStart, Integer AEnd, Integer AAdded) : Start(AStart), End(AEnd), Added(AAdded) {}
  Integer Start, End, Added;
  void GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData*) override {
    if (Start < 0) return;
    StartItem = Start;
    EndItem = End;
  }
  Integer ItemsAdded() override { return Added; }
};

// One of the two records that bracket a compound item change, and a record inside the bracket.
// Log keeps what the replay asked and handed over.
struct TBracketLog {
  int InnerQuestions = 0;
  Integer OpeningWidth = -1;
};
class TBracketRecord : public TRVUndoInfo, public IRVUndoItemModifyBracket {
 public:
  TBracketRecord(TBracketLog* ALog, bool AOpening, Integer AWidth) : Log(ALog), Opening(AOpening), Width(AWidth) {}
  TBracketLog* Log;
  bool Opening;
  Integer Width;
  bool RequiresFullReformat2(TCustomRVData*) override {
    if (Opening) Log->OpeningWidth = Width;
    return false;
  }
  bool IsOpeningBracket() const override { return Opening; }
  Integer GetRememberedWidth() const override { return Width; }
  void SetRememberedWidth(Integer AWidth) override { Width = AWidth; }
};
class TInnerRecord : public TRVUndoInfo {
 public:
  explicit TInnerRecord(TBracketLog* ALog) : Log(ALog) {}
  TBracketLog* Log;
  bool RequiresFullReformat1(TCustomRVData*) override { return ++Log->InnerQuestions, true; }
  bool RequiresFullReformat2(TCustomRVData*) override { return ++Log->InnerQuestions, true; }
};

// What the draw items show: item, offset, length and place of each.
std::vector<std::vector<Integer>> Layout(TCustomRVFormattedData& d) {
  std::vector<std::vector<Integer>> r;
  for (Integer i = 0; i < d.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* x = d.DrawItems[i];
    r.push_back({x->ItemNo, x->Offs, x->TextLength, x->Left, x->Top, x->Width, x->Height});
  }
  return r;
}

class UndoReplayTest : public ::testing::Test {
 protected:
  TRVStyle Style;
  TEditTestControl Control{&Style};
  TRVEditRVData& Data = *Control.Data;
  TRVUndoList& Undo = *Data.UndoList;
  TRVUndoList& Redo = *Data.RedoList;

  void Caret(Integer& ItemNo, Integer& Offs) {
    Integer endNo, endOffs;
    Data.GetSelectionBounds(ItemNo, Offs, endNo, endOffs, true);
  }
  // A step of one record, opened as an edit opens it.
  void Record(std::unique_ptr<TRVUndoInfo> Info) {
    Data.BeginUndoSequence(rvutModifyItem, true);
    Data.GetUndoList()->AddInfo(std::move(Info));
    Data.EndUndoSequence();
  }
};

TEST_F(UndoReplayTest, TypingIsTakenBackAndGivenBackOneCharacterAtATime) {
  Data.AddNL(u"", 0, 0);
  Control.FormatNow();
  for (char16_t c : std::u16string(u"abc")) {
    TRVUnicodeString text = Data.GetItemTextW(0);
    Undo.AddTyping(0, static_cast<Integer>(text.size()) + 1);
    Data.SetItemTextW(0, text + c);
  }
  Control.FormatNow();
  ASSERT_EQ(Undo.Count(), 1);
  auto* typing = dynamic_cast<TRVUndoTypingInfo*>(Undo.Newest()->Get(0));
  ASSERT_NE(typing, nullptr);
  EXPECT_EQ(typing->Length, 3);
  EXPECT_EQ(Undo.CurrentUndoType(), rvutTyping);

  Integer itemNo, offs;
  for (const std::u16string expected : {u"ab", u"a", u""}) {
    Undo.Undo(&Data);
    EXPECT_EQ(Data.GetItemTextW(0), expected);
    Caret(itemNo, offs);
    EXPECT_EQ(itemNo, 0);
    EXPECT_EQ(offs, static_cast<Integer>(expected.size()) + 1);
  }
  EXPECT_EQ(Undo.Count(), 0);
  ASSERT_EQ(Redo.Count(), 1);
  for (const std::u16string expected : {u"a", u"ab", u"abc"}) {
    Redo.Redo(&Data);
    EXPECT_EQ(Data.GetItemTextW(0), expected);
    Caret(itemNo, offs);
    EXPECT_EQ(offs, static_cast<Integer>(expected.size()) + 1);
  }
  EXPECT_EQ(Redo.Count(), 0);
  ASSERT_EQ(Undo.Count(), 1);
  typing = dynamic_cast<TRVUndoTypingInfo*>(Undo.Newest()->Get(0));
  ASSERT_NE(typing, nullptr);
  EXPECT_EQ(typing->Length, 3);
  EXPECT_EQ(Undo.Newest()->UndoType, rvutTyping);
  // The document is laid out as a fresh format lays it out.
  const auto replayed = Layout(Data);
  Control.FormatNow();
  EXPECT_EQ(replayed, Layout(Data));
}

TEST_F(UndoReplayTest, TypingElsewhereOpensANewStep) {
  Undo.AddTyping(0, 1);
  Undo.AddTyping(0, 2);  // adjacent: joins
  Undo.AddTyping(0, 4);  // a gap
  Undo.AddTyping(1, 5);  // another item
  ASSERT_EQ(Undo.Count(), 3);
  EXPECT_EQ(static_cast<TRVUndoTypingInfo*>(Undo.Get(0)->Get(0))->Length, 2);
  EXPECT_EQ(Undo.Get(0)->CaretOffs, 2);
  EXPECT_EQ(static_cast<TRVUndoTypingInfo*>(Undo.Get(1)->Get(0))->Index, 4);
  EXPECT_EQ(static_cast<TRVUndoTypingInfo*>(Undo.Get(2)->Get(0))->ItemNo, 1);
}

// Two steps that each typed one character, next to each other (an application's named steps,
// whose group mode kept them apart): undone and redone, they stay two steps with their names, so
// that undoing as many steps as were taken gives the first document back.
TEST_F(UndoReplayTest, AReplayKeepsAdjacentTypingStepsApart) {
  Data.AddNL(u"", 0, 0);
  Control.FormatNow();
  for (const char16_t* name : {u"first", u"second"}) {
    const TRVUnicodeString text = Data.GetItemTextW(0);
    Data.BeginNamedUndoSequence(rvutCustom, name, true);
    Undo.SetUndoGroupMode(true);
    Undo.AddTyping(0, static_cast<Integer>(text.size()) + 1);
    Data.SetItemTextW(0, text + name[0]);
    Undo.SetUndoGroupMode(false);
    Data.EndUndoSequence();
  }
  Control.FormatNow();
  ASSERT_EQ(Undo.Count(), 2);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Undo.Undo(&Data);
    Undo.Undo(&Data);
    EXPECT_EQ(Data.GetItemTextW(0), u"");
    EXPECT_EQ(Redo.Count(), 2);
    Redo.Redo(&Data);
    EXPECT_EQ(Data.GetItemTextW(0), u"f");
    Redo.Redo(&Data);
    EXPECT_EQ(Data.GetItemTextW(0), u"fs");
    ASSERT_EQ(Undo.Count(), 2);
    EXPECT_EQ(Undo.Get(0)->Caption, u"first");
    EXPECT_EQ(Undo.Get(1)->Caption, u"second");
    EXPECT_EQ(Undo.Get(1)->UndoType, rvutCustom);
  }
}

TEST_F(UndoReplayTest, TheRangeOfAStep) {
  for (int i = 0; i < 10; ++i) Data.AddNL(u"x", 0, 0);
  struct Case {
    const char* Name;
    std::vector<std::vector<Integer>> Records;  // start, end, items added; in recording order
    Integer MinStart, MaxEnd, Added;
  };
  const std::vector<Case> cases = {
      {"one record", {{2, 4, 0}}, 2, 4, 0},
      {"undoing adds three items", {{2, 2, 3}}, 2, 5, 3},
      {"undoing removes three items", {{5, 7, -3}}, 5, 8, -3},
      {"an earlier record shifted by a later one's items", {{4, 5, 0}, {1, 1, 3}}, 1, 8, 3},
      {"no record refers to an item", {{-1, -1, 0}}, 0, 0, 0},
      // A document property replayed before items that the other record removes (the range ends
      // past them, as without the property).
      {"a record without items replayed first", {{5, 5, -3}, {-1, -1, 0}}, 5, 8, -3},
      // Its end lies past the three items that the record undone before it removes.
      {"a record without items keeps the range before it", {{3, 4, 0}, {-1, -1, -3}}, 0, 7, -3},
      {"an earlier record beyond items a later one removes", {{4, 5, 0}, {1, 2, -2}}, 1, 7, -2},
      // The range reaches past the items that the record replayed first removes, also when the
      // other record's item lies before them (a picture resized and the paragraphs after it
      // deleted, redone).
      {"removed items after an earlier record's item", {{2, 2, 0}, {5, 5, -3}}, 2, 8, -3},
      {"the end stays in the document", {{8, 20, 0}}, 8, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVUndoInfos step;
    for (const auto& r : c.Records) step.Add(new TRangeRecord(r[0], r[1], r[2]));
    const TRVUndoReplayRange range = step.GetReplayRange(&Data);
    EXPECT_EQ(range.MinStart, c.MinStart);
    EXPECT_EQ(range.MaxEnd, c.MaxEnd);
    EXPECT_EQ(range.Added, c.Added);
  }
}

TEST_F(UndoReplayTest, AReplayFormatsWhatItsRecordsAskFor) {
  struct Case {
    const char* Name;
    bool Format, Full;
    Int64 FullFormats;
    bool LaidOutAfresh;
  };
  const std::vector<Case> cases = {
      {"no record asks for formatting", false, false, 0, false},
      {"the touched paragraphs", true, false, 0, true},
      {"the whole document", true, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Data.Clear();
    for (int i = 0; i < 6; ++i) Data.AddNL(u"Paragraph " + UnicodeString(1, char16_t(u'A' + i)), 0, 0);
    Control.FormatNow();
    auto info = std::make_unique<TTextRecord>(3, u"A much longer paragraph than the others");
    info->Format = c.Format;
    info->Full = c.Full;
    Record(std::move(info));
    const auto before = Layout(Data);
    const Int64 formats = RVGetFullFormatCount();
    Undo.Undo(&Data);
    EXPECT_EQ(RVGetFullFormatCount() - formats, c.FullFormats);
    const auto replayed = Layout(Data);
    Control.FormatNow();
    EXPECT_EQ(replayed == Layout(Data), c.LaidOutAfresh);
    if (!c.LaidOutAfresh) {
      EXPECT_EQ(replayed, before);
    }
  }
}

// The records answer for their own items only; when the paragraphs that the replay formats again
// held the document's width, or now need more than it, the whole document is formatted. (The
// paragraph that changes does not wrap: its whole line is its minimal width.)
TEST_F(UndoReplayTest, AReplayThatMovesTheDocumentsWidthFormatsTheWholeDocument) {
  Style.ParaStyles()->Add()->SetOptions(TRVParaOptions{rvpaoNoWrap});
  const Integer noWrap = Style.ParaStyles()->Count() - 1;
  const TRVUnicodeString wide(120, u'W');
  struct Case {
    const char* Name;
    TRVUnicodeString Before, Replayed;
    Int64 FullFormats;
  };
  const std::vector<Case> cases = {
      {"an ordinary paragraph changes", u"Paragraph C", u"Paragraph C, longer now", 0},
      {"the widest line goes", wide, u"short", 1},
      {"a line wider than the document comes", u"short", wide, 1},
      {"the widest line keeps its width", wide + u" ab", wide + u" ba", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Data.Clear();
    for (int i = 0; i < 6; ++i)
      Data.AddNL(i == 2 ? c.Before : u"Paragraph " + UnicodeString(1, char16_t(u'A' + i)), 0, i == 2 ? noWrap : 0);
    Control.FormatNow();
    const Integer width = Data.DocumentWidth;
    Record(std::make_unique<TTextRecord>(2, c.Replayed));
    const Int64 formats = RVGetFullFormatCount();
    Undo.Undo(&Data);
    EXPECT_EQ(RVGetFullFormatCount() - formats, c.FullFormats);
    const auto replayed = Layout(Data);
    const Integer replayedWidth = Data.DocumentWidth;
    Control.FormatNow();
    EXPECT_EQ(replayed, Layout(Data));
    EXPECT_EQ(replayedWidth, Data.DocumentWidth);
    EXPECT_EQ(Data.DocumentWidth != width, c.FullFormats > 0);
  }
}

TEST_F(UndoReplayTest, RecordsInsideAnItemChangeBracketAreNotAskedAboutFullFormatting) {
  for (int i = 0; i < 3; ++i) Data.AddNL(u"Line", 0, 0);
  Control.FormatNow();
  TBracketLog log;
  Data.BeginUndoSequence(rvutModifyItem, true);
  Data.GetUndoList()->AddInfo(std::make_unique<TBracketRecord>(&log, true, 0));
  Data.GetUndoList()->AddInfo(std::make_unique<TInnerRecord>(&log));
  Data.GetUndoList()->AddInfo(std::make_unique<TBracketRecord>(&log, false, 77));
  Data.EndUndoSequence();
  Undo.Undo(&Data);
  EXPECT_EQ(log.InnerQuestions, 0);
  // The closing record, replayed first, hands its remembered width to the opening one.
  EXPECT_EQ(log.OpeningWidth, 77);
}

TEST_F(UndoReplayTest, ARecordThatFailsClearsBothListsAndFormatsTheDocument) {
  for (int i = 0; i < 4; ++i) Data.AddNL(u"Line", 0, 0);
  Control.FormatNow();
  Record(std::make_unique<TTextRecord>(0, u"Earlier"));
  auto failing = std::make_unique<TTextRecord>(1, u"");
  failing->Throws = true;
  Data.BeginUndoSequence(rvutModifyItem, true);
  Data.GetUndoList()->AddInfo(std::move(failing));
  Data.GetUndoList()->AddInfo(std::make_unique<TTextRecord>(2, u"A changed line that is longer"));
  Data.EndUndoSequence();
  Redo.BeginItem(rvutDelete, u"", 0, 1);

  const Int64 formats = RVGetFullFormatCount();
  EXPECT_THROW(Undo.Undo(&Data), Exception);
  EXPECT_EQ(Undo.Count(), 0);
  EXPECT_EQ(Redo.Count(), 0);
  EXPECT_EQ(RVGetFullFormatCount() - formats, 1);
  EXPECT_FALSE(Data.State.Contains(rvstNoStyleTemplateAdustment));
  EXPECT_EQ(Data.UndoDest, udUndo);  // as the operation that recorded the step left it
  const auto replayed = Layout(Data);
  Control.FormatNow();
  EXPECT_EQ(replayed, Layout(Data));
}

// Random typing and style changes, undone and redone at random: after every replay the layout
// equals a fresh format of the same content, undoing everything gives the first document back and
// redoing everything the last one.
TEST_F(UndoReplayTest, ReplaysLayOutAsAFreshFormatDoes) {
  Style.TextStyles()->Add()->SetSize(20);
  Style.TextStyles()->Add()->SetSize(6);
  using TContent = std::vector<std::pair<TRVUnicodeString, Integer>>;
  auto content = [&] {
    TContent c;
    for (Integer i = 0; i < Data.ItemCount(); ++i) c.emplace_back(Data.GetItemTextW(i), Data.GetItem(i)->StyleNo);
    return c;
  };
  const char16_t letters[] = u"abc xyzW ";
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rnd(seed);
    Data.Clear();
    Data.AddNL(u"Some words that wrap in a line of this document when it grows long enough", 0, 0);
    Data.AddNL(u"Short", 1, -1);
    Data.AddNL(u"Aquitelongwordwithoutanyspacesthatcomesclosetothewidth", 0, 0);
    Data.AddNL(u"", 2, 0);
    Data.AddNL(u"Last paragraph", 0, 0);
    Control.FormatNow();
    const TContent first = content();
    for (int op = 0; op < 60; ++op) {
      const int kind = rnd() % 10;
      if (kind < 5) {
        // A character typed as the editor types it: recorded, then put into the text.
        const Integer item = rnd() % Data.ItemCount();
        TRVUnicodeString text = Data.GetItemTextW(item);
        const Integer p = 1 + rnd() % (text.size() + 1);
        Undo.AddTyping(item, p);
        Insert(TRVUnicodeString(1, letters[rnd() % 9]), text, p);
        Data.SetItemTextW(item, text);
        Data.FormatParas(0, Data.DrawItems.Count() - 1, 0, false);
        Redo.Clear();
      } else if (kind < 6) {
        Data.BeginUndoSequence(rvutStyleNo, true);
        Data.Do_StyleNo(rnd() % Data.ItemCount(), rnd() % 3);
        Data.EndUndoSequence();
        Control.FormatNow();
        Redo.Clear();
      } else if (kind < 8 && Undo.Count() > 0) {
        Undo.Undo(&Data);
      } else if (Redo.Count() > 0) {
        Redo.Redo(&Data);
      } else {
        continue;
      }
      const auto replayed = Layout(Data);
      Control.FormatNow();
      ASSERT_EQ(replayed, Layout(Data)) << "operation " << op << " kind " << kind;
    }
    while (Redo.Count() > 0) Redo.Redo(&Data);
    const TContent last = content();
    while (Undo.Count() > 0) Undo.Undo(&Data);
    EXPECT_EQ(content(), first);
    while (Redo.Count() > 0) Redo.Redo(&Data);
    EXPECT_EQ(content(), last);
  }
}

}  // namespace
