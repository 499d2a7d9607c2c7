// The controls painter: themes and their colour rules, colour choice by state, and every glyph
// kind drawn at 96 and 192 dpi (pinned by a pixel checksum; RV_CONTROLS_PNG=<folder> writes the
// sheets to look at), on screen and for a metafile.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

#include "Graphics.h"
#include "RVControls.h"
#include "RVGDIPlusGrIn.h"
#include "RVWinGrIn.h"
#include "TypInfo.h"

TEST(RVControlsPainter, ThemesSwapThePlainColours) {
  TRVControlsPainter p;
  EXPECT_EQ(p.Theme(), rvctPaleBlue);
  // A TColor holds blue, green and red from the high byte down, so DB9834 is blue DB, green 98,
  // red 34. Sienna exchanges red and blue to give 3498DB; spring green arranges the same three
  // bytes as 98DB34.
  EXPECT_EQ(p.HoverBorderColor(), TColor(0xDB9834));
  p.SetTheme(rvctSienna);
  EXPECT_EQ(p.HoverBorderColor(), TColor(0x3498DB));
  EXPECT_EQ(p.DisabledBorderColor(), clGrayText);
  EXPECT_EQ(p.ScrollButtonColor(), clNone);
  EXPECT_EQ(p.ButtonBorderColor(), clNone);
  EXPECT_EQ(p.SelectedTextColor(), clHighlightText);
  EXPECT_EQ(p.TabSeparatorColor(), TColor(0x808080));  // grey stays grey
  p.SetTheme(rvctSpringGreen);
  EXPECT_EQ(p.HoverBorderColor(), TColor(0x98DB34));
  EXPECT_EQ(p.ActiveTabColor(), TColor(0x62A117));
  p.SetTheme(rvctHighContrast);
  EXPECT_EQ(p.BorderColor(), TColor(0x000000));
  EXPECT_EQ(p.ScrollThumbColor(), TColor(0x808080));
  EXPECT_EQ(p.ButtonBorderColor(), TColor(0x000000));
  EXPECT_EQ(p.HoverScrollButtonColor(), TColor(0xFFFFFF));

  // Setting the current theme again keeps colours changed since; another theme resets them.
  p.SetBorderColor(0x123456);
  p.SetTheme(rvctHighContrast);
  EXPECT_EQ(p.BorderColor(), TColor(0x123456));
  p.SetTheme(rvctPaleBlue);
  EXPECT_EQ(p.BorderColor(), TColor(0xD0C9BB));

  TColor c = clNone;
  // Fills in a colour only where none is set: the first call turns clNone into red, the second
  // finds red and leaves it.
  TRVControlsPainter::AdjustColor(c, clRed);
  EXPECT_EQ(c, clRed);
  TRVControlsPainter::AdjustColor(c, clBlue);
  EXPECT_EQ(c, clRed);
  // The flag chooses the drawing interface: false gives GDI+ for the screen, true gives plain GDI
  // for a metafile.
  EXPECT_NE(dynamic_cast<TRVGDIPlusGraphicInterface*>(p.GetGraphicInterface(false)), nullptr);
  // Published: the theme and the 27 colours.
  EXPECT_EQ(GetPropList(TRVControlsPainter::StaticClass()).size(), 28u);
  EXPECT_NE(GetPropInfo(&p, u"CheckMarkColor"), nullptr);
  EXPECT_NE(dynamic_cast<TRVWinGraphicInterface*>(p.GetGraphicInterface(true)), nullptr);
}

