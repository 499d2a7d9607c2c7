// The graphic interface on the device-context calls.
#include "RVWinGrIn.h"

#include "ImgList.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Controls.h"
#include "FontTypes.h"
#include "GdiText.h"
#include "Printers.h"
#include "RVFuncs.h"
#include "RVUni.h"
#include "WinUser.h"

// Draws and measures text, clips, maps coordinates and paints bitmaps by calling GDI on the device
// context of a TCanvas. Text measuring takes one of two routes. A BiDi run goes to
// GetCharacterPlacementW, which gives advances by display position and an order array from
// character to display position; other runs, and BiDi runs where placement fails, get cumulative
// widths that are then split into single advances. GetGlyphDX stores either result in a
// TRVWinGlyphDXData, which TextOutWithDX later draws. The context's character extra is held at
// zero around most placement calls and added to the advances afterwards, so it must not be applied
// twice.
RV_IMPLEMENT_CLASS(TRVWinGlyphDXData, TCustomRVGlyphDXData)
RV_IMPLEMENT_CLASS_CREATABLE(TRVWinGraphicInterface, TRVGraphicInterface)

TRVCharExtraZeroed::TRVCharExtraZeroed(HDC dc) : FDC(dc), FOld(::GetTextCharacterExtra(dc)) {
  // Zero extra is the usual case and costs no further call. Otherwise the old value is kept for
  // Value() and put back when the scope ends.
  if (FOld != 0) ::SetTextCharacterExtra(dc, 0);
}
// Restoring here covers early returns and exceptions as well, so an object of this type should
// live exactly as long as the context must have no extra.
TRVCharExtraZeroed::~TRVCharExtraZeroed() {
  if (FOld != 0) ::SetTextCharacterExtra(FDC, FOld);
}

namespace {

// Character placement as every glyph operation asks for it.
constexpr DWORD kPlacementFlags = GCP_REORDER | GCP_GLYPHSHAPE | GCP_LIGATE | GCP_DIACRITIC;

// The context with the canvas font selected (text operations).
HDC WinTextDC(TCanvas* c) {
  // Selecting the font is left to the canvas, so a font changed since the last call is in the
  // context before GDI measures or draws with it.
  c->RequiredState(false, false, true);
  return c->GetHandle();
}

// GetCharacterPlacementW packs the text height into the high word and the width into the low word,
// and returns 0 on failure. A result of 0x00100040 means height 16 and width 64, and passes.
bool PlacementSucceeded(DWORD result) { return (result >> 16) >= 1; }

bool IsSpecialForCarets(char16_t c) {
  // The soft hyphen always; the zero-width space and the word joiner only on older systems.
  return c == 0x00AD || (!RVIsVistaOrLater && (c == 0x200B || c == 0x2060));
}

HRGN Rgn(NativeUInt r) { return reinterpret_cast<HRGN>(r); }

}  // namespace

// ---- TRVWinGlyphDXData ------------------------------------------------------------------------

TRVWinGlyphDXData::~TRVWinGlyphDXData() {
  // Releases the glyphs and both order arrays, which belong to this class; the advance and
  // coordinate blocks are not touched here.
  FreeBlock(PGlyphs);
  FreeBlock(POrder);
  FreeBlock(POrderRev);
  PGlyphs = nullptr;
  POrder = nullptr;
  POrderRev = nullptr;
}

// Tells how many entries of PDX are in use. With glyphs, a run of 5 characters shown as 7 glyphs
// has 7 advances; without glyphs there is one advance per character.
Integer TRVWinGlyphDXData::AdvanceCount(Integer Length) const {
  return PGlyphs && nGlyphs > Length ? nGlyphs : Length;
}

// Detects an order array that placement left unfilled. For three characters {0,0,0} is rejected,
// as they cannot all stand first, while {2,1,0} passes. A single character can only be at position
// 0, so there zero is the right answer. An empty run passes even with no array.
Boolean TRVWinGlyphDXData::CheckOrder(Integer Length) const {
  if (Length <= 0) return true;
  if (!POrder) return false;
  if (Length == 1) return POrder[0] == 0;
  for (Integer i = 0; i < Length; ++i)
    if (POrder[i] != 0) return true;
  return false;
}

// Inverts POrder, so that a display position leads to its character. An order of {1,2,0} gives
// {2,0,1}. Positions that no character claims stay at -1, and when several characters share one
// position the last of them wins.
void TRVWinGlyphDXData::FillReverseOrder(Integer Length) {
  FreeBlock(POrderRev);
  POrderRev = nullptr;
  if (Length <= 0 || !POrder) return;
  POrderRev = reinterpret_cast<PCardinal>(AllocBlock(Length));
  for (Integer i = 0; i < Length; ++i) POrderRev[i] = static_cast<Cardinal>(-1);
  // Placement may report display positions at or past the run's end (a character shown as
  // several glyphs); they have no slot here.
  for (Integer i = 0; i < Length; ++i)
    if (POrder[i] < static_cast<Cardinal>(Length)) POrderRev[POrder[i]] = static_cast<Cardinal>(i);
}

// Walks the run from left to right on screen and gives each character its left and right edge. PDX
// is indexed by display position here, not by character: advances {10,20,30} with reverse order
// {2,0,1} put character 2 at 0..10, character 0 at 10..30 and character 1 at 30..60.
// FillReverseOrder has to run first.
void TRVWinGlyphDXData::FillCoordsBiDi(Integer Length) {
  FreeBlock(PXL);
  FreeBlock(PXR);
  PXL = AllocBlock(Length);
  PXR = AllocBlock(Length);
  // A character without a display position of its own keeps -1 in both arrays.
  for (Integer i = 0; i < Length; ++i) PXL[i] = PXR[i] = -1;
  Integer x = 0;
  for (Integer i = 0; i < Length; ++i) {
    // With no reverse order, display order is taken to be character order.
    Cardinal c = POrderRev ? POrderRev[i] : static_cast<Cardinal>(i);
    if (c != static_cast<Cardinal>(-1) && c < static_cast<Cardinal>(Length)) {
      PXL[c] = x;
      x += PDX[i];
      PXR[c] = x;
    }
  }
}

// Expects PDX to hold cumulative right edges, so it must run before MakeCharWidthsLTR. {10,25,45}
// gives left edges {0,10,25} and right edges {10,25,45}.
void TRVWinGlyphDXData::FillCoordsLTR(Integer Length) {
  FreeBlock(PXL);
  FreeBlock(PXR);
  PXL = AllocBlock(Length);
  PXR = AllocBlock(Length);
  for (Integer i = 0; i < Length; ++i) {
    PXL[i] = i == 0 ? 0 : PDX[i - 1];
    PXR[i] = PDX[i];
  }
}

