// Merging neighbouring items and repairing a document's paragraph structure, and the RTF entry
// points of a document (the RTF reader fills them through its hooks, then runs are merged).
//
// A merge never loses a checkpoint: an item is removed only when its checkpoint can move to the
// item that stays; and runs whose hints differ are never joined.
#include <memory>
#include <vector>

#include "CRVData.h"
#include "Classes.h"
#include "RVFReader.h"
#include "RVRTFProps.h"
#include "RVFileNames.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVStyle.h"
#include "SysUtils.h"

namespace {

struct TRunInfo {
  bool Text = false, Wide = false, Protected = false, Empty = false;
};

TRunInfo RunInfoOf(TCustomRVData& D, TCustomRVItemInfo* Item, const TRVUnicodeString& Text) {
  TRunInfo r;
  r.Text = Item->StyleNo >= 0;
  if (!r.Text) return r;
  r.Empty = Text.empty();
  TRVStyle* style = D.GetRVStyle();
  if (!style) return r;
  TFontInfo* fi = style->TextStyles()->GetItem(D.GetActualStyle(Item));
  r.Wide = fi->EmptyWidth() > 0;
  TRVProtectOptions p = fi->Protection();
  r.Protected = p.Contains(rvprModifyProtect) || p.Contains(rvprDeleteProtect) || p.Contains(rvprConcateProtect);
  return r;
}

// Moves the checkpoint of From to To (which has none), keeping its place in the document's list.
void MoveCheckpoint(TCustomRVItemInfo* From, TCustomRVItemInfo* To) {
  std::unique_ptr<TRVCPInfo> cp = From->ReleaseCheckpoint();
  if (!cp) return;
  cp->ItemInfo = To;
  To->SetCheckpoint(std::move(cp));
}

// Joins two neighbours that may be merged: an empty text gives way to the other item (its
// checkpoint moving over when that has none, and when the first goes, its paragraph properties
// too); otherwise item2's text is appended to item1. Answers the item that goes, which is still
// listed and still has to be taken out of the list and freed.
TCustomRVItemInfo* JoinItems(TCustomRVItemInfo* item1, TCustomRVItemInfo* item2) {
  if (item2->StyleNo >= 0 && item2->ItemText.empty()) {
    if (!item1->Checkpoint()) MoveCheckpoint(item2, item1);
    return item2;
  }
  if (item1->StyleNo >= 0 && item1->ItemText.empty()) {
    item2->AssignParaProperties(item1);
    if (!item2->Checkpoint()) MoveCheckpoint(item1, item2);
    return item1;
  }
  if (item1->StyleNo >= 0 && item2->StyleNo >= 0) item1->ItemText += item2->ItemText;
  return item2;
}

}  // namespace

bool TCustomRVData::CanConcateItems(TCustomRVItemInfo* item1, TCustomRVItemInfo* item2, bool IgnoreTags,
                                    bool AllowNonText, bool AllowParaStart, const TRVUnicodeString& Text2,
                                    const TRVUnicodeString& Text1) {
  if (!item1 || !item2) return false;
  if (!AllowNonText && (item1->StyleNo < 0 || item2->StyleNo < 0)) return false;
  TRunInfo r1 = RunInfoOf(*this, item1, Text1), r2 = RunInfoOf(*this, item2, Text2);
  bool tagsDiffer = !IgnoreTags && !RVAreTagsEqual(item1->Tag(), item2->Tag());
  if (((item1->StyleNo != item2->StyleNo || tagsDiffer) && (r1.Wide || r2.Wide)) || (r1.Wide && r1.Protected) ||
      (r2.Wide && r2.Protected))
    return false;
  bool continues = AllowParaStart || item2->SameAsPrev();
  if (r1.Text && r1.Empty && continues) {
    // item1 goes; its checkpoint moves to item2 only when item2 has none.
    return !r1.Protected && !(item1->Checkpoint() && item2->Checkpoint());
  }
  if (r2.Text && r2.Empty && item1->StyleNo != -11 && continues) {
    return !r2.Protected && !(item2->Checkpoint() && item1->Checkpoint());
  }
  if (!r1.Text || !r2.Text || item1->StyleNo != item2->StyleNo) return false;
  if (!AllowParaStart && !item2->SameAsPrev()) return false;
  if (item1->Hint() != item2->Hint() || tagsDiffer) return false;
  return !item2->Checkpoint() && (r1.Empty || r2.Empty || !r1.Protected);
}

