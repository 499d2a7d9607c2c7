/*
 * Implements a document that lives inside an item and keeps sequence and marker lists of its own,
 * made on first demand. Its colour comes from the owning item, and loading and saving go to the
 * base class with the layout and background arguments left empty.
 */
#include "RVSubData.h"

#include "RVFReader.h"
#include "RVMarker.h"
#include "RVSeqItem.h"

RV_IMPLEMENT_CLASS(TRVSubData, TCustomRVData)

TRVSubData::TRVSubData(TCustomRVItemInfo* AOwner, TCustomRVData* AMainRVData)
    : MainRVData(AMainRVData), FOwner(AOwner) {
  FFlags = {rvflTrim, rvflMouseXYAlwaysCorrect, rvflCanUseCustomPPI};
}

TRVSubData::~TRVSubData() {
  // The items leave the special lists while this document still answers for them.
  try {
    // An error here must not leave the destructor, so it is swallowed and the lists are still
    // released below.
    Clear();
  } catch (...) {
  }
  FMarkers.reset();
  FSeqList.reset();
}

TRVSeqList* TRVSubData::GetSeqList(bool AllowCreate) {
  // A null result is normal when AllowCreate is false and nothing has been numbered yet.
  if (!FSeqList && AllowCreate) FSeqList = std::make_unique<TRVSeqList>();
  return FSeqList.get();
}

void TRVSubData::DestroySeqList() { FSeqList.reset(); }

TRVMarkerList* TRVSubData::GetMarkers(bool AllowCreate) {
  if (!FMarkers && AllowCreate) {
    FMarkers = std::make_unique<TRVMarkerList>();
    // The link to the preceding marker list is set only when the list is created.
    FMarkers->PrevMarkerList = GetPrevMarkers();
  }
  return FMarkers.get();
}

void TRVSubData::DestroyMarkers() { FMarkers.reset(); }

TColor TRVSubData::GetColor() { return FOwner ? FOwner->GetSubDocColor() : clNone; }

void TRVSubData::MovingToUndoList(TRVUndoInfo* AContainerUndoItem) {
  for (Integer i = 0; i < ItemCount(); ++i) FItems->At(i)->MovingToUndoList(i, this, AContainerUndoItem);
}

void TRVSubData::MovingFromUndoList() {
  for (Integer i = 0; i < ItemCount(); ++i) FItems->At(i)->MovingFromUndoList(i, this);
}

bool TRVSubData::LoadRTF(const UnicodeString& FileName) { return TCustomRVData::LoadRTF(FileName) == rtf_ec_OK; }

bool TRVSubData::LoadRTFFromStream(TStream& Stream) {
  return TCustomRVData::LoadRTFFromStream(Stream) == rtf_ec_OK;
}

bool TRVSubData::LoadRVF(const UnicodeString& FileName) {
  TColor color = clNone;
  return TCustomRVData::LoadRVF(FileName, color, nullptr, nullptr);
}

bool TRVSubData::LoadRVFFromStream(TStream& Stream) {
  // The insertion at position 0 would otherwise put the new content in front of the old.
  Clear();
  TColor color = clNone;
  return InsertRVFFromStream(Stream, 0, color, nullptr, nullptr, false);
}

bool TRVSubData::SaveRVF(const UnicodeString& FileName) {
  return TCustomRVData::SaveRVF(FileName, false, clNone, nullptr, nullptr, true);
}

bool TRVSubData::SaveRVFToStream(TStream& Stream, bool Root) {
  return TCustomRVData::SaveRVFToStream(Stream, false, clNone, nullptr, nullptr, Root);
}

bool TRVSubData::AppendRVFFromStream(TStream& Stream, Integer ParaNo) {
  // The base call needs a variable for the colour; its value is dropped.
  TColor color = clNone;
  return TCustomRVData::AppendRVFFromStream(Stream, ParaNo, color, nullptr);
}
