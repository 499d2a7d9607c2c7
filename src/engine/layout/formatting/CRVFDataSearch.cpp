// Text search in a formatted document: where a search starts, how the pattern is found in one
// text or in a run of neighbouring items, how sub-documents take part, and how a match becomes
// the selection.
#include <memory>
#include <vector>

#include "CRVFData.h"
#include "CodePage.h"
#include "RVClasses.h"
#include "RVStrFuncs.h"
#include "RVUni.h"

namespace {

constexpr Integer kTabStyleNo = -12;

// The upper case of every unit of the basic plane outside the surrogates (which stay as they are),
// as the platform's folding gives it unit by unit.
const Char* UpperTable() {
  static const std::vector<Char> table = [] {
    std::vector<Char> t(0x10000);
    for (size_t c = 0; c < t.size(); ++c) t[c] = static_cast<Char>(c);
    CharUpperBuffW(t.data(), 0xD800);
    CharUpperBuffW(t.data() + 0xE000, 0x2000);
    return t;
  }();
  return table.data();
}

// Whether the characters before and after a searched text (a part of the document) leave a
// word edge there.
struct TWordEdges {
  bool Before = true, After = true;
};

// The pattern folded as the searched texts are, and the rules a match must meet.
class TSearchPattern {
 public:
  TSearchPattern(TCustomRVData* Data, const TRVUnicodeString& Str, bool MatchCase, bool WholeWord)
      : FData(Data), FMatchCase(MatchCase), FWholeWord(WholeWord), Str(Str) {
    Fold(this->Str);
  }

  // Texts are compared in upper case unless the case must match, exactly as RVUpperCaseW folds
  // them. Without surrogate pairs every unit folds on its own, through a table of the whole
  // basic plane made once; a text with a pair is folded whole.
  void Fold(TRVUnicodeString& s) const {
    if (FMatchCase || !RVIsNTPlatform) return;
    const Char* upper = UpperTable();
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
      const Char c = s[i];
      if (RVIsHighSurrogate(c) && i + 1 < n && RVIsLowSurrogate(s[i + 1])) {
        s = RVUpperCaseW(s);
        return;
      }
      s[i] = upper[c];
    }
  }

  // The 1-based position of the first match in Text at or after From; 0 when none. A whole word
  // has a delimiter or a word edge before and after it, judged against the characters around
  // it: Edges tells whether Text's own ends are word edges, since Text may be the part of an
  // item beyond the search start or a run that ends inside a word. A refused match may overlap
  // the one that counts ("bye bye" refused inside "goodbye bye bye"), so the search goes on
  // one character after it.
  Integer FindFrom(const TRVUnicodeString& Text, Integer From, TWordEdges Edges) const {
    const Integer len = static_cast<Integer>(Text.size()), patternLength = Length();
    Integer at = From;
    while (at >= 1 && at <= len) {
      const Char* q = RVStrLPosW(Text.data() + at - 1, Str.data(), len - at + 1, patternLength);
      if (!q) return 0;
      const Integer pos = static_cast<Integer>(q - Text.data()) + 1;
      if (!FWholeWord) return pos;
      const Integer last = pos + patternLength - 1;
      const bool wordStart = pos == 1 ? Edges.Before : FData->IsDelimiterW(Text[pos - 2]);
      const bool wordEnd = last == len ? Edges.After : FData->IsDelimiterW(Text[last]);
      if (wordStart && wordEnd) return pos;
      // A later match would end beyond the text.
      if (last >= len) return 0;
      at = pos + 1;
    }
    return 0;
  }

  // The position of the last match in Text; 0 when none.
  Integer FindLast(const TRVUnicodeString& Text, TWordEdges Edges) const {
    Integer p = 1;
    while (p <= static_cast<Integer>(Text.size())) {
      const Integer q = FindFrom(Text, p, Edges);
      if (q == 0) break;
      p = q + 1;
    }
    return p - 1;
  }

