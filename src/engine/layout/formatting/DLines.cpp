#include "DLines.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "ByteOrder.h"
#include "RVBreakItem.h"
#include "RVClasses.h"
#include "RVFormattingRead.h"
#include "RVItem.h"
#include "RVLabelItem.h"
#include "RVMarker.h"
#include "RVRectItem.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE(TRVDrawLineInfo, TObject)
RV_IMPLEMENT_CLASS_CREATABLE(TRVJustifyDrawLineInfo, TRVDrawLineInfo)
RV_IMPLEMENT_CLASS_CREATABLE(TRVSimpleLineHeightDrawLineInfo, TRVJustifyDrawLineInfo)
RV_IMPLEMENT_CLASS_CREATABLE(TRVComplexLineHeightDrawLineInfo, TRVSimpleLineHeightDrawLineInfo)
RV_IMPLEMENT_CLASS_CREATABLE(TRVFloatingDrawLineInfo, TRVComplexLineHeightDrawLineInfo)
RV_IMPLEMENT_CLASS(TRVDrawLines, TList)
RV_IMPLEMENT_CLASS(TRVFloatingDrawItems, TRVDrawLines)

// ---------------------------------------------------------------------------------------------
// Draw items

TRVDrawLineInfo::TRVDrawLineInfo(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight, Integer AItemNo,
                                 bool AFromNewLine) {
  SetData(ALeft, ATop, AItemNo, AFromNewLine);
  SetSize(AWidth, AHeight);
}

void TRVDrawLineInfo::SetData(Integer ALeft, Integer ATop, Integer AItemNo, bool AFromNewLine) {
  Left = ALeft;
  Top = ATop;
  ItemNo = AItemNo;
  FromNewLine = AFromNewLine;
}

void TRVDrawLineInfo::SetSize(Integer AWidth, Integer AHeight) {
  Width = AWidth;
  Height = std::clamp(AHeight, kMinDrawItemHeight, kMaxDrawItemHeight);
}

namespace {

void PutInt(std::string& Out, Integer v) { AppendLE32(Out, static_cast<uint32_t>(v)); }

Integer TakeInt(const uint8_t*& P) {
  Integer v = static_cast<Integer>(ReadLE32(P));
  P += 4;
  return v;
}

}  // namespace

void TRVDrawLineInfo::WriteFields(std::string& Out) const {
  for (Integer v : {Left, Top, Width, Integer(Height), ItemNo, Offs, TextLength, BaseLine}) PutInt(Out, v);
  // The three flags and the byte that pads the record to a multiple of four.
  Out.push_back(FromNewLine ? 1 : 0);
  Out.push_back(FromNewPara ? 1 : 0);
  Out.push_back(FloatingAboveUsed ? 1 : 0);
  Out.push_back(0);
}

bool TRVDrawLineInfo::ReadFields(const uint8_t*& P) {
  for (Integer* f : {&Left, &Top, &Width}) *f = TakeInt(P);
  const Integer height = TakeInt(P);
  for (Integer* f : {&ItemNo, &Offs, &TextLength, &BaseLine}) *f = TakeInt(P);
  if (height < kMinDrawItemHeight || height > kMaxDrawItemHeight) return false;
  Height = height;
  FromNewLine = P[0] != 0;
  FromNewPara = P[1] != 0;
  FloatingAboveUsed = P[2] != 0;
  P += 4;
  return true;
}

void TRVJustifyDrawLineInfo::WriteFields(std::string& Out) const {
  TRVDrawLineInfo::WriteFields(Out);
  for (Integer v : {FTextWidth, FSpaceCount, FLeftNoExpandIndex, FRightNoExpandIndex}) PutInt(Out, v);
}

bool TRVJustifyDrawLineInfo::ReadFields(const uint8_t*& P) {
  if (!TRVDrawLineInfo::ReadFields(P)) return false;
  for (Integer* f : {&FTextWidth, &FSpaceCount, &FLeftNoExpandIndex, &FRightNoExpandIndex}) *f = TakeInt(P);
  return true;
}

