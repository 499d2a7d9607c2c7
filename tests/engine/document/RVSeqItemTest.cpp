#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "DocTestKinds.h"
#include "FieldTestDocs.h"
#include "RVClasses.h"
#include "RVSeqItem.h"
#include "RVStrFuncs.h"
#include "RVSubData.h"

namespace {

// An item whose document numbers its own sequences (as a note's does) and that lets searches
// look inside it.
class TSeqHolderItem : public TCustomRVItemInfo {
 public:
  explicit TSeqHolderItem(TCustomRVData* Main) : TCustomRVItemInfo(Main), Sub(this, Main) { StyleNo = -300; }
  TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& StoreState, TRVSubRVDataPos Position,
                              TCustomRVData* CurRVData) override {
    StoreState.reset();
    return Position == rvdFirst || Position == rvdLast ? &Sub : nullptr;
  }
  TRVSubData Sub;
};

class RVSeqItemTest : public testing::Test {
 protected:
  TRVStyle style;
  TListsRootData doc{&style};

  TRVSeqItemInfo* AddSeq(const TRVUnicodeString& name, TRVSeqType type = rvseqDecimal, Integer start = 0,
                         bool reset = false) {
    auto item = std::make_unique<TRVSeqItemInfo>(&doc, name, type, 0, start, reset);
    TRVSeqItemInfo* p = item.get();
    doc.AddNL(u"Caption ", 0, -1);
    doc.AddItem(u"", std::move(item));
    return p;
  }
};

TEST_F(RVSeqItemTest, NamesCountTogetherWhateverTheirCase) {
  TRVSeqItemInfo* a = AddSeq(u"Fig");
  TRVSeqItemInfo* t = AddSeq(u"Table");
  TRVSeqItemInfo* b = AddSeq(u"fig");
  TRVSeqItemInfo* c = AddSeq(u"FIG");
  EXPECT_EQ(a->Text(), u"1");
  EXPECT_EQ(b->Text(), u"2");
  EXPECT_EQ(c->Text(), u"3");
  EXPECT_EQ(t->Text(), u"1");
  ASSERT_NE(doc.Seq, nullptr);
  EXPECT_EQ(doc.Seq->Count(), 4);

  // Deleting the first figure renumbers the later figures only.
  doc.DeleteItems(doc.GetItemNo(a), 1);
  EXPECT_EQ(b->Text(), u"1");
  EXPECT_EQ(c->Text(), u"2");
  EXPECT_EQ(t->Text(), u"1");
  // Moving to the undo list takes an item out of the count; coming back puts it in again.
  b->MovingToUndoList(doc.GetItemNo(b), &doc, nullptr);
  EXPECT_EQ(c->Text(), u"1");
  EXPECT_EQ(doc.Seq->Count(), 2);
  b->MovingFromUndoList(doc.GetItemNo(b), &doc);
  EXPECT_EQ(b->Text(), u"1");
  EXPECT_EQ(c->Text(), u"2");
  // The list goes away with its last item.
  doc.Clear();
  EXPECT_EQ(doc.Seq, nullptr);
}

// The stamp of the sequence list, and of each item whose text changed, moves when an item that showed
// a text gets another one: from a count or from a numbering or format string set by property; not
// from a new item's first text or a count that gives every item its text.
TEST_F(RVSeqItemTest, TheStampMovesWhenAShownTextChanges) {
  TRVSeqItemInfo* a = AddSeq(u"Fig");
  TRVSeqItemInfo* b = AddSeq(u"Fig");
  TRVSeqItemInfo* t = AddSeq(u"Table");
  TRVSeqList* list = doc.GetSeqList(false);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->NumbersStamp, 0) << "the first texts of new items";
  list->RecalcCounters(0, &style, true);
  EXPECT_EQ(list->NumbersStamp, 0) << "a count that gives every item its text";

  struct TCase {
    const char* Name;
    std::function<void()> Change;
    TRVSeqItemInfo* Changed;
    std::u16string Text;
  };
  const TCase cases[] = {
      {"a format string set by property",
       [&] { doc.SetItemExtraStrPropertyEx(doc.GetItemNo(t), rvespcSeqFormatString, u"(%s)"); }, t, u"(1)"},
      {"a numbering set by property",
       [&] { doc.SetItemExtraIntPropertyEx(doc.GetItemNo(b), rveipcSeqNumberType, rvseqUpperRoman); }, b, u"II"},
      {"a count after the first item restarts",
       [&] { doc.SetItemExtraIntPropertyEx(doc.GetItemNo(a), rveipcSeqReset, 1); }, b, u"I"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Int64 before = list->NumbersStamp;
    c.Change();
    EXPECT_EQ(c.Changed->Text(), c.Text);
    EXPECT_GT(list->NumbersStamp, before);
    EXPECT_EQ(c.Changed->NumbersStamp, list->NumbersStamp);
  }
  // Setting the format string an item already has changes no text.
  const Int64 kept = list->NumbersStamp;
  doc.SetItemExtraStrPropertyEx(doc.GetItemNo(t), rvespcSeqFormatString, u"(%s)");
  EXPECT_EQ(list->NumbersStamp, kept);
}

