// Documents that belong to items (table cells and the other sub-documents built on this class):
// formatted documents without a window, scroll position, margins or events of their own. Such a
// document reaches its parent through the list that holds it (a table row is one) and passes the
// questions about roots, cursors and making a rectangle visible on to the documents above it.
// Its neutral answers let the formatting, painting and mouse code work unchanged on it.
#pragma once

#include "CRVFData.h"
#include "RVClasses.h"

// A list that owns item-owned documents. Its flags are those of the documents in it.
class TRVDataList : public TRVList {
  RV_DECLARE_CLASS(TRVDataList)
 public:
  // The parent is not kept: descendants that know it answer GetParentRVData.
  explicit TRVDataList(TCustomRVData* AParentRVData = nullptr);
  // Trim, mouse coordinates always correct, custom resolution allowed (0x1024).
  TRVFlags Flags;
  // The document that holds the item owning this list; nullptr here.
  virtual TCustomRVData* GetParentRVData() { return nullptr; }
};

class TRVItemFormattedData : public TCustomRVFormattedData {
  RV_DECLARE_CLASS(TRVItemFormattedData)
 public:
  explicit TRVItemFormattedData(TRVDataList* AList);
  // The list that holds this document.
  TRVDataList* FList;

  // The list's flags (none without a list); they cannot be set here.
  TRVFlags GetFlags() override;
  void SetFlags(TRVFlags Value) override;
  TCustomRVData* GetParentData() override;
  TCustomRVData* GetAbsoluteParentData() override;
  TCustomRVData* GetRootData() override;
  TCustomRVData* GetAbsoluteRootData() override;
  Integer GetAreaWidth() override { return 0; }
  Integer GetAreaHeight() override { return 0; }
  Integer GetLeftMargin() override { return 0; }
  Integer GetRightMargin() override { return 0; }
  Integer GetTopMargin() override { return 0; }
  Integer GetBottomMargin() override { return 0; }
  Integer GetMinTextWidth() override { return 0; }
  Integer GetMaxTextWidth() override { return 0; }
  void SetDocumentAreaSize(Integer, Integer, bool, bool) override {}
  // The rectangle is shown by the absolute root, in its window's coordinates.
  void ShowRectangle(Integer Left, Integer Top, Integer Width, Integer Height) override;
  void AdjustVScrollUnits() override {}
  void ScrollTo(Integer, bool) override {}
  void HScrollTo(Integer) override {}
  Integer GetVSmallStep() override { return 0; }
  bool IsAssignedRVMouseUp() override { return false; }
  bool IsAssignedRVMouseDown() override { return false; }
  bool IsAssignedJump() override { return false; }
  bool IsAssignedCheckpointVisible() override { return false; }
  void DoCheckpointVisible(TRVCPInfo*) override {}
  TRVBackground* GetBackground() override { return nullptr; }
  Integer GetFirstItemVisible() override { return 0; }
  Integer GetLastItemVisible() override { return ItemCount() - 1; }

  // The mouse operations of a control do nothing in a document without one.
  void DoRVMouseUp(Integer, TShiftState, Integer, Integer, Integer) override {}
  void DoRVMouseDown(Integer, TShiftState, Integer, Integer, Integer) override {}
  void DoJump(Integer) override {}
  void DoRVMouseMove(Integer) override {}
  // The I-beam laid on its side over really vertical text, else the absolute root's cursor.
  TCursor GetNormalCursor() override;
};
