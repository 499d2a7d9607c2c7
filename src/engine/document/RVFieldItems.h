// Page fields: labels whose text is filled in page by page while a document prints (the number
// of the printed page, the number of pages). On screen they show their stored text; the RTF and
// DocX writers write them as PAGE and NUMPAGES fields.
#pragma once

#include "RVLabelItem.h"

enum TRVPageNumberType {
  rvpntDefault, rvpntDecimal, rvpntDecimalDash, rvpntLowerAlpha, rvpntUpperAlpha, rvpntLowerRoman, rvpntUpperRoman
};

// The texts fields show until they are printed.
extern const char16_t* const RVPageNumberFieldText;  // "{p}"
extern const char16_t* const RVPageCountFieldText;   // "{P}"

// The base of field items.
class TCustomRVFieldItemInfo : public TRVLabelItemInfo {
  RV_DECLARE_CLASS(TCustomRVFieldItemInfo)
 public:
  using TRVLabelItemInfo::TRVLabelItemInfo;
};

class TCustomRVPageNumberItemInfo : public TCustomRVFieldItemInfo {
  RV_DECLARE_CLASS(TCustomRVPageNumberItemInfo)
 public:
  using TCustomRVFieldItemInfo::TCustomRVFieldItemInfo;

  // The printed text is kept as the item's text, and the stored text reserves the width.
  bool AlwaysUseText = false;
  TRVPageNumberType NumberType = rvpntDefault;

  // Value in the item's numbering ("- 7 -" for the dashed one).
  TRVUnicodeString GetNumberText(Integer Value) const;
  // The switch of the field instruction: RTF doubles its backslash.
  TRVAnsiString GetFieldSwitch(bool ForRTF) const;

  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  void Assign(TPersistent* Source) override;
  bool SetExtraIntPropertyEx(Integer Prop, Integer Value) override;
  bool GetExtraIntPropertyEx(Integer Prop, Integer& Value) const override;
  TRVReformatType GetExtraIntPropertyReformat(Integer Prop) const override;
  bool SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) override;
  Integer GetRVFExtraPropertyCount() const override;
  void SaveRVFExtraProperties(TStream& Stream) const override;

  // The whole field: instruction and result, hidden when the item or its parent is.
  virtual TRVAnsiString GetRTFCode(TCustomRVData* ARVData, bool HiddenParent) = 0;
  virtual TRVAnsiString GetOOXMLFieldStart() const = 0;
  virtual TRVAnsiString GetOOXMLRunText() = 0;
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  void SaveOOXMLBeforeRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                          bool HiddenParent) override;
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override;
  void SaveOOXMLAfterRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                         bool HiddenParent) override;
};

class TRVPageNumberItemInfo : public TCustomRVPageNumberItemInfo {
  RV_DECLARE_CLASS(TRVPageNumberItemInfo)
 public:
  explicit TRVPageNumberItemInfo(TCustomRVData* ARVData);
  TRVPageNumberItemInfo(TCustomRVData* ARVData, TRVPageNumberType ANumberType, Integer ATextStyleNo);
  TRVUnicodeString GetTextForPrinting(TCustomRVData* ARVData, TRVDrawLineInfo* DrawItem, Integer DispPageNo,
                                      Integer PageCount) override;
  // The width of page 14 in the item's numbering is reserved (or the stored text's).
  TRVUnicodeString GetPrintMeasureText(TCustomRVData* ARVData) override;
  TRVAnsiString GetRTFCode(TCustomRVData* ARVData, bool HiddenParent) override;
  TRVAnsiString GetOOXMLFieldStart() const override;
  TRVAnsiString GetOOXMLRunText() override;
};

class TRVPageCountItemInfo : public TCustomRVPageNumberItemInfo {
  RV_DECLARE_CLASS(TRVPageCountItemInfo)
 public:
  explicit TRVPageCountItemInfo(TCustomRVData* ARVData);
  TRVPageCountItemInfo(TCustomRVData* ARVData, TRVPageNumberType ANumberType, Integer ATextStyleNo);
  // The page count in decimal, whatever the numbering.
  TRVUnicodeString GetTextForPrinting(TCustomRVData* ARVData, TRVDrawLineInfo* DrawItem, Integer PageNo,
                                      Integer PageCount) override;
  // The width of "00" is reserved (or the stored text's).
  TRVUnicodeString GetPrintMeasureText(TCustomRVData* ARVData) override;
  TRVAnsiString GetRTFCode(TCustomRVData* ARVData, bool HiddenParent) override;
  TRVAnsiString GetOOXMLFieldStart() const override;
  TRVAnsiString GetOOXMLRunText() override { return "<w:t>?</w:t>"; }
};

constexpr Integer rveipcPageNumberType = 600;
