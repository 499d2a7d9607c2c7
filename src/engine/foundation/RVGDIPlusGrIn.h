// The antialiased graphic interface: the shape side of the graphic interface (pens, brushes,
// lines, ellipses, rectangles, pies, arcs, polygons, gradients and paths) drawn smooth and
// translucent. It has no text, canvas, mapping, clipping or bitmap side: those operations raise
// "The method is not implemented". The controls painter draws its glyphs with it on screen.
#pragma once

#include <memory>

#include "RVGrIn.h"

// Splits antialiased drawing into a context, which carries the state of one drawing, and an
// interface object, which carries the operations. InitDrawing returns the context as an untyped
// pointer, each shape, pen, brush and path call takes it back as its first argument, and
// DoneDrawing ends it. State set by one call holds for those that follow, so pens, brushes and
// caps must be set before the shapes they apply to. Operations that take a TCanvas where the
// others take this pointer are the ones not offered, InitDrawing apart. The GDI+ types are only
// forward-declared, which spares users of the header from including them.
class TGPGraphics;
class TGPPen;
class TGPBrush;
class TGPGraphicsPath;

// The drawing context of the antialiased interface (what InitDrawing returns): the drawing on the
// canvas's device context, the current pen and brush (nil: no outline, no fill), the open path
// (nil before the first BeginPath) and the current point. It owns all four.
class TRVGDIPlusCanvas : public TObject {
  RV_DECLARE_CLASS(TRVGDIPlusCanvas)
 public:
  // Attaches to the canvas's device context only; pen and brush stay empty until InitDrawing sets
  // them, so a context made directly would draw nothing.
  explicit TRVGDIPlusCanvas(TCanvas* Canvas);
  ~TRVGDIPlusCanvas() override;
  // A copy would mean two owners for one set of drawing objects, so a context is passed around by
  // pointer only.
  TRVGDIPlusCanvas(const TRVGDIPlusCanvas&) = delete;
  TRVGDIPlusCanvas& operator=(const TRVGDIPlusCanvas&) = delete;

 private:
  // The interface works on the fields directly; there are no accessors, so the rules about nil
  // members are kept in its methods.
  friend class TRVGDIPlusGraphicInterface;
  // Declared first and so destroyed last, after the pen, brush and path used with it.
  std::unique_ptr<TGPGraphics> FGraphics;
  std::unique_ptr<TGPPen> FPen;
  // Held by the base type because it may be a solid brush or a linear gradient; filling, cloning
  // and replacing work the same for both.
  std::unique_ptr<TGPBrush> FBrush;
  std::unique_ptr<TGPGraphicsPath> FPath;
  // Where the next LineTo starts. It is kept apart from the canvas's own pen position, which
  // MoveTo here does not move.
  TPoint FPoint;
};

// Adds no state of its own beyond the correction, so several contexts can be open through one
// object at the same time, each with its own pen, brush and path.
class TRVGDIPlusGraphicInterface : public TRVGraphicInterface {
  RV_DECLARE_CLASS(TRVGDIPlusGraphicInterface)
 public:
  TRVGDIPlusGraphicInterface();

  Pointer InitDrawing(TCanvas* Canvas) override;
  void DoneDrawing(Pointer RVCanvas) override;

