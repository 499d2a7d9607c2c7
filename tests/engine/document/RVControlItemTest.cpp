#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DocTestKinds.h"
#include "Graphics.h"
#include "RVBreakItem.h"
#include "RVClasses.h"
#include "RVControlItem.h"
#include "RVDataRootProps.h"
#include "StdCtrls.h"
#include "WinGdi.h"

namespace {

// The application side: supplies controls by name.
class TTestRootEvents : public TRVDataRootEvents {
 public:
  TTestRootEvents() : TRVDataRootEvents(nullptr) {}
  TControl* RVFControlNeeded(const UnicodeString& ItemName, const TRVTag& ItemTag) override {
    Asked.push_back(ItemName);
    if (ItemName != u"ok") return nullptr;
    auto* b = new TButton();
    b->SetCaption(u"Supplied");
    return b;
  }
  std::vector<UnicodeString> Asked;
};

class TCtrlRootData : public TTestRVData {
 public:
  using TTestRVData::TTestRVData;
  ~TCtrlRootData() override { Clear(); }
  TRVDataRootEvents* GetRootEvents() override { return &Events; }
  TControl* GetParentControl() override { return Viewer; }
  TTestRootEvents Events;
  TWinControl* Viewer = nullptr;
};

// The record as the reader cuts it: the header, then the data lines; in the binary form the
// last line is a 4-byte length and that many bytes.
struct TRecord {
  std::string Header;
  std::vector<std::string> Lines;
};

TRecord Cut(const std::string& bytes, bool binaryBody) {
  TRecord r;
  size_t pos = 0;
  auto line = [&]() {
    size_t end = bytes.find("\r\n", pos);
    std::string s = bytes.substr(pos, end - pos);
    pos = end + 2;
    return s;
  };
  r.Header = line();
  int count = 0, styleNo = 0;
  std::sscanf(r.Header.c_str(), "%d %d", &styleNo, &count);
  for (int i = 0; i < count; ++i) {
    if (binaryBody && i == count - 1) {
      int32_t n = 0;
      std::memcpy(&n, bytes.data() + pos, 4);
      r.Lines.push_back(bytes.substr(pos + 4, static_cast<size_t>(n)));
      pos += 4 + static_cast<size_t>(n);
    } else {
      r.Lines.push_back(line());
    }
  }
  EXPECT_EQ(pos, bytes.size());
  return r;
}

int ReadTypeOf(const std::string& header) {
  int a, b, c, d, e;
  std::sscanf(header.c_str(), "%d %d %d %d %d", &a, &b, &c, &d, &e);
  return e;
}

class RVControlItemTest : public testing::Test {
 protected:
  RVControlItemTest() {
    RVSetBuiltInItemClass(-5, TRVControlItemInfo::StaticClass());
    doc.RootProps = &props;
  }
  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TCtrlRootData doc{&style};

