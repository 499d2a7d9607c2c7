// Labels, sequences, page fields and controls through the RVF reader and writer of a whole
// document; the fixtures are written by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes.h"
#include "DocTestKinds.h"
#include "FieldTestDocs.h"
#include "RVClasses.h"
#include "RVControlItem.h"
#include "RVDataRootProps.h"
#include "RVFieldItems.h"
#include "RVSeqItem.h"
#include "StdCtrls.h"

namespace {

// Plays the application that supplies controls by item name: only "btn" yields a new button, so
// another name shows what the reader does when no control comes back.
class TSupplyingEvents : public TRVDataRootEvents {
 public:
  TSupplyingEvents() : TRVDataRootEvents(nullptr) {}
  TControl* RVFControlNeeded(const UnicodeString& ItemName, const TRVTag&) override {
    if (ItemName != u"btn") return nullptr;
    auto* b = new TButton();
    b->SetCaption(u"From the application");
    return b;
  }
};

// Hands the reader its own event object, so these documents can ask for controls without a viewer.
class TFieldsRoot : public TListsRootData {
 public:
  using TListsRootData::TListsRootData;
  TRVDataRootEvents* GetRootEvents() override { return &Events; }
  TSupplyingEvents Events;
};

class RVFFieldsReadTest : public testing::Test {
 protected:
  RVFFieldsReadTest() {
    RVSetBuiltInItemClass(-5, TRVControlItemInfo::StaticClass());
    doc.RootProps = &props;
    doc.FFlags = {rvflRoot};
  }
  // The colour the reader gives back is dropped; only its success flag is returned. A successful
  // load replaces what the document held, so one document can take several files in turn.
  bool Load(TFieldsRoot& d, const std::string& bytes) {
    TBytesStream s(bytes);
    TColor color = clNone;
    return d.LoadRVFFromStream(s, color, nullptr, nullptr);
  }
  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TFieldsRoot doc{&style};
};

TEST_F(RVFFieldsReadTest, LabelsAndSequencesFromAFile) {
  // In the item records the second number is the count of data lines that follow, so the two must
  // change together: the label has 6, a sequence 10, empty lines included.
  const std::string rvf =
      "-8 1 3 2\r\n"
      "-200 6 0 0 0 0 0\r\n"
      "Fig 1\r\n0\r\n0\r\n1\r\nprotect\r\nlbl\r\n"
      "-202 10 0 0 0 0 0\r\n"
      "Fig\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\nno-protect\r\n\r\n\r\n"
      "-202 10 0 0 0 0 0\r\n"
      "fig\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\nno-protect\r\n\r\n\r\n"
      "-202 10 0 0 0 0 0\r\n"
      "FIG\r\n3\r\n1\r\n3\r\n0\r\n0\r\n0\r\nno-protect\r\n\r\nNo. %s\r\n"
      "-208 7 0 0 0 0 2\r\n"
      "{p}\r\n0\r\n0\r\n0\r\nno-protect\r\n\r\npagenumbertype=2\r\n";
  ASSERT_TRUE(Load(doc, rvf));
  ASSERT_EQ(doc.ItemCount(), 5);
  auto* label = dynamic_cast<TRVLabelItemInfo*>(doc.GetItem(0));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Text(), u"Fig 1");
  EXPECT_EQ(label->Alignment(), taRightJustify);
  EXPECT_TRUE(label->ProtectTextStyleNo);
  EXPECT_EQ(doc.GetItemTextW(0), u"lbl");
  auto text = [&](Integer i) { return static_cast<TRVSeqItemInfo*>(doc.GetItem(i))->Text(); };
  // The file spells the sequence name Fig, then fig; the count running on from 1 to 2 shows that
  // letter case does not matter.
  EXPECT_EQ(text(1), u"1");
  EXPECT_EQ(text(2), u"2");
  // The third restarts at 3 in lower Roman, in its format.
  EXPECT_EQ(text(3), u"No. iii");
  auto* page = dynamic_cast<TRVPageNumberItemInfo*>(doc.GetItem(4));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->NumberType, rvpntDecimalDash);
  EXPECT_EQ(page->VAlign, rvvaAbsTop);
  // Only the 7 shows up in this number type; the 9 has no place in it.
  EXPECT_EQ(page->GetTextForPrinting(&doc, nullptr, 7, 9), u"- 7 -");
}

