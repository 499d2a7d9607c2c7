// RVF read back: the writer's hand-written fixtures read into the items they describe and are
// written again byte for byte; random documents of every item kind built so far (text runs and
// breaks, with tags, hints, checkpoints and paragraph options) survive a save in both forms and a
// read, field by field.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "DocTestKinds.h"
#include "DocTestShape.h"
#include "RVBreakItem.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVFReader.h"
#include "RVLayoutInfo.h"
#include "RVParaInfo.h"

namespace {

// Nullness is compared first because the fields are read through both pointers. A failed ASSERT
// leaves only this helper, so the caller goes on with its next comparison.
void ExpectSameCheckpoint(const TRVCPInfo* a, const TRVCPInfo* b) {
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (!a) return;
  EXPECT_EQ(a->Name, b->Name);
  EXPECT_EQ(a->Tag, b->Tag);
  EXPECT_EQ(a->RaiseEvent, b->RaiseEvent);
  EXPECT_EQ(a->Persistent, b->Persistent);
}

// Field by field: class, styles, paragraph, options, text, tag, hint, checkpoint, break fields.
void ExpectSameDocument(TCustomRVData& want, TCustomRVData& got) {
  // The loop indexes both documents by the count of want, so a shorter got has to stop the
  // comparison here.
  ASSERT_EQ(got.ItemCount(), want.ItemCount());
  for (Integer i = 0; i < want.ItemCount(); ++i) {
    SCOPED_TRACE(testing::Message() << "item " << i);
    TCustomRVItemInfo* a = want.Items()->At(i);
    TCustomRVItemInfo* b = got.Items()->At(i);
    EXPECT_EQ(a->ClassName(), b->ClassName());
    EXPECT_EQ(a->StyleNo, b->StyleNo);
    EXPECT_EQ(a->ParaNo, b->ParaNo);
    // The mask 63 keeps the six lowest option bits; a difference in a higher bit does not fail
    // this check.
    EXPECT_EQ(a->ItemOptions().Bits() & 63u, b->ItemOptions().Bits() & 63u);
    EXPECT_EQ(a->ItemText, b->ItemText);
    EXPECT_EQ(a->Tag(), b->Tag());
    EXPECT_EQ(a->Hint(), b->Hint());
    ExpectSameCheckpoint(a->Checkpoint(), b->Checkpoint());
    // The class name check above does not stop the test, so the cast of b is asserted before its
    // break fields are read.
    if (auto* ba = dynamic_cast<TRVBreakItemInfo*>(a)) {
      auto* bb = dynamic_cast<TRVBreakItemInfo*>(b);
      ASSERT_NE(bb, nullptr);
      EXPECT_EQ(ba->LineWidth, bb->LineWidth);
      EXPECT_EQ(ba->Style, bb->Style);
      EXPECT_EQ(ba->Color, bb->Color);
      EXPECT_EQ(ba->DeleteProtect, bb->DeleteProtect);
      EXPECT_EQ(ba->Hidden, bb->Hidden);
    }
  }
  // A checkpoint added after the last item belongs to no item, so the loop cannot see it and it is
  // compared on its own.
  ExpectSameCheckpoint(want.NotAddedCP, got.NotAddedCP);
  EXPECT_EQ(want.CPCount, got.CPCount);
}

class RVFRoundTripTest : public testing::Test {
 protected:
  // Style number -1 is bound to the real break class; the static_cast in BuildRandom and the break
  // fields compared above depend on it. Both documents share one props object, so an option set
  // for saving is also in force when the bytes are read back.
  RVFRoundTripTest() {
    RVSetBuiltInItemClass(-1, TRVBreakItemInfo::StaticClass());
    props.DocumentPixelsPerInch = 96;
    props.RVFOptions = {};
    for (TTestRVData* d : {&doc, &back}) {
      d->RootProps = &props;
      d->FFlags = {rvflRoot};
    }
  }
  // The binary flag is written into the shared props and stays there after the call, so a Load
  // that follows runs with the same options. The result is built from pointer and size because the
  // binary form contains zero bytes.
  std::string Save(TCustomRVData& d, bool binary) {
    if (binary)
      props.RVFOptions.Include(rvfoSaveBinary);
    else
      props.RVFOptions.Exclude(rvfoSaveBinary);
    TRVMemoryStream ms;
    EXPECT_TRUE(d.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true));
    return std::string(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
  }
  // The colour read from the stream is dropped. The tests do not clear the target before a load,
  // so their comparisons hold only if loading replaces what the previous pass left in it.
  bool Load(TCustomRVData& d, const std::string& bytes) {
    TBytesStream s(bytes);
    TColor color = clNone;
    return d.LoadRVFFromStream(s, color, nullptr, nullptr);
  }
  // The documents hold pointers to style and props. Members are destroyed in reverse order, so
  // these two are declared first to outlive the documents.
  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TTestRVData doc{&style};
  TTestRVData back{&style};
};

// Each case ties three things together: a document built by calls, the fixture's bytes, and the
// document read from those bytes. The read document must equal the built one and must save to
// exactly the fixture.
TEST_F(RVFRoundTripTest, WriterFixturesReadBackAndWriteAgain) {
  auto runsAndBreak = [](TTestRVData& d) {
    d.AddNL(u"Hi", 0, 0);
    d.AddNL(u" there", 1, -1);
    d.AddBreak();
    d.AddNL(u"End", 0, 0);
  };
  struct Case {
    const char* name;
    std::function<void(TTestRVData&)> build;
    bool styleNames;
  } cases[] = {
      {"runs_break", runsAndBreak, false},
      {"runs_break_extras",
       [&](TTestRVData& d) {
         runsAndBreak(d);
         d.Items()->At(0)->SetHint(u"h1");
         d.Items()->At(1)->SetHint(u"h2");
         d.Items()->At(1)->SetTag(u"t");
         // No item follows, so this checkpoint stays pending in the document instead of being
         // attached to an item.
         d.AddNamedCheckpoint(u"end");
       },
       false},
      {"joined", [](TTestRVData& d) { for (const char16_t* s : {u"a", u"b", u"c"}) d.AddNL(s, 0, 0); }, false},
      {"style_names",
       [](TTestRVData& d) {
         d.AddNL(u"x", 1, 0);
         d.AddNL(u"y", -1, 0);
       },
       true},
  };
  // The names are set for all cases, yet the first three run without rvfoUseStyleNames and must
  // still match fixtures that refer to styles by number.
  style.TextStyles()->GetItem(1)->SetStyleName(u"Heading \"A\"");
  style.ParaStyles()->GetItem(0)->SetStyleName(u"Para");
  for (auto& c : cases) {
    for (bool binary : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (binary ? " binary" : " text"));
      // The option is set or cleared on each pass because props lives through the whole loop.
      if (c.styleNames)
        props.RVFOptions.Include(rvfoUseStyleNames);
      else
        props.RVFOptions.Exclude(rvfoUseStyleNames);
      doc.Clear();
      c.build(doc);
      // The case name picks the files: "joined" gives joined.txt.rvf and joined.bin.rvf.
      std::string fixture = ReadRVFFixture(std::string(c.name) + (binary ? ".bin.rvf" : ".txt.rvf"));
      ASSERT_TRUE(Load(back, fixture));
      ExpectSameDocument(doc, back);
      EXPECT_EQ(Save(back, binary), fixture);
    }
  }
}

