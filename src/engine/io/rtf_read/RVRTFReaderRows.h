// The RTF reader's table-row definition: the row properties that follow \trowd and, for each
// cell, the cell properties closed by \cellx. The last cell of the list is the pending one that
// the cell keywords describe. Lengths are twips; widths above 0 are twips, below 0 fiftieths of
// a percent, 0 none.
#pragma once

#include "RVRTFReaderProps.h"

enum TRVRTFCellMerge : Byte { rtf_cm_None, rtf_cm_First, rtf_cm_Merged };
enum TRVRTFVAlign : Byte { rtf_val_Top, rtf_val_Bottom, rtf_val_Center };
enum TRVRTFCellTextFlow : Byte { rtf_ctf_Normal, rtf_ctf_TopDown, rtf_ctf_BottomUp };

class TRVRTFCellProperties : public TObject {
  RV_DECLARE_CLASS(TRVRTFCellProperties)
 public:
  void Reset();
  // Copies every field except InvertWidth.
  void Assign(const TRVRTFCellProperties& Source);
  // Mixes the shading into the background (once: Shading becomes 0); nothing for no shading.
  void ApplyShading();

  TRVRTFCellMerge HMerge = rtf_cm_None;
  TRVRTFCellMerge VMerge = rtf_cm_None;
  // The width is a percentage (\clftsWidth 2); kept by Reset and Assign.
  bool InvertWidth = false;
  Integer BestWidth = 0;
  TColor Color = clNone;
  TRVRTFVAlign VAlign = rtf_val_Top;
  TRVRTFParaBorder Border;
  TRVRTFSide FCurBorderSide = rtf_side_Left;
  Integer RightBoundaryTw = 0;
  TColor ForeColor = 0;
  TRVRTFCellTextFlow TextFlow = rtf_ctf_Normal;
  Integer Shading = 0;  // hundredths of a percent
  Integer BestHeightTw = 0;
};

class TRVRTFCellPropsList : public TRVList {
  RV_DECLARE_CLASS(TRVRTFCellPropsList)
 public:
  TRVRTFCellPropsList() = default;
  // Copies are deep, and assigning is AssignItems.
  TRVRTFCellPropsList(const TRVRTFCellPropsList& Source) : TRVList() { AssignItems(Source); }
  TRVRTFCellPropsList& operator=(const TRVRTFCellPropsList& Source) {
    AssignItems(Source);
    return *this;
  }
  TRVRTFCellProperties* Get(Integer Index) const { return static_cast<TRVRTFCellProperties*>(TList::Get(Index)); }
  void Put(Integer Index, TRVRTFCellProperties* Value);
  TRVRTFCellProperties* operator[](Integer Index) const { return Get(Index); }
  // Appends a new reset cell.
  TRVRTFCellProperties* AddNew();
  // Takes copies of Source's cells; the cells it already has keep their InvertWidth.
  void AssignItems(const TRVRTFCellPropsList& Source);
  TRVRTFCellProperties* GetLast() const { return Count() > 0 ? Get(Count() - 1) : nullptr; }
};

class TRVRTFRowProperties : public TObject {
  RV_DECLARE_CLASS(TRVRTFRowProperties)
 public:
  // A reset row with its pending cell.
  TRVRTFRowProperties();
  void Reset();
  // Copies every field except Heading; the cells as AssignItems does.
  void Assign(const TRVRTFRowProperties& Source);
  // An exact copy, Heading and the cells' InvertWidth included.
  std::unique_ptr<TRVRTFRowProperties> Clone() const;
  // Runs at \row and \nestrow: drops the pending last cell and applies the cells' shading.
  void FinishCellList();

  Integer GetPaddingTw(TRVRTFSide Side) const { return Side <= rtf_side_Bottom ? FPaddingTw[Side] : 0; }
  Integer GetSpacingTw(TRVRTFSide Side) const { return Side <= rtf_side_Bottom ? FSpacingTw[Side] : 0; }
  bool GetUsePadding(TRVRTFSide Side) const { return Side <= rtf_side_Bottom && FUsePadding[Side]; }
  bool GetUseSpacing(TRVRTFSide Side) const { return Side <= rtf_side_Bottom && FUseSpacing[Side]; }

  bool InvertWidth = false;  // the row width is a percentage
  bool Heading = false;
  bool LastRow = false;
  Integer GapHTw = 0;        // half the gap between cells
  Integer LeftTw = 0;
  Integer HeightTw = 0;      // always positive
  Integer BestWidth = 0;
  TRVRTFParaBorder Border;
  TRVRTFSide FCurBorderSide = rtf_side_Left;
  TRVRTFCellPropsList CellProps;
  bool NewCellProps = true;     // the cells' shading is still to be applied
  bool AssumedLastCell = true;  // the last cell is the pending one
  TRVRTFAlignment Alignment = rtf_al_Left;
  bool AlignmentDefined = false;
  bool KeepTogether = false;
  bool VazeVedaSpecial = false;  // an engine width keyword was read: the widths are exact
  Integer FPaddingTw[4] = {};
  Integer FSpacingTw[4] = {};
  bool FUsePadding[4] = {};
  bool FUseSpacing[4] = {};
};