TEST_F(RVSeqItemTest, ResetStartAndNumberings) {
  TRVSeqItemInfo* r = AddSeq(u"Fig", rvseqDecimal, 5, true);
  TRVSeqItemInfo* n = AddSeq(u"Fig");
  EXPECT_EQ(r->Text(), u"5");
  EXPECT_EQ(n->Text(), u"6");
  TRVSeqItemInfo* q = AddSeq(u"Eq", rvseqUpperAlpha, 0, true);
  EXPECT_EQ(q->Text(), u"?");
  TRVSeqItemInfo* l = AddSeq(u"Eq", rvseqLowerRoman);
  EXPECT_EQ(l->Text(), u"i");
  TRVSeqItemInfo* f = AddSeq(u"Tab", rvseqUpperRoman, 4, true);
  f->FormatString = u"Table %s";
  f->CalcDisplayString(doc.Seq.get());
  EXPECT_EQ(f->Text(), u"Table IV");
  // A format from a file that asks for more than one text shows as it is.
  f->FormatString = u"Table %d";
  f->CalcDisplayString(doc.Seq.get());
  EXPECT_EQ(f->Text(), u"Table %d");

  // Changing the start through the document recounts the sequence.
  EXPECT_TRUE(doc.SetItemExtraIntPropertyEx(doc.GetItemNo(r), rveipcSeqStartFrom, 10));
  EXPECT_EQ(n->Text(), u"11");
  EXPECT_TRUE(doc.SetItemExtraStrPropertyEx(doc.GetItemNo(n), rvespcSeqName, u"Other"));
  EXPECT_EQ(n->Text(), u"1");
  EXPECT_FALSE(doc.SetItemExtraStrPropertyEx(doc.GetItemNo(n), rvespcText, u"x"));
  EXPECT_EQ(n->Text(), u"1");
  // A new numbering shows at once; one that does not exist is refused.
  TRVSeqItemInfo* second = AddSeq(u"Fig");
  EXPECT_EQ(second->Text(), u"11");
  EXPECT_TRUE(doc.SetItemExtraIntPropertyEx(doc.GetItemNo(second), rveipcSeqNumberType, rvseqUpperRoman));
  EXPECT_EQ(second->Text(), u"XI");
  EXPECT_FALSE(doc.SetItemExtraIntPropertyEx(doc.GetItemNo(second), rveipcSeqNumberType, 99));
  EXPECT_EQ(second->Text(), u"XI");
}

TEST_F(RVSeqItemTest, LastItemOfNamesAfterAddingAndDeleting) {
  TStringList names;
  names.Add(u"FIG");
  EXPECT_EQ(doc.FindLastSeqWithName(-1, &names), -1) << "no list yet";
  AddSeq(u"Fig");
  TRVSeqItemInfo* table = AddSeq(u"Table");
  TRVSeqItemInfo* fig = AddSeq(u"fig");
  AddSeq(u"Eq");
  // Searched from the end down to just above FromIndex; names compare as the list compares them.
  EXPECT_EQ(doc.FindLastSeqWithName(-1, &names), 2);
  EXPECT_EQ(doc.FindLastSeqWithName(1, &names), 2);
  EXPECT_EQ(doc.FindLastSeqWithName(2, &names), -1);
  names.Add(u"Table");
  EXPECT_EQ(doc.FindLastSeqWithName(-1, &names), 2);
  doc.DeleteItems(doc.GetItemNo(fig), 1);
  EXPECT_EQ(doc.FindLastSeqWithName(-1, &names), 1);
  EXPECT_EQ(doc.FindLastSeqWithName(0, &names), 1);
  doc.DeleteItems(doc.GetItemNo(table), 1);
  EXPECT_EQ(doc.FindLastSeqWithName(-1, &names), 0);
  EXPECT_EQ(doc.FindLastSeqWithName(0, &names), -1);
  TStringList none;
  EXPECT_EQ(doc.FindLastSeqWithName(-1, &none), -1);
}

