/*
 * Gives document items their shared behaviour, creates them by kind and holds them in order. The
 * style number picks the class: text from zero up, built-in or registered classes below. Seldom
 * used data of an item lies in a block made on first need, so readers have to cope with its
 * absence. Cleaning a style sheet has a fixed order: Init makes the lists, items mark what they
 * use, ConvertFlagsToShifts deletes the rest and turns marks into shifts, and UpdateStyles
 * renumbers the items. The item list keeps its pointers in an array with a movable gap, so edits
 * close to each other move few entries.
 */
#include "RVItem.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "CRVData.h"
#include "CodePage.h"
#include "RVClasses.h"
#include "RVDocX.h"
#include "RVErrors.h"
#include "RVFMisc.h"
#include "RVLayoutServices.h"
#include "RVStyle.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVCPInfo, TObject)
RV_IMPLEMENT_CLASS(TRVStoreSubRVData, TObject)
RV_IMPLEMENT_CLASS(TRVWordPainter, TObject)
RV_IMPLEMENT_CLASS(TRVWordMisspellPainter, TRVWordPainter)
RV_IMPLEMENT_CLASS(TRVDeleteUnusedStylesData, TObject)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCustomRVItemInfo, TPersistent, TCustomRVData*)
RV_IMPLEMENT_CLASS(RUrozEzadItemTypeInfo, TObject)
RV_IMPLEMENT_CLASS(TRVItemList, TObject)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVTextItemInfo, TCustomRVItemInfo, TCustomRVData*)

// ---------------------------------------------------------------------------------------------
// Options

void TCustomRVItemInfo::SaveRVFHeaderLine(TStream& Stream, TCustomRVData* ARVData, Integer DataCount,
                                          Integer AParaNo, bool ForceSameAsPrev, Integer ReadType) {
  // With ForceSameAsPrev the line is written as a continuation, with paragraph -1 and matching
  // options; the item itself is not changed.
  RVFWriteLine(Stream, ARVData->RVFFormatItemHeader(StyleNo, DataCount, ForceSameAsPrev ? -1 : AParaNo,
                                                    RVGetItemOptionsForRVF(ItemOptions(), ForceSameAsPrev, true),
                                                    ReadType, Tag(), GetRVFHeaderTail(ARVData)));
}

Integer RVGetItemOptionsForRVF(TRVItemOptions Options, bool ForceSameAsPrev, bool DropUnicode) {
  if (ForceSameAsPrev) {
    Options.Include(rvioSameAsPrev);
    // An item that continues the one before it cannot also begin a page or a line or clear the
    // sides, so these options go when the first is forced.
    Options.Exclude(rvioPageBreakBefore).Exclude(rvioBR).Exclude(rvioClearLeft).Exclude(rvioClearRight);
  }
  if (DropUnicode) Options.Exclude(rvioUnicode);
  // Only the lowest six options go into the number, which therefore lies between 0 and 63; options
  // further up in the set are cut off here.
  return static_cast<Integer>(Options.Bits() & 0x3F);
}

// ---------------------------------------------------------------------------------------------
// Checkpoints

void TRVCPInfo::Assign(const TRVCPInfo& Source, bool TagsArePChars) {
  Name = Source.Name;
  RaiseEvent = Source.RaiseEvent;
  Tag = RVCopyTag(Source.Tag);
  Persistent = Source.Persistent;
}

std::unique_ptr<TRVCPInfo> TRVCPInfo::CreateCopy(bool TagsArePChars) const {
  auto cp = std::make_unique<TRVCPInfo>();
  cp->Assign(*this, TagsArePChars);
  return cp;
}

// ---------------------------------------------------------------------------------------------
// Styles in use

TRVDeleteUnusedStylesData::TRVDeleteUnusedStylesData(bool ATextStyles, bool AParaStyles, bool AListStyles)
    : FTextStyles(ATextStyles), FParaStyles(AParaStyles), FListStyles(AListStyles) {}

TRVDeleteUnusedStylesData::~TRVDeleteUnusedStylesData() = default;

void TRVDeleteUnusedStylesData::MarkUsed(TRVIntegerList* List, Integer index) {
  // A missing list and an index out of range are ignored, so callers can pass the negative numbers
  // of non-text items or MaxInt without a test.
  if (List && index >= 0 && index < List->Count()) List->Put(index, 1);
}

void TRVDeleteUnusedStylesData::Init(TRVStyle* ARVStyle) {
  // Once the entries are shifts they can no longer be read as flags or extended, so a late call
  // does nothing.
  if (!ARVStyle || FConvertedToShifts) return;
  if (FInitialized) {
    // Every document that uses the sheet marks its styles; one that resolves its current style
    // through the templates first may add a style after the lists were made: the lists take it
    // in as a style of its kind, unused until marked.
    auto grow = [](TCollection* styles, TRVIntegerList* used, bool cleaned) {
      while (used->Count() < styles->Count()) used->Add(cleaned ? 0 : 1);
    };
    grow(ARVStyle->TextStyles(), FUsedTextStyles.get(), FTextStyles);
    grow(ARVStyle->ParaStyles(), FUsedParaStyles.get(), FParaStyles);
    grow(ARVStyle->ListStyles(), FUsedListStyles.get(), FListStyles);
    return;
  }
  // A kind that is not cleaned starts with 1 in each entry and is never converted. UpdateStyles
  // then computes n + 1 - 1 and leaves the item's number as it is.
  auto make = [](TCollection* styles, bool cleaned) {
    return std::unique_ptr<TRVIntegerList>(TRVIntegerList::CreateEx(styles->Count(), cleaned ? 0 : 1));
  };
  FUsedTextStyles = make(ARVStyle->TextStyles(), FTextStyles);
  FUsedParaStyles = make(ARVStyle->ParaStyles(), FParaStyles);
  FUsedListStyles = make(ARVStyle->ListStyles(), FListStyles);
  if (ARVStyle->DefUnicodeStyle() >= 0 && ARVStyle->DefUnicodeStyle() < FUsedTextStyles->Count())
    MarkUsed(FUsedTextStyles.get(), ARVStyle->DefUnicodeStyle());
  else
    ARVStyle->SetDefUnicodeStyle(-1);
  // Standard styles count as used even when no item refers to them, so cleaning keeps them.
  auto markStandard = [](TCustomRVInfos* styles, TRVIntegerList* used) {
    for (Integer i = 0; i < styles->Count(); ++i)
      if (styles->InfoItem(i)->Standard()) MarkUsed(used, i);
  };
  markStandard(ARVStyle->TextStyles(), FUsedTextStyles.get());
  markStandard(ARVStyle->ParaStyles(), FUsedParaStyles.get());
  markStandard(ARVStyle->ListStyles(), FUsedListStyles.get());
  FInitialized = true;
}

Integer TRVDeleteUnusedStylesData::RenumberReference(const TRVIntegerList* List, Integer r) {
  // Works on converted lists. Flags 1, 0, 1 become shifts 1, 0, 2: reference 2 gives 2 - 2 + 1 =
  // 1, reference 0 stays 0, and reference 1, whose style was deleted, gives -1. Negative
  // references mean no style and pass through.
  if (r < 0) return r;
  if (!List || r >= List->Count()) return -1;
  // A kept style's entry is at least 1; a style that is deleted has 0 (its shift was never
  // assigned) and so has no new index.
  Integer e = List->Get(r);
  if (e <= 0) return -1;
  return r - e + 1;
}

