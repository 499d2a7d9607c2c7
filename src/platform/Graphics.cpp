/*
 * Keeps the attributes of pens, brushes and fonts apart from the device handles made from them,
 * and draws through a device context with those handles. A handle is made when first asked for and
 * dropped when an attribute it depends on changes. The change also fires OnChange, which the
 * canvas uses to clear a valid flag; the next drawing call runs RequiredState, which selects again
 * only what is needed and stale. Drawing calls are framed by OnChanging and OnChange. The picture
 * base class tracks modification and the loaded bytes, and turns assignment and file access into
 * calls on its subclasses.
 */
#include "Graphics.h"

#include <algorithm>

#include "Classes.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TGraphicsObject, TPersistent)
RV_IMPLEMENT_CLASS_CREATABLE(TPen, TGraphicsObject)
RV_IMPLEMENT_CLASS_CREATABLE(TBrush, TGraphicsObject)
RV_IMPLEMENT_CLASS_CREATABLE(TFont, TGraphicsObject)
RV_IMPLEMENT_CLASS_CREATABLE(TCanvas, TObject)
RV_IMPLEMENT_CLASS(TGraphic, TObject)

Cardinal ColorToRGB(TColor color) {
  auto v = static_cast<uint32_t>(color);
  // The top bit marks a system colour, whose table index is the low byte: 0xFF000005 asks for
  // index 5.
  if (v & 0x80000000u) return GetSysColor(static_cast<int>(v & 0xFF));
  // clNone has to be caught before the mask, which would turn 0x1FFFFFFF into white.
  if (color == clNone || color == clDefault) return 0;
  return v & 0xFFFFFF;
}

// The table is indexed by the enum value, so its order must follow TPenMode; a value outside the
// range gives R2_COPYPEN.
int PenModeToRop2(TPenMode mode) {
  static const int rops[] = {R2_BLACK,       R2_WHITE,      R2_NOP,        R2_NOT,        R2_COPYPEN,    R2_NOTCOPYPEN,
                             R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,   R2_NOTMERGEPEN,
                             R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,     R2_NOTXORPEN};
  return mode >= pmBlack && mode <= pmNotXor ? rops[mode] : R2_COPYPEN;
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TPen -----------------------------------------------------------------------------------

TPen::TPen() = default;
TPen::~TPen() { FreeHandle(); }

void TPen::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TPen::Assign(const TPen& s) {
  FColor = s.FColor;
  FWidth = s.FWidth;
  FStyle = s.FStyle;
  FMode = s.FMode;
  FreeHandle();
  Changed();
}

// For attributes that go into the handle. An equal value returns early and keeps the handle;
// otherwise the handle is dropped before Changed runs, so a listener that asks for it gets one
// built from the new value.
#define GRAPHICS_SETTER(Class, Name, Type, Field) \
  void Class::Set##Name(Type v) {                 \
    if (Field == v) return;                       \
    Field = v;                                    \
    FreeHandle();                                 \
    Changed();                                    \
  }

GRAPHICS_SETTER(TPen, Color, TColor, FColor)
GRAPHICS_SETTER(TPen, Width, Integer, FWidth)
GRAPHICS_SETTER(TPen, Style, TPenStyle, FStyle)

void TPen::SetMode(TPenMode v) {
  // The mode is not part of the handle; RequiredState passes it to SetROP2, so only the
  // notification is needed.
  if (FMode == v) return;
  FMode = v;
  Changed();
}

HPEN TPen::GetHandle() {
  if (!FHandle) {
    int style = PS_SOLID;
    switch (FStyle) {
      case psDash: style = PS_DASH; break;
      case psDot: style = PS_DOT; break;
      case psDashDot: style = PS_DASHDOT; break;
      case psDashDotDot: style = PS_DASHDOTDOT; break;
      case psClear: style = PS_NULL; break;
      case psInsideFrame: style = PS_INSIDEFRAME; break;
      default: break;
    }
    FHandle = CreatePen(style, std::max(0, FWidth), ColorToRGB(FColor));
  }
  return FHandle;
}