TEST(RVControlsPainter, ColoursByState) {
  TRVControlsPainter p;
  // Border: disabled, focused, hover (ignored when printing), hover over focus when allowed.
  EXPECT_EQ(p.GetBorderColor(false, true, true, false, true), clGrayText);
  // The flags run printing, focused, hover, enabled and, last, whether hover may win over focus.
  // With focus and hover both set, the last flag alone decides between the two colours.
  EXPECT_EQ(p.GetBorderColor(false, true, false, true, false), p.FocusedBorderColor());
  EXPECT_EQ(p.GetBorderColor(false, false, true, true, false), p.HoverBorderColor());
  EXPECT_EQ(p.GetBorderColor(true, false, true, true, false), p.BorderColor());
  EXPECT_EQ(p.GetBorderColor(false, true, true, true, true), p.HoverBorderColor());
  EXPECT_EQ(p.GetBorderColor(false, true, true, true, false), p.FocusedBorderColor());
  EXPECT_EQ(p.GetGlyphColor(false, false, false, true, true), p.CheckMarkColor());
  // Hover replaces the check mark's colour with the hover border colour, so box and mark change
  // together.
  EXPECT_EQ(p.GetGlyphColor(false, false, true, true, true), p.HoverBorderColor());
  // Scroll parts: none when disabled, pushed before hover, hover not when printing.
  EXPECT_EQ(p.GetScrollButtonColor(false, false, true, false, true), clNone);
  EXPECT_EQ(p.GetScrollButtonColor(false, false, true, true, true), p.PushedScrollButtonColor());
  EXPECT_EQ(p.GetScrollButtonColor(false, false, true, true, false), p.HoverScrollButtonColor());
  // Printing ignores both hover and pushed, which leaves the plain scroll button colour, none in
  // the default theme.
  EXPECT_EQ(p.GetScrollButtonColor(true, false, true, true, true), clNone);
  EXPECT_EQ(p.GetScrollThumbColor(false, false, false, true, false), p.ScrollThumbColor());
  EXPECT_EQ(p.GetScrollThumbColor(false, false, true, true, false), p.HoverScrollThumbColor());
  // Push buttons.
  EXPECT_EQ(p.GetButtonBorderColor(false, false, false, true, false, false), p.ButtonBorderColor());
  EXPECT_EQ(p.GetButtonBorderColor(false, false, false, true, false, true), p.FocusedBorderColor());
  // A pushed button takes the hover border colour even though the hover flag is off.
  EXPECT_EQ(p.GetButtonBorderColor(false, false, false, true, true, false), p.HoverBorderColor());
  EXPECT_EQ(p.GetButtonBackgroundColor(false, false, false, false, false, false), p.DisabledBackgroundColor());
  EXPECT_EQ(p.GetButtonBackgroundColor(false, false, true, true, false, false), p.HoverButtonBackgroundColor());
  // Hover and pushed are both set, but printing ignores them and gives the resting background.
  EXPECT_EQ(p.GetButtonBackgroundColor(true, false, true, true, true, false), p.ButtonBackgroundColor());
  EXPECT_EQ(p.GetButtonBackgroundColor(false, false, false, true, true, false), p.HoverBorderColor());
  // A pushed button is normally filled with the hover border colour; once that is none, the
  // focused border colour takes its place, so the pushed state stays visible.
  p.SetHoverBorderColor(clNone);
  EXPECT_EQ(p.GetButtonBackgroundColor(false, false, false, true, true, false), p.FocusedBorderColor());
  EXPECT_EQ(p.GetCloseButtonBackgroundColor(false, false, true, true, false), p.TabCloseButtonColor());
  EXPECT_EQ(p.GetCloseButtonBackgroundColor(false, false, false, true, false), clNone);
}

namespace {

// A white bitmap of 8 by 3 square cells for drawing glyphs side by side. A cell is a sixth of an
// inch, 16 pixels at 96 dpi and 32 at 192, so the sheets measure 128 by 48 and 256 by 96 pixels.
class ControlsSheet {
 public:
  explicit ControlsSheet(int ppi) : Ppi(ppi), Cell(ppi / 6), Bmp(Cell * 8, Cell * 3) {
    C = Bmp.Canvas();
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, Bmp.GetWidth(), Bmp.GetHeight()));
  }
  // Gives a cell's rectangle, drawn in on each side by an inset meant for 96 dpi and scaled in
  // whole steps. At 192 dpi, column 1 with inset 2 runs from 32 + 4 = 36 to 64 - 4 = 60. Inset 0
  // covers the full cell, for parts that are drawn up to the edge.
  TRect CellRect(int col, int row, int inset = 2) const {
    int s = Ppi / 96;
    return TRect(col * Cell + inset * s, row * Cell + inset * s, (col + 1) * Cell - inset * s,
                 (row + 1) * Cell - inset * s);
  }
  // FNV-1a over the colour bytes.
  uint64_t Checksum() {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < Bmp.GetHeight(); ++y)
      for (int x = 0; x < Bmp.GetWidth(); ++x) {
        TColor v = C->GetPixel(x, y);
        // Feeds red, green and blue in that order and leaves out the top byte, which holds no
        // colour. Changing the order of bytes or pixels would change each pinned sum.
        for (int k = 0; k < 3; ++k) {
          h ^= (uint32_t(v) >> (8 * k)) & 0xFF;
          h *= 1099511628211ull;
        }
      }
    return h;
  }
  void SavePng(const char* name) {
    // Without the variable nothing is written, so a normal run leaves no pictures behind.
    if (!qEnvironmentVariableIsSet("RV_CONTROLS_PNG")) return;
    QImage img(Bmp.GetWidth(), Bmp.GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        TColor v = C->GetPixel(x, y);
        // The low byte of a TColor is red, while qRgb packs red highest, so the channels are taken
        // apart and passed one by one.
        img.setPixel(x, y, qRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
      }
    // Enlarged without smoothing, so that single pixels can be judged.
    int f = 768 / img.width();
    // The factor is 768 / 128 = 6 for the small sheet and 768 / 256 = 3 for the large one, so both
    // pictures have the same size and can be compared directly.
    img.scaled(img.width() * f, img.height() * f).save(qEnvironmentVariable("RV_CONTROLS_PNG") + "/" + name);
  }
  // These must stay declared before Bmp: members are initialised in the order of declaration, and
  // the bitmap's size is computed from Cell.
  int Ppi, Cell;
  TBitmap Bmp;
  // Belongs to Bmp and is valid only as long as the bitmap; the sheet does not free it.
  TCanvas* C = nullptr;
};

