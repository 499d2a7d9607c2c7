// The drawing objects of the component framework over our device contexts: colours, pens,
// brushes, the logical font, the canvas and the bitmap picture.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Persistent.h"
#include "System.h"
#include "Types.h"
#include "WinGdi.h"

class TStream;

// ---------------------------------------------------------------------------------------------
// Colours: 0x00BBGGRR, or a system colour (0xFF000000 | COLOR_xxx), or one of the two specials.

constexpr TColor TColorOf(uint32_t v) { return static_cast<TColor>(v); }
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clLtGray = 0xC0C0C0, clDkGray = 0x808080, clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6,
                 clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
constexpr TColor clSystemColor = TColorOf(0xFF000000);
constexpr TColor clScrollBar = TColorOf(0xFF000000 | COLOR_SCROLLBAR),
                 clBackground = TColorOf(0xFF000000 | COLOR_BACKGROUND),
                 clActiveCaption = TColorOf(0xFF000000 | COLOR_ACTIVECAPTION),
                 clInactiveCaption = TColorOf(0xFF000000 | COLOR_INACTIVECAPTION),
                 clMenu = TColorOf(0xFF000000 | COLOR_MENU), clWindow = TColorOf(0xFF000000 | COLOR_WINDOW),
                 clWindowFrame = TColorOf(0xFF000000 | COLOR_WINDOWFRAME),
                 clMenuText = TColorOf(0xFF000000 | COLOR_MENUTEXT),
                 clWindowText = TColorOf(0xFF000000 | COLOR_WINDOWTEXT),
                 clCaptionText = TColorOf(0xFF000000 | COLOR_CAPTIONTEXT),
                 clActiveBorder = TColorOf(0xFF000000 | COLOR_ACTIVEBORDER),
                 clInactiveBorder = TColorOf(0xFF000000 | COLOR_INACTIVEBORDER),
                 clAppWorkSpace = TColorOf(0xFF000000 | COLOR_APPWORKSPACE),
                 clHighlight = TColorOf(0xFF000000 | COLOR_HIGHLIGHT),
                 clHighlightText = TColorOf(0xFF000000 | COLOR_HIGHLIGHTTEXT),
                 clBtnFace = TColorOf(0xFF000000 | COLOR_BTNFACE),
                 clBtnShadow = TColorOf(0xFF000000 | COLOR_BTNSHADOW),
                 clGrayText = TColorOf(0xFF000000 | COLOR_GRAYTEXT),
                 clBtnText = TColorOf(0xFF000000 | COLOR_BTNTEXT),
                 clInactiveCaptionText = TColorOf(0xFF000000 | COLOR_INACTIVECAPTIONTEXT),
                 clBtnHighlight = TColorOf(0xFF000000 | COLOR_BTNHIGHLIGHT),
                 cl3DDkShadow = TColorOf(0xFF000000 | COLOR_3DDKSHADOW),
                 cl3DLight = TColorOf(0xFF000000 | COLOR_3DLIGHT),
                 clInfoText = TColorOf(0xFF000000 | COLOR_INFOTEXT),
                 clInfoBk = TColorOf(0xFF000000 | COLOR_INFOBK),
                 clHotLight = TColorOf(0xFF000000 | COLOR_HOTLIGHT),
                 clGradientActiveCaption = TColorOf(0xFF000000 | COLOR_GRADIENTACTIVECAPTION),
                 clGradientInactiveCaption = TColorOf(0xFF000000 | COLOR_GRADIENTINACTIVECAPTION),
                 clMenuHighlight = TColorOf(0xFF000000 | COLOR_MENUHILIGHT),
                 clMenuBar = TColorOf(0xFF000000 | COLOR_MENUBAR);

// The RGB value of a colour: system colours resolved through the system colour table; clNone and
// clDefault resolve to black.
Cardinal ColorToRGB(TColor color);

using TNotifyEvent = std::function<void(TObject* sender)>;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen, pmMaskNotPen,
  pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural };
using TFontCharset = Byte;
using TFontName = UnicodeString;
using TCopyMode = Cardinal;
constexpr TCopyMode cmBlackness = BLACKNESS, cmDstInvert = DSTINVERT, cmMergeCopy = MERGECOPY,
                    cmMergePaint = MERGEPAINT, cmNotSrcCopy = NOTSRCCOPY, cmNotSrcErase = NOTSRCERASE,
                    cmPatCopy = PATCOPY, cmPatInvert = PATINVERT, cmPatPaint = PATPAINT, cmSrcAnd = SRCAND,
                    cmSrcCopy = SRCCOPY, cmSrcErase = SRCERASE, cmSrcInvert = SRCINVERT, cmSrcPaint = SRCPAINT,
                    cmWhiteness = WHITENESS;
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };
enum TTransparentMode { tmAuto, tmFixed };

// The binary raster operation of a pen mode.
int PenModeToRop2(TPenMode mode);

// ---------------------------------------------------------------------------------------------

// Persistent, as the framework's are: a style can publish a font of its own (a list level's
// marker font) and streams write it as a sub-object.
class TGraphicsObject : public TPersistent {
  RV_DECLARE_CLASS(TGraphicsObject)
 public:
  TNotifyEvent OnChange;

 protected:
  void Changed();
};

// A pen; its handle is made on demand and made again after a change.
class TPen : public TGraphicsObject {
  RV_DECLARE_CLASS(TPen)
 public:
  TPen();
  ~TPen() override;
  using TPersistent::Assign;
  void Assign(const TPen& source);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor v);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer v);
  TPenStyle GetStyle() const { return FStyle; }
  void SetStyle(TPenStyle v);
  TPenMode GetMode() const { return FMode; }
  void SetMode(TPenMode v);
  HPEN GetHandle();

 private:
  void FreeHandle();
  TColor FColor = clBlack;
  Integer FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
  HPEN FHandle = nullptr;
};

class TBrush : public TGraphicsObject {
  RV_DECLARE_CLASS(TBrush)
 public:
  TBrush();
  ~TBrush() override;
  using TPersistent::Assign;
  void Assign(const TBrush& source);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor v);
  TBrushStyle GetStyle() const { return FStyle; }
  void SetStyle(TBrushStyle v);
  HBRUSH GetHandle();

 private:
  void FreeHandle();
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  HBRUSH FHandle = nullptr;
};

// The logical font: its properties and a font handle made from them. Matching, metrics and text
// output belong to the text units.
class TFont : public TGraphicsObject {
  RV_DECLARE_CLASS(TFont)
  RV_DECLARE_PUBLISHED
 public:
  TFont();
  ~TFont() override;
  void Assign(const TFont& source);
  // From another font; other sources as TPersistent does.
  void Assign(TPersistent* source) override;
  const TFontName& GetName() const { return FName; }
  void SetName(const TFontName& v);
  // Points at PixelsPerInch; kept through the height.
  Integer GetSize() const;
  void SetSize(Integer v);
  // Pixels (negative: character height without internal leading).
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer v);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor v);
  TFontStyles GetStyle() const { return FStyle; }
  void SetStyle(TFontStyles v);
  TFontCharset GetCharset() const { return FCharset; }
  void SetCharset(TFontCharset v);
  TFontPitch GetPitch() const { return FPitch; }
  void SetPitch(TFontPitch v);
  TFontQuality GetQuality() const { return FQuality; }
  void SetQuality(TFontQuality v);
  Integer GetOrientation() const { return FOrientation; }  // tenths of a degree
  void SetOrientation(Integer v);
  // The resolution the size is given for; changing it keeps the point size.
  Integer GetPixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer v);
  LOGFONTW GetLogFont() const;
  HFONT GetHandle();
  // Takes over a font handle (the font owns it from now on) and reads its properties.
  void SetHandle(HFONT h);

 private:
  void FreeHandle();
  TFontName FName = u"Tahoma";
  Integer FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  TFontQuality FQuality = fqDefault;
  Integer FOrientation = 0;
  Integer FPixelsPerInch = 96;
  HFONT FHandle = nullptr;
};

class TGraphic;

