// The label: a short text that cannot be edited, in one of the style sheet's text styles, sized
// as a box in the line. Every field-like item (numbered sequences, page fields, notes, text
// boxes) is a label whose text comes from elsewhere; what they share lives here: measuring,
// painting with the field highlight, and the label's RVF lines, RTF, DocX, HTML and text.
#pragma once

#include <memory>

#include "RVRectItem.h"

class TCanvas;
class TFontInfo;
class TRVDrawLineInfo;

// Formats a field's number text into a format string taken from a document: "%s" and "%0:s"
// become Arg, "%%" a percent sign. Any other "%" sequence makes the format bad, and a bad format
// is shown as it is. Never raises.
TRVUnicodeString RVFormatFieldString(const TRVUnicodeString& Fmt, const TRVUnicodeString& Arg);

// A number in a field's data line; damaged text reads as 0 (the item keeps the rest of its
// lines, the document the rest of its items).
Integer RVFFieldLineToInt(const TRVRawByteString& s);
Integer RVFFieldValueToInt(const TRVUnicodeString& s);

class TRVLabelItemInfo : public TRVRectItemInfo {
  RV_DECLARE_CLASS(TRVLabelItemInfo)
 public:
  explicit TRVLabelItemInfo(TCustomRVData* ARVData);
  TRVLabelItemInfo(TCustomRVData* ARVData, Integer ATextStyleNo, const TRVUnicodeString& AText);
  ~TRVLabelItemInfo() override;

  // Measured size of the text area (screen pixels at the document resolution).
  Integer Width = 0;
  Integer Height = 0;
  Integer Descend = 0;
  // Vertical offset of the text inside its area (leading removed).
  Integer YOffs = 0;
  Integer FLastUsedDPI = 0;
  bool ProtectTextStyleNo = false;
  bool RemoveInternalLeading = false;
  bool RemoveSpaceBelow = false;
  bool UseTypoMetric = true;
  TCursor Cursor = 0;