  Integer Length() const { return static_cast<Integer>(Str.size()); }
  bool WholeWord() const { return FWholeWord; }

 private:
  TCustomRVData* FData;
  bool FMatchCase, FWholeWord;

 public:
  TRVUnicodeString Str;
};

// One search in one document: the pattern, the direction and the run of neighbouring items that
// multi-item mode collects.
class TRVTextSearch {
 public:
  TRVTextSearch(TCustomRVFormattedData* Data, const TSearchPattern& Pattern, bool Down, bool MultiItem)
      : D(Data), P(Pattern), Down(Down), MultiItem(MultiItem) {}

  // The first (down) or last (up) match in Text, 0 for none.
  Integer Find(const TRVUnicodeString& Text, TWordEdges Edges) const {
    return Down ? P.FindFrom(Text, 1, Edges) : P.FindLast(Text, Edges);
  }

  // ---- word edges in the document: a word goes on over the ends of items and of the searched
  // parts of them, but not over the start of a displayed line, a tab or an item that is not
  // text; items not displayed take no part.
  bool WordEdgeBefore(Integer ItemNo) const {
    for (Integer i = ItemNo;;) {
      if (D->IsDisplayedFromNewLine(i)) return true;
      i = D->GetPrevDisplayedItemNo(i);
      if (i < 0 || D->GetItem(i)->StyleNo < 0) return true;
      const TRVUnicodeString& text = D->GetItemTextW(i);
      if (!text.empty()) return D->IsDelimiterW(text.back());
    }
  }
  bool WordEdgeAfter(Integer ItemNo) const {
    for (Integer i = ItemNo;;) {
      i = D->GetNextDisplayedItemNo(i);
      if (i < 0 || D->IsDisplayedFromNewLine(i) || D->GetItem(i)->StyleNo < 0) return true;
      const TRVUnicodeString& text = D->GetItemTextW(i);
      if (!text.empty()) return D->IsDelimiterW(text.front());
    }
  }
  // The edges around Length characters of item ItemNo from offset FirstOffs on (for an item
  // that is not text, around the item).
  TWordEdges EdgesOf(Integer ItemNo, Integer FirstOffs, Integer Length) const {
    if (!P.WholeWord()) return {};
    if (D->GetItem(ItemNo)->StyleNo < 0) return {WordEdgeBefore(ItemNo), WordEdgeAfter(ItemNo)};
    const TRVUnicodeString& text = D->GetItemTextW(ItemNo);
    const Integer next = FirstOffs + Length;
    return {FirstOffs > 1 ? D->IsDelimiterW(text[FirstOffs - 2]) : WordEdgeBefore(ItemNo),
            next <= static_cast<Integer>(text.size()) ? D->IsDelimiterW(text[next - 1]) : WordEdgeAfter(ItemNo)};
  }

  // Selects through the document in which selections are made; a search upwards leaves the
  // anchor at the match's end.
  void Select(Integer StartItemNo, Integer StartOffs, Integer EndItemNo, Integer EndOffs) {
    auto* target = dynamic_cast<TCustomRVFormattedData*>(D->Edit());
    if (!target) target = D;
    target->SrchSelectIt(StartItemNo, StartOffs, EndItemNo, EndOffs, !Down);
  }

