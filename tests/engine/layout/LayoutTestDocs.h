// Formatted documents for the layout tests: a document that answers what a control would (its
// area, margins, events) with fixed values and records the events it raises, and helpers that lay
// out draw items by hand.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "CRVFData.h"
#include "Classes.h"
#include "DLines.h"
#include "RVDataList.h"
#include "RVDataRootProps.h"
#include "RVFontCache.h"
#include "RVNonTextItem.h"
#include "RVGrIn.h"
#include "RVMarker.h"
#include "RVStyle.h"

// ---- the font cache of a root's formatting passes, kept until the next pass or the document
// goes (as a viewer's root document keeps it); shared by the test roots.
class TTestFontCache {
 public:
  ~TTestFontCache() { Reset(); }
  // Frees the cache (before the canvases it was made for go).
  void Reset() {
    delete FCache;
    FCache = nullptr;
  }
  TRVFontInfoCache* Create(TObject* Owner, TRVStyle* Style, TCanvas* ACanvas, TCanvas* AFormatCanvas) {
    Reset();
    FCache = new TRVFontInfoCacheFast(Owner, Style, AFormatCanvas, ACanvas, false);
    return FCache;
  }
  TRVFontInfoCache* Get() const { return FCache; }
  void Destroy(TRVFontInfoCache*& Cache) {
    if (Cache == FCache) FCache = nullptr;
    delete Cache;
    Cache = nullptr;
  }

 private:
  TRVFontInfoCache* FCache = nullptr;
};

// A root document as a control would hold it. Its client is ClientWidth x ClientHeight pixels
// with margins of 5; when ScrollBarAllowed, a vertical scroll bar of ScrollBarWidth pixels appears
// whenever the document area is taller than the client, narrowing the client by its width. It
// measures on a screen-compatible canvas, or, with UseFormatCanvas, on a formatting canvas of its
// own, and keeps the font cache of its formatting passes as a viewer's root document does.
class TTestFormattedData : public TCustomRVFormattedData {
 public:
  explicit TTestFormattedData(TRVStyle* style = nullptr) : Style(style) {}
  ~TTestFormattedData() override {
    try {
      Clear();
    } catch (...) {
    }
    FFontCache.Reset();
    if (Style) {
      Style->GraphicInterface()->DestroyCompatibleCanvas(FCanvas);
      Style->GraphicInterface()->DestroyCompatibleCanvas(FFormatCanvas);
    }
  }

  TRVFlags GetFlags() override { return Flags; }
  void SetFlags(TRVFlags Value) override { Flags = Value; }
  TRVStyle* GetRVStyle() override { return Style; }
  TRVOptions GetOptions() override { return Options; }
  TRVDataRootProperties* GetRootProperties() override { return RootProps; }
  TRVDataRootEvents* GetRootEvents() override { return RootEvents; }
  // The sub-document being worked in, as a viewer's root has while a cell is edited.
  TCustomRVData* GetChosenRVData() override { return Chosen; }
  IRVVudizOderEzuvInterface* GetVudizOderEzuvInterface() override { return Host; }
  TControl* GetParentControl() override { return ParentControl; }
  Integer GetMaxLength() override { return MaxLength; }
  bool GetWordWrap() override { return WordWrap; }

  Integer GetAreaWidth() override { return AreaWidth; }
  Integer GetAreaHeight() override { return AreaHeight; }
  Integer GetLeftMargin() override { return 5; }
  Integer GetRightMargin() override { return 5; }
  Integer GetTopMargin() override { return 5; }
  Integer GetBottomMargin() override { return 5; }
  Integer GetMinTextWidth() override { return 0; }
  Integer GetMaxTextWidth() override { return MaxTextWidth; }
  Integer GetWidth() override { return ClientWidth - (ScrollBarShown ? ScrollBarWidth : 0); }
  Integer GetHeight() override { return ClientHeight; }
  void SetDocumentAreaSize(Integer Width, Integer Height, bool, bool) override {
    AreaWidth = Width;
    AreaHeight = Height;
    ++AreaSizeCalls;
    if (ScrollBarAllowed) ScrollBarShown = Height > ClientHeight;
  }
  bool CanShowVScrollBar() override { return ScrollBarAllowed; }
  bool IsVScrollBarShown() override { return ScrollBarShown; }
  void AdjustVScrollUnits() override {}
  void ScrollTo(Integer Y, bool) override { VOffs = Y; }
  void HScrollTo(Integer) override {}
  Integer GetVOffs() override { return VOffs; }
  Integer GetVSmallStep() override { return 10; }
  bool IsAssignedRVMouseUp() override { return false; }
  bool IsAssignedRVMouseDown() override { return false; }
  bool IsAssignedJump() override { return false; }
  bool IsAssignedCheckpointVisible() override { return false; }
  void DoCheckpointVisible(TRVCPInfo*) override {}
  TRVBackground* GetBackground() override { return nullptr; }
  void DoRVMouseUp(Integer, TShiftState, Integer, Integer, Integer) override {}
  void DoRVMouseDown(Integer, TShiftState, Integer, Integer, Integer) override {}
  void DoJump(Integer JumpNo) override { Jumps.push_back(JumpNo); }
  void DoRVMouseMove(Integer id) override { MouseMoves.push_back(id); }
  TCursor GetNormalCursor() override { return 0; }

