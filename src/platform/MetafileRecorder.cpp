// The recording device context: a back-end that draws nothing and keeps every call made on its
// context as an enhanced-metafile record (text stays text, bitmaps travel as DIBs), and the
// header that CloseEnhMetaFile puts before them: the bounds of what was drawn, the frame, the
// reference device, the record count and the size of the object table.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "ByteOrder.h"
#include "DCInternal.h"
#include "EmfWriter.h"
#include "FontTypes.h"
#include "Metafile.h"
#include "WinPictures.h"

namespace {

// Takes 64 bits so that callers can pass wider sums or native integers; a value outside the 32-bit
// range sticks at its nearest end instead of wrapping.
void PutClampedI32(std::string& s, int64_t v) { AppendLE32(s, uint32_t(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)))); }
// Copies the bit pattern of the float, so 1.0f goes out as 0x3F800000; a plain cast would write
// the number 1.
void PutF32(std::string& s, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  AppendLE32(s, v);
}
void PutRect(std::string& s, const RECTL& r) {
  for (LONG v : {r.left, r.top, r.right, r.bottom}) PutClampedI32(s, v);
}
LONG Sat(int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// The rectangle of a blit given by a corner and a size that may be negative.
RECT BoxOf(int x, int y, int w, int h) {
  // The sums are done in 64 bits so that a corner near the end of the range cannot overflow. With
  // x = 10 and w = -4 the box runs from 6 to 10, so a mirrored blit still gets an ordered
  // rectangle.
  const int64_t x2 = int64_t(x) + w, y2 = int64_t(y) + h;
  return RECT{Sat(std::min<int64_t>(x, x2)), Sat(std::min<int64_t>(y, y2)), Sat(std::max<int64_t>(x, x2)),
              Sat(std::max<int64_t>(y, y2))};
}
// The handle is the address of the TGdiObject part, so the cast goes through that base first;
// casting the TDC pointer straight to a handle could give another address.
HDC HandleOf(TDC& dc) { return static_cast<HDC>(static_cast<HGDIOBJ>(static_cast<TGdiObject*>(&dc))); }

class TMetafileRecorder;

// Guards the set of live recorders and is held while ForgetRecordedObject walks it. The mutex is
// not recursive, so nothing called from Forget may create or destroy a recorder.
std::mutex& RecordersLock() {
  static std::mutex m;
  return m;
}
std::set<TMetafileRecorder*>& Recorders() {
  static std::set<TMetafileRecorder*> s;
  return s;
}

// Each hook builds the payload of one record and passes it to FOut, so records follow in the order
// of the calls. Drawing hooks also widen FBounds in device pixels, and Finish turns the gathered
// state into the header. Offsets stored inside a record count from its start, 8 bytes (type and
// size) before the payload built here.
class TMetafileRecorder : public TDCBackend {
 public:
  TMetafileRecorder(int resX, int resY, int ppiX, int ppiY, const RECT* frame, std::u16string description)
      : FResX(resX), FResY(resY), FPpiX(ppiX > 0 ? ppiX : 96), FPpiY(ppiY > 0 ? ppiY : 96),
        FDescription(std::move(description)) {
    if (frame) FFrame = RECTL{frame->left, frame->top, frame->right, frame->bottom};
    FHasFrame = frame != nullptr;
    std::lock_guard<std::mutex> g(RecordersLock());
    Recorders().insert(this);
  }
  // Leaves the set under the lock, so a later ForgetRecordedObject cannot reach a recorder that is
  // gone.
  ~TMetafileRecorder() override {
    std::lock_guard<std::mutex> g(RecordersLock());
    Recorders().erase(this);
  }

  TDCKind Kind() const override { return TDCKind::Metafile; }
  QPainter* Painter() override { return nullptr; }
  int Width() const override { return FResX; }
  int Height() const override { return FResY; }
  int PixelsPerInchX() const override { return FPpiX; }
  int PixelsPerInchY() const override { return FPpiY; }

  // ---- hooks --------------------------------------------------------------------------------

  void RecordState(TDC& dc, DWORD type, std::initializer_list<int32_t> params) override {
    // These three types ignore params and read dc.Path, so the hook has to run while the path is
    // still there. Its points are taken as device coordinates and are not mapped again.
    if (type == EMR_FILLPATH || type == EMR_STROKEPATH || type == EMR_STROKEANDFILLPATH) {
      // Path uses carry the device bounds of the path.
      RECTL b{0, 0, -1, -1};
      bool any = false;
      for (const TPathFigure& f : dc.Path)
        for (const TRegionPointF& p : f.Points) {
          const LONG x = LONG(std::floor(std::clamp(p.X, -1e9, 1e9))), y = LONG(std::floor(std::clamp(p.Y, -1e9, 1e9)));
          b = any ? RECTL{std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)}
                  : RECTL{x, y, x, y};
          any = true;
        }
      // An empty path still gets its record, with the empty rectangle 0, 0, -1, -1, but must not
      // pull the picture's bounds to the origin.
      if (any) AddBounds(b);
      std::string s;
      PutRect(s, b);
      FOut.Record(type, s);
      return;
    }
    FOut.Ints(type, params);
  }

  void RecordTransform(TDC&, const XFORM& x, DWORD mode) override {
    std::string s;
    for (float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}) PutF32(s, v);
    // Mode 0 means the matrix replaces the current one, and that record has no mode field;
    // otherwise the mode follows the six floats.
    if (mode != 0) AppendLE32(s, mode);
    FOut.Record(mode == 0 ? EMR_SETWORLDTRANSFORM : EMR_MODIFYWORLDTRANSFORM, s);
  }

  void RecordSelect(TDC&, TGdiObject* obj) override {
    // Stock objects need no creation record or table slot: the high bit marks them, so stock index
    // 5 is written as 0x80000005.
    const int stock = StockIndexOf(obj);
    if (stock >= 0) {
      FOut.Ints(EMR_SELECTOBJECT, {int32_t(0x80000000u | uint32_t(stock))});
      return;
    }
    // May write a creation record first, which has to precede the selection that names its index.
    // An index of 0 means the object cannot be held, and then nothing is selected.
    const uint32_t ih = ObjectIndex(obj);
    if (ih) FOut.Ints(EMR_SELECTOBJECT, {int32_t(ih)});
  }

  void RecordShape(TDC& dc, DWORD type, const RECT& bounds, std::initializer_list<int32_t> params) override {
    FOut.Ints(type, params);
    AddLogicalBounds(dc, bounds);
  }

  void RecordPoly(TDC& dc, DWORD type, const POINT* pts, const int* counts, int polys) override {
    if (!pts || !counts || polys <= 0) return;
    size_t total = 0;
    // pts is one flat array with the figures one after another, so the point total is the sum of
    // the counts; a negative count adds nothing.
    for (int k = 0; k < polys; ++k) total += size_t(std::max(counts[k], 0));
    RECT box{0, 0, 0, 0};
    for (size_t k = 0; k < total; ++k) {
      const POINT& p = pts[k];
      box = k == 0 ? RECT{p.x, p.y, p.x, p.y}
                   : RECT{std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    }
    std::string s;
    PutRect(s, RECTL{box.left, box.top, box.right, box.bottom});  // logical, inclusive
    const bool multi = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYLINE;
    // Only the multi-figure types carry a figure count and the list of counts. Two figures of 3
    // and 4 points give 2, 7, 3, 4 and then seven points.
    if (multi) {
      AppendLE32(s, uint32_t(polys));
      AppendLE32(s, uint32_t(total));
      for (int k = 0; k < polys; ++k) AppendLE32(s, uint32_t(std::max(counts[k], 0)));
    } else {
      AppendLE32(s, uint32_t(total));
    }
    for (size_t k = 0; k < total; ++k) {
      PutClampedI32(s, pts[k].x);
      PutClampedI32(s, pts[k].y);
    }
    FOut.Record(type, s);
    // The box of points includes its right and bottom, while AddLogicalBounds expects them
    // exclusive, so a largest x of 9 becomes 10. INT32_MAX stays as it is, since adding one would
    // overflow.
    auto next = [](LONG v) { return v == INT32_MAX ? v : v + 1; };
    AddLogicalBounds(dc, RECT{box.left, box.top, next(box.right), next(box.bottom)});
  }

  // Fills go as pattern blits with the brush selected for the moment (GDI fills through the
  // pattern too); a system colour stands as a solid brush of its own for the one record.
  void RecordFill(TDC& dc, const RECT& r, HBRUSH brush, DWORD rop) override {
    const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    uint32_t temp = 0;
    // A small handle value is a system colour index plus one, not an object: 6 stands for index 5.
    // It must be caught before BrushFromHandle is asked about it.
    if (brush && v <= uintptr_t(COLOR_MENUBAR) + 1) {
      // This slot never enters FObjects, so Forget cannot release it; the end of this method has
      // to.
      temp = TakeSlot();
      FOut.Ints(EMR_CREATEBRUSHINDIRECT, {int32_t(temp), BS_SOLID, int32_t(GetSysColor(int(v - 1))), 0});
      FOut.Ints(EMR_SELECTOBJECT, {int32_t(temp)});
    } else if (TGdiBrush* b = brush ? BrushFromHandle(brush) : nullptr; b && b != dc.State.Brush) {
      RecordSelect(dc, b);
    } else {
      // The wanted brush is already selected, or there is none to select. Clearing the variable
      // also skips the restoring selection after the blit.
      brush = nullptr;
    }
    Blt(dc, EMR_BITBLT, r.left, r.top, Sat(int64_t(r.right) - r.left), Sat(int64_t(r.bottom) - r.top), rop, 0, 0, 0, 0,
        std::string(), 0, 0);
    // Puts the context's own brush back, so playback state matches dc.State again. This comes
    // before the deletion below, so the temporary brush is no longer selected when it is deleted.
    if (brush) RecordSelect(dc, dc.State.Brush);
    if (temp) {
      FOut.Ints(EMR_DELETEOBJECT, {int32_t(temp)});
      FSlots[temp] = false;
    }
  }

  void RecordText(TDC& dc, int x, int y, UINT options, const RECT* rect, const WCHAR* str, int count,
                  const int* advances, const RECT& bounds) override {
    if (count < 0 || (count > 0 && !str)) return;
    const RECTL device = DeviceBounds(dc, bounds);
    const uint32_t n = uint32_t(count);
    // With ETO_PDY every character has two distances, a horizontal and a vertical one, so 5
    // characters take 10 values.
    const size_t dxCount = advances ? size_t(n) * ((options & ETO_PDY) ? 2 : 1) : 0;
    // The fixed part is 68 bytes of payload after the 8 of type and size, hence 76. The string is
    // padded to a multiple of four: 3 characters take 6 bytes, rounded up to 8, and the distances
    // then start at 84.
    const uint32_t offString = 76, strBytes = uint32_t((size_t(n) * 2 + 3) & ~size_t(3));
    std::string s;
    PutRect(s, device);
    AppendLE32(s, uint32_t(dc.State.GraphicsMode));
    PutF32(s, 0);
    PutF32(s, 0);
    PutClampedI32(s, x);
    PutClampedI32(s, y);
    AppendLE32(s, n);
    AppendLE32(s, offString);
    AppendLE32(s, options);
    PutRect(s, rect ? RECTL{rect->left, rect->top, rect->right, rect->bottom} : RECTL{0, 0, -1, -1});
    AppendLE32(s, dxCount ? offString + strBytes : 0);
    for (uint32_t k = 0; k < n; ++k) AppendLE16(s, str[k]);
    // Pads the string with zeros up to where the distances were said to start. The payload lacks
    // the 8 leading bytes that offString counts, so they are taken off.
    s.resize(offString - 8 + strBytes, '\0');
    for (size_t k = 0; k < dxCount; ++k) PutClampedI32(s, advances[k]);
    FOut.Record(EMR_EXTTEXTOUTW, s);
    AddBounds(device);
  }

  void RecordBitmap(TDC& dc, const TBitmapCall& c) override {
    if (c.Source) {
      // What lies of the source rectangle on the source's pixels; the source position then
      // counts from that part's corner.
      const int64_t l = std::min<int64_t>(c.SrcX, int64_t(c.SrcX) + c.SrcW), r = std::max<int64_t>(c.SrcX, int64_t(c.SrcX) + c.SrcW);
      // A negative size runs backwards from the start, so the edges are put in order first: SrcY =
      // 10 with SrcH = -10 covers 0 to 10.
      const int64_t t = std::min<int64_t>(c.SrcY, int64_t(c.SrcY) + c.SrcH), b = std::max<int64_t>(c.SrcY, int64_t(c.SrcY) + c.SrcH);
      auto lim = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
      RECT part{lim(l), lim(t), lim(r), lim(b)};
      // Blending keeps the source's alpha bytes.
      const std::string dib = PackedDibOfImage(*c.Source, part, c.Type == EMR_ALPHABLEND);
      if (dib.empty()) return;
      DWORD type = c.Type;
      // A plain blit record has no room for a source size, so it serves only when both sizes
      // agree: 32 by 32 onto 32 by 32 stays EMR_BITBLT, onto 64 by 32 becomes EMR_STRETCHBLT.
      // Blending and transparent types keep their own.
      if (type == EMR_BITBLT || type == EMR_STRETCHBLT) type = c.SrcW == c.W && c.SrcH == c.H ? EMR_BITBLT : EMR_STRETCHBLT;
      // The source size keeps its sign, so mirroring survives: SrcX = 10 with SrcW = -10 and a
      // part starting at 0 gives a start of 10 and a width of -10. The 40 is the DIB header that
      // precedes the pixels.
      Blt(dc, type, c.X, c.Y, c.W, c.H, c.Rop, Sat(int64_t(c.SrcX) - part.left), Sat(int64_t(c.SrcY) - part.top), c.SrcW, c.SrcH, dib, 40,
          dc.State.BkColor);
      return;
    }
    if (!c.Info) return;
    const DWORD header = DibHeaderSize(c.Info, c.InfoBytes, c.Usage);
    if (!header) return;
    // Takes no more than the caller says it has, since the append below reads this many bytes from
    // c.Bits.
    const DWORD bits = std::min<DWORD>(DibImageSize(&c.Info->bmiHeader), c.BitsBytes);
    const RECTL device = DeviceBounds(dc, BoxOf(c.X, c.Y, c.W, c.H));
    std::string s;
    PutRect(s, device);
    for (int v : {c.X, c.Y, c.SrcX, c.SrcY, c.SrcW, c.SrcH}) PutClampedI32(s, v);
    // The header and colours start right after the 80 fixed bytes, 8 of type and size plus 72 of
    // payload, and the pixels follow them directly.
    AppendLE32(s, 80);
    AppendLE32(s, header);
    AppendLE32(s, 80 + header);
    AppendLE32(s, bits);
    AppendLE32(s, c.Usage);
    AppendLE32(s, c.Rop);
    PutClampedI32(s, c.W);
    PutClampedI32(s, c.H);
    s.append(reinterpret_cast<const char*>(c.Info), header);
    s.append(static_cast<const char*>(c.Bits), bits);
    FOut.Record(EMR_STRETCHDIBITS, s);
    AddBounds(device);
  }

  void RecordGradient(TDC& dc, const TRIVERTEX* v, ULONG nv, const void* mesh, ULONG count, ULONG mode) override {
    // A triangle names three vertices and a rectangle two, each by its index into the vertex
    // array.
    const size_t words = size_t(count) * (mode == GRADIENT_FILL_TRIANGLE ? 3 : 2);
    RECT box{v[0].x, v[0].y, v[0].x, v[0].y};
    for (ULONG k = 1; k < nv; ++k)
      box = RECT{std::min(box.left, v[k].x), std::min(box.top, v[k].y), std::max(box.right, v[k].x),
                 std::max(box.bottom, v[k].y)};
    const RECTL device = DeviceBounds(dc, box);
    std::string s;
    PutRect(s, device);
    for (uint32_t x : {uint32_t(nv), uint32_t(count), uint32_t(mode)}) AppendLE32(s, x);
    for (ULONG k = 0; k < nv; ++k) {
      PutClampedI32(s, v[k].x);
      PutClampedI32(s, v[k].y);
      for (COLOR16 c : {v[k].Red, v[k].Green, v[k].Blue, v[k].Alpha}) AppendLE16(s, c);
    }
    for (size_t k = 0; k < words; ++k) AppendLE32(s, static_cast<const ULONG*>(mesh)[k]);
    FOut.Record(EMR_GRADIENTFILL, s);
    AddBounds(device);
  }

  void RecordClipRegion(TDC&, const TRegionData* rgn, int mode) override {
    std::string s;
    // No region is written as a region size of 0 followed by the mode, with no region data after
    // it.
    if (!rgn) {
      AppendLE32(s, 0);
      AppendLE32(s, uint32_t(mode));
      FOut.Record(EMR_EXTSELECTCLIPRGN, s);
      return;
    }
    const std::vector<TRegionRect> rects = rgn->Rects();
    const TRegionRect box = rgn->Bounds();
    // The region data is a 32-byte header and 16 bytes for each rectangle, so two rectangles make
    // 64.
    AppendLE32(s, uint32_t(32 + rects.size() * 16));
    AppendLE32(s, uint32_t(mode));
    AppendLE32(s, 32);
    AppendLE32(s, 1);  // rectangles
    AppendLE32(s, uint32_t(rects.size()));
    AppendLE32(s, uint32_t(rects.size() * 16));
    PutRect(s, RECTL{box.Left, box.Top, box.Right, box.Bottom});
    for (const TRegionRect& r : rects) PutRect(s, RECTL{r.Left, r.Top, r.Right, r.Bottom});
    FOut.Record(EMR_EXTSELECTCLIPRGN, s);
  }

  // ---- the object table ------------------------------------------------------------------------

  void Forget(TGdiObject* obj) {
    // An object this recorder never used has no entry and leaves no record. Otherwise its index
    // becomes free for the next TakeSlot, which is why the deletion must be recorded at this point
    // in the stream.
    auto it = FObjects.find(obj);
    if (it == FObjects.end()) return;
    FOut.Ints(EMR_DELETEOBJECT, {int32_t(it->second)});
    FSlots[it->second] = false;
    FObjects.erase(it);
  }

  // The finished metafile.
  std::string Finish(TDC& dc) {
    TEmfHeaderInfo info;
    info.Device = {FResX, FResY};
    info.Millimetres = {GetDeviceCaps(HandleOf(dc), HORZSIZE), GetDeviceCaps(HandleOf(dc), VERTSIZE)};
    if (FHasBounds) info.Bounds = FBounds;
    if (FHasFrame) {
      info.Frame = FFrame;
    } else if (FHasBounds && FResX > 0 && FResY > 0) {
      // Without a frame of the caller's, the picture is what was drawn.
      const int64_t mx = int64_t(info.Millimetres.cx) * 100, my = int64_t(info.Millimetres.cy) * 100;
      // The frame is in hundredths of a millimetre. On a device 1000 pixels and 250 mm wide, mx is
      // 25000, so pixels 100 to 199 give 2500 to 5000. The bounds include their last pixel, hence
      // the one added at right and bottom.
      info.Frame = {LONG(FBounds.left * mx / FResX), LONG(FBounds.top * my / FResY),
                    LONG((int64_t(FBounds.right) + 1) * mx / FResX), LONG((int64_t(FBounds.bottom) + 1) * my / FResY)};
    }
    // FSlots never shrinks, so its size is the highest index ever used plus one, with entry 0
    // counted. The field has 16 bits, so it stops at 65535.
    info.Handles = uint16_t(std::min<size_t>(FSlots.size(), 0xFFFF));
    info.Description = FDescription;
    return FOut.Finish(info);
  }

 private:
  uint32_t TakeSlot() {
    // Finds the lowest free index from 1 up, so deleted objects' indexes are used again: with 1
    // and 3 taken the result is 2. Index 0 is never given out, which lets callers use 0 for
    // "none".
    size_t k = 1;
    while (k < FSlots.size() && FSlots[k]) ++k;
    if (k == FSlots.size()) FSlots.push_back(true);
    FSlots[k] = true;
    return uint32_t(k);
  }

  // The table index of an object, writing its creation record the first time; 0 for objects a
  // metafile does not hold.
  uint32_t ObjectIndex(TGdiObject* obj) {
    if (!obj) return 0;
    auto it = FObjects.find(obj);
    if (it != FObjects.end()) return it->second;
    std::string s;
    uint32_t type = 0;
    const uint32_t ih = TakeSlot();
    AppendLE32(s, ih);
    switch (obj->Kind) {
      case OBJ_PEN: {
        auto* p = static_cast<TGdiPen*>(obj);
        type = EMR_CREATEPEN;
        for (int32_t v : {p->Style, p->Width, 0, int32_t(p->Color)}) PutClampedI32(s, v);
        break;
      }
      case OBJ_BRUSH: {
        auto* b = static_cast<TGdiBrush*>(obj);
        if (b->Style == BS_PATTERN && b->Pattern && b->Mono) {
          // Its bits stand for the text and background colours of where it fills.
          const std::string dib = MonoDibOfImage(*b->Pattern);
          type = EMR_CREATEMONOBRUSH;
          // The DIB starts at 32, after 8 bytes of type and size, the index and these five values.
          // Its 48 bytes of header are 40 plus two colours of 4 bytes, so the bits start at 80.
          for (uint32_t v : {uint32_t(DIB_RGB_COLORS), 32u, 48u, 80u, uint32_t(dib.size() - 48)}) AppendLE32(s, v);
          s += dib;
        } else if (b->Style == BS_PATTERN && b->Pattern) {
          // An open-ended rectangle asks for the whole pattern. There is no colour table here, so
          // the bits follow the 40-byte header at 72.
          RECT whole{0, 0, INT32_MAX, INT32_MAX};
          const std::string dib = PackedDibOfImage(*b->Pattern, whole);
          type = EMR_CREATEDIBPATTERNBRUSHPT;
          AppendLE32(s, DIB_RGB_COLORS);
          AppendLE32(s, 32);
          AppendLE32(s, 40);
          AppendLE32(s, 72);
          AppendLE32(s, uint32_t(dib.size() - 40));
          s += dib;
        } else {
          type = EMR_CREATEBRUSHINDIRECT;
          for (int32_t v : {int32_t(b->Style), int32_t(b->Color), b->Hatch}) PutClampedI32(s, v);
        }
        break;
      }
      case OBJ_FONT: {
        type = EMR_EXTCREATEFONTINDIRECTW;
        const LOGFONTW& lf = static_cast<TGdiFont*>(obj)->LogFont;
        s.append(reinterpret_cast<const char*>(&lf), sizeof(lf));
        // The rest of an extended logical font: full name, style and script, all empty.
        s.resize(4 + 332, '\0');
        break;
      }
      // The slot was taken before the kind was known, so it is given back; otherwise it would stay
      // occupied with no object behind it.
      default: FSlots[ih] = false; return 0;
    }
    FOut.Record(type, s);
    // Entered only after the creation record is written, so later selections find the index and do
    // not create the object again.
    FObjects[obj] = ih;
    obj->Recorded = true;
    return ih;
  }

  // A blit record; without a DIB it is a pattern operation.
  void Blt(TDC& dc, DWORD type, int x, int y, int w, int h, DWORD rop, int sx, int sy, int sw, int sh,
           const std::string& dib, uint32_t headerBytes, COLORREF bk) {
    const RECTL device = DeviceBounds(dc, BoxOf(x, y, w, h));
    // Stretching, blending and transparent blits carry the source's size too.
    const bool sized = type != EMR_BITBLT;
    // The 100 bytes are 8 of type and size plus 92 of payload up to the bitmap offsets; the source
    // size adds 8. With a 40-byte header the pixels of a sized blit start at 148. Changing the
    // fields below means changing these numbers.
    const uint32_t fixed = sized ? 108 : 100;
    std::string s;
    PutRect(s, device);
    for (int v : {x, y, w, h}) PutClampedI32(s, v);
    AppendLE32(s, rop);
    PutClampedI32(s, sx);
    PutClampedI32(s, sy);
    for (float v : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) PutF32(s, v);
    AppendLE32(s, bk);
    AppendLE32(s, DIB_RGB_COLORS);
    AppendLE32(s, dib.empty() ? 0 : fixed);
    AppendLE32(s, dib.empty() ? 0 : headerBytes);
    AppendLE32(s, dib.empty() ? 0 : fixed + headerBytes);
    AppendLE32(s, dib.empty() ? 0 : uint32_t(dib.size() - headerBytes));
    if (sized) {
      PutClampedI32(s, sw);
      PutClampedI32(s, sh);
    }
    s += dib;
    FOut.Record(type, s);
    AddBounds(device);
  }

  // The device pixels of a logical rectangle (exclusive at right and bottom), inclusive.
  static RECTL DeviceBounds(TDC& dc, const RECT& r) {
    // All four corners are mapped, because under a rotation or a mirrored mapping any of them may
    // become the leftmost or topmost.
    double xs[4], ys[4];
    dc.MapPoint(r.left, r.top, xs[0], ys[0]);
    dc.MapPoint(r.right, r.top, xs[1], ys[1]);
    dc.MapPoint(r.left, r.bottom, xs[2], ys[2]);
    dc.MapPoint(r.right, r.bottom, xs[3], ys[3]);
    // Rounds to the nearest pixel and limits the result before the cast, as a double outside the
    // range of LONG has no defined conversion.
    auto lim = [](double v) { return LONG(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); };
    const LONG l = lim(*std::min_element(xs, xs + 4)), t = lim(*std::min_element(ys, ys + 4));
    const LONG rr = lim(*std::max_element(xs, xs + 4)), b = lim(*std::max_element(ys, ys + 4));
    // Turns exclusive edges into inclusive ones: 10 to 20 becomes 10 to 19. A rectangle that maps
    // to no width or height still counts as one pixel.
    return RECTL{l, t, std::max(l, rr - 1), std::max(t, b - 1)};
  }
  void AddLogicalBounds(TDC& dc, const RECT& r) {
    // Puts swapped edges in order before they are mapped.
    const RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
    AddBounds(DeviceBounds(dc, n));
  }
  void AddBounds(const RECTL& b) {
    FBounds = FHasBounds ? RECTL{std::min(FBounds.left, b.left), std::min(FBounds.top, b.top),
                                 std::max(FBounds.right, b.right), std::max(FBounds.bottom, b.bottom)}
                         : b;
    FHasBounds = true;
  }

  int FResX, FResY, FPpiX, FPpiY;
  std::u16string FDescription;
  RECTL FFrame{0, 0, 0, 0};
  bool FHasFrame = false;
  // Inclusive device pixels; the starting value is the empty rectangle and is replaced, not
  // widened, by the first AddBounds.
  RECTL FBounds{0, 0, -1, -1};
  bool FHasBounds = false;
  TEmfWriter FOut;
  // Keyed by address, so an object has to be forgotten before its memory is reused; a new object
  // at the same address would otherwise be selected under the old index.
  std::map<const TGdiObject*, uint32_t> FObjects;
  std::vector<bool> FSlots{true};  // index 0 stands for the metafile itself
};

}  // namespace