void TRVDeleteUnusedStylesData::ConvertFlagsToShifts(TRVStyle* ARVStyle) {
  // Runs once: a second pass would take the shifts for flags and delete styles from a sheet that
  // is already renumbered.
  if (FConvertedToShifts || !FInitialized || !ARVStyle) return;
  // Kept styles get 1 + the number of unused ones before them; unused ones keep 0, which marks
  // them deleted for RenumberReference.
  auto toShifts = [](TRVIntegerList* list) {
    Integer counter = 1;
    for (Integer i = 0; i < list->Count(); ++i) {
      if (list->Get(i) != 0)
        list->Put(i, counter);
      else
        ++counter;
    }
  };
  auto freeUnused = [](TCustomRVInfos* styles, TRVIntegerList* list) {
    // Goes from the end, because each deletion moves the later styles down; the indices still to
    // be visited keep their meaning.
    for (Integer i = list->Count() - 1; i >= 0; --i)
      if (list->Get(i) == 0 && i < styles->Count()) styles->Delete(i);
  };
  // Shifts are made before anything is deleted, while list entries and styles still match one to
  // one; the references below are then renumbered through them.
  if (FTextStyles) toShifts(FUsedTextStyles.get());
  if (FParaStyles) toShifts(FUsedParaStyles.get());
  if (FListStyles) toShifts(FUsedListStyles.get());
  if (FTextStyles) {
    freeUnused(ARVStyle->TextStyles(), FUsedTextStyles.get());
    TFontInfos* fonts = ARVStyle->TextStyles();
    for (Integer i = 0; i < fonts->Count(); ++i) {
      TFontInfo* f = fonts->GetItem(i);
      f->SetBaseStyleNo(RenumberReference(FUsedTextStyles.get(), f->BaseStyleNo()));
      f->SetNextStyleNo(RenumberReference(FUsedTextStyles.get(), f->NextStyleNo()));
    }
    // Paragraph styles point to text styles through DefStyleNo, so they are corrected here even
    // when they are not cleaned themselves. A default style that was deleted becomes -1.
    TParaInfos* paras = ARVStyle->ParaStyles();
    for (Integer i = 0; i < paras->Count(); ++i)
      paras->GetItem(i)->SetDefStyleNo(RenumberReference(FUsedTextStyles.get(), paras->GetItem(i)->DefStyleNo()));
  }
  if (FParaStyles) {
    freeUnused(ARVStyle->ParaStyles(), FUsedParaStyles.get());
    TParaInfos* paras = ARVStyle->ParaStyles();
    for (Integer i = 0; i < paras->Count(); ++i) {
      TParaInfo* p = paras->GetItem(i);
      p->SetBaseStyleNo(RenumberReference(FUsedParaStyles.get(), p->BaseStyleNo()));
      p->SetNextParaNo(RenumberReference(FUsedParaStyles.get(), p->NextParaNo()));
    }
  }
  if (FListStyles) {
    freeUnused(ARVStyle->ListStyles(), FUsedListStyles.get());
    TCustomRVInfos* lists = ARVStyle->ListStyles();
    for (Integer i = 0; i < lists->Count(); ++i) {
      TCustomRVInfo* l = lists->InfoItem(i);
      l->SetBaseStyleNo(RenumberReference(FUsedListStyles.get(), l->BaseStyleNo()));
    }
  }
  FConvertedToShifts = true;
}

// ---------------------------------------------------------------------------------------------
// The item base

TCustomRVItemInfo::TCustomRVItemInfo(TCustomRVData* ARVData) {}

TCustomRVItemInfo::~TCustomRVItemInfo() = default;

TCustomRVItemInfo::TExtra& TCustomRVItemInfo::Extra() {
  // Writers come through here and create the block; the getters look at FExtra directly, so that
  // reading a plain item allocates nothing.
  if (!FExtra) FExtra = std::make_unique<TExtra>();
  return *FExtra;
}

namespace {
const TRVUnicodeString& EmptyText() {
  // The getters return references, so an item without the extra block needs an empty string that
  // outlives the call; all items share this one.
  static const TRVUnicodeString empty;
  return empty;
}
}  // namespace

const TRVTag& TCustomRVItemInfo::Tag() const { return FExtra ? FExtra->Tag : EmptyText(); }

void TCustomRVItemInfo::SetTag(const TRVTag& Value) {
  // Storing an empty value in an item without the extra block changes nothing that a getter could
  // see, so the block is not made. SetHint and SetCheckpoint follow the same rule.
  if (Value.empty() && !FExtra) return;
  Extra().Tag = Value;
}

const TRVUnicodeString& TCustomRVItemInfo::Hint() const { return FExtra ? FExtra->Hint : EmptyText(); }

void TCustomRVItemInfo::SetHint(const TRVUnicodeString& Value) {
  if (Value.empty() && !FExtra) return;
  Extra().Hint = Value;
}

void TCustomRVItemInfo::SetCheckpoint(std::unique_ptr<TRVCPInfo> Value) {
  if (!Value && !FExtra) return;
  Extra().Checkpoint = std::move(Value);
}

std::unique_ptr<TRVCPInfo> TCustomRVItemInfo::ReleaseCheckpoint() {
  if (!FExtra) return nullptr;
  // Ownership passes to the caller and the item is left without a checkpoint; the extra block
  // itself stays.
  return std::move(FExtra->Checkpoint);
}

void TCustomRVItemInfo::SetSameAsPrev(bool Value) {
  // The options that say how an item begins exclude one another, and each setter turns its rivals
  // off only when given true. Turning one off sets none of the others, so after
  // SetSameAsPrev(false) the item starts a paragraph.
  if (Value) {
    ExcludeOption(rvioPageBreakBefore);
    ExcludeOption(rvioBR);
    IncludeOption(rvioSameAsPrev);
  } else {
    ExcludeOption(rvioSameAsPrev);
  }
}

void TCustomRVItemInfo::SetBR(bool Value) {
  // A full-width item cannot stand after a mere line break: asking for one takes the other branch
  // and removes the option.
  if (Value && !GetBoolValue(rvbpFullWidth)) {
    ExcludeOption(rvioSameAsPrev);
    IncludeOption(rvioBR);
  } else {
    ExcludeOption(rvioBR);
  }
}

void TCustomRVItemInfo::SetPageBreakBefore(bool Value) {
  if (Value) {
    ExcludeOption(rvioSameAsPrev);
    ExcludeOption(rvioBR);
    IncludeOption(rvioPageBreakBefore);
  } else {
    ExcludeOption(rvioPageBreakBefore);
  }
}

void TCustomRVItemInfo::SetClearLeft(bool Value) {
  // The option is refused while the item continues the one before it, so SameAsPrev has to be
  // turned off first. Clearing works in either state, and SetClearRight behaves alike.
  if (Value && !HasOption(rvioSameAsPrev))
    IncludeOption(rvioClearLeft);
  else if (!Value)
    ExcludeOption(rvioClearLeft);
}

void TCustomRVItemInfo::SetClearRight(bool Value) {
  if (Value && !HasOption(rvioSameAsPrev))
    IncludeOption(rvioClearRight);
  else if (!Value)
    ExcludeOption(rvioClearRight);
}

