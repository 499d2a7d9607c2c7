// Undo records of properties by name, of the editor's own properties and background, of styles,
// style templates and style numbers, of whole sub-documents, of compound item changes and of
// nested undo lists: what each primitive records, what undoing it gives back, and what the replay
// formats.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditTestDocs.h"
#include "EditViewerTestControl.h"
#include "PropTestItem.h"
#include "RVClasses.h"
#include "RVErrors.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "VazeVeda.h"

// A record of the caller's own class with a field of its own, handed to the opposite record.
class TTaggedIntPropRecord : public TRVUndoModifyItemIntProperty {
  RV_DECLARE_CLASS(TTaggedIntPropRecord)
 public:
  // Set by the caller on the record it gets back from the modify call. Undo and redo build new
  // records, so the number survives only because each record hands it on to its opposite.
  Integer Extra = 0;
  // The cast relies on the opposite record having been created with the same class as this one. A
  // record of the base class here would have no Extra to write to.
  void SetOppositeUndoInfoProps(TRVUndoModifyItemProps* UndoInfo) override {
    static_cast<TTaggedIntPropRecord*>(UndoInfo)->Extra = Extra;
  }
};
// The class reference obtained through StaticClass() is what a caller passes in to have this class
// used for the record, so the class has to be creatable from such a reference.
RV_IMPLEMENT_CLASS_CREATABLE(TTaggedIntPropRecord, TRVUndoModifyItemIntProperty)

// A record that counts the full-format questions it is asked.
int GFullFormatQuestions = 0;
class TCountingIntPropRecord : public TRVUndoModifyItemIntProperty {
  RV_DECLARE_CLASS(TCountingIntPropRecord)
 public:
  // Only counts and then lets the base class answer, so a replay with these records formats
  // exactly as it would with plain ones. The counter is global and runs on from case to case; a
  // test has to reset it just before the replay it measures.
  bool RequiresFullReformat1(TCustomRVData* RVData) override {
    ++GFullFormatQuestions;
    return TRVUndoModifyItemIntProperty::RequiresFullReformat1(RVData);
  }
  bool RequiresFullReformat2(TCustomRVData* RVData) override {
    ++GFullFormatQuestions;
    return TRVUndoModifyItemIntProperty::RequiresFullReformat2(RVData);
  }
};
RV_IMPLEMENT_CLASS_CREATABLE(TCountingIntPropRecord, TRVUndoModifyItemIntProperty)

namespace {

// A picture that a bitmap cannot take: it draws a red square into the top-left quarter of its
// rectangle.
class TForeignPicture : public TGraphic {
 public:
  bool GetEmpty() const override { return false; }
  Integer GetWidth() const override { return 20; }
  Integer GetHeight() const override { return 10; }
  void SetWidth(Integer) override {}
  void SetHeight(Integer) override {}
  void LoadFromStream(TStream*) override {}
  void SaveToStream(TStream*) override {}
  // The red covers 10 x 5 of the 20 x 10 reported above, counted from the corner of the target
  // rectangle. The rest is left untouched, so whatever was underneath shows there, which lets a
  // test see the background colour.
  void Draw(TCanvas* Canvas, const TRect& R) override {
    Canvas->Brush()->SetColor(clRed);
    Canvas->FillRect(TRect(R.Left, R.Top, R.Left + 10, R.Top + 5));
  }
};

class UndoPropsTest : public ::testing::Test {
 protected:
  // The body runs after the members below are initialised, so the control already refers to Style
  // when the style is filled.
  UndoPropsTest() {
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    PrepareEditStyle(Style);
  }
  // The order of these members matters: the control is given the style's address, and the
  // references below are taken from the control. In destruction the order is reversed, so the
  // style outlives the control that uses it.
  TRVStyle Style;
  TEditViewerControl Control{&Style};
  TRVEditRVData& Data = Control.Data();
  TRVUndoList& Undo = *Data.UndoList;
  TRVUndoList& Redo = *Data.RedoList;