  // The canvases: made on first use from the style sheet's graphic interface.
  TCanvas* GetCanvas() override {
    if (!FCanvas && Style) FCanvas = Style->GraphicInterface()->CreateScreenCompatibleCanvas();
    return FCanvas;
  }
  TCanvas* GetFormatCanvasEx(TCanvas* DefCanvas) override {
    if (!UseFormatCanvas) return DefCanvas;
    if (!FFormatCanvas && Style) FFormatCanvas = Style->GraphicInterface()->CreateScreenCompatibleCanvas();
    return FFormatCanvas;
  }
  TRVFontInfoCache* CreateFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas) override {
    return FFontCache.Create(this, Style, ACanvas, AFormatCanvas);
  }
  TRVFontInfoCache* GetFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas, TCustomRVFormattedData*) override {
    return FFontCache.Get() ? FFontCache.Get() : CreateFontInfoCache(ACanvas, AFormatCanvas);
  }
  void DestroyFontInfoCache(TRVFontInfoCache*& Cache) override { FFontCache.Destroy(Cache); }

  // The root raises the selection event; this one counts it and may act on it.
  void DoSelect() override {
    ++SelectEvents;
    if (OnSelect) OnSelect();
    TCustomRVFormattedData::DoSelect();
  }

  // Formats as a control does when it is shown or resized.
  bool FormatNow() { return Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, false, false); }
  bool Resized() { return Format_(true, false, false, 0, GetFormatCanvas(), false, false, false, false, false); }

  TRVStyle* Style;
  TRVFlags Flags;
  TRVOptions Options;
  TRVDataRootProperties* RootProps = nullptr;
  TRVDataRootEvents* RootEvents = nullptr;
  IRVVudizOderEzuvInterface* Host = nullptr;
  TCustomRVData* Chosen = nullptr;
  TControl* ParentControl = nullptr;
  std::vector<Integer> Jumps, MouseMoves;
  int SelectEvents = 0;
  std::function<void()> OnSelect;
  Integer ClientWidth = 600, ClientHeight = 400;
  Integer MaxTextWidth = 0;
  Integer MaxLength = 0;
  bool WordWrap = true;
  bool UseFormatCanvas = false;
  bool ScrollBarAllowed = false, ScrollBarShown = false;
  Integer ScrollBarWidth = 17;
  Integer AreaWidth = 600, AreaHeight = 400;
  Integer AreaSizeCalls = 0;
  Integer VOffs = 0;

 private:
  TCanvas* FCanvas = nullptr;
  TCanvas* FFormatCanvas = nullptr;
  TTestFontCache FFontCache;
};

// ---- partial reformatting and minimum widths: a root that keeps its list markers (as a viewer's
// document does).
class TListFormattedData : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  ~TListFormattedData() override {
    try {
      Clear();
    } catch (...) {
    }
  }
  TRVMarkerList* GetMarkers(bool AllowCreate) override {
    if (!Markers && AllowCreate) Markers = std::make_unique<TRVMarkerList>();
    return Markers.get();
  }
  void DestroyMarkers() override { Markers.reset(); }
  std::unique_ptr<TRVMarkerList> Markers;
};

// Appends a draw item of class T for ItemNo (text: from Offs, Length code units) and gives the
// item its first draw item when this is it.
template <typename T = TRVDrawLineInfo>
T* AddDrawItem(TCustomRVFormattedData& Doc, Integer ItemNo, Integer Offs, Integer Length, bool FromNewLine,
               Integer Top = 0) {
  auto* d = new T();
  d->SetData(10, Top, ItemNo, FromNewLine);
  d->SetSize(20, 12);
  d->Offs = Offs;
  d->TextLength = Length;
  d->BaseLine = Top + 9;
  const Integer index = Doc.DrawItems.Count();
  Doc.DrawItems.Insert(index, d);
  if (index == 0 || Doc.DrawItems[index - 1]->ItemNo != ItemNo) Doc.GetItem(ItemNo)->DrawItemNo = index;
  return d;
}

