// The engine's one device-independent drawing and measuring interface. Text engines (plain GDI,
// Uniscribe) and the shape back-end (GDI+) derive from it; formatting, painting, printing and the
// style sheet call it instead of the platform's drawing calls.
#pragma once

#include <vector>

#include "Graphics.h"
#include "System.h"
#include "Types.h"
#include "WinGdi.h"

class TControl;
class TCustomImageList;
struct TEXTMETRICW;
struct OUTLINETEXTMETRICW;

using PWideChar = const char16_t*;
using PInteger = Integer*;
using PCardinal = Cardinal*;
using Pointer = void*;

// Line ends of SetStartCap/SetEndCap.
enum TRVLineCap { rvlcFlat, rvlcSquare, rvlcRound };

// The positions of one text run as GetGlyphDX measured it. The implementation makes it, the
// caller owns and frees it; each block is nil or allocated by AllocBlock.
class TCustomRVGlyphDXData : public TObject {
  RV_DECLARE_CLASS(TCustomRVGlyphDXData)
 public:
  TCustomRVGlyphDXData() = default;
  TCustomRVGlyphDXData(const TCustomRVGlyphDXData&) = delete;
  TCustomRVGlyphDXData& operator=(const TCustomRVGlyphDXData&) = delete;
  ~TCustomRVGlyphDXData() override;
  // A zero-filled block of count 32-bit integers (nil for count below 1).
  static PInteger AllocBlock(Integer count);
  static void FreeBlock(void* block);

  PInteger PDX = nullptr;       // advance widths
  PInteger PXL = nullptr;       // left X of each character, from the run start
  PInteger PXR = nullptr;       // right X of each character
  PCardinal POrder = nullptr;   // display position of each character; nil in logical order

  // How many advances PDX holds for a run of Length characters: Length, unless the result is
  // per glyph and placement showed characters as more glyphs than there are characters.
  virtual Integer AdvanceCount(Integer Length) const { return Length; }
};

// The device widths of the special characters of measuring on one canvas, -1 until measured;
// one record serves one measuring task.
struct TRVStringAdjRecord {
  Integer ZWSWidth = -1;  // U+200B
  Integer SHRWidth = -1;  // U+00AD
  Integer WJWidth = -1;   // U+2060
};
void InitRVStringAdjRecord(TRVStringAdjRecord& Rec);

// Which positions of a run start a character (surrogate pairs and combining sequences stay
// together); justification gives space only to those. Every position for a nil Str.
void RVGetCharStarts(PWideChar Str, Integer Length, std::vector<bool>& Starts);

// An X range of a character range relative to the run start; further records are chained.
struct TRVCoordRangeRecord {
  Integer Left = 0, Right = 0;
  TRVCoordRangeRecord* PNext = nullptr;
};
using PRVCoordRangeRecord = TRVCoordRangeRecord*;

// What CopyCanvasFont changed on the destination canvas.
struct TRVCanvasStoreFontParams {
  NativeUInt FontHandle = 0;
  TFontCharset Charset = 0;
};

// What ScaleCanvasTransform changed.
struct TRVCanvasStoreTransformParams {
  TSize wesz;
  TPoint wopt;
  XFORM XForm{1, 0, 0, 1, 0, 0};
};

class TRVGraphicInterface : public TObject {
  RV_DECLARE_CLASS(TRVGraphicInterface)
 public:
  TRVGraphicInterface();
  ~TRVGraphicInterface() override;

  Boolean SupportTabs = false;
  Boolean SupportHotkeys = false;

  // Construction and drawing context
  virtual Pointer InitDrawing(TCanvas* Canvas);
  virtual void DoneDrawing(Pointer RVCanvas);

  // Text and fonts
  virtual void TextOut(TCanvas* Canvas, Integer X, Integer Y, PWideChar Str, Integer Length, Boolean ForMetafile);
  virtual TSize TextSizeBasic(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi);
  virtual Cardinal GetOutlineTextMetrics(TCanvas* Canvas, Cardinal Size, OUTLINETEXTMETRICW* POTM);
  virtual Boolean GetTextMetrics(TCanvas* Canvas, TEXTMETRICW& TM);
  virtual Boolean FontHasLigationGlyphs(TCanvas* Canvas);
  virtual void SetTextAlign(TCanvas* Canvas, Cardinal Flags);
  virtual Cardinal GetTextAlign(TCanvas* Canvas);
  virtual Integer GetTextCharacterExtra(TCanvas* Canvas);
  virtual void SetTextCharacterExtra(TCanvas* Canvas, Integer CharExtra);
  virtual void GetTextExtentExPoint(TCanvas* Canvas, PWideChar Str, Integer Length, Integer MaxExtent, Boolean BiDi,
                                    Boolean IgnoreSpecialChars, PInteger PCoords, Integer& Fit, TSize& Size);
  virtual void SetLogFont(TCanvas* Canvas, const LOGFONTW& LogFont);
  virtual NativeUInt GetFontHandle(TCanvas* Canvas);
  virtual NativeUInt SetFontHandle(TCanvas* Canvas, NativeUInt FontHandle);

