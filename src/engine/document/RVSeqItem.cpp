/*
 * Turns sequence items into numbered labels and keeps the numbers of a whole list right. A count
 * walks the list in order, gives each item it visits a Counter from the closest earlier item of
 * the same lower-cased name, and ShowNumber then turns that counter into the label text. An item
 * whose shown text changes shares a new stamp with its list. Changing a property or the list only
 * stores the change: the texts follow once RecalcCounters runs, or at the last UnlockRecalc if it
 * was locked. The same name, numbering and restart values are written to RVF, RTF and DocX, and
 * read back from RVF.
 */
#include "RVSeqItem.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "CRVData.h"
#include "RVListedItems.h"
#include "RVFMisc.h"
#include "RVRTFSave.h"
#include "RVDocXSaveFuncs.h"
#include "RVStrFuncs.h"
#include "RVStyle.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVSeqItemInfo, TRVLabelItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE(TRVSeqList, TList)

namespace {
// Registers the class under -202 during static initialization and takes it out at exit. Both
// constructors of TRVSeqItemInfo set StyleNo to the same number, so the three places must change
// together.
struct TSeqUnitInit {
  TSeqUnitInit() { RVRegisterItemClass(-202, TRVSeqItemInfo::StaticClass()); }
  ~TSeqUnitInit() { RVUnregisterItemClass(TRVSeqItemInfo::StaticClass()); }
} GSeqUnitInit;

// Used only by the constructor that takes a name. An empty name read from RVF or set as a property
// stays empty and forms a sequence of its own.
const char16_t* const kDefaultSeqName = u"rurozezad";

// A start value from a file may be the largest number: the next one stays there.
Integer NextCounter(Integer c) { return c == MaxInt ? c : c + 1; }
}  // namespace

TRVUnicodeString RVGetSeqNumberText(Integer Value, TRVSeqType NumberType) {
  switch (NumberType) {
    case rvseqDecimal: return IntToStr(Value);
    case rvseqUpperAlpha: return RVIntToAlpha(Value);
    case rvseqLowerAlpha: return RVLowerCaseW(RVIntToAlpha(Value));
    case rvseqUpperRoman: return RVIntToRoman(Value);
    case rvseqLowerRoman: return RVLowerCaseW(RVIntToRoman(Value));
  }
  return {};
}

// The letter case of the word carries the letter case of the numbers. Decimal gives an empty word,
// and the RTF and DocX writers then leave the whole switch out.
const char* RVGetSeqSwitchWord(TRVSeqType NumberType) {
  switch (NumberType) {
    case rvseqLowerAlpha: return "alphabetic";
    case rvseqUpperAlpha: return "ALPHABETIC";
    case rvseqLowerRoman: return "roman";
    case rvseqUpperRoman: return "ROMAN";
    default: return "";
  }
}

TRVSeqItemInfo::TRVSeqItemInfo(TCustomRVData* ARVData) : TRVLabelItemInfo(ARVData) { StyleNo = -202; }

// The label starts with an empty text, since the number is known only after the item is in a list
// and counted. StyleNo is assigned after the base constructor has run, so -202 is the value that
// stays. SetNumberType is virtual, but during construction this class's own version runs, not a
// subclass's.
TRVSeqItemInfo::TRVSeqItemInfo(TCustomRVData* ARVData, const TRVUnicodeString& ASeqName, TRVSeqType ANumberType,
                               Integer ATextStyleNo, Integer AStartFrom, bool AReset)
    : TRVLabelItemInfo(ARVData, ATextStyleNo, u"") {
  StartFrom = AStartFrom;
  Reset = AReset;
  SeqName = ASeqName.empty() ? TRVUnicodeString(kDefaultSeqName) : ASeqName;
  SetNumberType(ANumberType);
  StyleNo = -202;
}

// The numbering comes first and the format string wraps its result: counter 3 in lower Roman gives
// "iii", and that text, not the number, is handed to RVFormatFieldString.
TRVUnicodeString TRVSeqItemInfo::GetDisplayString(TRVSeqList* List, Integer ACounter) {
  TRVUnicodeString s = RVGetSeqNumberText(ACounter, GetNumberType());
  if (!FormatString.empty()) s = RVFormatFieldString(FormatString, s);
  return s;
}

void TRVSeqItemInfo::CalcDisplayString(TRVSeqList* List) { SetText(GetDisplayString(List, Counter)); }

