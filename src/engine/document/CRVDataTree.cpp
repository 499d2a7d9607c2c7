// The document tree (parents, roots, positions across sub-documents, enumeration), paragraph,
// hidden-text, direction and rotation queries, style resolution and the document-wide style
// operations, and the print-field list.
#include <algorithm>
#include <vector>

#include "CRVData.h"
#include "RVListedItems.h"
#include "RVMarker.h"
#include "RVSeqItem.h"
#include "RVStrFuncs.h"
#include <unordered_set>
#include "CodePage.h"
#include "FontTypes.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVListInfo.h"
#include "RVParaInfo.h"
#include "RVFReader.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "RVUni.h"
#include "TextShaper.h"
#include "WinUser.h"

// Walks a tree whose items can hold sub-documents. Upward steps pair GetAbsoluteParentData with
// GetParentInfo, which turns an item number into that of the holding item; downward steps run
// GetSubRVData over a location store, forwards or backwards. The backward walk finds the listed
// item that precedes a new one, so that it takes its place in the sequence list. Style numbers are
// resolved against a TRVStyle that several documents may share and that resolution may extend, so
// cleanup of unused styles starts at the tree root and renumbers those documents together.
void (*RVBeepHook)() = nullptr;

namespace {
// Nesting of documents inside items is bounded by what readers accept; a walk that climbs
// further than this is a broken chain, not a deep document.
constexpr int kMaxDepth = 10000;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Navigation

Integer TCustomRVData::GetAbsoluteRootItemNo(Integer ItemNo) {
  // Climbs until a document has no parent, replacing ItemNo at each level by the index of the item
  // that holds the level below. Item 4 of a cell whose table is item 7 of the root gives 7. Called
  // on the root itself, it returns ItemNo unchanged.
  TCustomRVData* data = this;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    TCustomRVData* parent = data->GetAbsoluteParentData();
    if (!parent) return ItemNo;
    std::unique_ptr<TRVStoreSubRVData> location;
    // Has to be asked of the child before data moves up: it is the child that knows which item of
    // the parent holds it.
    data->GetParentInfo(ItemNo, location);
    data = parent;
  }
  return ItemNo;
}

// Goes down the chain of chosen documents to the deepest one, and returns this document when
// nothing inside it is chosen.
TCustomRVData* TCustomRVData::GetTopLevelChosenRVData() {
  TCustomRVData* data = this;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    TCustomRVData* chosen = data->GetChosenRVData();
    if (!chosen) break;
    data = chosen;
  }
  return data;
}

namespace {
// Depth-first search by pointer identity. The container counts as holding itself, so a direct hit
// and a nested one look the same to the caller.
bool ItemHolds(TCustomRVItemInfo* container, TCustomRVItemInfo* target, int depth) {
  if (container == target) return true;
  // Nesting deeper than RVMaxWalkedNesting is reported as not holding the target, and items
  // without sub-documents are dismissed before a location store is involved.
  if (depth >= RVMaxWalkedNesting || !container->GetBoolValue(rvbpHasSubRVData)) return false;
  std::unique_ptr<TRVStoreSubRVData> store;
  TCustomRVData* sub = container->GetSubRVData(store, rvdFirst, nullptr);
  while (sub) {
    for (Integer i = 0; i < sub->ItemCount(); ++i)
      if (ItemHolds(sub->Items()->At(i), target, depth + 1)) return true;
    sub = container->GetSubRVData(store, rvdNext, sub);
  }
  return false;
}
}  // namespace

// Returns an index in this document even when Item sits several levels down, for example the
// table's index for an item in one of its cells. A negative StartItemNo searches from 0, and -1
// means that neither an item nor its contents matched.
Integer TCustomRVData::FindContainingItemNo(Integer StartItemNo, TCustomRVItemInfo* Item) {
  for (Integer i = std::max<Integer>(StartItemNo, 0); i < ItemCount(); ++i)
    if (ItemHolds(FItems->At(i), Item, 0)) return i;
  return -1;
}

// Finds the nearest document that holds both positions and compares there. For each level on this
// side the other side is climbed from its start again, until the two documents meet. The sign
// gives the order: items 2 and 5 of one document give -3. Source documents are compared, not the
// objects passed in, so that two objects standing for the same document still meet.
Integer TCustomRVData::CompareItemPositions(Integer ItemNo, TCustomRVData* RVData, Integer ItemNo2) {
  TCustomRVData* mine = GetSourceRVData();
  TCustomRVData* other = RVData ? RVData->GetSourceRVData() : nullptr;
  // Whether this side descended into the item on its last climb, and where inside it.
  bool myDescended = false;
  // Kept outside the loop because it belongs to the last climb of this side, and is needed once a
  // later pass finds the common document.
  std::unique_ptr<TRVStoreSubRVData> myPlace;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    TCustomRVData* d = other;
    Integer n = ItemNo2;
    bool otherDescended = false;
    std::unique_ptr<TRVStoreSubRVData> otherPlace;
    for (int d2 = 0; d && d2 < kMaxDepth; ++d2) {
      if (d == mine) {
        // Different items of the common document settle the order, however deep the two positions
        // lie inside them.
        if (n != ItemNo) return ItemNo - n;
        // Both positions are inside the same item, so the order of their sub-documents decides.
        // With a location missing on either side they count as equal.
        if (myDescended && otherDescended) return myPlace && otherPlace ? myPlace->Compare(otherPlace.get()) : 0;
        // One position is the container itself and the other lies inside it: the container comes
        // first.
        if (myDescended) return 1;
        if (otherDescended) return -1;
        return 0;
      }
      TCustomRVData* parent = d->GetAbsoluteParentData();
      if (!parent) break;
      d->GetParentInfo(n, otherPlace);
      otherDescended = true;
      d = parent->GetSourceRVData();
    }
    TCustomRVData* parent = mine->GetAbsoluteParentData();
    if (!parent) break;
    mine->GetParentInfo(ItemNo, myPlace);
    myDescended = true;
    mine = parent->GetSourceRVData();
  }
  // Reached when the two positions share no ancestor, and also for a null RVData, since the inner
  // loop then never runs.
  RaiseVazeVedaError(TRVErrorMessage::rverrComparingPositions);
}