// One object may have been used in several recordings at once, each with its own index, so every
// live recorder is asked.
void ForgetRecordedObject(TGdiObject* obj) {
  std::lock_guard<std::mutex> g(RecordersLock());
  for (TMetafileRecorder* r : Recorders()) r->Forget(obj);
}

HDC CreateEnhMetaFileW(HDC ref, const WCHAR* fileName, const RECT* frame, const WCHAR* description) {
  if (fileName) return nullptr;  // recordings are kept in memory
  int resX = 0, resY = 0, ppiX = 96, ppiY = 96;
  if (ref) {
    if (!DCFromHandle(ref)) return nullptr;
    resX = GetDeviceCaps(ref, HORZRES);
    resY = GetDeviceCaps(ref, VERTRES);
    ppiX = GetDeviceCaps(ref, LOGPIXELSX);
    ppiY = GetDeviceCaps(ref, LOGPIXELSY);
  } else {
    // Without a reference device the screen gives the resolution, while the pixels per inch keep
    // their 96.
    HDC screen = GetDC(nullptr);
    resX = GetDeviceCaps(screen, HORZRES);
    resY = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
  }
  // The description is two strings, each ended by a null, and a null after them.
  std::u16string desc;
  if (description) {
    size_t n = 0;
    constexpr size_t kLimit = 1 << 16;
    while (n + 1 < kLimit && !(description[n] == 0 && description[n + 1] == 0)) ++n;
    // Copies both closing nulls too: "App", null, "Pic", null, null stops at n = 7 and copies 9
    // characters. If no double null turns up within 65536 characters, the description stays empty.
    if (n + 1 < kLimit) desc.assign(description, description + n + 2);
  }
  return CreateDCOnBackend(OBJ_ENHMETADC, std::make_unique<TMetafileRecorder>(resX, resY, ppiX, ppiY, frame, std::move(desc)));
}

HENHMETAFILE CloseEnhMetaFile(HDC h) {
  TDC* dc = DCFromHandle(h);
  // The cast below relies on this check, because only a context of this kind has a recorder behind
  // it.
  if (!dc || dc->Kind != OBJ_ENHMETADC) return nullptr;
  // The bytes must be built before DeleteDC, since Finish still asks the context for its size in
  // millimetres and the recorder belongs to that context. Afterwards h is no longer valid, whether
  // or not a metafile comes back.
  const std::string bytes = static_cast<TMetafileRecorder*>(dc->Backend.get())->Finish(*dc);
  DeleteDC(h);
  return SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
}
