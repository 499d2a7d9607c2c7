// Small documents and item kinds that the document tests build on: a document that answers its
// style sheet and records item actions, and stand-ins for kinds whose own units live elsewhere
// (a full-width break, a list marker, a box item with a vertical shift and its own RVF line).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CRVData.h"
#include "Classes.h"
#include "RVItem.h"
#include "RVLayoutServices.h"
#include "RVStyle.h"

class TTestRVData : public TCustomRVData {
  RV_DECLARE_CLASS(TTestRVData)
 public:
  explicit TTestRVData(TRVStyle* style = nullptr) : Style(style) {}
  ~TTestRVData() override {
    try {
      Clear();
    } catch (...) {
    }
  }
  TRVFlags GetFlags() override { return FFlags; }
  void SetFlags(TRVFlags v) override { FFlags = v; }
  TRVStyle* GetRVStyle() override { return Style; }
  TRVOptions GetOptions() override { return Opts; }
  TRVDataRootProperties* GetRootProperties() override { return RootProps; }
  void ItemAction(TRVItemAction a, TCustomRVItemInfo* item, TCustomRVData* d, TRVUnicodeString& text) override {
    Actions.push_back(a);
    if (OnItemAction) OnItemAction(a, item, text);
  }
  bool ShareItems() const override { return Borrowing; }

  TRVStyle* Style;
  TRVFlags FFlags;
  TRVOptions Opts;
  TRVDataRootProperties* RootProps = nullptr;
  bool Borrowing = false;
  std::vector<TRVItemAction> Actions;
  std::function<void(TRVItemAction, TCustomRVItemInfo*, TRVUnicodeString&)> OnItemAction;
};

// A formatted document as layout makes one: it runs jumps and shows hints.
class TTestFormattedRVData : public TTestRVData, public IRVFormattedData {
 public:
  using TTestRVData::TTestRVData;
  Integer GetWidth() override { return 100; }
  TCanvas* GetFormatCanvasEx(TCanvas*) override { return nullptr; }
  void DoCurrentTextStyleConversion(Integer&, Integer, Integer, Integer, bool) override {}
  bool GetForceFieldHighlight() override { return false; }
  void DoJump(Integer JumpNo) override { Jumps.push_back(JumpNo); }
  void SetControlHint(const UnicodeString& Hint) override { Hints.push_back(Hint); }
  void SetCursor(TCursor) override {}
  bool AllowAnimation() override { return false; }
  TClass GetStandardDrawLineInfoClass(TCustomRVItemInfo*, TParaInfo*) override { return nullptr; }
  TRVFontInfoCache* CreateFontInfoCache(TCanvas*, TCanvas*) override { return nullptr; }
  std::vector<Integer> Jumps;
  std::vector<UnicodeString> Hints;
};

// A full-width item, as breaks and tables are; keeps the break's Ex properties.
class TTestBreakItem : public TCustomRVItemInfo {
  RV_DECLARE_CLASS(TTestBreakItem)
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
  bool GetBoolValue(TRVItemBoolProperty p) const override {
    return p == rvbpFullWidth || TCustomRVItemInfo::GetBoolValue(p);
  }
  bool SetExtraIntPropertyEx(Integer Prop, Integer Value) override {
    if (Prop == rveipcBreakLineWidth) Width = Value;
    else if (Prop == rveipcBreakStyle) LineStyle = Value;
    else if (Prop == rveipcBreakColor) Color = Value;
    else return TCustomRVItemInfo::SetExtraIntPropertyEx(Prop, Value);
    return true;
  }
  Integer Width = -1, LineStyle = -1, Color = -1;
};

// An item that cannot be kept in a document.
class TTestInvalidItem : public TCustomRVItemInfo {
  RV_DECLARE_CLASS(TTestInvalidItem)
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
  bool GetBoolValue(TRVItemBoolProperty p) const override { return p != rvbpValid && TCustomRVItemInfo::GetBoolValue(p); }
};

class TTestMarkerItem : public TCustomRVItemInfo {
  RV_DECLARE_CLASS(TTestMarkerItem)
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
};

// Holds a vertical shift (written when not 0) and passes unknown names on, as box kinds do.
class TTestBoxItem : public TCustomRVItemInfo {
  RV_DECLARE_CLASS(TTestBoxItem)
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
  bool SetExtraIntProperty(TRVExtraItemProperty p, Integer v) override {
    if (p != rvepVShift) return false;
    VShift = v;
    return true;
  }
  bool GetExtraIntProperty(TRVExtraItemProperty p, Integer& v) const override {
    if (p != rvepVShift) return false;
    v = VShift;
    return true;
  }
  bool SetExtraCustomProperty(const TRVAnsiString& name, const TRVUnicodeString& value) override {
    Custom.push_back(name);
    return false;
  }
  Integer GetRVFExtraPropertyCount() const override {
    return TCustomRVItemInfo::GetRVFExtraPropertyCount() + (VShift != 0 ? 1 : 0);
  }
  void SaveRVFExtraProperties(TStream& s) const override {
    TCustomRVItemInfo::SaveRVFExtraProperties(s);
    if (VShift != 0) RVWriteRVFExtraIntProperty(s, rvepVShift, VShift);
  }
  Integer VShift = 0;
  std::vector<TRVAnsiString> Custom;
};

// A tab: an item in a line with its own text style.
class TTestTabItem : public TCustomRVItemInfo {
  RV_DECLARE_CLASS(TTestTabItem)
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
  Integer GetAssociatedTextStyleNo() const override { return TextStyleNo; }
  void SetAssociatedTextStyleNo(Integer v) override { TextStyleNo = v; }
  Integer TextStyleNo = -1;
};

// Installs the stand-in kinds for the duration of a test.
struct TTestKinds {
  TTestKinds() {
    RVSetBuiltInItemClass(-1, TTestBreakItem::StaticClass());
    RVSetBuiltInItemClass(-11, TTestMarkerItem::StaticClass());
    RVSetBuiltInItemClass(-10, TTestBoxItem::StaticClass());
    RVSetBuiltInItemClass(-12, TTestTabItem::StaticClass());
  }
  ~TTestKinds() {
    RVSetBuiltInItemClass(-1, nullptr);
    RVSetBuiltInItemClass(-11, nullptr);
    RVSetBuiltInItemClass(-10, nullptr);
    RVSetBuiltInItemClass(-12, nullptr);
  }
};

// Counts the lines (CR LF) in a memory stream's bytes.
inline int CountLines(const std::string& bytes) {
  int n = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == '\r' && bytes[i + 1] == '\n') ++n;
  return n;
}
