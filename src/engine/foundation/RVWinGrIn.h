// The graphic interface on the platform's device-context calls: measuring with and without the
// canvas's character extra, fitting, glyph advances and character coordinates in logical and in
// display order through character placement, caret positions of right-to-left runs, and a tiled
// alpha fill. The complex-script interface descends from it and falls back on it.
#pragma once

#include "RVGrIn.h"

using PWORD = uint16_t*;

// Sets a context's character extra to 0 for a scope and restores it afterwards (also on an
// exception); the text operations that apply the extra themselves measure without it.
class TRVCharExtraZeroed {
 public:
  explicit TRVCharExtraZeroed(HDC dc);
  ~TRVCharExtraZeroed();
  int Value() const { return FOld; }
  TRVCharExtraZeroed(const TRVCharExtraZeroed&) = delete;
  TRVCharExtraZeroed& operator=(const TRVCharExtraZeroed&) = delete;

 private:
  HDC FDC;
  int FOld;
};

// The result of GetGlyphDX of this interface: glyph numbers from character placement (nil in
// logical order) and, for each display position, the character shown there (-1 where none).
class TRVWinGlyphDXData : public TCustomRVGlyphDXData {
  RV_DECLARE_CLASS(TRVWinGlyphDXData)
 public:
  TRVWinGlyphDXData() = default;
  ~TRVWinGlyphDXData() override;
  PWORD PGlyphs = nullptr;
  Integer nGlyphs = 0;
  PCardinal POrderRev = nullptr;

  Integer AdvanceCount(Integer Length) const override;
  Boolean CheckOrder(Integer Length) const;
  void FillReverseOrder(Integer Length);
  void FillCoordsBiDi(Integer Length);
  void FillCoordsLTR(Integer Length);
  void FillCoordsLTR2(Integer Length);
  void MakeCharWidthsLTR(Integer Length);
};

class TRVWinGraphicInterface : public TRVGraphicInterface {
  RV_DECLARE_CLASS(TRVWinGraphicInterface)
 public:
  TRVWinGraphicInterface();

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
  void DestroyScreenCanvas(TCanvas* Canvas) override;
  TCanvas* CreateScreenCompatibleCanvas() override;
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
  // The control's window, when it has one, marks the rectangle (nullptr: its client area) for
  // painting without erasing.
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
  Integer SaveCanvasState(TCanvas* Canvas) override;
  void RestoreCanvasState(TCanvas* Canvas, Integer State) override;

  void FillColorRect(TCanvas* Canvas, const TRect& R, TColor Color) override;
  void Polyline(TCanvas* Canvas, const TPoint* Points, Integer Count) override;
  void DrawBitmap(TCanvas* Canvas, Integer X, Integer Y, TBitmap* bmp) override;
  void StretchDrawBitmap(TCanvas* Canvas, const TRect& R, TBitmap* bmp) override;
  void PrintBitmap(TCanvas* Canvas, const TRect& R, TBitmap* bmp) override;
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

  void BeginPath(Pointer RVCanvas) override;
  void EndPath(Pointer RVCanvas) override;
  void FillPath(Pointer RVCanvas, Boolean ALine, Boolean ABack) override;
  void PathCloseFigure(Pointer RVCanvas) override;

  // Advances (PDX) and display order (POrder, optional) of a run, through character placement
  // for a bidirectional run, else from the extents in logical order.
  void GetDXAndOrder(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi, Boolean IgnoreSpecialChars,
                     PInteger PDX, PCardinal POrder);

 private:
  // This class's own extents (never the descendant's), as glyph positions need them.
  void WinGetTextExtentExPoint(TCanvas* Canvas, PWideChar Str, Integer Length, Integer MaxExtent, Boolean BiDi,
                               Boolean IgnoreSpecialChars, PInteger PCoords, Integer& Fit, TSize& Size);
  Boolean CaretPositionsBiDi(TCanvas* Canvas, PWideChar Str, Integer Length, Integer SpaceCount,
                             Integer ExtraSpaceWidth, Boolean IgnoreSpecialChars, PInteger PCP,
                             Integer LeftNoExpIndex, Integer RightNoExpIndex);
};
