// Bullets and hotspots: one image of an application's image list shown in the text flow as a
// box (alignment, padding, border, background). A hotspot is a bullet that is a hyperlink and
// may show a second image of the same list under the mouse. RVF names the list by its Tag; the
// application hands the list back while a document is read.
#pragma once

#include "RVRectItem.h"

class TCustomImageList;

class TRVBulletItemInfo : public TRVRectItemInfo {
  RV_DECLARE_CLASS(TRVBulletItemInfo)
 public:
  explicit TRVBulletItemInfo(TCustomRVData* ARVData);
  // StyleNo -6 with the index, list and alignment.
  TRVBulletItemInfo(TCustomRVData* ARVData, Integer AImageIndex, TCustomImageList* AImageList, TRVVAlign AVAlign);

  // Not owned.
  TCustomImageList* ImageList = nullptr;
  Integer ImageIndex = 0;
  bool NoHTMLImageSize = false;
  TRVUnicodeString Alt;

  // The index of the image to draw (the hot one under the mouse, for hotspots).
  virtual Integer GetImageIndex(bool Hot) const { return ImageIndex; }

  void Assign(TPersistent* Source) override;
  Integer GetImageWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetImageHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetImageWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetImageHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) override;
  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  bool SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) override;
  bool GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const override;
  bool SetExtraIntPropertyEx(Integer Prop, Integer Value) override;
  bool GetExtraIntPropertyEx(Integer Prop, Integer& Value) const override;
  bool SetExtraStrProperty(TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value) override;
  bool GetExtraStrProperty(TRVExtraItemStrProperty Prop, TRVUnicodeString& Value) const override;

  void Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
             TCustomRVData* ARVData, bool ForMetafile) override;
  bool PrintToBitmap(TCanvas* Bkgnd, bool Preview, TCustomRVData* ARVData, Integer DItemNo,
                     TRVMultiDrawItemPart* Part, TRVColorMode ColorMode) override;

  // ---- RVF
  Integer GetRVFExtraPropertyCount() const override;
  void SaveRVFExtraProperties(TStream& Stream) const override;
  // "<list tag> <index>".
  TRVAnsiString GetRVFHeaderTail(TCustomRVData* ARVData) override;
  bool ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings, bool& AssStyleNameUsed) override;
  bool ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                   Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode, TRVFReadState& ReadState,
                   bool UTF8Strings, bool& UTF8Complete, bool& AssStyleNameUsed, Integer PixelsPerInch) override;
  void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo, const TRVUnicodeString& Name,
               TRVMultiDrawItemPart* Part, bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) override;

  // ---- the other formats (the writers supply what their saving data holds)
  // ColorIndex: the RTF colour table's index of BorderColor; ImageCode: the picture group of
  // the list's image that the RTF writer made.
  TRVAnsiString GetRTFCode(TRVStyle* RVStyle, Integer ColorIndex, const TRVAnsiString& ImageCode,
                           bool HiddenParent) const;
  // The picture group of the image, as the root's RTF options say, tagged with the item's RTF
  // object id when it has one; empty when the list lacks the image.
  TRVAnsiString GetRTFImageCode(TCustomRVData* ARVData, Integer ItemNo) const;
  // The list's image, stored once per export, as a drawing; "<w:t/>" when the list lacks it.
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override;
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  void FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                     TCustomRVData* ARVData) override;
  // The image saved once per export (or where the application says) and its img element.
  void SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                  TRVHTMLSavingData* SavingData) override;
  // The attributes of the img element, with a blank before and after.
  TRVAnsiString GetBulletHTMLAttributes(TRVStyle* RVStyle, TRVSaveOptions Options, bool UseCSS);
  // "<img" id, extra text, attributes, src, ending slash, ">"; Location is the saved image.
  TRVAnsiString GetHTMLCode(TRVStyle* RVStyle, TRVSaveOptions Options, bool UseCSS, const TRVAnsiString& IdAttr,
                            const TRVAnsiString& ExtraImgStr, const UnicodeString& Location,
                            const TRVAnsiString& EndingSlash);

 protected:
  // Whether an index from a file fits the list; a large one is made 0 with the warning when the
  // options ask for it. Negative indexes never fit.
  bool CheckReadIndex(TCustomRVData* ARVData, Integer& Index) const;
  // When the header ended after the bullet's numbers (read by ReadRVFHeaderTail).
  bool FTailEnded = false;
};

class TRVHotspotItemInfo : public TRVBulletItemInfo {
  RV_DECLARE_CLASS(TRVHotspotItemInfo)
 public:
  explicit TRVHotspotItemInfo(TCustomRVData* ARVData);
  TRVHotspotItemInfo(TCustomRVData* ARVData, Integer AImageIndex, Integer AHotImageIndex,
                     TCustomImageList* AImageList, TRVVAlign AVAlign);

  Integer HotImageIndex = 0;

  Integer GetImageIndex(bool Hot) const override { return Hot ? HotImageIndex : ImageIndex; }
  void Assign(TPersistent* Source) override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  bool SetExtraIntPropertyEx(Integer Prop, Integer Value) override;
  bool GetExtraIntPropertyEx(Integer Prop, Integer& Value) const override;
  void Execute(TCustomRVData* ARVData) override;
  // The bullet's tail and the hot index.
  TRVAnsiString GetRVFHeaderTail(TCustomRVData* ARVData) override;
  // Without the hot index the hot image is the bullet's.
  bool ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings, bool& AssStyleNameUsed) override;
};