// The counterpart of FillCoordsLTR for a PDX that already holds single widths, as it does once
// spacing has been added. {10,15,20} gives left edges {0,10,25} and right edges {10,25,45}.
void TRVWinGlyphDXData::FillCoordsLTR2(Integer Length) {
  FreeBlock(PXL);
  FreeBlock(PXR);
  PXL = AllocBlock(Length);
  PXR = AllocBlock(Length);
  Integer sum = 0;
  for (Integer i = 0; i < Length; ++i) {
    PXL[i] = sum;
    sum += PDX[i];
    PXR[i] = sum;
  }
}

// Turns cumulative right edges into single widths in place, {10,25,45} into {10,15,20}. It runs
// from the end because each step needs the predecessor still cumulative; running forwards, the
// last entry would become 45 - 15 = 30.
void TRVWinGlyphDXData::MakeCharWidthsLTR(Integer Length) {
  for (Integer i = Length - 1; i >= 1; --i) PDX[i] -= PDX[i - 1];
}

// ---- TRVWinGraphicInterface: device-context operations ----------------------------------------

TRVWinGraphicInterface::TRVWinGraphicInterface() = default;

void TRVWinGraphicInterface::TextOut(TCanvas* Canvas, Integer X, Integer Y, PWideChar Str, Integer Length, Boolean) {
  TextOutW(WinTextDC(Canvas), X, Y, Str, Length);
}

Cardinal TRVWinGraphicInterface::GetOutlineTextMetrics(TCanvas* Canvas, Cardinal Size, OUTLINETEXTMETRICW* POTM) {
  return GetOutlineTextMetricsW(WinTextDC(Canvas), Size, POTM);
}

Boolean TRVWinGraphicInterface::GetTextMetrics(TCanvas* Canvas, TEXTMETRICW& TM) {
  // Cleared first, so that a failed call leaves zeros and not whatever the caller had there.
  TM = TEXTMETRICW();
  return GetTextMetricsW(WinTextDC(Canvas), &TM) != 0;
}

Boolean TRVWinGraphicInterface::FontHasLigationGlyphs(TCanvas* Canvas) {
  DWORD info = GetFontLanguageInfo(WinTextDC(Canvas));
  return info != GCP_ERROR && (info & GCP_LIGATE) != 0;
}

void TRVWinGraphicInterface::SetTextAlign(TCanvas* Canvas, Cardinal Flags) { ::SetTextAlign(Canvas->GetHandle(), Flags); }
Cardinal TRVWinGraphicInterface::GetTextAlign(TCanvas* Canvas) { return ::GetTextAlign(Canvas->GetHandle()); }
Integer TRVWinGraphicInterface::GetTextCharacterExtra(TCanvas* Canvas) {
  return ::GetTextCharacterExtra(Canvas->GetHandle());
}
void TRVWinGraphicInterface::SetTextCharacterExtra(TCanvas* Canvas, Integer CharExtra) {
  ::SetTextCharacterExtra(Canvas->GetHandle(), CharExtra);
}

void TRVWinGraphicInterface::SetLogFont(TCanvas* Canvas, const LOGFONTW& LogFont) {
  Canvas->Font()->SetHandle(CreateFontIndirectW(&LogFont));
}

NativeUInt TRVWinGraphicInterface::SetFontHandle(TCanvas* Canvas, NativeUInt FontHandle) {
  // The canvas's own font is made current first, so that the canvas does not select it again
  // over the handle selected here.
  HDC dc = WinTextDC(Canvas);
  // The result is the handle that was selected until now; passing it back to this method undoes
  // the change.
  return reinterpret_cast<NativeUInt>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(FontHandle)));
}

void TRVWinGraphicInterface::SetDiagonalBrush(TCanvas* Canvas, TColor BackColor, TColor ForeColor, Integer XOrg,
                                              Integer YOrg) {
  HDC dc = Canvas->GetHandle();
  ::SetBkColor(dc, ColorToRGB(BackColor));
  Canvas->Brush()->SetStyle(bsFDiagonal);
  Canvas->Brush()->SetColor(ForeColor);
  // The canvas selects its changed brush (and its own background settings) now, so that the
  // opaque background set below is what the hatch is drawn with.
  Canvas->RequiredState(false, true, false);
  ::SetBrushOrgEx(dc, XOrg, YOrg, nullptr);
  ::SetBkMode(dc, OPAQUE);
  ::SetBkColor(dc, ColorToRGB(BackColor));
}

// The context comes from GetDC, so the canvas has to be given back through DestroyScreenCanvas,
// which pairs it with ReleaseDC.
TCanvas* TRVWinGraphicInterface::CreateScreenCanvas() {
  auto* c = new TCanvas();
  c->SetHandle(GetDC(nullptr));
  return c;
}

void TRVWinGraphicInterface::DestroyScreenCanvas(TCanvas* Canvas) {
  if (!Canvas) return;
  // The handle is read before the canvas is detached from it, because it is still needed for the
  // release after the canvas is gone.
  HDC dc = Canvas->GetHandle();
  Canvas->SetHandle(nullptr);
  delete Canvas;
  ReleaseDC(nullptr, dc);
}

// A new memory context holds only a one-pixel monochrome bitmap, so it serves for measuring until
// a real bitmap is selected. It is freed by DestroyCompatibleCanvas.
TCanvas* TRVWinGraphicInterface::CreateScreenCompatibleCanvas() {
  auto* c = new TCanvas();
  c->SetHandle(CreateCompatibleDC(nullptr));
  return c;
}

// Carries over the graphics mode, the world transform and the font resolution. Map mode, origins,
// extents and clipping start at their GDI defaults, so a caller that depends on them must set them
// itself.
TCanvas* TRVWinGraphicInterface::CreateCompatibleCanvas(TCanvas* Canvas) {
  HDC src = Canvas->GetHandle();
  HDC dc = CreateCompatibleDC(src);
  int mode = ::GetGraphicsMode(src);
  ::SetGraphicsMode(dc, mode);
  XFORM xf;
  // SetWorldTransform works only in a context that is already in GM_ADVANCED, hence the mode is
  // copied before the transform.
  if (mode == GM_ADVANCED && ::GetWorldTransform(src, &xf)) ::SetWorldTransform(dc, &xf);
  auto* c = new TCanvas();
  c->SetHandle(dc);
  c->Font()->SetPixelsPerInch(Canvas->Font()->GetPixelsPerInch());
  return c;
}