// ---------------------------------------------------------------------------------------------
// Enumeration

namespace {
// Visits an item first and its sub-documents after it, in document order. A false cont from any
// level is returned up through the recursion, so one refusal ends the whole walk.
bool EnumData(TCustomRVData* data, const TCustomRVData::TRVEnumItemsProc& Proc, Integer UserData1,
              const UnicodeString& UserData2, int depth) {
  bool cont = true;
  for (Integer i = 0; i < data->ItemCount() && cont; ++i) {
    Proc(data, i, UserData1, UserData2, cont);
    // The callback may have removed items, so the index is checked again before the item is
    // fetched.
    if (!cont || depth > kMaxDepth || i >= data->ItemCount()) break;
    TCustomRVItemInfo* item = data->Items()->At(i);
    std::unique_ptr<TRVStoreSubRVData> store;
    TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr);
    while (sub && cont) {
      cont = EnumData(sub, Proc, UserData1, UserData2, depth + 1);
      if (cont) sub = item->GetSubRVData(store, rvdNext, sub);
    }
  }
  return cont;
}

// Like EnumData, but the callback can also keep the walk out of an item or report that it deleted
// the item. FirstItemNo applies to the top document only; sub-documents are walked from 0.
bool EnumDataEx(TCustomRVData* data, const TCustomRVData::TRVEnumItemsProcEx& Proc, Integer UserData,
                Integer FirstItemNo, int depth) {
  Integer i = std::max<Integer>(FirstItemNo, 0);
  while (i < data->ItemCount()) {
    bool goInside = true, cont = true, deleted = false;
    Proc(data, i, UserData, goInside, cont, deleted);
    if (!cont) return false;
    // The next item has moved into index i, so i must stay as it is. After item 3 is deleted, the
    // old item 4 is visited as 3.
    if (deleted) continue;
    // The callback gets i as well, hence the check of both bounds before the item is used.
    if (goInside && i >= 0 && i < data->ItemCount() && depth < kMaxDepth) {
      TCustomRVItemInfo* item = data->Items()->At(i);
      std::unique_ptr<TRVStoreSubRVData> store;
      for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
           sub = item->GetSubRVData(store, rvdNext, sub))
        if (!EnumDataEx(sub, Proc, UserData, 0, depth + 1)) return false;
    }
    ++i;
  }
  return true;
}
}  // namespace

bool TCustomRVData::EnumItems(const TRVEnumItemsProc& Proc, Integer UserData1, const UnicodeString& UserData2) {
  return EnumData(this, Proc, UserData1, UserData2, 0);
}

bool TCustomRVData::EnumItemsEx(const TRVEnumItemsProcEx& Proc, Integer UserData, Integer FirstItemNo) {
  return EnumDataEx(this, Proc, UserData, FirstItemNo, 0);
}

// ---------------------------------------------------------------------------------------------
// Paragraphs

Integer TCustomRVData::GetFirstParaItem(Integer ItemNo) const {
  while (ItemNo > 0 && !FItems->At(ItemNo)->ParaStart(false)) --ItemNo;
  return ItemNo;
}

// A section is a run of items joined by SameAsPrev, whereas the whole paragraph is bounded by
// ParaStart(false). Item 0 ends the walk whatever its flags are.
Integer TCustomRVData::GetFirstParaSectionItem(Integer ItemNo) const {
  while (ItemNo > 0 && FItems->At(ItemNo)->SameAsPrev()) --ItemNo;
  return ItemNo;
}

// Widens a range to whole paragraphs. With paragraphs starting at items 0, 3 and 7, the range 4 to
// 5 becomes 3 to 6. Both numbers must be valid indexes, as they are not checked here.
void TCustomRVData::ExpandToPara(Integer ItemNo1, Integer ItemNo2, Integer& FirstItemNo, Integer& LastItemNo) const {
  FirstItemNo = GetFirstParaItem(ItemNo1);
  LastItemNo = ItemNo2;
  while (LastItemNo + 1 < ItemCount() && !FItems->At(LastItemNo + 1)->ParaStart(false)) ++LastItemNo;
}

// The same widening by SameAsPrev, so it can stop earlier than ExpandToPara inside one paragraph.
void TCustomRVData::ExpandToParaSection(Integer ItemNo1, Integer ItemNo2, Integer& FirstItemNo,
                                        Integer& LastItemNo) const {
  FirstItemNo = GetFirstParaSectionItem(ItemNo1);
  LastItemNo = ItemNo2;
  while (LastItemNo + 1 < ItemCount() && FItems->At(LastItemNo + 1)->SameAsPrev()) ++LastItemNo;
}

// Items with style number -1 keep the paragraph number they have.
void TCustomRVData::SetParagraphStyleToAll(Integer ParaNo) {
  for (Integer i = 0; i < ItemCount(); ++i)
    if (FItems->At(i)->StyleNo != -1) FItems->At(i)->ParaNo = ParaNo;
}

void TCustomRVData::Inserting(TCustomRVData* RVData, bool Safe) {
  for (Integer i = 0; i < ItemCount(); ++i) {
    TCustomRVItemInfo* item = FItems->At(i);
    // The item works on a local copy of its text, and whatever the call leaves in that copy is
    // stored back.
    TRVUnicodeString text = item->ItemText;
    item->Inserting(RVData, text, Safe);
    item->ItemText = std::move(text);
  }
}

void TCustomRVData::Inserted(TCustomRVData* RVData) {
  for (Integer i = 0; i < ItemCount(); ++i) FItems->At(i)->Inserted(RVData, i);
}

// Characters as the platform steps over them: surrogate pairs and combining sequences whole.
Integer TCustomRVData::GetNextCharOffs(const TRVUnicodeString& s, Integer Offs) {
  // Offsets are 1-based. For a letter followed by a surrogate pair, stepping from 2 gives 4, past
  // both halves of the pair.
  const Integer n = static_cast<Integer>(s.size());
  if (Offs < 1) return 1;
  // Past the end there is no text to look at, so the step is a plain one and the result still
  // grows.
  if (Offs > n) return Offs + 1;
  const Char* p = s.c_str() + (Offs - 1);
  // A U+0000 in the text is a character of its own.
  return Offs + std::max<Integer>(static_cast<Integer>(RVNextCharPtr(p) - p), 1);
}

