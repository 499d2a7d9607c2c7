// Inside the GDI layer: the objects behind the handles, the state of a device context and its
// back-end. Platform code (the drawing in qt/, the text units) uses this header; the engine does
// not. Qt classes are only named here, never included.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include <string>

#include "GdiRegion.h"
#include "WinGdi.h"

struct BITMAPINFO;

class QPainter;
class QImage;
class QPaintDevice;
class QPdfWriter;

// Every handle points at one of these. Objects selected into a device context (or kept in one of
// its saved levels) are counted, so that DeleteObject of a selected object only marks it and the
// object is freed once nothing refers to it any more.
struct TGdiObject {
  explicit TGdiObject(DWORD kind) : Kind(kind) {}
  virtual ~TGdiObject();
  DWORD Kind;
  int Refs = 0;
  bool DeletePending = false;
  bool Stock = false;
  // A metafile recording holds a slot of its object table for this object; freeing it tells the
  // recordings (ForgetRecordedObject), which write the deletion.
  bool Recorded = false;
};

struct TGdiPen : TGdiObject {
  TGdiPen() : TGdiObject(OBJ_PEN) {}
  int Style = PS_SOLID;
  int Width = 0;  // logical units; 0 and 1 draw one device pixel
  COLORREF Color = 0;
  bool DCColor = false;  // DC_PEN: the colour comes from the device context
};

struct TGdiBitmap;

struct TGdiBrush : TGdiObject {
  TGdiBrush();
  ~TGdiBrush() override;
  UINT Style = BS_SOLID;
  COLORREF Color = 0;
  int Hatch = 0;
  bool DCColor = false;  // DC_BRUSH
  std::unique_ptr<QImage> Pattern;  // BS_PATTERN
  HBITMAP PatternBitmap = nullptr;  // the bitmap a pattern brush was made from (its record names it)
  // A pattern of one bit per pixel draws its 0 bits in the text colour and its 1 bits in the
  // background colour of the context it fills on.
  bool Mono = false;
};

// The logical font. Realization (matching, metrics, glyphs) belongs to the text units, which may
// attach their own data through Realized.
struct TGdiFontRealization {
  virtual ~TGdiFontRealization();
};
struct TGdiFont : TGdiObject {
  TGdiFont() : TGdiObject(OBJ_FONT) {}
  LOGFONTW LogFont{};
  std::unique_ptr<TGdiFontRealization> Realized;
};

struct TGdiRegion : TGdiObject {
  TGdiRegion() : TGdiObject(OBJ_REGION) {}
  TRegionData Data;
};

class TDC;

// A bitmap of 1, 4 or 8 bits per pixel keeps its pixels as palette indexes in DIB rows (the
// bytes its scan lines hand out) beside the image that drawing uses; whichever side changed
// last brings the other up to date when that is next used.
struct TIndexedPixels {
  int Bits = 8;                   // 1, 4 or 8
  std::vector<uint32_t> Palette;  // 0xFFRRGGBB
  std::vector<uint8_t> Rows;      // top row first, Stride bytes each, pixels from the high bits
  size_t Stride = 0;
  bool IndexesNewer = false;  // changed through scan lines: the image follows
  bool ImageNewer = false;    // drawn on: the indexes follow
};

struct TGdiBitmap : TGdiObject {
  TGdiBitmap();
  ~TGdiBitmap() override;
  int BitsPerPixel = 32;
  // Made by CreateBitmap or CreateCompatibleBitmap: a bitmap of the device, whose bits the caller
  // never sees (GetObject reports none) and which only a context of its own depth takes. The
  // others (the component framework's, those made from DIBs) are DIB sections.
  bool DeviceDependent = false;
  std::unique_ptr<QImage> Image;  // Format_Mono, BGR888, RGB32 or ARGB32_Premultiplied
  std::unique_ptr<TIndexedPixels> Indexed;
  TDC* SelectedInto = nullptr;
};