  // Shapes: filled with the context's brush, then outlined with its pen. With the correction
  // (the default) right and bottom coordinates are exclusive, as GDI draws them.
  void SetPen(Pointer RVCanvas, TPen* Pen) override;
  // Width is in pixels, and 0 or less counts as 1. psClear removes the pen, after which shapes are
  // only filled and lines do not appear.
  void SetPen(Pointer RVCanvas, TColor Color, Integer Width, TPenStyle Style) override;
  // Applies to the pen in place at the time of the call and goes away with it, so it has to be
  // repeated after each SetPen.
  void SetStartCap(Pointer RVCanvas, TRVLineCap LineCap) override;
  void SetEndCap(Pointer RVCanvas, TRVLineCap LineCap) override;
  void SetPenAntiAliasing(Pointer RVCanvas, Boolean Value) override;
  void SetBrush(Pointer RVCanvas, TBrush* Brush, Byte Opacity) override;
  // Opacity runs from 0, invisible, to 255, opaque. It is a byte, unlike the engine's TRVOpacity
  // scale, where 100000 is opaque.
  void SetBrush(Pointer RVCanvas, TColor Color, Byte Opacity) override;
  void Ellipse(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) override;
  void Rectangle(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) override;
  void Pie(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Double StartAngle,
           Double SweepAngle) override;
  void Arc(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Double StartAngle,
           Double SweepAngle) override;
  void Polygon(Pointer RVCanvas, const std::vector<TPoint>& Points) override;
  void RectangleGradient(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, TColor Color1,
                         TColor Color2, Boolean Vertical) override;
  // Only prepares the brush and paints nothing; follow it with a shape or FillPath.
  // RectangleGradient, by contrast, paints at once.
  void SetRectangleGradientBrush(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, TColor Color1,
                                 TColor Color2, Boolean Vertical, Byte Opacity1, Byte Opacity2) override;
  void Line(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) override;
  void MoveTo(Pointer RVCanvas, Integer X, Integer Y) override;
  // Draws from the current point and then makes X, Y the current point, so MoveTo must come before
  // the first of a series.
  void LineTo(Pointer RVCanvas, Integer X, Integer Y) override;
  void BeginPath(Pointer RVCanvas) override;
  // Has no effect here, but callers written against the base interface can keep their BeginPath
  // and EndPath pairs.
  void EndPath(Pointer RVCanvas) override;
  void PathAddEllipse(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) override;
  void PathAddRect(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) override;
  void PathAddArc(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Double StartAngle,
                  Double SweepAngle) override;
  void PathAddLine(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) override;
  void PathAddPolygon(Pointer RVCanvas, const std::vector<TPoint>& Points) override;
  void PathCloseFigure(Pointer RVCanvas) override;
  // ALine strokes with the pen and ABack fills with the brush. Each is skipped when its tool is
  // missing, and without a path the call does nothing.
  void FillPath(Pointer RVCanvas, Boolean ALine, Boolean ABack) override;
  void SetPenColorToBrush(Pointer RVCanvas) override;
  Pointer CloneBrush(Pointer RVCanvas) override;
  // Takes ownership of Brush, which should be a result of CloneBrush or nil. Together the two save
  // a brush, let others be set, and put it back.
  void SetRVBrush(Pointer RVCanvas, Pointer Brush) override;
  // False makes right and bottom inclusive: a box from 10 to 20 then has a one-pixel outline that
  // ends at column 20 and not 19. The setting stays on the object across contexts, so restore it
  // after use.
  void SetCoordCorrectionMode(Boolean Correct) override;