TEST_F(RVSeqItemTest, ListFollowsDocumentOrder) {
  std::vector<TRVSeqItemInfo*> added;
  for (int i = 0; i < 300; ++i) added.push_back(AddSeq(i % 10 == 9 ? u"Table" : u"Fig"));
  ASSERT_EQ(doc.Seq->Count(), 300);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(doc.Seq->Item(i), added[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(added[299]->Text(), u"30");
  EXPECT_EQ(added[298]->Text(), u"270");
}

// A sequence item added after a searchable document that numbers its own sequences goes after
// the earlier items of its own list, and the inner item keeps its place in the inner list.
TEST_F(RVSeqItemTest, ListSkipsSequencesThatAnotherListHolds) {
  TRVSeqItemInfo* first = AddSeq(u"Fig");
  auto holder = std::make_unique<TSeqHolderItem>(&doc);
  TSeqHolderItem* h = holder.get();
  h->Sub.AddNL(u"inside ", 0, 0);
  auto inner = std::make_unique<TRVSeqItemInfo>(&h->Sub, u"Fig", rvseqDecimal, 0, 0, false);
  TRVSeqItemInfo* innerRaw = inner.get();
  h->Sub.AddItem(u"", std::move(inner));
  doc.AddItem(u"", std::move(holder));
  TRVSeqItemInfo* second = AddSeq(u"Fig");
  ASSERT_EQ(doc.Seq->Count(), 2);
  EXPECT_EQ(doc.Seq->Item(0), first);
  EXPECT_EQ(doc.Seq->Item(1), second);
  EXPECT_EQ(first->Text(), u"1");
  EXPECT_EQ(second->Text(), u"2");
  EXPECT_EQ(innerRaw->Text(), u"1");
  // Deleting the inner item takes it out of the inner list, not the outer one.
  h->Sub.DeleteItems(1, 1);
  EXPECT_EQ(h->Sub.GetSeqList(false), nullptr);
  EXPECT_EQ(doc.Seq->Count(), 2);
}

TEST_F(RVSeqItemTest, EmptyNameTakesTheDefault) {
  TRVSeqItemInfo item(&doc, u"", rvseqDecimal, 0, 0, false);
  EXPECT_EQ(item.SeqName, u"rurozezad");
  EXPECT_EQ(item.Text(), u"");  // not listed yet
  EXPECT_EQ(item.StyleNo, -202);
}

TEST_F(RVSeqItemTest, RVFLinesAndReadingBack) {
  TRVSeqItemInfo* item = AddSeq(u"Fig", rvseqLowerRoman, 3, true);
  item->FormatString = u"(%s)";
  TRVMemoryStream ms;
  item->SaveRVF(ms, &doc, 1, 0, u"seq1", nullptr, false, nullptr);
  auto lines = SplitLines(StreamBytes(ms));
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[0].substr(0, 8), "-202 11 ");  // ten lines and the label's "spacing"
  EXPECT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[1], "Fig");
  EXPECT_EQ(lines[2], "3");
  EXPECT_EQ(lines[3], "1");
  EXPECT_EQ(lines[4], "3");
  EXPECT_EQ(lines[8], "no-protect");
  EXPECT_EQ(lines[9], "seq1");
  EXPECT_EQ(lines[10], "(%s)");

  // Hand-written lines of the same record, and damaged values.
  struct Case {
    std::vector<std::string> data;
    TRVSeqType type;
    bool reset;
    Integer start;
  };
  for (const Case& c : {Case{{"Fig", "3", "1", "3", "0", "0", "0", "no-protect", "seq1", "(%s)"}, rvseqLowerRoman,
                             true, 3},
                        Case{{"Fig", "99", "0", "x", "0", "0", "0", "protect", "", ""}, rvseqDecimal, false, 0}}) {
    TRVSeqItemInfo back(&doc);
    TRVUnicodeString name;
    TRVFReadMode mode = rmText;
    TRVFReadState state = rstData;
    bool complete = true, nameUsed = false;
    for (size_t i = 0; i < c.data.size(); ++i)
      back.ReadRVFLine(c.data[i], &doc, 0, static_cast<Integer>(i), 10, name, mode, state, true, complete, nameUsed, 96);
    EXPECT_EQ(back.SeqName, u"Fig");
    EXPECT_EQ(back.NumberType(), c.type);
    EXPECT_EQ(back.Reset, c.reset);
    EXPECT_EQ(back.StartFrom, c.start);
  }
}