// The reverse of GetNextCharOffs, never below 1. In a letter followed by a surrogate pair,
// stepping back from 4 gives 2.
Integer TCustomRVData::GetPrevCharOffs(const TRVUnicodeString& s, Integer Offs) {
  if (Offs <= 2) return 1;
  const Integer n = static_cast<Integer>(s.size());
  // n + 1 is the position just after the last character and is still looked up in the text; only
  // beyond that is the step a plain one.
  if (Offs > n + 1) return Offs - 1;
  const Char* start = s.c_str();
  return 1 + static_cast<Integer>(RVPrevCharPtr(start, start + (Offs - 1)) - start);
}

// ---------------------------------------------------------------------------------------------
// Hidden text, direction, rotation, colours

namespace {
// An item without the property counts as visible.
bool ItemHiddenFlag(TCustomRVItemInfo* item) {
  Integer v = 0;
  return item->GetExtraIntProperty(rvepHidden, v) && v != 0;
}
}  // namespace

// Text takes its hidden state from its resolved text style, and other items from their own
// rvepHidden property. Without a style sheet text is reported as visible.
bool TCustomRVData::IsHiddenItem(Integer ItemNo) {
  TCustomRVItemInfo* item = FItems->GetObject(ItemNo);
  if (item->StyleNo >= 0) {
    TRVStyle* style = GetRVStyle();
    if (!style) return false;
    return style->TextStyles()->GetItem(GetActualStyle(item))->Options().Contains(rvteoHidden);
  }
  if (ItemHiddenFlag(item)) return true;
  // For the remaining items the property has already given the answer; only a marker also depends
  // on its neighbours.
  if (item->StyleNo != -11) return false;
  // A marker shows only with something visible after it on its line.
  for (Integer i = ItemNo + 1; i < ItemCount() && FItems->At(i)->SameAsPrev(); ++i)
    if (!IsHiddenItem(i)) return false;
  // Reached when everything after the marker on its line is hidden, and also when nothing follows
  // it there.
  return true;
}

// The paragraph end shares the visibility of the paragraph's last item, so that item is found and
// tested.
bool TCustomRVData::IsHiddenParaEnd(Integer FirstItemNo) {
  Integer last = FirstItemNo;
  while (last + 1 < ItemCount() && !FItems->At(last + 1)->ParaStart(false)) ++last;
  return IsHiddenItem(last);
}

// Falls back to the document's direction when the paragraph leaves it unspecified, when there is
// no style sheet or when ParaNo is negative.
TRVBiDiMode TCustomRVData::GetParaBiDiMode(Integer ParaNo) {
  TRVStyle* style = GetRVStyle();
  TRVBiDiMode mode = style && ParaNo >= 0 ? style->ParaStyles()->GetItem(ParaNo)->BiDiMode() : rvbdUnspecified;
  return mode == rvbdUnspecified ? GetBiDiMode() : mode;
}

// The most specific setting wins: text style, then paragraph, then document. A non-text item takes
// part in the first step only if it has an associated text style.
TRVBiDiMode TCustomRVData::GetItemBiDiMode2(TCustomRVItemInfo* Item) {
  TRVStyle* style = GetRVStyle();
  if (style && (Item->StyleNo >= 0 || Item->AssociatedTextStyleNo() >= 0)) {
    TRVBiDiMode mode = style->TextStyles()->GetItem(GetActualTextStyle(Item))->BiDiMode();
    if (mode != rvbdUnspecified) return mode;
  }
  return GetParaBiDiMode(Item->ParaNo);
}

TRVBiDiMode TCustomRVData::GetItemBiDiMode(Integer ItemNo) { return GetItemBiDiMode2(FItems->GetObject(ItemNo)); }

// Gives the direction at each end of an item, which can differ when its text mixes scripts. Latin
// letters followed by Hebrew ones give Start left-to-right and Ending right-to-left.
void TCustomRVData::GetItemBiDiModeEx(Integer ItemNo, TRVBiDiMode& Start, TRVBiDiMode& Ending) {
  TCustomRVItemInfo* item = FItems->GetObject(ItemNo);
  Start = Ending = GetItemBiDiMode2(item);
  if (item->StyleNo < 0 || item->ItemText.empty()) return;
  TRVStyle* style = GetRVStyle();
  Integer styleNo = GetActualStyle(item);
  TFontInfo* font = style ? style->TextStyles()->GetItem(styleNo) : nullptr;
  // A direction set in the text style overrides what the characters say, so they are not examined.
  if (font && font->BiDiMode() != rvbdUnspecified) {
    Start = Ending = font->BiDiMode();
    return;
  }
  const TRVUnicodeString& s = item->ItemText;
  std::vector<uint16_t> types(s.size());
  uint32_t locale = font ? RVPrimaryLanguageToLocale(RVCharsetToLanguage(font->Charset())) : LOCALE_USER_DEFAULT;
  // If the characters cannot be classified, both ends keep the direction taken from the style,
  // paragraph or document.
  if (!RVGetStringTypeEx(locale, CT_CTYPE2, s.data(), static_cast<int32_t>(s.size()), types.data())) return;
  bool first = true;
  for (uint16_t t : types) {
    // Digits, spaces and punctuation have no strong direction and are skipped. A text made only of
    // these keeps the inherited direction at both ends.
    if (t != C2_LEFTTORIGHT && t != C2_RIGHTTOLEFT) continue;
    TRVBiDiMode m = t == C2_LEFTTORIGHT ? rvbdLeftToRight : rvbdRightToLeft;
    // Start is fixed by the first strong character, while Ending is overwritten by each one and so
    // finishes with the last.
    if (first) Start = m;
    first = false;
    Ending = m;
  }
}