// The image from the indexes when they changed (before the image is read or drawn on).
void SyncBitmapImage(TGdiBitmap* bmp);
// The indexes from the image when it was drawn on (the image's painter must have ended).
void SyncBitmapIndexes(TGdiBitmap* bmp);
// Gives a bitmap indexed pixels of 1, 4 or 8 bits taken from its image, with the palette given
// or, when that is empty, the default palette of that depth.
void MakeBitmapIndexed(TGdiBitmap* bmp, int bits, std::vector<uint32_t> palette);

// A 2-D affine matrix in the row-vector convention of XFORM: (x, y) -> (x*m11 + y*m21 + dx,
// x*m12 + y*m22 + dy).
struct TDCMatrix {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
  // This matrix applied first, then b.
  TDCMatrix Then(const TDCMatrix& b) const;
  bool Invert(TDCMatrix& out) const;
  void Map(double x, double y, double& ox, double& oy) const {
    ox = x * M11 + y * M21 + Dx;
    oy = x * M12 + y * M22 + Dy;
  }
  // No rotation or shear: rectangles stay rectangles.
  bool AxisAligned() const { return M12 == 0 && M21 == 0; }
  bool operator==(const TDCMatrix&) const = default;
};

struct TPathFigure {
  std::vector<TRegionPointF> Points;  // device coordinates
  bool Closed = false;
};

// One level of the device-context state; SaveDC pushes a copy.
struct TDCState {
  TGdiPen* Pen = nullptr;
  TGdiBrush* Brush = nullptr;
  TGdiFont* Font = nullptr;
  TGdiBitmap* Bitmap = nullptr;  // memory contexts
  COLORREF TextColor = 0;
  COLORREF BkColor = 0xFFFFFF;
  int BkMode = OPAQUE;
  UINT TextAlign = TA_LEFT | TA_TOP;
  int CharExtra = 0;
  int Rop2 = R2_COPYPEN;
  int StretchMode = BLACKONWHITE;
  int PolyFillMode = ALTERNATE;
  int ArcDirection = AD_COUNTERCLOCKWISE;
  COLORREF DCPenColor = 0;
  COLORREF DCBrushColor = 0xFFFFFF;
  POINT CurPos{0, 0};
  POINT BrushOrg{0, 0};
  int MapMode = MM_TEXT;
  POINT WindowOrg{0, 0}, ViewportOrg{0, 0};
  SIZE WindowExt{1, 1}, ViewportExt{1, 1};
  int GraphicsMode = GM_COMPATIBLE;
  TDCMatrix World;
  bool HasClip = false;
  TRegionData Clip;  // device space
  HPALETTE Palette = nullptr;  // the selected logical palette; nullptr: the default one
};

enum class TDCKind { Screen, Memory, Pdf, Measure, Window, Printer, Metafile };

// A bitmap call as a recording hears it: the destination and source rectangles in the caller's
// logical terms, and the pixels, either a context's image (blits; nullptr for pattern-only
// operations) or the caller's DIB (the DIB calls).
struct TBitmapCall {
  // EMR_BITBLT or EMR_STRETCHBLT, EMR_ALPHABLEND, EMR_TRANSPARENTBLT, EMR_STRETCHDIBITS
  DWORD Type = 0;
  int X = 0, Y = 0, W = 0, H = 0;
  int SrcX = 0, SrcY = 0, SrcW = 0, SrcH = 0;  // SrcX, SrcY count from the top of the source
  DWORD Rop = 0;  // the blend function's four bytes, or the transparent colour
  const QImage* Source = nullptr;  // device pixels of the source context
  const BITMAPINFO* Info = nullptr;
  DWORD InfoBytes = 0;
  const void* Bits = nullptr;
  DWORD BitsBytes = 0;
  UINT Usage = 0;
};