bool TCustomRVItemInfo::ParaStart(bool CountBR) const {
  // An item after a line break is a start only when CountBR is set; one that begins a paragraph is
  // a start either way.
  return !HasOption(rvioSameAsPrev) && (CountBR || !HasOption(rvioBR));
}

bool TCustomRVItemInfo::CanBeBorderStart() const { return !HasOption(rvioSameAsPrev) && !HasOption(rvioBR); }

std::unique_ptr<TCustomRVItemInfo> TCustomRVItemInfo::CreateCopy(TCustomRVData* ARVData, bool CopyCheckpoint) const {
  // Created through the run-time class, so a copy made through the base has the real type of the
  // original. The class may give no object, hence the null test below.
  TObject* obj = ClassType()->Create(ARVData);
  std::unique_ptr<TCustomRVItemInfo> copy(static_cast<TCustomRVItemInfo*>(obj));
  if (!copy) return nullptr;
  copy->StyleNo = StyleNo;
  copy->Assign(const_cast<TCustomRVItemInfo*>(this));
  if (CopyCheckpoint && Checkpoint()) copy->SetCheckpoint(Checkpoint()->CreateCopy(false));
  // The base Assign carries neither the tag nor the checkpoint, so both are copied here; the
  // checkpoint only on request, the tag in any case.
  copy->SetTag(RVCopyTag(Tag()));
  return copy;
}

void TCustomRVItemInfo::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TCustomRVItemInfo*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // The style number also tells the kind of item, so it is taken over only from an item of the
  // same class; between different kinds it would contradict the object.
  if (src->ClassType() == ClassType()) StyleNo = src->StyleNo;
  ParaNo = src->ParaNo;
  FItemOptions = src->FItemOptions;
  SetHint(src->Hint());
}

void TCustomRVItemInfo::AssignParaProperties(const TCustomRVItemInfo* Source) {
  // SameAsPrev has to come first, because SetClearLeft and SetClearRight test it on this item:
  // left over from before, it would make them refuse.
  SetSameAsPrev(Source->SameAsPrev());
  SetBR(Source->BR());
  SetPageBreakBefore(Source->PageBreakBefore());
  SetClearLeft(Source->ClearLeft());
  SetClearRight(Source->ClearRight());
}

namespace {
// MaxInt stands for the paragraph's default text style, text style 0 when it has none.
Integer ResolveMaxInt(TRVStyle* style, Integer n, Integer paraNo) {
  if (n != INT32_MAX) return n;
  if (!style) return 0;
  Integer def = style->ParaStyles()->GetItem(paraNo)->DefStyleNo();
  return def >= 0 ? def : 0;
}
}  // namespace

Integer TCustomRVItemInfo::GetActualTextStyleNo(TCustomRVData* RVData) const {
  // A negative StyleNo tells the item's kind, not a text style, so the associated text style
  // stands in for it. This overload also passes the result through the style templates, which the
  // one taking only a TRVStyle does not; a negative result skips that step.
  Integer n = StyleNo >= 0 ? StyleNo : GetAssociatedTextStyleNo();
  if (!RVData) return n;
  n = ResolveMaxInt(RVData->GetRVStyle(), n, ParaNo);
  if (n >= 0) n = RVData->GetStyleFromStyleTemplate(n, ParaNo);
  return n;
}

Integer TCustomRVItemInfo::GetActualTextStyleNo(TRVStyle* RVStyle) const {
  Integer n = StyleNo >= 0 ? StyleNo : GetAssociatedTextStyleNo();
  if (!RVStyle) return n;
  return ResolveMaxInt(RVStyle, n, ParaNo);
}

// ---- live-spelling marks

void TCustomRVItemInfo::DropEmptyPainterList() {
  // Keeps the rule that a painter list is either absent or holds something, so that callers can
  // take a missing list for no marks at all.
  if (FExtra && FExtra->WordPaintList && FExtra->WordPaintList->empty()) FExtra->WordPaintList.reset();
}

void TCustomRVItemInfo::AddMisspelling(Integer StartOffs, Integer Length) {
  TExtra& e = Extra();
  if (!e.WordPaintList) e.WordPaintList = std::make_unique<TRVWordPainterList>();
  e.WordPaintList->push_back(std::make_unique<TRVWordMisspellPainter>(StartOffs, Length));
}

namespace {
bool IsMisspellPainter(const TRVWordPainter& p) { return p.ClassType()->InheritsFrom(TRVWordMisspellPainter::StaticClass()); }
bool IsApostrophe(Char c) { return c == u'\'' || c == 0x0092 || c == 0x2019; }
}  // namespace

bool TCustomRVItemInfo::IsMisspelled(Integer Index) const {
  TRVWordPainterList* list = WordPaintList();
  if (!list) return false;
  // Here the end is exclusive: a mark with start 5 and length 3 covers 5, 6 and 7. GetMisspelling
  // also accepts 8, the offset just behind the word.
  for (const auto& p : *list)
    if (IsMisspellPainter(*p) && p->StartOffs <= Index && Index < p->StartOffs + p->Length) return true;
  return false;
}

bool TCustomRVItemInfo::GetMisspelling(Integer Offs, Integer& MisOffs, Integer& MisLength) const {
  TRVWordPainterList* list = WordPaintList();
  if (!list) return false;
  // Searches from the newest mark back, so where one word ends at the offset at which another
  // starts, the mark added later is the one returned.
  for (auto it = list->rbegin(); it != list->rend(); ++it) {
    const TRVWordPainter& p = **it;
    if (IsMisspellPainter(p) && p.StartOffs <= Offs && Offs <= p.StartOffs + p.Length) {
      MisOffs = p.StartOffs;
      MisLength = p.Length;
      return true;
    }
  }
  return false;
}

bool TCustomRVItemInfo::ValidateMisspelledWord(const TRVUnicodeString& AItemText, const TRVUnicodeString& AWord) {
  TRVWordPainterList* list = WordPaintList();
  if (!list) return false;
  bool removed = false;
  for (Integer i = static_cast<Integer>(list->size()) - 1; i >= 0; --i) {
    const TRVWordPainter& p = *(*list)[i];
    if (!IsMisspellPainter(p) || p.StartOffs < 1 || p.Length < 0) continue;
    size_t start = static_cast<size_t>(p.StartOffs - 1);
    if (start > AItemText.size()) continue;
    // The compare clips its length at the end of the text, so a mark running past the end could
    // still match a shorter tail; the second test rules that out. All marks on the word go, not
    // just the first.
    if (AItemText.compare(start, static_cast<size_t>(p.Length), AWord) == 0 &&
        start + static_cast<size_t>(p.Length) <= AItemText.size()) {
      list->erase(list->begin() + i);
      removed = true;
    }
  }
  DropEmptyPainterList();
  return removed;
}

void TCustomRVItemInfo::ClearLiveSpellingResult() {
  // Clearing the bit makes the item count as not yet checked, which has to happen even when it has
  // no marks to remove.
  FItemState &= uint8_t(~(1u << rvisSpellChecked));
  TRVWordPainterList* list = WordPaintList();
  if (!list) return;
  std::erase_if(*list, [](const auto& p) { return IsMisspellPainter(*p); });
  DropEmptyPainterList();
}