namespace {
Integer RotationDegrees(TRVDocRotation r) {
  switch (r) {
    case rvrot90:
      return 90;
    case rvrot180:
      return 180;
    case rvrot270:
      return 270;
    default:
      return 0;
  }
}
}  // namespace

// With FromAbsRoot the rotations of this document and its ancestors are added up. Without it, a
// nested document reports just its own rotation.
TRVDocRotation TCustomRVData::GetRealRotation(bool FromAbsRoot) {
  if (!FromAbsRoot && GetAbsoluteParentData()) return GetRotation();
  Integer sum = 0;
  TCustomRVData* d = this;
  for (int depth = 0; d && depth < kMaxDepth; ++depth) {
    sum += RotationDegrees(d->GetRotation());
    // Each step adds at most 270, so one subtraction keeps the sum at 360 or below: 270 + 180 =
    // 450 becomes 90. A sum of exactly 360 stays and falls into the default case below, as no
    // rotation.
    if (sum > 360) sum -= 360;
    d = d->GetAbsoluteParentData();
  }
  switch (sum) {
    case 90:
      return rvrot90;
    case 180:
      return rvrot180;
    case 270:
      return rvrot270;
    default:
      return rvrotNone;
  }
}

bool TCustomRVData::IsReallyVerticalText() {
  TRVDocRotation r = GetRealRotation(true);
  return r == rvrot90 || r == rvrot270;
}

// Not the same as a non-zero total: a 90 degree document inside a 270 degree one adds up to no
// rotation, yet rotation is in use.
bool TCustomRVData::IsRotationUsed() {
  TCustomRVData* d = this;
  for (int depth = 0; d && depth < kMaxDepth; ++depth) {
    if (d->GetRotation() != rvrotNone) return true;
    d = d->GetAbsoluteParentData();
  }
  return false;
}

// The host interface, when there is one, decides before the root properties are looked at.
// GetActualColor follows the same order, so the two must be changed together.
TRVColorMode TCustomRVData::GetScreenColorMode() {
  if (IRVVudizOderEzuvInterface* host = GetVudizOderEzuvInterface()) return host->GetColorMode();
  TRVDataRootProperties* props = GetRootProperties();
  return props && props->UseVCLThemes ? rvcmVCLThemeColor : rvcmColor;
}

TColor TCustomRVData::GetActualColor(TColor Color) {
  if (IRVVudizOderEzuvInterface* host = GetVudizOderEzuvInterface())
    return RVGetColorForMode(GetParentControl(), Color, host->GetColorMode());
  TRVDataRootProperties* props = GetRootProperties();
  if (props && props->UseVCLThemes) return RVGetVCLStyleColor(GetParentControl(), Color);
  return Color;
}

void TCustomRVData::AfterReadNote(TCustomRVData* RVData, Integer ItemNo) {
  if (IRVVudizOderEzuvInterface* host = GetVudizOderEzuvInterface()) host->AfterReadNote(RVData, ItemNo);
}

// The document's own resolution takes precedence; the screen's is used only when there are no root
// properties.
Integer TCustomRVData::GetPixelsPerInch() {
  TRVDataRootProperties* props = GetRootProperties();
  return props ? props->GetRealDocumentPixelsPerInch() : RVGetScreenPPI(nullptr);
}

void TCustomRVData::Beep() {
  TRVStyle* style = GetRVStyle();
  if (!style || !style->UseSound()) return;
  // A hook, once set, replaces the platform beep instead of adding to it. The style's sound
  // setting silences both.
  if (RVBeepHook)
    RVBeepHook();
  else
    ::Beep();
}

// i is a 1-based position, and one outside the text is simply not a delimiter.
bool TCustomRVData::IsDelimiterAtW(const TRVUnicodeString& s, Integer i) {
  if (i < 1 || i > static_cast<Integer>(s.size())) return false;
  return IsDelimiterW(s[static_cast<size_t>(i - 1)]);
}

// ---------------------------------------------------------------------------------------------
// Style resolution

Integer TCustomRVData::GetActualTextStyle(TCustomRVItemInfo* Item) {
  // Despite reading like a query, this can change Item: a style number that resolves differently
  // is written back to it below.
  if (Item->StyleNo >= 0) return GetActualStyle(Item);
  Integer stored = Item->AssociatedTextStyleNo();
  // A negative number means no text style is associated, and is handed back for the caller to
  // test.
  if (stored < 0) return stored;
  Integer resolved = GetActualStyleEx(stored, Item->ParaNo);
  // MaxInt is never replaced in the item, even when it resolves to another number.
  if (stored != MaxInt && resolved != stored) ModifyStyleNoByTemplate(Item, resolved);
  return resolved;
}

// Returns 0 when no text item qualifies, so the result alone does not tell whether one was found.
Integer TCustomRVData::GetFirstTextStyleNo(bool OnlyWithEmptyTags) {
  for (Integer i = 0; i < ItemCount(); ++i) {
    TCustomRVItemInfo* item = FItems->At(i);
    if (item->StyleNo < 0) continue;
    if (OnlyWithEmptyTags && !item->Tag().empty()) continue;
    return GetActualStyle(item);
  }
  return 0;
}

Integer TCustomRVData::GetFirstParaStyleNo() const { return ItemCount() > 0 ? FItems->At(0)->ParaNo : 0; }

