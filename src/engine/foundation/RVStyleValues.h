// The small value objects that paragraph styles (and floating boxes) are built from: four lengths,
// four flags, a paragraph border, a paragraph background and the tab stops of a paragraph. Each
// copies itself whole or in part, compares, scores its closeness to another, converts its lengths
// between style units and keeps itself in an INI section; the border and the background draw
// themselves through the graphic interface.
#pragma once

#include <memory>

#include "Persistent.h"
#include "RVFuncs.h"
#include "RVStyleUnits.h"

class TCanvas;
class TControl;
class TCustomIniFile;
class TRVGraphicInterface;
class TRVIntegerList;
class TReader;
class TWriter;

// The paragraph properties, by which equality, partial copies, INI output, modified properties
// and style templates select what they touch. The order is part of stored files (sets are kept
// by member names in component streams and as numbers elsewhere).
enum TRVParaInfoProperty {
  rvpiFirstIndent, rvpiLeftIndent, rvpiRightIndent, rvpiSpaceBefore, rvpiSpaceAfter, rvpiAlignment,
  rvpiLastLineAlignment, rvpiNextParaNo, rvpiDefStyleNo, rvpiLineSpacing, rvpiLineSpacingType,
  rvpiBackground_Color, rvpiBackground_Opacity, rvpiBackground_BO_Left, rvpiBackground_BO_Top,
  rvpiBackground_BO_Right, rvpiBackground_BO_Bottom, rvpiBorder_Color, rvpiBorder_Style, rvpiBorder_Width,
  rvpiBorder_InternalWidth, rvpiBorder_BO_Left, rvpiBorder_BO_Top, rvpiBorder_BO_Right, rvpiBorder_BO_Bottom,
  rvpiBorder_Vis_Left, rvpiBorder_Vis_Top, rvpiBorder_Vis_Right, rvpiBorder_Vis_Bottom, rvpiNoWrap,
  rvpiReadOnly, rvpiStyleProtect, rvpiDoNotWantReturns, rvpiKeepLinesTogether, rvpiKeepWithNext,
  rvpiWidowOrphanControl, rvpiTabs, rvpiBiDiMode, rvpiOutlineLevel, rvpiCustom, rvpiCustom2, rvpiCustom3,
  rvpiCustom4, rvpiCustom5
};
RV_ENUM_NAMES(TRVParaInfoProperty, "rvpiFirstIndent", "rvpiLeftIndent", "rvpiRightIndent", "rvpiSpaceBefore",
              "rvpiSpaceAfter", "rvpiAlignment", "rvpiLastLineAlignment", "rvpiNextParaNo", "rvpiDefStyleNo",
              "rvpiLineSpacing", "rvpiLineSpacingType", "rvpiBackground_Color", "rvpiBackground_Opacity",
              "rvpiBackground_BO_Left", "rvpiBackground_BO_Top", "rvpiBackground_BO_Right",
              "rvpiBackground_BO_Bottom", "rvpiBorder_Color", "rvpiBorder_Style", "rvpiBorder_Width",
              "rvpiBorder_InternalWidth", "rvpiBorder_BO_Left", "rvpiBorder_BO_Top", "rvpiBorder_BO_Right",
              "rvpiBorder_BO_Bottom", "rvpiBorder_Vis_Left", "rvpiBorder_Vis_Top", "rvpiBorder_Vis_Right",
              "rvpiBorder_Vis_Bottom", "rvpiNoWrap", "rvpiReadOnly", "rvpiStyleProtect", "rvpiDoNotWantReturns",
              "rvpiKeepLinesTogether", "rvpiKeepWithNext", "rvpiWidowOrphanControl", "rvpiTabs", "rvpiBiDiMode",
              "rvpiOutlineLevel", "rvpiCustom", "rvpiCustom2", "rvpiCustom3", "rvpiCustom4", "rvpiCustom5")
using TRVParaInfoProperties = TSet<TRVParaInfoProperty>;
// Every member (the all-properties set).
extern const TRVParaInfoProperties RVAllParaInfoProperties;

enum TRVBorderStyle { rvbNone, rvbSingle, rvbDouble, rvbTriple, rvbThickInside, rvbThickOutside };
RV_ENUM_NAMES(TRVBorderStyle, "rvbNone", "rvbSingle", "rvbDouble", "rvbTriple", "rvbThickInside", "rvbThickOutside")
enum TRVTabAlign { rvtaLeft, rvtaRight, rvtaCenter };
RV_ENUM_NAMES(TRVTabAlign, "rvtaLeft", "rvtaRight", "rvtaCenter")

// ---------------------------------------------------------------------------------------------
// Four lengths in the sheet's units: border offsets, paddings.