// Contexts made by CreateCompatibleDC end with DeleteDC, unlike the screen context, which is
// released.
void TRVWinGraphicInterface::DestroyCompatibleCanvas(TCanvas* Canvas) {
  if (!Canvas) return;
  HDC dc = Canvas->GetHandle();
  Canvas->SetHandle(nullptr);
  delete Canvas;
  DeleteDC(dc);
}

TCanvas* TRVWinGraphicInterface::CreatePrinterCanvas() {
  HDC dc = Printer()->CreateInfoDC();
  // Callers must be ready for null, which means that no printer context could be obtained.
  if (!dc) return nullptr;
  auto* c = new TCanvas();
  c->SetHandle(dc);
  // The font resolution follows the device: 12 points correspond to 100 pixels at 600 dots per
  // inch but to 16 pixels at 96.
  c->Font()->SetPixelsPerInch(::GetDeviceCaps(dc, LOGPIXELSY));
  return c;
}

Boolean TRVWinGraphicInterface::PrinterSupportsCopies(Integer Copies) { return Printer()->MaxCopies() >= Copies; }

void TRVWinGraphicInterface::GetViewportExtEx(TCanvas* Canvas, TSize& Size) {
  // Starting from zero gives the caller a defined size even if the call fails; the other getters
  // of this group do the same.
  SIZE s{0, 0};
  ::GetViewportExtEx(Canvas->GetHandle(), &s);
  Size = TSize(s.cx, s.cy);
}
void TRVWinGraphicInterface::GetViewportOrgEx(TCanvas* Canvas, TPoint& Point) {
  POINT p{0, 0};
  ::GetViewportOrgEx(Canvas->GetHandle(), &p);
  Point = TPoint(p.x, p.y);
}
void TRVWinGraphicInterface::GetWindowExtEx(TCanvas* Canvas, TSize& Size) {
  SIZE s{0, 0};
  ::GetWindowExtEx(Canvas->GetHandle(), &s);
  Size = TSize(s.cx, s.cy);
}
void TRVWinGraphicInterface::GetWindowOrgEx(TCanvas* Canvas, TPoint& Point) {
  POINT p{0, 0};
  ::GetWindowOrgEx(Canvas->GetHandle(), &p);
  Point = TPoint(p.x, p.y);
}
// GDI honours extents only in the MM_ISOTROPIC and MM_ANISOTROPIC map modes, so the mode has to be
// set first. The previous extent goes through a local, which lets callers pass null for Size when
// they don't need it.
void TRVWinGraphicInterface::SetViewportExtEx(TCanvas* Canvas, Integer XExt, Integer YExt, TSize* Size) {
  SIZE s{0, 0};
  ::SetViewportExtEx(Canvas->GetHandle(), XExt, YExt, &s);
  if (Size) *Size = TSize(s.cx, s.cy);
}
void TRVWinGraphicInterface::SetViewportOrgEx(TCanvas* Canvas, Integer X, Integer Y, TPoint* Point) {
  POINT p{0, 0};
  ::SetViewportOrgEx(Canvas->GetHandle(), X, Y, &p);
  if (Point) *Point = TPoint(p.x, p.y);
}
void TRVWinGraphicInterface::SetWindowExtEx(TCanvas* Canvas, Integer XExt, Integer YExt, TSize* Size) {
  SIZE s{0, 0};
  ::SetWindowExtEx(Canvas->GetHandle(), XExt, YExt, &s);
  if (Size) *Size = TSize(s.cx, s.cy);
}
void TRVWinGraphicInterface::SetWindowOrgEx(TCanvas* Canvas, Integer X, Integer Y, TPoint* Point) {
  POINT p{0, 0};
  ::SetWindowOrgEx(Canvas->GetHandle(), X, Y, &p);
  if (Point) *Point = TPoint(p.x, p.y);
}
Integer TRVWinGraphicInterface::GetMapMode(TCanvas* Canvas) { return ::GetMapMode(Canvas->GetHandle()); }
Integer TRVWinGraphicInterface::SetMapMode(TCanvas* Canvas, Integer Mode) {
  return ::SetMapMode(Canvas->GetHandle(), Mode);
}

// Returns the mode that was in force before, so that a caller can hand it back later to restore
// it. If the mode already matches, the context and its world transform are left alone.
Boolean TRVWinGraphicInterface::SetGraphicsMode(TCanvas* Canvas, Boolean Advanced) {
  HDC dc = Canvas->GetHandle();
  bool old = ::GetGraphicsMode(dc) != GM_COMPATIBLE;
  if (Advanced == old) return old;
  // GDI refuses to go back to GM_COMPATIBLE while the world transform is anything but identity, so
  // the transform is reset first. It is not saved; a caller that wants it again must read it
  // beforehand.
  if (!Advanced) {
    ::ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    ::SetGraphicsMode(dc, GM_COMPATIBLE);
  } else {
    ::SetGraphicsMode(dc, GM_ADVANCED);
  }
  return old;
}

Boolean TRVWinGraphicInterface::IsAdvancedGraphicsMode(TCanvas* Canvas) {
  return ::GetGraphicsMode(Canvas->GetHandle()) != GM_COMPATIBLE;
}
Boolean TRVWinGraphicInterface::GetWorldTransform(TCanvas* Canvas, XFORM& XForm) {
  return ::GetWorldTransform(Canvas->GetHandle(), &XForm) != 0;
}
// Succeeds only in advanced graphics mode; in a compatible context GDI rejects the call and the
// result is false.
Boolean TRVWinGraphicInterface::SetWorldTransform(TCanvas* Canvas, const XFORM& XForm) {
  return ::SetWorldTransform(Canvas->GetHandle(), &XForm) != 0;
}
// Left multiplication makes XForm act on a point before the transform already in force. If the
// context shifts by 100 and XForm doubles, then x = 10 goes to 20 and ends at 120, not at 220.
Boolean TRVWinGraphicInterface::ModifyWorldTransform(TCanvas* Canvas, const XFORM& XForm) {
  return ::ModifyWorldTransform(Canvas->GetHandle(), &XForm, MWT_LEFTMULTIPLY) != 0;
}