// Finds the text style that StyleNo becomes in a paragraph with a given style template. StyleNo
// comes back unchanged when templates are off, when the root's state forbids the adjustment or
// when either number is out of range.
Integer TCustomRVData::GetStyleFromStyleTemplate(Integer StyleNo, Integer ParaNo) {
  TRVDataRootProperties* props = GetRootProperties();
  if (!props || !props->UseStyleTemplates || ParaNo < 0) return StyleNo;
  TCustomRVData* root = GetAbsoluteRootData();
  if (root && root->State.Contains(rvstNoStyleTemplateAdustment)) return StyleNo;
  TRVStyle* style = GetRVStyle();
  if (!style || StyleNo < 0 || StyleNo >= style->TextStyles()->Count() || ParaNo >= style->ParaStyles()->Count())
    return StyleNo;
  TFontInfo* t = style->TextStyles()->GetItem(StyleNo);
  TParaInfo* p = style->ParaStyles()->GetItem(ParaNo);
  // The style already fits this paragraph template and does not name the same template as its own.
  // With text template 5 and paragraph template 3 on both sides nothing is done; with 3 in all
  // places the work goes on, to clear the duplicate below.
  if (t->ParaStyleTemplateId() == p->StyleTemplateId() &&
      (t->StyleTemplateId() < 1 || t->StyleTemplateId() != t->ParaStyleTemplateId()))
    return StyleNo;
  TRVStyleTemplateCollection* templates = style->StyleTemplates();
  auto find = [&](TRVStyleTemplateId id) { return templates ? templates->FindItemById(id) : nullptr; };
  // The change is made on a copy because other items may use the style at StyleNo.
  TFontInfo copy(nullptr);
  copy.Assign(t);
  // Must run while the copy still carries its old pair of templates; the next statement replaces
  // the paragraph one.
  TRVStyleTemplate::UpdateModifiedTextStyleProperties(find(t->StyleTemplateId()), &copy,
                                                      find(t->ParaStyleTemplateId()));
  copy.SetParaStyleTemplateId(p->StyleTemplateId());
  // A text template equal to the paragraph's is dropped, so that the same template is not named
  // twice.
  if (copy.StyleTemplateId() == p->StyleTemplateId()) copy.SetStyleTemplateId(-1);
  TRVStyleTemplate::ApplyToTextStyle(find(copy.StyleTemplateId()), &copy, find(p->StyleTemplateId()));
  // Reuses an equal style or appends one, so resolving a style can make the collection grow.
  return GetOrAddTextStyle(&copy);
}

// Returns 0 when there is no style sheet.
Integer TCustomRVData::GetOrAddTextStyle(TFontInfo* TextStyle) {
  TRVStyle* style = GetRVStyle();
  if (!style) return 0;
  Integer count = style->TextStyles()->Count();
  Integer index = style->FindTextStyle(TextStyle);
  // Only an index equal to the earlier count means that the style was appended just now. With 5
  // styles before the call, 5 is new and 0 to 4 were found.
  if (index == count) AfterAddStyle(style->TextStyles()->GetItem(index));
  return index;
}

Integer TCustomRVData::GetOrAddParaStyle(TParaInfo* ParaStyle) {
  TRVStyle* style = GetRVStyle();
  if (!style) return 0;
  Integer count = style->ParaStyles()->Count();
  Integer index = style->FindParaStyle(ParaStyle);
  if (index == count) AfterAddStyle(style->ParaStyles()->GetItem(index));
  return index;
}

// ---------------------------------------------------------------------------------------------
// Unused styles

namespace {
// Marks every style reachable from a used one. Next(i) gives the further references of style i
// (base first); a reference past the collection is cut to -1 through Fix.
template <typename GetRefs, typename FixRef>
void MarkTransitively(TRVIntegerList* used, Integer count, GetRefs refs, FixRef fix) {
  // Kept apart from the used flags, because the starting styles are flagged already but their
  // references still have to be followed. It also ends the walk on styles that refer to each other
  // in a circle.
  std::vector<char> visited(static_cast<size_t>(count), 0);
  std::vector<Integer> stack;
  for (Integer i = 0; i < count; ++i)
    if (used->Get(i) != 0) stack.push_back(i);
  while (!stack.empty()) {
    // If only style 2 is used, its base is 0 and the next style of 0 is 4, then 0, 2 and 4 all end
    // up marked.
    Integer i = stack.back();
    stack.pop_back();
    if (visited[static_cast<size_t>(i)]) continue;
    visited[static_cast<size_t>(i)] = 1;
    used->Put(i, 1);
    Integer r[2];
    refs(i, r);
    for (int k = 0; k < 2; ++k) {
      if (r[k] < 0) continue;
      // A dangling reference is repaired only in styles that are reached; the others are left as
      // they are.
      if (r[k] >= count) {
        fix(i, k);
        continue;
      }
      if (!visited[static_cast<size_t>(r[k])]) stack.push_back(r[k]);
    }
  }
}
}  // namespace

// Init has to come first, as the items write their marks into the lists held by Data.
void TCustomRVData::MarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  Data.Init(GetRVStyle());
  DoMarkStylesInUse(Data);
}

void TCustomRVData::DoMarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  for (Integer i = 0; i < ItemCount(); ++i) FItems->At(i)->MarkStylesInUse(Data);
}

void TCustomRVData::DoUpdateStyles(TRVDeleteUnusedStylesData& Data) {
  for (Integer i = 0; i < ItemCount(); ++i) FItems->At(i)->UpdateStyles(Data);
}

// The order matters: flags become shifts first, the items then renumber themselves by those
// shifts, and AfterDeleteStyles runs once they have.
void TCustomRVData::DeleteMarkedStyles(TRVDeleteUnusedStylesData& Data) {
  Data.ConvertFlagsToShifts(GetRVStyle());
  DoUpdateStyles(Data);
  AfterDeleteStyles(Data);
}

// Collects the extra documents registered with the tree root, without the root itself and without
// entries that are not documents.
std::vector<TCustomRVData*> TCustomRVData::GetExtraDocumentsOfRoot() {
  std::vector<TCustomRVData*> docs;
  TCustomRVData* root = GetTreeRoot();
  TRVDataRootProperties* props = root->GetRootProperties();
  TRVStringList* extra = props ? props->GetExtraDocuments() : nullptr;
  if (!extra) return docs;
  for (Integer i = 0; i < extra->Count(); ++i) {
    auto* doc = dynamic_cast<TCustomRVData*>(extra->GetObject(i));
    // One document may serve as several headers (the first page's and the others').
    if (doc && doc != root && std::find(docs.begin(), docs.end(), doc) == docs.end()) docs.push_back(doc);
  }
  return docs;
}