  // ---- the run: its text, and for each piece its length and item, in document order. The
  // first piece's first character lies at RunStartOffs in its item; the others begin their
  // items (offset 1 for text, 0 for a tab).
  void StartRun(Integer ItemNo, Integer Offs) {
    RunStartItem = ItemNo;
    RunStartOffs = Offs;
  }
  void AppendToRun(Integer ItemNo, const TRVUnicodeString& Text, Integer Offs) {
    if (RunStartItem < 0) StartRun(ItemNo, Offs);
    RunText += Text;
    RunLengths.Add(static_cast<Integer>(Text.size()));
    RunItems.Add(ItemNo);
  }
  void AddToRun(Integer ItemNo, const TRVUnicodeString& Text, Integer Offs) {
    if (Down)
      AppendToRun(ItemNo, Text, Offs);
    else
      PrependToRun(ItemNo, Text, Offs);
  }
  void PrependToRun(Integer ItemNo, const TRVUnicodeString& Text, Integer Offs) {
    StartRun(ItemNo, Offs);
    RunText.insert(0, Text);
    RunLengths.Insert(0, static_cast<Integer>(Text.size()));
    RunItems.Insert(0, ItemNo);
  }
  void EmptyRun() {
    RunText.clear();
    RunLengths.Clear();
    RunItems.Clear();
    RunStartItem = -1;
    RunStartOffs = 0;
  }
  // Looks for the match in the run; true when one was selected. The run is emptied either way.
  bool CloseRun() {
    if (RunText.empty() || RunStartItem < 0) {
      EmptyRun();
      return false;
    }
    const Integer last = RunItems.Count() - 1;
    const TWordEdges edges{EdgesOf(RunItems[0], RunStartOffs, RunLengths[0]).Before,
                           EdgesOf(RunItems[last], last == 0 ? RunStartOffs : 1, RunLengths[last]).After};
    const Integer pos = Find(RunText, edges);
    if (pos == 0) {
      EmptyRun();
      return false;
    }
    const Integer endPos = pos + P.Length();
    Integer startItem = -1, startOffs = 0, endItem = -1, endOffs = 0;
    Integer d = 1;
    for (Integer i = 0; i < RunItems.Count(); ++i) {
      const Integer length = RunLengths[i], itemNo = RunItems[i];
      const Integer origin = i == 0 ? RunStartOffs : D->GetItem(itemNo)->StyleNo == kTabStyleNo ? 0 : 1;
      if (startItem < 0 && pos < d + length) {
        startItem = itemNo;
        startOffs = pos - d + origin;
      }
      if (endItem < 0 && d + length >= endPos) {
        endItem = itemNo;
        endOffs = endPos - d + origin;
        break;
      }
      d += length;
    }
    EmptyRun();
    if (startItem < 0 || endItem < 0) return false;
    Select(startItem, startOffs, endItem, endOffs);
    return true;
  }

  // The sub-documents of an item from Position on, each searched with the same arguments; a hit
  // makes its document the item's chosen one.
  bool SearchSubDocs(TCustomRVItemInfo* Item, TRVSubRVDataPos Position, bool FromStart, bool MatchCase,
                     bool WholeWord, bool SmartStart, const TRVUnicodeString& Str) {
    std::unique_ptr<TRVStoreSubRVData> store;
    TCustomRVData* sub = Item->GetSubRVData(store, Position, nullptr);
    while (sub) {
      auto* data = dynamic_cast<TCustomRVFormattedData*>(sub->GetRVData());
      if (data && data->SearchText(Down, MatchCase, WholeWord, FromStart, MultiItem, SmartStart, Str)) {
        Item->ChooseSubRVData(store.get());
        return true;
      }
      sub = Item->GetSubRVData(store, Down ? rvdNext : rvdPrev, sub);
    }
    return false;
  }

  TCustomRVFormattedData* D;
  const TSearchPattern& P;
  bool Down, MultiItem;
  TRVUnicodeString RunText;
  TRVIntegerList RunLengths, RunItems;
  Integer RunStartItem = -1, RunStartOffs = 0;
};

// Whether the search looks into the item's documents rather than at its text: any item but text
// and tabs (one that holds no documents gives nothing).
bool HoldsSearchedDocuments(TCustomRVData* Data, Integer ItemNo) {
  const Integer styleNo = Data->GetItem(ItemNo)->StyleNo;
  return styleNo < 0 && styleNo != kTabStyleNo;
}

}  // namespace