// What a device context draws on. Back-ends live in qt/; a measuring-only back-end has no
// painter, so drawing there does nothing and succeeds.
class TDCBackend {
 public:
  virtual ~TDCBackend();
  virtual TDCKind Kind() const = 0;
  // The painter to draw with, begun on demand; nullptr when the back-end does not draw.
  virtual QPainter* Painter() = 0;
  // Ends painting so that the target's pixels can be read or replaced.
  virtual void Flush() {}
  // The raster image behind the context, when there is one.
  virtual QImage* Image() { return nullptr; }
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual int PixelsPerInchX() const { return 96; }
  virtual int PixelsPerInchY() const { return 96; }
  virtual int BitsPerPixel() const { return 32; }
  // Bitwise raster operations (XOR, NOT) are exact only on raster targets.
  virtual bool SupportsRasterOps() const { return false; }
  // Printers and PDF pages: the physical page and its unprintable offsets, in device pixels.
  virtual int PhysicalWidth() const { return Width(); }
  virtual int PhysicalHeight() const { return Height(); }
  virtual int PhysicalOffsetX() const { return 0; }
  virtual int PhysicalOffsetY() const { return 0; }
  // Counts painters begun, so that a context knows when its clip must be given again.
  int PainterGeneration = 0;
  // The clip the painter holds and for which context and painter it was given: a context whose
  // other state changed (a font, a colour) does not make the painter's region again.
  const TDC* ClipGivenFor = nullptr;
  int ClipGivenInGeneration = -1;
  bool ClipGivenHasClip = false;
  TRegionData ClipGiven;

  // Recording. A metafile back-end hears every call in the caller's logical terms as it is made
  // (before the context's own state changes); the drawing back-ends ignore them. One hook for
  // each kind of call, so that the GDI functions never ask what they draw on.
  // A state record of whole numbers: attributes, mapping, save levels, clip rectangles, path
  // brackets and uses.
  virtual void RecordState(TDC&, DWORD /*type*/, std::initializer_list<int32_t> /*params*/) {}
  // A world transform set (mode 0) or combined (MWT_xxx).
  virtual void RecordTransform(TDC&, const XFORM&, DWORD /*mode*/) {}
  // An object selected into the context.
  virtual void RecordSelect(TDC&, TGdiObject*) {}
  // A shape or line of whole-number parameters that draws within a logical rectangle.
  virtual void RecordShape(TDC&, DWORD /*type*/, const RECT& /*bounds*/, std::initializer_list<int32_t> /*params*/) {}
  // Polylines and polygons (EMR_POLYLINE, EMR_POLYGON, EMR_POLYPOLYLINE, EMR_POLYPOLYGON).
  virtual void RecordPoly(TDC&, DWORD /*type*/, const POINT*, const int* /*counts*/, int /*polys*/) {}
  // A rectangle filled with a brush (nullptr: the selected one; or a system colour index + 1)
  // through a pattern raster operation: FillRect, FrameRect, FillRgn, InvertRect, PatBlt.
  virtual void RecordFill(TDC&, const RECT&, HBRUSH, DWORD /*rop*/) {}
  // Text with the advance of every unit (pairs with ETO_PDY), text left as text; bounds is the
  // logical box of the run.
  virtual void RecordText(TDC&, int /*x*/, int /*y*/, UINT /*options*/, const RECT*, const WCHAR*, int /*count*/,
                          const int* /*advances*/, const RECT& /*bounds*/) {}
  virtual void RecordBitmap(TDC&, const TBitmapCall&) {}
  // A clip region in device space combined by mode (nullptr with RGN_COPY: no clip).
  virtual void RecordClipRegion(TDC&, const TRegionData*, int /*mode*/) {}
  // A gradient fill with its vertices and rectangles or triangles (logical coordinates).
  virtual void RecordGradient(TDC&, const TRIVERTEX*, ULONG /*vertexCount*/, const void* /*mesh*/, ULONG /*count*/,
                              ULONG /*mode*/) {}
};

