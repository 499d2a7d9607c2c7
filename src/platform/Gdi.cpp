// The device-independent half of the GDI layer: handles and their lifetime, the device-context
// state with its save levels, mapping modes and world transforms, regions and clipping, and the
// device capabilities. Drawing is in qt/GdiDraw.cpp.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "DCInternal.h"
#include "System.h"
#include "WinPictures.h"
#include "WindowInternal.h"

namespace {

// A function-local static, so it is ready even for a call made during static initialisation
// elsewhere. It guards the set of objects, not the objects' own members.
std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}
// A handle is simply the object's address. This set decides which addresses are still objects, so
// one that is missing here counts as an invalid handle.
std::unordered_set<TGdiObject*>& GdiObjectRegistry() {
  static std::unordered_set<TGdiObject*> r;
  return r;
}

// Compares the address without reading through it, which is what lets callers pass a stale handle.
bool IsLive(TGdiObject* obj) {
  std::lock_guard<std::mutex> g(RegistryLock());
  return GdiObjectRegistry().count(obj) != 0;
}

void Unregister(TGdiObject* obj) {
  std::lock_guard<std::mutex> g(RegistryLock());
  GdiObjectRegistry().erase(obj);
}

// Leaves the registry before the memory goes, so no lookup can hand out an object that is being
// destroyed. The metafile bookkeeping is told first, while the object is still whole.
void FreeObject(TGdiObject* obj) {
  if (obj->Recorded) ForgetRecordedObject(obj);
  Unregister(obj);
  delete obj;
}

// Turns a handle into a typed object, or null. The order of the tests matters: only after IsLive
// may DeletePending and Kind be read. A zero kind2 or kind3 means that the alternative is not
// used; the kinds passed must belong to T, because the final cast is unchecked.
template <typename T>
T* Lookup(HGDIOBJ h, DWORD kind1, DWORD kind2 = 0, DWORD kind3 = 0) {
  auto* obj = static_cast<TGdiObject*>(h);
  if (!obj || !IsLive(obj) || obj->DeletePending) return nullptr;
  if (obj->Kind != kind1 && (kind2 == 0 || obj->Kind != kind2) && (kind3 == 0 || obj->Kind != kind3)) return nullptr;
  return static_cast<T*>(obj);
}

// Indexed by the stock number itself, so the entries below OEM_FIXED_FONT stay unused. A font
// entry is null until SetStockFont fills it.
HFONT gStockFonts[DEFAULT_GUI_FONT + 1] = {};

// Builds the brushes and pens on the first call and answers from the table afterwards. Fonts come
// from gStockFonts instead, since they are supplied later. DEFAULT_PALETTE lies between the font
// numbers but has no entry, so it gives null, as do numbers out of range.
TGdiObject* StockObject(int index) {
  static TGdiObject* stock[DC_PEN + 1] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    auto brush = [](int i, COLORREF c, UINT style) {
      auto* b = new TGdiBrush();
      b->Color = c;
      b->Style = style;
      stock[i] = b;
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255), BS_SOLID);
    brush(LTGRAY_BRUSH, RGB(192, 192, 192), BS_SOLID);
    brush(GRAY_BRUSH, RGB(128, 128, 128), BS_SOLID);
    brush(DKGRAY_BRUSH, RGB(64, 64, 64), BS_SOLID);
    brush(BLACK_BRUSH, RGB(0, 0, 0), BS_SOLID);
    brush(NULL_BRUSH, 0, BS_NULL);
    brush(DC_BRUSH, 0xFFFFFF, BS_SOLID);
    // Marks the brush whose colour belongs to the context (DCBrushColor in its state) and not to
    // this shared object; DC_PEN below works the same way.
    static_cast<TGdiBrush*>(stock[DC_BRUSH])->DCColor = true;
    auto pen = [](int i, COLORREF c, int style) {
      auto* p = new TGdiPen();
      p->Color = c;
      p->Style = style;
      stock[i] = p;
    };
    pen(WHITE_PEN, RGB(255, 255, 255), PS_SOLID);
    pen(BLACK_PEN, 0, PS_SOLID);
    pen(NULL_PEN, 0, PS_NULL);
    static_cast<TGdiPen*>(stock[NULL_PEN])->Width = 1;
    pen(DC_PEN, 0, PS_SOLID);
    static_cast<TGdiPen*>(stock[DC_PEN])->DCColor = true;
    for (auto* o : stock)
      if (o) {
        // The mark comes before registration: DeleteObject and GdiRelease both look at Stock to
        // leave these shared objects alive.
        o->Stock = true;
        RegisterGdiObject(o);
      }
  });
  if (index < 0 || index > DC_PEN) return nullptr;
  if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT && index != DEFAULT_PALETTE)
    return static_cast<TGdiObject*>(static_cast<HGDIOBJ>(gStockFonts[index]));
  return stock[index];
}

// One pixel of one bit, shared by the memory contexts that have no bitmap of their own. Being
// stock, it may sit in many contexts at once and has no SelectedInto owner.
TGdiBitmap* StockBitmap() {
  static TGdiBitmap* bmp = [] {
    TGdiBitmap* b = NewGdiBitmap(1, 1, 1);
    b->Stock = true;
    RegisterGdiObject(b);
    return b;
  }();
  return bmp;
}

int RegionKind(const TRegionData& r) {
  if (r.IsEmpty()) return NULLREGION;
  return r.IsRect() ? SIMPLEREGION : COMPLEXREGION;
}

TRegionData Universe() {
  return TRegionData::FromRect(-TRegionData::Limit, -TRegionData::Limit, TRegionData::Limit, TRegionData::Limit);
}

// RGN_COPY takes the default branch. Callers check the range of the mode beforehand, as an unknown
// one would also turn into a copy.
TRegionOp OpOf(int mode) {
  switch (mode) {
    case RGN_AND: return TRegionOp::And;
    case RGN_OR: return TRegionOp::Or;
    case RGN_XOR: return TRegionOp::Xor;
    case RGN_DIFF: return TRegionOp::Diff;
    default: return TRegionOp::Copy;
  }
}

// Copying a TDCState copies bare pointers. Each copy that is kept needs this call, or must take
// over the references of another, and gives them up once through ReleaseState.
void AddRefState(TDCState& s) {
  GdiAddRef(s.Pen);
  GdiAddRef(s.Brush);
  GdiAddRef(s.Font);
  GdiAddRef(s.Bitmap);
}

void ReleaseState(TDCState& s) {
  GdiRelease(s.Pen);
  GdiRelease(s.Brush);
  GdiRelease(s.Font);
  GdiRelease(s.Bitmap);
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. The clamp stays under the 64-bit
// limit of about 9.2e18, since converting a larger double is undefined; NaN would slip through the
// clamp and is dealt with first.
int64_t RoundCoord(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::floor(std::clamp(v, -4.0e18, 4.0e18) + 0.5));
}