bool TCustomRVFormattedData::SearchText(bool Down, bool MatchCase, bool WholeWord, bool FromStart, bool MultiItem,
                                        bool SmartStart, const TRVUnicodeString& Str) {
  if (Str.empty() || ItemCount() == 0) return false;
  const TSearchPattern pattern(this, Str, MatchCase, WholeWord);
  TRVTextSearch search(this, pattern, Down, MultiItem);
  auto subDocs = [&](TCustomRVItemInfo* Item, TRVSubRVDataPos Position) {
    return search.SearchSubDocs(Item, Position, FromStart, MatchCase, WholeWord, SmartStart, Str);
  };

  // The item holding the selection in one of its documents is searched first, from that
  // document on.
  Integer searchedItemNo = -1;
  if (!FromStart) {
    TCustomRVItemInfo* holder = GetChosenItem();
    if (!holder) holder = PointerState().PartialSelectedItem;
    searchedItemNo = holder ? GetItemNo(holder) : -1;
    if (searchedItemNo >= 0 && subDocs(holder, Down ? rvdChosenDown : rvdChosenUp)) return true;
  }

  Integer startNo = -1, offs = 0;
  SrchStart(Down, FromStart, SmartStart, startNo, offs);
  if (startNo < 0 || startNo >= ItemCount()) return false;

  // The start item: its text beyond the start, or, for an item that is not text, the item
  // itself when the start lies before it (down) or after it (up).
  const Integer step = Down ? 1 : -1;
  Integer first = startNo + step;
  TCustomRVItemInfo* startItem = GetItem(startNo);
  if (startNo != searchedItemNo && !IsItemNotDisplayed(startNo)) {
    if (startItem->StyleNo >= 0) {
      const TRVUnicodeString& text = GetItemTextW(startNo);
      const Integer length = static_cast<Integer>(text.size());
      TRVUnicodeString part;
      if (Down) {
        offs = std::clamp<Integer>(offs, 1, length + 1);
        part = text.substr(static_cast<size_t>(offs - 1));
      } else {
        part = text.substr(0, static_cast<size_t>(std::clamp<Integer>(offs - 1, 0, length)));
        offs = 1;
      }
      pattern.Fold(part);
      if (MultiItem) {
        search.AppendToRun(startNo, part, offs);
      } else if (const Integer pos =
                     search.Find(part, search.EdgesOf(startNo, offs, static_cast<Integer>(part.size())));
                 pos > 0) {
        search.Select(startNo, pos + offs - 1, startNo, pos + offs - 1 + pattern.Length());
        return true;
      }
    } else if (Down ? offs <= GetOffsBeforeItem(startNo) : offs > GetOffsBeforeItem(startNo)) {
      first = startNo;
    }
  }

  // One item of the walk: text and tabs join the run (at its end down, at its start up) or are
  // matched alone; any other item ends the run and has its documents searched.
  TRVUnicodeString text;  // the folded text of the item, one buffer for the whole search
  auto searchItem = [&](Integer i) {
    TCustomRVItemInfo* item = GetItem(i);
    if (item->StyleNo >= 0) {
      text = GetItemTextW(i);
      pattern.Fold(text);
      if (MultiItem) {
        search.AddToRun(i, text, 1);
        return false;
      }
      const Integer pos = search.Find(text, search.EdgesOf(i, 1, static_cast<Integer>(text.size())));
      if (pos > 0) search.Select(i, pos, i, pos + pattern.Length());
      return pos > 0;
    }
    if (item->StyleNo == kTabStyleNo) {
      if (MultiItem) {
        search.AddToRun(i, u"\t", 0);
        return false;
      }
      if (pattern.Str != u"\t") return false;
      search.Select(i, 0, i, 1);
      return true;
    }
    if (MultiItem && search.CloseRun()) return true;
    return subDocs(item, Down ? rvdFirst : rvdLast);
  };

  if (Down) {
    for (Integer i = first; i < ItemCount(); ++i) {
      if (IsItemNotDisplayed(i)) continue;
      if (MultiItem && IsDisplayedFromNewLine(i) && search.CloseRun()) return true;
      if (searchItem(i)) return true;
    }
  } else {
    if (MultiItem && search.RunStartItem >= 0 && IsDisplayedFromNewLine(search.RunStartItem) && search.CloseRun())
      return true;
    for (Integer i = first; i >= 0; --i) {
      if (IsItemNotDisplayed(i)) continue;
      if (searchItem(i)) return true;
      if (MultiItem && (i == 0 || IsDisplayedFromNewLine(i)) && search.CloseRun()) return true;
    }
  }
  return MultiItem && search.CloseRun();
}