class TDC : public TGdiObject {
 public:
  TDC(DWORD kind, std::unique_ptr<TDCBackend> backend);
  ~TDC() override;

  TDCState State;
  std::vector<TDCState> Saved;  // level n is Saved[n-1]
  std::unique_ptr<TDCBackend> Backend;
  bool InPath = false;     // between BeginPath and EndPath: shapes are recorded
  bool PathReady = false;  // EndPath done, the path waits for its stroke or fill
  std::vector<TPathFigure> Path;
  bool FigureOpen = false;  // LineTo inside a path continues the last figure
  // The path as it stood at each save level: RestoreDC brings it back.
  struct TSavedPath {
    bool InPath, PathReady, FigureOpen;
    std::vector<TPathFigure> Path;
  };
  std::vector<TSavedPath> SavedPaths;  // parallel to Saved
  // The painter's clip must be set again before the next drawing.
  bool PainterDirty = true;
  int SeenGeneration = -1;
  // A memory context reports the resolution of the device it was made compatible with.
  int MemoryPpiX = 96, MemoryPpiY = 96;
  // ... and the size in pixels of that device (GetDeviceCaps answers with it).
  int DeviceWidth = 0, DeviceHeight = 0;
  // ... and the bits per pixel of that device (the bitmaps of the device it takes).
  int DeviceBits = 32;
  // ... and whether that device is the screen (GetDeviceCaps then answers the screen's depth).
  bool DeviceIsScreen = true;

  // Logical to device: the world transform (advanced mode) followed by the page transform.
  TDCMatrix LogicalToDevice() const;
  TDCMatrix PageTransform() const;
  void MapPoint(double x, double y, double& dx, double& dy) const;
  POINT MapPointRound(int x, int y) const;
  // A logical rectangle in device pixels when the mapping keeps it a rectangle; false otherwise.
  bool MapRect(int l, int t, int r, int b, RECT& out) const;
  // Device width of a logical pen width (at least 1).
  int DevicePenWidth(int logicalWidth) const;
  void SetClip(const TRegionData* clip);  // nullptr: no clipping
  // Replaces the selected bitmap of a memory context (the back-end follows it).
  void AttachBitmap(TGdiBitmap* bmp);
};

// Combines a device-space region into the clip as ExtSelectClipRgn does (nullptr with RGN_COPY:
// no clip), without recording it; the region kind or ERROR.
int DCSelectClip(TDC* dc, const TRegionData* rgn, int mode);
// A recorded object is being freed: every recording drops it from its table.
void ForgetRecordedObject(TGdiObject* obj);
// The stock index of a stock object, -1 for others.
int StockIndexOf(const TGdiObject* obj);
// A bottom-up DIB (header and bits) of the part of an image that lies in part (which is cut to
// the image): what a recording keeps of a blit's source; 24 bits per pixel, or 32 with the
// image's alpha bytes as they stand. Empty when no pixel of the image lies there.
std::string PackedDibOfImage(const QImage& img, RECT& part, bool withAlpha = false);
// Decodes a DIB (header, masks and colour table in infoBytes, bits in bitsBytes, each size
// checked) into 32-bit pixels: blue, green, red and the file's fourth byte for 32-bit DIBs (the
// alpha field of bit-field DIBs that have one, 0xFF otherwise), rows from the top. A null image
// for data that is not a DIB we read.
QImage DecodeDib(const BITMAPINFO* info, size_t infoBytes, const void* bits, size_t bitsBytes, UINT usage);
// A bottom-up DIB of one bit per pixel (header, a table of black and white, bits) of an image
// of black and white pixels: light pixels are 1 bits.
std::string MonoDibOfImage(const QImage& img);