void TRVWinGraphicInterface::InvalidateRect(TControl* Control, const TRect* lpRect) {
  auto* win = dynamic_cast<TWinControl*>(Control);
  // Controls that are not windows, or whose window does not exist yet, have nothing to invalidate.
  if (!win || !win->HandleAllocated()) return;
  // A null rectangle invalidates the whole client area. The background is not marked for erasing,
  // which avoids flicker but leaves it to the painting code to cover the area.
  RECT r{};
  if (lpRect) r = RECT{lpRect->Left, lpRect->Top, lpRect->Right, lpRect->Bottom};
  ::InvalidateRect(win->WindowHandle(), lpRect ? &r : nullptr, FALSE);
}

void TRVWinGraphicInterface::IntersectClipRect(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  ::IntersectClipRect(Canvas->GetHandle(), X1, Y1, X2, Y2);
}
void TRVWinGraphicInterface::ExcludeClipRect(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  ::ExcludeClipRect(Canvas->GetHandle(), X1, Y1, X2, Y2);
}
void TRVWinGraphicInterface::IntersectClipRectEx(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                                                 NativeUInt& R) {
  // The old region is saved before the clip is narrowed. The caller then owns R and ends it with
  // RestoreClipRgn or FreeClipRgn.
  GetClipRgn(Canvas, R);
  IntersectClipRect(Canvas, X1, Y1, X2, Y2);
}
// Gives the caller a copy of the clip region, or 0 if the context has none or the call fails. The
// value that R had on entry is overwritten without being freed, so it must not be a region still
// owned.
void TRVWinGraphicInterface::GetClipRgn(TCanvas* Canvas, NativeUInt& R) {
  // GDI fills an existing region and does not create one, so a small one is made first; its own
  // shape does not matter.
  HRGN rgn = CreateRectRgn(0, 0, 1, 1);
  if (::GetClipRgn(Canvas->GetHandle(), rgn) != 1) {
    DeleteObject(rgn);
    R = 0;
  } else {
    R = reinterpret_cast<NativeUInt>(rgn);
  }
}
void TRVWinGraphicInterface::RemoveClipRgn(TCanvas* Canvas, NativeUInt& R) {
  GetClipRgn(Canvas, R);
  SelectClipRgn(Canvas->GetHandle(), nullptr);
}
// Puts back a region saved by GetClipRgn, with 0 meaning no clipping at all. SelectClipRgn works
// on a copy, so the saved region can be deleted right after. This uses the handle up: the caller's
// variable must not be restored or freed again.
void TRVWinGraphicInterface::RestoreClipRgn(TCanvas* Canvas, NativeUInt R) {
  SelectClipRgn(Canvas->GetHandle(), Rgn(R));
  if (R != 0) DeleteObject(Rgn(R));
}
void TRVWinGraphicInterface::IntersectClipRgn(TCanvas* Canvas, NativeUInt R) {
  if (R == 0)
    SelectClipRgn(Canvas->GetHandle(), nullptr);
  else
    ExtSelectClipRgn(Canvas->GetHandle(), Rgn(R), RGN_AND);
}
void TRVWinGraphicInterface::UnionClipRgn(TCanvas* Canvas, NativeUInt R) {
  if (R != 0) ExtSelectClipRgn(Canvas->GetHandle(), Rgn(R), RGN_OR);
}
// Ends a saved region that is not going to be restored.
void TRVWinGraphicInterface::FreeClipRgn(NativeUInt R) {
  if (R != 0) DeleteObject(Rgn(R));
}
Integer TRVWinGraphicInterface::SaveCanvasState(TCanvas* Canvas) { return SaveDC(Canvas->GetHandle()); }
// State is the number that SaveCanvasState returned. Going back to it also discards the levels
// saved later, so after saves 1, 2 and 3, restoring 2 leaves only level 1 on the stack.
void TRVWinGraphicInterface::RestoreCanvasState(TCanvas* Canvas, Integer State) {
  RestoreDC(Canvas->GetHandle(), State);
  // The context's selected objects may have changed under the canvas.
  Canvas->Refresh();
}

// Uses a brush of its own, which leaves the canvas brush unchanged. As usual in GDI, the right and
// bottom edges of R are not painted.
void TRVWinGraphicInterface::FillColorRect(TCanvas* Canvas, const TRect& R, TColor Color) {
  HBRUSH b = CreateSolidBrush(ColorToRGB(Color));
  RECT r{R.Left, R.Top, R.Right, R.Bottom};
  ::FillRect(Canvas->GetHandle(), &r, b);
  DeleteObject(b);
}

void TRVWinGraphicInterface::Polyline(TCanvas* Canvas, const TPoint* Points, Integer Count) {
  if (Count <= 0 || !Points) return;
  std::vector<POINT> pts(Count);
  for (Integer i = 0; i < Count; ++i) pts[i] = POINT{Points[i].X, Points[i].Y};
  // Only the pen is requested, because an open line has no interior to fill.
  Canvas->RequiredState(true, false, false);
  ::Polyline(Canvas->GetHandle(), pts.data(), Count);
}

void TRVWinGraphicInterface::DrawBitmap(TCanvas* Canvas, Integer X, Integer Y, TBitmap* bmp) {
  if (!bmp) return;
  BitBlt(Canvas->GetHandle(), X, Y, bmp->GetWidth(), bmp->GetHeight(), bmp->Canvas()->GetHandle(), 0, 0, SRCCOPY);
}

void TRVWinGraphicInterface::StretchDrawBitmap(TCanvas* Canvas, const TRect& R, TBitmap* bmp) {
  if (!bmp) return;
  StretchBlt(Canvas->GetHandle(), R.Left, R.Top, R.Width(), R.Height(), bmp->Canvas()->GetHandle(), 0, 0,
             bmp->GetWidth(), bmp->GetHeight(), SRCCOPY);
}

void TRVWinGraphicInterface::PrintBitmap(TCanvas* Canvas, const TRect& R, TBitmap* bmp) {
  RVStretchPrintBitmapDIB(Canvas->GetHandle(), R.Left, R.Top, bmp, R.Height(), R.Width());
}

void TRVWinGraphicInterface::DrawImageList(TCanvas* Canvas, TCustomImageList* ImageList, Integer Index, Integer X,
                                           Integer Y, TColor BlendColor, Integer PixelsPerInch) {
  if (!ImageList) return;
  // Without a blend colour the image is drawn through its mask as it is; with one it is mixed half
  // and half with that colour. The background colour is CLR_NONE in both cases, so masked parts
  // let the canvas show through.
  COLORREF fg = BlendColor == clNone ? CLR_NONE : static_cast<COLORREF>(ColorToRGB(BlendColor));
  UINT style = BlendColor == clNone ? ILD_TRANSPARENT : ILD_TRANSPARENT | ILD_BLEND50;
  ImageList_DrawEx(ImageList->GetHandle(), Index, Canvas->GetHandle(), X, Y, ImageList->GetWidth(),
                   ImageList->GetHeight(), CLR_NONE, fg, style);
}