  // Brushes, canvases and printing
  virtual void SetDiagonalBrush(TCanvas* Canvas, TColor BackColor, TColor ForeColor, Integer XOrg, Integer YOrg);
  virtual TCanvas* CreateScreenCanvas();
  virtual void DestroyScreenCanvas(TCanvas* Canvas);
  virtual TCanvas* CreateScreenCompatibleCanvas();
  virtual TCanvas* CreateCompatibleCanvas(TCanvas* Canvas);
  virtual void DestroyCompatibleCanvas(TCanvas* Canvas);
  virtual TCanvas* CreatePrinterCanvas();
  virtual Boolean PrinterSupportsCopies(Integer Copies);

  // Mapping, transforms and invalidation
  virtual void GetViewportExtEx(TCanvas* Canvas, TSize& Size);
  virtual void GetViewportOrgEx(TCanvas* Canvas, TPoint& Point);
  virtual void GetWindowExtEx(TCanvas* Canvas, TSize& Size);
  virtual void GetWindowOrgEx(TCanvas* Canvas, TPoint& Point);
  virtual void SetViewportExtEx(TCanvas* Canvas, Integer XExt, Integer YExt, TSize* Size);
  virtual void SetViewportOrgEx(TCanvas* Canvas, Integer X, Integer Y, TPoint* Point);
  virtual void SetWindowExtEx(TCanvas* Canvas, Integer XExt, Integer YExt, TSize* Size);
  virtual void SetWindowOrgEx(TCanvas* Canvas, Integer X, Integer Y, TPoint* Point);
  virtual Integer GetMapMode(TCanvas* Canvas);
  virtual Integer SetMapMode(TCanvas* Canvas, Integer Mode);
  virtual Boolean SetGraphicsMode(TCanvas* Canvas, Boolean Advanced);
  virtual Boolean IsAdvancedGraphicsMode(TCanvas* Canvas);
  virtual Boolean GetWorldTransform(TCanvas* Canvas, XFORM& XForm);
  virtual Boolean SetWorldTransform(TCanvas* Canvas, const XFORM& XForm);
  virtual Boolean ModifyWorldTransform(TCanvas* Canvas, const XFORM& XForm);
  virtual void InvalidateRect(TControl* Control, const TRect* lpRect);

  // Clipping and canvas state; a region is an opaque handle, 0 for none
  virtual void IntersectClipRect(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2);
  virtual void ExcludeClipRect(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2);
  virtual void IntersectClipRectEx(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2, NativeUInt& Rgn);
  virtual void GetClipRgn(TCanvas* Canvas, NativeUInt& Rgn);
  virtual void RemoveClipRgn(TCanvas* Canvas, NativeUInt& Rgn);
  virtual void RestoreClipRgn(TCanvas* Canvas, NativeUInt Rgn);
  virtual void IntersectClipRgn(TCanvas* Canvas, NativeUInt Rgn);
  virtual void UnionClipRgn(TCanvas* Canvas, NativeUInt Rgn);
  virtual void FreeClipRgn(NativeUInt Rgn);
  virtual Integer SaveCanvasState(TCanvas* Canvas);
  virtual void RestoreCanvasState(TCanvas* Canvas, Integer State);

  // Filling, lines and shapes
  virtual void FillRect(TCanvas* Canvas, const TRect& R);
  virtual void FillColorRect(TCanvas* Canvas, const TRect& R, TColor Color);
  virtual void Polyline(TCanvas* Canvas, const TPoint* Points, Integer Count);
  virtual void Polygon(Pointer RVCanvas, const std::vector<TPoint>& Points);
  virtual void Ellipse(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2);
  virtual void Rectangle(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2);
  virtual void RectangleGradient(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, TColor Color1,
                                 TColor Color2, Boolean Vertical);
  virtual void SetRectangleGradientBrush(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                                         TColor Color1, TColor Color2, Boolean Vertical, Byte Opacity1, Byte Opacity2);
  virtual void MoveTo(Pointer RVCanvas, Integer X, Integer Y);
  virtual void LineTo(Pointer RVCanvas, Integer X, Integer Y);
  virtual void Line(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2);
  virtual void Pie(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Double StartAngle,
                   Double SweepAngle);
  virtual void Arc(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Double StartAngle,
                   Double SweepAngle);
  virtual void DrawFocusRect(Pointer RVCanvas, const TRect& Rect);