  std::string Save(TRVControlItemInfo& item) {
    TRVMemoryStream ms;
    item.SaveRVF(ms, &doc, 0, 0, u"ctl", nullptr, false, nullptr);
    return std::string(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
  }

  // Feeds a cut record to a new item; the result of the last line read.
  bool Read(TRVControlItemInfo& item, const TRecord& rec) {
    TRVUnicodeString name;
    TRVFReadMode mode = rmText;
    TRVFReadState state = rstData;
    bool complete = true, nameUsed = false, ok = true;
    Integer count = static_cast<Integer>(rec.Lines.size());
    for (Integer i = 0; i < count && ok && state != rstSkip; ++i)
      ok = item.ReadRVFLine(rec.Lines[static_cast<size_t>(i)], &doc, ReadTypeOf(rec.Header), i, count, name, mode,
                            state, true, complete, nameUsed, 96);
    return ok;
  }
};

TEST_F(RVControlItemTest, ButtonAndPanelWithBodiesReadBack) {
  for (bool binary : {true, false}) {
    props.RVFOptions = {rvfoSaveControlsBody};
    if (binary) props.RVFOptions.Include(rvfoSaveBinary);
    // A button with a caption.
    auto* button = new TButton();
    button->SetCaption(u"Press me");
    button->SetBounds(0, 0, 90, 28);
    TRVControlItemInfo bitem(&doc, button, rvvaMiddle);
    TRecord brec = Cut(Save(bitem), binary);
    EXPECT_EQ(ReadTypeOf(brec.Header), binary ? 2 : 0);
    ASSERT_EQ(brec.Lines.size(), 3u);  // name, class, body
    EXPECT_EQ(brec.Lines[1], "TButton");
    TRVControlItemInfo bback(&doc);
    ASSERT_TRUE(Read(bback, brec));
    auto* b = dynamic_cast<TButton*>(bback.Control);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Caption(), u"Press me");
    EXPECT_EQ(b->BoundsRect(), TRect(0, 0, 90, 28));
    EXPECT_FALSE(b->Visible());  // shown by layout once placed

    // A panel holding an edit.
    auto* panel = new TPanel();
    panel->SetBounds(0, 0, 200, 60);
    auto* edit = new TEdit(panel);
    edit->SetParent(panel);
    edit->SetText(u"inside");
    edit->SetBounds(10, 12, 100, 21);
    TRVControlItemInfo pitem(&doc, panel, rvvaBaseline);
    TRVControlItemInfo pback(&doc);
    ASSERT_TRUE(Read(pback, Cut(Save(pitem), binary)));
    auto* p = dynamic_cast<TPanel*>(pback.Control);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->ControlCount(), 1);
    auto* e = dynamic_cast<TEdit*>(p->Controls(0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text(), u"inside");
    EXPECT_EQ(e->BoundsRect(), TRect(10, 12, 110, 33));
  }
}

TEST_F(RVControlItemTest, ByNameWithoutBody) {
  props.RVFOptions = {};
  TRVControlItemInfo item(&doc, new TEdit(), rvvaBaseline);
  item.FResizable = true;
  TRecord rec = Cut(Save(item), false);
  EXPECT_EQ(ReadTypeOf(rec.Header), 1);
  ASSERT_EQ(rec.Lines.size(), 2u);
  EXPECT_EQ(rec.Lines[0], "ctl");
  EXPECT_EQ(rec.Lines[1], "resizable=1");
  // The application supplies the control by the item's name.
  TRVControlItemInfo back(&doc);
  ASSERT_TRUE(Read(back, TRecord{rec.Header, {"ok", "resizable=1"}}));
  ASSERT_NE(back.Control, nullptr);
  EXPECT_EQ(back.Control->Caption(), u"Supplied");
  EXPECT_TRUE(back.FResizable);
  TRVControlItemInfo none(&doc);
  ASSERT_TRUE(Read(none, rec));
  EXPECT_EQ(none.Control, nullptr);
  EXPECT_TRUE(none.GetBoolValue(rvbpValid));  // kept without its control
  EXPECT_TRUE(none.FPlaceholder);
  EXPECT_TRUE(props.RVFWarnings.Contains(rvfwUnknownCtrls));
  EXPECT_EQ(doc.Events.Asked.back(), u"ctl");
}

TEST_F(RVControlItemTest, FilesMakeOnlyControls) {
  props.RVFOptions = {rvfoSaveControlsBody};
  RegisterClass(TComponent::StaticClass());
  TRVControlItemInfo item(&doc, new TButton(), rvvaBaseline);
  TRecord rec = Cut(Save(item), false);
  // A class line naming a component that is no control makes nothing, and its body is refused.
  // "TPF0", the class name "TComponent", an empty name, no properties, no children.
  TRecord bad{rec.Header, {"ctl", "TComponent", "545046300A54436F6D706F6E656E74000000"}};
  TRVControlItemInfo back(&doc);
  EXPECT_FALSE(Read(back, bad));
  EXPECT_EQ(back.Control, nullptr);
  EXPECT_TRUE(props.RVFWarnings.Contains(rvfwUnknownCtrls));
  // Told to ignore unknown controls, the read goes on without one.
  props.RVFOptions.Include(rvfoIgnoreUnknownCtrls);
  TRVControlItemInfo tolerant(&doc);
  EXPECT_TRUE(Read(tolerant, bad));
  // Too few lines: the item has no control (the document drops it).
  TRVControlItemInfo shortRec(&doc);
  EXPECT_TRUE(Read(shortRec, TRecord{"-5 2 0 0 0 0 0", {"ctl", "TButton"}}));
  EXPECT_EQ(shortRec.Control, nullptr);
  EXPECT_FALSE(shortRec.GetBoolValue(rvbpValid));
}

TEST_F(RVControlItemTest, PercentWidthVisibilityAndPrinting) {
  auto* button = new TButton();
  button->SetCaption(u"OK");
  button->SetBounds(0, 0, 80, 30);
  TRVControlItemInfo item(&doc, button, rvvaBaseline);
  item.PercentWidth = 50;
  auto oldHook = RVSetDrawItemSizeHook;
  Integer dw = 0, dh = 0;
  static Integer* pw;
  static Integer* ph;
  pw = &dw;
  ph = &dh;
  RVSetDrawItemSizeHook = [](TRVDrawLineInfo*, Integer w, Integer h) {
    *pw = w;
    *ph = h;
  };
  Integer hshift = 0, desc = 0;
  item.OnDocWidthChange(600, reinterpret_cast<TRVDrawLineInfo*>(&item), nullptr, &doc, nullptr, hshift, desc, {});
  RVSetDrawItemSizeHook = oldHook;
  EXPECT_EQ(dw, 300);
  EXPECT_EQ(button->Width(), 298);  // the padding of one pixel on each side
  EXPECT_EQ(dh, 32);
  EXPECT_EQ(item.GetMinWidth(nullptr, nullptr, &doc), 22);
  item.FResizable = true;
  EXPECT_FALSE(item.GetBoolValue(rvbpResizable));

  // The printed image is the control's own rendering.
  std::unique_ptr<TBitmap> image(RVMakeControlImage(button, clNone));
  TBitmap direct;
  direct.SetSize(button->Width(), button->Height());
  direct.Canvas()->Brush()->SetColor(clWhite);
  direct.Canvas()->FillRect(TRect(0, 0, button->Width(), button->Height()));
  button->PaintTo(direct.Canvas(), 0, 0);
  int differ = 0, ink = 0;
  for (int y = 0; y < button->Height(); ++y)
    for (int x = 0; x < button->Width(); ++x) {
      COLORREF a = GetPixel(image->Canvas()->GetHandle(), x, y), b = GetPixel(direct.Canvas()->GetHandle(), x, y);
      differ += a != b;
      ink += (a & 0xFFFFFF) != 0xFFFFFF;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(ink, 100);
  TBitmap page;
  page.SetSize(20, 20);
  item.PercentWidth = 0;
  EXPECT_TRUE(item.PrintToBitmapEx(&page, &doc, 0));
  EXPECT_EQ(page.GetWidth(), 298);  // enlarged to the image

  // An invisible control writes "visible=0" and prints nothing.
  item.SetVisible(false);
  props.RVFOptions = {};
  TRecord rec = Cut(Save(item), false);
  EXPECT_EQ(rec.Lines.back(), "visible=0");
  EXPECT_FALSE(item.PrintToBitmapEx(&page, &doc, 0));
  EXPECT_FALSE(item.PrintToBitmap(page.Canvas(), false, &doc, 0, nullptr, rvcmColor));
}

TEST_F(RVControlItemTest, ReadControlIsRescaledToTheDocumentResolution) {
  props.RVFOptions = {rvfoSaveControlsBody};
  auto* button = new TButton();
  button->SetBounds(4, 6, 80, 30);
  button->SetParentFont(false);
  button->Font()->SetHeight(-11);
  TRVControlItemInfo item(&doc, button, rvvaBaseline);
  TRecord rec = Cut(Save(item), false);
  props.DocumentPixelsPerInch = 192;  // the file says 96
  TRVControlItemInfo back(&doc);
  ASSERT_TRUE(Read(back, rec));
  ASSERT_NE(back.Control, nullptr);
  EXPECT_EQ(back.Control->BoundsRect(), TRect(8, 12, 168, 72));
  EXPECT_EQ(back.Control->Font()->GetHeight(), -22);
  EXPECT_EQ(back.Control->Font()->GetPixelsPerInch(), 192);
  // Not scalable: only the font's resolution changes.
  item.FDPIScalable = false;
  TRVControlItemInfo fixed(&doc);
  ASSERT_TRUE(Read(fixed, Cut(Save(item), false)));
  EXPECT_EQ(fixed.Control->BoundsRect(), TRect(4, 6, 84, 36));
}

TEST_F(RVControlItemTest, AddControlAppendsItsControlUnderTheViewer) {
  TPanel viewer;
  doc.Viewer = &viewer;
  doc.AddNL(u"before", 0, 0);
  auto* button = new TButton();
  doc.AddControl(u"btn", button, -1, rvvaMiddle, u"tag");
  auto* edit = new TEdit();
  doc.AddControlEx(u"edit", edit, 0, rvvaAbsTop);
  ASSERT_EQ(doc.ItemCount(), 3);
  struct Want {
    TControl* control;
    const char16_t* name;
    TRVVAlign valign;
    bool continues;
    const char16_t* tag;
  };
  const Want want[] = {{button, u"btn", rvvaMiddle, true, u"tag"}, {edit, u"edit", rvvaAbsTop, false, u""}};
  for (Integer i = 1; i <= 2; ++i) {
    const Want& w = want[i - 1];
    auto* item = dynamic_cast<TRVControlItemInfo*>(doc.GetItem(i));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->StyleNo, -5);
    EXPECT_EQ(item->Control, w.control);
    EXPECT_EQ(item->VAlign, w.valign);
    EXPECT_EQ(item->SameAsPrev(), w.continues);
    EXPECT_EQ(item->ParaNo, 0);
    EXPECT_EQ(doc.GetItemTextW(i), w.name);
    EXPECT_EQ(item->Tag(), w.tag);
    EXPECT_EQ(w.control->Parent(), &viewer);
  }
  doc.Clear();  // the items free their controls while the viewer is there
  EXPECT_EQ(viewer.ControlCount(), 0);
}

// A file that marks its control shared still hands the item a control nobody else holds: the
// item frees it (a shared control supplied by the application stays).
TEST_F(RVControlItemTest, ControlReadFromAFileIsFreedEvenWhenMarkedShared) {
  TPanel viewer;
  doc.Viewer = &viewer;
  for (bool binary : {false, true}) {
    props.RVFOptions = {rvfoSaveControlsBody};
    if (binary) props.RVFOptions.Include(rvfoSaveBinary);
    TButton supplied;
    TRVControlItemInfo item(&doc, &supplied, rvvaBaseline);
    item.FShared = true;
    TRecord rec = Cut(Save(item), binary);
    ASSERT_EQ(rec.Lines.size(), 4u);  // name, class, "shared", body
    {
      TRVControlItemInfo back(&doc);
      ASSERT_TRUE(Read(back, rec));
      ASSERT_NE(back.Control, nullptr);
      EXPECT_TRUE(back.FShared);  // written again as it was read
      EXPECT_EQ(back.Control->Parent(), &viewer);
      EXPECT_EQ(viewer.ControlCount(), 1);
    }
    EXPECT_EQ(viewer.ControlCount(), 0);
  }
}

TEST_F(RVControlItemTest, SharedControlSurvivesItsItem) {
  TButton button;
  {
    TRVControlItemInfo item(&doc, &button, rvvaBaseline);
    item.FShared = true;
    EXPECT_TRUE(item.OwnsControl(&button));
  }
  EXPECT_EQ(button.Width(), 75);
}

}  // namespace