// What a refused formatting stream must leave: the draw items themselves, the four header fields
// and the items' first draw items.
struct TLayoutSnapshot {
  std::vector<TRVDrawLineInfo*> DrawItems;
  std::vector<Integer> Header, FirstDrawItems;
  explicit TLayoutSnapshot(TCustomRVFormattedData& d) {
    for (Integer i = 0; i < d.DrawItems.Count(); ++i) DrawItems.push_back(d.DrawItems[i]);
    Header = {d.LastItemFormatted, d.DocumentWidth, d.DocumentHeight, d.TextWidth};
    for (Integer i = 0; i < d.ItemCount(); ++i) FirstDrawItems.push_back(d.GetItem(i)->DrawItemNo);
  }
  bool operator==(const TLayoutSnapshot&) const = default;
};

// An item whose formatting data holds another document's formatting stream, as a table holds its
// cells'.
class TNestingItem : public TCustomRVItemInfo {
 public:
  TNestingItem(TCustomRVData* data, TRVStyle* style) : TCustomRVItemInfo(data), Inner(style) { StyleNo = -100; }
  void SaveFormattingToStream(TStream& s) override {
    Integer mark = -1;
    s.WriteBuffer(&mark, 4);
    Inner.SaveFormattingToStream(s);
  }
  void LoadFormattingFromStream(TStream& s) override { Inner.LoadFormattingFromStream(s); }
  TTestFormattedData Inner;
};

// A page-layout host that hears which rectangles of the control are to be repainted.
class TRecordingHost : public IRVVudizOderEzuvInterface {
 public:
  bool IsOnCopyAssigned() override { return false; }
  bool IsOnReadHyperlinkAssigned() override { return false; }
  bool IsOnWriteHyperlinkAssigned() override { return false; }
  bool IsOnReadMergeFieldAssigned() override { return false; }
  void InvalidateRect(const TRect& R, bool FromLiveSpelling) override {
    Rects.push_back(R);
    LiveSpelling.push_back(FromLiveSpelling);
  }
  std::vector<TRect> Rects;
  std::vector<bool> LiveSpelling;
};

// Little-endian pieces of hand-written streams.
inline std::string I32(Integer v) {
  std::string s;
  AppendLE32(s, static_cast<uint32_t>(v));
  return s;
}
inline std::string Ints(std::initializer_list<Integer> vs) {
  std::string s;
  for (Integer v : vs) s += I32(v);
  return s;
}
inline std::string Bytes(std::initializer_list<int> bs) {
  std::string s;
  for (int b : bs) s.push_back(static_cast<char>(b));
  return s;
}

// ---- Sub-documents for the selection and coordinate tests: an item that owns formatted
// documents side by side in its box, as a table row holds its cells. Each cell is CellWidth x
// CellHeight with a gap of CellGap before, between and after them; the item is as high as a cell
// plus a gap above and below.

class TTestCellsItem;

// Where a cell is in its item.
class TTestCellLocation : public TRVStoreSubRVData {
 public:
  explicit TTestCellLocation(Integer index) : Index(index) {}
  Integer Index;
};

class TTestCellsRow : public TRVDataList {
 public:
  explicit TTestCellsRow(TCustomRVData* parent) : Parent(parent) {}
  TCustomRVData* GetParentRVData() override { return Parent; }
  TCustomRVData* Parent;
};

class TTestCellData : public TRVItemFormattedData {
 public:
  TTestCellData(TTestCellsRow* row, TTestCellsItem* owner, Integer index)
      : TRVItemFormattedData(row), Owner(owner), Index(index) {}
  Integer GetWidth() override;
  Integer GetHeight() override;
  TRVDocRotation GetRotation() override { return Rotation; }
  // The cell's box in the document that holds the item, moved by that document's own origin.
  void GetOriginEx(Integer& ALeft, Integer& ATop) override;
  void GetOrigin(Integer& ALeft, Integer& ATop) override { GetOriginEx(ALeft, ATop); }
  void GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) override;
  bool FormatNow() { return Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, false, false); }
  TTestCellsItem* Owner;
  Integer Index;
  TRVDocRotation Rotation = rvrotNone;
};