// The cached index is only a hint, because inserting or removing earlier items shifts this one
// without updating it. It counts when the list still holds this very item there; otherwise a
// linear search renews it, giving -1 for an item that is not listed.
Integer TRVSeqItemInfo::GetIndexInList(TRVSeqList* List) {
  if (!List) return -1;
  if (FCachedIndexInList >= 0 && FCachedIndexInList < List->Count() && List->Get(FCachedIndexInList) == this)
    return FCachedIndexInList;
  FCachedIndexInList = List->IndexOf(this);
  return FCachedIndexInList;
}

const TRVUnicodeString& TRVSeqItemInfo::LowerName() const {
  // Callers change SeqName directly, so the cached form is checked against the name it was made
  // from. The second test catches a lower-cased form that is still empty while the name is not.
  if (FLowerNameOf != SeqName || (FLowerName.empty() && !SeqName.empty())) {
    FLowerNameOf = SeqName;
    FLowerName = RVLowerCaseW(SeqName);
  }
  return FLowerName;
}

// Counter, the cached index and the stamp are not copied here, because they follow from the item's
// own place in its list.
void TRVSeqItemInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVSeqItemInfo*>(Source)) {
    SetNumberType(src->GetNumberType());
    StartFrom = src->StartFrom;
    Reset = src->Reset;
    SeqName = src->SeqName;
    FormatString = src->FormatString;
  }
  TRVLabelItemInfo::Assign(Source);
}

bool TRVSeqItemInfo::SetExtraIntPropertyEx(Integer Prop, Integer Value) {
  switch (Prop) {
    case rveipcSeqStartFrom: StartFrom = Value; return true;
    case rveipcSeqReset: Reset = Value != 0; return true;
    case rveipcSeqNumberType:
      // An unknown numbering is refused and the old one kept, whereas ReadRVFLine falls back to
      // decimal. Both tests take rvseqDecimal and rvseqUpperRoman as the ends of the valid range.
      if (Value < rvseqDecimal || Value > rvseqUpperRoman) return false;
      SetNumberType(static_cast<TRVSeqType>(Value));
      return true;
    default: return TRVLabelItemInfo::SetExtraIntPropertyEx(Prop, Value);
  }
}

bool TRVSeqItemInfo::GetExtraIntPropertyEx(Integer Prop, Integer& Value) const {
  switch (Prop) {
    case rveipcSeqStartFrom: Value = StartFrom; return true;
    case rveipcSeqReset: Value = Reset; return true;
    case rveipcSeqNumberType: Value = GetNumberType(); return true;
    default: return TRVLabelItemInfo::GetExtraIntPropertyEx(Prop, Value);
  }
}

bool TRVSeqItemInfo::SetExtraStrPropertyEx(Integer Prop, const TRVUnicodeString& Value) {
  switch (Prop) {
    case rvespcText: return false;  // the text is always the counter's
    case rvespcSeqName: SeqName = Value; return true;
    case rvespcSeqFormatString: FormatString = Value; return true;
    default: return TRVLabelItemInfo::SetExtraStrPropertyEx(Prop, Value);
  }
}

bool TRVSeqItemInfo::GetExtraStrPropertyEx(Integer Prop, TRVUnicodeString& Value) const {
  switch (Prop) {
    case rvespcSeqName: Value = SeqName; return true;
    case rvespcSeqFormatString: Value = FormatString; return true;
    default: return TRVLabelItemInfo::GetExtraStrPropertyEx(Prop, Value);
  }
}

// A new start value or restart flag can change the numbers of later items of the sequence, so more
// than this item's own line has to be laid out again. The same holds for the name below, while a
// format string touches just this item's text.
TRVReformatType TRVSeqItemInfo::GetExtraIntPropertyReformat(Integer Prop) const {
  if (Prop == rveipcSeqStartFrom || Prop == rveipcSeqReset) return rvrfFull;
  return TRVLabelItemInfo::GetExtraIntPropertyReformat(Prop);
}

TRVReformatType TRVSeqItemInfo::GetExtraStrPropertyReformat(Integer Prop) const {
  if (Prop == rvespcSeqName) return rvrfFull;
  if (Prop == rvespcSeqFormatString) return rvrfNormal;
  return TRVLabelItemInfo::GetExtraStrPropertyReformat(Prop);
}

// ---------------------------------------------------------------------------------------------
// RVF, RTF, DocX