Integer TRVWinGraphicInterface::GetDeviceCaps(TCanvas* Canvas, Integer Index) {
  return ::GetDeviceCaps(Canvas->GetHandle(), Index);
}

// The pointer must really be a TCanvas, as the cast is unchecked in all the path methods. The
// expected order is BeginPath, the drawing calls, PathCloseFigure where a figure has to be closed,
// EndPath and then FillPath.
void TRVWinGraphicInterface::BeginPath(Pointer RVCanvas) { ::BeginPath(static_cast<TCanvas*>(RVCanvas)->GetHandle()); }
void TRVWinGraphicInterface::EndPath(Pointer RVCanvas) { ::EndPath(static_cast<TCanvas*>(RVCanvas)->GetHandle()); }
void TRVWinGraphicInterface::PathCloseFigure(Pointer RVCanvas) {
  ::CloseFigure(static_cast<TCanvas*>(RVCanvas)->GetHandle());
}
// Outline and fill are done by one StrokeAndFillPath call because each of these GDI functions uses
// the path up: after StrokePath nothing would be left to fill. With both flags false the path is
// not painted and stays in the context.
void TRVWinGraphicInterface::FillPath(Pointer RVCanvas, Boolean ALine, Boolean ABack) {
  auto* c = static_cast<TCanvas*>(RVCanvas);
  // Pen and brush are both brought up to date before the path is painted with them.
  c->RequiredState(true, true, false);
  HDC dc = c->GetHandle();
  if (ALine && ABack)
    StrokeAndFillPath(dc);
  else if (ALine)
    StrokePath(dc);
  else if (ABack)
    ::FillPath(dc);
}

// ---- Text measuring, glyphs and carets ------------------------------------------------------

TSize TRVWinGraphicInterface::TextSizeBasic(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi) {
  HDC dc = WinTextDC(Canvas);
  SIZE sz{0, 0};
  // Here GDI can add the character extra by itself, or there is none to add, and one call gives
  // the final size.
  if (!BiDi || Length == 0 || ::GetTextCharacterExtra(dc) == 0) {
    if (!GetTextExtentPoint32W(dc, Str, Length, &sz)) return TSize(0, 0);
    return TSize(sz.cx, sz.cy);
  }
  // Right-to-left runs: the extra goes only to glyphs that advance, never shrinking one below a
  // pixel, as placement reports them.
  TRVCharExtraZeroed zero(dc);
  // Measured while the extra is zero; otherwise GDI would count it for each character and the sum
  // added below would count it again.
  if (!GetTextExtentPoint32W(dc, Str, Length, &sz)) return TSize(0, 0);
  std::vector<int> dx(Length, 0);
  GCP_RESULTSW r{};
  r.lStructSize = sizeof(r);
  r.lpDx = dx.data();
  r.nGlyphs = static_cast<UINT>(Length);
  if (PlacementSucceeded(GetCharacterPlacementW(dc, Str, Length, 0, &r, kPlacementFlags)))
    sz.cx += GetCharExtraWidth(nullptr, Length, zero.Value(), dx.data());
  return TSize(sz.cx, sz.cy);
}

void TRVWinGraphicInterface::GetTextExtentExPoint(TCanvas* Canvas, PWideChar Str, Integer Length, Integer MaxExtent,
                                                  Boolean BiDi, Boolean IgnoreSpecialChars, PInteger PCoords,
                                                  Integer& Fit, TSize& Size) {
  WinGetTextExtentExPoint(Canvas, Str, Length, MaxExtent, BiDi, IgnoreSpecialChars, PCoords, Fit, Size);
}

// Finds how many characters fit into MaxExtent and the size they take, and optionally fills
// PCoords with the right edge of each. The quick route asks GDI once and corrects the answer for
// special characters. A BiDi run with character extra, or a failed GDI call, is measured prefix by
// prefix instead.
void TRVWinGraphicInterface::WinGetTextExtentExPoint(TCanvas* Canvas, PWideChar Str, Integer Length,
                                                     Integer MaxExtent, Boolean BiDi, Boolean IgnoreSpecialChars,
                                                     PInteger PCoords, Integer& Fit, TSize& Size) {
  HDC dc = WinTextDC(Canvas);
  if (!BiDi || ::GetTextCharacterExtra(dc) == 0) {
    TRVStringAdjRecord rec;
    // D is the width that special characters will lose. Adding it to the limit keeps GDI from
    // stopping too early: with a limit of 100 and an adjustment of -6, the search runs up to 106
    // and the true limit is enforced afterwards.
    Integer D = IgnoreSpecialChars ? 0 : -GetTextWidthAdjustingDeltaEx(Canvas, Str, Length, rec);
    // Widths near the top of the range stay there instead of wrapping round.
    Integer max = static_cast<Integer>(std::min<int64_t>(int64_t(MaxExtent) + D, MaxInt));
    int fit = 0;
    SIZE sz{0, 0};
    if (GetTextExtentExPointW(dc, Str, Length, max, &fit, PCoords, &sz)) {
      Fit = fit;
      Size = TSize(sz.cx, sz.cy);
      // The edges from GDI were found against the widened limit, so they are corrected first, and
      // then characters ending beyond the real MaxExtent are dropped from the end.
      if (D != 0 && PCoords && !BiDi) {
        AdjustCoordArray(Str, Fit, PCoords);
        while (Fit > 0 && PCoords[Fit - 1] > MaxExtent) --Fit;
      }
      // GDI reports the size of the whole string even when only part of it fits, so the fitting
      // part is measured again.
      if (Fit < Length) Size = TextSizeBasic(Canvas, Str, Fit, BiDi);
      if (D != 0) {
        // The adjustment depends on which characters are kept, so it is worked out anew for each
        // shorter prefix and added to a fresh size. With a limit of 100, eight characters
        // measuring 108 with an adjustment of -6 give 102, so one is dropped and seven are tried.
        // The loop ends at zero characters at the latest.
        for (;;) {
          Size.cx += GetTextWidthAdjustingDeltaEx(Canvas, Str, Fit, rec);
          if (Fit <= 0 || Size.cx <= MaxExtent) break;
          --Fit;
          Size = TextSizeBasic(Canvas, Str, Fit, BiDi);
        }
      }
      return;
    }
  }
  // Character by character (special characters are not taken out here).
  Fit = -1;
  // Each prefix is measured from the start of the run, since a further character can change the
  // shape and width of those before it. Fit stays at -1 unless a prefix is too wide, and PCoords
  // is filled only for the prefixes that fit.
  for (Integer i = 1; i <= Length; ++i) {
    Size = TextSizeBasic(Canvas, Str, i, BiDi);
    if (Size.cx > MaxExtent) {
      Fit = i - 1;
      break;
    }
    if (PCoords) PCoords[i - 1] = Size.cx;
  }
  if (Fit < 0) Fit = Length;
  // For an empty run the loop does not execute, so Size has to be set here.
  if (Length == 0) Size = TextSizeBasic(Canvas, Str, 0, BiDi);
}

