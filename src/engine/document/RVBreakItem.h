// The break item: a horizontal line across the whole width of the document in one of five
// looks. It takes a line of its own, paints and prints itself directly, and has its own text,
// HTML, RTF, DocX and RVF forms.
#pragma once

#include "RVNonTextItem.h"

enum TRVBreakStyle : int { rvbsLine, rvbsRectangle, rvbs3d, rvbsDotted, rvbsDashed };

// Layout owns draw items: it installs how a draw item's size is read and set (nothing is drawn
// and nothing sized until it does).
extern bool (*RVGetDrawItemSizeHook)(TCustomRVData* RVData, Integer DrawItemNo, Integer& Width, Integer& Height);
extern void (*RVSetDrawItemSizeHook)(TRVDrawLineInfo* dli, Integer Width, Integer Height);

class TRVBreakItemInfo : public TRVFullLineItemInfo {
  RV_DECLARE_CLASS(TRVBreakItemInfo)
 public:
  // StyleNo -1, one unit wide, solid, in the colour of text style 0.
  explicit TRVBreakItemInfo(TCustomRVData* ARVData);
  TRVBreakItemInfo(TCustomRVData* ARVData, Byte ALineWidth, TRVBreakStyle AStyle, TColor AColor);

  TRVStyleLength LineWidth = 1;
  TRVBreakStyle Style = rvbsLine;
  // clNone: the colour of text style 0.
  TColor Color = clNone;

  void Assign(TPersistent* Source) override;
  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  bool SetExtraIntPropertyEx(Integer Prop, Integer Value) override;
  bool GetExtraIntPropertyEx(Integer Prop, Integer& Value) const override;
  void ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                               bool Recursive) override;

  // The size of the break's draw item in a document DocWidth wide: 2b + 1 high with b = 5
  // screen pixels (half the line width when that is above 10), DocWidth less 5 pixels on each
  // side; the descent is b. Without sad nothing is scaled and the line width is taken at the
  // document resolution.
  void GetSize(Integer DocWidth, TRVStyle* RVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch,
               Integer& Width, Integer& Height, Integer& Desc) const;
  void OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                        const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                        TRVDocWidthChangeStates State) override;
  // Draws the line in a W x H box whose left is X and top is Top (screen).
  void PaintLine(TCanvas* Canvas, Integer X, Integer Top, Integer W, Integer H, TRVItemDrawStates State,
                 TRVStyle* AStyle, TCustomRVData* ARVData);
  void PaintFullWidth(Integer Left, Integer Right, Integer Top, TCanvas* Canvas, TRVItemDrawStates State,
                      TRVStyle* AStyle, const TRect& ClipRect, TCustomRVData* ARVData, Integer ADrawItemNo,
                      Integer ExtraX, Integer ExtraY, TRVMultiDrawItemPart* PaintPart, bool ForMetafile) override;
  // Printing into a W x H box at X, Y in device pixels.
  void PrintLine(TCanvas* Canvas, Integer X, Integer Y, Integer W, Integer H, const TRVScreenAndDevice& sad,
                 TRVColorMode ColorMode, TCustomRVData* ARVData);
  void Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview, bool Correction,
             const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part, TRVColorMode ColorMode, TCustomRVData* ARVData,
             Integer DItemNo, Integer PageNo, bool ForMetafile) override;

  // "=" or "-" repeated LineWidth times (a width below 1 is first raised to 1 in the item).
  TRVUnicodeString AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                          TRVTextSavingData* SavingData) override;
  // The exporters' pieces; the writers of the export formats supply what their saving data
  // holds. HTML: Indent, the ending slash of an empty element and the no-value attribute
  // "noshade" as the saving data writes them.
  // The line as an hr element through the saving data.
  void SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                  TRVHTMLSavingData* SavingData) override;
  TRVAnsiString GetHTMLCode(TCustomRVData* ARVData, bool UseCSS, const TRVAnsiString& Indent,
                            const TRVAnsiString& EndingSlash, const TRVAnsiString& NoShadeAttr, bool UTF8) const;
  // ColorIndex: the colour table's index of Color (0 for clNone).
  TRVAnsiString GetRTFCode(TRVStyle* RVStyle, Integer ALevel, Integer ColorIndex, bool HiddenParent) const;
  // RTF: the line's colour goes into the export's colour table, then the line is written with it.
  void FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                     TCustomRVData* ARVData) override;
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  TRVAnsiString GetOOXMLCode(TRVStyle* RVStyle, Integer BreakNo) const;
  // The rule inside the run the writer opens in the break's paragraph, numbered by the export's
  // BreakIndex.
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override;

  TRVAnsiString GetRVFHeaderTail(TCustomRVData* ARVData) override;
  bool ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings, bool& AssStyleNameUsed) override;
  void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo, const TRVUnicodeString& Name,
               TRVMultiDrawItemPart* Part, bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) override;

 private:
  // Color, or text style 0's colour for clNone.
  TColor GetLineColor(TRVStyle* RVStyle) const;
};

// The 3D frame: Width rounds of a top-left and a bottom-right pen around R.
void RVDraw3DFrame(TCanvas* Canvas, TRect R, TColor TopLeftColor, TColor BottomRightColor, Integer Width);