  // Three paragraphs of text with the test item (50 x 20) in the second; answers its number.
  Integer DocWithItem(Integer Width = 50) {
    // The numbers are fixed only if the document is empty: item 0 is the first paragraph, 1 the
    // text before the picture, 2 the test item and 3 the last paragraph. Tests that call this in a
    // loop clear the document first.
    Data.AddNL(u"A first paragraph of some words", 0, 0);
    Data.AddNL(u"Before the picture", 0, 1);
    auto item = std::make_unique<TPropTestItem>(&Data, 10, 10);
    item->ImageWidth = Width;
    item->ImageHeight = 20;
    // Keeps the item on the paragraph that item 1 started; ParaNo is set to that paragraph's style
    // number, 1, to match.
    item->IncludeOption(rvioSameAsPrev);
    item->ParaNo = 1;
    // The plain pointer is taken before ownership moves to the document. It stays usable while the
    // document holds the item and is replaced by the next call.
    Item = item.get();
    Data.AddItem(u"", std::move(item));
    Data.AddNL(u"A last paragraph", 0, 0);
    Data.Format(false, false);
    return 2;
  }
  // Edit as one step of the undo list, the document formatted afterwards.
  void Step(const std::function<void()>& Edit, TRVUndoType Type = rvutModifyItem) {
    // Formatting comes after the sequence is closed, so it is not part of the step. An edit that
    // records nothing leaves no step behind, which the tests of equal values rely on when they
    // compare the count.
    Data.BeginUndoSequence(Type, true);
    Edit();
    Data.EndUndoSequence();
    Data.UndoDest = udNone;
    Data.Format(false, false);
  }
  TPropTestItem* Item = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Properties by name

TEST_F(UndoPropsTest, WhatAnUndonePropertyChangeFormats) {
  struct Case {
    const char* Name;
    bool AffectSize, AffectWidth;
    Integer From, To;
    // The expected growth of the counter of full formats during the undo alone, not during the
    // edit before it.
    Int64 FullFormats;
    bool LaidOutAfresh;
  };
  const std::vector<Case> cases = {
      {"not the size: nothing", false, false, 50, 80, 0, false},
      {"the size, not the width: the paragraphs", true, false, 50, 80, 0, true},
      {"both, and the item becomes wider than the document: one full format", true, true, 900, 50, 1, true},
      {"both, and the item was wider than the document: one full format", true, true, 50, 900, 1, true},
      {"both, within the document's width: the paragraphs", true, true, 50, 80, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Data.Clear();
    const Integer itemNo = DocWithItem(c.From);
    // In the third case the width goes from 900 to 50, so undoing makes the item wider than the
    // document again. In the fourth it goes from 50 to 900, so the item is too wide until it is
    // undone. Either end being too wide is enough for a full format.
    Step([&] { Data.Do_ModifyItemIntProperty(itemNo, nullptr, u"PicWidth", c.To, c.AffectSize, c.AffectWidth, nullptr); });
    // Taken after the step has been formatted with the new width. In the first case the undo sets
    // the width back to 50 but formats nothing, so the layout must still be this one, made with
    // 80.
    const std::vector<std::string> before = LayoutFields(Data);
    // The counter is never reset here, so only the difference across the undo has a meaning.
    const Int64 formats = RVGetFullFormatCount();
    Undo.Undo(&Data);
    EXPECT_EQ(Item->PicWidth(), c.From);
    EXPECT_EQ(RVGetFullFormatCount() - formats, c.FullFormats);
    if (c.LaidOutAfresh)
      EXPECT_EQ(LayoutFault(Data), "");
    else
      EXPECT_EQ(LayoutFields(Data), before);
    EXPECT_EQ(DocInvariantFault(Data), "");
  }
}

TEST_F(UndoPropsTest, TheOppositeRecordIsOfTheSameClassAndCarriesItsOwnFields) {
  const Integer itemNo = DocWithItem();
  Step([&] {
    // The call has already set the property when it returns the record, and the caller may still
    // fill in fields of its own class. The static cast is correct because that same class is
    // passed as the last argument.
    auto* record = static_cast<TTaggedIntPropRecord*>(Data.Do_ModifyItemIntProperty(
        itemNo, nullptr, u"PicHeight", 33, true, false, TTaggedIntPropRecord::StaticClass()));
    // Inside a lambda an ASSERT leaves only the lambda. Step still closes the sequence, and the
    // test goes on with the checks below.
    ASSERT_NE(record, nullptr);
    record->Extra = 7;
  });
  Undo.Undo(&Data);
  EXPECT_EQ(Item->PicHeight(), 20);
  ASSERT_EQ(Redo.Count(), 1);
  auto* opposite = dynamic_cast<TTaggedIntPropRecord*>(Redo.Newest()->Get(0));
  ASSERT_NE(opposite, nullptr);
  EXPECT_EQ(opposite->Extra, 7);
  // Value is what replaying a record puts back: 33 in the redo record, and 20 in the new undo
  // record made by the redo.
  EXPECT_EQ(opposite->Value, 33);
  Redo.Redo(&Data);
  EXPECT_EQ(Item->PicHeight(), 33);
  auto* again = dynamic_cast<TTaggedIntPropRecord*>(Undo.Newest()->Get(0));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Extra, 7);
  EXPECT_EQ(again->Value, 20);
}

TEST_F(UndoPropsTest, StringPropertiesAndPropertiesOfAPart) {
  const Integer itemNo = DocWithItem();
  // Set before the text is saved, so that the undo has a definite earlier level, 1, to give back.
  Item->Part.SetLevel(1);
  const std::string before = SaveRVFText(Data);
  // The second argument chooses the object that owns the property: null means the item itself,
  // otherwise a part of it. All three changes go into one step, so one undo takes back all of
  // them.
  Step([&] {
    Data.Do_ModifyItemStrProperty(itemNo, nullptr, u"AltText", u"a picture", nullptr);
    Data.Do_ModifyItemIntProperty(itemNo, &Item->Part, u"Level", 4, false, false, nullptr);
    Data.Do_ModifyItemStrProperty(itemNo, &Item->Part, u"Label", u"cell", nullptr);
  });
  EXPECT_EQ(Undo.Newest()->Count(), 3);
  Undo.Undo(&Data);
  EXPECT_EQ(Item->AltText(), u"");
  EXPECT_EQ(Item->Part.Level(), 1);
  EXPECT_EQ(Item->Part.Label(), u"");
  EXPECT_EQ(SaveRVFText(Data), before);
  Redo.Redo(&Data);
  EXPECT_EQ(Item->AltText(), u"a picture");
  EXPECT_EQ(Item->Part.Level(), 4);
  EXPECT_EQ(Item->Part.Label(), u"cell");
}

TEST_F(UndoPropsTest, SeveralPropertiesInOneRecordOnlyThoseThatDiffer) {
  const Integer itemNo = DocWithItem();
  auto list = [](std::initializer_list<std::pair<const char16_t*, Integer>> values) {
    TStringList l;
    // The number travels in the object slot of the string list, cast to a pointer. It is a plain
    // integer and is never to be followed as an object.
    for (const auto& [name, value] : values) l.AddObject(name, reinterpret_cast<TObject*>(NativeInt(value)));
    return l;
  };
  const Integer steps = Undo.Count();
  // Both values are those the item already has, so the call answers null and the step disappears.
  const TStringList same = list({{u"PicWidth", 50}, {u"PicHeight", 20}});
  Step([&] { EXPECT_EQ(Data.Do_ModifyItemIntProperties(itemNo, nullptr, &same, true, true, nullptr), nullptr); });
  EXPECT_EQ(Undo.Count(), steps);

  // The list is worked from its end: 70 is set first, the height of 20 is equal and skipped, and
  // 60 is set last, so the width ends at 60. Two entries are recorded, the first holding the
  // original 50.
  const TStringList changed = list({{u"PicWidth", 60}, {u"PicHeight", 20}, {u"PicWidth", 70}});
  Step([&] {
    auto* record = dynamic_cast<TRVUndoModifyItemIntProperties*>(
        Data.Do_ModifyItemIntProperties(itemNo, nullptr, &changed, true, true, nullptr));
    ASSERT_NE(record, nullptr);
    // The last entry first; the height did not change.
    ASSERT_EQ(record->PropList.Count(), 2);
    EXPECT_EQ(record->PropList.Get(0), u"PicWidth");
    EXPECT_EQ(record->PropList.GetInt(0), 50);
  });
  EXPECT_EQ(Item->PicWidth(), 60);
  Undo.Undo(&Data);
  // For the width to come back to 50, the entry recorded first has to be the one applied last.
  // Replaying in the order of recording would leave the value of the second entry.
  EXPECT_EQ(Item->PicWidth(), 50);
  EXPECT_EQ(LayoutFault(Data), "");
  Redo.Redo(&Data);
  EXPECT_EQ(Item->PicWidth(), 60);
}

TEST_F(UndoPropsTest, APropertyThatIsNotPublishedIsRefusedBeforeAnythingIsRecorded) {
  const Integer itemNo = DocWithItem();
  TStringList props;
  props.AddObject(u"PicWidth", reinterpret_cast<TObject*>(NativeInt(99)));
  props.AddObject(u"NoSuchProperty", reinterpret_cast<TObject*>(NativeInt(1)));
  // The calls differ in the reason for refusal: an unknown name, a string property set as an
  // integer, one that cannot be set, an integer property set as a string, a property of the item
  // looked for on its part, a list with one bad name, and a record class that is not for integer
  // properties.
  const std::vector<std::function<void()>> calls = {
      [&] { Data.Do_ModifyItemIntProperty(itemNo, nullptr, u"NoSuchProperty", 1, true, true, nullptr); },
      [&] { Data.Do_ModifyItemIntProperty(itemNo, nullptr, u"AltText", 1, true, true, nullptr); },
      [&] { Data.Do_ModifyItemIntProperty(itemNo, nullptr, u"Unsettable", 1, true, true, nullptr); },
      [&] { Data.Do_ModifyItemStrProperty(itemNo, nullptr, u"PicWidth", u"1", nullptr); },
      [&] { Data.Do_ModifyItemStrProperty(itemNo, &Item->Part, u"AltText", u"x", nullptr); },
      [&] { Data.Do_ModifyItemIntProperties(itemNo, nullptr, &props, true, true, nullptr); },
      [&] { Data.Do_ModifyItemIntProperty(itemNo, nullptr, u"PicWidth", 1, true, true, TRVUndoTagInfo::StaticClass()); },
  };
  // One sequence stays open around all the calls, so that a record left behind by a refused call
  // would show in the newest step.
  Data.BeginUndoSequence(rvutModifyItem, true);
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(calls[i](), Exception);
    EXPECT_EQ(Undo.Newest()->Count(), 0);
    // Before counts the notices the item gets ahead of a change. Zero means that the refusal came
    // before the item was told anything.
    EXPECT_EQ(Item->Before, 0);
    EXPECT_EQ(Item->PicWidth(), 50);
  }
  Data.EndUndoSequence();
}

TEST_F(UndoPropsTest, TheItemHearsOfTheChangeAfterwardsAlsoWhenSettingFails) {
  const Integer itemNo = DocWithItem();
  Data.BeginUndoSequence(rvutModifyItem, true);
  // The name is valid but the item rejects -5, so the failure comes from the setter, after the
  // item was told of the change. The closing notice must still arrive, or the item would stay in
  // its changing state.
  EXPECT_THROW(Data.Do_ModifyItemIntProperty(itemNo, nullptr, u"PicWidth", -5, true, true, nullptr), Exception);
  EXPECT_EQ(Item->Before, 1);
  EXPECT_EQ(Item->After, 1);
  Data.Do_ModifyItemIntProperty(itemNo, nullptr, u"PicWidth", 70, true, true, nullptr);
  // One notice from the failed call and one from this successful one.
  EXPECT_EQ(Item->After, 2);
  Data.EndUndoSequence();
}

TEST_F(UndoPropsTest, ATerminatorBracketIsAskedAboutFullFormattingAsAWhole) {
  // Before, Middle and After are the widths in the order of the edit. The undo runs through them
  // backwards, and FullFormats is what that undo must cost.
  struct Case {
    const char* Name;
    Integer Before, Middle, After;
    Int64 FullFormats;
  };
  const std::vector<Case> cases = {
      // Undone one by one, the middle value (wider than the document) would ask for a full
      // format; the bracket compares only the widths before and after it.
      {"narrow before and after, wide between", 50, 900, 80, 0},
      {"wide before the bracket, narrow after it", 900, 60, 50, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Data.Clear();
    const Integer itemNo = DocWithItem(c.Before);
    Step([&] {
      // The pair of terminators makes one bracket around the changes to this item. With the two
      // widths and the height that makes five records in the step.
      Data.Do_ItemModifyTerminator(itemNo, true);
      for (Integer w : {c.Middle, c.After})
        Data.Do_ModifyItemIntProperty(itemNo, nullptr, u"PicWidth", w, true, true,
                                      TCountingIntPropRecord::StaticClass());
      Data.Do_ModifyItemIntProperty(itemNo, nullptr, u"PicHeight", 40, true, true,
                                    TCountingIntPropRecord::StaticClass());
      Data.Do_ItemModifyTerminator(itemNo, false);
    });
    ASSERT_EQ(Undo.Newest()->Count(), 5);
    GFullFormatQuestions = 0;
    const Int64 formats = RVGetFullFormatCount();
    Undo.Undo(&Data);
    // Inside a bracket the individual records are not asked at all. In the first case only 80 and
    // 50 are compared, both within the document, so nothing is formatted in full; in the second,
    // 50 becomes 900 and one full format follows.
    EXPECT_EQ(GFullFormatQuestions, 0);
    EXPECT_EQ(RVGetFullFormatCount() - formats, c.FullFormats);
    EXPECT_EQ(Item->PicWidth(), c.Before);
    EXPECT_EQ(LayoutFault(Data), "");
    // The redo step is bracketed the same way.
    ASSERT_EQ(Redo.Newest()->Count(), 5);
    // Undo replays the closing terminator first, so its opposite is the first redo record and has
    // to open the bracket. The opening one is replayed last and becomes the closing one at index
    // 4.
    EXPECT_TRUE(static_cast<TRVUndoModifyItemTerminator*>(Redo.Newest()->Get(0))->Opening);
    EXPECT_FALSE(static_cast<TRVUndoModifyItemTerminator*>(Redo.Newest()->Get(4))->Opening);
    Redo.Redo(&Data);
    EXPECT_EQ(Item->PicWidth(), c.After);
    EXPECT_EQ(LayoutFault(Data), "");
  }
}

// ---------------------------------------------------------------------------------------------
// The editor's own properties

TEST_F(UndoPropsTest, EditorPropertiesAndWhatTheirUndoFormats) {
  Data.AddNL(u"Some text of the editor", 0, 0);
  Data.Format(false, false);
  struct Case {
    const char* Name;
    std::function<void()> Change;
    // Tells whether the property has the value the test control starts with, such as 5 for the
    // left margin.
    std::function<bool()> IsOld;
    bool LaidOutAnew;
  };
  const std::vector<Case> cases = {
      {"a margin", [&] { Data.Do_SetIntProperty(rvipLeftMargin, 40); }, [&] { return Control.LeftMargin() == 5; }, true},
      {"the colour", [&] { Data.Do_SetIntProperty(rvipColor, clYellow); }, [&] { return Control.Color() == clNone; },
       false},
      {"the title", [&] { Data.Do_SetStrProperty(rvspDPTitle, u"A title"); },
       [&] { return Control.GetStrProperty(rvspDPTitle).empty(); }, false},
      {"a page margin", [&] { Data.Do_SetFloatProperty(rvfpDPTopMargin, 2.5L); },
       [&] { return Control.GetFloatProperty(rvfpDPTopMargin) == 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Step(c.Change, rvutLayout);
    EXPECT_FALSE(c.IsOld());
    const Int64 formats = RVGetFullFormatCount();
    Undo.Undo(&Data);
    EXPECT_TRUE(c.IsOld());
    // Only whether a full format took place is compared, not how many there were.
    EXPECT_EQ(RVGetFullFormatCount() > formats, c.LaidOutAnew);
    EXPECT_EQ(LayoutFault(Data), "");
    Redo.Redo(&Data);
    EXPECT_FALSE(c.IsOld());
  }
}

TEST_F(UndoPropsTest, EqualValuesRecordNothing) {
  const Integer steps = Undo.Count();
  Step([&] {
    Data.Do_SetIntProperty(rvipLeftMargin, Control.LeftMargin());
    Data.Do_SetStrProperty(rvspDPAuthor, u"");
    // A difference of 1e-20 counts as no change, while the 1e-6 further down is recorded.
    // Floating-point properties need not differ by much to make a step.
    Data.Do_SetFloatProperty(rvfpDPLeftMargin, Control.GetFloatProperty(rvfpDPLeftMargin) + 1e-20L);
  });
  EXPECT_EQ(Undo.Count(), steps);
  Step([&] { Data.Do_SetFloatProperty(rvfpDPLeftMargin, Control.GetFloatProperty(rvfpDPLeftMargin) + 1e-6L); });
  EXPECT_EQ(Undo.Count(), steps + 1);
}

TEST_F(UndoPropsTest, ABackgroundPictureThatCannotBeTakenIsDrawnOntoWhite) {
  // The earlier background has another size and colour than the new one, so the undo can be
  // recognised by both.
  TBitmap blue(4, 3);
  blue.Canvas()->Brush()->SetColor(clBlue);
  blue.Canvas()->FillRect(TRect(0, 0, 4, 3));
  Control.SetBackgroundBitmap(&blue);
  TForeignPicture foreign;
  Step([&] { Data.Do_SetBackgroundImage(&foreign); }, rvutBackground);
  auto* bitmap = static_cast<TBitmap*>(Control.BackgroundBitmap());
  EXPECT_EQ(bitmap->GetWidth(), 20);
  EXPECT_EQ(bitmap->GetHeight(), 10);
  // Point (2, 2) lies in the red 10 x 5 corner. Point (15, 8) lies outside it and shows the white
  // that the bitmap was filled with before the picture was drawn.
  EXPECT_EQ(bitmap->Canvas()->GetPixel(2, 2), clRed);
  EXPECT_EQ(bitmap->Canvas()->GetPixel(15, 8), clWhite);
  Undo.Undo(&Data);
  // The bitmap is asked for again, because the undo may have put another object in place of the
  // one seen before.
  bitmap = static_cast<TBitmap*>(Control.BackgroundBitmap());
  EXPECT_EQ(bitmap->GetWidth(), 4);
  EXPECT_EQ(bitmap->GetHeight(), 3);
  EXPECT_EQ(bitmap->Canvas()->GetPixel(1, 1), clBlue);
  Redo.Redo(&Data);
  EXPECT_EQ(static_cast<TBitmap*>(Control.BackgroundBitmap())->GetWidth(), 20);
}

// ---------------------------------------------------------------------------------------------
// Styles

void ExpectSameStyles(TRVStyle& A, TRVStyle& B) {
  // The counts are asserted first, because the loops below index both collections with the count
  // of A.
  ASSERT_EQ(A.TextStyles()->Count(), B.TextStyles()->Count());
  for (Integer i = 0; i < A.TextStyles()->Count(); ++i)
    EXPECT_TRUE(A.TextStyles()->GetItem(i)->IsEqual(B.TextStyles()->GetItem(i), {})) << "text style " << i;
  ASSERT_EQ(A.ParaStyles()->Count(), B.ParaStyles()->Count());
  for (Integer i = 0; i < A.ParaStyles()->Count(); ++i)
    EXPECT_TRUE(A.ParaStyles()->GetItem(i)->IsEqual(B.ParaStyles()->GetItem(i), {})) << "paragraph style " << i;
}

TEST_F(UndoPropsTest, RememberedStylesComeBackFieldByField) {
  Data.AddNL(u"Text in style one", 1, 2);
  Data.Format(false, false);
  TRVStyle saved;
  saved.SetTextStyles(Style.TextStyles());
  saved.SetParaStyles(Style.ParaStyles());
  Step([&] {
    // Has to come before the edits: they change the style object directly, so nothing else records
    // the old values.
    Data.Do_RememberStyles(&Data, Data.GetUndoList());
    Style.TextStyles()->GetItem(1)->SetSize(30);
    Style.TextStyles()->Add()->SetColor(clGreen);
    Style.ParaStyles()->GetItem(2)->SetAlignment(rvaRight);
  });
  const std::string changed = SaveRVFText(Data);
  const Int64 requests = RVGetUndoFullFormatRequests();
  Undo.Undo(&Data);
  ExpectSameStyles(Style, saved);
  // Styles of the editor's own document: the document is formatted completely.
  EXPECT_EQ(RVGetUndoFullFormatRequests() - requests, 1);
  EXPECT_EQ(LayoutFault(Data), "");
  Redo.Redo(&Data);
  EXPECT_EQ(SaveRVFText(Data), changed);
  EXPECT_EQ(LayoutFault(Data), "");
}

TEST_F(UndoPropsTest, StylesOfAnotherControlsDocumentFormatThatControl) {
  Data.AddNL(u"The editor's own text", 0, 0);
  Data.Format(false, false);
  TRVStyle otherStyle;
  TEditViewerControl other(&otherStyle);
  other.Data().AddNL(u"Text of another document", 0, 0);
  other.Data().Format(false, false);
  const std::vector<std::string> otherBefore = LayoutFields(other.Data());
  // The record goes into this editor's list although the styles belong to the other control's
  // document, so this editor's undo has to reach across to it.
  Step([&] {
    Data.Do_RememberStyles(&other.Data(), Data.GetUndoList());
    otherStyle.TextStyles()->GetItem(0)->SetSize(40);
  });
  // Step formats only the editor's own document, so the other one is formatted by hand. The check
  // after it makes sure that size 40 really changed the layout; otherwise the comparison after the
  // undo would prove nothing.
  other.Data().Format(false, false);
  ASSERT_NE(LayoutFields(other.Data()), otherBefore);
  TRVUndoInfo* record = Undo.Newest()->Get(0);
  EXPECT_TRUE(record->RequiresRepagination(&Data));
  const std::vector<std::string> editorBefore = LayoutFields(Data);
  const Int64 requests = RVGetUndoFullFormatRequests();
  Undo.Undo(&Data);
  EXPECT_EQ(otherStyle.TextStyles()->GetItem(0)->Size(), 10);
  EXPECT_EQ(LayoutFields(other.Data()), otherBefore);
  // No full format of the editor was requested, and its layout stays as it was, since its own
  // styles were not touched.
  EXPECT_EQ(RVGetUndoFullFormatRequests(), requests);
  EXPECT_EQ(LayoutFields(Data), editorBefore);
}

TEST_F(UndoPropsTest, StyleTemplatesComeBackWithTheirIds) {
  TRVStyleTemplateCollection* templates = Style.StyleTemplates();
  TRVStyleTemplate* normal = templates->Add();
  normal->SetName(u"Normal");
  TRVStyleTemplate* heading = templates->Add();
  heading->SetName(u"Heading");
  // The link to the parent is by id and not by position, so an undo that gave out new ids would
  // break it. The snapshots therefore contain the ids as well.
  heading->SetParentId(normal->Id());
  heading->TextStyle()->SetSize(16);
  auto snapshot = [](TRVStyleTemplateCollection* c) {
    std::vector<std::string> r;
    for (Integer i = 0; i < c->Count(); ++i) {
      TRVStyleTemplate* t = c->GetItem(i);
      r.push_back(UnicodeToUTF8(t->Name()) + " " + std::to_string(t->Id()) + " " + std::to_string(t->ParentId()) +
                  " " + std::to_string(t->NextId()) + " " + std::to_string(t->Kind()) + " " +
                  std::to_string(t->TextStyle()->Size()));
    }
    return r;
  };
  const std::vector<std::string> before = snapshot(templates);
  TRVStyleTemplateCollection changed(nullptr);
  // The changed set starts as a copy of the current templates, so index 1 is still the heading.
  // Its size goes from 16 to 20 and a third template is added.
  changed.AssignStyleTemplates(templates, true);
  changed.GetItem(1)->TextStyle()->SetSize(20);
  changed.Add()->SetName(u"Quote");
  const std::vector<std::string> after = snapshot(&changed);
  Step([&] { EXPECT_TRUE(Data.Do_ChangeStyleTemplates(&changed)); }, rvutStyleTemplate);
  EXPECT_EQ(snapshot(templates), after);
  Undo.Undo(&Data);
  EXPECT_EQ(snapshot(templates), before);
  Redo.Redo(&Data);
  EXPECT_EQ(snapshot(templates), after);
}

TEST_F(UndoPropsTest, RenumberingAllStylesOfADocument) {
  Data.AddNL(u"Zero", 0, 0);
  Data.AddNL(u"One", 1, 1);
  Data.AddNL(u"Two", 6, 2);
  Data.Format(false, false);
  TRVIntegerList paraMap, textMap;
  // The position in a map is the old number and the value there is the new one: paragraph style 0
  // becomes 2, 1 becomes 0 and 2 becomes 1.
  for (Integer p : {2, 0, 1, 3, 4, 5}) paraMap.Add(p);
  for (Integer t : {3, 6, 0, 1, 2, 4, 5}) textMap.Add(t);
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "text styles" : "paragraph styles");
    const std::string fault = RunUndoableStep(Data, [&] {
      if (text)
        Data.Do_ChangeAllTextStyles(&textMap, &Data, nullptr, nullptr);
      else
        Data.Do_ChangeAllParas(&paraMap, &Data, nullptr, Data.GetUndoList());
    });
    EXPECT_EQ(fault, "");
  }
  // These hold only if the helper leaves the step carried out after trying undo and redo.
  // Paragraph style 0 was mapped to 2, and text style 6 to the last entry of its map, 5.
  EXPECT_EQ(Data.GetItem(0)->ParaNo, 2);
  EXPECT_EQ(Data.GetItem(2)->StyleNo, 5);
  // The paragraph record goes into the list it is given, even without an open undo step.
  TRVUndoList elsewhere(&Data);
  // A step must be opened in this list first, so that there is a newest one to take the record.
  elsewhere.BeginItem(rvutPara, u"", 0, 0);
  Data.Do_ChangeAllParas(&paraMap, &Data, nullptr, &elsewhere);
  EXPECT_EQ(elsewhere.Newest()->Count(), 1);
  // Still the two steps from the loop: the record that went elsewhere added nothing to the
  // document's own list.
  EXPECT_EQ(Undo.Count(), 2);
}

// ---------------------------------------------------------------------------------------------
// Sub-documents and nested lists

TEST_F(UndoPropsTest, AWholeSubDocumentIsExchangedAndComesBack) {
  Data.AddNL(u"Text with a note", 0, 0);
  TRVUnicodeString s;
  auto note = NewFootnoteItem(Data, u"The first note text", 0, true);
  // The pointer stays valid after the note is moved into the document, because only the ownership
  // of the item changes hands and not the item itself.
  TCustomRVData* noteDoc = static_cast<TRVFootnoteItemInfo*>(note.get())->Document();
  bool fr = false;
  Data.Do_InsertItem(1, s, std::move(note), false, fr);
  Data.Format(false, false);
  auto rvfOf = [](TCustomRVData* d) {
    TRVMemoryStream m;
    d->SaveRVFToStream(m, false, clNone, nullptr, nullptr, false);
    return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
  };
  SaveRVFText(Data);  // the options of the comparisons: text form, styles saved
  const std::string before = rvfOf(noteDoc);
  // This second note is never inserted. Its document only serves to produce the bytes of the
  // replacement, with two paragraphs in place of one.
  auto other = NewFootnoteItem(Data, u"Another note text, longer", 0, false);
  TCustomRVData* otherDoc = static_cast<TRVFootnoteItemInfo*>(other.get())->Document();
  otherDoc->AddNL(u"and a second paragraph", 1, 2);
  TRVMemoryStream replacement;
  otherDoc->SaveRVFToStream(replacement, false, clNone, nullptr, nullptr, false);
  const std::string fault = RunUndoableStep(Data, [&] { Data.Do_ChangeSubDoc(replacement, noteDoc); });
  EXPECT_EQ(fault, "");
  EXPECT_EQ(noteDoc->GetItemTextW(0), u"Another note text, longer");
  EXPECT_EQ(noteDoc->GetItem(1)->StyleNo, 1);
  EXPECT_TRUE(Undo.Newest()->Get(0)->RequiresRepagination(&Data));
  Undo.Undo(&Data);
  EXPECT_EQ(rvfOf(noteDoc), before);

  // Bytes that are no RVF: the note keeps its content, and the error is the caller's.
  TRVMemoryStream garbage;
  garbage.Write("-8 1 3\r\nnot a document", 21);
  // A sequence is open so that the failure comes from reading the bytes. The exception leaves it
  // open, and the test has to close it itself.
  Data.BeginUndoSequence(rvutSubDoc, true);
  EXPECT_THROW(Data.Do_ChangeSubDoc(garbage, noteDoc), EReadError);
  Data.EndUndoSequence();
  EXPECT_EQ(rvfOf(noteDoc), before);
  // The documents whose lists record cannot be exchanged: reading would clear their lists.
  EXPECT_THROW(Data.Do_ChangeSubDoc(replacement, &Data), Exception);
}

TEST_F(UndoPropsTest, ARememberedSubDocumentIsItsOwnStep) {
  Data.AddNL(u"Text", 0, 0);
  TEditViewerControl otherControl(&Style);
  TRVEditRVData& other = otherControl.Data();
  other.AddNL(u"Before", 0, 0);
  auto stream = std::make_unique<TRVMemoryStream>();
  // The old content is saved before the document is cleared and refilled. The record is made
  // afterwards, when the change has already happened.
  other.SaveRVFToStream(*stream, false, clNone, nullptr, nullptr, true);
  other.Clear();
  other.AddNL(u"After", 0, 0);
  Data.RememberSubDoc(std::move(stream), &other);
  // No sequence was begun here: remembering the sub-document opened the step, and this call closes
  // it.
  Data.EndUndoSequence();
  EXPECT_EQ(Undo.CurrentUndoType(), rvutSubDoc);
  Undo.Undo(&Data);
  EXPECT_EQ(other.GetItemTextW(0), u"Before");
  Redo.Redo(&Data);
  EXPECT_EQ(other.GetItemTextW(0), u"After");
}

TEST_F(UndoPropsTest, ACompositeRecordReplaysOneNestedStepPerUndo) {
  Data.AddNL(u"Tagged", 0, 0);
  Data.Format(false, false);
  auto composite = std::make_unique<TRVCompositeUndo>();
  composite->ItemNo = 0;
  // The nested list has its own steps, one for each tag. It hangs in a single record of the outer
  // list.
  composite->UndoList = std::make_unique<TRVUndoList>(&Data);
  for (const char16_t* tag : {u"first", u"second", u"third"}) {
    composite->UndoList->BeginItem(rvutTag, u"", 0, 1);
    auto record = std::make_unique<TRVUndoTagInfo>();
    record->ItemNo = 0;
    record->WasTag = tag;
    composite->UndoList->AddInfo(std::move(record));
  }
  Step([&] { Data.GetUndoList()->AddInfo(std::move(composite)); }, rvutTableCell);
  for (const char16_t* tag : {u"third", u"second", u"first"}) {
    // The outer step stays until its nested list is empty, so the count is 1 before each of the
    // three undos. The newest nested step goes first, hence the reversed order of the tags.
    ASSERT_EQ(Undo.Count(), 1);
    Undo.Undo(&Data);
    EXPECT_EQ(Data.GetItem(0)->Tag(), tag);
  }
  EXPECT_EQ(Undo.Count(), 0);
  // Each undo made a redo step of its own, although all three came from one undo step.
  EXPECT_EQ(Redo.Count(), 3);

  // A nested step that fails: both lists go (the composite record with them) and the error is
  // the caller's.
  auto failing = std::make_unique<TRVCompositeUndo>();
  failing->UndoList = std::make_unique<TRVUndoList>(&Data);
  failing->UndoList->BeginItem(rvutTag, u"", 0, 1);
  auto bad = std::make_unique<TRVUndoTagInfo>();
  // The document has a single item, number 0, so replaying a record for item 5 has to fail.
  bad->ItemNo = 5;
  failing->UndoList->AddInfo(std::move(bad));
  Step([&] { Data.GetUndoList()->AddInfo(std::move(failing)); }, rvutTableCell);
  EXPECT_THROW(Undo.Undo(&Data), Exception);
  EXPECT_EQ(Undo.Count(), 0);
  EXPECT_EQ(Redo.Count(), 0);
  EXPECT_EQ(LayoutFault(Data), "");
}

}  // namespace