  // Pictures and device
  virtual void DrawBitmap(TCanvas* Canvas, Integer X, Integer Y, TBitmap* bmp);
  virtual void StretchDrawBitmap(TCanvas* Canvas, const TRect& R, TBitmap* bmp);
  virtual void DrawGraphic(TCanvas* Canvas, Integer X, Integer Y, TGraphic* Graphic);
  virtual void StretchDrawGraphic(TCanvas* Canvas, const TRect& R, TGraphic* Graphic);
  virtual void PrintBitmap(TCanvas* Canvas, const TRect& R, TBitmap* bmp);
  virtual void CopyRect(TCanvas* DestCanvas, const TRect& Dest, TCanvas* SourceCanvas, const TRect& Source);
  virtual void DrawImageList(TCanvas* Canvas, TCustomImageList* ImageList, Integer Index, Integer X, Integer Y,
                             TColor BlendColor, Integer PixelsPerInch);
  virtual Integer GetDeviceCaps(TCanvas* Canvas, Integer Index);

  // Glyph positions and justification
  virtual TCustomRVGlyphDXData* GetGlyphDX(TCanvas* Canvas, PWideChar Str, Integer Length, Integer SpaceCount,
                                           Integer ExtraSpaceWidth, Boolean BiDi, Boolean IgnoreSpecialChars,
                                           Boolean NeedDX, Boolean NeedCoords, Integer LeftNoExpIndex,
                                           Integer RightNoExpIndex);
  virtual void TextOutWithDX(TCanvas* Canvas, Integer X, Integer Y, PWideChar Str, Integer Length, Boolean ForMetafile,
                             TCustomRVGlyphDXData* Data);
  virtual Integer GetExpandableCharCount(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi,
                                         Boolean IgnoreSpecialChars);
  virtual void GetOutermostNonExpandableCharacters(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi,
                                                   Boolean IgnoreSpecialChars, Boolean Left, Boolean Right,
                                                   Integer& LeftIndex, Integer& RightIndex);
  virtual Boolean GetCaretPositions(TCanvas* Canvas, PWideChar Str, Integer Length, Integer SpaceCount,
                                    Integer ExtraSpaceWidth, Boolean BiDi, Boolean IgnoreSpecialChars, PInteger PCP,
                                    Integer LeftNoExpIndex, Integer RightNoExpIndex);
  virtual Boolean DoesTextOutSupportSpacing(Integer Length, Boolean BiDi);
  virtual Boolean PreferMaxFit(TCanvas* Canvas, Boolean BiDi, Boolean UseFormatCanvas, Integer Length,
                               Integer EstimFit);
  virtual void FillRectAlpha(TCanvas* Canvas, const TRect& R, TColor Color, Byte Opacity);

  // Pens and brushes of the drawing context
  virtual void SetPen(Pointer RVCanvas, TPen* Pen);
  virtual void SetPen(Pointer RVCanvas, TColor Color, Integer Width, TPenStyle Style);
  virtual void SetStartCap(Pointer RVCanvas, TRVLineCap LineCap);
  virtual void SetEndCap(Pointer RVCanvas, TRVLineCap LineCap);
  virtual void SetPenAntiAliasing(Pointer RVCanvas, Boolean Value);
  virtual void SetBrush(Pointer RVCanvas, TBrush* Brush, Byte Opacity);
  virtual void SetBrush(Pointer RVCanvas, TColor Color, Byte Opacity);

  // Paths
  virtual void BeginPath(Pointer RVCanvas);
  virtual void EndPath(Pointer RVCanvas);
  virtual void FillPath(Pointer RVCanvas, Boolean ALine, Boolean ABack);
  virtual void PathAddEllipse(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2);
  virtual void PathAddRect(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2);
  virtual void PathAddLine(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2);
  virtual void PathAddArc(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Double StartAngle,
                          Double SweepAngle);
  virtual void PathAddPolygon(Pointer RVCanvas, const std::vector<TPoint>& Points);
  virtual void PathCloseFigure(Pointer RVCanvas);

  // Brush save and coordinate mode
  virtual void SetPenColorToBrush(Pointer RVCanvas);
  virtual Pointer CloneBrush(Pointer RVCanvas);
  virtual void SetRVBrush(Pointer RVCanvas, Pointer Brush);
  virtual void SetCoordCorrectionMode(Boolean Correct);