void TCustomRVFormattedData::SrchStart(bool Down, bool FromStart, bool SmartStart, Integer& strt, Integer& Offs) {
  const Integer count = ItemCount();
  if (FromStart) {
    strt = Down ? GetFirstDisplayedItemNo() : GetLastDisplayedItemNo();
    Offs = strt < 0 ? 0 : Down ? GetOffsBeforeItem(strt) : GetOffsAfterItem(strt) + 1;
    return;
  }
  Integer startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
  if (SelectionExists(true, false)) {
    // A selection inside a chosen sub-document is, for this document, its item.
    TCustomRVItemInfo* holder = GetChosenRVData() ? GetChosenItem() : nullptr;
    const Integer holderNo = holder ? GetItemNo(holder) : -1;
    if (holderNo >= 0) {
      startNo = endNo = holderNo;
      startOffs = GetOffsBeforeItem(holderNo);
      endOffs = GetOffsAfterItem(holderNo);
    } else {
      GetSelectionBounds(startNo, startOffs, endNo, endOffs, SmartStart);
    }
  }
  if (startNo >= 0 && startNo < count && endNo >= 0 && endNo < count) {
    if (!SmartStart) {
      strt = endNo;
      Offs = endOffs;
    } else if (Down) {
      strt = startNo;
      Offs = startOffs + 1;
      if (startOffs >= GetOffsAfterItem(startNo)) {
        // One character on is in the next item; past the last item nothing is left to search.
        strt = startNo + 1;
        Offs = strt < count ? GetOffsBeforeItem(strt) + 1 : 0;
      }
      // An item of documents (a table) where the start lies is no character to step over: the
      // search goes into it.
      if (strt < count && HoldsSearchedDocuments(this, strt)) Offs = GetOffsBeforeItem(strt);
      return;
    } else {
      strt = endNo;
      Offs = endOffs - 1;
      if (endOffs <= GetOffsBeforeItem(endNo)) {
        strt = endNo - 1;
        Offs = strt >= 0 ? GetOffsAfterItem(strt) - 1 : 0;
      }
      if (strt >= 0 && HoldsSearchedDocuments(this, strt)) Offs = GetOffsAfterItem(strt);
      return;
    }
  } else if (Down) {
    strt = GetFirstItemVisible();
    // A document that is not formatted shows nothing: the search starts at its first item.
    if (strt < 0 || strt >= count) strt = 0;
    Offs = GetOffsBeforeItem(strt);
  } else {
    strt = GetLastItemVisible();
    if (strt < 0 || strt >= count) strt = count - 1;
    Offs = GetOffsAfterItem(strt) + 1;
  }
  if (strt < 0) strt = 0;
}

void TCustomRVFormattedData::SrchSelectIt(Integer StartItemNo, Integer StartOffs, Integer EndItemNo, Integer EndOffs,
                                          bool Invert) {
  LiveSpellCurrentItem();
  DeselectPartiallySelectedItem(nullptr);
  if (Invert)
    RestoreSelBounds(EndItemNo, StartItemNo, EndOffs, StartOffs, false);
  else
    RestoreSelBounds(StartItemNo, EndItemNo, StartOffs, EndOffs, false);
  if (FSelStartNo >= 0 && FSelStartNo < DrawItems.Count()) {
    const TRVDrawLineInfo* d = DrawItems[FSelStartNo];
    ShowRectangle(d->Left, GetTransformedDItemTop(FSelStartNo), d->Width, d->Height);
  }
  DoOnSelection(true);
  DoSelect();
  Invalidate();
}
