// The controls painter.
#include "RVControls.h"

#include <utility>

#include "GraphicsNames.h"
#include "RVFuncs.h"
#include "RVGDIPlusGrIn.h"
#include "RVWinGrIn.h"
#include "WinGdi.h"

// Chooses colours for the parts of flat controls from their state and draws those parts through
// one of two graphic interfaces. The current colours sit in one array indexed by TRVControlColor,
// which SetTheme rewrites as a whole, so a colour of one's own has to be set after the theme. The
// colour getters turn printing, focus, hover, enabled and pushed flags into a single colour, where
// clNone stands for nothing to draw. The drawing methods take their colours from these getters or
// from the array, then draw on the caller's context or, through WithContext, on a temporary one.
// The global pointer is null until RVCreateControlsPainter has run.
TRVControlsPainter* RVControlsPainter = nullptr;

// A repeated call keeps the existing painter, along with any theme or colours set on it.
void RVCreateControlsPainter() {
  if (!RVControlsPainter) RVControlsPainter = new TRVControlsPainter();
}

// Deleting a null pointer does nothing, so this may be called without a painter. Resetting the
// pointer lets a second call pass and lets RVCreateControlsPainter make a new one later.
void RVFreeControlsPainter() {
  delete RVControlsPainter;
  RVControlsPainter = nullptr;
}

namespace {

// The pale-blue colours (0x00BBGGRR), then the high-contrast ones, in property order.
constexpr TColor kDefaultColors[RVControlColorCount] = {
    0xD0C9BB, 0xDB9834, 0xB98029, clGrayText, 0xFFFFFF, clNone,   0xE8D8C5,  0xE7CAAA,        0xF7F3ED,
    0xE8D8C5, 0xE3D1BC, 0xE7CAAA, 0xEBDFD2,   0xECE5DD, 0xFFFFFF, clNone,    0xFFFFFF,        clHighlight,
    clHighlightText, 0xFFFFFF, 0xECDECE, 0xF5EFE7, 0xC67A1C, 0xA16217, 0xE49B40, 0x808080, 0x000000};
// Copied by index, so the entries must stay in the order of TRVControlColor. The system colours
// and clNone may stand among the RGB values here, because this table is copied as it is and goes
// through no byte swap.
constexpr TColor kHighContrastColors[RVControlColorCount] = {
    0x000000, 0x000000, 0x000000, clGrayText, 0xFFFFFF, clNone,   0xFFFFFF,  0xC0C0C0,        0xFFFFFF,
    0x808080, 0x000000, 0x000000, 0xFFFFFF,   0xC0C0C0, 0xFFFFFF, 0x000000,  0xFFFFFF,        clHighlight,
    clHighlightText, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x808080, 0x000000, 0x808080, 0x000000, 0x000000};

// A colour of the platform's own (a system colour) resolves to something else; only plain RGB
// values take part in a theme's byte swap.
bool IsPlainRGB(TColor c) { return static_cast<TColor>(ColorToRGB(c)) == c; }

// Exchanges the lowest byte with the third one and leaves green and the top byte alone: the blue
// 0xDB9834 (red 34, blue DB) becomes 0x3498DB, an orange-brown.
TColor SwapRedBlue(TColor c) {
  auto v = static_cast<uint32_t>(c);
  return static_cast<TColor>((v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF));
}

// Exchanges the second and third bytes and leaves red and the top byte alone: 0xDB9834 becomes
// 0x98DB34, a green.
TColor SwapGreenBlue(TColor c) {
  auto v = static_cast<uint32_t>(c);
  return static_cast<TColor>((v & 0xFF0000FFu) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00));
}

// Of R, the square of side min(width, height), centred along the longer side.
TRect CentredSquare(const TRect& R) {
  // A 100 by 40 rectangle at 0,0 gives Left 30 and Right 70. When the difference is odd the
  // division rounds down and the spare pixel falls on the right or bottom: 10 by 25 gives Top 7
  // and Bottom 17.
  Integer w = R.Right - R.Left, h = R.Bottom - R.Top;
  TRect s = R;
  if (w > h) {
    s.Left = R.Left + (w - h) / 2;
    s.Right = s.Left + h;
  } else {
    s.Top = R.Top + (h - w) / 2;
    s.Bottom = s.Top + w;
  }
  return s;
}