// Handle checks: nullptr for a handle that is not a live object of that kind.
TDC* DCFromHandle(HDC dc);
TGdiObject* GdiObjectFromHandle(HGDIOBJ obj);
TGdiRegion* RegionFromHandle(HRGN rgn);
TGdiBitmap* BitmapFromHandle(HBITMAP bmp);
TGdiBrush* BrushFromHandle(HBRUSH brush);
TGdiPen* PenFromHandle(HPEN pen);
TGdiFont* FontFromHandle(HFONT font);

// Makes an object a live handle (the registry owns it until DeleteObject).
HGDIOBJ RegisterGdiObject(TGdiObject* obj);

// Selected-object reference counting.
void GdiAddRef(TGdiObject* obj);
void GdiRelease(TGdiObject* obj);

// Creation of contexts over back-ends; the factories of the back-ends are in qt/.
HDC CreateDCOnBackend(DWORD kind, std::unique_ptr<TDCBackend> backend);
// image not owned; ppi: the resolution reported (a memory context reports its device's).
// bitmap: the bitmap object behind a memory context's image, whose indexed pixels drawing keeps
// in step.
std::unique_ptr<TDCBackend> CreateRasterBackend(QImage* image, TDCKind kind, int ppiX = 96, int ppiY = 96,
                                                TGdiBitmap* bitmap = nullptr);
std::unique_ptr<TDCBackend> CreateMeasureBackend(int ppiX, int ppiY);
std::unique_ptr<TDCBackend> CreateScreenBackend();
// The PDF back-end draws on one page of the writer (not owned); ppi is the writer's resolution.
std::unique_ptr<TDCBackend> CreatePdfBackend(QPdfWriter* writer);

// A device context drawing into a PDF page, and one that only measures.
HDC CreatePdfDC(QPdfWriter* writer);
HDC CreateMeasureDC(int ppiX, int ppiY);
// An information context of a printer: it draws nothing and answers GetDeviceCaps as the printer
// does (printable size, resolution, physical page and its unprintable offsets, device pixels).
HDC CreatePrinterInfoDC(int ppiX, int ppiY, int width, int height, int physicalWidth, int physicalHeight,
                        int offsetX, int offsetY);

// The stock font is the text units' business; they register it here at start-up, and new
// contexts select it.
void SetStockFont(int index, HFONT font);

// Bitmap images (qt/): allocation in the bitmap formats above.
// bitsPerPixel: 1 (kept as RGB32 internally, since painters cannot draw on 1-bit images), 24
// (BGR888: the byte order of 24-bit scan lines), 32 (premultiplied ARGB: B, G, R, A bytes) or 0
// (device format: RGB32, alpha ignored). nullptr for sizes out of range.
std::unique_ptr<QImage> NewBitmapImage(int w, int h, int bitsPerPixel);
// The painter of a context, prepared for device-space drawing (clip given, no transform,
// aliased); nullptr when the context does not draw. Text drawing uses it too.
QPainter* DCPreparePainter(TDC* dc);
// Gives the painter the context's clip region (device space), or no clip at all.
void DCApplyClip(QPainter* p, const TDC& dc);
// A bitmap's pixels are about to be read or changed directly: the context it is selected into
// ends painting first.
void FlushBitmap(TGdiBitmap* bmp);
// The colour bytes of a 32-bit image as they stand, alpha dropped (an opaque RGB32 copy). The
// bytes of 32-bit bitmaps are the caller's (often with alpha bytes of zero); read as premultiplied
// colour they would turn black. Other formats are returned as they are.
QImage OpaqueImageCopy(const QImage& img);
// The one stock bitmap: 1 x 1 monochrome, what a new memory context holds and what a bitmap of
// no size is.
TGdiBitmap* GdiStockBitmap();
// A bitmap object with a new image (not yet a handle); nullptr for sizes out of range.
TGdiBitmap* NewGdiBitmap(int w, int h, int bitsPerPixel);
// BITMAP record of a bitmap object (GetObject); the size needed when out is nullptr.
int GetBitmapInfo(TGdiBitmap* bmp, int size, void* out);