TEST_F(RVSeqItemTest, RTFAndDocXFields) {
  TRVSeqItemInfo* fig = AddSeq(u"Fig");
  EXPECT_EQ(fig->GetRTFCode(&doc, false), "{\\field{\\*\\fldinst {SEQ Fig \\\\* MERGEFORMAT }}{\\fldrslt {1}}}");
  EXPECT_EQ(fig->GetOOXMLFieldStart(), "<w:fldSimple w:instr=\" SEQ Fig \\* MERGEFORMAT \">");
  TRVSeqItemInfo* tab = AddSeq(u"Tab", rvseqUpperRoman, 2, true);
  EXPECT_EQ(tab->GetRTFCode(&doc, true),
            "{\\v{\\field{\\*\\fldinst {SEQ Tab \\\\* ROMAN \\\\r 2 \\\\* MERGEFORMAT }}{\\fldrslt {II}}}}");
  EXPECT_EQ(tab->GetOOXMLFieldStart(), "<w:fldSimple w:instr=\" SEQ Tab \\* ROMAN \\r 2 \\* MERGEFORMAT \">");
}

// Counting every name in one pass gives what each item's closest earlier namesake gives.
TEST(RVSeqListTest, RecountingMatchesTheNearestNamesake) {
  TRVStyle style;
  TListsRootData doc(&style);
  std::mt19937 rng(7);
  const char16_t* names[] = {u"Fig", u"fig", u"Table", u"Eq", u"TABLE"};
  std::vector<std::unique_ptr<TRVSeqItemInfo>> items;
  TRVSeqList list;
  for (int i = 0; i < 200; ++i) {
    bool reset = rng() % 10 == 0;
    items.push_back(std::make_unique<TRVSeqItemInfo>(&doc, names[rng() % 5], rvseqDecimal, 0,
                                                     static_cast<Integer>(rng() % 50), reset));
    list.Add(items.back().get());
  }
  for (Integer from : {0, 1, 57, 199}) {
    for (auto& p : items) p->Counter = -1;
    list.RecalcCounters(0, &style, true);
    std::vector<Integer> whole;
    for (auto& p : items) whole.push_back(p->Counter);
    for (Integer i = 0; i < list.Count(); ++i) {
      TRVSeqItemInfo* p = list.Item(i);
      Integer want = 1;
      if (p->Reset)
        want = p->StartFrom;
      else
        for (Integer j = i - 1; j >= 0; --j)
          if (RVLowerCaseW(list.Item(j)->SeqName) == RVLowerCaseW(p->SeqName)) {
            want = whole[j] + 1;
            break;
          }
      ASSERT_EQ(whole[i], want) << i;
    }
    // Recounting a tail, for one name or all, keeps the same numbers.
    for (Integer i = from; i < list.Count(); ++i) list.Item(i)->Counter = -1;
    list.RecalcCounters(from, &style, true);
    for (Integer i = 0; i < list.Count(); ++i) ASSERT_EQ(list.Item(i)->Counter, whole[i]) << from << " " << i;
    list.Item(from)->Counter = -1;
    list.RecalcCounters(from, &style, false);
    EXPECT_EQ(list.Item(from)->Counter, whole[from]);
  }
}

}  // namespace