void TCustomRVData::DeleteUnusedStyles(bool TextStyles, bool ParaStyles, bool ListStyles) {
  // A part of the tree (a cell, a cell editor's document) uses the sheet with the rest of it: a
  // style unused there may be used elsewhere, and what is renumbered must be renumbered
  // everywhere.
  if (TCustomRVData* root = GetTreeRoot(); root != this) {
    root->DeleteUnusedStyles(TextStyles, ParaStyles, ListStyles);
    return;
  }
  TRVStyle* style = GetRVStyle();
  if (!style) return;
  // Extra documents join only if they use this very style sheet; numbers in another sheet are
  // unaffected by what is deleted here.
  std::vector<TCustomRVData*> docs = {this};
  for (TCustomRVData* doc : GetExtraDocumentsOfRoot())
    if (doc->GetRVStyle() == style) docs.push_back(doc);
  TRVDeleteUnusedStylesData data(TextStyles, ParaStyles, ListStyles);
  for (TCustomRVData* doc : docs) doc->MarkStylesInUse(data);
  TFontInfos* fonts = style->TextStyles();
  TParaInfos* paras = style->ParaStyles();
  TRVListInfos* lists = style->ListStyles();
  if (ParaStyles)
    MarkTransitively(
        data.UsedParaStyles(), paras->Count(),
        [&](Integer i, Integer* r) {
          r[0] = paras->GetItem(i)->BaseStyleNo();
          r[1] = paras->GetItem(i)->NextParaNo();
        },
        [&](Integer i, int k) {
          if (k == 0)
            paras->GetItem(i)->SetBaseStyleNo(-1);
          else
            paras->GetItem(i)->SetNextParaNo(-1);
        });
  if (TextStyles) {
    // Runs after the paragraph marking is complete, because a paragraph style reached only through
    // another one also keeps its default text style alive.
    for (Integer i = 0; i < paras->Count(); ++i)
      if (data.UsedParaStyles()->Get(i) != 0)
        TRVDeleteUnusedStylesData::MarkUsed(data.UsedTextStyles(), paras->GetItem(i)->DefStyleNo());
    // The default Unicode style is kept even if no item uses it, and an index outside the
    // collection is reset to -1.
    Integer def = style->DefUnicodeStyle();
    if (def >= 0 && def < fonts->Count())
      TRVDeleteUnusedStylesData::MarkUsed(data.UsedTextStyles(), def);
    else
      style->SetDefUnicodeStyle(-1);
    MarkTransitively(
        data.UsedTextStyles(), fonts->Count(),
        [&](Integer i, Integer* r) {
          r[0] = fonts->GetItem(i)->BaseStyleNo();
          r[1] = fonts->GetItem(i)->NextStyleNo();
        },
        [&](Integer i, int k) {
          if (k == 0)
            fonts->GetItem(i)->SetBaseStyleNo(-1);
          else
            fonts->GetItem(i)->SetNextStyleNo(-1);
        });
  }
  if (ListStyles)
    MarkTransitively(
        data.UsedListStyles(), lists->Count(),
        [&](Integer i, Integer* r) {
          r[0] = lists->InfoItem(i)->BaseStyleNo();
          // List styles have a base but no next style, so the second reference is always empty.
          r[1] = -1;
        },
        [&](Integer i, int) { lists->InfoItem(i)->SetBaseStyleNo(-1); });
  // Read before the deletion, as the lookup below needs the index in the old numbering.
  Integer oldDef = style->DefUnicodeStyle();
  for (TCustomRVData* doc : docs) doc->DeleteMarkedStyles(data);
  if (TextStyles) {
    TRVIntegerList* used = data.UsedTextStyles();
    // A positive entry is one more than the distance the style moves down. An old default of 4
    // with entry 3 becomes 4 - 3 + 1 = 2, and an entry of 1 leaves the index alone. Without a
    // positive entry the default becomes -1.
    style->SetDefUnicodeStyle(
        oldDef >= 0 && oldDef < used->Count() && used->Get(oldDef) > 0 ? oldDef - used->Get(oldDef) + 1 : -1);
  }
}

void TCustomRVData::ChangeParagraphStyles(const TRVIntegerList* ParaMapList, const TRVIntegerList* NewIndices,
                                          TRVIntegerList* OldIndices, Integer& Index) {
  for (Integer i = 0; i < ItemCount(); ++i)
    FItems->At(i)->ChangeParagraphStyles(ParaMapList, NewIndices, OldIndices, Index);
}

void TCustomRVData::ChangeTextStyles(const TRVIntegerList* TextMapList, const TRVIntegerList* NewIndices,
                                     TRVIntegerList* OldIndices, Integer& Index) {
  for (Integer i = 0; i < ItemCount(); ++i) FItems->At(i)->ChangeTextStyles(TextMapList, NewIndices, OldIndices, Index);
}

// Without ConvertItems the call changes nothing in this document.
void TCustomRVData::ConvertToDifferentUnits(TRVStyleUnits OldUnits, TRVStyleUnits NewUnits, bool ConvertItems) {
  if (!ConvertItems) return;
  TRVStyle* style = GetRVStyle();
  for (Integer i = 0; i < ItemCount(); ++i) FItems->At(i)->ConvertToDifferentUnits(style, OldUnits, NewUnits, true);
}

// ---------------------------------------------------------------------------------------------
// Special lists

void TCustomRVData::DoOnAddSpecialItem(TCustomRVItemInfo* Item, Integer ItemNo) {
  if (!Item) return;
  // Text (a style number of 0 or more) is never a sequence item: most items are text, and the
  // type test is not free.
  bool seq = Item->StyleNo < 0 && dynamic_cast<TRVSeqItemInfo*>(Item) != nullptr;
  bool marker = Item->StyleNo == -11;
  if (!seq && !marker && !Item->GetBoolValue(rvbpIsPrintField)) return;
  // A new item is mostly the last one: searched from the end, adding stays linear.
  Integer index = ItemCount() - 1;
  // ItemNo is only a hint: it is used if Item really stands there, otherwise the search from the
  // end finds the place.
  if (ItemNo >= 0 && ItemNo < ItemCount() && FItems->At(ItemNo) == Item) index = ItemNo;
  while (index >= 0 && FItems->At(index) != Item) --index;
  // An item that is not in this document is not listed at all.
  if (index < 0) return;
  if (marker) {
    AddMarkerInList(index);
    return;
  }
  // A sequence item may be a print field too, so both calls are made; AddPrintFieldInList does its
  // own test.
  if (seq) AddSeqInList(index);
  AddPrintFieldInList(index);
}