void TCustomRVItemInfo::ClearWordPainters(Integer Index) {
  FItemState &= uint8_t(~(1u << rvisSpellChecked));
  TRVWordPainterList* list = WordPaintList();
  if (!list) return;
  // From 2 on, marks that end before Index stay: one with start 3 and length 4 survives Index 7
  // and is removed at Index 6. Below 2 nothing can lie wholly before the place, so the list is
  // emptied.
  if (Index >= 2)
    std::erase_if(*list, [Index](const auto& p) { return Index < p->StartOffs + p->Length; });
  else
    list->clear();
  DropEmptyPainterList();
}

bool TCustomRVItemInfo::AdjustWordPaintersOnInsert(Integer Index, const TRVUnicodeString& AText, Char ch,
                                                   TCustomRVData* ARVData) {
  // The result is also true for a typed delimiter, even when no mark was removed, since a
  // delimiter can complete or split a word.
  const bool delim = ARVData ? ARVData->IsDelimiterW(ch) : false;
  if (Index < 1 || Index > static_cast<Integer>(AText.size()) + 1) {
    // A place outside the text: nothing of it is known to stay.
    const bool had = WordPaintList() != nullptr;
    ClearWordPainters(0);
    return had || delim;
  }
  // AText is the text before the insertion, while AdjustWordPaintersOnEdit wants the text after
  // it. Index is 1-based and may be one past the end, which appends.
  TRVUnicodeString text = AText;
  text.insert(static_cast<size_t>(Index - 1), 1, ch);
  return AdjustWordPaintersOnEdit(Index, 0, 1, text, ARVData) || delim;
}

bool TCustomRVItemInfo::AdjustWordPaintersOnDelete(Integer Index, Integer Count) {
  TRVWordPainterList* list = WordPaintList();
  if (!list) return false;
  bool result = false;
  // 0-based: the deletion takes [c, c + Count). A word whose end or start lies next to it may
  // join what the deletion brings together (over an apostrophe, two characters away).
  const Integer c = Index - 1;
  for (Integer i = static_cast<Integer>(list->size()) - 1; i >= 0; --i) {
    TRVWordPainter& p = *(*list)[i];
    const Integer s0 = p.StartOffs - 1, e0 = s0 + p.Length;
    // With Index 5 and Count 2 the deletion takes [4, 6). A word ending at 2 or earlier stays, one
    // starting at 8 or later moves back by 2, and anything between is dropped, because without the
    // text it cannot be told what it has become.
    if (e0 <= c - 2) continue;
    if (s0 >= c + Count + 2) {
      p.StartOffs -= Count;
      continue;
    }
    list->erase(list->begin() + i);
    result = true;
  }
  DropEmptyPainterList();
  return result;
}

bool TCustomRVItemInfo::AdjustWordPaintersOnEdit(Integer Index, Integer DeleteCount, Integer InsertCount,
                                                 const TRVUnicodeString& NewText, TCustomRVData* ARVData) {
  TRVWordPainterList* list = WordPaintList();
  if (!list) return false;
  // A character that ends a word whatever follows it; an apostrophe ends one only before a
  // delimiter, so a word next to one may grow over it.
  auto ends = [&](Integer i) {
    const Char ch = NewText[static_cast<size_t>(i)];
    return !IsApostrophe(ch) && (ch == u'&' || (ARVData && ARVData->IsDelimiterW(ch)));
  };
  const Integer c = Index - 1, n = static_cast<Integer>(NewText.size()), shift = InsertCount - DeleteCount;
  bool result = false;
  for (Integer i = static_cast<Integer>(list->size()) - 1; i >= 0; --i) {
    TRVWordPainter& p = *(*list)[i];
    const Integer s0 = p.StartOffs - 1, e0 = s0 + p.Length;
    // A word the edit reaches into matches neither branch and loses its mark. For a word at [0,
    // 3), a delimiter typed at offset 3 keeps the mark, while a letter there extends the word and
    // drops it.
    bool keep = false;
    if (s0 >= 0 && e0 <= c) {
      // Before the edit: the word's characters are as they were; it still ends where it did when
      // the two characters that decide its end are untouched, or the one after it ends words.
      keep = e0 <= c - 2 || e0 >= n || ends(e0);
    } else if (s0 >= c + DeleteCount) {
      // After the edit: it still starts where it did when the character before it ends words.
      const Integer s1 = s0 + shift;
      // The character before the word is looked up at its shifted place. A word at 4 with a
      // delimiter typed directly before it moves to 5, finds the delimiter at 4 and keeps its
      // mark.
      keep = s1 + p.Length <= n && (s1 == 0 || ends(s1 - 1));
      if (keep) p.StartOffs += shift;
    }
    if (keep) continue;
    list->erase(list->begin() + i);
    result = true;
  }
  DropEmptyPainterList();
  return result;
}

// ---- virtual operations

Integer TCustomRVItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) {
  // The default is 5 screen pixels, scaled only when a device is given.
  return sad ? RVScreenToDeviceX(5, *sad) : 5;
}

bool TCustomRVItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  switch (Prop) {
    case rvbpValid:
    case rvbpRequiresRVFLines:
    case rvbpSwitchToAssStyleNo:
    case rvbpDocXInRun:
      return true;
    default:
      return false;
  }
}

bool TCustomRVItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  switch (Prop) {
    case rvbpPrintToBMP:
    case rvbpPrintSupportsMetafiles:
      return true;
    case rvbpPrintToBMPIfNoMetafiles:
      return GetBoolValueEx(rvbpPrintToBMP, RVStyle);
    default:
      return false;
  }
}

bool TCustomRVItemInfo::ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                                    Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode,
                                    TRVFReadState& ReadState, bool UTF8Strings, bool& UTF8Complete,
                                    bool& AssStyleNameUsed, Integer PixelsPerInch) {
  // Each line is taken as one name and value. The code page is that of the style sheet, 0 without
  // one, and matters only for strings not stored as UTF-8. The answer is true even for a line that
  // could not be used, so reading goes on.
  Cardinal cp = 0;
  if (ARVData && ARVData->GetRVStyle()) cp = ARVData->GetRVStyle()->DefCodePage();
  ReadRVFExtraProperty(s, UTF8Strings, cp);
  return true;
}

Integer TCustomRVItemInfo::GetImageWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  Integer w = GetImageWidth(ARVStyle, PixelsPerInch);
  return sad ? RVScreenToDeviceX(w, *sad) : w;
}

Integer TCustomRVItemInfo::GetImageHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  Integer h = GetImageHeight(ARVStyle, PixelsPerInch);
  return sad ? RVScreenToDeviceY(h, *sad) : h;
}

void TCustomRVItemInfo::Inserting(TCustomRVData* ARVData, TRVUnicodeString& AText, bool Safe) {
  if (ARVData) ARVData->ItemAction(rviaInserting, this, ARVData, AText);
}

void TCustomRVItemInfo::Inserted(TCustomRVData* ARVData, Integer ItemNo) {
  if (!ARVData) return;
  UpdateAnimator(ARVData);
  TRVUnicodeString empty;
  ARVData->ItemAction(rviaInserted, this, ARVData, empty);
}

TObject* TCustomRVItemInfo::CreatePrintingDrawItem(TCustomRVData* ARVData, TParaInfo* ParaStyle,
                                                   const TRVScreenAndDevice* sad) {
  TClass cls = RVFormattedGetStandardDrawLineInfoClass(ARVData, this, ParaStyle);
  return cls ? cls->Create(nullptr) : nullptr;
}