// Returns advances, and on request character edges, in a new object that the caller owns. A
// positive SpaceCount widens spaces, -100 distributes ExtraSpaceWidth over the characters, and 0
// adds nothing. LeftNoExpIndex and RightNoExpIndex matter only for the distribution.
TCustomRVGlyphDXData* TRVWinGraphicInterface::GetGlyphDX(TCanvas* Canvas, PWideChar Str, Integer Length,
                                                         Integer SpaceCount, Integer ExtraSpaceWidth, Boolean BiDi,
                                                         Boolean IgnoreSpecialChars, Boolean NeedDX,
                                                         Boolean NeedCoords, Integer LeftNoExpIndex,
                                                         Integer RightNoExpIndex) {
  if (BiDi && Length > 0) {
    HDC dc = WinTextDC(Canvas);
    TRVCharExtraZeroed zero(dc);
    auto data = std::make_unique<TRVWinGlyphDXData>();
    // A character may be shown as several glyphs, so the buffers hold more than one entry per
    // character: 5 characters get room for 26 glyphs.
    Integer cap = 2 * Length + 16;
    data->PDX = TCustomRVGlyphDXData::AllocBlock(cap);
    data->PGlyphs = reinterpret_cast<PWORD>(TCustomRVGlyphDXData::AllocBlock(cap));
    // The order is needed only for edges and for finding the advance that belongs to a character,
    // so plain drawing goes without it.
    if (NeedCoords || SpaceCount != 0) data->POrder = reinterpret_cast<PCardinal>(TCustomRVGlyphDXData::AllocBlock(Length));
    GCP_RESULTSW r{};
    r.lStructSize = sizeof(r);
    r.lpOrder = data->POrder;
    r.lpDx = data->PDX;
    r.lpGlyphs = reinterpret_cast<char16_t*>(data->PGlyphs);
    // On input this is the capacity of the buffers; on return GDI has replaced it with the number
    // of glyphs produced, which is read back below.
    r.nGlyphs = static_cast<UINT>(cap);
    DWORD res = GetCharacterPlacementW(dc, Str, Length, 0, &r, kPlacementFlags);
    if (PlacementSucceeded(res)) {
      data->nGlyphs = static_cast<Integer>(r.nGlyphs);
      // Spacing indexes the advances through the order: a position past the advances it has
      // (a run shown as more glyphs than the buffer holds) cannot be used.
      bool inBounds = true;
      if (data->POrder)
        for (Integer i = 0; i < Length && inBounds; ++i) inBounds = data->POrder[i] < static_cast<Cardinal>(cap);
      // If the order cannot be used, the object is freed with its scope and the run is measured by
      // the plain route below.
      if (inBounds && (!NeedCoords || data->CheckOrder(Length))) {
        // The character extra goes in before the spacing, and the edges are computed last, so that
        // they include both.
        if (zero.Value() != 0) ApplyCharExtraToDX(nullptr, data->nGlyphs, zero.Value(), data->PDX);
        if (SpaceCount > 0)
          ExpandSpacesInDX(Str, Length, data->PDX, SpaceCount, ExtraSpaceWidth, data->POrder);
        else if (SpaceCount == -100)
          DistributeSpacingToDX(Str, Length, data->PDX, ExtraSpaceWidth, LeftNoExpIndex, RightNoExpIndex,
                                data->POrder);
        if (NeedCoords) {
          data->FillReverseOrder(Length);
          data->FillCoordsBiDi(Length);
        }
        return data.release();
      }
    }
  }
  // By now the guard has restored the context's character extra, so the widths measured here
  // already contain it and nothing is added by hand.
  auto data = std::make_unique<TRVWinGlyphDXData>();
  data->PDX = TCustomRVGlyphDXData::AllocBlock(Length);
  Integer fit = 0;
  TSize sz;
  WinGetTextExtentExPoint(Canvas, Str, Length, MaxInt, BiDi, IgnoreSpecialChars, data->PDX, fit, sz);
  if (SpaceCount != 0) {
    // Spacing works on single widths while the measuring gave cumulative ones, so they are
    // converted first; that is also why the edges then come from FillCoordsLTR2.
    data->MakeCharWidthsLTR(Length);
    if (SpaceCount > 0)
      ExpandSpacesInDX(Str, Length, data->PDX, SpaceCount, ExtraSpaceWidth, nullptr);
    else if (SpaceCount == -100)
      DistributeSpacingToDX(Str, Length, data->PDX, ExtraSpaceWidth, LeftNoExpIndex, RightNoExpIndex, nullptr);
    if (NeedCoords) data->FillCoordsLTR2(Length);
  } else {
    // The edges are read from the cumulative values and must be taken before the next step
    // destroys them. When neither spacing nor NeedDX asks for widths, PDX stays cumulative and is
    // not fit for TextOutWithDX.
    if (NeedCoords) data->FillCoordsLTR(Length);
    if (NeedDX) data->MakeCharWidthsLTR(Length);
  }
  return data.release();
}

void TRVWinGraphicInterface::TextOutWithDX(TCanvas* Canvas, Integer X, Integer Y, PWideChar Str, Integer Length,
                                           Boolean ForMetafile, TCustomRVGlyphDXData* Data) {
  HDC dc = WinTextDC(Canvas);
  // The advances already contain the character extra, and GDI would otherwise add it once more
  // while drawing.
  TRVCharExtraZeroed zero(dc);
  auto* win = dynamic_cast<TRVWinGlyphDXData*>(Data);
  // Glyph indices mean something only for the font they were taken from, and a metafile may be
  // played back with another, so there the characters themselves are written. The glyph branch
  // passes nGlyphs, which can differ from Length.
  if (win && win->PGlyphs && !ForMetafile)
    ExtTextOutW(dc, X, Y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<const WCHAR*>(win->PGlyphs),
                static_cast<UINT>(win->nGlyphs), win->PDX);
  else
    ExtTextOutW(dc, X, Y, 0, nullptr, Str, static_cast<UINT>(Length), Data ? Data->PDX : nullptr);
}