class TTestCellsItem : public TRVNonTextItemInfo {
 public:
  TTestCellsItem(TCustomRVData* parent, Integer cells) : TRVNonTextItemInfo(parent), Parent(parent), Row(parent) {
    StyleNo = -100;
    for (Integer i = 0; i < cells; ++i) Row.Add(new TTestCellData(&Row, this, i));
  }
  // The cells go while their row can still answer for them.
  ~TTestCellsItem() override { Row.Clear(); }
  TTestCellData* Cell(Integer i) { return static_cast<TTestCellData*>(Row.Get(i)); }
  Integer CellCount() { return Row.Count(); }
  Integer GetWidth(TRVStyle*, Integer) override { return CellCount() * (CellWidth + CellGap) + CellGap; }
  Integer GetHeight(TRVStyle*, Integer) override { return CellHeight + 2 * CellGap; }
  bool GetBoolValue(TRVItemBoolProperty Prop) const override {
    return Prop == rvbpHasSubRVData || TRVNonTextItemInfo::GetBoolValue(Prop);
  }
  // The cell's box in the holder's document coordinates (the item's draw item is its box).
  TRect CellBox(Integer i) {
    auto* holder = dynamic_cast<TCustomRVFormattedData*>(Parent);
    const TRVDrawLineInfo* d = holder->DrawItems[DrawItemNo];
    const Integer left = d->GetObjectLeft() + CellGap + i * (CellWidth + CellGap), top = d->GetObjectTop() + CellGap;
    return TRect(left, top, left + CellWidth, top + CellHeight);
  }
  // The point comes relative to the item (the corner of its draw item).
  TCustomRVData* GetSubRVDataAt(Integer X, Integer Y, bool ReturnClosest) override {
    const TRVDrawLineInfo* d = dynamic_cast<TCustomRVFormattedData*>(Parent)->DrawItems[DrawItemNo];
    X += d->Left;
    Y += d->Top;
    Integer closest = -1, distance = 0;
    for (Integer i = 0; i < CellCount(); ++i) {
      const TRect r = CellBox(i);
      if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return Cell(i);
      const Integer dist = X < r.Left ? r.Left - X : X >= r.Right ? X - r.Right + 1 : 0;
      if (closest < 0 || dist < distance) {
        closest = i;
        distance = dist;
      }
    }
    return ReturnClosest && closest >= 0 ? Cell(closest) : nullptr;
  }
  TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& StoreState, TRVSubRVDataPos Position,
                              TCustomRVData* CurRVData) override {
    StoreState.reset();
    Integer next = -1;
    if (Position == rvdFirst) next = 0;
    if (Position == rvdNext)
      for (Integer i = 0; i + 1 < CellCount(); ++i)
        if (Cell(i) == CurRVData) next = i + 1;
    return next >= 0 && next < CellCount() ? Cell(next) : nullptr;
  }
  void ChooseSubRVData(TRVStoreSubRVData* StoreState) override {
    if (auto* location = dynamic_cast<TTestCellLocation*>(StoreState)) Chosen = location->Index;
  }
  void FormatCells() {
    for (Integer i = 0; i < CellCount(); ++i) Cell(i)->FormatNow();
  }

  TCustomRVData* Parent;
  TTestCellsRow Row;
  Integer CellWidth = 80, CellHeight = 40, CellGap = 4;
  Integer Chosen = -1;
};

inline Integer TTestCellData::GetWidth() { return Owner->CellWidth; }
inline Integer TTestCellData::GetHeight() { return Owner->CellHeight; }

inline void TTestCellData::GetOriginEx(Integer& ALeft, Integer& ATop) {
  auto* holder = dynamic_cast<TCustomRVFormattedData*>(Owner->Parent);
  ALeft = ATop = 0;
  if (!holder) return;
  holder->GetOriginEx(ALeft, ATop);
  if (Owner->DrawItemNo < 0 || Owner->DrawItemNo >= holder->DrawItems.Count()) return;
  const TRect box = Owner->CellBox(Index);
  ALeft += box.Left;
  ATop += box.Top;
}

inline void TTestCellData::GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) {
  ParentItemNo = Owner->Parent->GetItemNo(Owner);
  Location = std::make_unique<TTestCellLocation>(Index);
}

// Appends an item of Cells documents to Doc, in the paragraph of the item before it.
inline TTestCellsItem* AddCellsItem(TCustomRVData& Doc, Integer Cells) {
  auto owned = std::make_unique<TTestCellsItem>(&Doc, Cells);
  TTestCellsItem* item = owned.get();
  Doc.AddItem(u"", std::move(owned));
  return item;
}

// The first offset at or after Offs that no character (surrogate pair, combining sequence) spans.
inline Integer CharBoundaryAtOrAfter(const std::u16string& Text, Integer Offs) {
  Integer at = 1;
  while (at < Offs) at = TCustomRVData::GetNextCharOffs(Text, at);
  return at;
}

// A blank picture of W x H pixels for a picture item (the item owns it).
inline TBitmap* BlankPicture(Integer W, Integer H) {
  auto* bmp = new TBitmap();
  bmp->SetSize(W, H);
  return bmp;
}