  // ---- Text measuring and justification helpers (non-virtual; RVGrInText.cpp) ---------------
  Integer GetTextWidthAdjustingDeltaEx(TCanvas* Canvas, PWideChar Str, Integer Length, TRVStringAdjRecord& Rec);
  Integer GetTextWidthAdjustingDelta(TCanvas* Canvas, PWideChar Str, Integer Length);
  static void AdjustCoordArray(PWideChar Str, Integer Length, PInteger PCoords);
  TSize TextSize(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi, Boolean IgnoreSpecialChars);
  Integer TextWidth(TCanvas* Canvas, const UnicodeString& S, Boolean BiDi, Boolean IgnoreSpecialChars);
  Integer TextHeight(TCanvas* Canvas, const UnicodeString& S, Boolean BiDi, Boolean IgnoreSpecialChars);
  void MaxFit(TCanvas* Canvas, PWideChar Str, Integer Length, Integer Width, Boolean BiDi, Boolean IgnoreSpecialChars,
              Integer& Fit, TSize& Size);
  static void ApplyCharExtraToDX(PWideChar Str, Integer Count, Integer CharExtra, PInteger PDX);
  static Integer GetCharExtraWidth(PWideChar Str, Integer Count, Integer CharExtra, const Integer* PDX);
  static void ExpandSpacesInDX(PWideChar Str, Integer Length, PInteger PDX, Integer SpaceCount, Integer ExtraSpacing,
                               const Cardinal* POrder);
  static void DistributeSpacingToDX(PWideChar Str, Integer Length, PInteger PDX, Integer ExtraSpacing,
                                    Integer LeftNoExpIndex, Integer RightNoExpIndex, const Cardinal* POrder);
  static void ExpandSpacesInCoords(PWideChar Str, Integer Length, PInteger PCoordsL, PInteger PCoordsR, PInteger PCP,
                                   Integer SpaceCount, Integer ExtraSpacing);
  static void DistributeSpacingInCoords(PWideChar Str, Integer Length, PInteger PCoordsL, PInteger PCoordsR,
                                        PInteger PCP, Integer ExtraSpacing, Integer LeftNoExpIndex,
                                        Integer RightNoExpIndex);
  void GetTextRangeCoords(TCanvas* Canvas, PWideChar Str, Integer Length, Integer SpaceCount, Integer ExtraSpaceWidth,
                          Boolean BiDi, Boolean IgnoreSpecialChars, Integer CharIndex1, Integer CharIndex2,
                          TRVCoordRangeRecord& Coords, Integer LeftNoExpIndex, Integer RightNoExpIndex);
  static void FreeAdditionalCoordRangeRecords(TRVCoordRangeRecord& Coords);
  Boolean ApplyTextRangeRegion(TCanvas* Canvas, TCanvas* RefCanvas, PWideChar Str, Integer Length, Integer SpaceCount,
                               Integer ExtraSpaceWidth, Boolean BiDi, Boolean IgnoreSpecialChars, Integer CharIndex1,
                               Integer CharIndex2, Integer Left, Integer TextLeft, Integer Top, Integer Bottom,
                               Integer LeftNoExpIndex, Integer RightNoExpIndex);
  void TextOutRef(TCanvas* Canvas, TCanvas* RefCanvas, Integer X, Integer Y, PWideChar Str, Integer Length,
                  Boolean BiDi, Boolean IgnoreSpecialChars, Boolean ForMetafile, Integer LeftNoExpIndex,
                  Integer RightNoExpIndex);
  void CopyCanvasFont(TCanvas* SourceCanvas, TCanvas* DestCanvas, TRVCanvasStoreFontParams& OldState);
  void FinalizeCopyCanvasFont(TCanvas* SourceCanvas, TCanvas* DestCanvas, const TRVCanvasStoreFontParams& OldState);
  void ScaleCanvasTransform(TCanvas* Canvas, TRVCanvasStoreTransformParams& OldState, Integer ScaleFactor);
  void RestoreCanvasTransform(TCanvas* Canvas, const TRVCanvasStoreTransformParams& OldState);
  void MoveWindowOrgAdvanced(TCanvas* Canvas, Integer DX, Integer DY);
  void LineDragDropCaret(TCanvas* Canvas, Integer X, Integer Y1, Integer Y2);
  void DrawTableResizeVLine(TCanvas* Canvas, Integer X, Integer Y1, Integer Y2);
  void DrawTableResizeHLine(TCanvas* Canvas, Integer X1, Integer X2, Integer Y);
};

// Raises the platform's plain exception "The method is not implemented": what an implementation
// answers for an operation it cannot offer.
[[noreturn]] void RaiseMethodNotImplemented();

// The start and end radial points of the base pie and arc: the centre is the integer middle of
// the box, the points lie 1000 units out at the start angle and at start + sweep (degrees,
// clockwise on screen). Exposed for implementations that draw arcs their own way.
void RVGetArcRadialPoints(Integer X1, Integer Y1, Integer X2, Integer Y2, Double StartAngle, Double SweepAngle,
                          TPoint& StartPoint, TPoint& EndPoint);