// Fills Length entries so that PDX[POrder[i]] is the advance of character i on both routes.
// Placement stores advances by display position; the fallback stores them by character and
// therefore writes the identity order. POrder may be null if the caller does not need it.
void TRVWinGraphicInterface::GetDXAndOrder(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi,
                                           Boolean IgnoreSpecialChars, PInteger PDX, PCardinal POrder) {
  if (BiDi) {
    std::vector<char> cls(Length > 0 ? Length : 1);
    GCP_RESULTSW r{};
    r.lStructSize = sizeof(r);
    r.lpOrder = POrder;
    r.lpDx = PDX;
    r.lpClass = cls.data();
    r.nGlyphs = static_cast<UINT>(Length);
    if (PlacementSucceeded(GetCharacterPlacementW(WinTextDC(Canvas), Str, Length, 0, &r, kPlacementFlags))) return;
  }
  Integer fit = 0;
  TSize sz;
  WinGetTextExtentExPoint(Canvas, Str, Length, MaxInt, false, IgnoreSpecialChars, PDX, fit, sz);
  for (Integer i = Length - 1; i >= 1; --i) PDX[i] -= PDX[i - 1];
  if (POrder)
    for (Integer i = 0; i < Length; ++i) POrder[i] = static_cast<Cardinal>(i);
}

// Counts the places that can take extra spacing: characters that start a unit and have an advance
// of their own. Advances {10,0,12} in plain order, with each character a start, count as 2.
Integer TRVWinGraphicInterface::GetExpandableCharCount(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi,
                                                       Boolean IgnoreSpecialChars) {
  if (Length <= 0) return 0;
  std::vector<Integer> dx(Length, 0);
  std::vector<Cardinal> order(BiDi ? Length : 0, 0);
  GetDXAndOrder(Canvas, Str, Length, BiDi, IgnoreSpecialChars, dx.data(), BiDi ? order.data() : nullptr);
  // Character starts with an advance; a display position outside the run counts as none.
  std::vector<bool> starts;
  RVGetCharStarts(Str, Length, starts);
  Integer count = 0;
  for (Integer i = 0; i < Length; ++i) {
    // A very large position turns negative in the conversion, so both ends of the range are tested
    // before dx is read.
    Integer k = BiDi ? static_cast<Integer>(order[i]) : i;
    if (starts[i] && k >= 0 && k < Length && dx[k] != 0) ++count;
  }
  return count;
}

// Finds the character displayed furthest to the right among those with an advance, which in a
// right-to-left run is often the first in the string: order {2,1,0} gives RightIndex 0. If no
// character qualifies, the last one is reported.
void TRVWinGraphicInterface::GetOutermostNonExpandableCharacters(TCanvas* Canvas, PWideChar Str, Integer Length,
                                                                 Boolean BiDi, Boolean IgnoreSpecialChars,
                                                                 Boolean Left, Boolean Right, Integer& LeftIndex,
                                                                 Integer& RightIndex) {
  LeftIndex = -1;
  if (Length <= 0 || !Right) {
    RightIndex = -1;
    return;
  }
  std::vector<Integer> dx(Length, 0);
  std::vector<Cardinal> order(Length, 0);
  GetDXAndOrder(Canvas, Str, Length, BiDi, IgnoreSpecialChars, dx.data(), order.data());
  std::vector<bool> starts;
  RVGetCharStarts(Str, Length, starts);
  RightIndex = Length - 1;
  Integer best = -1;
  for (Integer i = 0; i < Length; ++i) {
    Integer k = static_cast<Integer>(order[i]);
    if (!starts[i] || k < 0 || k >= Length || dx[k] == 0) continue;
    if (k > best) {
      best = k;
      RightIndex = i;
    }
  }
}

// Fills Length + 1 caret positions: PCP[0] is the caret before the first character and PCP[c + 1]
// the one after character c. If placement fails the result is false and PCP holds only -1, so the
// caller must fill it in another way.
Boolean TRVWinGraphicInterface::CaretPositionsBiDi(TCanvas* Canvas, PWideChar Str, Integer Length, Integer SpaceCount,
                                                   Integer ExtraSpaceWidth, Boolean IgnoreSpecialChars, PInteger PCP,
                                                   Integer LeftNoExpIndex, Integer RightNoExpIndex) {
  for (Integer k = 0; k <= Length; ++k) PCP[k] = -1;
  HDC dc = WinTextDC(Canvas);
  TRVCharExtraZeroed zero(dc);
  std::vector<Cardinal> order(Length, 0);
  std::vector<Integer> dx(Length, 0);
  std::vector<char> cls(Length, 0);
  GCP_RESULTSW r{};
  r.lStructSize = sizeof(r);
  r.lpOrder = order.data();
  r.lpDx = dx.data();
  r.lpClass = cls.data();
  r.nGlyphs = static_cast<UINT>(Length);
  if (!PlacementSucceeded(GetCharacterPlacementW(dc, Str, Length, 0, &r, kPlacementFlags))) return false;
  if (zero.Value() != 0) ApplyCharExtraToDX(nullptr, Length, zero.Value(), dx.data());
  // Characters shown as several glyphs push later display positions past the run; spacing
  // reaches the advances through these positions, so the array covers them (with no advance:
  // such characters have no display position of their own here).
  Cardinal maxPos = 0;
  for (Integer i = 0; i < Length; ++i) maxPos = std::max(maxPos, order[i]);
  if (maxPos >= static_cast<Cardinal>(Length)) dx.resize(static_cast<size_t>(maxPos) + 1, 0);
  std::vector<Integer> rev(Length, -1);
  for (Integer i = 0; i < Length; ++i) {
    Cardinal pos = order[i];
    if (pos >= static_cast<Cardinal>(Length)) continue;  // no slot for positions past the run
    rev[pos] = i;
    // Special characters get no width, so the carets on both sides of them coincide. This is done
    // before spacing is applied, so that the spacing sees the zero advance.
    if (!IgnoreSpecialChars && IsSpecialForCarets(Str[i])) dx[pos] = 0;
  }
  if (SpaceCount > 0)
    ExpandSpacesInDX(Str, Length, dx.data(), SpaceCount, ExtraSpaceWidth, order.data());
  else if (SpaceCount == -100)
    DistributeSpacingToDX(Str, Length, dx.data(), ExtraSpaceWidth, LeftNoExpIndex, RightNoExpIndex, order.data());
  // Moves through the run in display order. Two right-to-left characters with order {1,0} and
  // advances {10,12}: character 1 comes first and gets PCP[2] = 0, then character 0 gets PCP[1] =
  // 10 and PCP[0] = 22.
  Integer x = 0;
  bool hole = false;
  for (Integer j = 0; j < Length; ++j) {
    Integer c = rev[j];
    if (c < 0) {
      hole = true;
      continue;
    }
    Integer w = dx[j];
    // In a right-to-left character the caret after it is at its left edge and the caret before it
    // at its right edge. GDI uses the same class value for Arabic, so this test covers both
    // scripts.
    if (cls[c] == GCPCLASS_HEBREW) {
      PCP[c + 1] = x;
      if (c == 0) PCP[0] = x + w;
    } else {
      PCP[c + 1] = x + w;
      if (c == 0) PCP[0] = x;
    }
    x += w;
  }
  // A character without a display position takes the caret of the one before it. Running upwards
  // resolves several in a row: {0,8,-1,-1,20} becomes {0,8,8,8,20}.
  if (hole)
    for (Integer k = 0; k <= Length; ++k)
      if (PCP[k] == -1) PCP[k] = k == 0 ? 0 : PCP[k - 1];
  return true;
}