// A canvas draws through a device context with its own pen, brush and font, which it selects
// into the context before each drawing call that needs them.
class TCanvas : public TObject {
  RV_DECLARE_CLASS(TCanvas)
 public:
  TCanvas();
  ~TCanvas() override;

  HDC GetHandle();  // made on demand by CreateHandle
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return FHandle != nullptr; }
  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }
  TFont* Font() const { return FFont.get(); }
  TCopyMode GetCopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode v) { FCopyMode = v; }
  TPoint GetPenPos();
  void SetPenPos(const TPoint& p) { MoveTo(p.X, p.Y); }
  TRect GetClipRect();
  TColor GetPixel(Integer x, Integer y);
  void SetPixel(Integer x, Integer y, TColor c);
  // The resolution of the canvas font (the font's PixelsPerInch).
  Integer GetPixelsPerInch() const;
  void SetPixelsPerInch(Integer v);

  void MoveTo(Integer x, Integer y);
  void LineTo(Integer x, Integer y);
  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3);
  void Ellipse(Integer x1, Integer y1, Integer x2, Integer y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void DrawFocusRect(const TRect& r);
  void Polygon(const std::vector<TPoint>& points);
  void Polyline(const std::vector<TPoint>& points);
  void Arc(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4);
  void Pie(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4);
  void Chord(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4, Integer y4);
  void Draw(Integer x, Integer y, TGraphic* graphic);
  void StretchDraw(const TRect& r, TGraphic* graphic);
  // Copies a rectangle of another canvas with this canvas's copy mode.
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
  // Forgets which objects are selected, so that they are selected again before the next use.
  void Refresh();

  // Text through the canvas font; defined by the text units.
  void TextOut(Integer x, Integer y, const UnicodeString& text);
  void TextRect(const TRect& r, Integer x, Integer y, const UnicodeString& text);
  TSize TextExtent(const UnicodeString& text);
  Integer TextWidth(const UnicodeString& text);
  Integer TextHeight(const UnicodeString& text);

  void Lock();
  void Unlock();
  bool TryLock();
  Integer LockCount() const { return FLockCount; }

  TNotifyEvent OnChange, OnChanging;

  // Selects the canvas objects into the context where they changed; the text units call it
  // with font = true before text output.
  void RequiredState(bool pen, bool brush, bool font);

 protected:
  virtual void CreateHandle();
  // Selects the stock objects back, so that the canvas's own handles can be freed.
  void DeselectHandles();
  void Changing();
  void Changed();

 private:
  HDC FHandle = nullptr;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TFont> FFont;
  TCopyMode FCopyMode = cmSrcCopy;
  bool FPenValid = false, FBrushValid = false, FFontValid = false;
  std::recursive_mutex FLock;
  Integer FLockCount = 0;
};

// ---------------------------------------------------------------------------------------------
// Pictures

class TGraphic : public TObject {
  RV_DECLARE_CLASS(TGraphic)
 public:
  TGraphic();
  ~TGraphic() override;
  virtual bool GetEmpty() const = 0;
  virtual Integer GetWidth() const = 0;
  virtual Integer GetHeight() const = 0;
  virtual void SetWidth(Integer v) = 0;
  virtual void SetHeight(Integer v) = 0;
  virtual void SetSize(Integer w, Integer h) {
    SetWidth(w);
    SetHeight(h);
  }
  virtual bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool v);
  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void SaveToStream(TStream* stream) = 0;
  // Raises EFOpenError/EFCreateError for files that cannot be opened, and what the stream
  // operations raise.
  void LoadFromFile(const UnicodeString& fileName);
  void SaveToFile(const UnicodeString& fileName);
  // Copies another picture: the same class, or a class whose AssignTo knows this one; other
  // pairs raise EConvertError "Cannot assign a %s to a %s".
  virtual void Assign(const TGraphic* source);
  bool GetModified() const { return FModified; }
  void SetModified(bool v);
  TNotifyEvent OnChange;

  // Draws the picture into the rectangle of a canvas (used by TCanvas::Draw and StretchDraw).
  virtual void Draw(TCanvas* canvas, const TRect& r) = 0;

  // A palette offered to the picture; true-colour pictures do not keep it (GetPalette then
  // answers another handle, and the caller deletes its own).
  virtual void SetPalette(HPALETTE) {}
  virtual HPALETTE GetPalette() const { return nullptr; }

  // Copies this picture into dest when this class knows how to make dest's class from it;
  // false when it does not (the caller then raises the assignment error).
  virtual bool AssignTo(TGraphic* dest) const;

  // The bytes that the last LoadFromStream read, kept to be written back unchanged (so that a
  // document saved twice does not re-encode its pictures); empty after any change.
  const std::string& OriginalBytes() const { return FOriginal; }

 protected:
  virtual void Changed();
  // Takes the bytes just loaded as the picture's saved form.
  void KeepOriginal(std::string bytes) { FOriginal = std::move(bytes); }
  void DropOriginal() { FOriginal.clear(); }
  void CopyOriginal(const TGraphic* source) { FOriginal = source->FOriginal; }
  // Writes the kept bytes; false when there are none.
  bool WriteOriginal(TStream* stream) const;
  bool FTransparent = false;
  bool FModified = false;

 private:
  std::string FOriginal;
};