bool TCustomRVData::CanConcateWithNext(Integer ItemNo, TCustomRVItemInfo* item1, bool AllowNonText,
                                       bool AllowParaStart, TCustomRVItemInfo* item2) {
  if (ItemNo < 0 || ItemNo + 1 >= ItemCount()) return false;
  if (!item1) item1 = FItems->At(ItemNo);
  if (!item2) item2 = FItems->At(ItemNo + 1);
  return CanConcateItems(item1, item2, false, AllowNonText, AllowParaStart, item2->ItemText, item1->ItemText);
}

void TCustomRVData::ConcateWithNext(Integer ItemNo, TCustomRVItemInfo* item1, TCustomRVItemInfo* item2) {
  if (ItemNo < 0 || ItemNo + 1 >= ItemCount()) return;
  if (!item1) item1 = FItems->At(ItemNo);
  if (!item2) item2 = FItems->At(ItemNo + 1);
  TCustomRVItemInfo* gone = JoinItems(item1, item2);
  FItems->Delete(gone == item1 ? ItemNo : ItemNo + 1);
  FreeItemObject(gone, false);
}

void TCustomRVData::MassSimpleConcateSubDocs(Integer ItemNo) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return;
  TCustomRVItemInfo* item = FItems->At(ItemNo);
  std::unique_ptr<TRVStoreSubRVData> store;
  for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
       sub = item->GetSubRVData(store, rvdNext, sub)) {
    TCustomRVData* data = sub->GetRVData();
    data->MassSimpleConcateAll();
  }
}

void TCustomRVData::MassSimpleConcateRange(Integer FirstItemNo, Integer LastItemNo) {
  if (ItemsBorrowed()) return;
  if (FirstItemNo < 0) FirstItemNo = 0;
  if (LastItemNo > ItemCount() - 1) LastItemNo = ItemCount() - 1;
  // The pairs are joined from the end, each joined item taking the pair's place, as one merge
  // after the other would leave them. Taking every item that goes out of the list at once would
  // move the rest of the list once per merge (a large document merges a good part of its runs),
  // so the items that go stay listed, unread, until the list is closed up in one pass at the
  // end; then they are freed, in the order they went.
  std::vector<Integer> gone;
  auto closeUp = [&] {
    if (gone.empty()) return;
    std::vector<TCustomRVItemInfo*> freed;
    freed.reserve(gone.size());
    for (Integer index : gone) {
      freed.push_back(FItems->At(index));
      FItems->SetObject(index, nullptr);
    }
    gone.clear();
    FItems->Pack(FirstItemNo, LastItemNo - FirstItemNo + 1);
    for (TCustomRVItemInfo* item : freed) FreeItemObject(item, false);
  };
  // The item that stands in for the right one of the pair at i - 1 and i.
  Integer rightNo = LastItemNo;
  try {
    for (Integer i = LastItemNo; i > FirstItemNo; --i) {
      MassSimpleConcateSubDocs(rightNo);
      TCustomRVItemInfo* left = FItems->At(i - 1);
      TCustomRVItemInfo* right = FItems->At(rightNo);
      if (CanConcateWithNext(i - 1, left, true, false, right)) {
        if (JoinItems(left, right) == left) {
          gone.push_back(i - 1);
          continue;
        }
        gone.push_back(rightNo);
      }
      rightNo = i - 1;
    }
  } catch (...) {
    closeUp();
    throw;
  }
  closeUp();
  if (FirstItemNo < ItemCount()) MassSimpleConcateSubDocs(FirstItemNo);
}