// PCP needs Length + 1 entries, also for an empty run, where just PCP[0] is set. If the BiDi route
// fails, the carets are computed as for a left-to-right run.
Boolean TRVWinGraphicInterface::GetCaretPositions(TCanvas* Canvas, PWideChar Str, Integer Length, Integer SpaceCount,
                                                  Integer ExtraSpaceWidth, Boolean BiDi, Boolean IgnoreSpecialChars,
                                                  PInteger PCP, Integer LeftNoExpIndex, Integer RightNoExpIndex) {
  if (BiDi && Length > 0 &&
      CaretPositionsBiDi(Canvas, Str, Length, SpaceCount, ExtraSpaceWidth, IgnoreSpecialChars, PCP, LeftNoExpIndex,
                         RightNoExpIndex))
    return true;
  PCP[0] = 0;
  Integer fit = 0;
  TSize sz;
  if (Length > 0) WinGetTextExtentExPoint(Canvas, Str, Length, MaxInt, false, IgnoreSpecialChars, PCP + 1, fit, sz);
  if (SpaceCount != 0 && Length > 0) {
    // Left edges are the same numbers shifted by one: PCP {0,10,25} means left {0,10} and right
    // {10,25}. They are copied so that changing the right edges in PCP does not alter the left
    // edges being read.
    std::vector<Integer> left(PCP, PCP + Length);
    if (SpaceCount > 0)
      ExpandSpacesInCoords(Str, Length, left.data(), PCP + 1, nullptr, SpaceCount, ExtraSpaceWidth);
    else if (SpaceCount == -100)
      DistributeSpacingInCoords(Str, Length, left.data(), PCP + 1, nullptr, ExtraSpaceWidth, LeftNoExpIndex,
                                RightNoExpIndex);
  }
  return true;
}

Boolean TRVWinGraphicInterface::DoesTextOutSupportSpacing(Integer, Boolean BiDi) { return !BiDi; }

Boolean TRVWinGraphicInterface::PreferMaxFit(TCanvas*, Boolean, Boolean UseFormatCanvas, Integer Length,
                                             Integer EstimFit) {
  if (!UseFormatCanvas) return false;
  // The division drops the remainder: 119 characters with an estimate of 20 give 5 and true, 120
  // give 6 and false. The lower bound of 1 avoids dividing by zero.
  return Length / std::max<Integer>(EstimFit, 1) < 6;
}

// Blends a colour over R in tiles of at most 1000 by 1000 pixels, which keeps the helper bitmap
// small however large R is. A rectangle of 2300 by 1500 becomes two full tiles, one of 300 by
// 1000, two of 1000 by 500 and a corner of 300 by 500.
void TRVWinGraphicInterface::FillRectAlpha(TCanvas* Canvas, const TRect& R, TColor Color, Byte Opacity) {
  Integer w = R.Width(), h = R.Height();
  if (Opacity == 0 || Color == clNone || w == 0 || h == 0) return;
  auto opaque = [&] {
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color);
    Canvas->FillRect(R);
  };
  // Full opacity needs no blending, and a rectangle with a negative side cannot be cut into tiles,
  // so both are filled directly.
  if (Opacity == 255 || w < 0 || h < 0) {
    opaque();
    return;
  }
  bool ok = true;
  try {
    Integer tw = std::min(w, 1000), th = std::min(h, 1000);
    TBitmap bmp;
    // The opacity applies evenly to the whole tile; the last field says that the bitmap has no
    // alpha of its own.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, Opacity, 0};
    auto blend = [&](Integer x, Integer y, Integer bw, Integer bh) {
      if (!ok) return;
      // The bitmap is refilled only when the tile size changes. The calls below are grouped by
      // size, so it is prepared at most four times.
      if (bmp.GetWidth() != bw || bmp.GetHeight() != bh) {
        bmp.SetSize(bw, bh);
        bmp.Canvas()->Brush()->SetStyle(bsSolid);
        bmp.Canvas()->Brush()->SetColor(Color);
        bmp.Canvas()->FillRect(TRect(0, 0, bw, bh));
      }
      if (!AlphaBlend(Canvas->GetHandle(), x, y, bw, bh, bmp.Canvas()->GetHandle(), 0, 0, bw, bh, bf)) ok = false;
    };
    Integer cols = w / tw, rows = h / th, rw = w % tw, rh = h % th;
    for (Integer row = 0; row < rows; ++row)
      for (Integer col = 0; col < cols; ++col) blend(R.Left + col * tw, R.Top + row * th, tw, th);
    if (rw != 0)
      for (Integer row = 0; row < rows; ++row) blend(R.Left + cols * tw, R.Top + row * th, rw, th);
    if (rh != 0)
      for (Integer col = 0; col < cols; ++col) blend(R.Left + col * tw, R.Top + rows * th, tw, rh);
    if (rw != 0 && rh != 0) blend(R.Left + cols * tw, R.Top + rows * th, rw, rh);
  } catch (...) {
    // Failing to create or fill the bitmap is handled like a failed blend, and the exception does
    // not leave this method.
    ok = false;
  }
  // After any failure the whole rectangle is painted solid, which also covers tiles already
  // blended, so the result is never a patchwork.
  if (!ok) opaque();
}