// A random document of text runs and breaks: styles (MaxInt too), paragraph styles, line and
// page breaks, clear flags, tags and hints with quotes and line ends, checkpoints (one pending).
void BuildRandom(TTestRVData& d, std::mt19937& rng) {
  // pick(n) gives 0 to n - 1 and needs n above zero. All draws come from one generator, so adding
  // or removing a call changes everything that is built after it.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Whole characters (a surrogate pair never splits; strings in header lines are UTF-8).
  const std::vector<std::u16string> alphabet = {u"a", u"b",      u" ",      u"\"",     u"x", u"\u00e9", u"\u0416",
                                                u"\u4e2d", u"\r", u"\n", u"\u2029", u"q", u"\U0001F600"};
  // maxLen counts entries of the alphabet, not code units: the last entry takes two, so text(12)
  // can be 24 units long. The result may also be empty.
  auto text = [&](int maxLen) {
    std::u16string s;
    int n = pick(maxLen + 1);
    for (int i = 0; i < n; ++i) s += alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
    return s;
  };
  // One to thirty items, never none, since an empty document is saved as no bytes at all.
  int count = 1 + pick(30);
  for (int i = 0; i < count; ++i) {
    // The checkpoint is added before its item, so it waits in NotAddedCP, where the next line can
    // still change it.
    if (pick(6) == 0) d.AddNamedCheckpointExTag(text(4), pick(2) == 1, pick(2) ? text(3) : u"");
    if (d.NotAddedCP && pick(2)) d.NotAddedCP->Persistent = true;
    if (pick(6) == 0) {
      d.AddBreakExTag(1 + pick(5), pick(5), pick(2) ? clNone : TColor(0x123456), pick(2) ? text(3) : u"");
      // The cast is valid because the fixture registered this class for breaks and the new break
      // is the last item.
      auto* br = static_cast<TRVBreakItemInfo*>(d.Items()->Last());
      br->DeleteProtect = pick(3) == 0;
      br->Hidden = pick(4) == 0;
      if (pick(3) == 0) br->SetHint(text(5));
      continue;
    }
    // One run in eight gets -1, the paragraph's default style; the others get 0 to 5. For the
    // paragraph, -1 means that the run continues the line before it, which happens in two cases
    // out of three.
    int styleNo = pick(8) == 0 ? -1 : pick(6);
    int para = pick(3) == 0 ? pick(2) : -1;
    d.AddNLWTag(text(12), styleNo, para, pick(3) == 0 ? text(4) : u"");
    TCustomRVItemInfo* item = d.Items()->Last();
    if (pick(4) == 0) item->SetHint(text(5));
    Integer n = d.ItemCount();
    // Index n - 2 is the item before the one just added, and n > 1 keeps it in range. A line break
    // is set only on a run that starts a line after an item that is not full width, so never
    // directly after a break item.
    bool afterText = n > 1 && !d.Items()->At(n - 2)->GetBoolValue(rvbpFullWidth);
    if (!item->SameAsPrev() && afterText && pick(4) == 0) item->SetBR(true);
    if (n > 1 && pick(10) == 0) item->SetPageBreakBefore(true);
    if (!item->SameAsPrev() && pick(8) == 0) item->SetClearLeft(true);
    if (!item->SameAsPrev() && pick(8) == 0) item->SetClearRight(true);
  }
  if (pick(3) == 0) d.AddNamedCheckpointEx(text(3), true);
}