void TCustomRVData::NormalizeDocument(Integer FirstItemNo, bool Recursive) {
  if (ItemsBorrowed() || FirstItemNo < 0 || FirstItemNo >= ItemCount()) return;
  TRVStyle* style = GetRVStyle();
  auto wide = [&](TCustomRVItemInfo* item) {
    return style && style->TextStyles()->GetItem(GetActualStyle(item))->EmptyWidth() > 0;
  };
  Integer curPara = FItems->At(FirstItemNo)->ParaNo;
  bool prevFullWidth = true, prevMarker = false;
  bool firstVisited = true;
  Integer a = FirstItemNo;
  while (a < ItemCount()) {
    TCustomRVItemInfo* item = FItems->At(a);
    if (prevFullWidth || firstVisited || item->GetBoolValue(rvbpFullWidth) || item->StyleNo == -11) {
      item->ExcludeOption(rvioBR);
      item->ExcludeOption(rvioSameAsPrev);
    }
    firstVisited = false;
    if (item->SameAsPrev() || item->BR())
      item->ParaNo = curPara;
    else
      curPara = item->ParaNo;
    if (Recursive) {
      std::unique_ptr<TRVStoreSubRVData> store;
      for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
           sub = item->GetSubRVData(store, rvdNext, sub))
        sub->GetRVData()->NormalizeDocument(0, true);
    }
    if (prevMarker) {
      // What cannot continue the marker's paragraph (another marker, or a full-width item such
      // as a break, which always stands alone) gets an empty text before it to do so.
      if (item->StyleNo == -11 || item->GetBoolValue(rvbpFullWidth)) {
        std::unique_ptr<TCustomRVItemInfo> empty = NewTextItem(0, 0, {});
        empty->SetSameAsPrev(true);
        // It belongs to the marker's paragraph (curPara is already the current item's).
        empty->ParaNo = FItems->At(a - 1)->ParaNo;
        TRVUnicodeString s;
        empty->Inserting(this, s, true);
        TCustomRVItemInfo* raw = empty.release();
        FItems->InsertObject(a, s, raw);
        raw->Inserted(this, a);
        item = raw;
      } else {
        item->SetSameAsPrev(true);
        item->ParaNo = curPara;
      }
    }
    prevFullWidth = item->GetBoolValue(rvbpFullWidth);
    prevMarker = item->StyleNo == -11;
    if (item->StyleNo < 0) {
      ++a;
      continue;
    }
    TCustomRVItemInfo* next = a + 1 < ItemCount() ? FItems->At(a + 1) : nullptr;
    TCustomRVItemInfo* before = a > 0 ? FItems->At(a - 1) : nullptr;
    if (!item->SameAsPrev() && item->ItemText.empty() && !wide(item) && next && next->SameAsPrev() &&
        !(item->Checkpoint() && next->Checkpoint())) {
      // An empty run that starts a line gives the line start (and its checkpoint) to the next item.
      next->ExcludeOption(rvioSameAsPrev);
      if (item->PageBreakBefore()) next->SetPageBreakBefore(true);
      if (item->BR()) next->SetBR(true);
      MoveCheckpoint(item, next);
      DeleteItems(a, 1);
      prevFullWidth = before ? before->GetBoolValue(rvbpFullWidth) : true;
      prevMarker = before && before->StyleNo == -11;
      firstVisited = a == FirstItemNo;
      continue;
    } else if (item->SameAsPrev() && a > 0 && item->ItemText.empty() && !wide(item) && before->StyleNo != -11) {
      if (item->Checkpoint() && next && next->SameAsPrev() && !next->Checkpoint()) MoveCheckpoint(item, next);
      if (!item->Checkpoint()) {
        DeleteItems(a, 1);
        prevFullWidth = before->GetBoolValue(rvbpFullWidth);
        prevMarker = false;
        continue;
      }
    } else if (item->SameAsPrev() && a > 0 && before->StyleNo >= 0 && item->StyleNo == GetActualStyle(before) &&
               !item->Checkpoint() && RVAreTagsEqual(item->Tag(), before->Tag()) && item->Hint() == before->Hint()) {
      TRVUnicodeString joined = before->ItemText + item->ItemText;
      ItemAction(rviaTextModifying, before, this, joined);
      before->ItemText = before->ItemText + item->ItemText;
      DeleteItems(a, 1);
      prevFullWidth = false;
      prevMarker = false;
      continue;
    }
    ++a;
  }
  if (ItemCount() > 0 && FItems->Last()->StyleNo == -11) {
    std::unique_ptr<TCustomRVItemInfo> empty = NewTextItem(0, 0, {});
    empty->SetSameAsPrev(true);
    empty->ParaNo = FItems->Last()->ParaNo;
    TRVUnicodeString s;
    empty->Inserting(this, s, true);
    TCustomRVItemInfo* raw = empty.release();
    Integer n = FItems->AddObject(s, raw);
    raw->Inserted(this, n);
  }
}

TRVRTFErrorCode TCustomRVData::LoadRTFFromStream(TStream& Stream) {
  TRVRTFReaderProperties* props = GetRTFProperties();
  if (!props) return rtf_ec_Assertion;
  Integer first = ItemCount() - 1;
  TRVRTFErrorCode result = props->ReadFromStream(Stream, this, false);
  MassSimpleConcateRange(first, ItemCount() - 1);
  return result;
}

TRVRTFErrorCode TCustomRVData::LoadRTF(const UnicodeString& FileName) {
  TRVRTFReaderProperties* props = GetRTFProperties();
  if (!props) return rtf_ec_Assertion;
  Integer first = ItemCount() - 1;
  TRVRTFErrorCode result = props->ReadFromFile(FileName, this, false);
  MassSimpleConcateRange(first, ItemCount() - 1);
  return result;
}