// Item must still be alive, as its type and properties decide which lists it leaves. While the
// document is being cleared, the rvstClearing state is passed on so that a sequence list is not
// recounted for each item.
void TCustomRVData::DoOnDeleteSpecialItem(TCustomRVItemInfo* Item) {
  if (!Item) return;
  if (Item->StyleNo == -11) DeleteMarkerFromList(Item, State.Contains(rvstClearing));
  if (Item->StyleNo < 0 && dynamic_cast<TRVSeqItemInfo*>(Item)) DeleteSeqFromList(Item, State.Contains(rvstClearing));
  if (Item->GetBoolValue(rvbpIsPrintField)) DeletePrintFieldFromList(Item);
}

// Places the item after the nearest earlier sequence item that belongs to the same list, looking
// inside other items and up through the parents, so the list follows document order.
void TCustomRVData::AddSeqInList(Integer ItemNo) {
  auto* item = dynamic_cast<TRVSeqItemInfo*>(FItems->GetObject(ItemNo));
  if (!item) return;
  TRVSeqList* list = GetSeqList(true);
  if (!list) return;
  // Only an item of this list is a place in it: items inside a document that numbers its own
  // sequences (a note's) are passed over. Asked without GetIndexInList, which would forget the
  // place such an item has in its own list.
  auto inList = [](TCustomRVItemInfo* Item, void* Context) {
    auto* seqList = static_cast<TRVSeqList*>(Context);
    // The cast holds because the search calls the filter only for items that inherit from the
    // requested class.
    auto* seq = static_cast<TRVSeqItemInfo*>(Item);
    // The remembered index is tried first and verified against the list; the linear IndexOf runs
    // only if it is stale.
    Integer cached = seq->FCachedIndexInList;
    return (cached >= 0 && cached < seqList->Count() && seqList->Get(cached) == seq) || seqList->IndexOf(seq) >= 0;
  };
  TCustomRVData* prevData = nullptr;
  auto* prev = static_cast<TRVSeqItemInfo*>(
      FindPrevItemOfClass(ItemNo, TRVSeqItemInfo::StaticClass(), prevData, inList, list));
  RVPlaceListedItem(*list, item, prev, GetRVStyle());
}

namespace {

// The items of kind TItem among Items[From, To) leave List in one pass; the index the first of
// them had there, -1 when none was listed.
template <class TItem, class TList>
Integer TakeRangeOutOfList(TList& List, TRVItemList& Items, Integer From, Integer To) {
  // Collecting the pointers first lets the list be filtered in one pass instead of being searched
  // for each item.
  std::unordered_set<const TItem*> mine;
  for (Integer i = From; i < To; ++i)
    if (auto* p = dynamic_cast<TItem*>(Items.At(i))) mine.insert(p);
  if (mine.empty()) return -1;
  return List.RemoveItems([&](TItem* p) { return mine.count(p) != 0; });
}

}  // namespace

// Call it while the items are still in FItems, since the range is read from there. A negative
// First cuts the range: First -2 with Count 5 covers items 0 to 2.
void TCustomRVData::RemoveSeqItemsFromList(Integer First, Integer Count, bool Recount) {
  // An empty range asks nothing of the list (finding a cell's list walks up to its document).
  if (std::max<Integer>(First, 0) >= std::min(First + Count, ItemCount())) return;
  TRVSeqList* list = GetSeqList(false);
  if (!list) return;
  const Integer from = TakeRangeOutOfList<TRVSeqItemInfo>(*list, *FItems, std::max<Integer>(First, 0),
                                                          std::min(First + Count, ItemCount()));
  // Nothing from the range was listed, so the list and its counters stay untouched.
  if (from < 0) return;
  if (list->Count() == 0)
    DestroySeqList();
  else if (Recount)
    list->RecalcCounters(from, GetRVStyle(), true);
}

void TCustomRVData::RemoveMarkerItemsFromList(Integer First, Integer Count, bool Recount) {
  // An empty range asks nothing of the list (finding a cell's list walks up to its document).
  if (std::max<Integer>(First, 0) >= std::min(First + Count, ItemCount())) return;
  TRVMarkerList* list = GetMarkers(false);
  if (!list) return;
  const Integer from = TakeRangeOutOfList<TRVMarkerItemInfo>(*list, *FItems, std::max<Integer>(First, 0),
                                                             std::min(First + Count, ItemCount()));
  // The check below against the list's size matters when the removed markers were the last ones:
  // from then equals the new count and nothing is left to recount.
  if (from < 0) return;
  if (list->Count() == 0)
    DestroyMarkers();
  else if (Recount && from < list->Count())
    // The markers after them may belong to any list.
    list->RecalcCounters(from, GetRVStyle(), true);
}

// Takes one item out and recounts later items of its name. After the first entry of a, b, a, b is
// removed, the list is b, a, b and the recount starts at index 1.
void TCustomRVData::DeleteSeqFromList(TCustomRVItemInfo* Item, bool Clearing) {
  auto* item = dynamic_cast<TRVSeqItemInfo*>(Item);
  TRVSeqList* list = item ? GetSeqList(false) : nullptr;
  // An item without a place in the list was never listed or has been taken out already.
  if (!list || item->FCachedIndexInList < 0) return;
  Integer index = item->GetIndexInList(list);
  if (index < 0) return;
  // The name is taken before the deletion and used for the search afterwards, when index already
  // refers to the item that followed.
  TRVUnicodeString lname = item->LowerName();
  list->Delete(index);
  // Marks the item as unlisted, so a second call for it returns early.
  item->FCachedIndexInList = -1;
  if (list->Count() == 0) {
    DestroySeqList();
    return;
  }
  if (Clearing) return;
  // The first later item of the same name recounts the rest of that name.
  for (Integer i = index; i < list->Count(); ++i)
    if (list->Item(i)->LowerName() == lname) {
      list->RecalcCounters(i, GetRVStyle(), false);
      break;
    }
}