// The seed is fixed, so a failing round comes up again on the next run of the same build, and the
// trace names the round and the form.
TEST_F(RVFRoundTripTest, RandomDocumentsInBothForms) {
  std::mt19937 rng(20261212);
  for (int round = 0; round < 300; ++round) {
    doc.Clear();
    BuildRandom(doc, rng);
    for (bool binary : {false, true}) {
      SCOPED_TRACE(testing::Message() << "round " << round << (binary ? " binary" : " text"));
      std::string bytes = Save(doc, binary);
      ASSERT_TRUE(Load(back, bytes));
      ExpectSameDocument(doc, back);
      // The second save covers whatever the writer records but ExpectSameDocument does not
      // compare.
      EXPECT_EQ(Save(back, binary), bytes);
      // Stops at the first bad document, as later rounds would only bury its message.
      if (HasFailure()) return;
    }
  }
}


// The same bytes are used in two ways. Loaded into a root document they bring their styles, layout
// and properties along; inserted into a document that has content, their styles are merged into
// its sheet and the item style numbers are mapped to it.
TEST_F(RVFRoundTripTest, StylesLayoutAndPropertiesIntoAnotherSheet) {
  style.TextStyles()->GetItem(2)->SetColor(clFuchsia);
  style.TextStyles()->GetItem(2)->SetStyleName(u"Pink");
  style.ParaStyles()->GetItem(1)->SetStyleName(u"Mid");
  props.GetDocProperties()->Add(u"Author=Me");
  doc.AddNL(u"pink", 2, 1);
  doc.AddNL(u"plain", 0, -1);
  TRVLayoutInfo layout;
  layout.LeftMargin = 11;
  layout.MaxTextWidth = 400;
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    // Save and load flags are set together because otherProps copies the whole set for reading.
    props.RVFOptions = {rvfoSaveTextStyles, rvfoSaveParaStyles, rvfoSaveLayout, rvfoSaveDocProperties,
                        rvfoLoadLayout, rvfoLoadDocProperties};
    if (binary) props.RVFOptions.Include(rvfoSaveBinary);
    TRVMemoryStream ms;
    ASSERT_TRUE(doc.SaveRVFToStream(ms, false, clNone, nullptr, &layout, true));
    std::string bytes(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
    TRVStyle sheet;
    // The sheet is cut down to one text style, so the style count and the style at index 2 checked
    // below can only come from the stream.
    sheet.ResetTextStyles();
    while (sheet.TextStyles()->Count() > 1) sheet.DeleteTextStyle(sheet.TextStyles()->Count() - 1);
    TRVDataRootProperties otherProps(nullptr);
    otherProps.RVFOptions = props.RVFOptions;
    TTestRVData other(&sheet);
    other.RootProps = &otherProps;
    other.FFlags = {rvflRoot};
    TBytesStream s(bytes);
    TColor color;
    TRVLayoutInfo read;
    ASSERT_TRUE(other.LoadRVFFromStream(s, color, nullptr, &read));
    ExpectSameDocument(doc, other);
    ASSERT_EQ(sheet.TextStyles()->Count(), style.TextStyles()->Count());
    EXPECT_EQ(sheet.TextStyles()->GetItem(2)->StyleName(), u"Pink");
    EXPECT_EQ(sheet.TextStyles()->GetItem(2)->Color(), clFuchsia);
    EXPECT_EQ(sheet.ParaStyles()->GetItem(1)->StyleName(), u"Mid");
    EXPECT_EQ(read.LeftMargin, 11);
    EXPECT_EQ(read.MaxTextWidth, 400);
    ASSERT_EQ(otherProps.GetDocProperties()->Count(), 1);
    EXPECT_EQ(otherProps.GetDocProperties()->Get(0), u"Author=Me");
    EXPECT_TRUE(otherProps.RVFWarnings.Empty());

    // Inserted into a document with its own sheet instead, the styles merge and the items follow.
    TRVStyle own;
    TRVDataRootProperties ownProps(nullptr);
    TTestRVData target(&own);
    target.RootProps = &ownProps;
    target.AddNL(u"mine", 0, 0);
    TBytesStream s2(bytes);
    // Inserting at 1 puts the two items behind "mine", which gives mine, pink, plain.
    ASSERT_TRUE(target.InsertRVFFromStream(s2, 1, color, nullptr, nullptr, false));
    ASSERT_EQ(target.ItemCount(), 3);
    // Merging may give a style another index than it had in the stream, so the item's own StyleNo
    // is used for the lookup instead of 2.
    EXPECT_EQ(own.TextStyles()->GetItem(target.Items()->At(1)->StyleNo)->Color(), clFuchsia);
    EXPECT_EQ(own.TextStyles()->GetItem(target.Items()->At(2)->StyleNo)->StyleName(),
              style.TextStyles()->GetItem(0)->StyleName());
    // Names do not matter in merging: the centred style of the stream is the sheet's own.
    EXPECT_EQ(target.Items()->At(1)->ParaNo, 1);
    // Index 1 exists in the sheet before the insertion, so a count of 2 means that the stream's
    // "Mid" was not appended as a further style.
    EXPECT_EQ(own.ParaStyles()->Count(), 2);
  }
}

}  // namespace