// ---- TBrush ---------------------------------------------------------------------------------

TBrush::TBrush() = default;
TBrush::~TBrush() { FreeHandle(); }

void TBrush::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TBrush::Assign(const TBrush& s) {
  FColor = s.FColor;
  FStyle = s.FStyle;
  FreeHandle();
  Changed();
}

GRAPHICS_SETTER(TBrush, Color, TColor, FColor)
GRAPHICS_SETTER(TBrush, Style, TBrushStyle, FStyle)

HBRUSH TBrush::GetHandle() {
  if (!FHandle) {
    // Hatch styles are mapped by offset, so both sets of constants must keep the same order:
    // bsCross is 6, less bsHorizontal (2) plus HS_HORIZONTAL (0) gives 4, which is HS_CROSS.
    if (FStyle == bsClear)
      FHandle = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    else if (FStyle == bsSolid)
      FHandle = CreateSolidBrush(ColorToRGB(FColor));
    else
      FHandle = CreateHatchBrush(FStyle - bsHorizontal + HS_HORIZONTAL, ColorToRGB(FColor));
  }
  return FHandle;
}

// ---- TFont ----------------------------------------------------------------------------------

TFont::TFont() = default;
TFont::~TFont() { FreeHandle(); }

void TFont::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

// The target keeps its own PixelsPerInch. Only the attributes are taken over, not the source's
// handle, so what SetHandle brought in beyond them, such as a width, is not copied.
void TFont::Assign(const TFont& s) {
  FName = s.FName;
  FHeight = s.FHeight;
  FColor = s.FColor;
  FStyle = s.FStyle;
  FCharset = s.FCharset;
  FPitch = s.FPitch;
  FQuality = s.FQuality;
  FOrientation = s.FOrientation;
  // The size in points is what carries over between resolutions.
  if (s.FPixelsPerInch != FPixelsPerInch) FHeight = -MulDiv(s.GetSize(), FPixelsPerInch, 72);
  FreeHandle();
  Changed();
}

void TFont::Assign(TPersistent* source) {
  if (auto* f = dynamic_cast<TFont*>(source)) {
    Assign(*f);
    return;
  }
  TPersistent::Assign(source);
}

GRAPHICS_SETTER(TFont, Name, const TFontName&, FName)
GRAPHICS_SETTER(TFont, Height, Integer, FHeight)
// The colour is no part of the logical font: a font set by handle (a scaled width, say) keeps it.
void TFont::SetColor(TColor v) {
  if (FColor == v) return;
  FColor = v;
  Changed();
}
GRAPHICS_SETTER(TFont, Style, TFontStyles, FStyle)
GRAPHICS_SETTER(TFont, Charset, TFontCharset, FCharset)
GRAPHICS_SETTER(TFont, Pitch, TFontPitch, FPitch)
GRAPHICS_SETTER(TFont, Quality, TFontQuality, FQuality)
GRAPHICS_SETTER(TFont, Orientation, Integer, FOrientation)

Integer TFont::GetSize() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }
// Points become a negative height: 12 at 96 pixels per inch is -16, which GetSize reads back as
// 12.
void TFont::SetSize(Integer v) { SetHeight(-MulDiv(v, FPixelsPerInch, 72)); }

// Zero and negative values are ignored, since GetSize divides by the resolution. The size must be
// read before the field changes. It is in whole points, so a height of -11 at 96 counts as 8
// points and becomes -21 at 192, not -22.
void TFont::SetPixelsPerInch(Integer v) {
  if (v <= 0 || v == FPixelsPerInch) return;
  Integer size = GetSize();
  FPixelsPerInch = v;
  FHeight = -MulDiv(size, v, 72);
  FreeHandle();
  Changed();
}