void TRVSeqItemInfo::SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                             const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part, bool ForceSameAsPrev,
                             const TRVScreenAndDevice* PSaD) {
  // The 10 counts the fixed lines below: name, numbering, restart flag, start value, four label
  // lines, item name and format string. Their order must match cases 0 to 9 of ReadRVFLine, so a
  // line added here needs a new count and a new case there.
  SaveRVFHeaderLine(Stream, ARVData, GetRVFExtraPropertyCount() + 10, AParaNo, ForceSameAsPrev, 0);
  RVFWriteLine(Stream, RVFEncodeString(SeqName));
  RVFWriteLine(Stream, std::to_string(Integer(GetNumberType()) & 0x7F));
  RVFWriteLine(Stream, Reset ? "1" : "0");
  RVFWriteLine(Stream, std::to_string(StartFrom));
  SaveLabelRVFLines(Stream, ARVData);
  RVFWriteLine(Stream, RVFEncodeString(Name));
  RVFWriteLine(Stream, RVFEncodeString(FormatString));
  SaveRVFExtraProperties(Stream);
}

bool TRVSeqItemInfo::ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                                 Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode,
                                 TRVFReadState& ReadState, bool UTF8Strings, bool& UTF8Complete,
                                 bool& AssStyleNameUsed, Integer PixelsPerInch) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Cardinal cp = style ? style->DefCodePage() : 0;
  switch (LineNo) {
    case 0: SeqName = RVFDecodeString(s, UTF8Strings, cp); break;
    case 1: {
      // A numbering this program does not know counts in decimal.
      Integer t = RVFFieldLineToInt(s);
      SetNumberType(t >= rvseqDecimal && t <= rvseqUpperRoman ? static_cast<TRVSeqType>(t) : rvseqDecimal);
      break;
    }
    case 2: Reset = s != "0"; break;
    case 3: StartFrom = RVFFieldLineToInt(s); break;
    case 4:
    case 5:
    case 6:
    case 7: ReadLabelRVFLine(LineNo - 4, s, ARVData, UTF8Strings, AssStyleNameUsed); break;
    case 8:
      Name = RVFDecodeString(s, UTF8Complete, cp);
      SetParentRVData(ARVData);
      break;
    case 9: FormatString = RVFDecodeString(s, UTF8Strings, cp); break;
    // Lines from 10 on are the extra properties that SaveRVF writes last.
    default: ReadRVFExtraProperty(s, UTF8Strings, cp);
  }
  return true;
}

// Without a document the parent's settings are used, and without either, code page 0 and
// duplicated Unicode text. The format string has no switch in the field; it shows only through
// FText, the field's result.
TRVAnsiString TRVSeqItemInfo::GetRTFCode(TCustomRVData* ARVData, bool HiddenParent) {
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  TRVDataRootProperties* props = data ? data->GetRootProperties() : nullptr;
  bool dup = props ? props->RTFOptions.Contains(rvrtfDuplicateUnicode) : true;
  Cardinal cp = style ? style->DefCodePage() : 0;
  TRVAnsiString numberSwitch, restart;
  // A backslash is itself escaped in RTF, so the four in the source become two in the file and one
  // in the field instruction. A restart at 5 is written as \\r 5 here and as \r 5 in DocX.
  if (GetNumberType() != rvseqDecimal) numberSwitch = TRVAnsiString(" \\\\* ") + RVGetSeqSwitchWord(GetNumberType());
  if (Reset) restart = " \\\\r " + std::to_string(StartFrom);
  TRVAnsiString s = "{\\field{\\*\\fldinst {SEQ " + RVMakeRTFUnicodeStr(SeqName, cp, dup) + numberSwitch + restart +
                    " \\\\* MERGEFORMAT }}{\\fldrslt {" + RVMakeRTFUnicodeStr(FText, cp, dup) + "}}}";
  // The hidden mark needs no blank after it, because the brace that opens the field already ends
  // the control word.
  if (Hidden || HiddenParent) s = "{\\v" + s + "}";
  return s;
}

void TRVSeqItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                             TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  Stream.WriteString(GetRTFCode(ARVData, HiddenParent));
}

TRVAnsiString TRVSeqItemInfo::GetOOXMLFieldStart() {
  TRVAnsiString numberSwitch, restart;
  if (GetNumberType() != rvseqDecimal) numberSwitch = TRVAnsiString(" \\* ") + RVGetSeqSwitchWord(GetNumberType());
  if (Reset) restart = " \\r " + std::to_string(StartFrom);
  // The element is left open here: the item's run is written inside it as the field's result, and
  // SaveOOXMLAfterRun closes it. The two calls must stay paired around the run.
  return "<w:fldSimple w:instr=\" SEQ " + RVMakeOOXMLStr(SeqName) + numberSwitch + restart + " \\* MERGEFORMAT \">";
}