LONG ClampLong(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Device coordinates are kept within GDI's 28-bit space, so that widths and heights computed
// from them cannot overflow.
constexpr double kDeviceLimit = double(1 << 28);
// The limit is 268435456, so the widest span between two coordinates is 536870912, well within 32
// bits.
LONG DeviceCoord(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<LONG>(RoundCoord(std::clamp(v, -kDeviceLimit, kDeviceLimit)));
}

// The logical rectangle as a device region: a rectangle when the mapping keeps it one, else the
// polygon of its four mapped corners.
TRegionData LogicalRectRegion(const TDC& dc, int l, int t, int r, int b) {
  RECT d;
  if (dc.MapRect(l, t, r, b, d)) return TRegionData::FromRect(d.left, d.top, d.right, d.bottom);
  std::vector<TRegionPointF> pts(4);
  // The corners go round the outline in order; swapping two of them would make the polygon cross
  // itself.
  dc.MapPoint(l, t, pts[0].X, pts[0].Y);
  dc.MapPoint(r, t, pts[1].X, pts[1].Y);
  dc.MapPoint(r, b, pts[2].X, pts[2].Y);
  dc.MapPoint(l, b, pts[3].X, pts[3].Y);
  return TRegionData::FromPolygon(pts, false);
}

// The negative vertical extent makes y grow upwards. With 100 units to the inch at 96 pixels, a
// logical y of 100 lands at device y -96.
void FixedExtents(TDCState& s, int unitsPerInch, int ppiX, int ppiY) {
  s.WindowExt = {unitsPerInch, unitsPerInch};
  s.ViewportExt = {ppiX, -ppiY};
}

// In the isotropic mode one logical unit has the same physical size on both axes: the viewport
// extent of the axis with the larger scale is shrunk to match the other, signs kept. Devices whose
// pixels are not square (printers of 600 by 300 dpi) count in inches, not pixels; an extent never
// shrinks to nothing.
void AdjustIsotropic(TDCState& s, int ppiX, int ppiY) {
  // Widened before taking the absolute value, because the most negative 32-bit number has no
  // positive counterpart.
  long double we_x = std::abs(int64_t(s.WindowExt.cx)), we_y = std::abs(int64_t(s.WindowExt.cy));
  long double ve_x = std::abs(int64_t(s.ViewportExt.cx)), ve_y = std::abs(int64_t(s.ViewportExt.cy));
  if (we_x == 0 || we_y == 0 || ppiX <= 0 || ppiY <= 0) return;
  // Inches per logical unit on each axis, compared without division.
  long double sx = ve_x * we_y * ppiY, sy = ve_y * we_x * ppiX;
  auto shrunk = [](long double v, LONG sign) {
    LONG m = static_cast<LONG>(std::clamp<long double>(std::floor(v + 0.5L), 1, INT32_MAX));
    return sign < 0 ? -m : m;
  };
  // Example: window 100 by 100, viewport 200 by 100, 96 pixels per inch both ways. The horizontal
  // scale is larger, so cx becomes 100 * 100 * 96 / (100 * 96) = 100 and both axes map one unit to
  // one pixel.
  if (sx > sy)
    s.ViewportExt.cx = shrunk(ve_y * we_x * ppiX / (we_y * ppiY), s.ViewportExt.cx);
  else if (sx < sy)
    s.ViewportExt.cy = shrunk(ve_x * we_y * ppiY / (we_x * ppiX), s.ViewportExt.cy);
}

bool ExtentsFixed(int mode) { return mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC; }

// The device behind a context as GetDeviceCaps reports it: its size in pixels and its resolution.
// A memory context answers for the device it was made compatible with, not for its bitmap.
struct TDeviceGeometry {
  int ResX = 0, ResY = 0, PpiX = 96, PpiY = 96;
  // Pixels to millimetres at 25.4 to the inch, with both factors multiplied by ten to stay whole:
  // 1920 pixels at 96 give 1920 * 254 / 960 = 508.
  int SizeX() const { return PpiX > 0 ? MulDiv(ResX, 254, PpiX * 10) : 0; }  // millimetres
  int SizeY() const { return PpiY > 0 ? MulDiv(ResY, 254, PpiY * 10) : 0; }
};
// Without a backend the size stays zero, which MetricExtents takes as a device that can only
// measure.
TDeviceGeometry DeviceGeometry(const TDC& dc) {
  TDeviceGeometry g;
  if (!dc.Backend) return g;
  g.PpiX = dc.Backend->PixelsPerInchX();
  g.PpiY = dc.Backend->PixelsPerInchY();
  if (dc.Kind == OBJ_MEMDC) {
    g.ResX = dc.DeviceWidth;
    g.ResY = dc.DeviceHeight;
  } else {
    g.ResX = dc.Backend->Width();
    g.ResY = dc.Backend->Height();
  }
  return g;
}

// The metric modes scale the device's size in millimetres to its size in pixels, as GDI builds
// them from HORZSIZE and HORZRES; tenthsOfMm is the number of logical units in ten millimetres
// (100 for MM_LOMETRIC). A device without a size (measuring only) maps by its resolution.
void MetricExtents(TDCState& s, const TDeviceGeometry& g, int tenthsOfMm, int unitsPerInch) {
  int sx = g.SizeX(), sy = g.SizeY();
  if (g.ResX <= 0 || g.ResY <= 0 || sx <= 0 || sy <= 0) {
    FixedExtents(s, unitsPerInch, g.PpiX, g.PpiY);
    return;
  }
  // English units: the millimetres turned into hundredths (or thousandths, twentieths of a point)
  // of an inch the way GDI does it, through 25.4 mm to the inch.
  auto units = [&](int mm) {
    // For 1920 by 1080 pixels at 96 per inch the size is 508 by 286 mm. MM_LOMETRIC gives a window
    // extent of 5080 by 2860, MM_LOENGLISH one of 2000 by 1126; the viewport extent is 1920 by
    // -1080 in both. A zero tenthsOfMm selects the English calculation.
    return tenthsOfMm > 0 ? mm * tenthsOfMm / 10 : MulDiv(unitsPerInch * 10, mm, 254);
  };
  s.WindowExt = {units(sx), units(sy)};
  s.ViewportExt = {g.ResX, -g.ResY};
}

// The pixels a context can reach: the clip (or everything) within the drawing surface. Contexts
// without a surface (measuring ones) have only their clip.
TRegionData VisibleRegion(const TDC& dc) {
  TRegionData r = dc.State.HasClip ? dc.State.Clip : Universe();
  int w = dc.Backend ? dc.Backend->Width() : 0, h = dc.Backend ? dc.Backend->Height() : 0;
  // The state's clip may reach past the surface, as IntersectClipRect stores its rectangle uncut;
  // here it is trimmed for the queries.
  if (w > 0 && h > 0) r = TRegionData::Combine(r, TRegionData::FromRect(0, 0, w, h), TRegionOp::And);
  return r;
}
bool HasSurface(const TDC& dc) { return dc.Backend && dc.Backend->Width() > 0 && dc.Backend->Height() > 0; }

// What a clip operation combines with: the clip, or, without one, the whole surface (everything
// for a context without a surface), so that removing a hole from no clip leaves the surface
// minus the hole.
TRegionData ClipOrSurface(const TDC& dc) {
  if (dc.State.HasClip) return dc.State.Clip;
  if (HasSurface(dc)) return TRegionData::FromRect(0, 0, dc.Backend->Width(), dc.Backend->Height());
  return Universe();
}

}  // namespace

TGdiBitmap* GdiStockBitmap() { return StockBitmap(); }

// ---------------------------------------------------------------------------------------------
// Objects

TGdiObject::~TGdiObject() = default;
TGdiFontRealization::~TGdiFontRealization() = default;
TDCBackend::~TDCBackend() = default;

// Has to run before a handle is given out, as the lookups reject unregistered addresses. The same
// pointer comes back as the handle.
HGDIOBJ RegisterGdiObject(TGdiObject* obj) {
  std::lock_guard<std::mutex> g(RegistryLock());
  GdiObjectRegistry().insert(obj);
  return obj;
}

// Counts holders such as a context's current and saved states, not the handle of the caller. Null
// is accepted because a state's slots may be empty.
void GdiAddRef(TGdiObject* obj) {
  if (obj) ++obj->Refs;
}

void GdiRelease(TGdiObject* obj) {
  if (!obj) return;
  // Dropping the last reference frees the object only if DeleteObject was already called for it.
  // Otherwise it lives on, since its creator still has the handle.
  if (--obj->Refs <= 0) {
    obj->Refs = 0;
    if (obj->DeletePending && !obj->Stock) FreeObject(obj);
  }
}

TGdiObject* GdiObjectFromHandle(HGDIOBJ obj) {
  auto* o = static_cast<TGdiObject*>(obj);
  // An object awaiting deletion still exists for the contexts that hold it, but its handle is
  // already dead to callers.
  if (!o || !IsLive(o) || o->DeletePending) return nullptr;
  return o;
}
TDC* DCFromHandle(HDC dc) { return Lookup<TDC>(dc, OBJ_DC, OBJ_MEMDC, OBJ_ENHMETADC); }