LOGFONTW TFont::GetLogFont() const {
  LOGFONTW lf{};
  lf.lfHeight = FHeight;
  lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = FStyle.Contains(fsItalic);
  lf.lfUnderline = FStyle.Contains(fsUnderline);
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  lf.lfCharSet = FCharset;
  lf.lfQuality = static_cast<BYTE>(FQuality);
  lf.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
  lf.lfEscapement = lf.lfOrientation = FOrientation;
  size_t n = std::min<size_t>(FName.size(), LF_FACESIZE - 1);
  std::copy(FName.begin(), FName.begin() + n, lf.lfFaceName);
  lf.lfFaceName[n] = 0;
  return lf;
}

HFONT TFont::GetHandle() {
  if (!FHandle) {
    LOGFONTW lf = GetLogFont();
    FHandle = CreateFontIndirectW(&lf);
  }
  return FHandle;
}

void TFont::SetHandle(HFONT h) {
  LOGFONTW lf{};
  if (!h || GetObjectW(h, sizeof(lf), &lf) != int(sizeof(lf))) return;
  FreeHandle();
  FHandle = h;
  // The fields are written directly because the setters would free the handle just taken. They
  // hold less than the handle does: a width, or a weight of 600, lasts until another setter drops
  // the handle, after which GetLogFont gives width 0 and FW_BOLD.
  FName.assign(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
  FHeight = lf.lfHeight;
  TFontStyles st;
  if (lf.lfWeight >= FW_SEMIBOLD) st += fsBold;
  if (lf.lfItalic) st += fsItalic;
  if (lf.lfUnderline) st += fsUnderline;
  if (lf.lfStrikeOut) st += fsStrikeOut;
  FStyle = st;
  FCharset = lf.lfCharSet;
  FQuality = lf.lfQuality <= CLEARTYPE_NATURAL_QUALITY ? static_cast<TFontQuality>(lf.lfQuality) : fqDefault;
  BYTE pitch = lf.lfPitchAndFamily & 3;
  FPitch = pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
  FOrientation = lf.lfOrientation;
  Changed();
}

// ---- TCanvas --------------------------------------------------------------------------------

TCanvas::TCanvas() : FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()), FFont(std::make_unique<TFont>()) {
  // The canvas takes the single OnChange slot of each object; replacing it would leave changes
  // unnoticed here. The handlers only clear a flag, so several changes in a row cost one
  // selection.
  FPen->OnChange = [this](TObject*) { FPenValid = false; };
  FBrush->OnChange = [this](TObject*) { FBrushValid = false; };
  FFont->OnChange = [this](TObject*) { FFontValid = false; };
}

// Runs before the pen, brush and font members are destroyed and delete their handles.
TCanvas::~TCanvas() { DeselectHandles(); }

// A plain canvas has no context of its own: it needs SetHandle first, or a subclass that overrides
// this and calls SetHandle, as TScreenCanvas does.
void TCanvas::CreateHandle() { throw EInvalidOperation("Canvas does not allow drawing"); }

HDC TCanvas::GetHandle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TCanvas::SetHandle(HDC dc) {
  if (FHandle == dc) return;
  DeselectHandles();
  FHandle = dc;
}

void TCanvas::DeselectHandles() {
  if (FHandle && (FPenValid || FBrushValid || FFontValid)) {
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
    SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
    if (HGDIOBJ f = GetStockObject(SYSTEM_FONT)) SelectObject(FHandle, f);
  }
  FPenValid = FBrushValid = FFontValid = false;
}

void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::RequiredState(bool pen, bool brush, bool font) {
  // Comes first because it may create the context, and SetHandle then clears the flags tested
  // below. With three false arguments this is all that the method does.
  HDC dc = GetHandle();
  if (pen && !FPenValid) {
    SelectObject(dc, FPen->GetHandle());
    ::SetROP2(dc, PenModeToRop2(FPen->GetMode()));
    FPenValid = true;
  }
  if (brush && !FBrushValid) {
    SelectObject(dc, FBrush->GetHandle());
    ::SetBkColor(dc, ColorToRGB(FBrush->GetColor()));
    ::SetBkMode(dc, FBrush->GetStyle() == bsSolid ? OPAQUE : TRANSPARENT);
    FBrushValid = true;
  }
  if (font && !FFontValid) {
    SelectObject(dc, FFont->GetHandle());
    ::SetTextColor(dc, ColorToRGB(FFont->GetColor()));
    FFontValid = true;
  }
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}
void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