// Every glyph kind in one sheet: row 0 scroll parts, row 1 buttons and boxes, row 2 the same
// boxes through the metafile (GDI) interface and, last, a radio button drawn by the caller.
void DrawSheet(TRVControlsPainter& p, ControlsSheet& s) {
  TCanvas* c = s.C;
  int ppi = s.Ppi;
  TRVGraphicInterface* gi = p.GetGraphicInterface(false);
  // One drawing context serves all the scroll parts and is closed before the next glyphs, which
  // are called with a null context instead.
  Pointer ctx = gi->InitDrawing(c);
  p.DrawScrollBarBackground(c, ctx, s.CellRect(0, 0, 0), false, false, true, false);
  // Inset 4 in the same cell as the background, so the thumb is seen lying on its track.
  p.DrawScrollThumb(c, ctx, s.CellRect(0, 0, 4), sbHorizontal, false, false, true, true, false, false);
  const TRVScrollButtonDirection dirs[] = {rvsbdLeft, rvsbdUp, rvsbdRight, rvsbdDown};
  // The up arrow is drawn hovered and the right one pushed; left and down show the resting state.
  for (int i = 0; i < 4; ++i)
    p.DrawScrollButton(c, ctx, s.CellRect(1 + i, 0, 0), dirs[i], false, false, i == 1, true, i == 2, false, ppi);
  gi->DoneDrawing(ctx);
  p.DrawComboButton(c, nullptr, s.CellRect(5, 0), false, false, false, true, false, false, ppi);
  p.DrawResizeButton(c, nullptr, s.CellRect(6, 0, 0), false, false, false, true, false, ppi);
  p.DrawResizeButton(c, nullptr, s.CellRect(7, 0, 0), false, false, true, true, false, ppi);

  p.DrawButton(c, nullptr, s.CellRect(0, 1), false, false, false, true, false, false, false, false, ppi);
  p.DrawButton(c, nullptr, s.CellRect(1, 1), false, false, false, true, true, false, false, false, ppi);
  // Both rows receive the same calls except for the metafile flag, so differences between the two
  // interfaces can be seen one above the other.
  for (int row : {1, 2}) {
    bool meta = row == 2;
    p.DrawCheckBoxGlyph(c, nullptr, s.CellRect(2, row), false, false, false, true, cbUnchecked, meta, true, ppi);
    p.DrawCheckBoxGlyph(c, nullptr, s.CellRect(3, row), false, false, false, true, cbChecked, meta, true, ppi);
    p.DrawCheckBoxGlyph(c, nullptr, s.CellRect(4, row), false, false, false, true, cbGrayed, meta, true, ppi);
    p.DrawRadioButtonGlyph(c, nullptr, s.CellRect(5, row), false, false, false, true, false, meta, true, ppi);
    p.DrawRadioButtonGlyph(c, nullptr, s.CellRect(6, row), false, false, false, true, true, meta, true, ppi);
    // Left out of the metafile row, which keeps its last cell free for the radio button that the
    // caller draws.
    if (!meta)
      p.DrawCloseButtonGlyph(c, nullptr, s.CellRect(7, row), false, false, false, true, false, false, false, meta,
                             true, ppi);
  }
  p.DrawButton(c, nullptr, s.CellRect(0, 2), false, false, false, false, false, false, true, true, ppi);
  // For the metafile interface the canvas itself is passed as the context.
  p.DrawScrollButton(c, c, s.CellRect(1, 2, 0), rvsbdDown, false, false, false, false, false, true, ppi);
}

}  // namespace