class TRVRect : public TPersistent {
  RV_DECLARE_CLASS(TRVRect)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVRect(TPersistent* AOwner = nullptr) : FOwner(AOwner) {}
  static TRVRect* CreateOwned(TPersistent* AOwner) { return new TRVRect(AOwner); }
  TPersistent* GetOwner() const override { return FOwner; }
  void Assign(TPersistent* Source) override;
  void AssignValidProperties(const TRVRect* Source, bool ValL, bool ValT, bool ValR, bool ValB);
  void SetAll(TRVStyleLength Value);
  // The four sides as they are (no unit conversion).
  void AssignToRect(TRect& Rect) const;
  // Per side, the larger of Rect's side and this side.
  void AssignToRectIfGreater(TRect& Rect) const;
  // Grows Rect by the sides turned into pixels at PixelsPerInch (a non-zero side gives at least
  // 1 pixel); without AllowNegativeValues a negative side counts as 0.
  void InflateRect(TRect& Rect, const TRVStyleUnitsConverter* RVStyle, bool AllowNegativeValues,
                   Integer PixelsPerInch) const;
  // The same in device pixels.
  void InflateRectSaD(TRect& Rect, const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice& sad,
                      bool AllowNegativeValues) const;
  bool IsEqual(const TRVRect* Value) const;
  bool IsAllEqual(Integer Value) const;
  bool IsEqualEx(const TRVRect* Value, bool IgnoreL, bool IgnoreT, bool IgnoreR, bool IgnoreB) const;
  Integer SimilarityValue(const TRVRect* Value, Integer Weight, Integer Wht) const;
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs, bool L, bool T, bool R,
                 bool B) const;
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs);
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits);

  TRVStyleLength Left() const { return FLeft; }
  void SetLeft(TRVStyleLength v) { FLeft = v; }
  TRVStyleLength Top() const { return FTop; }
  void SetTop(TRVStyleLength v) { FTop = v; }
  TRVStyleLength Right() const { return FRight; }
  void SetRight(TRVStyleLength v) { FRight = v; }
  TRVStyleLength Bottom() const { return FBottom; }
  void SetBottom(TRVStyleLength v) { FBottom = v; }

 private:
  TPersistent* FOwner;
  TRVStyleLength FTop = 0, FLeft = 0, FRight = 0, FBottom = 0;
};

// ---------------------------------------------------------------------------------------------
// Four flags: the visible sides of a border or of a table cell.

class TRVBooleanRect : public TPersistent {
  RV_DECLARE_CLASS(TRVBooleanRect)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVBooleanRect(bool DefValue = true) { SetAll(DefValue); }
  void SetAll(bool Value) { FTop = FLeft = FRight = FBottom = Value; }
  void SetValues(bool ALeft, bool ATop, bool ARight, bool ABottom);
  void GetValues(bool& ALeft, bool& ATop, bool& ARight, bool& ABottom) const;
  void Assign(TPersistent* Source) override;
  void AssignValidProperties(const TRVBooleanRect* Source, bool ValL, bool ValT, bool ValR, bool ValB);
  bool IsEqual(const TRVBooleanRect* Value) const;
  bool IsEqual2(bool ALeft, bool ATop, bool ARight, bool ABottom) const;
  bool IsAllEqual(bool Value) const;
  bool IsEqualEx(const TRVBooleanRect* Value, bool IgnoreL, bool IgnoreT, bool IgnoreR, bool IgnoreB) const;
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs, bool L, bool T, bool R,
                 bool B) const;
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs);

  bool Left() const { return FLeft; }
  void SetLeft(bool v) { FLeft = v; }
  bool Top() const { return FTop; }
  void SetTop(bool v) { FTop = v; }
  bool Right() const { return FRight; }
  void SetRight(bool v) { FRight = v; }
  bool Bottom() const { return FBottom; }
  void SetBottom(bool v) { FBottom = v; }

 private:
  bool FTop = true, FLeft = true, FRight = true, FBottom = true;
};

// ---------------------------------------------------------------------------------------------
// A paragraph border: one, two or three lines around the paragraph, at offsets from it.