void TRVSimpleLineHeightDrawLineInfo::WriteFields(std::string& Out) const {
  TRVJustifyDrawLineInfo::WriteFields(Out);
  PutInt(Out, FExtraSpaceBelow);
}

bool TRVSimpleLineHeightDrawLineInfo::ReadFields(const uint8_t*& P) {
  if (!TRVJustifyDrawLineInfo::ReadFields(P)) return false;
  FExtraSpaceBelow = TakeInt(P);
  return true;
}

void TRVComplexLineHeightDrawLineInfo::WriteFields(std::string& Out) const {
  TRVSimpleLineHeightDrawLineInfo::WriteFields(Out);
  PutInt(Out, FExtraSpaceAbove);
}

bool TRVComplexLineHeightDrawLineInfo::ReadFields(const uint8_t*& P) {
  if (!TRVSimpleLineHeightDrawLineInfo::ReadFields(P)) return false;
  FExtraSpaceAbove = TakeInt(P);
  return true;
}

void TRVFloatingDrawLineInfo::WriteFields(std::string& Out) const {
  TRVComplexLineHeightDrawLineInfo::WriteFields(Out);
  for (Integer v : {FloatLeft, FloatTop, FloatWidth, FloatHeight, FloatBaseLine}) PutInt(Out, v);
  Out.push_back(static_cast<char>(FloatType));
  Out.append(3, '\0');
}