TEST_F(RVFFieldsReadTest, ControlsWithBodiesAndByName) {
  for (bool binary : {false, true}) {
    props.RVFOptions = {rvfoSaveControlsBody};
    if (binary) props.RVFOptions.Include(rvfoSaveBinary);
    TFieldsRoot src(&style);
    src.RootProps = &props;
    src.FFlags = {rvflRoot};
    auto* button = new TButton();
    button->SetCaption(u"Go");
    auto* panel = new TPanel();
    auto* edit = new TEdit(panel);
    // The edit becomes the panel's child and goes into its body, so the reader has to rebuild it
    // along with the panel.
    edit->SetParent(panel);
    edit->SetText(u"typed");
    src.AddItem(u"b1", std::make_unique<TRVControlItemInfo>(&src, button, rvvaBaseline));
    src.AddItem(u"p1", std::make_unique<TRVControlItemInfo>(&src, panel, rvvaBaseline));
    TRVMemoryStream ms;
    ASSERT_TRUE(src.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true));
    // Built from pointer and size, since a binary body contains zero bytes that would end a C
    // string.
    std::string bytes(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
    TFieldsRoot back(&style);
    back.RootProps = &props;
    back.FFlags = {rvflRoot};
    ASSERT_TRUE(Load(back, bytes)) << binary;
    ASSERT_EQ(back.ItemCount(), 2);
    auto* b = dynamic_cast<TButton*>(static_cast<TRVControlItemInfo*>(back.GetItem(0))->Control);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Caption(), u"Go");
    EXPECT_EQ(back.GetItemTextW(0), u"b1");
    auto* p = dynamic_cast<TPanel*>(static_cast<TRVControlItemInfo*>(back.GetItem(1))->Control);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->ControlCount(), 1);
    EXPECT_EQ(p->Controls(0)->Text(), u"typed");
  }
  // By name: the application supplies the control; without one the item stays, with no
  // control and a warning, and is written again as it was read.
  const std::string byName =
      "-8 1 3 2\r\n"
      "-5 1 0 0 1 0 0\r\nbtn\r\n"
      "-5 1 0 0 1 0 0\r\nnobody\r\n";
  // Cleared so that the warning found below must come from this load.
  props.RVFWarnings = {};
  props.RVFOptions = {};
  // The fifth header number, 1, marks a control given by name, so the single data line is that
  // name and no class or body follows.
  ASSERT_TRUE(Load(doc, byName));
  ASSERT_EQ(doc.ItemCount(), 2);
  EXPECT_EQ(static_cast<TRVControlItemInfo*>(doc.GetItem(0))->Control->Caption(), u"From the application");
  EXPECT_EQ(static_cast<TRVControlItemInfo*>(doc.GetItem(1))->Control, nullptr);
  EXPECT_EQ(doc.GetItemTextW(1), u"nobody");
  EXPECT_TRUE(props.RVFWarnings.Contains(rvfwUnknownCtrls));
  TRVMemoryStream again;
  ASSERT_TRUE(doc.SaveRVFToStream(again, false, clNone, nullptr, nullptr, false));
  EXPECT_EQ(std::string(static_cast<const char*>(again.Memory()), static_cast<size_t>(again.Size())), byName);
}

TEST_F(RVFFieldsReadTest, DamagedControlRecordsAreDropped) {
  props.RVFWarnings = {};
  // The text records hold UTF-16 in hex, low byte first: 48 00 69 00 is "Hi". The control between
  // them names a class but has no body line, so it is dropped while the text on both sides stays.
  const std::string rvf =
      "-8 1 3 2\r\n"
      "0 1 0 8 3 0\r\n48006900\r\n"
      "-5 2 0 0 0 0 0\r\nctl\r\nTButton\r\n"
      "0 1 0 8 3 0\r\n4F004B00\r\n";
  ASSERT_TRUE(Load(doc, rvf));
  ASSERT_EQ(doc.ItemCount(), 2);
  EXPECT_EQ(doc.GetItemTextW(0), u"Hi");
  EXPECT_EQ(doc.GetItemTextW(1), u"OK");
  EXPECT_TRUE(props.RVFWarnings.Contains(rvfwUnknownCtrls));
  // A class that is no control: the read fails unless unknown controls are ignored.
  RegisterClass(TComponent::StaticClass());
  // Registering makes the class name known, so the refusal comes from the class not being a
  // control rather than from an unfamiliar name.
  const std::string notControl =
      "-8 1 3 2\r\n"
      "0 1 0 8 3 0\r\n48006900\r\n"
      "-5 3 0 0 0 0 0\r\nctl\r\nTComponent\r\n545046300A54436F6D706F6E656E74000000\r\n"
      "0 1 0 8 3 0\r\n4F004B00\r\n";
  EXPECT_FALSE(Load(doc, notControl));
  // Told to ignore unknown controls, the read keeps the item without a control; a save with
  // bodies writes its record again, in either form.
  props.RVFOptions.Include(rvfoIgnoreUnknownCtrls);
  ASSERT_TRUE(Load(doc, notControl));
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(static_cast<TRVControlItemInfo*>(doc.GetItem(1))->Control, nullptr);
  // The 18 bytes are the four of TPF0, a length byte of 10, the ten letters of the class name and
  // three zeros. The size is passed because the zeros would end a C string.
  const std::string body("TPF0\x0ATComponent\0\0\0", 18);
  for (bool binary : {false, true}) {
    // Assigning replaces the whole set, so rvfoIgnoreUnknownCtrls is off during these saves.
    props.RVFOptions = {rvfoSaveControlsBody};
    if (binary) props.RVFOptions.Include(rvfoSaveBinary);
    TRVMemoryStream again;
    ASSERT_TRUE(doc.SaveRVFToStream(again, false, clNone, nullptr, nullptr, false));
    std::string bytes(static_cast<const char*>(again.Memory()), static_cast<size_t>(again.Size()));
    // The binary form differs in the fifth number, 2, and in the four-byte length before the body,
    // low byte first: 0x12 is 18.
    std::string record = binary ? "-5 3 0 0 2 0 0\r\nctl\r\nTComponent\r\n" + std::string("\x12\0\0\0", 4) + body
                                : "-5 3 0 0 0 0 0\r\nctl\r\nTComponent\r\n545046300A54436F6D706F6E656E74000000\r\n";
    EXPECT_NE(bytes.find(record), std::string::npos) << binary;
  }
  // A control made from its class line whose body does not read is freed, not leaked.
  const std::string badBody =
      "-8 1 3 2\r\n"
      "-5 3 0 0 0 0 0\r\nctl\r\nTButton\r\n00\r\n";
  // The body is a single zero byte, no readable component. With no options the load fails; with
  // unknown controls ignored it succeeds and the item stays with a null control.
  props.RVFOptions = {};
  EXPECT_FALSE(Load(doc, badBody));
  props.RVFOptions = {rvfoIgnoreUnknownCtrls};
  ASSERT_TRUE(Load(doc, badBody));
  ASSERT_EQ(doc.ItemCount(), 1);
  EXPECT_EQ(static_cast<TRVControlItemInfo*>(doc.GetItem(0))->Control, nullptr);
}

}  // namespace
