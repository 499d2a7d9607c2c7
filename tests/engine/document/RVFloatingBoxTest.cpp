/*
 * Checks the two halves of a floating box: its properties (size, border, background, content
 * alignment) and its position. Most tests change values through setters, ids or line names, then
 * look at the count of changed properties and at the text lines the objects write. Only values
 * that differ from their defaults become lines, so the same text also serves to compare two
 * objects. The remaining tests cover reformat kinds, unit conversion, padding arithmetic and
 * assignment. Each test builds its own objects, so they share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include "RVClasses.h"
#include "Graphics.h"
#include "RVFloatingBox.h"
#include "SysUtils.h"

namespace {

// Either pointer may be null, which leaves that half out. Both halves go to one stream, box lines
// before position lines, and the stream is rewound before reading because writing leaves its
// position at the end.
std::string Lines(const TRVBoxProperties* box, const TRVBoxPosition* pos) {
  TRVMemoryStream s;
  if (box) box->SaveRVFExtraProperties(s);
  if (pos) pos->SaveRVFExtraProperties(s);
  s.SetPosition(0);
  return s.ReadAll();
}

TEST(RVFloatingBox, NewBoxHasItsDefaultsAndWritesNoLines) {
  TRVBoxProperties box;
  TRVBoxPosition pos;
  EXPECT_EQ(box.Border()->Style(), rvbSingle);
  EXPECT_EQ(box.Border()->Color(), clWindowText);
  EXPECT_FALSE(box.Border()->AllowNegativeOffsets());
  EXPECT_EQ(box.Background()->Color(), clWindow);
  EXPECT_EQ(box.Background()->Opacity(), 100000);
  for (const TRVRect* r : {box.Border()->BorderOffsets(), box.Background()->BorderOffsets()}) {
    EXPECT_EQ(r->Left(), 10);
    EXPECT_EQ(r->Top(), 5);
    EXPECT_EQ(r->Right(), 10);
    EXPECT_EQ(r->Bottom(), 5);
  }
  EXPECT_EQ(box.Width(), 100);
  EXPECT_EQ(box.HeightType(), rvbhtAuto);
  EXPECT_EQ(pos.HorizontalPositionKind(), rvfpkAbsPosition);
  EXPECT_TRUE(pos.RelativeToCell());
  EXPECT_EQ(box.GetChangedPropertyCount(), 0);
  EXPECT_EQ(pos.GetChangedPropertyCount(), 0);
  EXPECT_EQ(Lines(&box, &pos), "");
}

TEST(RVFloatingBox, ChangedValuesWriteTheirLinesInTableOrder) {
  TRVBoxProperties box;
  box.Background()->SetColor(clNone);
  box.Border()->SetColor(clWindowText);  // the default: not written
  // Two setters ran but the count is 1: a property counts as changed when its value differs from
  // the default, not because its setter was called.
  EXPECT_EQ(box.GetChangedPropertyCount(), 1);
  EXPECT_EQ(Lines(&box, nullptr), "boxcolor=536870911\r\n");

  box.Background()->SetOpacity(50000);
  box.SetVAlign(tlBottom);
  box.Border()->SetColor(clRed);
  box.Border()->VisibleBorders()->SetTop(false);
  box.Background()->BorderOffsets()->SetLeft(-3);
  box.SetWidth(2000);
  EXPECT_EQ(box.GetChangedPropertyCount(), 7);
  // The order of lines does not follow the order of the calls: the width was set last and comes
  // first, while the background colour set at the start comes fifth.
  EXPECT_EQ(Lines(&box, nullptr),
            "boxwidth=2000\r\nboxcontentvalign=2\r\nboxbordercolor=255\r\nboxvb_top=0\r\nboxcolor=536870911\r\n"
            "boxopacity=50000\r\nboxpadding_left=-3\r\n");

  TRVBoxPosition pos;
  pos.SetHorizontalAnchor(rvhanPage);
  EXPECT_EQ(pos.GetChangedPropertyCount(), 1);
  EXPECT_EQ(Lines(nullptr, &pos), "boxhanchor=1\r\n");
  pos.SetHorizontalOffset(-20);
  pos.SetHorizontalAlignment(rvfphalRight);
  pos.SetRelativeToCell(false);
  pos.SetPositionInText(rvpitBelowText);
  EXPECT_EQ(pos.GetChangedPropertyCount(), 5);
  EXPECT_EQ(Lines(nullptr, &pos), "boxhanchor=1\r\nboxhalign=2\r\nboxhoffs=-20\r\nboxposintext=1\r\nboxreltocell=0\r\n");

  // A window-text border colour is written as the signed colour value.
  TRVBoxProperties dark;
  dark.Border()->SetColor(clWindow);
  // System colours have the high byte set, so as signed 32-bit numbers they are negative:
  // 0xFF000005 is -16777216 + 5 = -16777211.
  EXPECT_EQ(Lines(&dark, nullptr), "boxbordercolor=-16777211\r\n");
}

// Every line that a box writes sets the same value when read back by name.
TEST(RVFloatingBox, LinesReadBackThroughTheirNames) {
  TRVBoxProperties box;
  TRVBoxPosition pos;
  // Walks the ids 600 to 622 without gaps. A property added to this range must be readable and
  // writable by id, and needs a test value below that its type accepts and that is not its
  // default.
  for (Integer id = rveipcBoxWidth; id <= rveipcBoxLastProperty; ++id) {
    Integer v = 0;
    ASSERT_TRUE(box.GetExtraIntPropertyEx(id, v));
    // A value of each field's type that differs from the default.
    Integer nv = (id == rveipcBoxHeightType || id == rveipcBoxBorderStyle || id == rveipcBoxVAlign) ? 2
                 : (id >= rveipcBoxBorderVisibleLeft && id <= rveipcBoxBorderVisibleBottom) ? 0
                 : (id == rveipcBoxWidthType) ? 3
                                              : v + 7;
    ASSERT_TRUE(box.SetExtraIntPropertyEx(id, nv)) << id;
  }
  for (Integer id = rveipcBoxHAnchor; id <= rveipcBoxLastPosition; ++id) {
    Integer v = 0;
    ASSERT_TRUE(pos.GetExtraIntPropertyEx(id, v));
    // The two offsets take any number, so 99 will do. The other fields are flipped between 0 and
    // 1, which stays inside every enumeration: an anchor at 0 becomes 1, the relative-to-cell flag
    // at 1 becomes 0.
    ASSERT_TRUE(pos.SetExtraIntPropertyEx(id, (id == rveipcBoxHOffset || id == rveipcBoxVOffset) ? 99 : v == 0 ? 1 : 0))
        << id;
  }
  EXPECT_EQ(box.GetChangedPropertyCount(), 23);
  EXPECT_EQ(pos.GetChangedPropertyCount(), 10);

  TRVBoxProperties box2;
  TRVBoxPosition pos2;
  std::string text = Lines(&box, &pos);
  size_t start = 0;
  Integer lines = 0;
  // Relies on every line, the last one included, ending in "\r\n": the next start is computed as
  // two characters past the end that was found.
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end - start);
    size_t eq = line.find('=');
    TRVUnicodeString value = UTF8ToUnicode(line.substr(eq + 1));
    // The position is tried only when the box refuses the name. This sends each line to the right
    // object because the box does not accept position names.
    EXPECT_TRUE(box2.SetExtraCustomProperty(line.substr(0, eq), value) ||
                pos2.SetExtraCustomProperty(line.substr(0, eq), value))
        << line;
    start = end + 2;
    ++lines;
  }
  // 23 box lines and 10 position lines, one for each changed property.
  EXPECT_EQ(lines, 33);
  EXPECT_EQ(Lines(&box2, &pos2), text);
}

TEST(RVFloatingBox, NamesAndValuesFromFilesAreChecked) {
  TRVBoxProperties box;
  EXPECT_TRUE(box.SetExtraCustomProperty("boxvb_top", u"0"));
  EXPECT_FALSE(box.Border()->VisibleBorders()->Top());
  EXPECT_TRUE(box.SetExtraCustomProperty("boxvb_left", u"-5"));  // any non-zero value is true
  EXPECT_TRUE(box.Border()->VisibleBorders()->Left());
  EXPECT_FALSE(box.SetExtraCustomProperty("vb_top", u"1"));      // without "box"
  EXPECT_FALSE(box.SetExtraCustomProperty("BOXvb_top", u"1"));   // names are case-sensitive
  EXPECT_FALSE(box.SetExtraCustomProperty("boxhanchor", u"1"));  // a position name
  // Still hidden by the "boxvb_top" line above, so the refused names changed nothing.
  EXPECT_FALSE(box.Border()->VisibleBorders()->Top());

  // Enumerated values outside their types keep what was there; so does text that is no number.
  struct Case {
    const char* name;
    const char16_t* value;
  } cases[] = {{"boxwidthtype", u"7"},  {"boxheighttype", u"-1"}, {"boxborderstyle", u"6"},
               {"boxcontentvalign", u"3"}, {"boxwidth", u"wide"}, {"boxheight", u""}};
  // By name, the result tells whether the name is known, not whether the value was taken: a bad
  // value gives true and is dropped. Setting by id differs, as the border style 99 below returns
  // false.
  for (const Case& c : cases) EXPECT_TRUE(box.SetExtraCustomProperty(c.name, c.value)) << c.name;
  EXPECT_EQ(box.WidthType(), rvbwtAbsolute);
  EXPECT_EQ(box.HeightType(), rvbhtAuto);
  EXPECT_EQ(box.Border()->Style(), rvbSingle);
  EXPECT_EQ(box.VAlign(), tlTop);
  EXPECT_EQ(box.Width(), 100);
  EXPECT_EQ(box.Height(), 100);
  EXPECT_FALSE(box.SetExtraIntPropertyEx(rveipcBoxBorderStyle, 99));
  // 599 and 623 lie just outside the box ids at either end.
  EXPECT_FALSE(box.SetExtraIntPropertyEx(599, 1));
  EXPECT_FALSE(box.SetExtraIntPropertyEx(623, 1));

  TRVBoxPosition pos;
  Case posCases[] = {{"boxhanchor", u"7"},  {"boxvanchor", u"6"}, {"boxhposkind", u"3"}, {"boxvposkind", u"-1"},
                     {"boxhalign", u"3"},   {"boxvalign", u"9"},  {"boxposintext", u"2"}};
  for (const Case& c : posCases) EXPECT_TRUE(pos.SetExtraCustomProperty(c.name, c.value)) << c.name;
  // A count of 0 shows that all seven bad values left the defaults in place.
  EXPECT_EQ(pos.GetChangedPropertyCount(), 0);
  // 5 is the last valid vertical anchor; 6 was refused above.
  EXPECT_TRUE(pos.SetExtraCustomProperty("boxvanchor", u"5"));
  EXPECT_EQ(pos.VerticalAnchor(), rvvanBottomMargin);
  EXPECT_TRUE(pos.SetExtraCustomProperty("boxreltocell", u"0"));
  EXPECT_FALSE(pos.RelativeToCell());
  Integer v = 0;
  EXPECT_FALSE(pos.GetExtraIntPropertyEx(510, v));
  EXPECT_FALSE(pos.GetExtraIntPropertyEx(600, v));
}

TEST(RVFloatingBox, ReformatKinds) {
  TRVBoxProperties box;
  TRVBoxPosition pos;
  TRVReformatType r = rvrfNone;
  for (Integer id = rveipcBoxWidth; id <= rveipcBoxLastProperty; ++id) {
    ASSERT_TRUE(box.GetExtraIntPropertyReformat(id, r));
    // These seven ids only need repainting; the other sixteen change the layout and need a
    // reformat. The numbers are written out, so inserting a property in the middle of the range
    // means adjusting them.
    const bool repaint = id == 604 || (id >= 608 && id <= 611) || id == 616 || id == 622;
    EXPECT_EQ(r, repaint ? rvrfSRVRepaint : rvrfSRVReformat) << id;
  }
  EXPECT_FALSE(box.GetExtraIntPropertyReformat(500, r));
  for (Integer id = rveipcBoxHAnchor; id <= rveipcBoxLastPosition; ++id) {
    ASSERT_TRUE(pos.GetExtraIntPropertyReformat(id, r));
    EXPECT_EQ(r, rvrfSRVReformat);
  }
  EXPECT_FALSE(pos.GetExtraIntPropertyReformat(600, r));
}

TEST(RVFloatingBox, UnitConversionKeepsShares) {
  TRVStyleUnitsConverter sheet;  // pixels at 96 per inch
  TRVBoxProperties box;
  box.SetWidthType(rvbwtRelPage);
  box.SetWidth(50000);
  box.SetHeightType(rvbhtAbsolute);
  box.SetHeight(96);
  // One pixel is 1440 / 96 = 15 twips, so the height 96 becomes 1440, the offsets 10 and 5 become
  // 150 and 75, and the border width 1 becomes 15. The width is a share of the page here, not a
  // length, and must not be scaled.
  box.ConvertToDifferentUnits(&sheet, rvstuPixels, rvstuTwips);
  EXPECT_EQ(box.Width(), 50000);
  EXPECT_EQ(box.Height(), 1440);
  EXPECT_EQ(box.Border()->BorderOffsets()->Left(), 150);
  EXPECT_EQ(box.Background()->BorderOffsets()->Top(), 75);
  EXPECT_EQ(box.Border()->Width(), 15);

  TRVBoxProperties absolute;
  absolute.ConvertToDifferentUnits(&sheet, rvstuPixels, rvstuTwips);
  EXPECT_EQ(absolute.Width(), 1500);
  EXPECT_EQ(absolute.Height(), 100);  // the automatic height is not a length

  TRVBoxPosition pos;
  pos.SetHorizontalPositionKind(rvfpkPercentPosition);
  pos.SetHorizontalOffset(25000);
  pos.SetVerticalOffset(48);
  // Each axis goes by its own position kind: the horizontal offset is a percentage and stays, the
  // vertical one is still an absolute length and becomes 48 x 15 = 720.
  pos.ConvertToDifferentUnits(&sheet, rvstuPixels, rvstuTwips);
  EXPECT_EQ(pos.HorizontalOffset(), 25000);
  EXPECT_EQ(pos.VerticalOffset(), 720);
}

TEST(RVFloatingBox, TotalPaddings) {
  TRVStyleUnitsConverter sheet;
  TRVBoxProperties box;
  // Defaults: the frame (offset + 1-pixel line) beats the padding on every side.
  EXPECT_EQ(box.GetTotalLeftPadding(&sheet, 96), 11);
  EXPECT_EQ(box.GetTotalTopPadding(&sheet, 96), 6);
  // Minimum sizes are the paddings of opposite sides added up: 11 + 11 and 6 + 6.
  EXPECT_EQ(box.GetMinWidth(&sheet, nullptr, 96), 22);
  EXPECT_EQ(box.GetMinHeight(&sheet, nullptr, 96), 12);
  EXPECT_EQ(box.GetTotalRightPadding(&sheet, 192), 22);  // pixels at twice the resolution

  box.Background()->BorderOffsets()->SetRight(30);   // padding wins
  box.Border()->BorderOffsets()->SetBottom(-40);     // a negative offset counts as 0
  box.Background()->BorderOffsets()->SetBottom(-40);
  box.Border()->SetStyle(rvbDouble);                 // 2 x 1 + 1
  box.Border()->BorderOffsets()->SetLeft(0);
  EXPECT_EQ(box.GetTotalRightPadding(&sheet, 96), 30);
  EXPECT_EQ(box.GetTotalBottomPadding(&sheet, 96), 3);
  EXPECT_EQ(box.GetTotalLeftPadding(&sheet, 96), 10);
  // Each side moves inwards by its total padding. The top is the offset 5 plus the frame 3, so 100
  // + 8 = 108; the left is the padding 10, which beats 0 + 3; right and bottom give 300 - 30 and
  // 200 - 3.
  EXPECT_EQ(box.GetInternalRect(TRect(100, 100, 300, 200), &sheet, 96), TRect(110, 108, 270, 197));

  // The device has different resolutions across and down, so horizontal paddings scale by 600 / 96
  // (30 becomes 187.5, then 188) and vertical ones by 300 / 96 (3 becomes 9.375, then 9).
  TRVScreenAndDevice sad{96, 96, 600, 300, 96};
  EXPECT_EQ(box.GetTotalRightPaddingSaD(&sheet, &sad, 96), 188);   // 30 px at 600 per inch, rounded
  EXPECT_EQ(box.GetTotalBottomPaddingSaD(&sheet, &sad, 96), 9);    // 3 px at 300 per inch

  // Offsets and widths from a damaged file do not wrap.
  box.Background()->BorderOffsets()->SetTop(INT32_MAX);
  box.Border()->SetWidth(INT32_MAX);
  // The double border multiplies the huge width before the offset is added, so plain 32-bit
  // arithmetic would overflow and could come out negative.
  EXPECT_GE(box.GetMinHeight(&sheet, nullptr, 96), 0);
}

TEST(RVFloatingBox, AssignCopiesEveryValueAndRefusesOtherClasses) {
  TRVBoxProperties a, b;
  a.SetVAlign(tlCenter);
  a.SetWidth(7);
  a.SetHeight(8);
  a.SetWidthType(rvbwtRelOuterMargin);
  a.SetHeightType(rvbhtRelPage);
  a.Border()->SetStyle(rvbTriple);
  a.Background()->BorderOffsets()->SetTop(1);
  b.Assign(&a);
  // Comparing the written lines covers all properties at once, including those left at their
  // defaults, which must be missing from both texts.
  EXPECT_EQ(Lines(&b, nullptr), Lines(&a, nullptr));
  EXPECT_EQ(b.VAlign(), tlCenter);

  TRVBoxPosition p, q;
  p.SetVerticalAnchor(rvvanPage);
  p.SetVerticalAlignment(rvfpvalCenter);
  p.SetVerticalPositionKind(rvfpkAlignment);
  p.SetVerticalOffset(3);
  p.SetRelativeToCell(false);
  q.Assign(&p);
  EXPECT_EQ(Lines(nullptr, &q), Lines(nullptr, &p));

  // Box and position are not assignable to each other in either direction; the mismatch is
  // reported by an exception rather than ignored.
  EXPECT_THROW(b.Assign(&p), EConvertError);
  EXPECT_THROW(q.Assign(&a), EConvertError);
}

}  // namespace
