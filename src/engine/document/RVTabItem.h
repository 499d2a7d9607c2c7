// The tab item: a tab character held as an item of its own, drawn in a text style. Layout gives
// it the width up to the next tab stop and fills its alignment and leader; the item measures its
// height from the font, paints its background, lines and leader, and writes itself as a tab.
#pragma once

#include "RVRectItem.h"
#include "RVStyleValues.h"

class TRVTabItemInfo : public TRVSimpleRectItemInfo {
  RV_DECLARE_CLASS(TRVTabItemInfo)
 public:
  // StyleNo -12, so that the text style resolves as a tab's (not as a text run's) before the
  // factory or editing sets it.
  explicit TRVTabItemInfo(TCustomRVData* ARVData) : TRVSimpleRectItemInfo(ARVData) { StyleNo = -12; }

  // MaxInt: the paragraph's default text style.
  Integer FTextStyleNo = 0;
  // Repeated across the tab; empty for no leader.
  TRVUnicodeString Leader;
  TRVTabAlign Align = rvtaLeft;

  Integer TextStyleNo() const { return FTextStyleNo; }
  Integer GetAssociatedTextStyleNo() const override { return FTextStyleNo; }
  void SetAssociatedTextStyleNo(Integer Value) override { FTextStyleNo = Value; }
  // The text style the tab is drawn in: MaxInt and style templates resolved; a change made by
  // a template is stored back through the document.
  Integer ResolveTextStyle(TCustomRVData* ARVData);

  void Assign(TPersistent* Source) override;
  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  void MarkStylesInUse(TRVDeleteUnusedStylesData& Data) override;
  void UpdateStyles(TRVDeleteUnusedStylesData& Data) override;
  void ApplyStyleConversion(TCustomRVData* ARVData, Integer ItemNo, Integer UserData, Integer ConvType,
                            bool Recursive) override;

  // Height and descent from the font's metrics; the width is layout's.
  void OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                        const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                        TRVDocWidthChangeStates State) override;
  // The tab in the W x H box at X, Y: background, underline or hidden mark, overline,
  // strike-out, leader copies (one leader width left empty at each end) and the tab arrow.
  void DrawTab(TCanvas* Canvas, Integer X, Integer Y, Integer W, Integer H, TCustomRVData* ARVData,
               TRVItemDrawStates State, const TRVScreenAndDevice* sad, TRVColorMode ColorMode, bool Printing,
               bool CanUseCustomPPI);
  void Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
             TCustomRVData* ARVData, bool ForMetafile) override;
  void Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview, bool Correction,
             const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part, TRVColorMode ColorMode,
             TCustomRVData* ARVData, Integer DItemNo, Integer PageNo, bool ForMetafile) override;

  TRVUnicodeString AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                          TRVTextSavingData* SavingData) override {
    return u"\t";
  }
  TRVAnsiString GetRTFCode(bool HiddenParent) const;
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override;
  // The exporter's pieces: the spaces per tab of the sheet, whether CSS is written and whether
  // the next item on the line begins with a blank.
  // Blanks or the leader as wide as the style sheet's tab.
  void SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                  TRVHTMLSavingData* SavingData) override;
  TRVAnsiString GetHTMLCode(TRVStyle* RVStyle, TRVSaveOptions Options, bool UseCSS, bool NextItemFromSpace) const;

  // The header tail is the text style reference. Hint, hidden and delete protection follow as
  // extra-property lines.
  TRVAnsiString GetRVFHeaderTail(TCustomRVData* ARVData) override;
  bool ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings, bool& AssStyleNameUsed) override;
  void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo, const TRVUnicodeString& Name,
               TRVMultiDrawItemPart* Part, bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) override;

  // -1, the alignment byte, the leader length and its UTF-16 characters; loading (after the -1)
  // refuses a length the stream cannot hold.
  void SaveFormattingToStream(TStream& Stream) override;
  void LoadFormattingFromStream(TStream& Stream) override;
};