// Finds the number by comparing addresses with each stock entry. Gives -1 for null, for ordinary
// objects and for stock ones outside the table, such as the stock bitmap.
int StockIndexOf(const TGdiObject* obj) {
  if (!obj || !obj->Stock) return -1;
  for (int i = 0; i <= DC_PEN; ++i)
    if (StockObject(i) == obj) return i;
  return -1;
}
TGdiRegion* RegionFromHandle(HRGN rgn) { return Lookup<TGdiRegion>(rgn, OBJ_REGION); }
TGdiBitmap* BitmapFromHandle(HBITMAP bmp) { return Lookup<TGdiBitmap>(bmp, OBJ_BITMAP); }
TGdiBrush* BrushFromHandle(HBRUSH brush) { return Lookup<TGdiBrush>(brush, OBJ_BRUSH); }
TGdiPen* PenFromHandle(HPEN pen) { return Lookup<TGdiPen>(pen, OBJ_PEN); }
TGdiFont* FontFromHandle(HFONT font) { return Lookup<TGdiFont>(font, OBJ_FONT); }

// Contexts take SYSTEM_FONT when they are constructed, so the fonts belong in place before the
// first context is made; later changes do not reach existing ones. A handle that is not a live
// font is still stored, so null empties the entry.
void SetStockFont(int index, HFONT font) {
  if (index < OEM_FIXED_FONT || index > DEFAULT_GUI_FONT || index == DEFAULT_PALETTE) return;
  if (auto* f = FontFromHandle(font)) f->Stock = true;
  gStockFonts[index] = font;
}

DWORD GetSysColor(int index) {
  static const COLORREF table[] = {
      RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
      RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
      RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
      RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
      RGB(240, 240, 240)};
  // The table has 31 entries, 0 to 30. Any other index gives 0, which a caller cannot tell from
  // black.
  if (index < 0 || index >= int(sizeof(table) / sizeof(table[0]))) return 0;
  return table[index];
}

