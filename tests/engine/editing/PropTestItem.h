// A picture item for the tests of undo records of properties: its size and alternative text
// are published (so that they are changed and recorded by name), it has a published part of its
// own (as a table has cells), and it counts the notices it gets around property changes.
#pragma once

#include <memory>

#include "Graphics.h"
#include "RVGraphicItem.h"
#include "SysUtils.h"
#include "TypInfo.h"

// A part of the test item with properties of its own (as a table's cell is of a table).
class TPropTestPart : public TPersistent {
  RV_DECLARE_CLASS(TPropTestPart)
  RV_DECLARE_PUBLISHED
 public:
  Integer Level() const { return FLevel; }
  void SetLevel(Integer v) { FLevel = v; }
  UnicodeString Label() const { return FLabel; }
  void SetLabel(const UnicodeString& v) { FLabel = v; }

 private:
  Integer FLevel = 0;
  UnicodeString FLabel;
};

// A picture whose width, height and alternative text are published; a negative size is refused.
// It counts the two notices around property changes.
class TPropTestItem : public TRVGraphicItemInfo {
  RV_DECLARE_CLASS(TPropTestItem)
  RV_DECLARE_PUBLISHED
 public:
  TPropTestItem(TCustomRVData* D, Integer W, Integer H) : TRVGraphicItemInfo(D, new TBitmap(W, H), rvvaBaseline) {}
  Integer PicWidth() const { return ImageWidth; }
  void SetPicWidth(Integer v) {
    if (v < 0) throw Exception(u"negative size");
    ImageWidth = v;
  }
  Integer PicHeight() const { return ImageHeight; }
  void SetPicHeight(Integer v) {
    if (v < 0) throw Exception(u"negative size");
    ImageHeight = v;
  }
  UnicodeString AltText() const { return Alt; }
  void SetAltText(const UnicodeString& v) { Alt = v; }
  Integer Unsettable() const { return 0; }
  void BeforeUndoChangeProperty() override { ++Before; }
  void AfterUndoChangeProperty() override { ++After; }
  TPropTestPart Part;
  int Before = 0, After = 0;
};

inline std::unique_ptr<TCustomRVItemInfo> NewPropTestItem(TCustomRVData& D, Integer W, Integer H, Integer ParaNo,
                                                          bool SameAsPrev) {
  auto item = std::make_unique<TPropTestItem>(&D, 8, 8);
  item->ImageWidth = W;
  item->ImageHeight = H;
  item->ParaNo = ParaNo;
  if (SameAsPrev) item->IncludeOption(rvioSameAsPrev);
  return item;
}
