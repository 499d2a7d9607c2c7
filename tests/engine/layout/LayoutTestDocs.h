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
#include "RVDataRootProps.h"
#include "RVStyle.h"

class TTestFormattedData : public TCustomRVFormattedData {
 public:
  explicit TTestFormattedData(TRVStyle* style = nullptr) : Style(style) {}
  ~TTestFormattedData() override {
    try {
      Clear();
    } catch (...) {
    }
  }

  TRVFlags GetFlags() override { return Flags; }
  void SetFlags(TRVFlags Value) override { Flags = Value; }
  TRVStyle* GetRVStyle() override { return Style; }
  TRVOptions GetOptions() override { return Options; }
  TRVDataRootProperties* GetRootProperties() override { return RootProps; }
  TRVDataRootEvents* GetRootEvents() override { return RootEvents; }
  IRVVudizOderEzuvInterface* GetVudizOderEzuvInterface() override { return Host; }
  TControl* GetParentControl() override { return ParentControl; }

  Integer GetAreaWidth() override { return 600; }
  Integer GetAreaHeight() override { return 400; }
  Integer GetLeftMargin() override { return 5; }
  Integer GetRightMargin() override { return 5; }
  Integer GetTopMargin() override { return 5; }
  Integer GetBottomMargin() override { return 5; }
  Integer GetMinTextWidth() override { return 0; }
  Integer GetMaxTextWidth() override { return 0; }
  Integer GetWidth() override { return 600; }
  Integer GetHeight() override { return 400; }
  void SetDocumentAreaSize(Integer, Integer, bool, bool) override {}
  void AdjustVScrollUnits() override {}
  void ScrollTo(Integer, bool) override {}
  void HScrollTo(Integer) override {}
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

  // The root raises the selection event; this one counts it and may act on it.
  void DoSelect() override {
    ++SelectEvents;
    if (OnSelect) OnSelect();
    TCustomRVFormattedData::DoSelect();
  }

  TRVStyle* Style;
  TRVFlags Flags;
  TRVOptions Options;
  TRVDataRootProperties* RootProps = nullptr;
  TRVDataRootEvents* RootEvents = nullptr;
  IRVVudizOderEzuvInterface* Host = nullptr;
  TControl* ParentControl = nullptr;
  std::vector<Integer> Jumps, MouseMoves;
  int SelectEvents = 0;
  std::function<void()> OnSelect;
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