HPEN CreatePen(int style, int width, COLORREF color) {
  style &= PS_STYLE_MASK;
  // A null pen is the stock one; styles a plain pen cannot have (user styles, alternate) draw
  // solid and report so; a negative width counts as its size.
  if (style == PS_NULL) return static_cast<HPEN>(static_cast<HGDIOBJ>(StockObject(NULL_PEN)));
  if (style > PS_INSIDEFRAME) style = PS_SOLID;
  auto* p = new TGdiPen();
  p->Style = style;
  // The absolute value of the smallest integer would overflow, so that width becomes the largest
  // one.
  p->Width = width == INT32_MIN ? INT32_MAX : std::abs(width);
  p->Color = color & 0xFFFFFF;
  return static_cast<HPEN>(RegisterGdiObject(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  // Just the x part of the width counts; y is ignored.
  return CreatePen(lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new TGdiBrush();
  b->Color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(RegisterGdiObject(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // The hatch numbers after the six patterns, up to the API's limit, make a solid brush.
  constexpr int kHatchLimit = 12;
  if (hatch < HS_HORIZONTAL || hatch >= kHatchLimit) return nullptr;
  if (hatch > HS_DIAGCROSS) return CreateSolidBrush(color);
  auto* b = new TGdiBrush();
  b->Style = BS_HATCHED;
  b->Hatch = hatch;
  b->Color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(RegisterGdiObject(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    // lbHatch has two meanings: a hatch number here, and a bitmap handle for BS_PATTERN below.
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_NULL: {
      auto* b = new TGdiBrush();
      b->Style = BS_NULL;
      return static_cast<HBRUSH>(RegisterGdiObject(b));
    }
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return nullptr;
  }
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  auto* f = new TGdiFont();
  f->LogFont = *lf;
  f->LogFont.lfFaceName[LF_FACESIZE - 1] = 0;  // a name from outside may lack its terminator
  return static_cast<HFONT>(RegisterGdiObject(f));
}

HGDIOBJ GetStockObject(int index) { return StockObject(index); }

// Puts an object into the slot for its kind and returns the one it replaced, so the caller can
// select that back later. Regions differ: they return a region kind in place of a handle. Null
// means that nothing was changed.
HGDIOBJ SelectObject(HDC h, HGDIOBJ obj) {
  TDC* dc = DCFromHandle(h);
  TGdiObject* o = GdiObjectFromHandle(obj);
  if (!dc || !o) return nullptr;
  auto swap = [&](auto*& slot, auto* value) -> HGDIOBJ {
    auto* old = slot;
    dc->Backend->RecordSelect(*dc, value);
    // The new object gains its reference before the old one loses its own, so selecting the object
    // already in the slot cannot bring its count to zero.
    GdiAddRef(value);
    slot = value;
    dc->PainterDirty = true;
    HGDIOBJ result = old;
    // May free the old object if its deletion was waiting for this moment. The result is then just
    // an address that later lookups reject.
    GdiRelease(old);
    return result;
  };
  switch (o->Kind) {
    case OBJ_PEN: return swap(dc->State.Pen, static_cast<TGdiPen*>(o));
    case OBJ_BRUSH: return swap(dc->State.Brush, static_cast<TGdiBrush*>(o));
    case OBJ_FONT: return swap(dc->State.Font, static_cast<TGdiFont*>(o));
    case OBJ_BITMAP: {
      auto* bmp = static_cast<TGdiBitmap*>(o);
      if (dc->Kind != OBJ_MEMDC) return nullptr;
      // A bitmap belongs to one memory context at a time, as that context's backend draws straight
      // into its image. The stock bitmap is exempt.
      if (!bmp->Stock && bmp->SelectedInto && bmp->SelectedInto != dc) return nullptr;
      // A device bitmap of another depth than the context's device is refused; monochrome ones
      // go anywhere.
      if (bmp->DeviceDependent && bmp->BitsPerPixel != 1 && bmp->BitsPerPixel != dc->DeviceBits) return nullptr;
      HGDIOBJ old = dc->State.Bitmap;
      if (old == bmp) return old;
      // AttachBitmap handles the references and builds a new backend, which the swap above does
      // not do.
      dc->AttachBitmap(bmp);
      return old;
    }
    case OBJ_REGION:
      // The region is copied into the clip, so the caller keeps ownership and may delete it at
      // once.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(h, static_cast<HRGN>(obj))));
    default: return nullptr;
  }
}

// Hands out the handle without adding a reference; it stays the context's current object until
// another is selected.
HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->State.Pen;
    case OBJ_BRUSH: return dc->State.Brush;
    case OBJ_FONT: return dc->State.Font;
    case OBJ_BITMAP: return dc->State.Bitmap;
    default: return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ obj) {
  TGdiObject* o = GdiObjectFromHandle(obj);
  // Contexts are turned away here and must go through DeleteDC.
  if (!o || o->Kind == OBJ_DC || o->Kind == OBJ_MEMDC || o->Kind == OBJ_ENHMETADC) return FALSE;
  if (o->Stock) return TRUE;
  // Something still uses the object: it is marked and reported as deleted, and the GdiRelease that
  // drops the last reference frees it.
  if (o->Refs > 0) {
    o->DeletePending = true;
    return TRUE;
  }
  FreeObject(o);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ obj) {
  TGdiObject* o = GdiObjectFromHandle(obj);
  return o ? o->Kind : 0;
}

// A null buffer asks for the size needed. For pens, brushes and fonts a buffer that is too small
// gives 0 and is left untouched; bitmaps follow GetBitmapInfo.
int GetObjectW(HGDIOBJ obj, int size, void* out) {
  TGdiObject* o = GdiObjectFromHandle(obj);
  if (!o) return 0;
  switch (o->Kind) {
    case OBJ_PEN: {
      if (!out) return sizeof(LOGPEN);
      if (size < int(sizeof(LOGPEN))) return 0;
      auto* p = static_cast<TGdiPen*>(o);
      *static_cast<LOGPEN*>(out) = LOGPEN{UINT(p->Style), {p->Width, 0}, p->Color};
      return sizeof(LOGPEN);
    }
    case OBJ_BRUSH: {
      if (!out) return sizeof(LOGBRUSH);
      if (size < int(sizeof(LOGBRUSH))) return 0;
      auto* b = static_cast<TGdiBrush*>(o);
      if (b->Style == BS_PATTERN)  // the bitmap it was made from, even when that is gone
        *static_cast<LOGBRUSH*>(out) = LOGBRUSH{b->Style, 0, reinterpret_cast<uintptr_t>(b->PatternBitmap)};
      else
        *static_cast<LOGBRUSH*>(out) = LOGBRUSH{b->Style, b->Color, uintptr_t(b->Hatch)};
      return sizeof(LOGBRUSH);
    }
    case OBJ_FONT: {
      if (!out) return sizeof(LOGFONTW);
      if (size < int(sizeof(LOGFONTW))) return 0;
      *static_cast<LOGFONTW*>(out) = static_cast<TGdiFont*>(o)->LogFont;
      return sizeof(LOGFONTW);
    }
    case OBJ_BITMAP: return GetBitmapInfo(static_cast<TGdiBitmap*>(o), size, out);
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Device contexts

TDC::TDC(DWORD kind, std::unique_ptr<TDCBackend> backend) : TGdiObject(kind), Backend(std::move(backend)) {
  // Starts out with stock objects, so drawing has a pen and a brush before anything is selected.
  // The font may be null when no stock font has been set.
  State.Pen = static_cast<TGdiPen*>(StockObject(BLACK_PEN));
  State.Brush = static_cast<TGdiBrush*>(StockObject(WHITE_BRUSH));
  State.Font = static_cast<TGdiFont*>(StockObject(SYSTEM_FONT));
  if (kind == OBJ_MEMDC) State.Bitmap = StockBitmap();
  // Comes after all slots are filled, because the destructor releases whatever they hold.
  AddRefState(State);
}

TDC::~TDC() {
  // Pending drawing is finished and the backend destroyed while the bitmap it draws into is still
  // referenced. Releasing the states first could free that image beneath it.
  if (Backend) Backend->Flush();
  Backend.reset();
  // Clears the ownership mark so that the bitmap can be selected into another context.
  if (State.Bitmap && !State.Bitmap->Stock && State.Bitmap->SelectedInto == this) State.Bitmap->SelectedInto = nullptr;
  for (auto& s : Saved) ReleaseState(s);
  ReleaseState(State);
}

// Makes bmp the drawing surface of a memory context. The backend is tied to one image and to the
// resolution in MemoryPpiX and MemoryPpiY, so it is replaced as a whole; drawing waiting in the
// old one is flushed first.
void TDC::AttachBitmap(TGdiBitmap* bmp) {
  if (Backend) Backend->Flush();
  TGdiBitmap* old = State.Bitmap;
  GdiAddRef(bmp);
  State.Bitmap = bmp;
  // The old mark is cleared before the new one is set. In the other order, attaching the same
  // bitmap again would leave it without an owner.
  if (old && !old->Stock && old->SelectedInto == this) old->SelectedInto = nullptr;
  if (bmp && !bmp->Stock) bmp->SelectedInto = this;
  Backend = CreateRasterBackend(bmp ? bmp->Image.get() : nullptr, TDCKind::Memory, MemoryPpiX, MemoryPpiY,
                                bmp && !bmp->Stock ? bmp : nullptr);
  PainterDirty = true;
  GdiRelease(old);
}

// Composes for row vectors: this matrix acts first, then b. Scaling by 2 and then moving by 10
// sends 3 to 16; the other way round it gives 26.
TDCMatrix TDCMatrix::Then(const TDCMatrix& b) const {
  TDCMatrix r;
  r.M11 = M11 * b.M11 + M12 * b.M21;
  r.M12 = M11 * b.M12 + M12 * b.M22;
  r.M21 = M21 * b.M11 + M22 * b.M21;
  r.M22 = M21 * b.M12 + M22 * b.M22;
  r.Dx = Dx * b.M11 + Dy * b.M21 + b.Dx;
  r.Dy = Dx * b.M12 + Dy * b.M22 + b.Dy;
  return r;
}

// Pass a matrix other than this one as out: its first members are written while this one's are
// still being read. On failure out is left unchanged.
bool TDCMatrix::Invert(TDCMatrix& out) const {
  double det = M11 * M22 - M12 * M21;
  if (det == 0 || !std::isfinite(det)) return false;
  out.M11 = M22 / det;
  out.M12 = -M12 / det;
  out.M21 = -M21 / det;
  out.M22 = M11 / det;
  // Uses the inverted coefficients just computed, so it has to follow them.
  out.Dx = -(Dx * out.M11 + Dy * out.M21);
  out.Dy = -(Dx * out.M12 + Dy * out.M22);
  return true;
}

// Maps page units to device pixels; in MM_TEXT only the origins count. With window extent 100,
// viewport extent 96, window origin 100 and viewport origin 10, Dx is 10 - 96 = -86, so x 200
// lands at 192 - 86 = 106.
TDCMatrix TDC::PageTransform() const {
  TDCMatrix m;
  const TDCState& s = State;
  if (s.MapMode != MM_TEXT && s.WindowExt.cx != 0 && s.WindowExt.cy != 0) {
    m.M11 = double(s.ViewportExt.cx) / s.WindowExt.cx;
    m.M22 = double(s.ViewportExt.cy) / s.WindowExt.cy;
  }
  m.Dx = s.ViewportOrg.x - s.WindowOrg.x * m.M11;
  m.Dy = s.ViewportOrg.y - s.WindowOrg.y * m.M22;
  return m;
}

TDCMatrix TDC::LogicalToDevice() const {
  static const TDCMatrix identity;
  if (State.World == identity) return PageTransform();
  // The world transform comes first and its result is read in page units; the reverse order would
  // scale its offsets wrongly.
  return State.World.Then(PageTransform());
}

void TDC::MapPoint(double x, double y, double& dx, double& dy) const { LogicalToDevice().Map(x, y, dx, dy); }

POINT TDC::MapPointRound(int x, int y) const {
  double dx, dy;
  MapPoint(x, y, dx, dy);
  return POINT{DeviceCoord(dx), DeviceCoord(dy)};
}

bool TDC::MapRect(int l, int t, int r, int b, RECT& out) const {
  TDCMatrix m = LogicalToDevice();
  // Leaves out untouched; LogicalRectRegion then falls back to a polygon of the mapped corners.
  if (!m.AxisAligned()) return false;
  double x1, y1, x2, y2;
  m.Map(l, t, x1, y1);
  m.Map(r, b, x2, y2);
  // Sorted because a negative scale, as in the metric modes, swaps the edges.
  out.left = DeviceCoord(std::min(x1, x2));
  out.right = DeviceCoord(std::max(x1, x2));
  out.top = DeviceCoord(std::min(y1, y2));
  out.bottom = DeviceCoord(std::max(y1, y2));
  return true;
}

int TDC::DevicePenWidth(int logicalWidth) const {
  if (logicalWidth <= 1 && State.MapMode == MM_TEXT && State.GraphicsMode == GM_COMPATIBLE) return 1;
  if (logicalWidth <= 0) return 1;
  TDCMatrix m = LogicalToDevice();
  // The root of the area factor is an average scale for both axes: 2 across and 8 down give
  // sqrt(16) = 4, so a pen 3 wide becomes 12 pixels. The result is kept between 1 and 65536.
  double scale = std::sqrt(std::abs(m.M11 * m.M22 - m.M12 * m.M21));
  return std::max<int>(1, static_cast<int>(std::min<double>(RoundCoord(logicalWidth * scale), 1 << 16)));
}

// Null means no clip at all, which differs from an empty region that hides everything. The region
// is copied, so callers may pass a local one.
void TDC::SetClip(const TRegionData* clip) {
  State.HasClip = clip != nullptr;
  State.Clip = clip ? *clip : TRegionData();
  PainterDirty = true;
}

HDC CreateDCOnBackend(DWORD kind, std::unique_ptr<TDCBackend> backend) {
  return static_cast<HDC>(RegisterGdiObject(new TDC(kind, std::move(backend))));
}

HDC GetDC(HWND wnd) {
  if (wnd) return WindowGetDC(wnd);  // a context on the window's back buffer
  // Makes a new context on each call, so it has to be given back; ReleaseDC with a null window
  // deletes it.
  return CreateDCOnBackend(OBJ_DC, CreateScreenBackend());
}

int ReleaseDC(HWND wnd, HDC dc) { return wnd ? WindowReleaseDC(wnd, dc) : DeleteDC(dc); }

HDC CreateCompatibleDC(HDC src) {
  TDC* s = src ? DCFromHandle(src) : nullptr;
  // A null source means the screen, but a source handle that is not valid is an error.
  if (src && !s) return nullptr;
  HDC h = CreateDCOnBackend(OBJ_MEMDC, CreateRasterBackend(nullptr, TDCKind::Memory));
  TDC* dc = DCFromHandle(h);
  if (s && s->Backend) {
    dc->MemoryPpiX = s->Backend->PixelsPerInchX();
    dc->MemoryPpiY = s->Backend->PixelsPerInchY();
    // A memory context as source passes on the device it stands for, so a chain of compatible
    // contexts keeps describing the original one.
    dc->DeviceWidth = s->Kind == OBJ_MEMDC ? s->DeviceWidth : s->Backend->Width();
    dc->DeviceHeight = s->Kind == OBJ_MEMDC ? s->DeviceHeight : s->Backend->Height();
    dc->DeviceBits = s->Kind == OBJ_MEMDC ? s->DeviceBits : s->Backend->BitsPerPixel();
    const TDCKind kind = s->Backend->Kind();
    dc->DeviceIsScreen = s->Kind == OBJ_MEMDC ? s->DeviceIsScreen : kind == TDCKind::Screen || kind == TDCKind::Window;
  } else {
    std::unique_ptr<TDCBackend> screen = CreateScreenBackend();
    dc->DeviceWidth = screen->Width();
    dc->DeviceHeight = screen->Height();
  }
  // Attaches the stock bitmap a second time to rebuild the backend: the first was made before the
  // resolution was known.
  dc->AttachBitmap(dc->State.Bitmap);
  return h;
}

HDC CreateMeasureDC(int ppiX, int ppiY) { return CreateDCOnBackend(OBJ_DC, CreateMeasureBackend(ppiX, ppiY)); }

HDC CreatePdfDC(QPdfWriter* writer) {
  if (!writer) return nullptr;
  return CreateDCOnBackend(OBJ_DC, CreatePdfBackend(writer));
}

BOOL DeleteDC(HDC h) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return FALSE;
  // Frees the context without asking for its reference count; its destructor gives back the
  // objects selected into it.
  FreeObject(dc);
  return TRUE;
}

// Returns the new depth, which RestoreDC accepts as a positive level. The path being built is
// saved in a parallel list, so Saved and SavedPaths must grow and shrink together.
int SaveDC(HDC h) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return 0;
  dc->Backend->RecordState(*dc, EMR_SAVEDC, {});
  dc->Saved.push_back(dc->State);
  // The saved copy needs references of its own, or an object deleted after being deselected would
  // vanish from it.
  AddRefState(dc->Saved.back());
  dc->SavedPaths.push_back({dc->InPath, dc->PathReady, dc->FigureOpen, dc->Path});
  return static_cast<int>(dc->Saved.size());
}

BOOL RestoreDC(HDC h, int level) {
  TDC* dc = DCFromHandle(h);
  if (!dc || level == 0) return FALSE;
  int count = static_cast<int>(dc->Saved.size());
  // A positive level names a saved state, a negative one counts back from the newest. With three
  // saved, -1 gives 3 and -3 gives 1.
  int target = level > 0 ? level : count + level + 1;
  if (target < 1 || target > count) return FALSE;
  // Recorded in relative form: restoring state 2 of three is written as 2 - 3 - 1 = -2.
  dc->Backend->RecordState(*dc, EMR_RESTOREDC, {target - count - 1});
  TDCState restored = dc->Saved[target - 1];  // carries the reference of the saved slot
  // Releases the states above the target, which are thrown away. The target's own slot is left
  // out, as its references move to the restored copy.
  for (int i = count - 1; i >= target; --i) ReleaseState(dc->Saved[i]);
  dc->Saved.resize(target - 1);
  TDC::TSavedPath& path = dc->SavedPaths[target - 1];
  dc->InPath = path.InPath;
  dc->PathReady = path.PathReady;
  dc->FigureOpen = path.FigureOpen;
  dc->Path = std::move(path.Path);
  dc->SavedPaths.resize(target - 1);
  // The restored copy carries the saved slot's references; attaching a different bitmap takes
  // its own, and releasing the replaced state evens the counts out.
  if (restored.Bitmap != dc->State.Bitmap) dc->AttachBitmap(restored.Bitmap);
  // Taken after AttachBitmap, which has already changed the bitmap slot and dropped the earlier
  // bitmap's reference. What is released here is the reference AttachBitmap took, along with the
  // replaced pen, brush and font.
  TDCState old = dc->State;
  dc->State = restored;
  ReleaseState(old);
  dc->PainterDirty = true;
  return TRUE;
}

namespace {
int gScreenBitsPerPixel = 32;
}  // namespace

int ScreenBitsPerPixel() { return gScreenBitsPerPixel; }
void SetScreenBitsPerPixel(int Bits) { gScreenBitsPerPixel = Bits > 0 ? Bits : 32; }

// Size and resolution come from DeviceGeometry, colour depth from the screen setting or the
// backend. An unknown index gives 0, the same answer as an invalid handle.
int GetDeviceCaps(HDC h, int index) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !dc->Backend) return 0;
  TDCBackend& b = *dc->Backend;
  bool printer = b.Kind() == TDCKind::Pdf || b.Kind() == TDCKind::Printer;
  // A memory context answers for the device it was made compatible with.
  const bool screen = b.Kind() == TDCKind::Screen || b.Kind() == TDCKind::Window ||
                      (dc->Kind == OBJ_MEMDC && dc->DeviceIsScreen);
  const int bits = screen ? gScreenBitsPerPixel : b.BitsPerPixel();
  TDeviceGeometry g = DeviceGeometry(*dc);
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES: return g.ResX;
    case VERTRES: return g.ResY;
    case HORZSIZE: return g.SizeX();
    case VERTSIZE: return g.SizeY();
    case LOGPIXELSX: return b.PixelsPerInchX();
    case LOGPIXELSY: return b.PixelsPerInchY();
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    // A depth of 8 gives 256 colours; anything deeper reports -1.
    case NUMCOLORS: return bits > 8 ? -1 : (1 << bits);
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case SIZEPALETTE: return 0;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
             RC_STRETCHDIB | (printer ? RC_BANDING : 0);
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    case PHYSICALWIDTH: return printer ? b.PhysicalWidth() : 0;
    case PHYSICALHEIGHT: return printer ? b.PhysicalHeight() : 0;
    case PHYSICALOFFSETX: return printer ? b.PhysicalOffsetX() : 0;
    case PHYSICALOFFSETY: return printer ? b.PhysicalOffsetY() : 0;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Attributes

#define DC_OR(fail)            \
  TDC* dc = DCFromHandle(h);   \
  if (!dc) return fail

// Expands to a whole function body: it expects a handle parameter named h, declares dc and old,
// and returns. Nothing placed after it in the same function would run.
#define DC_SET(field, value, fail) \
  DC_OR(fail);                     \
  auto old = dc->State.field;      \
  dc->State.field = value;         \
  dc->PainterDirty = true;         \
  return old

// As DC_SET, for an attribute that a metafile records.
#define DC_SET_RECORDED(field, value, fail, type)                          \
  DC_OR(fail);                                                             \
  dc->Backend->RecordState(*dc, type, {static_cast<int32_t>(value)});     \
  auto old = dc->State.field;                                              \
  dc->State.field = value;                                                 \
  dc->PainterDirty = true;                                                 \
  return old

namespace {
// Points and extents of the state: read, replaced or moved, the previous value going to the
// caller.
BOOL SetOrigin(HDC h, POINT TDCState::*field, int x, int y, LPPOINT old, DWORD type) {
  DC_OR(FALSE);
  // Recorded ahead of the change, while the context still holds the previous origin.
  dc->Backend->RecordState(*dc, type, {x, y});
  if (old) *old = dc->State.*field;
  dc->State.*field = {x, y};
  return TRUE;
}
BOOL GetOrigin(HDC h, POINT TDCState::*field, LPPOINT pt) {
  DC_OR(FALSE);
  if (pt) *pt = dc->State.*field;
  return TRUE;
}
BOOL OffsetOrigin(HDC h, POINT TDCState::*field, int dx, int dy, LPPOINT old, DWORD type) {
  DC_OR(FALSE);
  // A metafile has no offset record: it keeps the origin the offset gives.
  const POINT& cur = dc->State.*field;
  dc->Backend->RecordState(*dc, type, {static_cast<int32_t>(int64_t(cur.x) + dx), static_cast<int32_t>(int64_t(cur.y) + dy)});
  if (old) *old = dc->State.*field;
  (dc->State.*field).x += dx;
  (dc->State.*field).y += dy;
  return TRUE;
}
// The window and viewport extents count only in the scalable modes; the fixed modes ignore a
// change and report success, as GDI does.
BOOL SetExtent(HDC h, SIZE TDCState::*field, int x, int y, LPSIZE old, DWORD type) {
  DC_OR(FALSE);
  // The current extent is reported even when the call then ignores or refuses the new one.
  if (old) *old = dc->State.*field;
  if (ExtentsFixed(dc->State.MapMode)) return TRUE;
  // Zero would leave a scale of nothing or a division by zero in PageTransform.
  if (x == 0 || y == 0) return FALSE;
  dc->Backend->RecordState(*dc, type, {x, y});
  dc->State.*field = {x, y};
  // Either extent can shrink the viewport extent, so reading that back may give less than was set.
  // Set the window extent first: each adjustment works on the viewport extent as the previous one
  // left it.
  if (dc->State.MapMode == MM_ISOTROPIC)
    AdjustIsotropic(dc->State, dc->Backend ? dc->Backend->PixelsPerInchX() : 96,
                    dc->Backend ? dc->Backend->PixelsPerInchY() : 96);
  return TRUE;
}
BOOL GetExtent(HDC h, SIZE TDCState::*field, LPSIZE sz) {
  DC_OR(FALSE);
  if (sz) *sz = dc->State.*field;
  return TRUE;
}
}  // namespace

// The colours keep all their bits (palette-index and palette-relative forms included); drawing
// takes the red, green and blue bytes.
COLORREF SetTextColor(HDC h, COLORREF c) { DC_SET_RECORDED(TextColor, c, CLR_INVALID, EMR_SETTEXTCOLOR); }
COLORREF GetTextColor(HDC h) { DC_OR(CLR_INVALID); return dc->State.TextColor; }
COLORREF SetBkColor(HDC h, COLORREF c) { DC_SET_RECORDED(BkColor, c, CLR_INVALID, EMR_SETBKCOLOR); }
COLORREF GetBkColor(HDC h) { DC_OR(CLR_INVALID); return dc->State.BkColor; }
int SetBkMode(HDC h, int mode) {
  // Checked before the handle; 0 is no valid mode and so can serve as the failure answer.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  DC_SET_RECORDED(BkMode, mode, 0, EMR_SETBKMODE);
}
int GetBkMode(HDC h) { DC_OR(0); return dc->State.BkMode; }
// Fails with GDI_ERROR, as 0 is an ordinary alignment.
UINT SetTextAlign(HDC h, UINT align) { DC_SET_RECORDED(TextAlign, align, GDI_ERROR, EMR_SETTEXTALIGN); }
UINT GetTextAlign(HDC h) { DC_OR(GDI_ERROR); return dc->State.TextAlign; }
// Negative spacing is allowed, so the smallest integer stands for failure. This attribute is not
// sent to a metafile.
int SetTextCharacterExtra(HDC h, int extra) { DC_SET(CharExtra, extra, int(0x80000000)); }
int GetTextCharacterExtra(HDC h) { DC_OR(int(0x80000000)); return dc->State.CharExtra; }
int SetROP2(HDC h, int rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  DC_SET_RECORDED(Rop2, rop2, 0, EMR_SETROP2);
}
int GetROP2(HDC h) { DC_OR(0); return dc->State.Rop2; }
int SetStretchBltMode(HDC h, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  DC_SET_RECORDED(StretchMode, mode, 0, EMR_SETSTRETCHBLTMODE);
}
int GetStretchBltMode(HDC h) { DC_OR(0); return dc->State.StretchMode; }
int SetPolyFillMode(HDC h, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  DC_SET_RECORDED(PolyFillMode, mode, 0, EMR_SETPOLYFILLMODE);
}
int GetPolyFillMode(HDC h) { DC_OR(0); return dc->State.PolyFillMode; }
int SetArcDirection(HDC h, int dir) {
  if (dir != AD_CLOCKWISE && dir != AD_COUNTERCLOCKWISE) return 0;
  DC_SET_RECORDED(ArcDirection, dir, 0, EMR_SETARCDIRECTION);
}
int GetArcDirection(HDC h) { DC_OR(0); return dc->State.ArcDirection; }
// The mask drops the top byte, so palette forms are not kept here, unlike the text and background
// colours.
COLORREF SetDCBrushColor(HDC h, COLORREF c) { DC_SET(DCBrushColor, c & 0xFFFFFF, CLR_INVALID); }
COLORREF SetDCPenColor(HDC h, COLORREF c) { DC_SET(DCPenColor, c & 0xFFFFFF, CLR_INVALID); }

BOOL SetBrushOrgEx(HDC h, int x, int y, LPPOINT old) {
  DC_OR(FALSE);
  dc->Backend->RecordState(*dc, EMR_SETBRUSHORGEX, {x, y});
  if (old) *old = dc->State.BrushOrg;
  dc->State.BrushOrg = {x, y};
  dc->PainterDirty = true;
  return TRUE;
}
BOOL GetBrushOrgEx(HDC h, LPPOINT pt) { return GetOrigin(h, &TDCState::BrushOrg, pt); }
BOOL GetCurrentPositionEx(HDC h, LPPOINT pt) { return GetOrigin(h, &TDCState::CurPos, pt); }

// ---------------------------------------------------------------------------------------------
// Mapping and transforms

int SetMapMode(HDC h, int mode) {
  DC_OR(0);
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = dc->State.MapMode;
  // Choosing the scalable mode already in force keeps the extents the caller has set.
  if (mode == old && !ExtentsFixed(mode)) return old;
  dc->Backend->RecordState(*dc, EMR_SETMAPMODE, {mode});
  TDCState& s = dc->State;
  // Choosing a fixed mode again reaches this point and computes its extents anew from the device.
  TDeviceGeometry g = DeviceGeometry(*dc);
  switch (mode) {
    case MM_TEXT: s.WindowExt = s.ViewportExt = {1, 1}; break;
    case MM_LOMETRIC: MetricExtents(s, g, 100, 254); break;
    case MM_HIMETRIC: MetricExtents(s, g, 1000, 2540); break;
    case MM_LOENGLISH: MetricExtents(s, g, 0, 100); break;
    case MM_HIENGLISH: MetricExtents(s, g, 0, 1000); break;
    case MM_TWIPS: MetricExtents(s, g, 0, 1440); break;
    // Starts from the MM_LOMETRIC extents, which the caller may then replace through SetExtent.
    case MM_ISOTROPIC: MetricExtents(s, g, 100, 254); break;
    case MM_ANISOTROPIC: break;  // keeps the extents of the previous mode
  }
  s.MapMode = mode;
  dc->PainterDirty = true;
  return old;
}
int GetMapMode(HDC h) { DC_OR(0); return dc->State.MapMode; }


BOOL SetWindowOrgEx(HDC h, int x, int y, LPPOINT old) {
  return SetOrigin(h, &TDCState::WindowOrg, x, y, old, EMR_SETWINDOWORGEX);
}
BOOL GetWindowOrgEx(HDC h, LPPOINT pt) { return GetOrigin(h, &TDCState::WindowOrg, pt); }
BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT old) {
  return SetOrigin(h, &TDCState::ViewportOrg, x, y, old, EMR_SETVIEWPORTORGEX);
}
BOOL GetViewportOrgEx(HDC h, LPPOINT pt) { return GetOrigin(h, &TDCState::ViewportOrg, pt); }
BOOL OffsetWindowOrgEx(HDC h, int dx, int dy, LPPOINT old) {
  return OffsetOrigin(h, &TDCState::WindowOrg, dx, dy, old, EMR_SETWINDOWORGEX);
}
BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, LPPOINT old) {
  return OffsetOrigin(h, &TDCState::ViewportOrg, dx, dy, old, EMR_SETVIEWPORTORGEX);
}
BOOL SetWindowExtEx(HDC h, int x, int y, LPSIZE old) {
  return SetExtent(h, &TDCState::WindowExt, x, y, old, EMR_SETWINDOWEXTEX);
}
BOOL GetWindowExtEx(HDC h, LPSIZE sz) { return GetExtent(h, &TDCState::WindowExt, sz); }
BOOL SetViewportExtEx(HDC h, int x, int y, LPSIZE old) {
  return SetExtent(h, &TDCState::ViewportExt, x, y, old, EMR_SETVIEWPORTEXTEX);
}
BOOL GetViewportExtEx(HDC h, LPSIZE sz) { return GetExtent(h, &TDCState::ViewportExt, sz); }

int SetGraphicsMode(HDC h, int mode) {
  DC_OR(0);
  if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return 0;
  int old = dc->State.GraphicsMode;
  if (old == mode) return old;
  // The world transform stays, and keeps mapping, after a return to the compatible mode; only
  // the advanced mode may change it.
  dc->State.GraphicsMode = mode;
  return old;
}
int GetGraphicsMode(HDC h) { DC_OR(0); return dc->State.GraphicsMode; }

namespace {
TDCMatrix FromXForm(const XFORM& x) { return TDCMatrix{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
// Narrows to single precision, so a transform read back may differ slightly from the one that is
// kept.
XFORM ToXForm(const TDCMatrix& m) {
  return XFORM{FLOAT(m.M11), FLOAT(m.M12), FLOAT(m.M21), FLOAT(m.M22), FLOAT(m.Dx), FLOAT(m.Dy)};
}
// Refuses a transform that cannot be undone, because DPtoLP and GetClipBox need its inverse.
bool Usable(const TDCMatrix& m) {
  TDCMatrix inv;
  return std::isfinite(m.Dx) && std::isfinite(m.Dy) && m.Invert(inv);
}
}  // namespace

BOOL SetWorldTransform(HDC h, const XFORM* xf) {
  DC_OR(FALSE);
  if (!xf || dc->State.GraphicsMode != GM_ADVANCED) return FALSE;
  TDCMatrix m = FromXForm(*xf);
  if (!Usable(m)) return FALSE;
  // Mode 0 marks a full replacement; ModifyWorldTransform passes its own mode with the same call.
  dc->Backend->RecordTransform(*dc, *xf, 0);
  dc->State.World = m;
  return TRUE;
}

BOOL GetWorldTransform(HDC h, XFORM* xf) {
  DC_OR(FALSE);
  if (!xf) return FALSE;
  *xf = ToXForm(dc->State.World);
  return TRUE;
}

BOOL ModifyWorldTransform(HDC h, const XFORM* xf, DWORD mode) {
  DC_OR(FALSE);
  if (dc->State.GraphicsMode != GM_ADVANCED) return FALSE;
  TDCMatrix m;
  switch (mode) {
    case MWT_IDENTITY: break;
    case MWT_LEFTMULTIPLY:
      if (!xf) return FALSE;
      // Left means that the new transform acts before the present one. With a world that doubles,
      // a shift by 10 sends 1 to 22 here, but to 12 when multiplied from the right.
      m = FromXForm(*xf).Then(dc->State.World);
      break;
    case MWT_RIGHTMULTIPLY:
      if (!xf) return FALSE;
      m = dc->State.World.Then(FromXForm(*xf));
      break;
    default: return FALSE;
  }
  if (!Usable(m)) return FALSE;
  // The identity request may come without a matrix, so one is supplied for the record.
  dc->Backend->RecordTransform(*dc, xf ? *xf : XFORM{1, 0, 0, 1, 0, 0}, mode);
  dc->State.World = m;
  return TRUE;
}

BOOL CombineTransform(XFORM* out, const XFORM* a, const XFORM* b) {
  if (!out || !a || !b) return FALSE;
  *out = ToXForm(FromXForm(*a).Then(FromXForm(*b)));
  return TRUE;
}

BOOL LPtoDP(HDC h, LPPOINT pts, int count) {
  DC_OR(FALSE);
  if (count < 0 || (!pts && count > 0)) return FALSE;
  // Converts in place; a count of zero succeeds even with a null array.
  for (int i = 0; i < count; ++i) pts[i] = dc->MapPointRound(pts[i].x, pts[i].y);
  return TRUE;
}

BOOL DPtoLP(HDC h, LPPOINT pts, int count) {
  DC_OR(FALSE);
  if (count < 0 || (!pts && count > 0)) return FALSE;
  TDCMatrix inv;
  // Inverted once for all points, and before any is written, so a failure leaves the array as it
  // was.
  if (!dc->LogicalToDevice().Invert(inv)) return FALSE;
  for (int i = 0; i < count; ++i) {
    double x, y;
    inv.Map(pts[i].x, pts[i].y, x, y);
    pts[i] = {ClampLong(RoundCoord(x)), ClampLong(RoundCoord(y))};
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Regions

HRGN CreateRectRgn(int l, int t, int r, int b) {
  // The caller owns the new region and frees it with DeleteObject.
  auto* rg = new TGdiRegion();
  rg->Data = TRegionData::FromRect(l, t, r, b);
  return static_cast<HRGN>(RegisterGdiObject(rg));
}
HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }
HRGN CreateEllipticRgn(int l, int t, int r, int b) {
  auto* rg = new TGdiRegion();
  rg->Data = TRegionData::FromEllipse(l, t, r, b);
  return static_cast<HRGN>(RegisterGdiObject(rg));
}
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
  // Refuses fewer than two points or an unknown fill mode before anything is allocated.
  if (!pts || count < 2 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
  std::vector<TRegionPointF> v(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) v[i] = {double(pts[i].x), double(pts[i].y)};
  auto* rg = new TGdiRegion();
  rg->Data = TRegionData::FromPolygon(v, fillMode == WINDING);
  return static_cast<HRGN>(RegisterGdiObject(rg));
}

// dest has to exist already and is overwritten. It may be the same region as a or b, since the
// combination is a separate value assigned at the end. With RGN_COPY b is not looked at.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  TGdiRegion* d = RegionFromHandle(dest);
  TGdiRegion* ra = RegionFromHandle(a);
  if (!d || !ra || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    d->Data = ra->Data;
    return RegionKind(d->Data);
  }
  TGdiRegion* rb = RegionFromHandle(b);
  if (!rb) return ERROR;
  d->Data = TRegionData::Combine(ra->Data, rb->Data, OpOf(mode));
  return RegionKind(d->Data);
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
  TGdiRegion* rg = RegionFromHandle(rgn);
  if (!rg) return FALSE;
  rg->Data = TRegionData::FromRect(l, t, r, b);
  return TRUE;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  TGdiRegion* rg = RegionFromHandle(rgn);
  if (!rg) return ERROR;
  rg->Data.Offset(dx, dy);
  return RegionKind(rg->Data);
}

int GetRgnBox(HRGN rgn, LPRECT r) {
  TGdiRegion* rg = RegionFromHandle(rgn);
  if (!rg || !r) return ERROR;
  TRegionRect b = rg->Data.Bounds();
  *r = RECT{b.Left, b.Top, b.Right, b.Bottom};
  return RegionKind(rg->Data);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  TGdiRegion* rg = RegionFromHandle(rgn);
  return rg && rg->Data.Contains(x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* r) {
  TGdiRegion* rg = RegionFromHandle(rgn);
  return rg && r && rg->Data.Intersects(r->left, r->top, r->right, r->bottom);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  TGdiRegion* ra = RegionFromHandle(a);
  TGdiRegion* rb = RegionFromHandle(b);
  return ra && rb && ra->Data == rb->Data;
}

// ---------------------------------------------------------------------------------------------
// Clipping (kept in device space: later changes of the mapping do not move it)

int SelectClipRgn(HDC h, HRGN rgn) { return ExtSelectClipRgn(h, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC h, HRGN rgn, int mode) {
  DC_OR(ERROR);
  if (mode < RGN_AND || mode > RGN_COPY) return ERROR;
  TGdiRegion* rg = rgn ? RegionFromHandle(rgn) : nullptr;
  // Separates a bad handle from a null one, which stands for removing the clip.
  if (rgn && !rg) return ERROR;
  // Skips the record for a null region with a combining mode, as DCSelectClip is about to refuse
  // that call.
  if (rg || mode == RGN_COPY) dc->Backend->RecordClipRegion(*dc, rg ? &rg->Data : nullptr, mode);
  return DCSelectClip(dc, rg ? &rg->Data : nullptr, mode);
}

// Changes the clip without recording it; ExtSelectClipRgn adds the checks and the record. A null
// region is accepted with RGN_COPY alone and removes the clip.
int DCSelectClip(TDC* dc, const TRegionData* rgn, int mode) {
  if (!rgn) {
    if (mode != RGN_COPY) return ERROR;
    dc->SetClip(nullptr);
    return SIMPLEREGION;
  }
  if (mode == RGN_COPY) {
    dc->SetClip(rgn);
  } else {
    // Combines into a separate value first, because one input may be the very clip that SetClip
    // replaces.
    TRegionData res = TRegionData::Combine(ClipOrSurface(*dc), *rgn, OpOf(mode));
    dc->SetClip(&res);
  }
  return RegionKind(dc->State.Clip);
}

int GetClipRgn(HDC h, HRGN rgn) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return -1;
  // No clip answers 0 before the region is looked at: a caller asking with no region learns
  // whether there is a clip.
  if (!dc->State.HasClip) return 0;
  TGdiRegion* rg = RegionFromHandle(rgn);
  if (!rg) return -1;
  rg->Data = dc->State.Clip;
  return 1;
}

int GetClipBox(HDC h, LPRECT r) {
  DC_OR(ERROR);
  if (!r) return ERROR;
  // The box of what can be drawn: a clip reaching beyond the surface (as one made by excluding a
  // rectangle from no clip at all) is cut to it.
  TRegionRect b{0, 0, 0, 0};
  // A measuring context without a clip has nothing to bound and answers with an empty box.
  int kind = NULLREGION;
  if (dc->State.HasClip || HasSurface(*dc)) {
    TRegionData visible = VisibleRegion(*dc);
    b = visible.Bounds();
    kind = RegionKind(visible);
  }
  TDCMatrix inv;
  if (!dc->LogicalToDevice().Invert(inv)) return ERROR;
  // All four corners are mapped back: under a rotation any of them can be the outermost, and a
  // negative scale swaps the sides. The smallest and largest values give a box around the visible
  // area.
  double xs[4], ys[4];
  inv.Map(b.Left, b.Top, xs[0], ys[0]);
  inv.Map(b.Right, b.Top, xs[1], ys[1]);
  inv.Map(b.Left, b.Bottom, xs[2], ys[2]);
  inv.Map(b.Right, b.Bottom, xs[3], ys[3]);
  *r = RECT{ClampLong(RoundCoord(*std::min_element(xs, xs + 4))), ClampLong(RoundCoord(*std::min_element(ys, ys + 4))),
            ClampLong(RoundCoord(*std::max_element(xs, xs + 4))), ClampLong(RoundCoord(*std::max_element(ys, ys + 4)))};
  return kind;
}

int IntersectClipRect(HDC h, int l, int t, int r, int b) {
  DC_OR(ERROR);
  dc->Backend->RecordState(*dc, EMR_INTERSECTCLIPRECT, {l, t, r, b});
  TRegionData rect = LogicalRectRegion(*dc, l, t, r, b);
  // Without a clip the rectangle becomes the clip as it is, even where it passes the surface.
  TRegionData res = dc->State.HasClip ? TRegionData::Combine(dc->State.Clip, rect, TRegionOp::And) : rect;
  dc->SetClip(&res);
  return RegionKind(res);
}

int ExcludeClipRect(HDC h, int l, int t, int r, int b) {
  DC_OR(ERROR);
  dc->Backend->RecordState(*dc, EMR_EXCLUDECLIPRECT, {l, t, r, b});
  TRegionData rect = LogicalRectRegion(*dc, l, t, r, b);
  // Needs an area to cut from: without a clip, removing the left half of a 100 by 100 surface
  // leaves x from 50 to 100.
  TRegionData res = TRegionData::Combine(ClipOrSurface(*dc), rect, TRegionOp::Diff);
  dc->SetClip(&res);
  return RegionKind(res);
}

int OffsetClipRgn(HDC h, int dx, int dy) {
  DC_OR(ERROR);
  dc->Backend->RecordState(*dc, EMR_OFFSETCLIPRGN, {dx, dy});
  if (!dc->State.HasClip) return SIMPLEREGION;
  TDCMatrix m = dc->LogicalToDevice();
  TRegionData res = dc->State.Clip;
  // An offset is a distance, so the matrix's Dx and Dy are left out. At a scale of 2 with the
  // origin moved by 100, a dx of 5 moves the clip by 10 pixels, not 110.
  res.Offset(static_cast<int32_t>(RoundCoord(dx * m.M11 + dy * m.M21)),
             static_cast<int32_t>(RoundCoord(dx * m.M12 + dy * m.M22)));
  dc->SetClip(&res);
  return RegionKind(res);
}

BOOL PtVisible(HDC h, int x, int y) {
  DC_OR(FALSE);
  POINT p = dc->MapPointRound(x, y);
  // With neither clip nor surface nothing limits drawing, so each point counts as visible.
  if (!dc->State.HasClip && !HasSurface(*dc)) return TRUE;
  return VisibleRegion(*dc).Contains(p.x, p.y);
}

BOOL RectVisible(HDC h, const RECT* r) {
  DC_OR(FALSE);
  if (!r) return FALSE;
  if (!dc->State.HasClip && !HasSurface(*dc)) return TRUE;
  // The rectangle is mapped to device space first, since the visible region is kept there;
  // touching it in part is enough.
  TRegionData rect = LogicalRectRegion(*dc, r->left, r->top, r->right, r->bottom);
  return !TRegionData::Combine(VisibleRegion(*dc), rect, TRegionOp::And).IsEmpty();
}

BOOL GdiFlush() { return TRUE; }
