// The controls painter: the small parts of the engine's own owner-drawn controls (scroll bars and
// their buttons and thumbs, combo buttons, push buttons, check boxes, radio buttons, a resize grip
// and a tab close button) in a flat look with one of four colour themes. It draws through the
// antialiased interface on screen and through the GDI interface for metafiles.
#pragma once

#include <memory>

#include "ControlKinds.h"
#include "Graphics.h"
#include "System.h"
#include "TypInfo.h"
#include "Types.h"

class TRVGraphicInterface;
using Pointer = void*;

enum TRVControlTheme { rvctPaleBlue, rvctSpringGreen, rvctSienna, rvctHighContrast };
RV_ENUM_NAMES(TRVControlTheme, "rvctPaleBlue", "rvctSpringGreen", "rvctSienna", "rvctHighContrast")
enum TRVScrollButtonDirection { rvsbdLeft, rvsbdUp, rvsbdRight, rvsbdDown };

// The painter's colours, in the order of its properties.
enum TRVControlColor {
  rvccBorder, rvccHoverBorder, rvccFocusedBorder, rvccDisabledBorder, rvccDisabledBackground, rvccScrollButton,
  rvccHoverScrollButton, rvccPushedScrollButton, rvccScrollBar, rvccScrollThumb, rvccHoverScrollThumb,
  rvccPushedScrollThumb, rvccButtonBackground, rvccHoverButtonBackground, rvccPushedButtonText, rvccButtonBorder,
  rvccGlyphBack, rvccSelectedTextBackground, rvccSelectedText, rvccPanelBackground, rvccPanelBorder, rvccTab,
  rvccHoverTab, rvccActiveTab, rvccTabCloseButton, rvccTabSeparator, rvccCheckMark
};
constexpr int RVControlColorCount = rvccCheckMark + 1;

#define RV_CONTROLS_COLOR(Name)                                  \
  TColor Name##Color() const { return FColors[rvcc##Name]; }     \
  void Set##Name##Color(TColor Value) { FColors[rvcc##Name] = Value; }

class TRVControlsPainter : public TObject {
  RV_DECLARE_CLASS(TRVControlsPainter)
  RV_DECLARE_PUBLISHED
 public:
  TRVControlsPainter();
  ~TRVControlsPainter() override;
  TRVControlsPainter(const TRVControlsPainter&) = delete;
  TRVControlsPainter& operator=(const TRVControlsPainter&) = delete;

  RV_CONTROLS_COLOR(Border)
  RV_CONTROLS_COLOR(HoverBorder)
  RV_CONTROLS_COLOR(FocusedBorder)
  RV_CONTROLS_COLOR(DisabledBorder)
  RV_CONTROLS_COLOR(DisabledBackground)
  RV_CONTROLS_COLOR(ScrollButton)
  RV_CONTROLS_COLOR(HoverScrollButton)
  RV_CONTROLS_COLOR(PushedScrollButton)
  RV_CONTROLS_COLOR(ScrollBar)
  RV_CONTROLS_COLOR(ScrollThumb)
  RV_CONTROLS_COLOR(HoverScrollThumb)
  RV_CONTROLS_COLOR(PushedScrollThumb)
  RV_CONTROLS_COLOR(ButtonBackground)
  RV_CONTROLS_COLOR(HoverButtonBackground)
  RV_CONTROLS_COLOR(PushedButtonText)
  RV_CONTROLS_COLOR(ButtonBorder)
  RV_CONTROLS_COLOR(GlyphBack)
  RV_CONTROLS_COLOR(SelectedTextBackground)
  RV_CONTROLS_COLOR(SelectedText)
  RV_CONTROLS_COLOR(PanelBackground)
  RV_CONTROLS_COLOR(PanelBorder)
  RV_CONTROLS_COLOR(Tab)
  RV_CONTROLS_COLOR(HoverTab)
  RV_CONTROLS_COLOR(ActiveTab)
  RV_CONTROLS_COLOR(TabCloseButton)
  RV_CONTROLS_COLOR(TabSeparator)
  RV_CONTROLS_COLOR(CheckMark)

  TRVControlTheme Theme() const { return FTheme; }
  // Sets every colour to the theme's; nothing happens when the theme does not change.
  void SetTheme(TRVControlTheme Value);

  // The GDI interface for metafiles, else the antialiased one.
  TRVGraphicInterface* GetGraphicInterface(Boolean ForMetafile) const;
  static void AdjustColor(TColor& Color, TColor DefColor);