// Searches backwards and stops before FromIndex, which is itself excluded; -1 therefore covers the
// whole list. The result is an index in the sequence list, not an item number.
Integer TCustomRVData::FindLastSeqWithName(Integer FromIndex, const TStrings* Names) {
  TRVSeqList* list = GetSeqList(false);
  if (!list || !Names) return -1;
  for (Integer i = list->Count() - 1; i > FromIndex; --i)
    if (Names->IndexOf(list->Item(i)->SeqName) >= 0) return i;
  return -1;
}

void TCustomRVData::AddPrintFieldInList(Integer ItemNo) {
  TCustomRVItemInfo* item = FItems->GetObject(ItemNo);
  if (!item->GetBoolValue(rvbpIsPrintField)) return;
  TList* list = GetPrintFieldList(true);
  // Adding an item twice leaves one entry. New entries go to the end, so the list follows the
  // order of adding and not that of the document.
  if (list && list->IndexOf(item) < 0) list->Add(item);
}

// The list is destroyed with its last entry; AddPrintFieldInList asks for it with true, to have it
// created again.
void TCustomRVData::DeletePrintFieldFromList(TCustomRVItemInfo* Item) {
  TList* list = GetPrintFieldList(false);
  if (!list) return;
  Integer index = list->IndexOf(Item);
  if (index < 0) return;
  list->Delete(index);
  if (list->Count() == 0) DestroyPrintFieldList();
}

namespace {
// The last item of class cls in a document, looking inside items from their last sub-document.
// A sub-document open in an editor (a table's edited cell) holds its items in the editor's
// document: that one is searched, or the items there would be passed over as if absent.
TCustomRVItemInfo* FindLastOfClass(TCustomRVData* data, Integer before, TClass cls, TCustomRVData*& found, int depth,
                                   TRVItemFilter accept, void* context) {
  if (depth > kMaxDepth) return nullptr;
  // before is exclusive, so passing an item's own number searches strictly ahead of it; a number
  // past the end is cut to the item count.
  for (Integer i = std::min(before, data->ItemCount()) - 1; i >= 0; --i) {
    TCustomRVItemInfo* item = data->Items()->At(i);
    std::unique_ptr<TRVStoreSubRVData> store;
    for (TCustomRVData* sub = item->GetSubRVData(store, rvdLast, nullptr); sub;
         sub = item->GetSubRVData(store, rvdPrev, sub)) {
      TCustomRVData* shown = sub->GetRVData();
      if (TCustomRVItemInfo* r = FindLastOfClass(shown, shown->ItemCount(), cls, found, depth + 1, accept, context))
        return r;
    }
    // Tested after the item's sub-documents: a container comes before its contents, so in a
    // backward walk it is met last.
    if (item->ClassType()->InheritsFrom(cls) && (!accept || accept(item, context))) {
      found = data;
      return item;
    }
  }
  return nullptr;
}
}  // namespace

// Searches backwards from ItemNo in this document first, then level by level through the parents.
// RVData receives the document that holds the result and is null when nothing is found.
TCustomRVItemInfo* TCustomRVData::FindPrevItemOfClass(Integer ItemNo, TClass cls, TCustomRVData*& RVData,
                                                      TRVItemFilter Accept, void* Context) {
  RVData = nullptr;
  if (TCustomRVItemInfo* r = FindLastOfClass(this, ItemNo, cls, RVData, 0, Accept, Context)) return r;
  TCustomRVData* data = this;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    TCustomRVData* parent = data->GetAbsoluteParentData();
    if (!parent) return nullptr;
    Integer parentItemNo = -1;
    std::unique_ptr<TRVStoreSubRVData> place;
    data->GetParentInfo(parentItemNo, place);
    // A document whose parent cannot name a valid holding item ends the search, as there is no
    // position to go on from.
    if (parentItemNo < 0 || parentItemNo >= parent->ItemCount()) return nullptr;
    // The sub-documents of the holding item before this one, from the nearest back.
    TCustomRVItemInfo* holder = parent->Items()->At(parentItemNo);
    // The steps below move a duplicate of the location. Without a location the holder's earlier
    // sub-documents cannot be found and are skipped.
    std::unique_ptr<TRVStoreSubRVData> store = place ? place->Duplicate() : nullptr;
    for (TCustomRVData* sub = store ? holder->GetSubRVData(store, rvdPrev, data) : nullptr; sub;
         sub = holder->GetSubRVData(store, rvdPrev, sub)) {
      TCustomRVData* shown = sub->GetRVData();
      if (TCustomRVItemInfo* r = FindLastOfClass(shown, shown->ItemCount(), cls, RVData, 1, Accept, Context)) return r;
    }
    // Once the earlier sub-documents are exhausted, the search goes on with the items ahead of the
    // holder.
    if (TCustomRVItemInfo* r = FindLastOfClass(parent, parentItemNo, cls, RVData, 1, Accept, Context)) return r;
    data = parent;
  }
  return nullptr;
}

// ItemNo may be any item of the paragraph, as the marker is looked for at the paragraph's first
// item. An invalid number or a paragraph without a marker changes nothing.
void TCustomRVData::RemoveListMarker(Integer ItemNo) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return;
  Integer first = GetFirstParaItem(ItemNo);
  TCustomRVItemInfo* marker = FItems->At(first);
  if (marker->StyleNo != -11) return;
  // Copied now because the marker is gone after DeleteItems, while its flags are still needed for
  // the item that follows.
  TRVItemOptions opts = marker->ItemOptions();
  DeleteItems(first, 1);
  if (first < ItemCount()) {
    // The item after the marker now starts the paragraph, with the marker's paragraph flags.
    TCustomRVItemInfo* next = FItems->At(first);
    // Without this the item would still count as continuing the line of whatever precedes the
    // removed marker, and two paragraphs would run together.
    next->SetSameAsPrev(false);
    if (opts.Contains(rvioPageBreakBefore)) next->SetPageBreakBefore(true);
    if (opts.Contains(rvioBR)) next->SetBR(true);
  }
}
