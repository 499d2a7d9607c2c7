// Sub-documents: a whole document owned by an item (the text of a footnote, an endnote, a
// sidenote or a text box). It answers the tree questions with the main document's absolute
// root, so every service of the root comes from there, but keeps its own sequence and marker
// lists so that numbering inside it is separate from the main text, and it has no print-field
// list (page fields inside it are never refreshed per page).
#pragma once

#include <memory>

#include "CRVData.h"

class TRVSubData : public TCustomRVData {
  RV_DECLARE_CLASS(TRVSubData)
 public:
  TRVSubData(TCustomRVItemInfo* AOwner, TCustomRVData* AMainRVData);
  ~TRVSubData() override;

  TRVFlags FFlags;
  // The main document (its owner points it at the absolute root of the document that holds it).
  TCustomRVData* MainRVData = nullptr;
  TCustomRVItemInfo* Owner() const { return FOwner; }
  // An item that takes over the document of another becomes its owner.
  void SetOwner(TCustomRVItemInfo* Value) { FOwner = Value; }

  TRVFlags GetFlags() override { return FFlags; }
  void SetFlags(TRVFlags Value) override { FFlags = Value; }
  TCustomRVData* GetParentData() override { return MainRoot(); }
  TCustomRVData* GetRootData() override { return MainRoot(); }
  TCustomRVData* GetAbsoluteParentData() override { return MainRoot(); }
  TCustomRVData* GetAbsoluteRootData() override { return MainRoot(); }
  TRVSeqList* GetSeqList(bool AllowCreate) override;
  TRVMarkerList* GetMarkers(bool AllowCreate) override;
  TList* GetPrintFieldList(bool AllowCreate) override { return nullptr; }
  void DestroySeqList() override;
  void DestroyMarkers() override;
  void DestroyPrintFieldList() override {}
  TColor GetColor() override;

  // The items inside move to and from the undo list with their owner.
  void MovingToUndoList(TRVUndoInfo* AContainerUndoItem);
  void MovingFromUndoList();

  // Whole-document input and output, with no background colour, background or layout.
  bool LoadRTF(const UnicodeString& FileName);
  bool LoadRTFFromStream(TStream& Stream);
  bool LoadRVF(const UnicodeString& FileName);
  bool LoadRVFFromStream(TStream& Stream);
  bool SaveRVF(const UnicodeString& FileName);
  bool SaveRVFToStream(TStream& Stream, bool Root);
  bool AppendRVFFromStream(TStream& Stream, Integer ParaNo);

 protected:
  TCustomRVItemInfo* FOwner;
  std::unique_ptr<TRVSeqList> FSeqList;
  std::unique_ptr<TRVMarkerList> FMarkers;

 private:
  TCustomRVData* MainRoot() const { return MainRVData ? MainRVData->GetAbsoluteRootData() : nullptr; }
};