// Null until the layout code sets it; GetFinalPrintingWidth then answers 0, as it does without a
// draw item.
Integer (*RVDrawItemObjectWidthHook)(TRVDrawLineInfo* dli) = nullptr;

Integer TCustomRVItemInfo::GetFinalPrintingWidth(TCanvas* Canvas, TRVDrawLineInfo* dli, TCustomRVData* ARVData,
                                                 Integer PageNo, Integer PageCount, const TRVScreenAndDevice* PSaD) {
  return dli && RVDrawItemObjectWidthHook ? RVDrawItemObjectWidthHook(dli) : 0;
}

TCursor TCustomRVItemInfo::GetHypertextCursor(TRVStyle* ARVStyle) const {
  return ARVStyle ? ARVStyle->JumpCursor() : crJump;
}

void TCustomRVItemInfo::OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas,
                                         TCustomRVData* ARVData, const TRVScreenAndDevice* sad, Integer& HShift,
                                         Integer& Desc, TRVDocWidthChangeStates State) {
  HShift = 0;
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  // The border width is kept in the units of the style sheet, so it is converted to pixels when
  // there is a sheet to ask and used as it stands otherwise.
  Desc = style ? style->GetAsPixels(GetBorderWidth(), style->UnitsPixelsPerInch(), 0) : GetBorderWidth();
}

// Has to agree with the number of lines SaveRVFExtraProperties writes, which is why both test the
// same hint. A class that writes more lines has to raise the count to match.
Integer TCustomRVItemInfo::GetRVFExtraPropertyCount() const { return Hint().empty() ? 0 : 1; }

void TCustomRVItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  if (!Hint().empty()) RVWriteRVFExtraStrProperty(Stream, rvespHint, Hint());
}

void TCustomRVItemInfo::MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) {
  if (ARVData) {
    // The action gets a copy of the text, so nothing it does to the string comes back into the
    // item.
    TRVUnicodeString text = ItemText;
    ARVData->ItemAction(rviaMovingToUndoList, this, ARVData, text);
  }
  // Nothing of the live-spelling result is kept: an item that comes back is checked anew (the
  // items of a table's rows come back through records of their own).
  if (FExtra) FExtra->WordPaintList.reset();
  FItemState &= uint8_t(~(1u << rvisSpellChecked));
}

bool TCustomRVItemInfo::MouseMove(TShiftState Shift, Integer X, Integer Y, Integer ItemNo, TCustomRVData* ARVData) {
  if (!ARVData || !ARVData->GetOptions().Contains(rvoShowItemHints)) return false;
  // The hint of the item's own document, asked for with item number -1, is handed to the root
  // document, whose answer is the one shown. The result is false whether or not a hint was set.
  TRVUnicodeString upper = ARVData->GetItemHint(ARVData, -1, {});
  TCustomRVData* root = ARVData->GetAbsoluteRootData();
  TRVUnicodeString hint = root->GetItemHint(ARVData, ItemNo, upper);
  RVFormattedSetControlHint(ARVData, hint);
  return false;
}

void TCustomRVItemInfo::ApplyStyleConversion(TCustomRVData* ARVData, Integer ItemNo, Integer UserData,
                                             Integer ConvType, bool Recursive) {
  if (Recursive) ApplyStyleConversionToSubRVDatas(UserData, false, ConvType);
}

void TCustomRVItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  TRVDeleteUnusedStylesData::MarkUsed(Data.UsedParaStyles(), ParaNo);
}

void TCustomRVItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& Data) {
  TRVIntegerList* list = Data.UsedParaStyles();
  // Needs the list after conversion, and relies on MarkStylesInUse having marked this number, so
  // that its entry is at least 1. With two unused styles before it, number 4 has entry 3 and
  // becomes 4 + 1 - 3 = 2.
  if (list && ParaNo >= 0 && ParaNo < list->Count()) ParaNo = ParaNo + 1 - list->Get(ParaNo);
}

bool TCustomRVItemInfo::SetExtraIntPropertyEx(Integer Prop, Integer Value) {
  // The range is tested before the cast, so a number outside the enumeration never reaches the
  // typed method. The other methods ending in Ex do the same.
  if (Prop < 0 || Prop > RVLastExtraItemProperty) return false;
  return SetExtraIntProperty(static_cast<TRVExtraItemProperty>(Prop), Value);
}

bool TCustomRVItemInfo::GetExtraIntPropertyEx(Integer Prop, Integer& Value) const {
  if (Prop < 0 || Prop > RVLastExtraItemProperty) return false;
  return GetExtraIntProperty(static_cast<TRVExtraItemProperty>(Prop), Value);
}

bool TCustomRVItemInfo::SetExtraStrProperty(TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value) {
  switch (Prop) {
    case rvespHint:
      SetHint(Value);
      return true;
    case rvespTag:
      SetTag(Value);
      return true;
    default:
      return false;
  }
}

bool TCustomRVItemInfo::GetExtraStrProperty(TRVExtraItemStrProperty Prop, TRVUnicodeString& Value) const {
  switch (Prop) {
    case rvespHint:
      Value = Hint();
      return true;
    case rvespTag:
      Value = Tag();
      return true;
    default:
      Value.clear();
      return false;
  }
}

bool TCustomRVItemInfo::SetExtraStrPropertyEx(Integer Prop, const TRVUnicodeString& Value) {
  if (Prop < 0 || Prop > RVLastExtraItemStrProperty) return false;
  return SetExtraStrProperty(static_cast<TRVExtraItemStrProperty>(Prop), Value);
}

bool TCustomRVItemInfo::GetExtraStrPropertyEx(Integer Prop, TRVUnicodeString& Value) const {
  // Cleared first, so a caller that ignores a false result does not go on with an old string.
  Value.clear();
  if (Prop < 0 || Prop > RVLastExtraItemStrProperty) return false;
  return GetExtraStrProperty(static_cast<TRVExtraItemStrProperty>(Prop), Value);
}

void TCustomRVItemInfo::ChangeParagraphStyles(const TRVIntegerList* ParaMapList, const TRVIntegerList* NewIndices,
                                              TRVIntegerList* OldIndices, Integer& Index) {
  if (ParaNo < 0) return;
  // ParaMapList is looked up by the old number, whereas NewIndices is read in step with the items
  // through Index. OldIndices records what was there in the same order, so it can serve as
  // NewIndices of a later call that visits the same items and puts the numbers back.
  if (OldIndices) OldIndices->Add(ParaNo);
  if (ParaMapList)
    ParaNo = ParaMapList->Get(ParaNo);
  else if (NewIndices)
    ParaNo = NewIndices->Get(Index);
  // Advances also when neither list is given, so that Index keeps step with the entries added to
  // OldIndices.
  ++Index;
}