class TRVBorder : public TPersistent {
  RV_DECLARE_CLASS(TRVBorder)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVBorder(TPersistent* AOwner = nullptr);
  ~TRVBorder() override;
  TPersistent* GetOwner() const override { return FOwner; }
  void Assign(TPersistent* Source) override;
  // Box borders keep their padding rectangle here and forbid negative offsets.
  virtual bool AllowNegativeOffsets() const { return true; }
  void Reset();
  // Draws the border around Rect (its offsets applied) with lengths at PixelsPerInch.
  void Draw(const TRect& Rect, TCanvas* Canvas, const TRVStyleUnitsConverter* RVStyle,
            TRVGraphicInterface* GraphicInterface, TRVColorMode ColorMode, Integer PixelsPerInch,
            TControl* AControl) const;
  // The same in device pixels.
  void DrawSaD(const TRect& Rect, TCanvas* Canvas, const TRVStyleUnitsConverter* RVStyle,
               const TRVScreenAndDevice& sad, TRVColorMode ColorMode, TRVGraphicInterface* GraphicInterface,
               TControl* AControl) const;
  bool IsEqual(const TRVBorder* Value) const;
  bool IsEqual_Para(const TRVBorder* Value, TRVParaInfoProperties IgnoreList) const;
  void AssignValidProperties(const TRVBorder* Source, TRVParaInfoProperties ValidProperties);
  TRVStyleLength GetTotalWidth() const;
  Integer SimilarityValue(const TRVBorder* Value, Integer Wht) const;
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits);
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                 TRVParaInfoProperties Properties) const;
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs);

  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; }
  TRVBorderStyle Style() const { return FStyle; }
  void SetStyle(TRVBorderStyle v) { FStyle = v; }
  TRVStyleLength Width() const { return FWidth; }
  void SetWidth(TRVStyleLength v) { FWidth = v; }
  TRVStyleLength InternalWidth() const { return FInternalWidth; }
  void SetInternalWidth(TRVStyleLength v) { FInternalWidth = v; }
  TRVBooleanRect* VisibleBorders() const { return FVisibleBorders.get(); }
  void SetVisibleBorders(TRVBooleanRect* v) { FVisibleBorders->Assign(v); }
  TRVRect* BorderOffsets() const { return FBorderOffsets.get(); }
  void SetBorderOffsets(TRVRect* v) { FBorderOffsets->Assign(v); }

 protected:
  // Made once by the constructor of each class; box borders give their padding rectangle.
  virtual TRVRect* CreateBorderOffsets() { return new TRVRect(this); }
  // Construction for descendants that make their own offsets object (CreateBorderOffsets is not
  // virtual inside a constructor).
  TRVBorder(TPersistent* AOwner, TRVRect* Offsets);

 private:
  // The passes of the lines once the rectangle and the widths are in pixels.
  void DrawLines(TRect R, TCanvas* Canvas, TRVGraphicInterface* GraphicInterface, TColor Color, Integer WX,
                 Integer WY, Integer IX, Integer IY) const;
  TColor FColor;
  TRVBorderStyle FStyle = rvbNone;
  TRVStyleLength FWidth = 1;
  TRVStyleLength FInternalWidth = 1;
  std::unique_ptr<TRVBooleanRect> FVisibleBorders;
  std::unique_ptr<TRVRect> FBorderOffsets;
  TPersistent* FOwner;
};

// ---------------------------------------------------------------------------------------------
// A paragraph background: a colour with an opacity, at offsets from the paragraph.

class TRVBackgroundRect : public TPersistent {
  RV_DECLARE_CLASS(TRVBackgroundRect)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVBackgroundRect(TPersistent* AOwner = nullptr);
  ~TRVBackgroundRect() override;
  TPersistent* GetOwner() const override { return FOwner; }
  void Assign(TPersistent* Source) override;
  virtual bool AllowNegativeOffsets() const { return true; }
  void Reset();
  // Grow Rect by the offsets (the caller does it before Draw).
  void PrepareDraw(TRect& Rect, const TRVStyleUnitsConverter* RVStyle, Integer PixelsPerInch) const;
  void PrepareDrawSaD(TRect& Rect, const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice& sad) const;
  void Draw(const TRect& Rect, TCanvas* Canvas, bool Printing, TRVColorMode ColorMode,
            TRVGraphicInterface* GraphicInterface, bool UseOpacity, TControl* AControl) const;
  bool IsSemitransparent() const;
  bool IsEqual(const TRVBackgroundRect* Value) const;
  bool IsEqual_Para(const TRVBackgroundRect* Value, TRVParaInfoProperties IgnoreList) const;
  void AssignValidProperties(const TRVBackgroundRect* Source, TRVParaInfoProperties ValidProperties);
  Integer SimilarityValue(const TRVBackgroundRect* Value, Integer Wht) const;
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                 TRVParaInfoProperties Properties) const;
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs);

  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; }
  TRVOpacity Opacity() const { return FOpacity; }
  void SetOpacity(TRVOpacity v) { FOpacity = v; }
  TRVRect* BorderOffsets() const { return FBorderOffsets.get(); }
  void SetBorderOffsets(TRVRect* v) { FBorderOffsets->Assign(v); }

 protected:
  virtual TRVRect* CreateBorderOffsets() { return new TRVRect(this); }
  TRVBackgroundRect(TPersistent* AOwner, TRVRect* Offsets);

 private:
  std::unique_ptr<TRVRect> FBorderOffsets;
  TColor FColor;
  TRVOpacity FOpacity = 100000;
  TPersistent* FOwner;
};