  // Colour choice by state.
  TColor GetBorderColor(Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled, Boolean AllowHoverFocus) const;
  TColor GetGlyphColor(Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled, Boolean AllowHoverFocus) const;
  TColor GetScrollButtonColor(Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled, Boolean Pushed) const;
  TColor GetScrollThumbColor(Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled, Boolean Pushed) const;
  TColor GetButtonBorderColor(Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled, Boolean Pushed,
                              Boolean Default) const;
  TColor GetButtonBackgroundColor(Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled, Boolean Pushed,
                                  Boolean Default) const;
  TColor GetCloseButtonBackgroundColor(Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled,
                                       Boolean Pushed) const;

  // Drawing. RVCanvas is a drawing context of the chosen interface made by the caller; with
  // MixedDrawing the painter makes its own from Canvas (and keeps the canvas's state).
  void DrawScrollBarBackground(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing, Boolean Focused,
                               Boolean Enabled, Boolean ForMetafile);
  void DrawScrollThumb(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, TScrollBarKind Kind, Boolean Printing,
                       Boolean Focused, Boolean Hover, Boolean Enabled, Boolean Pushed, Boolean ForMetafile);
  void DrawScrollButton(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, TRVScrollButtonDirection Direction,
                        Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled, Boolean Pushed,
                        Boolean ForMetafile, Integer PixelsPerInch);
  void DrawComboButton(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing, Boolean Focused,
                       Boolean Hover, Boolean Enabled, Boolean Pushed, Boolean ForMetafile, Integer PixelsPerInch);
  void DrawResizeButton(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing, Boolean Focused,
                        Boolean Hover, Boolean Enabled, Boolean ForMetafile, Integer PixelsPerInch);
  void DrawButton(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing, Boolean Focused, Boolean Hover,
                  Boolean Enabled, Boolean Pushed, Boolean Default, Boolean ForMetafile, Boolean MixedDrawing,
                  Integer PixelsPerInch);
  void DrawCheckBoxGlyph(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing, Boolean Focused,
                         Boolean Hover, Boolean Enabled, TCheckBoxState CheckState, Boolean ForMetafile,
                         Boolean MixedDrawing, Integer PixelsPerInch);
  void DrawRadioButtonGlyph(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing, Boolean Focused,
                            Boolean Hover, Boolean Enabled, Boolean Checked, Boolean ForMetafile, Boolean MixedDrawing,
                            Integer PixelsPerInch);
  void DrawScrollButtonGlyph(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, TRVScrollButtonDirection Direction,
                             Boolean Printing, Boolean Focused, Boolean Hover, Boolean Enabled, Boolean Pushed,
                             Boolean ForMetafile, Boolean MixedDrawing, Integer PixelsPerInch);
  void DrawResizeButtonGlyph(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing, Boolean Focused,
                             Boolean Hover, Boolean Enabled, Boolean ForMetafile, Boolean MixedDrawing,
                             Integer PixelsPerInch);
  void DrawCloseButtonGlyph(TCanvas* Canvas, Pointer RVCanvas, const TRect& R, Boolean Printing, Boolean Focused,
                            Boolean Hover, Boolean Enabled, Boolean Pushed, Boolean TabHover, Boolean TabActive,
                            Boolean ForMetafile, Boolean MixedDrawing, Integer PixelsPerInch);

 private:
  TColor FColors[RVControlColorCount];
  std::unique_ptr<TRVGraphicInterface> FGraphicInterface;
  std::unique_ptr<TRVGraphicInterface> FMetafileGraphicInterface;
  TRVControlTheme FTheme = rvctPaleBlue;

  void SetDefaultColors();
  void FillRectangle(TRVGraphicInterface* GI, Pointer RVCanvas, const TRect& R, TColor FillColor, TColor BorderColor,
                     Integer Width);
  // Runs Draw on RVCanvas, or, with MixedDrawing, on a context of its own made from Canvas.
  template <typename F>
  void WithContext(TCanvas* Canvas, Pointer RVCanvas, Boolean ForMetafile, Boolean MixedDrawing, F&& Draw);
};

#undef RV_CONTROLS_COLOR

// The one painter of the program; created at start-up, freed at the end.
extern TRVControlsPainter* RVControlsPainter;
void RVCreateControlsPainter();
void RVFreeControlsPainter();