// Builds the property record of one colour. The two Idents functions translate between a colour
// value and its name, so that a named colour can be stored as text.
template <typename G, typename S>
TPropInfo ColorProp(const char* Name, G Get, S Set, TColor Default) {
  return Prop(Name, Get, Set).Default(Default).Idents(&ColorToIdent, &IdentToColor);
}

}  // namespace

// Theme is published ahead of the colours because setting it overwrites them: a reader that
// applies the properties in this order ends with the separately stored colours on top of the
// theme.
RV_IMPLEMENT_CLASS_CREATABLE(TRVControlsPainter, TObject)
// Each colour is published under its own name, with the pale-blue colour as its default.
#define RV_CONTROLS_COLOR_PROP(Name)                                                                     \
  ColorProp(#Name "Color", &TRVControlsPainter::Name##Color, &TRVControlsPainter::Set##Name##Color, \
            kDefaultColors[rvcc##Name])
RV_PUBLISHED(TRVControlsPainter,
             Prop("Theme", &TRVControlsPainter::Theme, &TRVControlsPainter::SetTheme).Default(rvctPaleBlue),
             RV_CONTROLS_COLOR_PROP(Border),
             RV_CONTROLS_COLOR_PROP(HoverBorder),
             RV_CONTROLS_COLOR_PROP(FocusedBorder),
             RV_CONTROLS_COLOR_PROP(DisabledBorder),
             RV_CONTROLS_COLOR_PROP(DisabledBackground),
             RV_CONTROLS_COLOR_PROP(ScrollButton),
             RV_CONTROLS_COLOR_PROP(HoverScrollButton),
             RV_CONTROLS_COLOR_PROP(PushedScrollButton),
             RV_CONTROLS_COLOR_PROP(ScrollBar),
             RV_CONTROLS_COLOR_PROP(ScrollThumb),
             RV_CONTROLS_COLOR_PROP(HoverScrollThumb),
             RV_CONTROLS_COLOR_PROP(PushedScrollThumb),
             RV_CONTROLS_COLOR_PROP(ButtonBackground),
             RV_CONTROLS_COLOR_PROP(HoverButtonBackground),
             RV_CONTROLS_COLOR_PROP(PushedButtonText),
             RV_CONTROLS_COLOR_PROP(ButtonBorder),
             RV_CONTROLS_COLOR_PROP(GlyphBack),
             RV_CONTROLS_COLOR_PROP(SelectedTextBackground),
             RV_CONTROLS_COLOR_PROP(SelectedText),
             RV_CONTROLS_COLOR_PROP(PanelBackground),
             RV_CONTROLS_COLOR_PROP(PanelBorder),
             RV_CONTROLS_COLOR_PROP(Tab),
             RV_CONTROLS_COLOR_PROP(HoverTab),
             RV_CONTROLS_COLOR_PROP(ActiveTab),
             RV_CONTROLS_COLOR_PROP(TabCloseButton),
             RV_CONTROLS_COLOR_PROP(TabSeparator),
             RV_CONTROLS_COLOR_PROP(CheckMark))
#undef RV_CONTROLS_COLOR_PROP

TRVControlsPainter::TRVControlsPainter()
    : FGraphicInterface(std::make_unique<TRVGDIPlusGraphicInterface>()),
      FMetafileGraphicInterface(std::make_unique<TRVWinGraphicInterface>()) {
  // SetTheme(rvctPaleBlue) could not do this job: FTheme already has that value, so it would
  // return at once and leave the array uninitialised.
  SetDefaultColors();
}

// Defined here and not in the header, because destroying the two unique_ptr members needs the
// complete interface type, which the header only forward-declares.
TRVControlsPainter::~TRVControlsPainter() = default;

void TRVControlsPainter::SetDefaultColors() {
  for (int i = 0; i < RVControlColorCount; ++i) FColors[i] = kDefaultColors[i];
}

// Replaces the whole palette, including colours set one by one. Setting the theme that is already
// current returns early and so keeps such colours.
void TRVControlsPainter::SetTheme(TRVControlTheme Value) {
  if (Value == FTheme) return;
  FTheme = Value;
  // The swaps below work on the pale-blue values. Without this reset, going from one swapped theme
  // to another would swap colours that had been swapped before.
  SetDefaultColors();
  switch (Value) {
    case rvctSpringGreen:
      // System colours such as clGrayText are left out, since their value is an index and not red,
      // green and blue; a byte swap would turn them into something meaningless.
      for (TColor& c : FColors)
        if (IsPlainRGB(c)) c = SwapGreenBlue(c);
      break;
    case rvctSienna:
      for (TColor& c : FColors)
        if (IsPlainRGB(c)) c = SwapRedBlue(c);
      break;
    case rvctHighContrast:
      for (int i = 0; i < RVControlColorCount; ++i) FColors[i] = kHighContrastColors[i];
      break;
    default:
      break;
  }
}

// The painter keeps ownership of both interfaces, so the returned pointer is valid for as long as
// the painter lives.
TRVGraphicInterface* TRVControlsPainter::GetGraphicInterface(Boolean ForMetafile) const {
  return ForMetafile ? FMetafileGraphicInterface.get() : FGraphicInterface.get();
}

// Fills in a fallback for a colour that was left at clNone; a colour with any other value stays as
// it is.
void TRVControlsPainter::AdjustColor(TColor& Color, TColor DefColor) {
  if (Color == clNone) Color = DefColor;
}

// ---- Colours by state -------------------------------------------------------------------------

namespace {

// The border rule, with Normal as the colour of an unfocused, unhovered part.
TColor BorderRule(const TRVControlsPainter& p, Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled,
                  Boolean AllowHoverFocus, TColor Normal) {
  // Tested first, so the disabled colour wins over focus and hover, and is used when printing as
  // well.
  if (!Enabled) return p.DisabledBorderColor();
  // Hover counts only on screen and only if the palette has a hover colour; with clNone there, a
  // hovered part looks like an unhovered one.
  bool hoverActive = Hover && !Printing && p.HoverBorderColor() != clNone;
  // Settles which state wins when a part is both focused and hovered. In the pale-blue theme
  // AllowHoverFocus gives the hover colour 0xDB9834, and without it the focus colour 0xB98029.
  // When printing, both are ignored and Normal is returned.
  if (!Focused || Printing || p.FocusedBorderColor() == clNone || (AllowHoverFocus && hoverActive))
    return hoverActive ? p.HoverBorderColor() : Normal;
  return p.FocusedBorderColor();
}

// The scroll-part rule: none when disabled, pushed before hover, neither when printing.
TColor ScrollPartRule(Boolean Printing, Boolean Hover, Boolean Enabled, Boolean Pushed, TColor Normal,
                      TColor HoverColor, TColor PushedColor) {
  // A disabled part has no face: the clNone returned here makes FillRectangle draw nothing.
  if (!Enabled) return clNone;
  // A pushed part without a pushed colour of its own falls through to the hover test, and from
  // there to the normal colour.
  if (Pushed && !Printing && PushedColor != clNone) return PushedColor;
  if (Hover && !Printing && HoverColor != clNone) return HoverColor;
  return Normal;
}

}  // namespace

TColor TRVControlsPainter::GetBorderColor(Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled,
                                          Boolean AllowHoverFocus) const {
  return BorderRule(*this, Printing, Focused, Hover, Enabled, AllowHoverFocus, BorderColor());
}

// As the border, with the check-mark colour for an unfocused, unhovered glyph.
TColor TRVControlsPainter::GetGlyphColor(Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled,
                                         Boolean AllowHoverFocus) const {
  return BorderRule(*this, Printing, Focused, Hover, Enabled, AllowHoverFocus, CheckMarkColor());
}

// Focus has no effect, hence the unnamed parameter. The normal colour is clNone in the built-in
// palettes, so a button at rest shows just its arrow until it is hovered or pushed.
TColor TRVControlsPainter::GetScrollButtonColor(Boolean Printing, Boolean, Boolean Hover, Boolean Enabled,
                                                Boolean Pushed) const {
  return ScrollPartRule(Printing, Hover, Enabled, Pushed, ScrollButtonColor(), HoverScrollButtonColor(),
                        PushedScrollButtonColor());
}

TColor TRVControlsPainter::GetScrollThumbColor(Boolean Printing, Boolean, Boolean Hover, Boolean Enabled,
                                               Boolean Pushed) const {
  return ScrollPartRule(Printing, Hover, Enabled, Pushed, ScrollThumbColor(), HoverScrollThumbColor(),
                        PushedScrollThumbColor());
}

TColor TRVControlsPainter::GetButtonBorderColor(Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled,
                                                Boolean Pushed, Boolean Default) const {
  // The default button gets the border of a focused one. AllowHoverFocus is true, so hovering
  // still shows on a button that has the focus.
  TColor c = GetBorderColor(Printing, Focused || Default, Hover, Enabled, true);
  // A button at rest has its own border colour, separate from the general one. It may be clNone,
  // in which case FillRectangle outlines the button in its fill colour.
  if (Enabled && !Default && !Pushed && !Focused && !Hover) c = ButtonBorderColor();
  // Pushed replaces the colour chosen above. The order, hover colour and then focus colour, is the
  // same as in GetButtonBackgroundColor, so an enabled pushed button becomes one solid block; keep
  // the two methods in step.
  if (Pushed && !Printing) {
    if (HoverBorderColor() != clNone) return HoverBorderColor();
    if (FocusedBorderColor() != clNone) return FocusedBorderColor();
  }
  return c;
}

TColor TRVControlsPainter::GetButtonBackgroundColor(Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled,
                                                    Boolean Pushed, Boolean Default) const {
  if (!Enabled) return DisabledBackgroundColor();
  // When printing, a pushed button is treated as a normal one, and focus, hover and default make
  // no difference either.
  if (!Pushed || Printing) {
    if ((Focused || Hover || Default) && !Printing && HoverButtonBackgroundColor() != clNone)
      return HoverButtonBackgroundColor();
    return ButtonBackgroundColor();
  }
  // Reached only for an enabled, pushed button on screen. It is filled with a border colour, and
  // the last fallback, BorderColor, is also what the border rule gives when both the hover and the
  // focus colour are clNone.
  if (HoverBorderColor() != clNone) return HoverBorderColor();
  if (FocusedBorderColor() != clNone) return FocusedBorderColor();
  return BorderColor();
}

// clNone leaves the tab visible behind the cross; a fill appears only while the button itself is
// hovered or pushed.
TColor TRVControlsPainter::GetCloseButtonBackgroundColor(Boolean, Boolean, Boolean Hover, Boolean,
                                                         Boolean Pushed) const {
  return (Pushed || Hover) ? TabCloseButtonColor() : clNone;
}

// ---- Drawing ----------------------------------------------------------------------------------

template <typename F>
void TRVControlsPainter::WithContext(TCanvas* Canvas, Pointer RVCanvas, Boolean ForMetafile, Boolean MixedDrawing,
                                     F&& Draw) {
  // Without MixedDrawing the caller's context goes straight to this interface, so it must have
  // been made by the same one, that is, with the same ForMetafile choice.
  TRVGraphicInterface* gi = GetGraphicInterface(ForMetafile);
  if (!MixedDrawing) {
    Draw(gi, RVCanvas);
    return;
  }
  // The painter's own context; the canvas's device state is kept around it, and so are the
  // canvas's pen and brush, which the GDI interface draws with.
  HDC dc = Canvas->GetHandle();
  // The returned level is kept so that RestoreDC goes back to exactly this state, even if further
  // states were saved in between and not restored.
  int saved = SaveDC(dc);
  TPen pen;
  pen.Assign(*Canvas->Pen());
  TBrush brush;
  brush.Assign(*Canvas->Brush());
  // Stays null if InitDrawing throws, which tells the cleanup that there is no context to close.
  Pointer ctx = nullptr;
  auto finish = [&] {
    // The context is closed while the device context is still in its changed state; restoring
    // comes after, so that it also undoes whatever closing the context did.
    if (ctx) gi->DoneDrawing(ctx);
    RestoreDC(dc, saved);
    // RestoreDC changes the selected objects without the canvas knowing. Refresh comes before the
    // saved pen and brush are assigned, so that the canvas does not go on relying on what it had
    // selected before.
    Canvas->Refresh();
    Canvas->Pen()->Assign(pen);
    Canvas->Brush()->Assign(brush);
  };
  try {
    ctx = gi->InitDrawing(Canvas);
    Draw(gi, ctx);
  } catch (...) {
    // The same cleanup as on success, after which the exception goes on to the caller.
    finish();
    throw;
  }
  finish();
}

void TRVControlsPainter::FillRectangle(TRVGraphicInterface* GI, Pointer RVCanvas, const TRect& R, TColor FillColor,
                                       TColor BorderColor, Integer Width) {
  if (FillColor == clNone && BorderColor == clNone) return;
  // Without a border the pen takes the fill colour, because a GDI rectangle drawn with an empty
  // pen comes out one pixel short at the right and bottom. psInsideFrame keeps a pen wider than
  // one pixel within R.
  GI->SetPen(RVCanvas, BorderColor != clNone ? BorderColor : FillColor, Width, psInsideFrame);
  GI->SetBrush(RVCanvas, FillColor, 255);
  GI->Rectangle(RVCanvas, R.Left, R.Top, R.Right, R.Bottom);
}

void TRVControlsPainter::DrawScrollBarBackground(TCanvas*, Pointer RVCanvas, const TRect& R, Boolean, Boolean,
                                                 Boolean, Boolean ForMetafile) {
  FillRectangle(GetGraphicInterface(ForMetafile), RVCanvas, R, ScrollBarColor(), clNone, 1);
}

// For a disabled thumb the colour rule gives clNone, so nothing is drawn and the bar's background
// stays visible.
void TRVControlsPainter::DrawScrollThumb(TCanvas*, Pointer RVCanvas, const TRect& R, TScrollBarKind Kind,
                                         Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled,
                                         Boolean Pushed, Boolean ForMetafile) {
  TRect r = R;
  if (Kind == sbHorizontal) {
    r.Top += 1;
    r.Bottom -= 1;
  } else {
    r.Left -= 1;
    r.Right += 1;
  }
  FillRectangle(GetGraphicInterface(ForMetafile), RVCanvas, r,
                GetScrollThumbColor(Printing, Focused, Hover, Enabled, Pushed), clNone, 1);
}

void TRVControlsPainter::DrawScrollButton(TCanvas* Canvas, Pointer RVCanvas, const TRect& R,
                                          TRVScrollButtonDirection Direction, Boolean Printing, Boolean Focused,
                                          Boolean Hover, Boolean Enabled, Boolean Pushed, Boolean ForMetafile,
                                          Integer PixelsPerInch) {
  // The face leaves a one-pixel margin on each side, and the arrow is placed within the same
  // reduced rectangle: a 20 by 20 button has an 18 by 18 face.
  TRect r(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  FillRectangle(GetGraphicInterface(ForMetafile), RVCanvas, r,
                GetScrollButtonColor(Printing, Focused, Hover, Enabled, Pushed), clNone, 1);
  // MixedDrawing is false, so face and arrow go to the same caller's context, with the arrow drawn
  // second to lie on top.
  DrawScrollButtonGlyph(Canvas, RVCanvas, r, Direction, Printing, Focused, Hover, Enabled, Pushed, ForMetafile, false,
                        PixelsPerInch);
}

// Draws just the arrow and no face. MixedDrawing is true, so RVCanvas is not used and the painter
// opens its own context on Canvas.
void TRVControlsPainter::DrawComboButton(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing,
                                         Boolean Focused, Boolean Hover, Boolean Enabled, Boolean Pushed,
                                         Boolean ForMetafile, Integer PixelsPerInch) {
  DrawScrollButtonGlyph(Canvas, RVCanvas, R, rvsbdDown, Printing, Focused, Hover, Enabled, Pushed, ForMetafile, true,
                        PixelsPerInch);
}

void TRVControlsPainter::DrawResizeButton(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing,
                                          Boolean Focused, Boolean Hover, Boolean Enabled, Boolean ForMetafile,
                                          Integer PixelsPerInch) {
  DrawResizeButtonGlyph(Canvas, RVCanvas, R, Printing, Focused, Hover, Enabled, ForMetafile, true, PixelsPerInch);
}

// The context and the metafile and mixed flags are ignored, since the canvas itself is handed to
// the GDI interface as its context. Nothing is saved here as WithContext does, so a caller must
// not count on finding the canvas's pen and brush unchanged.
void TRVControlsPainter::DrawButton(TCanvas* Canvas, Pointer, const TRect& R, Boolean Printing, Boolean Focused,
                                    Boolean Hover, Boolean Enabled, Boolean Pushed, Boolean Default, Boolean, Boolean,
                                    Integer PixelsPerInch) {
  // Push buttons are drawn by GDI on the canvas itself.
  FillRectangle(FMetafileGraphicInterface.get(), Canvas, R,
                GetButtonBackgroundColor(Printing, Focused, Hover, Enabled, Pushed, Default),
                GetButtonBorderColor(Printing, Focused, Hover, Enabled, Pushed, Default),
                RVScaleToPPI(1, PixelsPerInch));
}

void TRVControlsPainter::DrawCheckBoxGlyph(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing,
                                           Boolean Focused, Boolean Hover, Boolean Enabled, TCheckBoxState CheckState,
                                           Boolean ForMetafile, Boolean MixedDrawing, Integer PixelsPerInch) {
  // One colour serves the frame, the tick and the grayed block, so they change together with
  // hover, focus and the disabled state.
  TColor g = GetGlyphColor(Printing, Focused, Hover, Enabled, true);
  WithContext(Canvas, RVCanvas, ForMetafile, MixedDrawing, [&](TRVGraphicInterface* gi, Pointer ctx) {
    TRect s = CentredSquare(R);
    gi->SetPen(ctx, g, RVScaleToPPI(1, PixelsPerInch), psSolid);
    gi->SetBrush(ctx, GlyphBackColor(), 255);
    gi->Rectangle(ctx, s.Left, s.Top, s.Right, s.Bottom);
    if (CheckState == cbChecked) {
      Integer d = RVScaleToPPI(3, PixelsPerInch);
      // Keeps the tick clear of the frame. With a 13-pixel box at 0,0 and d equal to 3, the tick's
      // area runs from 3 to 10 in both directions.
      s = TRect(s.Left + d, s.Top + d, s.Right - d, s.Bottom - d);
      gi->SetPen(ctx, g, RVScaleToPPI(2, PixelsPerInch), psSolid);
      // Both strokes start at the vertex, so the round start caps join there without a notch,
      // while the free ends are cut flat.
      gi->SetStartCap(ctx, rvlcRound);
      gi->SetEndCap(ctx, rvlcFlat);
      // The vertex lies about a third of the way across. For the area 3 to 10 this is 3 + 8 / 3 =
      // 5, so the strokes run from 5,9 to 2,7 and from 5,9 to 10,3.
      Integer x = s.Left + (s.Right - s.Left + 1) / 3;
      // A tick whose round vertex is at the bottom.
      gi->Line(ctx, x, s.Bottom - 1, s.Left - 1, s.Bottom - (s.Bottom - s.Top) / 3 - 1);
      gi->Line(ctx, x, s.Bottom - 1, s.Right, s.Top);
    } else if (CheckState == cbGrayed) {
      // A quarter comes off every side, which leaves a centred block of half the size: a 16-pixel
      // box gets a block from 4 to 12.
      Integer dx = (s.Right - s.Left) / 4, dy = (s.Bottom - s.Top) / 4;
      s = TRect(s.Left + dx, s.Top + dy, s.Right - dx, s.Bottom - dy);
      gi->SetBrush(ctx, g, 125);
      // The clear pen leaves the block without an outline; otherwise the solid frame pen set above
      // would still be in use.
      gi->SetPen(ctx, clNone, 1, psClear);
      gi->Rectangle(ctx, s.Left, s.Top, s.Right, s.Bottom);
    }
  });
}

void TRVControlsPainter::DrawRadioButtonGlyph(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing,
                                              Boolean Focused, Boolean Hover, Boolean Enabled, Boolean Checked,
                                              Boolean ForMetafile, Boolean MixedDrawing, Integer PixelsPerInch) {
  TColor g = GetGlyphColor(Printing, Focused, Hover, Enabled, true);
  WithContext(Canvas, RVCanvas, ForMetafile, MixedDrawing, [&](TRVGraphicInterface* gi, Pointer ctx) {
    TRect s = CentredSquare(R);
    gi->SetPen(ctx, g, RVScaleToPPI(1, PixelsPerInch), psSolid);
    gi->SetBrush(ctx, GlyphBackColor(), 255);
    gi->Ellipse(ctx, s.Left, s.Top, s.Right, s.Bottom);
    if (Checked) {
      // A third of the side off every side (the differences are negative: the square shrinks).
      Integer dx = (s.Left - s.Right) / 3, dy = (s.Top - s.Bottom) / 3;
      // For a 12-pixel circle at 0,0 both differences are -4, so the dot runs from 4 to 8. The pen
      // of the outer circle is still set and outlines the dot in the same colour.
      s = TRect(s.Left - dx, s.Top - dy, s.Right + dx, s.Bottom + dy);
      gi->SetBrush(ctx, g, 255);
      gi->Ellipse(ctx, s.Left, s.Top, s.Right, s.Bottom);
    }
  });
}

void TRVControlsPainter::DrawScrollButtonGlyph(TCanvas* Canvas, Pointer RVCanvas, const TRect& R,
                                               TRVScrollButtonDirection Direction, Boolean Printing, Boolean Focused,
                                               Boolean Hover, Boolean Enabled, Boolean, Boolean ForMetafile,
                                               Boolean MixedDrawing, Integer PixelsPerInch) {
  TColor g = GetGlyphColor(Printing, Focused, Hover, Enabled, true);
  // Read before WithContext runs, while the canvas still has the caller's pen: this width is the
  // margin around the arrow, whereas the strokes use a scaled width of their own.
  Integer penWidth = Canvas->Pen()->GetWidth();
  WithContext(Canvas, RVCanvas, ForMetafile, MixedDrawing, [&](TRVGraphicInterface* gi, Pointer ctx) {
    TRect s = CentredSquare(R);
    s = TRect(s.Left + penWidth, s.Top + penWidth, s.Right - penWidth, s.Bottom - penWidth);
    Integer h = s.Bottom - s.Top;
    bool vertical = Direction == rvsbdUp || Direction == rvsbdDown;
    // The arrow's box is about two thirds of the side across and one third deep, so the strokes
    // run at about 45 degrees. For a down arrow with R 18 by 18 at 0,0 and a pen width of 1, h is
    // 16, dx 2 and dy 5, which leaves the box 3,6 to 15,12.
    Integer dx = vertical ? h / 6 : h / 3, dy = vertical ? h / 3 : h / 6;
    s = TRect(s.Left + dx, s.Top + dy, s.Right - dx, s.Bottom - dy);
    // The arms use the distance from the middle to the left or top edge on both sides, so they
    // stay equal when the size is odd. In the box above mx is 9 and hx 6, and the down arrow goes
    // from its tip 9,12 to 3,6 and 15,6.
    Integer mx = (s.Left + s.Right) / 2, hx = mx - s.Left, my = (s.Top + s.Bottom) / 2, hy = my - s.Top;
    gi->SetPen(ctx, g, RVScaleToPPI(1, PixelsPerInch), psSolid);
    gi->SetStartCap(ctx, rvlcRound);
    gi->SetEndCap(ctx, rvlcFlat);
    // Two strokes from the tip.
    switch (Direction) {
      case rvsbdLeft:
        gi->Line(ctx, s.Left, my, s.Right, my - hy);
        gi->Line(ctx, s.Left, my, s.Right, my + hy);
        break;
      case rvsbdRight:
        gi->Line(ctx, s.Right, my, s.Left, my - hy);
        gi->Line(ctx, s.Right, my, s.Left, my + hy);
        break;
      case rvsbdUp:
        gi->Line(ctx, mx, s.Top, mx - hx, s.Bottom);
        gi->Line(ctx, mx, s.Top, mx + hx, s.Bottom);
        break;
      case rvsbdDown:
        gi->Line(ctx, mx, s.Bottom, mx - hx, s.Top);
        gi->Line(ctx, mx, s.Bottom, mx + hx, s.Top);
        break;
    }
  });
}

void TRVControlsPainter::DrawResizeButtonGlyph(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing,
                                               Boolean Focused, Boolean Hover, Boolean Enabled, Boolean ForMetafile,
                                               Boolean MixedDrawing, Integer PixelsPerInch) {
  WithContext(Canvas, RVCanvas, ForMetafile, MixedDrawing, [&](TRVGraphicInterface* gi, Pointer ctx) {
    // While hovered, the lower right triangle is filled first so that the grip lines stay visible
    // on top. Its slanted side is the same diagonal as the first grip line.
    if (Hover) {
      gi->SetPen(ctx, clNone, 1, psClear);
      gi->SetBrush(ctx, GetScrollButtonColor(Printing, Focused, Hover, Enabled, false), 200);
      gi->Polygon(ctx, {TPoint(R.Left, R.Bottom), TPoint(R.Right, R.Top), TPoint(R.Right, R.Bottom)});
    }
    gi->SetPen(ctx, GetBorderColor(Printing, Focused, Hover, Enabled, true), RVScaleToPPI(1, PixelsPerInch), psSolid);
    gi->SetStartCap(ctx, rvlcSquare);
    gi->SetEndCap(ctx, rvlcSquare);
    // Three parallel diagonals of a size grip.
    Integer dx = (R.Right - R.Left) / 3, dy = (R.Bottom - R.Top) / 3;
    // Both ends move towards the bottom right corner by a third each time. For a 12 by 12
    // rectangle at 0,0 the lines are 0,12 to 12,0, then 4,12 to 12,4, then 8,12 to 12,8.
    for (Integer i = 0; i < 3; ++i) gi->Line(ctx, R.Left + i * dx, R.Bottom, R.Right, R.Top + i * dy);
  });
}

void TRVControlsPainter::DrawCloseButtonGlyph(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean, Boolean,
                                              Boolean Hover, Boolean, Boolean Pushed, Boolean TabHover,
                                              Boolean TabActive, Boolean ForMetafile, Boolean MixedDrawing,
                                              Integer PixelsPerInch) {
  // The cross changes colour for a hovered or active tab too, not just for its own button, because
  // it then lies on the tab's hover or active colour.
  TColor color = (Pushed || Hover || TabHover || TabActive) ? PushedButtonTextColor() : TabSeparatorColor();
  WithContext(Canvas, RVCanvas, ForMetafile, MixedDrawing, [&](TRVGraphicInterface* gi, Pointer ctx) {
    TRect s = CentredSquare(R);
    Integer side = s.Bottom - s.Top;
    // An even side has no middle pixel, so the centre becomes two by two pixels and e is the step
    // between them; with an odd side e is 0 and the four arms share one point.
    Integer e = side % 2 == 0 ? 1 : 0;
    Integer cx = (s.Left + s.Right - e) / 2, cy = (s.Top + s.Bottom - e) / 2;
    // Stops the arms a scaled pixel short of half the side. For a 16-pixel square at 0,0 and a
    // scaled pixel of 1, cx is 7, e is 1 and d is 7, so the arms end at 0 and 15, the outermost
    // pixels.
    Integer d = side / 2 - RVScaleToPPI(1, PixelsPerInch);
    gi->SetPen(ctx, color, RVScaleToPPI(1, PixelsPerInch), psSolid);
    gi->SetStartCap(ctx, rvlcRound);
    gi->SetEndCap(ctx, rvlcFlat);
    // Four arms from the centre.
    gi->Line(ctx, cx, cy, cx - d, cy - d);
    gi->Line(ctx, cx + e, cy, cx + e + d, cy - d);
    gi->Line(ctx, cx + e, cy + e, cx + e + d, cy + e + d);
    gi->Line(ctx, cx, cy + e, cx - d, cy + e + d);
  });
}