void TCustomRVItemInfo::ChangeTextStyles(const TRVIntegerList* TextMapList, const TRVIntegerList* NewIndices,
                                         TRVIntegerList* OldIndices, Integer& Index) {
  auto renumber = [&](Integer old) {
    if (OldIndices) OldIndices->Add(old);
    Integer v = old;
    if (TextMapList)
      v = TextMapList->Get(old);
    else if (NewIndices)
      v = NewIndices->Get(Index);
    ++Index;
    return v;
  };
  if (StyleNo >= 0) {
    // MaxInt stands for the default style of the paragraph, not for an entry of the sheet: it is
    // left alone, nothing is recorded and Index does not move. The associated style below follows
    // the same rule.
    if (StyleNo == INT32_MAX) return;
    StyleNo = renumber(StyleNo);
  } else {
    Integer a = GetAssociatedTextStyleNo();
    if (a < 0 || a == INT32_MAX) return;
    SetAssociatedTextStyleNo(renumber(a));
  }
}

// ---------------------------------------------------------------------------------------------
// Registry and factory

TCustomRVItemInfoClass RVTextItemClass = nullptr;

namespace {
TRVList* GItemTypes = nullptr;

struct TBuiltIn {
  Integer StyleNo;
  TCustomRVItemInfoClass Class;
};
// The kinds the factory builds without asking the registry; their units fill in the classes.
TBuiltIn GBuiltIns[] = {{-1, nullptr}, {-3, nullptr}, {-4, nullptr}, {-5, nullptr},
                        {-6, nullptr}, {-10, nullptr}, {-11, nullptr}, {-12, nullptr}};

TBuiltIn* FindBuiltIn(Integer StyleNo) {
  // Null for a number outside the table, which sends the factory to the registry and makes
  // RVSetBuiltInItemClass ignore the call.
  for (auto& b : GBuiltIns)
    if (b.StyleNo == StyleNo) return &b;
  return nullptr;
}
}  // namespace

void RVInitItemTypeRegistry() {
  RVKeepItemKindUnits();
  // May run more than once: an existing list is kept, so classes registered earlier by other
  // start-up code are not lost.
  if (!GItemTypes) GItemTypes = new TRVList();
  RVTextItemClass = TRVTextItemInfo::StaticClass();
}

void RVFreeItemTypeRegistry() {
  delete GItemTypes;
  GItemTypes = nullptr;
}

void RVRegisterItemClass(Integer StyleNo, TCustomRVItemInfoClass ItemClass) {
  if (StyleNo >= -9) RaiseVazeVedaError(TRVErrorMessage::rverrStyleNoRegistered);
  // Registration can come from static objects built before the one in this unit, so the list is
  // made here if it does not exist yet.
  if (!GItemTypes) GItemTypes = new TRVList();
  for (Integer i = 0; i < GItemTypes->Count(); ++i) {
    auto* info = static_cast<RUrozEzadItemTypeInfo*>(GItemTypes->Get(i));
    if (info->StyleNo == StyleNo) {
      // Repeating a registration does no harm; giving a number that is taken to another class
      // raises, since the factory could no longer tell the two apart.
      if (info->ItemClass == ItemClass) return;
      RaiseVazeVedaError(TRVErrorMessage::rverrStyleNoRegistered);
    }
  }
  auto* info = new RUrozEzadItemTypeInfo();
  info->StyleNo = StyleNo;
  info->ItemClass = ItemClass;
  GItemTypes->Add(info);
}

void RVUnregisterItemClass(TCustomRVItemInfoClass ItemClass) {
  if (!GItemTypes) return;
  // One class may be registered under several numbers, and all of them go. Running backwards keeps
  // the remaining indices valid while entries are deleted.
  for (Integer i = GItemTypes->Count() - 1; i >= 0; --i)
    if (static_cast<RUrozEzadItemTypeInfo*>(GItemTypes->Get(i))->ItemClass == ItemClass) GItemTypes->Delete(i);
}

void RVSetBuiltInItemClass(Integer StyleNo, TCustomRVItemInfoClass ItemClass) {
  if (TBuiltIn* b = FindBuiltIn(StyleNo)) b->Class = ItemClass;
}

std::unique_ptr<TCustomRVItemInfo> RVCreateItemByStyleNo(Integer StyleNo, TCustomRVData* ARVData) {
  TCustomRVItemInfoClass cls = nullptr;
  if (StyleNo >= 0) {
    cls = RVTextItemClass ? RVTextItemClass : TRVTextItemInfo::StaticClass();
  } else if (TBuiltIn* b = FindBuiltIn(StyleNo)) {
    // The table settles its own numbers: when the class of such a kind has not been filled in, the
    // result is null and the registry is not asked.
    cls = b->Class;
  } else if (GItemTypes) {
    for (Integer i = 0; i < GItemTypes->Count() && !cls; ++i) {
      auto* info = static_cast<RUrozEzadItemTypeInfo*>(GItemTypes->Get(i));
      if (info->StyleNo == StyleNo) cls = info->ItemClass;
    }
  }
  // An unknown kind is no error here but a null result, which the caller has to test for.
  if (!cls) return nullptr;
  std::unique_ptr<TCustomRVItemInfo> item(static_cast<TCustomRVItemInfo*>(cls->Create(ARVData)));
  // The constructor receives only the document, so the number that chose the class is stored
  // afterwards.
  if (item) item->StyleNo = StyleNo;
  return item;
}

namespace {
// The registry exists from start-up on, whichever comes first.
struct TItemUnitInit {
  TItemUnitInit() { RVInitItemTypeRegistry(); }
  ~TItemUnitInit() { RVFreeItemTypeRegistry(); }
} GItemUnitInit;
}  // namespace

// ---------------------------------------------------------------------------------------------
// The item list

namespace {
std::atomic<uint64_t> GItemListStamps{0};
}  // namespace

TRVItemList::TRVItemList() = default;

uint64_t TRVItemList::NewStamp() const {
  // Zero in FStamp stands for no stamp yet, and the counter starts handing out numbers at 1. When
  // two threads ask at once, the first exchange wins; the other fails, finds the winner's number
  // loaded into stamp and returns it, so both see the same value. The number it drew is lost, so
  // stamps differ between lists without being consecutive.
  uint64_t stamp = 0;
  const uint64_t drawn = GItemListStamps.fetch_add(1, std::memory_order_relaxed) + 1;
  return FStamp.compare_exchange_strong(stamp, drawn, std::memory_order_relaxed) ? drawn : stamp;
}

void TRVItemList::TSlots::move_gap(size_t Index) {
  // Entries before FGapAt lie at their own index, later ones a gap further on: with capacity 8,
  // five entries and the gap at 2, entry 3 is in slot 6. Moving the gap to 4 copies entries 2 and
  // 3 down to slots 2 and 3.
  const size_t g = gap();
  if (g == 0) return;  // a full array has no gap to move
  TCustomRVItemInfo** a = data();
  if (Index < FGapAt)
    std::copy_backward(a + Index, a + FGapAt, a + FGapAt + g);
  else if (Index > FGapAt)
    std::copy(a + FGapAt + g, a + Index + g, a + FGapAt);
  FGapAt = static_cast<uint32_t>(Index);
}

void TRVItemList::TSlots::copy_out(size_t From, size_t To, TCustomRVItemInfo** Out) const {
  TCustomRVItemInfo* const* a = data();
  // Splits the range where the gap begins. Clamping makes one of the two parts empty when the
  // range lies wholly on one side.
  const size_t split = std::clamp<size_t>(FGapAt, From, To);
  Out = std::copy(a + From, a + split, Out);
  std::copy(a + slot(split), a + slot(split) + (To - split), Out);
}