// Draws the full sheet at both resolutions and compares one sum for each. The sum covers every
// pixel, so it tells that something changed but not which glyph; the saved pictures are for
// finding that out.
TEST(RVControlsPainter, GlyphSheetsAt96And192Dpi) {
  TRVControlsPainter p;
  // Pinned after looking at the sheets: a change of any glyph's pixels shows here.
  const struct {
    int ppi;
    uint64_t sum;
  } cases[] = {{96, 0xe90774655fef7ebaull}, {192, 0x73b46a595b7313deull}};
  for (const auto& k : cases) {
    ControlsSheet s(k.ppi);
    DrawSheet(p, s);
    // Mixed drawing leaves the canvas's pen and brush as they were (the GDI interface draws
    // with them).
    s.C->Pen()->SetColor(clRed);
    s.C->Brush()->SetColor(clYellow);
    // Goes into the free last cell and is drawn before the sum is taken, so it is part of the
    // pinned value.
    p.DrawRadioButtonGlyph(s.C, nullptr, s.CellRect(7, 2), false, false, false, true, true, true, true, k.ppi);
    EXPECT_EQ(s.C->Pen()->GetColor(), clRed);
    EXPECT_EQ(s.C->Brush()->GetColor(), clYellow);
    s.SavePng(k.ppi == 96 ? "controls96.png" : "controls192.png");
    uint64_t sum = s.Checksum();
    // On a mismatch the new sum is printed in hexadecimal, ready to be pinned once the sheet has
    // been looked at and the change is wanted.
    EXPECT_EQ(sum, k.sum) << k.ppi << " dpi: 0x" << std::hex << sum;
  }
}

TEST(RVControlsPainter, DisabledScrollButtonHasNoBackgroundAndAGreyGlyph) {
  TRVControlsPainter p;
  ControlsSheet s(96);
  TRVGraphicInterface* gi = p.GetGraphicInterface(false);
  Pointer ctx = gi->InitDrawing(s.C);
  TRect r = s.CellRect(0, 0, 0);
  // Hover is set although the button is disabled, to show that disabled wins and no hover
  // background appears.
  p.DrawScrollButton(s.C, ctx, r, rvsbdUp, false, false, true, false, false, false, 96);
  // Enabled, default theme, no hover: the scroll-button colour is none, only the glyph shows.
  TRect r2 = s.CellRect(1, 0, 0);
  p.DrawScrollButton(s.C, ctx, r2, rvsbdUp, false, false, false, true, false, false, 96);
  gi->DoneDrawing(ctx);
  // clGrayText names a system colour, so it has to be resolved to real channel values before
  // pixels can be compared with it.
  Cardinal grey = ColorToRGB(clGrayText);
  int ink = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      Cardinal v = s.C->GetPixel(x, y) & 0xFFFFFF;
      if (v == 0xFFFFFF) continue;
      ++ink;
      // Every inked pixel lies between white and the disabled colour.
      for (int k = 0; k < 3; ++k) {
        int ch = (v >> (8 * k)) & 0xFF, g = (grey >> (8 * k)) & 0xFF;
        // Smoothing mixes the glyph with the white below it, so a channel may be lighter than the
        // grey but not darker; the 2 allows for rounding.
        EXPECT_GE(ch, g - 2);
      }
    }
  // The loop above would also pass on a blank cell, so this proves that a glyph was drawn at all.
  EXPECT_GT(ink, 3);
  // A pixel just inside the corner lies off the arrow and so shows the background alone.
  EXPECT_EQ(s.C->GetPixel(r.Left + 1, r.Top + 1) & 0xFFFFFF, 0xFFFFFFu) << "no background";
  EXPECT_EQ(s.C->GetPixel(r2.Left + 1, r2.Top + 1) & 0xFFFFFF, 0xFFFFFFu) << "no background";
  // The counterpart on a fresh sheet: enabled and hovered, the same corner pixel must take the
  // hover colour, which proves that the check above can see a background.
  ControlsSheet hover(96);
  // The former context was closed and belonged to the other canvas, so a new one is opened for
  // this sheet.
  ctx = gi->InitDrawing(hover.C);
  p.DrawScrollButton(hover.C, ctx, r, rvsbdUp, false, false, true, true, false, false, 96);
  gi->DoneDrawing(ctx);
  EXPECT_EQ(hover.C->GetPixel(r.Left + 1, r.Top + 1) & 0xFFFFFF, ColorToRGB(p.HoverScrollButtonColor()));
}