using TGraphicClass = TClass;

struct TGdiBitmap;
class TBitmapCanvas;

// A bitmap picture with its own canvas; 24-bit scan lines hold B, G, R bytes, 32-bit scan lines
// B, G, R, A (premultiplied). The device format is 32-bit with the alpha byte ignored.
class TBitmap : public TGraphic {
  RV_DECLARE_CLASS(TBitmap)
 public:
  TBitmap();
  TBitmap(Integer w, Integer h);
  ~TBitmap() override;
  bool GetEmpty() const override;
  Integer GetWidth() const override { return FWidth; }
  Integer GetHeight() const override { return FHeight; }
  void SetWidth(Integer v) override { SetSize(v, FHeight); }
  void SetHeight(Integer v) override { SetSize(FWidth, v); }
  void SetSize(Integer w, Integer h) override;
  TPixelFormat GetPixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat v);
  TAlphaFormat GetAlphaFormat() const { return FAlphaFormat; }
  void SetAlphaFormat(TAlphaFormat v) { FAlphaFormat = v; }
  TColor GetTransparentColor();
  void SetTransparentColor(TColor v);
  TTransparentMode GetTransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode v);
  bool GetMonochrome() const { return FPixelFormat == pf1bit; }
  void SetMonochrome(bool v) { SetPixelFormat(v ? pf1bit : pfDevice); }
  TCanvas* Canvas();
  HBITMAP GetHandle();
  // Takes the bitmap object over (the bitmap frees it); nullptr empties the bitmap.
  void SetHandle(HBITMAP h);
  // Gives the bitmap object to the caller and leaves the bitmap empty.
  HBITMAP ReleaseHandle();
  // The first byte of a row of pixels; raises EInvalidGraphicOperation for a row outside. The
  // caller may change the pixels, so the bitmap's file bytes are written anew from then on.
  void* ScanLine(Integer row);
  Integer BytesPerScanLine() const;
  void Assign(const TGraphic* source) override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  void Draw(TCanvas* canvas, const TRect& r) override;
  void Dormant() {}
  void FreeImage() {}

 private:
  friend class TBitmapCanvas;
  friend struct TBitmapPixels;
  HDC CanvasDC();
  void ReplaceImage(Integer w, Integer h, TPixelFormat pf, bool keepPixels);
  void DropEmptyAlpha();
  void LoadBody(const uint8_t* fh, const std::string& body);
  TColor PixelAt(Integer x, Integer y) const;
  Integer FWidth = 0, FHeight = 0;
  TPixelFormat FPixelFormat = pfDevice;
  TAlphaFormat FAlphaFormat = afIgnored;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
  HBITMAP FHandle = nullptr;
  std::unique_ptr<TBitmapCanvas> FCanvas;
};

// The screen's device context as a canvas (released with the canvas).
class TScreenCanvas : public TCanvas {
 public:
  ~TScreenCanvas() override;

 protected:
  void CreateHandle() override;

 private:
  HDC FDC = nullptr;
};