bool TRVFloatingDrawLineInfo::ReadFields(const uint8_t*& P) {
  if (!TRVComplexLineHeightDrawLineInfo::ReadFields(P)) return false;
  for (Integer* f : {&FloatLeft, &FloatTop, &FloatWidth, &FloatHeight, &FloatBaseLine}) *f = TakeInt(P);
  uint8_t type = P[0];
  P += 4;
  if (type > rvdifRight) return false;
  FloatType = static_cast<TRVDItemFloatingType>(type);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The list and its hole

void TRVDrawLines::MarkForDelete(Integer Index1, Integer Index2) {
  if (FDeletedCount > 0) throw EInvalidOperation(u"A range of draw items is already being replaced");
  if (Index2 >= Index1) {
    if (Index1 < 0) Error(RTLConsts::SListIndexError, Index1);
    if (Index2 >= Count()) Error(RTLConsts::SListIndexError, Index2);
    for (Integer i = Index1; i <= Index2; ++i) {
      TRVDrawLineInfo* d = Get(i);
      FList[static_cast<size_t>(i)] = nullptr;
      if (OwnsDrawItems()) delete d;
    }
  } else if (Index1 < 0 || Index1 > Count()) {
    Error(RTLConsts::SListIndexError, Index1);
  }
  FStartDeletedIndex = Index1;
  FDeletedCount = Index2 - Index1 + 1;
  FReopened = 0;
}

Integer TRVDrawLines::EndReopening(Integer Index) {
  // Once the hole has reopened, the caller's own slots are all filled: what is left of the hole
  // are slots this list added, which nobody expects once something else changes.
  if (FReopened > 0 && FDeletedCount > 0) {
    const Integer end = FStartDeletedIndex + FDeletedCount;
    FList.erase(FList.begin() + FStartDeletedIndex, FList.begin() + end);
    if (Index >= end)
      Index -= FDeletedCount;
    else if (Index > FStartDeletedIndex)
      Index = FStartDeletedIndex;
    FDeletedCount = 0;
  }
  // The caller's own hole, not yet filled, stays open.
  if (FDeletedCount <= 0) FStartDeletedIndex = -1;
  FReopened = -1;
  return Index;
}

void TRVDrawLines::Insert(Integer Index, TRVDrawLineInfo* Item) {
  if (FDeletedCount > 0) {
    if (Index != FStartDeletedIndex) {
      if (FReopened <= 0) throw EAssertionFailed(u"Assertion failure (DLines, line 751)");
      // A place outside the list raises before the reopened hole's slots go, so that the list
      // stays as it was.
      if (Index < 0 || Index > Count()) Error(RTLConsts::SListIndexError, Index);
      Index = EndReopening(Index);
    }
  }
  if (FDeletedCount <= 0) {
    if (FReopened < 0 || Index != FStartDeletedIndex || Index >= Count()) {
      TList::Insert(Index, Item);  // raises, the list unchanged, for a place outside it
      FReopened = -1;
      FStartDeletedIndex = -1;
      return;
    }
    // A slot at a time for the first few draw items (most ranges outgrow their hole by a line or
    // two), then twice as wide each time, so that the tail moves about log2(n) times for n draw
    // items. The width stops at 2^24 slots: the shift must stay inside an Integer, and past it
    // the tail moves once per 16 million draw items (nothing next to laying them out) while a
    // wider hole would only hold more unused memory.
    const Integer slots = FReopened < 4 ? 1 : Integer(1) << std::min<Integer>(FReopened - 2, 24);
    ++FReopened;
    FList.insert(FList.begin() + Index, static_cast<size_t>(slots), nullptr);
    FDeletedCount = slots;
  }
  FList[static_cast<size_t>(Index)] = Item;
  ++FStartDeletedIndex;
  --FDeletedCount;
}

void TRVDrawLines::Delete(Integer Index) {
  if (Index < 0 || Index >= Count()) Error(RTLConsts::SListIndexError, Index);
  bool hole = FDeletedCount > 0;
  if (hole && Index >= FStartDeletedIndex && Index < FStartDeletedIndex + FDeletedCount)
    Error(RTLConsts::SListIndexError, Index);  // a slot of the hole holds no draw item
  TRVDrawLineInfo* d = Get(Index);
  if (hole && Index == FStartDeletedIndex - 1) {
    FList[static_cast<size_t>(Index)] = nullptr;
    --FStartDeletedIndex;
    ++FDeletedCount;
  } else {
    Index = EndReopening(Index);
    hole = FDeletedCount > 0;  // the caller's own hole stays open
    TList::Delete(Index);
    if (hole && Index < FStartDeletedIndex) --FStartDeletedIndex;
  }
  if (OwnsDrawItems()) delete d;
}

void TRVDrawLines::DeleteMarked() {
  if (FDeletedCount > 0) {
    auto first = FList.begin() + FStartDeletedIndex;
    FList.erase(first, first + FDeletedCount);
  }
  FDeletedCount = 0;
  FStartDeletedIndex = -1;
  FReopened = -1;
}

void TRVDrawLines::FreeAndClear() {
  if (OwnsDrawItems())
    for (void* p : FList) delete static_cast<TRVDrawLineInfo*>(p);
  Clear();
  FStartDeletedIndex = -1;
  FDeletedCount = 0;
  FReopened = -1;
}

// ---------------------------------------------------------------------------------------------
// Texts

TRVUnicodeString TRVDrawLines::GetSubString(Integer Index, const TRVItemList* AItems, Integer AStartIndex,
                                            Integer ALength) const {
  const TRVDrawLineInfo* d = Get(Index);
  if (AStartIndex < 1) AStartIndex = 1;
  Integer count = std::min(ALength, d->TextLength - AStartIndex + 1);
  if (count <= 0 || d->Offs < 1) return {};
  return Copy(AItems->GetObject(d->ItemNo)->ItemText, d->Offs + AStartIndex - 1, count);
}

TRVUnicodeString TRVDrawLines::GetString(Integer Index, const TRVItemList* AItems) const {
  return GetSubString(Index, AItems, 1, Get(Index)->TextLength);
}

TRVUnicodeString TRVDrawLines::GetRightString(Integer Index, const TRVItemList* AItems, Integer AStartIndex) const {
  return GetSubString(Index, AItems, AStartIndex, MaxInt);
}

// ---------------------------------------------------------------------------------------------
// Floating boxes over a line

namespace {

// Visits the floating boxes before From, down to MinIndex, from the nearest; stops after a line
// start that no earlier box reaches into.
template <typename Visit>
void WalkFloatingBack(const TRVDrawLines& Lines, Integer From, Integer MinIndex, Visit&& visit) {
  for (Integer i = std::min(From, Lines.Count()) - 1; i >= std::max(MinIndex, 0); --i) {
    TRVDrawLineInfo* d = Lines.Get(i);
    if (!d) continue;  // a slot of the hole
    if (auto* box = dynamic_cast<TRVFloatingDrawLineInfo*>(d)) visit(i, box);
    if (d->FromNewLine && !d->FloatingAboveUsed) break;
  }
}

}  // namespace

Integer TRVDrawLines::FindFirstFloatingAboveDrawItem(Integer Index, Integer MinIndex, Integer Bottom,
                                                     bool UseBottom) const {
  if (!UseBottom) Bottom = Get(Index)->Top;
  Integer found = -1;
  WalkFloatingBack(*this, Index, MinIndex, [&](Integer i, TRVFloatingDrawLineInfo* box) {
    if (box->FloatBottom() >= Bottom) found = i;
  });
  return found;
}

void TRVDrawLines::AssignFloatingCrossingY(Integer Y, Integer DItemNo, TRVIntegerList* ResultList) const {
  WalkFloatingBack(*this, DItemNo, 0, [&](Integer i, TRVFloatingDrawLineInfo* box) {
    if (box->FloatBottom() >= Y - 1) ResultList->Insert(0, i);
  });
}

void TRVDrawLines::AssignFloatingAboveDrawItem(Integer DItemNo, TRVIntegerList* ResultList) const {
  AssignFloatingCrossingY(Get(DItemNo)->Top, DItemNo, ResultList);
}

void TRVFloatingDrawItems::FillFloatingCrossingY(Integer Y, Integer DItemNo, const TRVDrawLines* Source) {
  WalkFloatingBack(*Source, DItemNo, 0, [&](Integer, TRVFloatingDrawLineInfo* box) {
    if (box->FloatBottom() >= Y - 1) Insert(0, box);
  });
}

void TRVFloatingDrawItems::FillFloatingAboveDrawItem(Integer DItemNo, const TRVDrawLines* Source) {
  FillFloatingCrossingY(Source->Get(DItemNo)->Top, DItemNo, Source);
}

void TRVFloatingDrawItems::RemoveNonOverlapping(TRVFloatingDrawItems* List, Integer Y) {
  if (!List) return;
  for (Integer i = List->Count() - 1; i >= 0; --i)
    if (List->Box(i)->FloatBottom() < Y) List->Delete(i);
}

void TRVFloatingDrawItems::MarkNonOverlapping(const TRVFloatingDrawItems* List, Integer Y, TRVIntegerList* Marks) {
  if (!List) return;
  for (Integer i = 0; i < List->Count(); ++i)
    if (List->Box(i)->FloatBottom() < Y) Marks->Put(i, 0);
}

Integer TRVFloatingDrawItems::GetFloatBottom(const TRVFloatingDrawItems* List) {
  if (!List || List->Count() == 0) return 0;
  Integer bottom = List->Box(0)->FloatBottom();
  for (Integer i = 1; i < List->Count(); ++i) bottom = std::max(bottom, List->Box(i)->FloatBottom());
  return bottom;
}

void TRVFloatingDrawItems::AdjustLineSize(TRVFloatingDrawItems* List, Integer MinLeftIndent, Integer MinWidth,
                                          Integer MaxRightSide, Integer& Y, Integer& LeftIndent,
                                          Integer& LineWidth, bool AllowDelete, bool ClearLeft, bool ClearRight,
                                          const TRVDrawLines* ClearIgnore) {
  if (!List) return;
  // Without deleting, boxes that end above the line are only marked as no longer in force.
  std::unique_ptr<TRVIntegerList> marks(AllowDelete ? nullptr : TRVIntegerList::CreateEx(List->Count(), 1));
  auto dropAbove = [&](Integer AY) {
    if (AllowDelete)
      RemoveNonOverlapping(List, AY);
    else
      MarkNonOverlapping(List, AY, marks.get());
  };
  auto inForce = [&](Integer i) { return !marks || marks->Get(i) != 0; };
  auto ignored = [&](TRVFloatingDrawLineInfo* box) { return ClearIgnore && ClearIgnore->IndexOf(box) >= 0; };
  // The box in force of a side with the highest index, -1 when none.
  auto latest = [&](TRVDItemFloatingType side, Integer below) {
    for (Integer i = below - 1; i >= 0; --i)
      if (inForce(i) && List->Box(i)->FloatType == side) return i;
    return Integer(-1);
  };

  dropAbove(Y);
  Integer L = LeftIndent, W = LineWidth;
  for (;;) {
    L = LeftIndent;
    W = LineWidth;
    const Integer lastLeft = latest(rvdifLeft, List->Count());
    const Integer lastRight = latest(rvdifRight, List->Count());
    if (lastLeft < 0) L = MinLeftIndent;
    if (lastRight < 0) W = MaxRightSide - L;
    if (lastLeft < 0 && lastRight < 0) break;  // the list is empty, or no box is in force

    TRVFloatingDrawLineInfo* push = nullptr;
    if (lastLeft >= 0) {
      TRVFloatingDrawLineInfo* box = List->Box(lastLeft);
      if (box->FloatRight() > L) {
        W -= box->FloatRight() - L;
        L = box->FloatRight();
      }
      if ((ClearLeft && !ignored(box)) || W < MinWidth) {
        push = box;
      } else {
        // An earlier left box that reaches further right than the latest one stands in the way.
        for (Integer i = latest(rvdifLeft, lastLeft); i >= 0; i = latest(rvdifLeft, i))
          if (List->Box(i)->FloatRight() > box->FloatRight()) {
            push = List->Box(i);
            break;
          }
      }
    }
    if (!push && lastRight >= 0) {
      TRVFloatingDrawLineInfo* box = List->Box(lastRight);
      if (box->FloatLeft < L + W) W = box->FloatLeft < L ? -1 : box->FloatLeft - L;
      if ((ClearRight && !ignored(box)) || W < MinWidth) {
        push = box;
      } else {
        for (Integer i = latest(rvdifRight, lastRight); i >= 0; i = latest(rvdifRight, i))
          if (List->Box(i)->FloatLeft < box->FloatLeft) {
            push = List->Box(i);
            break;
          }
      }
    }
    if (!push) break;
    // Below the box: it, and every box that ends above the new place, is out of the way.
    Y = push->FloatBottom() + 1;
    dropAbove(Y);
  }
  LeftIndent = L;
  LineWidth = W;
}

// ---------------------------------------------------------------------------------------------
// The formatting stream

namespace {

// Formatting data is marked by -1 in the place of a class code; the list ends with -2.
constexpr Integer FormattingDataMark = -1;
constexpr Integer EndMark = -2;
// The smallest draw item a stream can hold: its class code and the fields of the plain class.
constexpr Integer MinDrawItemBytes = 4 + 36;

[[noreturn]] void Fault(const UnicodeString& What) {
  throw EReadError(UnicodeString(RTLConsts::SReadError) + u": " + What);
}

UnicodeString Numbered(const char16_t* What, Integer N) { return UnicodeString(What) + IntToStr(N); }

bool ReadInt(TStream& Stream, Integer& Value) {
  uint8_t b[4];
  if (Stream.Read(b, 4) != 4) return false;
  Value = static_cast<Integer>(ReadLE32(b));
  return true;
}

std::unique_ptr<TRVDrawLineInfo> CreateDrawItem(Integer ClassCode) {
  switch (ClassCode) {
    case rvdlcDrawLine: return std::make_unique<TRVDrawLineInfo>();
    case rvdlcJustify: return std::make_unique<TRVJustifyDrawLineInfo>();
    case rvdlcSimpleLineHeight: return std::make_unique<TRVSimpleLineHeightDrawLineInfo>();
    case rvdlcComplexLineHeight: return std::make_unique<TRVComplexLineHeightDrawLineInfo>();
    case rvdlcFloating: return std::make_unique<TRVFloatingDrawLineInfo>();
    default: return nullptr;
  }
}

// Text draw items cover characters of their item's text (an empty one stands at offset 1);
// other items have no characters.
bool PieceInsideItem(const TRVDrawLineInfo& d, const TCustomRVItemInfo& Item) {
  const Int64 len = static_cast<Int64>(Item.ItemText.size());
  if (d.TextLength < 0) return false;
  if (Item.StyleNo < 0) return d.TextLength == 0 && (d.Offs == 0 || d.Offs == 1);
  return d.Offs >= 1 && d.Offs <= len + 1 && Int64(d.Offs) + d.TextLength - 1 <= len;
}

// Nesting of formatting streams (tables read their cells' streams inside their own data).
thread_local Integer GStreamDepth = 0;

struct TStreamDepthGuard {
  TStreamDepthGuard() {
    if (++GStreamDepth > TRVDrawLines::MaxStreamDepth) {
      --GStreamDepth;
      Fault(u"formatting streams nest too deeply");
    }
  }
  ~TStreamDepthGuard() { --GStreamDepth; }
  TStreamDepthGuard(const TStreamDepthGuard&) = delete;
  TStreamDepthGuard& operator=(const TStreamDepthGuard&) = delete;
};

}  // namespace

struct TRVFormattingReadScope::TState {
  std::vector<std::function<void()>> Changes, Undos;
};

namespace {
thread_local TRVFormattingReadScope::TState* GFormattingReadScope = nullptr;
}  // namespace

TRVFormattingReadScope::TRVFormattingReadScope() : FState(GFormattingReadScope), FOwner(FState == nullptr) {
  if (FOwner) GFormattingReadScope = FState = new TState;
}

TRVFormattingReadScope::~TRVFormattingReadScope() {
  if (!FOwner) return;
  GFormattingReadScope = nullptr;
  if (!FCommitted)
    for (auto it = FState->Undos.rbegin(); it != FState->Undos.rend(); ++it) {
      try {
        (*it)();
      } catch (...) {
      }
    }
  delete FState;
}

void TRVFormattingReadScope::Defer(std::function<void()> Change) { FState->Changes.push_back(std::move(Change)); }

void TRVFormattingReadScope::OnRefused(std::function<void()> Undo) { FState->Undos.push_back(std::move(Undo)); }

void TRVFormattingReadScope::Commit() {
  if (!FOwner || FCommitted) return;
  FCommitted = true;
  GFormattingReadScope = nullptr;
  for (auto& change : FState->Changes) change();
}

void TRVDrawLines::SaveToStream(TStream& Stream, const TRVItemList* AItems) const {
  std::string buf;
  PutInt(buf, Count());
  Stream.WriteBuffer(buf.data(), static_cast<Integer>(buf.size()));
  for (Integer i = 0; i < Count(); ++i) {
    const TRVDrawLineInfo* d = Get(i);
    buf.clear();
    PutInt(buf, d->GetClassCode() & 0x7F);
    d->WriteFields(buf);
    Stream.WriteBuffer(buf.data(), static_cast<Integer>(buf.size()));
    if (i == 0 || d->ItemNo != Get(i - 1)->ItemNo) AItems->GetObject(d->ItemNo)->SaveFormattingToStream(Stream);
  }
  buf.clear();
  PutInt(buf, EndMark);
  Stream.WriteBuffer(buf.data(), 4);
}

void TRVDrawLines::LoadFromStream(TStream& Stream, const TRVItemList* AItems) {
  TStreamDepthGuard depth;
  TRVFormattingReadScope scope;
  Integer count = 0;
  if (!ReadInt(Stream, count)) Fault(u"the draw-item count is missing");
  // Every draw item takes at least MinDrawItemBytes: a count the stream cannot hold reserves
  // nothing.
  if (count < 0 || Int64(count) * MinDrawItemBytes > Stream.Size() - Stream.Position())
    Fault(Numbered(u"the draw-item count does not fit the stream: ", count));

  std::vector<std::unique_ptr<TRVDrawLineInfo>> read;
  read.reserve(static_cast<size_t>(count));
  // Formatting data may follow only the first draw item of an item, at once.
  bool dataMayFollow = false;
  auto readItemData = [&]() {
    if (read.empty()) Fault(u"formatting data before any draw item");
    if (!dataMayFollow) Fault(Numbered(u"formatting data out of place after draw item ", Integer(read.size()) - 1));
    dataMayFollow = false;
    const Integer itemNo = read.back()->ItemNo;
    try {
      AItems->GetObject(itemNo)->LoadFormattingFromStream(Stream);
    } catch (const EReadError& e) {
      Fault(Numbered(u"damaged formatting data of item ", itemNo) + u" (" + e.Message() + u")");
    }
  };

  Integer prevItemNo = -1;
  uint8_t fields[84];
  while (static_cast<Integer>(read.size()) < count) {
    const Integer n = static_cast<Integer>(read.size());
    Integer code = 0;
    if (!ReadInt(Stream, code)) Fault(Numbered(u"the stream ends before draw item ", n));
    if (code == FormattingDataMark) {
      readItemData();
      continue;
    }
    std::unique_ptr<TRVDrawLineInfo> d = CreateDrawItem(code & 0xFF);
    if (!d) Fault(Numbered(u"unknown draw-item class code ", code));
    const Integer size = d->StreamSize();
    if (Stream.Read(fields, size) != size) Fault(Numbered(u"the stream ends inside draw item ", n));
    const uint8_t* p = fields;
    if (!d->ReadFields(p)) Fault(Numbered(u"a field out of range in draw item ", n));
    if (d->ItemNo < 0 || d->ItemNo >= AItems->Count())
      Fault(Numbered(u"an item number outside the document in draw item ", n));
    if (d->ItemNo < prevItemNo) Fault(Numbered(u"item numbers go backwards at draw item ", n));
    if (!PieceInsideItem(*d, *AItems->GetObject(d->ItemNo)))
      Fault(Numbered(u"a text piece outside its item in draw item ", n));
    dataMayFollow = d->ItemNo != prevItemNo;
    prevItemNo = d->ItemNo;
    read.push_back(std::move(d));
  }
  Integer last = 0;
  bool more = ReadInt(Stream, last);
  if (more && last == FormattingDataMark) {
    readItemData();
    more = ReadInt(Stream, last);
  }
  if (!more || last != EndMark) Fault(u"the end mark is missing");

  // The stream is whole: the read draw items replace the list.
  FreeAndClear();
  FList.reserve(read.size());
  prevItemNo = -1;
  for (auto& d : read) {
    if (d->ItemNo != prevItemNo) AItems->GetObject(d->ItemNo)->DrawItemNo = Count();
    prevItemNo = d->ItemNo;
    FList.push_back(d.release());
  }
  scope.Commit();
}

// ---------------------------------------------------------------------------------------------
// What the document model asks of draw items. Installed when this unit is part of the program,
// which it is wherever a draw item can exist.

namespace {

bool SetMarkerOffset(TRVDrawLineInfo* dli, Integer MarkerOffset) {
  auto* justify = dynamic_cast<TRVJustifyDrawLineInfo*>(dli);
  if (!justify) return false;
  justify->SetMarkerOffset(MarkerOffset);
  return true;
}

bool GetMarkerOffset(TRVDrawLineInfo* dli, Integer& MarkerOffset) {
  auto* justify = dynamic_cast<TRVJustifyDrawLineInfo*>(dli);
  if (!justify) return false;
  MarkerOffset = justify->GetMarkerOffset();
  return true;
}

[[maybe_unused]] const bool GDrawItemHooksInstalled = [] {
  RVDrawItemObjectWidthHook = [](TRVDrawLineInfo* dli) { return dli->GetObjectWidth(); };
  RVDrawItemObjectHeightHook = [](TRVDrawLineInfo* dli) { return dli->GetObjectHeight(); };
  RVDrawItemBaselineHook = [](TRVDrawLineInfo* dli) { return dli->GetObjectBaseLine() - dli->GetObjectTop(); };
  RVSetMarkerOffsetHook = SetMarkerOffset;
  RVGetMarkerOffsetHook = GetMarkerOffset;
  RVSetDrawItemSizeHook = [](TRVDrawLineInfo* dli, Integer Width, Integer Height) { dli->SetSize(Width, Height); };
  return true;
}();

}  // namespace