  // ---- properties
  Integer TextStyleNo() const { return GetTextStyleNo(); }
  void SetTextStyleNoProp(Integer Value) { SetTextStyleNo(Value); }
  const TRVUnicodeString& Text() const { return FText; }
  void SetText(const TRVUnicodeString& Value);
  TRVStyleLength MinWidth() const { return FMinWidth; }
  void SetMinWidth(TRVStyleLength Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  TCustomRVData* ParentRVData() const { return FParentRVData; }
  TRVStyle* RVStyle() const;
  bool Updated() const { return FUpdated; }

  // ---- virtual operations added by labels
  virtual void PaintLabelText(const TRect& TextArea, TCanvas* Canvas, const TRVScreenAndDevice* sad, Integer BH,
                              Integer BW, const TRVUnicodeString& AText, bool ThemeFlag, TRVDrawLineInfo* dli,
                              TRVItemDrawStates State, TRVColorMode ColorMode);
  virtual void SetParentRVData(TCustomRVData* Value) { FParentRVData = Value; }
  virtual Integer GetTextStyleNo() const { return FTextStyleNo; }
  virtual void SetTextStyleNo(Integer Value);
  virtual TRVUnicodeString GetTextForPrinting(TCustomRVData* ARVData, TRVDrawLineInfo* DrawItem, Integer DispPageNo,
                                              Integer PageCount) {
    return FText;
  }
  // The text from which the width is reserved while a document is formatted for printing.
  virtual TRVUnicodeString GetPrintMeasureText(TCustomRVData* ARVData) { return FText; }

  // Clears the measurement.
  void Changed() { FUpdated = false; }
  // Measures the text when the measurement is not valid, or when the text style it was made in
  // has changed since (the style sheet is edited in place).
  void UpdateMe();
  // Measures AText in the resolved text style (see the item's fields for what comes back).
  // Canvas: used when the document has no formatting canvas; nullptr makes a screen canvas.
  void MeasureLabelText(const TRVUnicodeString& AText, TCustomRVData* ARVData, TCanvas* Canvas, bool ApplyMinWidth,
                        bool CanUseCustomPPI, Integer& AWidth, Integer& AHeight, Integer& ADescend, Integer& AYOffs);
  // The text style the label is drawn in (MaxInt and templates resolved).
  Integer ResolveTextStyle(TCustomRVData* ARVData);

  // ---- item operations
  Integer GetAssociatedTextStyleNo() const override { return GetTextStyleNo(); }
  void SetAssociatedTextStyleNo(Integer Value) override { SetTextStyleNo(Value); }
  void Assign(TPersistent* Source) override;
  void AfterLoading(TRVLoadFormat FileFormat) override;
  void Inserted(TCustomRVData* ARVData, Integer ItemNo) override;
  void MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) override;
  void MovingFromUndoList(Integer ItemNo, TCustomRVData* ARVData) override;
  bool SetExtraIntPropertyEx(Integer Prop, Integer Value) override;
  bool GetExtraIntPropertyEx(Integer Prop, Integer& Value) const override;
  bool SetExtraStrPropertyEx(Integer Prop, const TRVUnicodeString& Value) override;
  bool GetExtraStrPropertyEx(Integer Prop, TRVUnicodeString& Value) const override;
  TRVReformatType GetExtraIntPropertyReformat(Integer Prop) const override;
  TRVReformatType GetExtraStrPropertyReformat(Integer Prop) const override;
  bool SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) override;
  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  Integer GetWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetDescend(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) override;
  void Execute(TCustomRVData* ARVData) override;
  bool MouseMove(TShiftState Shift, Integer X, Integer Y, Integer ItemNo, TCustomRVData* ARVData) override;
  void MarkStylesInUse(TRVDeleteUnusedStylesData& Data) override;
  void UpdateStyles(TRVDeleteUnusedStylesData& Data) override;
  void ApplyStyleConversion(TCustomRVData* ARVData, Integer ItemNo, Integer UserData, Integer ConvType,
                            bool Recursive) override;
  void ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                               bool Recursive) override;
  void SaveFormattingToStream(TStream& Stream) override;
  void LoadFormattingFromStream(TStream& Stream) override;
  void OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                        const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                        TRVDocWidthChangeStates State) override;
  Integer GetFinalPrintingWidth(TCanvas* Canvas, TRVDrawLineInfo* dli, TCustomRVData* ARVData, Integer PageNo,
                                Integer PageCount, const TRVScreenAndDevice* PSaD) override;
  void Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
             TCustomRVData* ARVData, bool ForMetafile) override;
  void Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview, bool Correction,
             const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part, TRVColorMode ColorMode,
             TCustomRVData* ARVData, Integer DItemNo, Integer PageNo, bool ForMetafile) override;

  // ---- RVF
  Integer GetRVFExtraPropertyCount() const override;
  void SaveRVFExtraProperties(TStream& Stream) const override;
  void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo, const TRVUnicodeString& Name,
               TRVMultiDrawItemPart* Part, bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) override;
  bool ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                   Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode, TRVFReadState& ReadState,
                   bool UTF8Strings, bool& UTF8Complete, bool& AssStyleNameUsed, Integer PixelsPerInch) override;
  // The four lines every label writes after its text: style reference, minimum width,
  // alignment, protection. Kinds built on labels write them in their own place.
  void SaveLabelRVFLines(TStream& Stream, TCustomRVData* ARVData);
  // Reads one of those four lines (Index 0 to 3).
  void ReadLabelRVFLine(Integer Index, const TRVRawByteString& s, TCustomRVData* ARVData, bool UTF8Strings,
                        bool& AssStyleNameUsed);

  // ---- the other formats
  // The label's text for RTF, with the border group and the hidden group when they apply.
  // ColorIndex: the RTF colour table's index of BorderColor.
  TRVAnsiString GetRTFCode(TCustomRVData* ARVData, Integer ColorIndex, bool HiddenParent);
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  // The border's colour, for a label with a visible border.
  void FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                     TCustomRVData* ARVData) override;
  // "<w:t>" text, or one "w:sym" per character in a symbol font.
  TRVAnsiString GetOOXMLText(TCustomRVData* ARVData, const TRVUnicodeString& AText);
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override;
  TRVAnsiString GetAdditionalOOXMLRunProperties(TCustomRVData* ARVData, Integer ItemNo,
                                                TRVDocXSavingData* SavingData) override;
  // The label's HTML: with CSS, the float wrapper and the inline-block span where needed.
  // The label's HTML in the export's encoding and form.
  void SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                  TRVHTMLSavingData* SavingData) override;
  TRVAnsiString GetHTMLCode(TCustomRVData* ARVData, bool CSSVersion, bool UTF8);
  // The rect CSS, then the minimum width and the text alignment.
  void GetCSS(TRVStyle* ARVStyle, bool SpacingInSize, TRVAnsiString& CSS, bool NoBackground) override;
  TRVUnicodeString AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                          TRVTextSavingData* SavingData) override {
    return FText;
  }

 protected:
  // BW and BH in pixels at the document resolution (device pixels with sad).
  void GetBorderPixels(TCustomRVData* ARVData, const TRVScreenAndDevice* sad, Integer& BW, Integer& BH);
  bool HasVisibleBorder() const { return BorderWidth > 0 && BorderColor != clNone; }

  TRVStyleLength FMinWidth = 0;
  TAlignment FAlignment = taLeftJustify;
  bool FCanUseCustomPPI = false;
  TCustomRVData* FParentRVData = nullptr;
  Integer FTextStyleNo = 0;
  TRVUnicodeString FText;
  bool FUpdated = false;

 private:
  // The text style as it was when the text was last measured.
  std::unique_ptr<TFontInfo> FMeasuredFont;
  TFontInfo* CurrentTextStyle();
};

// Ids of the labels' extra properties.
constexpr Integer rveipcProtectTextStyleNo = 200, rveipcRemoveInternalLeading = 201, rveipcCursor = 202,
                  rveipcMinWidth = 203, rveipcAlignment = 204, rveipcRemoveSpaceBelow = 205,
                  rveipcUseTypoMetric = 206;
constexpr Integer rvespcText = 200;

// Draw items belong to layout: the object baseline of a draw item measured from its object top
// (-1 until layout installs it).
extern Integer (*RVDrawItemBaselineHook)(TRVDrawLineInfo* dli);
// Printing belongs to layout: the displayed number of the page being printed and the page
// count of the printing job (the page number itself and 0 until layout installs it).
extern void (*RVPrintPageNumbersHook)(TCustomRVData* RVData, Integer PageNo, Integer& DispPageNo, Integer& PageCount);
// Draw items belong to layout: draw item DrawItemNo of a formatted document (nullptr for another
// document, a number out of range, or until layout installs it). A label printed through a draw
// item that carries its own text (a footnote numbered on its page) is asked with it.
extern TRVDrawLineInfo* (*RVDrawItemOfDataHook)(TCustomRVData* RVData, Integer DrawItemNo);
