// The complex-script graphic interface: the GDI interface with its text operations done by
// script-string analysis (shaping, clusters, bidirectional order), one analysis per operation.
// When an analysis cannot be made, each operation answers as the GDI interface does.
#pragma once

#include "RVWinGrIn.h"

// GetGlyphDX of this interface: PDX holds logical widths in logical order, PXL/PXR the character
// coordinates; POrder is always nil.
class TRVUniscribeGlyphDXData : public TCustomRVGlyphDXData {
  RV_DECLARE_CLASS(TRVUniscribeGlyphDXData)
 public:
  TRVUniscribeGlyphDXData() = default;
};

class TRVUniscribeGraphicInterface : public TRVWinGraphicInterface {
  RV_DECLARE_CLASS(TRVUniscribeGraphicInterface)
 public:
  TRVUniscribeGraphicInterface();

  void TextOut(TCanvas* Canvas, Integer X, Integer Y, PWideChar Str, Integer Length, Boolean ForMetafile) override;
  TSize TextSizeBasic(TCanvas* Canvas, PWideChar Str, Integer Length, Boolean BiDi) override;
  void GetTextExtentExPoint(TCanvas* Canvas, PWideChar Str, Integer Length, Integer MaxExtent, Boolean BiDi,
                            Boolean IgnoreSpecialChars, PInteger PCoords, Integer& Fit, TSize& Size) override;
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
};

// The style sheet's constructor of this interface; nil while the script-string service is not
// bound (the sheet then uses the GDI interface).
TRVGraphicInterface* RVCreateUniscribeGraphicInterface();