void TRVSeqItemInfo::SaveOOXMLBeforeRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                        TRVDocXSavingData* SavingData, bool HiddenParent) {
  Stream.WriteString(GetOOXMLFieldStart());
}

void TRVSeqItemInfo::SaveOOXMLAfterRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                       TRVDocXSavingData* SavingData, bool HiddenParent) {
  Stream.WriteString("</w:fldSimple>");
}

// ---------------------------------------------------------------------------------------------
// The sequence list

Integer TRVSeqList::InsertAfter(TRVSeqItemInfo* InsertMe, TRVSeqItemInfo* AfterMe) {
  // An AfterMe that is not in the list gives -1 + 1 = 0, so the item goes first, as for nullptr.
  // Nothing is counted here; the caller asks for the recount.
  Integer index = AfterMe ? AfterMe->GetIndexInList(this) + 1 : 0;
  if (index < 0 || index > Count()) index = Count();
  Insert(index, InsertMe);
  InsertMe->FCachedIndexInList = index;
  return index;
}

namespace {
std::atomic<Int64> GNumbersStamp{0};
}  // namespace

// Relaxed order is enough, since only the growing value matters and no other data is published
// with it. The first stamp is 1, which leaves 0 to mean that none was taken.
Int64 RVNextNumbersStamp() { return GNumbersStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

void TRVSeqItemInfo::ShowNumber(TRVSeqList* List) {
  // A copy is needed, because CalcDisplayString replaces the text it is compared with.
  const TRVUnicodeString was = Text();
  CalcDisplayString(List);
  // A new item's first text is laid out with its paragraph by the edit that made it.
  if (List && !was.empty() && Text() != was) NumbersStamp = List->NumbersStamp = RVNextNumbersStamp();
}

void TRVSeqList::RecalcCounters(Integer StartFrom, TRVStyle* ARVStyle, bool ForAllNames) {
  if (StartFrom < 0) StartFrom = 0;
  if (StartFrom >= Count()) return;
  // While locked, counters and texts keep their old values. The kept counters are dropped as well,
  // so the recount at unlock cannot take the short path for an appended item.
  if (FLockCount > 0) {
    NoteRecalc(StartFrom, ForAllNames);
    DropCounted();
    return;
  }
  // Holds only if exactly one item was appended since the last complete count. With 5 items
  // counted, a sixth at index 5 passes when index 4 still holds FCountedLast; an item inserted
  // earlier would have pushed that one to index 5, and the test fails. ForAllNames makes no
  // difference here, as no items follow.
  if (StartFrom == Count() - 1 && FCountedLen == StartFrom &&
      (StartFrom == 0 ? FCountedLast == nullptr : Item(StartFrom - 1) == FCountedLast)) {
    // A new last item: its counter follows from the counters of everything before it.
    TRVSeqItemInfo* p = Item(StartFrom);
    // A name met for the first time starts from 0, so its first item gets 1 unless it restarts.
    Integer& counter = FLastCounters.try_emplace(p->LowerName(), 0).first->second;
    counter = p->Reset ? p->StartFrom : NextCounter(counter);
    p->Counter = counter;
    p->FCachedIndexInList = StartFrom;
    p->ShowNumber(this);
    FCountedLen = Count();
    FCountedLast = p;
    return;
  }
  // The one-name pass below does not maintain the kept counters of the names, so they cannot be
  // used after it.
  DropCounted();
  if (!ForAllNames) {
    // Only items of this name are visited. For names A, B, A, A counted from index 2, the search
    // back finds the first A with 1, and the later two get 2 and 3. Counters before StartFrom are
    // taken as right.
    const TRVUnicodeString name = Item(StartFrom)->LowerName();
    Integer last = 0;
    for (Integer i = StartFrom - 1; i >= 0; --i)
      if (Item(i)->LowerName() == name) {
        last = Item(i)->Counter;
        break;
      }
    for (Integer i = StartFrom; i < Count(); ++i) {
      TRVSeqItemInfo* p = Item(i);
      if (p->LowerName() != name) continue;
      p->Counter = p->Reset ? p->StartFrom : NextCounter(last);
      last = p->Counter;
      p->FCachedIndexInList = i;
      p->ShowNumber(this);
    }
    return;
  }
  // The last counter of every name seen so far; names before StartFrom are found from the back,
  // so the closest earlier item of each name is the one kept.
  std::unordered_map<TRVUnicodeString, Integer> last;
  for (Integer i = StartFrom - 1; i >= 0; --i) last.emplace(Item(i)->LowerName(), Item(i)->Counter);
  for (Integer i = StartFrom; i < Count(); ++i) {
    TRVSeqItemInfo* p = Item(i);
    Integer& counter = last.try_emplace(p->LowerName(), 0).first->second;
    counter = p->Reset ? p->StartFrom : NextCounter(counter);
    p->Counter = counter;
    p->FCachedIndexInList = i;
    p->ShowNumber(this);
  }
  // A pass from 0 has set every counter itself and relies on no older one, so its map can serve
  // the appended items that come next.
  if (StartFrom == 0) {
    FLastCounters = std::move(last);
    FCountedLen = Count();
    FCountedLast = Item(Count() - 1);
  }
}

// Removing does not recount: the caller uses the returned index for that, unless a recount is
// already noted.
Integer TRVSeqList::RemoveItems(const std::function<bool(TRVSeqItemInfo*)>& Remove) {
  const Integer first = RVRemoveListedItems<TRVSeqItemInfo>(FList, Remove);
  if (first >= 0) DropCounted();
  // A noted recount that started after the removed items starts where they were.
  if (first >= 0 && FNeedRecalc) FRecalcFrom = std::min(FRecalcFrom, first);
  return first;
}

void TRVSeqList::Delete(Integer Index) {
  TList::Delete(Index);
  DropCounted();
  // Items behind Index move down by one, so a noted start could point past the item it meant.
  // Noted at 5 with index 2 deleted, the recount starts at 2, still ahead of that item, which is
  // now at 4.
  if (FNeedRecalc) FRecalcFrom = std::min(FRecalcFrom, Index);
}

// Merges all requests made under one lock into the earliest start and a set of names. Requests at
// 7 for "figure" and at 3 for "table" leave start 3 with both names. StartFrom must be a valid
// index, which RecalcCounters has checked.
void TRVSeqList::NoteRecalc(Integer StartFrom, bool ForAllNames) {
  if (!FNeedRecalc) {
    FNeedRecalc = true;
    FRecalcFrom = StartFrom;
    FRecalcAllNames = false;
    FRecalcNames.clear();
  }
  FRecalcFrom = std::min(FRecalcFrom, StartFrom);
  if (ForAllNames) {
    FRecalcAllNames = true;
    return;
  }
  const TRVUnicodeString& name = Item(StartFrom)->LowerName();
  if (std::find(FRecalcNames.begin(), FRecalcNames.end(), name) == FRecalcNames.end()) FRecalcNames.push_back(name);
}

void TRVSeqList::LockRecalc() {
  // Only the outermost lock forgets an old note; a nested one must keep what was noted since.
  if (FLockCount == 0) FNeedRecalc = false;
  ++FLockCount;
}

void TRVSeqList::UnlockRecalc(TRVStyle* ARVStyle) {
  // An unlock without a lock does nothing. Past this line the lock count is 0, so the calls to
  // RecalcCounters below really count instead of noting again.
  if (FLockCount == 0 || --FLockCount > 0 || !FNeedRecalc) return;
  FNeedRecalc = false;
  // The list may have shrunk after the note was made. A start equal to Count() leaves nothing to
  // recount.
  const Integer from = std::clamp<Integer>(FRecalcFrom, 0, Count());
  if (FRecalcAllNames) {
    RecalcCounters(from, ARVStyle, true);
    return;
  }
  // Each name from its first item at or after the start: the counters before stay as they are.
  const std::vector<TRVUnicodeString> names = std::move(FRecalcNames);
  FRecalcNames.clear();
  for (const TRVUnicodeString& name : names)
    for (Integer i = from; i < Count(); ++i)
      if (Item(i)->LowerName() == name) {
        // One call from the first match also covers the later items of that name, so the search
        // stops there.
        RecalcCounters(i, ARVStyle, false);
        break;
      }
}

// Unlike DropCounted, this sets the counted length to 0 and the last item to nullptr: an empty
// list is completely counted, so the first item added takes the short path in RecalcCounters.
void TRVSeqList::Clear() {
  TList::Clear();
  FLastCounters.clear();
  FCountedLen = 0;
  FCountedLast = nullptr;
}

// Rebuilds the texts from the counters as they stand, which is enough when only a numbering or a
// format string has changed.
void TRVSeqList::RecalcDisplayStrings(TRVStyle* ARVStyle) {
  for (Integer i = 0; i < Count(); ++i) Item(i)->ShowNumber(this);
}