// ---------------------------------------------------------------------------------------------
// Tab stops.

class TRVTabInfos;

class TRVTabInfo : public TCollectionItem {
  RV_DECLARE_CLASS(TRVTabInfo)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVTabInfo(TCollection* ACollection);
  void Assign(TPersistent* Source) override;
  UnicodeString GetDisplayName() const override;
  bool IsEqual(const TRVTabInfo* Value) const;
  Integer SimilarityValue(const TRVTabInfo* Value, Integer Wht) const;
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) const;
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs);

  TRVStyleLength Position() const { return FPosition; }
  // Keeps the collection in position order.
  void SetPosition(TRVStyleLength Value);
  TRVTabAlign Align() const { return FAlign; }
  void SetAlign(TRVTabAlign v) { FAlign = v; }
  const UnicodeString& Leader() const { return FLeader; }
  void SetLeader(const UnicodeString& v) { FLeader = v; }

 private:
  friend class TRVTabInfos;
  TRVStyleLength FPosition = 0;
  UnicodeString FLeader;
  TRVTabAlign FAlign = rvtaLeft;
};

class TRVTabInfos : public TCollection {
  RV_DECLARE_CLASS(TRVTabInfos)
 public:
  explicit TRVTabInfos(TPersistent* AOwner = nullptr);
  TPersistent* GetOwner() const override { return FOwner; }
  // A new stop (at position 0) takes its place in position order at once: its position setter
  // sorts only when the position then changes, and a stop kept at 0 must not stay at the end.
  TRVTabInfo* Add();
  TRVTabInfo* GetItem(Integer Index) const { return static_cast<TRVTabInfo*>(Items(Index)); }
  void SetItem(Integer Index, TRVTabInfo* Value) { GetItem(Index)->Assign(Value); }
  TRVTabInfo* operator[](Integer Index) const { return GetItem(Index); }
  // Ascending order of Position (equal positions in any order).
  void SortTabs();

 protected:
  // After any change of the collection as a whole (a stream read, an added item that kept the
  // default position) the stops are put back in order, which Find relies on.
  void Update(TCollectionItem* item) override;

 public:
  // The index of the tab at exactly Position, else -1.
  Integer Find(TRVStyleLength Position) const;
  bool IsEqual(const TRVTabInfos* Value) const;
  // Keeps only the tabs that Value has too (same position, alignment and leader).
  void Intersect(const TRVTabInfos* Value);
  // Copies every tab of Source onto the tab at its position here, or adds it.
  void AddFrom(const TRVTabInfos* Source);
  // Deletes the tabs at the listed positions.
  void DeleteList(const TRVIntegerList* Positions);
  Integer SimilarityValue(const TRVTabInfos* Value, Integer Wht) const;
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits);
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) const;
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs);

 private:
  TPersistent* FOwner;

 private:
  bool FSorting = false;
};

// The key of a style property: the key format fs with Word in place of its "%s".
UnicodeString RVStyleKey(const UnicodeString& fs, const UnicodeString& Word);

// An ordinal of E read from an INI key; a value outside the enumeration (a damaged file) gives
// the default.
Integer RVIniReadOrdinalValue(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                              Integer Default, Integer Count);
template <typename E>
E RVIniReadOrdinal(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key, E Default) {
  return static_cast<E>(
      RVIniReadOrdinalValue(ini, Section, Key, static_cast<Integer>(Default), EnumInfo<E>().Count));
}

// A property set kept in a component stream as a set value of member names. Reading anything
// but a set raises EVazeVedaError "Invalid value of property %s" with PropName; names that are
// no member are passed over.
UInt64 RVReadPropertySetBits(TReader& Reader, const TEnumInfo& Info, const char16_t* PropName);
void RVWritePropertySetBits(TWriter& Writer, const TEnumInfo& Info, UInt64 Bits);
template <typename E>
void RVReadPropertySet(TReader& Reader, TSet<E>& Value, const char16_t* PropName) {
  Value = TSet<E>::FromBits(RVReadPropertySetBits(Reader, EnumInfo<E>(), PropName));
}
template <typename E>
void RVWritePropertySet(TWriter& Writer, TSet<E> Value) {
  RVWritePropertySetBits(Writer, EnumInfo<E>(), Value.Bits());
}