void TRVItemList::TSlots::reallocate(size_t Capacity, size_t Index) {
  // Size, capacity and gap position are held in 32 bits, so a larger request fails before anything
  // has changed.
  if (Capacity > UINT32_MAX) throw std::bad_alloc();
  auto* heap = new TCustomRVItemInfo*[Capacity];
  // All the new room is put at Index at once, so an insertion that makes the array grow copies
  // each entry once and needs no move of the gap afterwards.
  const size_t room = Capacity - FSize;
  copy_out(0, Index, heap);
  copy_out(Index, FSize, heap + Index + room);
  // Only a capacity above 1 has a heap block to free. This waits until both parts have been copied
  // out of it.
  if (FCapacity > 1) delete[] FHeap;
  FHeap = heap;
  FCapacity = static_cast<uint32_t>(Capacity);
  // A full array has its gap position at the end, so that each index counts as lying before the
  // gap; insert restores the same state when it fills the last slot.
  FGapAt = static_cast<uint32_t>(room > 0 ? Index : FSize);
}

TCustomRVItemInfo** TRVItemList::TSlots::contiguous(size_t Index, size_t Count) {
  // The gap moves only if it lies inside the range, and then to the nearer end: for entries 2 to 7
  // with the gap at 3, one entry moves to bring it to 2. The pointer holds until the array next
  // changes.
  if (FGapAt > Index && FGapAt < Index + Count)
    move_gap(FGapAt - Index <= Index + Count - FGapAt ? Index : Index + Count);
  return data() + slot(Index);
}

Integer TRVItemList::TSlots::find(const TCustomRVItemInfo* Item) const {
  // Slots inside the gap may hold stale pointers, so the search goes round it in two loops and
  // gives the index among the entries, not the slot.
  TCustomRVItemInfo* const* a = data();
  for (size_t i = 0; i < FGapAt; ++i)
    if (a[i] == Item) return static_cast<Integer>(i);
  const size_t g = gap();
  for (size_t i = FGapAt; i < FSize; ++i)
    if (a[i + g] == Item) return static_cast<Integer>(i);
  return -1;
}

void TRVItemList::TSlots::reserve(size_t n) {
  if (n > FCapacity) reallocate(n, FGapAt);
}

void TRVItemList::TSlots::insert(size_t Index, TCustomRVItemInfo* Item) {
  if (FSize == FCapacity)
    reallocate(std::max<size_t>(size_t(FCapacity) * 2, 4), Index);
  else
    move_gap(Index);
  data()[FGapAt] = Item;
  ++FGapAt;
  ++FSize;
  if (FSize == FCapacity) FGapAt = FSize;
}

void TRVItemList::TSlots::erase(size_t Index, size_t Count) {
  // The erased entries join the gap, which ends before entry Index; the entries between the gap
  // and them are all that moves.
  if (Index + Count <= FGapAt)
    move_gap(Index + Count);
  else if (Index > FGapAt)
    move_gap(Index);
  // When the gap already lies inside the erased range, nothing moves and the entries on both sides
  // simply join it. A full array moves nothing either: the erased slots themselves become the gap.
  FGapAt = static_cast<uint32_t>(Index);
  FSize -= static_cast<uint32_t>(Count);
}

TRVItemList::~TRVItemList() {
  // The list owns what is still in it when it dies. Goes by index so that the gap is skipped.
  for (size_t i = 0; i < FItems.size(); ++i) delete FItems[i];
}

void TRVItemList::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
}

void TRVItemList::RaiseIndexError(Integer Index) const {
  throw EListError(Format(RTLConsts::SListIndexError, {Index}));
}

Integer TRVItemList::AddObject(const TRVUnicodeString& ItemText, TCustomRVItemInfo* Item) {
  Item->ItemText = ItemText;
  FItems.push_back(Item);
  Changed();
  return Count() - 1;
}

Integer TRVItemList::AddObject(TRVUnicodeString&& ItemText, TCustomRVItemInfo* Item) {
  Item->ItemText = std::move(ItemText);
  FItems.push_back(Item);
  Changed();
  return Count() - 1;
}

void TRVItemList::InsertObject(Integer Index, const TRVUnicodeString& ItemText, TCustomRVItemInfo* Item) {
  // An Index equal to Count is allowed here, unlike in CheckIndex, and appends.
  if (Index < 0 || Index > Count()) RaiseIndexError(Index);
  Item->ItemText = ItemText;
  FItems.insert(static_cast<size_t>(Index), Item);
  Changed();
}

Integer TRVItemList::IndexOfObject(const TCustomRVItemInfo* Item) const { return FItems.find(Item); }

void TRVItemList::SetObject(Integer Index, TCustomRVItemInfo* Value) {
  CheckIndex(Index);
  // The item that was here is not freed; the caller must have hold of it already. The new value
  // may be null, which Pack later squeezes out.
  FItems[static_cast<size_t>(Index)] = Value;
  Changed();
}

void TRVItemList::Delete(Integer Index) {
  CheckIndex(Index);
  // Takes the pointer out without freeing the item, which from now on belongs to the caller.
  // DeleteRange works the same way.
  FItems.erase(static_cast<size_t>(Index), 1);
  Changed();
}

void TRVItemList::DeleteRange(Integer Index, Integer Count) {
  if (Count <= 0) return;
  // Both ends are tested before anything is erased, so a range that is partly outside raises and
  // leaves the list whole.
  CheckIndex(Index);
  CheckIndex(Index + Count - 1);
  FItems.erase(static_cast<size_t>(Index), static_cast<size_t>(Count));
  Changed();
}

void TRVItemList::Pack(Integer Index, Integer Count) {
  if (Count <= 0) return;
  CheckIndex(Index);
  CheckIndex(Index + Count - 1);
  // std::remove works on plain pointers, so the range must not have the gap in it. From A, null,
  // B, null it makes A, B and a tail of two, which is then erased; the items keep their order.
  TCustomRVItemInfo** const first = FItems.contiguous(static_cast<size_t>(Index), static_cast<size_t>(Count));
  TCustomRVItemInfo** const last = first + Count;
  TCustomRVItemInfo** const kept = std::remove(first, last, nullptr);
  FItems.erase(static_cast<size_t>(Index + (kept - first)), static_cast<size_t>(last - kept));
  Changed();
}

void TRVItemList::Exchange(Integer Index1, Integer Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[Index1], FItems[Index2]);
  Changed();
}

void TRVItemList::Move(Integer CurIndex, Integer NewIndex) {
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  TCustomRVItemInfo* item = FItems[CurIndex];
  // NewIndex counts in the list without the moved item, so it is the item's final place: moving 1
  // to 3 in A, B, C, D gives A, C, D, B.
  FItems.erase(static_cast<size_t>(CurIndex), 1);
  FItems.insert(static_cast<size_t>(NewIndex), item);
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Text items

namespace {
// Whether a hyperlink style changes its look under the mouse.
bool StyleHoverSensitive(TRVStyle* style, Integer StyleNo) {
  TFontInfo* f = style->TextStyles()->GetItem(StyleNo);
  // The hover colour of the text style goes before that of the whole sheet, which applies only
  // where the style sets none.
  TColor hover = f->HoverColor() != clNone ? f->HoverColor() : style->HoverColor();
  return hover != clNone || f->HoverBackColor() != f->BackColor() || f->HoverUnderlineColor() != clNone ||
         !f->HoverEffects().Empty();
}
}  // namespace

bool TRVTextItemInfo::ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings,
                                        bool& AssStyleNameUsed) {
  // The tail of a text item's header line is its hint. An empty tail leaves the hint untouched.
  if (P && *P != 0) {
    Cardinal cp = 0;
    if (ARVData && ARVData->GetRVStyle()) cp = ARVData->GetRVStyle()->DefCodePage();
    // An opened quote that never closes ends at the end of the line.
    SetHint(RVFDecodeString(RVFReadQuotedString(P), UTF8Strings, cp));
  }
  return true;
}