  // Operations this interface does not offer.
  void TextOut(TCanvas* Canvas, Integer X, Integer Y, PWideChar Str, Integer Length, Boolean ForMetafile) override;
  TSize TextSizeBasic(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi) override;
  Cardinal GetOutlineTextMetrics(TCanvas* Canvas, Cardinal Size, OUTLINETEXTMETRICW* POTM) override;
  Boolean GetTextMetrics(TCanvas* Canvas, TEXTMETRICW& TM) override;
  Boolean FontHasLigationGlyphs(TCanvas* Canvas) override;
  void SetTextAlign(TCanvas* Canvas, Cardinal Flags) override;
  Cardinal GetTextAlign(TCanvas* Canvas) override;
  Integer GetTextCharacterExtra(TCanvas* Canvas) override;
  void SetTextCharacterExtra(TCanvas* Canvas, Integer CharExtra) override;
  void GetTextExtentExPoint(TCanvas* Canvas, PWideChar Str, Integer Length, Integer MaxExtent, Boolean BiDi,
                            Boolean IgnoreSpecialChars, PInteger PCoords, Integer& Fit, TSize& Size) override;
  void SetLogFont(TCanvas* Canvas, const LOGFONTW& LogFont) override;
  NativeUInt SetFontHandle(TCanvas* Canvas, NativeUInt FontHandle) override;
  void SetDiagonalBrush(TCanvas* Canvas, TColor BackColor, TColor ForeColor, Integer XOrg, Integer YOrg) override;
  TCanvas* CreateScreenCanvas() override;
  TCanvas* CreateScreenCompatibleCanvas() override;
  void DestroyScreenCanvas(TCanvas* Canvas) override;
  TCanvas* CreateCompatibleCanvas(TCanvas* Canvas) override;
  void DestroyCompatibleCanvas(TCanvas* Canvas) override;
  TCanvas* CreatePrinterCanvas() override;
  Boolean PrinterSupportsCopies(Integer Copies) override;
  void GetViewportExtEx(TCanvas* Canvas, TSize& Size) override;
  void GetViewportOrgEx(TCanvas* Canvas, TPoint& Point) override;
  void GetWindowExtEx(TCanvas* Canvas, TSize& Size) override;
  void GetWindowOrgEx(TCanvas* Canvas, TPoint& Point) override;
  void SetViewportExtEx(TCanvas* Canvas, Integer XExt, Integer YExt, TSize* Size) override;
  void SetViewportOrgEx(TCanvas* Canvas, Integer X, Integer Y, TPoint* Point) override;
  void SetWindowExtEx(TCanvas* Canvas, Integer XExt, Integer YExt, TSize* Size) override;
  void SetWindowOrgEx(TCanvas* Canvas, Integer X, Integer Y, TPoint* Point) override;
  Integer GetMapMode(TCanvas* Canvas) override;
  Integer SetMapMode(TCanvas* Canvas, Integer Mode) override;
  Boolean SetGraphicsMode(TCanvas* Canvas, Boolean Advanced) override;
  Boolean IsAdvancedGraphicsMode(TCanvas* Canvas) override;
  Boolean GetWorldTransform(TCanvas* Canvas, XFORM& XForm) override;
  Boolean SetWorldTransform(TCanvas* Canvas, const XFORM& XForm) override;
  Boolean ModifyWorldTransform(TCanvas* Canvas, const XFORM& XForm) override;
  void InvalidateRect(TControl* Control, const TRect* lpRect) override;
  void IntersectClipRect(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2) override;
  void ExcludeClipRect(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2) override;
  void IntersectClipRectEx(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2, NativeUInt& Rgn) override;
  void GetClipRgn(TCanvas* Canvas, NativeUInt& Rgn) override;
  void RemoveClipRgn(TCanvas* Canvas, NativeUInt& Rgn) override;
  void RestoreClipRgn(TCanvas* Canvas, NativeUInt Rgn) override;
  void IntersectClipRgn(TCanvas* Canvas, NativeUInt Rgn) override;
  void UnionClipRgn(TCanvas* Canvas, NativeUInt Rgn) override;
  void FreeClipRgn(NativeUInt Rgn) override;
  // State saving is not available either: a caller that changes a context's pen or brush for a
  // moment must set it back itself.
  Integer SaveCanvasState(TCanvas* Canvas) override;
  void RestoreCanvasState(TCanvas* Canvas, Integer State) override;
  void FillColorRect(TCanvas* Canvas, const TRect& R, TColor Color) override;
  void Polyline(TCanvas* Canvas, const TPoint* Points, Integer Count) override;
  void DrawBitmap(TCanvas* Canvas, Integer X, Integer Y, TBitmap* bmp) override;
  void StretchDrawBitmap(TCanvas* Canvas, const TRect& R, TBitmap* bmp) override;
  void DrawImageList(TCanvas* Canvas, TCustomImageList* ImageList, Integer Index, Integer X, Integer Y,
                     TColor BlendColor, Integer PixelsPerInch) override;
  Integer GetDeviceCaps(TCanvas* Canvas, Integer Index) override;
  TCustomRVGlyphDXData* GetGlyphDX(TCanvas* Canvas, PWideChar Str, Integer Length, Integer SpaceCount,
                                   Integer ExtraSpaceWidth, Boolean BiDi, Boolean IgnoreSpecialChars, Boolean NeedDX,
                                   Boolean NeedCoords, Integer LeftNoExpIndex, Integer RightNoExpIndex) override;
  void TextOutWithDX(TCanvas* Canvas, Integer X, Integer Y, PWideChar Str, Integer Length, Boolean ForMetafile,
                     TCustomRVGlyphDXData* Data) override;
  Integer GetExpandableCharCount(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi,
                                 Boolean IgnoreSpecialChars) override;
  void GetOutermostNonExpandableCharacters(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi,
                                           Boolean IgnoreSpecialChars, Boolean Left, Boolean Right,
                                           Integer& LeftIndex, Integer& RightIndex) override;
  Boolean GetCaretPositions(TCanvas* Canvas, PWideChar Str, Integer Length, Integer SpaceCount,
                            Integer ExtraSpaceWidth, Boolean BiDi, Boolean IgnoreSpecialChars, PInteger PCP,
                            Integer LeftNoExpIndex, Integer RightNoExpIndex) override;
  Boolean DoesTextOutSupportSpacing(Integer Length, Boolean BiDi) override;
  Boolean PreferMaxFit(TCanvas* Canvas, Boolean BiDi, Boolean UseFormatCanvas, Integer Length,
                       Integer EstimFit) override;
  void FillRectAlpha(TCanvas* Canvas, const TRect& R, TColor Color, Byte Opacity) override;

 private:
  // Subtracted from widths and heights of boxes: 1 for exclusive right and bottom edges, 0 for
  // inclusive ones. It is read at each drawing call, not fixed when a context is created.
  Integer FCorrection = 1;
};