Integer TCanvas::GetPixelsPerInch() const { return FFont->GetPixelsPerInch(); }
void TCanvas::SetPixelsPerInch(Integer v) { FFont->SetPixelsPerInch(v); }

TPoint TCanvas::GetPenPos() {
  POINT p{0, 0};
  GetCurrentPositionEx(GetHandle(), &p);
  return {p.x, p.y};
}

TRect TCanvas::GetClipRect() {
  RECT r{0, 0, 0, 0};
  GetClipBox(GetHandle(), &r);
  return {r.left, r.top, r.right, r.bottom};
}

TColor TCanvas::GetPixel(Integer x, Integer y) {
  COLORREF c = ::GetPixel(GetHandle(), x, y);
  // CLR_INVALID has its top bit set and would otherwise pass for a system colour.
  return c == CLR_INVALID ? clNone : static_cast<TColor>(c);
}

void TCanvas::SetPixel(Integer x, Integer y, TColor c) {
  Changing();
  ::SetPixel(GetHandle(), x, y, ColorToRGB(c));
  Changed();
}

// Expands to several statements, so it cannot be the body of an if without braces. The calls can
// use FHandle directly because RequiredState has run GetHandle; if that raises, OnChange does not
// fire.
#define CANVAS_DRAW(pen, brush, call) \
  Changing();                         \
  RequiredState(pen, brush, false);   \
  call;                               \
  Changed()

void TCanvas::MoveTo(Integer x, Integer y) { MoveToEx(GetHandle(), x, y, nullptr); }
void TCanvas::LineTo(Integer x, Integer y) { CANVAS_DRAW(true, true, ::LineTo(FHandle, x, y)); }
void TCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
  CANVAS_DRAW(true, true, ::Rectangle(FHandle, x1, y1, x2, y2));
}
void TCanvas::RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3) {
  CANVAS_DRAW(true, true, ::RoundRect(FHandle, x1, y1, x2, y2, x3, y3));
}
void TCanvas::Ellipse(Integer x1, Integer y1, Integer x2, Integer y2) {
  CANVAS_DRAW(true, true, ::Ellipse(FHandle, x1, y1, x2, y2));
}
void TCanvas::Arc(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4) {
  CANVAS_DRAW(true, false, ::Arc(FHandle, x1, y1, x2, y2, x3, y3, x4, y4));
}
void TCanvas::Pie(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4) {
  CANVAS_DRAW(true, true, ::Pie(FHandle, x1, y1, x2, y2, x3, y3, x4, y4));
}
void TCanvas::Chord(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4) {
  CANVAS_DRAW(true, true, ::Chord(FHandle, x1, y1, x2, y2, x3, y3, x4, y4));
}

namespace {
std::vector<POINT> ToPoints(const std::vector<TPoint>& pts) {
  std::vector<POINT> out(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) out[i] = {pts[i].X, pts[i].Y};
  return out;
}
}  // namespace

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  auto pts = ToPoints(points);
  CANVAS_DRAW(true, true, ::Polygon(FHandle, pts.data(), static_cast<int>(pts.size())));
}
void TCanvas::Polyline(const std::vector<TPoint>& points) {
  auto pts = ToPoints(points);
  CANVAS_DRAW(true, false, ::Polyline(FHandle, pts.data(), static_cast<int>(pts.size())));
}