bool TRVTextItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  switch (Prop) {
    case rvbpJump:
    case rvbpAllowsFocus:
    case rvbpXORFocus:
    case rvbpHotColdJump: {
      // Whether text is a link is a property of its text style, so without a sheet the answer is
      // no. The number is resolved first, because MaxInt is not an index into the sheet.
      if (!RVStyle) return false;
      Integer n = GetActualTextStyleNo(RVStyle);
      bool jump = RVStyle->TextStyles()->GetItem(n)->Jump();
      if (Prop == rvbpHotColdJump) return jump && StyleHoverSensitive(RVStyle, n);
      return jump;
    }
    case rvbpActualPrintSize:
      return true;
    default:
      return TCustomRVItemInfo::GetBoolValueEx(Prop, RVStyle);
  }
}

void TRVTextItemInfo::Execute(TCustomRVData* ARVData) {
  IRVFormattedData* formatted = RVGetFormattedData(ARVData);
  if (formatted && GetBoolValueEx(rvbpJump, ARVData->GetRVStyle()))
    formatted->DoJump(JumpID + ARVData->FirstJumpNo());
}

void TRVTextItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  TCustomRVItemInfo::MarkStylesInUse(Data);
  TRVDeleteUnusedStylesData::MarkUsed(Data.UsedTextStyles(), StyleNo);
}

void TRVTextItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& Data) {
  TCustomRVItemInfo::UpdateStyles(Data);
  TRVIntegerList* list = Data.UsedTextStyles();
  // Numbers outside the list stay as they are, among them MaxInt, which refers to the paragraph's
  // default style and needs no renumbering. The shift works as in the base class.
  if (list && StyleNo >= 0 && StyleNo < list->Count()) StyleNo = StyleNo + 1 - list->Get(StyleNo);
}

// ---------------------------------------------------------------------------------------------
// Extra properties in RVF

namespace {
// The position of a name is the value of its property, and the names are written into documents: a
// new one goes where its enumeration value says, and an existing one cannot change without losing
// the property in saved files. The assertion below checks the number of names, not their order.
const char* const GIntPropNames[] = {"",           "vshift",        "vshiftabs",     "width",
                                     "height",     "transparent",   "tmode",         "tcolor",
                                     "minheightonpage", "spacing",  "resizable",     "unremovable",
                                     "nohtmlsize", "ainterval",     "visible",       "hidden",
                                     "shared",     "borderwidth",   "color",         "bordercolor",
                                     "outerhspacing", "outervspacing", "valign"};
static_assert(std::size(GIntPropNames) == RVLastExtraItemProperty + 1);
const char* const GStrPropNames[] = {"", "hint", "alt", "filename", "tag"};
static_assert(std::size(GStrPropNames) == RVLastExtraItemStrProperty + 1);
}  // namespace

const char* RVGetRVFExtraIntPropertyName(TRVExtraItemProperty Prop) {
  // An unknown property gives an empty name, never null, so the result can be made into a string
  // without a test.
  return Prop >= 0 && Prop <= RVLastExtraItemProperty ? GIntPropNames[Prop] : "";
}

const char* RVGetRVFExtraStrPropertyName(TRVExtraItemStrProperty Prop) {
  return Prop >= 0 && Prop <= RVLastExtraItemStrProperty ? GStrPropNames[Prop] : "";
}

TRVExtraItemProperty RVFindRVFExtraIntPropertyName(const TRVAnsiString& Name) {
  // Starts at 1, because entry 0 is the empty name of the unknown property; a line with nothing
  // before its equals sign must not match it.
  for (Integer i = 1; i <= RVLastExtraItemProperty; ++i)
    if (Name == GIntPropNames[i]) return static_cast<TRVExtraItemProperty>(i);
  return rvepUnknown;
}

TRVExtraItemStrProperty RVFindRVFExtraStrPropertyName(const TRVAnsiString& Name) {
  for (Integer i = 1; i <= RVLastExtraItemStrProperty; ++i)
    if (Name == GStrPropNames[i]) return static_cast<TRVExtraItemStrProperty>(i);
  return rvespUnknown;
}

void RVWriteRVFExtraIntProperty(TStream& Stream, TRVExtraItemProperty Prop, Integer Value) {
  RVWriteRVFExtraNamedIntProperty(Stream, RVGetRVFExtraIntPropertyName(Prop), Value);
}

void RVWriteRVFExtraStrProperty(TStream& Stream, TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value) {
  RVWriteRVFExtraCustomProperty(Stream, RVGetRVFExtraStrPropertyName(Prop), Value);
}

void RVWriteRVFExtraCustomProperty(TStream& Stream, const TRVAnsiString& Name, const TRVUnicodeString& Value) {
  RVFWriteLine(Stream, Name + "=" + RVFEncodeString(Value));
}

void RVWriteRVFExtraNamedIntProperty(TStream& Stream, const TRVAnsiString& Name, Integer Value) {
  RVFWriteLine(Stream, Name + "=" + std::to_string(Value));
}

void TCustomRVItemInfo::ReadRVFExtraProperty(const TRVRawByteString& s, bool UTF8Strings, Cardinal CodePage) {
  // Splits at the first equals sign, so the value may contain more of them: hint=a=b sets the hint
  // a=b. A line without one is skipped.
  size_t eq = s.find('=');
  if (eq == TRVRawByteString::npos) return;
  TRVAnsiString name = s.substr(0, eq);
  TRVAnsiString value = s.substr(eq + 1);
  if (TRVExtraItemProperty id = RVFindRVFExtraIntPropertyName(name); id != rvepUnknown) {
    // A value that is not a number is read as 0 and does not stop the loading.
    SetExtraIntProperty(id, StrToIntDef(CodePageToUnicode(value, 0), 0));
    return;
  }
  TRVUnicodeString text = RVFDecodeString(value, UTF8Strings, CodePage);
  // Integer names are tried first, then string names. What neither table knows goes to
  // SetExtraCustomProperty under its own name, so an item class can have properties that the
  // tables do not list.
  if (TRVExtraItemStrProperty sid = RVFindRVFExtraStrPropertyName(name); sid != rvespUnknown)
    SetExtraStrProperty(sid, text);
  else
    SetExtraCustomProperty(name, text);
}

void TCustomRVItemInfo::InitAdditionalOOXMLProperties(TCustomRVData* ARVData, Integer ItemNo,
                                                      TRVDocXSavingData* SavingData,
                                                      TRVObjectExportProperties& Props) {
  // The number comes from the running export, so a DrawingIndex of 3 gives the id 3 and the name
  // Pic 3; without saving data both use 0.
  const Integer id = SavingData ? SavingData->DrawingIndex : 0;
  Props.Id = IntToStr(id);
  Props.Name = u"Pic " + IntToStr(id);
}