void TCanvas::FillRect(const TRect& r) {
  RECT rr{r.Left, r.Top, r.Right, r.Bottom};
  CANVAS_DRAW(false, true, ::FillRect(FHandle, &rr, FBrush->GetHandle()));
}
void TCanvas::FrameRect(const TRect& r) {
  RECT rr{r.Left, r.Top, r.Right, r.Bottom};
  CANVAS_DRAW(false, true, ::FrameRect(FHandle, &rr, FBrush->GetHandle()));
}
void TCanvas::DrawFocusRect(const TRect& r) {
  RECT rr{r.Left, r.Top, r.Right, r.Bottom};
  CANVAS_DRAW(false, true, ::DrawFocusRect(FHandle, &rr));
}

void TCanvas::Draw(Integer x, Integer y, TGraphic* graphic) {
  if (!graphic || graphic->GetEmpty()) return;
  Changing();
  RequiredState(false, false, false);
  graphic->Draw(this, Bounds(x, y, graphic->GetWidth(), graphic->GetHeight()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (!graphic || graphic->GetEmpty()) return;
  Changing();
  RequiredState(false, false, false);
  graphic->Draw(this, r);
  Changed();
}

void TCanvas::CopyRect(const TRect& d, TCanvas* source, const TRect& s) {
  if (!source) return;
  Changing();
  // Copy modes such as cmPatCopy work the selected brush into the result.
  RequiredState(false, true, false);
  source->RequiredState(false, false, false);
  ::StretchBlt(FHandle, d.Left, d.Top, d.Width(), d.Height(), source->GetHandle(), s.Left, s.Top, s.Width(), s.Height(),
               FCopyMode);
  Changed();
}

// The mutex is recursive, so one thread may nest Lock calls, each needing its own Unlock. The
// count is changed only while the mutex is held.
void TCanvas::Lock() {
  FLock.lock();
  ++FLockCount;
}
void TCanvas::Unlock() {
  --FLockCount;
  FLock.unlock();
}
bool TCanvas::TryLock() {
  if (!FLock.try_lock()) return false;
  ++FLockCount;
  return true;
}

TScreenCanvas::~TScreenCanvas() {
  DeselectHandles();
  // Leaves FHandle null, so the base destructor does not touch the context released next.
  SetHandle(nullptr);
  if (FDC) ReleaseDC(nullptr, FDC);
}

void TScreenCanvas::CreateHandle() {
  FDC = GetDC(nullptr);
  SetHandle(FDC);
}

// ---- TGraphic -------------------------------------------------------------------------------

TGraphic::TGraphic() = default;
TGraphic::~TGraphic() = default;

void TGraphic::SetTransparent(bool v) {
  if (v == FTransparent) return;
  // Transparency is how the picture is drawn, not part of its file bytes.
  FTransparent = v;
  // Not through Changed, which would drop the kept bytes.
  FModified = true;
  if (OnChange) OnChange(this);
}

// Setting true acts as a change: it drops the kept bytes and notifies. Setting false clears just
// the flag.
void TGraphic::SetModified(bool v) {
  if (v)
    Changed();
  else
    FModified = false;
}

void TGraphic::Changed() {
  FModified = true;
  FOriginal.clear();
  if (OnChange) OnChange(this);
}

bool TGraphic::AssignTo(TGraphic*) const { return false; }

// The source is asked to write itself into this object, so conversions live in the source's
// AssignTo; the base version knows none and answers false, which ends in EConvertError. A null
// source raises too.
void TGraphic::Assign(const TGraphic* source) {
  if (source && source->AssignTo(this)) return;
  if (!source) throw EConvertError(UnicodeString(u"Cannot assign a nil to a ") + ClassName());
  throw EConvertError(Format(u"Cannot assign a %s to a %s", {source->ClassName(), ClassName()}));
}

// With a null stream it only tells whether kept bytes exist.
bool TGraphic::WriteOriginal(TStream* stream) const {
  if (FOriginal.empty()) return false;
  if (stream) stream->WriteString(FOriginal);
  return true;
}

void TGraphic::LoadFromFile(const UnicodeString& fileName) {
  TFileStream s(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&s);
}

void TGraphic::SaveToFile(const UnicodeString& fileName) {
  TFileStream s(fileName, fmCreate);
  SaveToStream(&s);
}
