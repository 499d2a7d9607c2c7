// Random documents and random edit steps for the edit property test. A step is one operation of
// the table below, made of one primitive or of a few combined as the editing operations combine
// them (a deleted paragraph start followed by the repair of the line after it, for instance), and
// always leaving a document that keeps the invariants. An operation answers false when the
// document offers no place for it; it notes what it did in the context's log.
//
// An operation joins the property test by adding its entry to EditOperations().
#pragma once

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ClipboardBytes.h"
#include "Clipbrd.h"
#include "EditTestControl.h"
#include "EditTestDocs.h"
#include "FreshLoadCheck.h"
#include "Ole2.h"
#include "RVClipboard.h"
#include "Imm.h"
#include "PropTestItem.h"
#include "RVDragDrop.h"
#include "RVEdit.h"
#include "RVSeqItem.h"
#include "RVStyleTemplate.h"
#include "WinUser.h"

class TEditContext {
 public:
  TEditContext(TRVEditRVData& AData, uint32_t Seed) : Data(AData), Rng(Seed) {}
  TRVEditRVData& Data;
  std::mt19937 Rng;
  // What the current step did (for the failure report).
  std::string Log;

  Integer Pick(Integer n) { return n <= 0 ? 0 : Integer(Rng() % uint32_t(n)); }
  bool Chance(Integer Percent) { return Pick(100) < Percent; }
  Integer Count() const { return Data.ItemCount(); }
  TCustomRVItemInfo* Item(Integer i) const { return Data.GetItem(i); }

  // ---- what the items are
  bool IsText(Integer i) const { return Item(i)->StyleNo >= 0; }
  bool IsMarker(Integer i) const { return i >= 0 && i < Count() && Item(i)->StyleNo == -11; }
  bool IsFullWidth(Integer i) const { return Item(i)->GetBoolValue(rvbpFullWidth); }
  bool IsPicture(Integer i) const { return dynamic_cast<TRVGraphicItemInfo*>(Item(i)) != nullptr; }
  bool StartsPara(Integer i) const { return Data.IsParaStart(i); }
  // The last item of the paragraph that ItemNo is in (its line-break lines included).
  Integer ParaEnd(Integer i) const {
    while (i + 1 < Count() && !StartsPara(i + 1)) ++i;
    return i;
  }
  Integer ParaStartOf(Integer i) const {
    while (i > 0 && !StartsPara(i)) --i;
    return i;
  }
  // A random item for which Accept answers true; -1 when there is none.
  Integer PickItem(const std::function<bool(Integer)>& Accept) {
    std::vector<Integer> found;
    for (Integer i = 0; i < Count(); ++i)
      if (Accept(i)) found.push_back(i);
    return found.empty() ? -1 : found[Pick(Integer(found.size()))];
  }

  // ---- content
  std::u16string Word() {
    static const char16_t* words[] = {u"a",    u"lorem",  u"ipsum", u"dolor", u"sit",          u"amet",
                                      u"elit", u"W",      u"iii",   u"x",     u"consectetur", u"tempor"};
    return words[Pick(12)];
  }
  std::u16string Words() {
    std::u16string s = Word();
    for (Integer n = Pick(5); n > 0; --n) s += u" " + Word();
    if (Chance(10)) s += u" ";
    return s;
  }
  Integer TextStyle() { return Pick(7); }
  Integer ParaStyle() { return Pick(Data.GetRVStyle()->ParaStyles()->Count()); }
  // A new item of a random kind (text, picture, tab, footnote) for paragraph ParaNo; its text
  // goes to Text.
  std::unique_ptr<TCustomRVItemInfo> NewItem(Integer ParaNo, bool SameAsPrev, TRVUnicodeString& Text) {
    const Integer r = Pick(100);
    Text.clear();
    if (r < 60) {
      Text = Words();
      return NewTextItem(Data, TextStyle(), ParaNo, SameAsPrev);
    }
    if (r < 80) {
      // Some pictures publish their size (their properties are changed by name).
      const Integer w = 5 + Pick(Chance(10) ? 700 : 120), h = 5 + Pick(60);
      return Chance(30) ? NewPropTestItem(Data, w, h, ParaNo, SameAsPrev) : NewPictureItem(Data, w, h, ParaNo, SameAsPrev);
    }
    if (r < 90) return NewTabItem(Data, ParaNo, SameAsPrev);
    return NewFootnoteItem(Data, Words(), ParaNo, SameAsPrev);
  }
  void Note(const std::string& s) { Log += s + "; "; }

  // ---- the caret as the editor leaves it, and the layout after an edit that formats itself
  // A random offset in the item (text: 1 .. length + 1; others 0 or 1).
  Integer RandomOffset(Integer i) {
    return IsText(i) ? 1 + Pick(Integer(Data.GetItemTextW(i).size()) + 1) : Pick(2);
  }
  // The caret at an item position, with the current paragraph style its paragraph's.
  void PlaceCaret(Integer ItemNo, Integer Offs) { PlaceCaretAt(Data, ItemNo, Offs); }
  // The layout that the edit's own reformatting left must be that of a fresh format.
  // Runs Edit with the steps that the editor opens joined to the test's one step.
  void Grouped(const std::function<void()>& Edit) {
    Data.SetUndoGroupMode(true);
    try {
      Edit();
    } catch (...) {
      Data.SetUndoGroupMode(false);
      throw;
    }
    Data.SetUndoGroupMode(false);
  }
  // What a paste did: the selection it replaced (none, or refused by the editor), the read.
  struct TPasteDone {
    bool SelectionDeleted = false;
    bool Read = false;
  };
  // RVF pasted as the editor pastes it: the selection deleted and the RVF read in at the caret,
  // joined to the step; a refused read is noted.
  TPasteDone PasteRVF(TStream& Stream) {
    TPasteDone done;
    Grouped([&] {
      Data.MarkInsertionStart();
      try {
        const bool selected = Data.SelectionExists(false, false);
        done.SelectionDeleted = Data.DeleteSelection_() && selected && !Data.SelectionExists(false, false);
        done.Read = Data.InsertRVFFromStreamEd_(Stream);
        if (!done.Read) Note("refused");
      } catch (...) {
        Data.ClearInsertionMark();
        throw;
      }
      Data.ClearInsertionMark();
    });
    return done;
  }
  // So must that of an independent load of the saved RVF, when asked for.
  bool FreshLoads = false;
  // Whether the current step was compared with a fresh load.
  bool FreshLoaded = false;
  // Runs that link the tables (and the lists of their world) set these; without them a random
  // document holds no table and draws no more numbers than before they existed, so that the seeds
  // of the other runs keep their steps.
  // A random table for a paragraph of its own in Owner.
  std::function<std::unique_ptr<TCustomRVItemInfo>(TEditContext&, TCustomRVData&)> NewTable;
  // A numbered list whose markers are as wide as their numbers, for some list paragraphs.
  Integer NumberedListNo = -1;
  // Whether every other paragraph's checkpoints are persistent (deletions may not cross them).
  bool PersistentCheckpoints = true;
  // Whether the layout that a step leaves is only compared with a fresh load, never replaced by a
  // whole format of its own: its undo then runs on what the step laid out, as a user's does (a
  // step that lays nothing out, a primitive's, is formatted whole as before).
  bool KeepLayout = false;
  void CheckPartialLayout() {
    if (auto* ed = dynamic_cast<TCustomVazeVedaEdit*>(Data.GetEditorControl()); ed && FreshLoads) {
      FreshLoaded = true;
      if (std::string f = FreshLoadFault(*ed); !f.empty()) throw Exception(("fresh load: " + f).c_str());
      if (KeepLayout) return;
    }
    if (std::string f = LayoutFault(Data); !f.empty()) throw Exception(("partial format: " + f).c_str());
  }
};

// Paragraph p of a random document, added at its end: text in several styles, line-break lines,
// pictures, tabs and footnotes, a list marker, a horizontal line, checkpoints.
inline void AddRandomParagraph(TEditContext& C, Integer p) {
  TRVEditRVData& d = C.Data;
  if (p > 0 && C.Chance(7)) {
    d.AddBreak();
    return;
  }
  if (C.NewTable && p > 0 && C.Chance(10)) {
    d.AddItem(u"", C.NewTable(C, d));
    return;
  }
  const Integer paraNo = C.ParaStyle();
  bool first = true;
  if (C.Chance(15)) {
    std::unique_ptr<TCustomRVItemInfo> marker = NewMarkerItem(d, paraNo);
    if (C.NumberedListNo >= 0 && C.Chance(60)) static_cast<TRVMarkerItemInfo*>(marker.get())->ListNo = C.NumberedListNo;
    d.AddItem(u"", std::move(marker));
    first = false;
  }
  for (Integer n = 1 + C.Pick(5); n > 0; --n) {
    TRVUnicodeString text;
    std::unique_ptr<TCustomRVItemInfo> item = C.NewItem(first ? paraNo : -1, false, text);
    if (first) item->ExcludeOption(rvioSameAsPrev);
    d.AddItem(text, std::move(item));
    if (!first && !C.IsMarker(d.ItemCount() - 2) && C.Chance(10)) {
      TCustomRVItemInfo* last = d.GetItem(d.ItemCount() - 1);
      last->ExcludeOption(rvioSameAsPrev);
      last->IncludeOption(rvioBR);
    }
    if (C.Chance(10)) {
      d.SetCheckpointInfo(d.ItemCount() - 1, u"", u"cp" + UnicodeString(1, char16_t(u'A' + p % 26)), false);
      // Every other paragraph's checkpoints are persistent: deletions may not join them.
      d.GetItem(d.ItemCount() - 1)->Checkpoint()->Persistent = C.PersistentCheckpoints && p % 2 == 0;
    }
    first = false;
  }
}

// A random document: paragraphs of text in several styles, line-break lines, pictures, tabs and
// footnotes, list paragraphs, horizontal lines, checkpoints (one of them pending).
inline void BuildRandomDocument(TEditContext& C) {
  TRVEditRVData& d = C.Data;
  // The page setup exists from the start: the editor's page properties make it on first use,
  // and undoing them keeps it (with the values it had).
  d.GetDocParameters(true);
  const Integer paras = 4 + C.Pick(8);
  for (Integer p = 0; p < paras; ++p) AddRandomParagraph(C, p);
  if (C.Chance(30)) d.AddNamedCheckpoint(u"pending");
}

// An editing operation that adds or removes numbered items renumbers the ones after them, whose
// widths may change: it records the range down to the last of them for reformatting, so that
// undo and redo format it again (the document's own step after list and sequence edits).
inline std::function<bool(TEditContext&)> FollowingTheNumbers(std::function<bool(TEditContext&)> Apply) {
  return [Apply](TEditContext& c) {
    const std::vector<TNumberedItem> before = NumberedItems(c.Data);
    const bool done = Apply(c);
    const std::vector<TNumberedItem> after = NumberedItems(c.Data);
    size_t p = 0;
    while (p < before.size() && p < after.size() && before[p].Item == after[p].Item &&
           before[p].Holder == after[p].Holder)
      ++p;
    if (p < after.size() && c.Data.GetUndoList()) {
      c.Data.Do_ReformateRange(after[p].HolderNo, after.back().HolderNo, false);
      c.Note("renumbered");
    }
    return done;
  };
}

// What is wrong with the caret of a document that has one: it stands on a stop of its line, the
// stops lie in that line (none on a list marker that begins it) inside their draw items, and the
// caret's item position exists; "" when nothing is.
inline std::string CaretFault(TRVEditRVData& D) {
  // A caret that went into a table lives in the cell it chose, in the document of the cell's
  // editor, and is checked there.
  if (TCustomRVData* chosen = D.GetChosenRVData()) {
    auto* cell = dynamic_cast<TRVEditRVData*>(chosen->GetRVData());
    if (!cell || cell == &D) return "the caret went into a document that no editor edits";
    if (std::string f = CaretFault(*cell); !f.empty()) return "in the chosen document: " + f;
    return "";
  }
  const Integer count = D.CharEnds->Count();
  if (!D.IsValidDrawItemNo(D.CaretDrawItemNo)) return "no caret";
  if (count == 0 || D.CaretOffs < 0 || D.CaretOffs >= count) return "the caret is on no stop";
  if (D.CharEnds->Items(D.CaretOffs)->DrawItemNo != D.CaretDrawItemNo) return "the caret's draw item is not its stop's";
  Integer first, last;
  D.GetDrawItemsOfLine(D.CaretDrawItemNo, first, last);
  for (Integer i = 0; i < count; ++i) {
    const TRVCharPos* stop = D.CharEnds->Items(i);
    if (stop->DrawItemNo < first || stop->DrawItemNo > last) return "stop " + std::to_string(i) + " is off the line";
    if (D.GetItemStyle(D.DrawItems[stop->DrawItemNo]->ItemNo) == -11) return "a stop on a list marker";
    if (stop->Offset < D.GetOffsBeforeDrawItem(stop->DrawItemNo) || stop->Offset > D.GetOffsAfterDrawItem(stop->DrawItemNo))
      return "stop " + std::to_string(i) + " is outside its draw item";
    if (i > 0 && stop->DrawItemNo < D.CharEnds->Items(i - 1)->DrawItemNo) return "stops out of order";
  }
  const Integer itemNo = D.GetCurItemNo(), offs = D.GetOffsetInCurItem();
  if (itemNo < 0 || itemNo >= D.ItemCount() || offs < D.GetOffsBeforeItem(itemNo) || offs > D.GetOffsAfterItem(itemNo))
    return "the caret's item position does not exist";
  // A selection that is one resizable object shows its handles instead of the caret, which stays.
  if (!D.Resizer() &&
      (D.FSelEndNo != D.CaretDrawItemNo || D.FSelEndOffs != D.CharEnds->Items(D.CaretOffs)->Offset))
    return "the selection does not end at the caret";
  return "";
}

struct TEditOperation {
  const char* Name;
  Integer Weight;
  std::function<bool(TEditContext&)> Apply;
};

// How often the pastes reached the shapes they are there for (EDIT_PROPERTY_COUNTS=1 prints them
// after each block of seeds).
inline std::map<std::string, Integer>& PasteShapes() {
  static std::map<std::string, Integer> counts;
  return counts;
}

// ---- list fragments: a selection that begins after a non-text item of a list paragraph (a
// picture, a tab, a note), mostly one that ends its line, copied as the editor copies it (the
// fragment takes the paragraph's marker along) and pasted through the editor into an empty line
// (one there is, or one that Enter makes), into text or at any other caret, all in one step. Where
// the document has no such paragraph, a picture is put at the end of a list paragraph first (a
// list applied to a paragraph when there is none). Every paste of such a fragment goes in (the
// marker is dropped where it cannot start a paragraph), and no marker is left without an item on
// its line, which the invariants check after every step.
inline void AddListFragmentPastes(std::vector<TEditOperation>& Ops) {
  using C = TEditContext;
  Ops.push_back({"paste a list fragment", 4, [](C& c) {
                   auto* ed = dynamic_cast<TCustomVazeVedaEdit*>(c.Data.GetEditorControl());
                   if (!ed || c.Count() == 0) return false;
                   c.Data.Deselect(nullptr, false);
                   c.Data.DestroyResizer();
                   auto inListPara = [&](Integer k) {
                     return !c.IsText(k) && !c.IsMarker(k) && !c.IsFullWidth(k) && c.IsMarker(c.ParaStartOf(k));
                   };
                   auto endsLine = [&](Integer k) { return k + 1 >= c.Count() || !c.Item(k + 1)->SameAsPrev(); };
                   auto caretAt = [&](Integer k, Integer o) { ed->SetSelectionBounds(k, o, k, o); };
                   bool pasted = false;
                   c.Grouped([&] {
                     Integer i = c.Chance(70) ? c.PickItem([&](Integer k) { return inListPara(k) && endsLine(k); }) : -1;
                     if (i < 0) i = c.PickItem(inListPara);
                     if (i < 0 || c.Chance(20)) {
                       Integer m = c.PickItem([&](Integer k) { return c.IsMarker(k); });
                       if (m < 0) {
                         const Integer p = c.PickItem([&](Integer k) { return c.StartsPara(k) && !c.IsFullWidth(k); });
                         if (p < 0) return;
                         caretAt(p, c.Data.GetOffsBeforeItem(p));
                         ed->ApplyListStyle(c.Pick(c.Data.GetRVStyle()->ListStyles()->Count()), 0, 1, false, false);
                         c.Note("list applied at " + std::to_string(p));
                         m = c.PickItem([&](Integer k) { return c.IsMarker(k); });
                         if (m < 0) return;
                       }
                       const Integer last = c.ParaEnd(m);
                       caretAt(last, c.Data.GetOffsAfterItem(last));
                       auto* bmp = new TBitmap();
                       bmp->SetSize(5 + c.Pick(40), 5 + c.Pick(30));
                       ed->InsertPicture(u"", bmp, rvvaBaseline);
                       i = c.ParaEnd(m);
                       c.Note("picture at " + std::to_string(i));
                       if (!inListPara(i)) return;
                     }
                     if (i + 1 >= c.Count()) return;
                     // To the next line's start, or further on.
                     const Integer e = c.Chance(50) ? i + 1 : i + 1 + c.Pick(std::min<Integer>(c.Count() - i - 1, 5));
                     const Integer eo = c.Chance(50) ? c.Data.GetOffsBeforeItem(e) : c.RandomOffset(e);
                     ed->SetSelectionBounds(i, 1, e, eo);
                     if (!c.Data.SelectionExists(false, false)) return;
                     TRVMemoryStream fragment;
                     ed->SaveRVFToStream(fragment, true);
                     const bool shapeEndsLine = endsLine(i);
                     c.Note("list fragment " + std::to_string(i) + ":1-" + std::to_string(e) + ":" + std::to_string(eo));
                     // The caret: an empty line, a place in text, or any item that is not a marker.
                     const Integer kind = c.Pick(3);
                     Integer t = -1, to = 0;
                     if (kind == 0) {
                       t = c.PickItem([&](Integer k) { return c.IsText(k) && c.Data.GetItemTextW(k).empty(); });
                       if (t < 0 || c.Chance(50)) {
                         const Integer p = c.ParaEnd(c.Pick(c.Count()));
                         c.PlaceCaret(p, c.Data.GetOffsAfterItem(p));
                         c.Data.OnEnterPress_(false, false);
                         t = c.Data.GetCurItemNo();
                         c.Note("enter after " + std::to_string(p));
                       }
                     } else if (kind == 1) {
                       t = c.PickItem([&](Integer k) { return c.IsText(k) && !c.Data.GetItemTextW(k).empty(); });
                     }
                     if (t < 0) t = c.PickItem([&](Integer k) { return !c.IsMarker(k); });
                     if (t < 0) return;
                     to = c.IsText(t) && c.Data.GetItemTextW(t).empty() ? 1 : c.RandomOffset(t);
                     const bool emptyTarget = c.IsText(t) && c.Data.GetItemTextW(t).empty();
                     ++PasteShapes()["pastes"];
                     if (shapeEndsLine) ++PasteShapes()["copied after an item that ends its line"];
                     if (shapeEndsLine && emptyTarget) ++PasteShapes()["that, pasted into an empty line"];
                     ++PasteShapes()[emptyTarget ? "pasted into an empty line" : "pasted where a marker is dropped"];
                     c.Note("pasted at " + std::to_string(t) + "," + std::to_string(to));
                     caretAt(t, to);
                     fragment.SetPosition(0);
                     if (!ed->InsertRVFFromStreamEd(fragment))
                       throw Exception(u"a fragment of the document itself was refused");
                     pasted = true;
                   });
                   c.CheckPartialLayout();
                   return pasted;
                 }});
}

// A character that continues the newest typing step joins it: the step would not be one of its
// own, and the test counts one step per operation. (The step being run is the newest record; the
// one before it is the newest step.) A step whose only record is typing is one, whatever its kind:
// a letter typed in group mode fills the step the group opened.
inline bool TypingJoinsTheNewestStep(TEditContext& C) {
  TRVUndoList* list = C.Data.UndoList.get();
  if (list->Count() < 2) return false;
  const TRVUndoInfos* newest = list->Get(list->Count() - 2);
  return newest->UndoType == rvutTyping || (newest->Count() == 1 && newest->Get(0)->Action == rvuTyping);
}

// ---- fragments that end with a checkpoint: the record that a copy reaching the end of a document
// with an end checkpoint carries after its last item, in the form the editor writes it. The
// pastes of copied ranges add it to every fragment, without a draw (the steps stay what they
// were): wherever the fragment goes, the checkpoint marks none of its items and is dropped.
inline const std::string kTrailingCheckpointRecord = "-2 1 0 0 0 0 0 0\r\ntrailing\r\n";

// Counts a paste whose caret, or one end of whose selection, stands at the end of the document's
// last item, in a document without an end checkpoint: the place where the fragment's checkpoint
// could have become the document's own.
inline void CountTrailingCheckpointShape(TEditContext& C, Integer A, Integer AOffs, Integer B, Integer BOffs) {
  const Integer last = C.Count() - 1;
  auto atEnd = [&](Integer i, Integer o) { return i == last && o >= C.Data.GetOffsAfterItem(last); };
  if (last >= 0 && !C.Data.NotAddedCP && (atEnd(A, AOffs) || atEnd(B, BOffs)))
    ++PasteShapes()["a fragment ending with a checkpoint, pasted where the document ends"];
}

// ---- long blocks: many paragraphs made in a document of their own (the same style sheet) and
// pasted as RVF at a random caret or over a random selection in one step, and long selections
// deleted in one step. Their undo and redo take a block out item by item and put it back the last
// item first into a document that such pastes made long: the shapes where the item list moves
// the rest of the document, or not, for each item. Weight sets how often each is drawn. What each
// step did is counted after it (PasteShapes), from what changed: a step the editor refused is
// counted as refused, not as the shape it aimed at.

// The numbered items whose lines change width with their numbers: the list markers of
// NumberedListNo and the sequence items (notes), each with its number.
inline std::map<TCustomRVItemInfo*, TNumberedItem> WideningNumbers(TCustomRVData& Data, Integer NumberedListNo) {
  std::map<TCustomRVItemInfo*, TNumberedItem> found;
  for (const TNumberedItem& n : NumberedItems(Data))
    if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(n.Item); !marker || marker->ListNo == NumberedListNo)
      found.emplace(n.Item, n);
  return found;
}

// Whether items A..B of Data hold a table (style -60) with a list marker or a note in its cells.
inline bool HoldsTableWithNumbers(TCustomRVData& Data, Integer A, Integer B) {
  for (const TNumberedItem& n : NumberedItems(Data))
    if (n.Nested && n.HolderNo >= A && n.HolderNo <= B && n.Holder->StyleNo == -60) return true;
  return false;
}

// Counts, after a step, the shapes it reached through what it did to the numbers: a list marker
// or a note whose number took another count of digits (its line another width), and one that
// did so inside a table.
inline void CountRenumbering(TEditContext& C, const std::map<TCustomRVItemInfo*, TNumberedItem>& Before,
                             const char* Step) {
  auto digits = [](Integer n) { return std::to_string(n).size(); };
  bool anywhere = false, inTable = false;
  for (const auto& [item, n] : WideningNumbers(C.Data, C.NumberedListNo))
    if (auto it = Before.find(item); it != Before.end() && digits(it->second.Counter) != digits(n.Counter)) {
      anywhere = true;
      inTable = inTable || n.Nested;
    }
  if (anywhere) ++PasteShapes()[std::string(Step) + " that renumbered a marker or note to another width"];
  if (inTable) ++PasteShapes()[std::string(Step) + " that renumbered a marker or note in a table to another width"];
}

// Selects from item A to item B (random offsets), the caret at B.
inline void SelectItems(TEditContext& C, Integer A, Integer B) {
  const Integer ao = C.RandomOffset(A), bo = C.RandomOffset(B);
  C.PlaceCaret(B, bo);
  C.Data.SetSelectionBounds(A, ao, B, bo);
}

// Selects a random range from Pick (which answers its two items) that the editor would delete:
// up to 20 ranges are tried, the first one it takes stays (or the last one tried). With Any the
// first range stays whatever the editor says, so that refused deletions stay among the steps.
inline void SelectDeletable(TEditContext& C, bool Any, const std::function<std::pair<Integer, Integer>()>& Pick) {
  for (int tries = 0; tries < (Any ? 1 : 20); ++tries) {
    const auto [a, b] = Pick();
    SelectItems(C, a, b);
    if (C.Data.SelectionExists(false, false) && C.Data.CanDelete()) return;
  }
}

// The records of the step the test runs (the newest), to see whether an edit recorded anything.
inline Integer OpenStepRecords(TEditContext& C) {
  TRVUndoInfos* step = C.Data.UndoList ? C.Data.UndoList->Newest() : nullptr;
  return step ? step->Count() : 0;
}

inline void AddLongBlockOperations(std::vector<TEditOperation>& Ops, Integer Weight) {
  using C = TEditContext;
  Ops.push_back({"paste a long block", Weight, [](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return !c.IsMarker(k); });
                   if (i < 0) return false;
                   TEditTestControl scratch(c.Data.GetRVStyle());
                   TEditContext s(*scratch.Data, uint32_t(c.Rng()));
                   s.NewTable = c.NewTable;
                   s.NumberedListNo = c.NumberedListNo;
                   // The block's checkpoints are never persistent: a deletion may take a long part
                   // of a document that blocks made long.
                   s.PersistentCheckpoints = false;
                   const Integer paras = 20 + c.Pick(c.Chance(25) ? 600 : 100);
                   for (Integer p = 0; p < paras; ++p) AddRandomParagraph(s, p);
                   TRVMemoryStream block;
                   scratch.Data->SaveRVFToStream(block, false, clNone, nullptr, nullptr, true);
                   block.SetPosition(0);
                   const Integer offs = c.RandomOffset(i);
                   c.PlaceCaret(i, offs);
                   c.Data.FCurTextStyleNo = c.TextStyle();
                   if (c.Chance(30))
                     SelectDeletable(c, c.Chance(15), [&] { return std::make_pair(i, c.Pick(c.Count())); });
                   const Integer items = scratch.Data->ItemCount(), count = c.Count();
                   const bool selected = c.Data.SelectionExists(false, false);
                   const bool numbers = HoldsTableWithNumbers(*scratch.Data, 0, items - 1);
                   c.Note("paste a long block of " + std::to_string(items) + " items at " + std::to_string(i) + "," +
                          std::to_string(offs) + (selected ? " over a selection" : ""));
                   const auto before = WideningNumbers(c.Data, c.NumberedListNo);
                   const TEditContext::TPasteDone done = c.PasteRVF(block);
                   auto& shapes = PasteShapes();
                   if (!done.Read) {
                     ++shapes["long blocks the editor refused"];
                   } else {
                     ++shapes["long blocks pasted"];
                     if (items > count) ++shapes["long blocks longer than the document they went into"];
                     if (count > 1000) ++shapes["long blocks pasted into a document of over 1,000 items"];
                     if (numbers) ++shapes["long blocks with tables holding notes or markers pasted"];
                     CountRenumbering(c, before, "long blocks pasted");
                   }
                   if (selected)
                     ++shapes[done.SelectionDeleted && done.Read ? "long blocks pasted over a selection"
                                                                  : "pastes over a selection the editor kept"];
                   c.CheckPartialLayout();
                   return true;
                 }});
  Ops.push_back({"delete a long selection", Weight, [](C& c) {
                   if (c.Count() < 40) return false;
                   SelectDeletable(c, c.Chance(15), [&] {
                     const Integer a = c.Pick(c.Count() / 2);
                     return std::make_pair(a, a + c.Count() / 4 + c.Pick(c.Count() / 4));
                   });
                   if (!c.Data.SelectionExists(false, false)) return false;
                   Integer a, ao, b, bo;
                   c.Data.GetSelectionBounds(a, ao, b, bo, true);
                   c.Note("delete a long selection " + std::to_string(a) + "," + std::to_string(b));
                   const bool numbers = HoldsTableWithNumbers(c.Data, a, b);
                   const auto before = WideningNumbers(c.Data, c.NumberedListNo);
                   const Integer count = c.Count(), records = OpenStepRecords(c);
                   c.Data.DeleteSelection_();
                   auto& shapes = PasteShapes();
                   if (OpenStepRecords(c) == records || c.Count() >= count) {
                     ++shapes["long deletions the editor refused"];
                   } else {
                     ++shapes["long selections deleted"];
                     if (numbers) ++shapes["long selections deleted with tables holding notes or markers"];
                     const auto after = WideningNumbers(c.Data, c.NumberedListNo);
                     for (const auto& [item, n] : before)
                       if (!after.count(item) && item->StyleNo == -11) {
                         ++shapes["long selections deleted with numbered markers"];
                         break;
                       }
                     CountRenumbering(c, before, "long selections deleted");
                   }
                   c.CheckPartialLayout();
                   return true;
                 }});
}

// ---- selections whose two ends meet at an item boundary

// What is wrong with the selection: both ends, or neither, stand on draw items that exist, at
// offsets those draw items have, and name item positions that exist; "" when nothing is.
inline std::string SelectionFault(TRVEditRVData& D) {
  if (D.FSelStartNo < 0 && D.FSelEndNo < 0) return "";
  auto drawEnd = [&](const char* Name, Integer No, Integer Offs) -> std::string {
    if (!D.IsValidDrawItemNo(No))
      return std::string("the selection's ") + Name + " is on draw item " + std::to_string(No) + " of " +
             std::to_string(D.DrawItems.Count()) + "; ";
    if (Offs < D.GetOffsBeforeDrawItem(No) || Offs > D.GetOffsAfterDrawItem(No))
      return std::string("the selection's ") + Name + " is at offset " + std::to_string(Offs) + " of draw item " +
             std::to_string(No) + "; ";
    return "";
  };
  std::string f = drawEnd("start", D.FSelStartNo, D.FSelStartOffs) + drawEnd("end", D.FSelEndNo, D.FSelEndOffs);
  if (!f.empty()) return f;
  Integer sNo, sOffs, eNo, eOffs;
  D.GetSelectionBounds(sNo, sOffs, eNo, eOffs, false);
  auto itemEnd = [&](const char* Name, Integer No, Integer Offs) -> std::string {
    if (No < 0 || No >= D.ItemCount() || Offs < D.GetOffsBeforeItem(No) || Offs > D.GetOffsAfterItem(No))
      return std::string("the selection's ") + Name + " is at item " + std::to_string(No) + ", offset " +
             std::to_string(Offs) + "; ";
    return "";
  };
  return itemEnd("start", sNo, sOffs) + itemEnd("end", eNo, eOffs);
}

// The draw items whose end is one caret place with the start of the next one: that one goes on
// in the same line and is another item (a list marker is no end of a selection).
inline std::vector<Integer> ItemBoundariesInLines(TRVEditRVData& D) {
  std::vector<Integer> found;
  for (Integer d = 0; d + 1 < D.DrawItems.Count(); ++d)
    if (!D.IsDrawItemFromNewLine(d + 1) && D.DrawItems[d]->ItemNo != D.DrawItems[d + 1]->ItemNo &&
        D.GetItemStyle(D.DrawItems[d]->ItemNo) != -11)
      found.push_back(d);
  return found;
}

// A key as the platform sends it to the editor: key-down, its character, key-up, the modifiers
// held meanwhile.
inline void SendEditorKey(TCustomVazeVedaEdit& Editor, WORD Vk, Char Ch, bool Shift, bool Ctrl) {
  BYTE state[256] = {};
  if (Shift) state[VK_SHIFT] = 0x80;
  if (Ctrl) state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  Editor.Perform(WM_KEYDOWN, Vk, 1);
  if (Ch) Editor.Perform(WM_CHAR, Ch, 1);
  Editor.Perform(WM_KEYUP, Vk, 1 | (1 << 30));
  BYTE none[256] = {};
  SetKeyboardState(none);
}

// A caret given as a selection whose ends are the two sides of an item boundary in a line, the end
// (where the caret stands) before the start in item order or after it; then a key that edits at
// the caret, or an arrow that moves it. Afterwards the selection is the caret, at a place that
// exists.
inline bool EditWhereTheSelectionEndsMeet(TEditContext& C, bool EndFirst) {
  auto* editor = dynamic_cast<TCustomVazeVedaEdit*>(C.Data.GetEditorControl());
  if (!editor) return false;
  TRVEditRVData& d = C.Data;
  d.Deselect(nullptr, false);
  d.DestroyResizer();
  const std::vector<Integer> places = ItemBoundariesInLines(d);
  if (places.empty()) return false;
  const Integer place = places[size_t(C.Pick(Integer(places.size())))];
  Integer a, ao, b, bo;
  d.DrawItem2Item(place, d.GetOffsAfterDrawItem(place), a, ao);
  d.DrawItem2Item(place + 1, d.GetOffsBeforeDrawItem(place + 1), b, bo);
  if (EndFirst)
    d.SetSelectionBounds(b, bo, a, ao);
  else
    d.SetSelectionBounds(a, ao, b, bo);
  const Integer kind = C.Pick(7);
  const bool modifier = C.Chance(30);
  // A letter or a character message would join the newest typing step (see "type").
  if ((kind == 2 || kind == 3) && TypingJoinsTheNewestStep(C)) return false;
  static const char* names[] = {"delete", "backspace", "letter", "character message", "enter", "tab", "arrow"};
  C.Note(std::string(names[kind]) + (modifier ? "+modifier" : "") + " at " + std::to_string(a) + ":" +
         std::to_string(ao) + "|" + std::to_string(b) + ":" + std::to_string(bo) + (EndFirst ? ", the end first" : ""));
  C.Grouped([&] {
    switch (kind) {
      case 0: SendEditorKey(*editor, VK_DELETE, 0, false, modifier); break;
      case 1: SendEditorKey(*editor, VK_BACK, 0, false, modifier); break;
      case 2: SendEditorKey(*editor, 'L', u'l', false, false); break;
      case 3: editor->Perform(WM_UNICHAR, modifier ? 0x1F600 : 0xE9, 0); break;
      case 4: SendEditorKey(*editor, VK_RETURN, 13, modifier, false); break;
      case 5: SendEditorKey(*editor, VK_TAB, 9, false, false); break;
      default: SendEditorKey(*editor, modifier ? VK_LEFT : VK_RIGHT, 0, false, false);
    }
  });
  Integer sNo, sOffs, eNo, eOffs;
  d.GetSelectionBounds(sNo, sOffs, eNo, eOffs, false);
  std::string f = SelectionFault(d) + CaretFault(d);
  if (f.empty() && (sNo != eNo || sOffs != eOffs))
    f = "a selection " + std::to_string(sNo) + ":" + std::to_string(sOffs) + "-" + std::to_string(eNo) + ":" +
        std::to_string(eOffs) + " is left";
  if (!f.empty()) throw Exception(UTF8ToUnicode("after the key: " + f));
  C.CheckPartialLayout();
  return true;
}

// The end first is the order in which the start could stay behind; the other order is there for
// the symmetry that the editor owes it.
inline void AddSelectionEndsMeetOperations(std::vector<TEditOperation>& Ops) {
  Ops.push_back({"keys where the selection's ends meet, the end first", 4,
                 [](TEditContext& c) { return EditWhereTheSelectionEndsMeet(c, true); }});
  Ops.push_back({"keys where the selection's ends meet, the start first", 2,
                 [](TEditContext& c) { return EditWhereTheSelectionEndsMeet(c, false); }});
}

// The operations of the undoable primitives.
inline std::vector<TEditOperation> EditOperations() {
  using C = TEditContext;
  std::vector<TEditOperation> ops;
  bool fr = false;  // the answers are the caller's to use; here only the document counts
  auto note = [](C& c, const char* what, Integer i, Integer j = -1) {
    c.Note(std::string(what) + " " + std::to_string(i) + (j >= 0 ? "," + std::to_string(j) : ""));
  };

  // ---- text
  ops.push_back({"insert text", 10, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.IsText(k); });
                   if (i < 0) return false;
                   const Integer at = 1 + c.Pick(Integer(c.Data.GetItemTextW(i).size()) + 1);
                   note(c, "insert text", i, at);
                   c.Data.Do_InsertSubstring(i, at, c.Chance(70) ? c.Word() : u" " + c.Words());
                   return true;
                 }});
  ops.push_back({"delete text", 10, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.IsText(k) && !c.Data.GetItemTextW(k).empty(); });
                   if (i < 0) return false;
                   const Integer len = Integer(c.Data.GetItemTextW(i).size());
                   const Integer at = 1 + c.Pick(len);
                   const Integer n = c.Chance(10) ? -1 : 1 + c.Pick(len - at + 1);
                   note(c, "delete text", i, at);
                   c.Data.Do_DeleteSubstring(i, at, n);
                   return true;
                 }});
  ops.push_back({"change text", 4, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.IsText(k); });
                   if (i < 0) return false;
                   note(c, "change text", i);
                   c.Data.Do_ChangeText(i, c.Words());
                   return true;
                 }});

  // ---- items
  ops.push_back({"insert item in a paragraph", 8, [=](C& c) mutable {
                   const Integer k = 1 + c.Pick(c.Count());
                   if (k > c.Count() || c.IsFullWidth(k - 1)) return false;
                   TRVUnicodeString text;
                   auto item = c.NewItem(c.Item(k - 1)->ParaNo, true, text);
                   note(c, "insert item", k);
                   c.Data.Do_InsertItem(k, text, std::move(item), false, fr);
                   return true;
                 }});
  ops.push_back({"insert paragraph", 6, [=](C& c) mutable {
                   const Integer k = c.Pick(c.Count() + 1);
                   if (k > 0 && c.IsMarker(k - 1)) return false;
                   const bool boundary = k == c.Count() || c.StartsPara(k);
                   TRVUnicodeString text;
                   std::unique_ptr<TCustomRVItemInfo> item;
                   if (boundary && c.Chance(15)) {
                     item = RVCreateItemByStyleNo(-1, &c.Data);
                     item->ParaNo = 0;
                   } else {
                     item = c.NewItem(c.ParaStyle(), false, text);
                   }
                   note(c, "insert paragraph", k);
                   c.Data.Do_InsertItem(k, text, std::move(item), false, fr);
                   return true;
                 }});
  ops.push_back({"delete item", 10, [=](C& c) mutable {
                   if (c.Count() < 2) return false;
                   const Integer k = c.Pick(c.Count());
                   const bool continued = k + 1 < c.Count() && !c.StartsPara(k + 1);
                   // A list marker keeps an item of its own line after it.
                   if (c.IsMarker(k - 1) && !(k + 1 < c.Count() && c.Item(k + 1)->SameAsPrev())) return false;
                   note(c, "delete item", k);
                   const Integer paraNo = c.Item(k)->ParaNo;
                   const bool start = c.StartsPara(k);
                   c.Data.Do_DeleteItem(k, fr);
                   // The line after a deleted paragraph start starts the paragraph now.
                   if (start && continued) {
                     if (c.Item(k)->SameAsPrev())
                       c.Data.Do_NewLine(k, false, paraNo, fr);
                     else
                       c.Data.Do_BR(k, false, fr);
                   }
                   return true;
                 }});
  ops.push_back({"delete paragraphs", 3, [=](C& c) mutable {
                   const Integer a = c.ParaStartOf(c.Pick(c.Count()));
                   const Integer b = c.ParaEnd(c.Pick(c.Count()));
                   if (b < a || (a == 0 && b == c.Count() - 1)) return false;
                   note(c, "delete paragraphs", a, b);
                   c.Data.Do_DeleteItems(a, b, fr);
                   return true;
                 }});
  ops.push_back({"delete inside a paragraph", 4, [=](C& c) mutable {
                   const Integer a = c.PickItem([&](Integer k) { return !c.StartsPara(k); });
                   if (a < 0) return false;
                   const Integer end = c.ParaEnd(a);
                   const Integer b = a + c.Pick(end - a + 1);
                   if (c.IsMarker(a - 1) && !(b + 1 < c.Count() && c.Item(b + 1)->SameAsPrev())) return false;
                   note(c, "delete items", a, b);
                   c.Data.Do_DeleteItems(a, b, fr);
                   return true;
                 }});
  ops.push_back({"insert items", 4, [=](C& c) mutable {
                   const Integer k = c.Pick(c.Count() + 1);
                   if (k > 0 && c.IsMarker(k - 1)) return false;
                   const bool boundary = k == c.Count() || c.StartsPara(k);
                   const bool inside = k > 0 && !c.IsFullWidth(k - 1) && (!boundary || c.Chance(50));
                   // Items of one paragraph, or new paragraphs at a paragraph boundary.
                   if (!inside && !boundary) return false;
                   TRVItemList items;
                   const Integer n = 1 + c.Pick(3);
                   for (Integer i = 0; i < n; ++i) {
                     TRVUnicodeString text;
                     const bool same = inside || (i > 0 && c.Chance(50));
                     auto item = c.NewItem(inside ? c.Item(k - 1)->ParaNo : c.ParaStyle(), same, text);
                     items.AddObject(text, item.release());
                   }
                   // The block in document order: a paragraph's items take its first item's style.
                   for (Integer i = 1; i < n; ++i)
                     if (items.At(i)->SameAsPrev()) items.At(i)->ParaNo = items.At(i - 1)->ParaNo;
                   for (Integer i = 0, j = n - 1; i < j; ++i, --j) items.Exchange(i, j);
                   note(c, "insert items", k, n);
                   c.Data.Do_InsertItems(k, items, false, fr);
                   return true;
                 }});
  ops.push_back({"modify picture", 3, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.IsPicture(k); });
                   if (i < 0) return false;
                   note(c, "modify item", i);
                   c.Data.Do_ModifyItem(i, u"modified", NewPictureItem(c.Data, 5 + c.Pick(200), 5 + c.Pick(50), 0, false));
                   return true;
                 }});
  ops.push_back({"replace picture", 2, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.IsPicture(k); });
                   if (i < 0) return false;
                   note(c, "replace item", i);
                   if (dynamic_cast<TRVHotGraphicItemInfo*>(c.Item(i)))
                     c.Data.Do_ReplaceItem(i, std::make_unique<TRVGraphicItemInfo>(&c.Data));
                   else
                     c.Data.Do_ReplaceItem(i, std::make_unique<TRVHotGraphicItemInfo>(&c.Data));
                   return true;
                 }});
  ops.push_back({"split text item", 4, [=](C& c) mutable {
                   // As a style applied to the end of a text item cuts it: the tail becomes an item
                   // of its own in the same paragraph.
                   const Integer i = c.PickItem([&](Integer k) { return c.IsText(k) && c.Data.GetItemTextW(k).size() >= 2; });
                   if (i < 0) return false;
                   const TRVUnicodeString text = c.Data.GetItemTextW(i);
                   const Integer at = 2 + c.Pick(Integer(text.size()) - 1);
                   TRVUnicodeString tail = Copy(text, at, MaxInt);
                   note(c, "split text item", i, at);
                   c.Data.Do_DeleteSubstring(i, at, -1);
                   c.Data.Do_InsertItem(i + 1, tail, NewTextItem(c.Data, c.Item(i)->StyleNo, c.Item(i)->ParaNo, true), false,
                                        fr);
                   return true;
                 }});
  ops.push_back({"concatenate", 6, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) {
                     return k + 1 < c.Count() && c.Data.CanConcateWithNext(k, nullptr, true, false, nullptr);
                   });
                   if (i < 0) return false;
                   note(c, "concatenate", i);
                   c.Data.Do_Concate(i);
                   return true;
                 }});

  // ---- paragraphs and breaks
  ops.push_back({"restyle paragraph", 5, [=](C& c) mutable {
                   const Integer a = c.ParaStartOf(c.Pick(c.Count()));
                   note(c, "restyle paragraph", a);
                   c.Data.Do_Para(a, c.ParaEnd(a), c.ParaStyle(), fr);
                   return true;
                 }});
  ops.push_back({"split paragraph", 5, [=](C& c) mutable {
                   const Integer k = c.PickItem([&](Integer i) { return c.Item(i)->SameAsPrev() && !c.IsMarker(i - 1); });
                   if (k < 0) return false;
                   note(c, "split paragraph", k);
                   c.Data.Do_NewLine(k, false, c.Chance(30) ? -1 : c.ParaStyle(), fr);
                   return true;
                 }});
  ops.push_back({"join paragraph", 5, [=](C& c) mutable {
                   const Integer k = c.PickItem([&](Integer i) {
                     return i > 0 && c.StartsPara(i) && !c.IsMarker(i) && !c.IsFullWidth(i) && !c.IsFullWidth(i - 1);
                   });
                   if (k < 0) return false;
                   note(c, "join paragraph", k);
                   c.Data.Do_NewLine(k, true, -1, fr);
                   return true;
                 }});
  ops.push_back({"line break on", 4, [=](C& c) mutable {
                   const Integer k = c.PickItem([&](Integer i) {
                     return i > 0 && c.StartsPara(i) && !c.IsMarker(i) && !c.IsFullWidth(i) && !c.IsFullWidth(i - 1);
                   });
                   if (k < 0) return false;
                   note(c, "line break on", k);
                   // The paragraph takes the style of the one it joins before its first line
                   // becomes a line of it, as Do_NewLine does: no record then sees a line whose
                   // style differs from its paragraph's.
                   c.Data.Do_PageBreak(k, false);
                   c.Data.Do_Para(k, c.ParaEnd(k), c.Item(k - 1)->ParaNo, fr);
                   c.Data.Do_BR(k, true, fr);
                   return true;
                 }});
  ops.push_back({"line break off", 4, [=](C& c) mutable {
                   const Integer k = c.PickItem([&](Integer i) { return c.Item(i)->BR() && !c.IsMarker(i - 1); });
                   if (k < 0) return false;
                   note(c, "line break off", k);
                   c.Data.Do_BR(k, false, fr);
                   return true;
                 }});
  ops.push_back({"page break", 3, [=](C& c) {
                   const Integer k = c.PickItem([&](Integer i) { return c.StartsPara(i) || c.IsMarker(i - 1); });
                   if (k < 0) return false;
                   note(c, "page break", k);
                   c.Data.Do_PageBreak(k, c.Chance(60));
                   return true;
                 }});
  ops.push_back({"clear text flow", 2, [=](C& c) {
                   const Integer k = c.PickItem([&](Integer i) { return c.StartsPara(i) || c.IsMarker(i - 1); });
                   if (k < 0) return false;
                   note(c, "clear text flow", k);
                   c.Data.Do_ClearTextFlow(k, c.Chance(50), c.Chance(50));
                   return true;
                 }});

  // ---- styles and properties of items
  ops.push_back({"text style", 5, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.IsText(k); });
                   if (i < 0) return false;
                   note(c, "text style", i);
                   c.Data.Do_StyleNo(i, c.TextStyle());
                   return true;
                 }});
  ops.push_back({"tab style", 2, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.Item(k)->StyleNo == -12; });
                   if (i < 0) return false;
                   note(c, "tab style", i);
                   c.Data.Do_AssociatedTextStyleNo(i, c.TextStyle());
                   return true;
                 }});
  ops.push_back({"vertical alignment", 2, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.IsPicture(k); });
                   if (i < 0) return false;
                   static const TRVVAlign aligns[] = {rvvaBaseline, rvvaMiddle, rvvaAbsTop, rvvaAbsBottom, rvvaAbsMiddle};
                   note(c, "vertical alignment", i);
                   c.Data.Do_ChangeVAlign(i, aligns[c.Pick(5)]);
                   return true;
                 }});
  ops.push_back({"picture size", 3, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.IsPicture(k); });
                   if (i < 0) return false;
                   const Integer prop = c.Chance(50) ? rvepImageWidth : rvepImageHeight;
                   note(c, "picture size", i);
                   c.Data.Do_ExtraIntProperty(i, prop, 5 + c.Pick(prop == rvepImageWidth ? 650 : 80),
                                              c.Item(i)->GetExtraIntPropertyReformat(prop));
                   return true;
                 }});
  ops.push_back({"hint", 2, [=](C& c) {
                   const Integer i = c.Pick(c.Count());
                   note(c, "hint", i);
                   c.Data.Do_ExtraStrProperty(i, rvespHint, c.Chance(30) ? u"" : c.Word(), rvrfNone);
                   return true;
                 }});
  ops.push_back({"tag", 2, [=](C& c) {
                   const Integer i = c.Pick(c.Count());
                   note(c, "tag", i);
                   c.Data.Do_Tag(i, c.Chance(30) ? u"" : c.Word(), c.Chance(50));
                   return true;
                 }});
  ops.push_back({"reformat range", 1, [=](C& c) {
                   const Integer a = c.Pick(c.Count());
                   note(c, "reformat range", a);
                   c.Data.Do_ReformateRange(a, a + c.Pick(c.Count() - a), false);
                   return true;
                 }});

  // ---- checkpoints
  ops.push_back({"add checkpoint", 3, [=](C& c) {
                   const bool pending = !c.Data.NotAddedCP && c.Chance(20);
                   const Integer i = pending ? -1 : c.PickItem([&](Integer k) { return !c.Item(k)->Checkpoint(); });
                   if (i < 0 && !pending) return false;
                   note(c, "add checkpoint", i);
                   c.Data.Do_AddCP(i, NewCheckpoint(c.Word()));
                   return true;
                 }});
  ops.push_back({"delete checkpoint", 2, [=](C& c) {
                   const bool pending = c.Data.NotAddedCP && c.Chance(30);
                   const Integer i = pending ? -1 : c.PickItem([&](Integer k) { return c.Item(k)->Checkpoint() != nullptr; });
                   if (i < 0 && !pending) return false;
                   note(c, "delete checkpoint", i);
                   c.Data.Do_DeleteCP(i);
                   return true;
                 }});
  ops.push_back({"move checkpoint", 2, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.Item(k)->Checkpoint() != nullptr; });
                   if (i < 0) return false;
                   const Integer j = c.Pick(c.Count());
                   note(c, "move checkpoint", i, j);
                   c.Data.Do_MoveCP(i, j);
                   return true;
                 }});
  // ---- properties by name, the editor's properties, styles, sub-documents and nested steps
  ops.push_back({"item properties", 5, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return dynamic_cast<TPropTestItem*>(c.Item(k)); });
                   if (i < 0) return false;
                   auto* item = static_cast<TPropTestItem*>(c.Item(i));
                   const Integer kind = c.Pick(5);
                   note(c, "item properties", i, kind);
                   auto width = [&] { return c.Chance(10) ? 650 + c.Pick(100) : 5 + c.Pick(150); };
                   switch (kind) {
                     case 0: c.Data.Do_ModifyItemIntProperty(i, nullptr, u"PicWidth", width(), true, true, nullptr); break;
                     case 1: c.Data.Do_ModifyItemIntProperty(i, nullptr, u"PicHeight", 5 + c.Pick(80), true, false, nullptr); break;
                     case 2: c.Data.Do_ModifyItemStrProperty(i, nullptr, u"AltText", c.Chance(30) ? u"" : c.Word(), nullptr); break;
                     case 3: {
                       TStringList props;
                       props.AddObject(u"PicWidth", reinterpret_cast<TObject*>(NativeInt(c.Chance(30) ? item->PicWidth() : width())));
                       props.AddObject(u"PicHeight", reinterpret_cast<TObject*>(NativeInt(5 + c.Pick(80))));
                       c.Data.Do_ModifyItemIntProperties(i, nullptr, &props, true, true, nullptr);
                       break;
                     }
                     default:
                       // A compound change: its records bracketed by terminators.
                       c.Data.Do_ItemModifyTerminator(i, true);
                       for (Integer n = 1 + c.Pick(3); n > 0; --n)
                         c.Data.Do_ModifyItemIntProperty(i, nullptr, c.Chance(50) ? u"PicWidth" : u"PicHeight", width(), true,
                                                         true, nullptr);
                       c.Data.Do_ItemModifyTerminator(i, false);
                   }
                   return true;
                 }});
  ops.push_back({"editor property", 4, [=](C& c) {
                   const Integer kind = c.Pick(6);
                   note(c, "editor property", kind);
                   static const TRVIntProperty layouts[] = {rvipLeftMargin, rvipRightMargin, rvipTopMargin,
                                                            rvipBottomMargin, rvipMaxTextWidth, rvipMinTextWidth};
                   static const TRVFloatProperty lengths[] = {rvfpDPLeftMargin, rvfpDPRightMargin, rvfpDPTopMargin,
                                                              rvfpDPBottomMargin, rvfpDPHeaderY, rvfpDPFooterY};
                   switch (kind) {
                     case 0: {
                       const TRVIntProperty prop = layouts[c.Pick(6)];
                       const bool width = prop == rvipMaxTextWidth || prop == rvipMinTextWidth;
                       c.Data.Do_SetIntProperty(prop, width ? (c.Chance(30) ? 0 : 100 + c.Pick(700)) : c.Pick(60));
                       break;
                     }
                     case 1: c.Data.Do_SetIntProperty(rvipColor, c.Chance(30) ? clNone : TColor(c.Pick(0xFFFFFF))); break;
                     case 2: c.Data.Do_SetIntProperty(rvipBiDiMode, c.Pick(3)); break;
                     case 3: c.Data.Do_SetStrProperty(c.Chance(50) ? rvspDPTitle : rvspDPComments, c.Words()); break;
                     case 4: c.Data.Do_SetFloatProperty(lengths[c.Pick(6)], c.Pick(300) / 100.0L); break;
                     default: {
                       TBitmap picture(1 + c.Pick(30), 1 + c.Pick(30));
                       c.Data.Do_SetBackgroundImage(&picture);
                     }
                   }
                   return true;
                 }});
  // The same properties through the editor's setters, which choose the step's kind and, with
  // AutoReformat, lay the document out again or repaint it and report the change.
  ops.push_back({"editor property setter", 2, [=](C& c) {
                   auto* editor = dynamic_cast<TCustomVazeVedaEdit*>(c.Data.GetEditorControl());
                   if (!editor) return false;
                   const Integer kind = c.Pick(5);
                   const bool show = c.Chance(70);
                   note(c, "editor property setter", kind, show);
                   static const TRVIntProperty ints[] = {rvipLeftMargin, rvipTopMargin, rvipMaxTextWidth, rvipColor,
                                                         rvipDPOrientation};
                   switch (kind) {
                     case 0: {
                       const TRVIntProperty prop = ints[c.Pick(5)];
                       const Integer value = prop == rvipMaxTextWidth ? (c.Chance(30) ? 0 : 100 + c.Pick(700))
                                             : prop == rvipColor     ? Integer(c.Pick(0xFFFFFF))
                                             : prop == rvipDPOrientation ? c.Pick(2)
                                                                         : c.Pick(60);
                       editor->SetIntPropertyEd(prop, value, show);
                       break;
                     }
                     case 1: editor->SetIntPropertyEd(rvipBackgroundStyle, c.Pick(RVBackgroundStyleCount), show); break;
                     case 2: editor->SetStrPropertyEd(rvspDPAuthor, c.Words(), show); break;
                     case 3: editor->SetFloatPropertyEd(rvfpDPHeaderY, c.Pick(300) / 100.0L, show); break;
                     default: {
                       TBitmap picture(1 + c.Pick(30), 1 + c.Pick(30));
                       editor->SetBackgroundImageEd(&picture, show);
                     }
                   }
                   return true;
                 }});
  ops.push_back({"style sheet", 3, [=](C& c) {
                   TRVStyle* style = c.Data.GetRVStyle();
                   note(c, "style sheet", 0);
                   c.Data.Do_RememberStyles(&c.Data, c.Data.GetUndoList());
                   // Values that keep every style different from the others.
                   const Integer t = c.Pick(style->TextStyles()->Count());
                   style->TextStyles()->GetItem(t)->SetSize(20 + 3 * t + c.Pick(3));
                   const Integer p = c.Pick(style->ParaStyles()->Count());
                   style->ParaStyles()->GetItem(p)->SetSpaceBefore(40 + 7 * p + c.Pick(7));
                   if (c.Chance(20)) style->TextStyles()->Add()->SetSize(60 + style->TextStyles()->Count());
                   return true;
                 }});
  ops.push_back({"renumber styles", 2, [=](C& c) {
                   TRVStyle* style = c.Data.GetRVStyle();
                   const bool text = c.Chance(50);
                   // A map that exchanges two of the styles the generator uses.
                   const Integer n = text ? style->TextStyles()->Count() : style->ParaStyles()->Count();
                   TRVIntegerList map;
                   for (Integer k = 0; k < n; ++k) map.Add(k);
                   const Integer a = text ? c.TextStyle() : c.ParaStyle(), b = text ? c.TextStyle() : c.ParaStyle();
                   map.Put(a, b);
                   map.Put(b, a);
                   note(c, text ? "renumber text styles" : "renumber paragraph styles", a, b);
                   if (text)
                     c.Data.Do_ChangeAllTextStyles(&map, &c.Data, nullptr, nullptr);
                   else
                     c.Data.Do_ChangeAllParas(&map, &c.Data, nullptr, c.Data.GetUndoList());
                   return true;
                 }});
  ops.push_back({"style templates", 2, [=](C& c) {
                   TRVStyleTemplateCollection templates(nullptr);
                   for (Integer n = c.Pick(4); n > 0; --n) {
                     TRVStyleTemplate* t = templates.Add();
                     t->SetName(u"Template " + UnicodeString(1, char16_t(u'A' + n)));
                     t->TextStyle()->SetSize(8 + c.Pick(20));
                   }
                   note(c, "style templates", templates.Count());
                   c.Data.Do_ChangeStyleTemplates(&templates);
                   return true;
                 }});
  ops.push_back({"note document", 3, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return dynamic_cast<TRVFootnoteItemInfo*>(c.Item(k)); });
                   if (i < 0) return false;
                   // New content for the note, as another note's document gives it.
                   auto fresh = NewFootnoteItem(c.Data, c.Words(), 0, false);
                   TCustomRVData* freshDoc = static_cast<TRVFootnoteItemInfo*>(fresh.get())->Document();
                   for (Integer n = c.Pick(3); n > 0; --n) freshDoc->AddNL(c.Words(), c.TextStyle(), c.ParaStyle());
                   TRVMemoryStream stream;
                   freshDoc->SaveRVFToStream(stream, false, clNone, nullptr, nullptr, false);
                   note(c, "note document", i);
                   c.Data.Do_ChangeSubDoc(stream, static_cast<TRVFootnoteItemInfo*>(c.Item(i))->Document());
                   return true;
                 }});
  // A record that holds a nested undo list of one step, made of other operations; undoing it
  // replays that step.
  // (The nested step's own operations record their ranges in the nested step.)
  for (TEditOperation& op : ops) op.Apply = FollowingTheNumbers(op.Apply);
  // A nested step holds edits of an item's own document; the document's properties belong to
  // the root editor and are never changed inside one.
  std::vector<TEditOperation> inner;
  for (const TEditOperation& op : ops)
    if (std::string(op.Name) != "editor property setter") inner.push_back(op);
  ops.push_back({"nested step", 2, [inner](C& c) {
                   auto nested = std::make_unique<TRVUndoList>(&c.Data);
                   std::swap(c.Data.UndoList, nested);
                   bool done = false;
                   try {
                     c.Data.BeginUndoSequence(rvutModifyItem, true);
                     for (Integer n = 1 + c.Pick(2); n > 0; --n) done = inner[c.Pick(Integer(inner.size()))].Apply(c) || done;
                     c.Data.EndUndoSequence();
                   } catch (...) {
                     std::swap(c.Data.UndoList, nested);
                     throw;
                   }
                   std::swap(c.Data.UndoList, nested);
                   c.Data.UndoDest = udUndo;
                   // An editor without undo takes no record.
                   if (nested->Count() == 0 || !c.Data.GetUndoList()) return done;
                   c.Note("nested");
                   auto composite = std::make_unique<TRVCompositeUndo>();
                   composite->ItemNo = 0;
                   composite->UndoList = std::move(nested);
                   c.Data.GetUndoList()->AddInfo(std::move(composite));
                   return true;
                 }});

  // ---- insertion at the caret and deletion of the selection, formatted as the editor does it
  ops.push_back({"insert at the caret", 6, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return !c.IsMarker(k); });
                   if (i < 0) return false;
                   const Integer offs = c.RandomOffset(i);
                   c.PlaceCaret(i, offs);
                   c.Data.FCurTextStyleNo = c.TextStyle();
                   TRVUnicodeString text;
                   std::unique_ptr<TCustomRVItemInfo> item;
                   const Integer kind = c.Pick(100);
                   if (kind < 8) {
                     item = RVCreateItemByStyleNo(-1, &c.Data);
                   } else if (kind < 16) {
                     item = NewMarkerItem(c.Data, 0);
                   } else {
                     item = c.NewItem(0, false, text);
                     if (c.Chance(10)) {
                       std::unique_ptr<TRVCPInfo> cp = NewCheckpoint(u"new");
                       cp->Persistent = c.Chance(50);
                       item->SetCheckpoint(std::move(cp));
                     }
                   }
                   note(c, "insert at the caret", i, offs);
                   TRVUnicodeString split;
                   c.Data.InsertSomething(std::move(item), text, c.Chance(50), c.Chance(20), c.Chance(30), split);
                   c.CheckPartialLayout();
                   return true;
                 }});
  ops.push_back({"delete the selection", 6, [=](C& c) {
                   const Integer a = c.Pick(c.Count()), b = c.Chance(50) ? a : c.Pick(c.Count());
                   const Integer ao = c.RandomOffset(a), bo = c.RandomOffset(b);
                   c.PlaceCaret(b, bo);
                   c.Data.SetSelectionBounds(a, ao, b, bo);
                   if (!c.Data.SelectionExists(false, false)) return false;
                   c.Data.FCurTextStyleNo = c.TextStyle();
                   note(c, "delete the selection", a, b);
                   c.Note("offsets " + std::to_string(ao) + "," + std::to_string(bo));
                   c.Data.DeleteSelection_();
                   c.CheckPartialLayout();
                   return true;
                 }});
  // A range dragged within the editor and dropped elsewhere: moved (or copied with Ctrl) as one
  // step through the editor's drop target, as the desktop's drag hands it over.
  ops.push_back({"drag and drop", 4, [=](C& c) {
                   auto* editor = dynamic_cast<TCustomVazeVedaEdit*>(c.Data.GetEditorControl());
                   if (!editor) return false;
                   const Integer a = c.Pick(c.Count()), b = c.Pick(c.Count()), t = c.Pick(c.Count());
                   const Integer ao = c.RandomOffset(a), bo = c.RandomOffset(b), to = c.RandomOffset(t);
                   c.PlaceCaret(b, bo);
                   c.Data.SetSelectionBounds(a, ao, b, bo);
                   if (!c.Data.SelectionExists(false, false)) return false;
                   if (!editor->FDropTarget) {
                     editor->FDropTarget = new TRVDropTarget(editor);
                     editor->FDropTarget->AddRef();
                   }
                   const DWORD keys = c.Chance(30) ? MK_CONTROL : 0;
                   note(c, keys ? "drag and drop a copy" : "drag and drop", a, b);
                   c.Note("offsets " + std::to_string(ao) + "," + std::to_string(bo) + " to " + std::to_string(t) +
                          ":" + std::to_string(to));
                   c.Data.State.Include(rvstCanDragDropDeleteSelection);
                   IRVDropSource* made = nullptr;
                   Integer ok = 0;
                   if (!c.Data.CreateDropSourceForDrag(made, ok) || !c.Data.FDropSource) return false;
                   TRVDropSource* source = c.Data.FDropSource;
                   source->AddRef();
                   c.Data.CreateDragDropCaretInfo();
                   c.Data.SetDragDropCaret(t, to);
                   DWORD effect = static_cast<DWORD>(ok);
                   editor->FDropTarget->Drop(source, keys, POINTL{0, 0}, &effect);
                   c.Data.ReleaseDropSource(effect == DROPEFFECT_MOVE &&
                                            c.Data.State.Contains(rvstCanDragDropDeleteSelection));
                   source->Release();
                   c.CheckPartialLayout();
                   return true;
                 }});
  // ---- typing and text insertion at the caret, formatted as the editor does it
  ops.push_back({"type", 6, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return !c.IsMarker(k); });
                   if (i < 0) return false;
                   if (TypingJoinsTheNewestStep(c)) return false;
                   const Integer offs = c.RandomOffset(i);
                   c.PlaceCaret(i, offs);
                   c.Data.FCurTextStyleNo = c.Chance(60) && c.IsText(i) ? c.Item(i)->StyleNo : c.TextStyle();
                   note(c, "type", i, offs);
                   if (c.Chance(70))
                     c.Data.KeyPress(c.Word()[0]);
                   else
                     c.Data.InsertTextTyping(c.Word());
                   c.CheckPartialLayout();
                   return true;
                 }});
  ops.push_back({"insert text with breaks", 6, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return !c.IsMarker(k); });
                   if (i < 0) return false;
                   const Integer offs = c.RandomOffset(i);
                   c.PlaceCaret(i, offs);
                   c.Data.FCurTextStyleNo = c.TextStyle();
                   // Every character that cuts the text, between words.
                   static const char16_t cuts[] = {0, 9, 10, 13, 11, 12, 0x2028, 0x2029};
                   std::u16string text;
                   for (Integer n = 1 + c.Pick(5); n > 0; --n) {
                     if (c.Chance(70)) text += c.Word();
                     text += cuts[c.Pick(8)];
                     if (c.Chance(20)) text += cuts[c.Pick(8)];
                   }
                   if (c.Chance(50)) text += c.Word();
                   c.Data.GetRVStyle()->SetSpacesInTab(c.Chance(50) ? 0 : 2);
                   note(c, "insert text", i, offs);
                   c.Data.InsertTextW(text, c.Chance(30), c.Chance(20));
                   c.Data.GetRVStyle()->SetSpacesInTab(0);
                   c.CheckPartialLayout();
                   return true;
                 }});
  // ---- copy and paste: a random range copied to the clipboard as the engine's block, then pasted
  // at a random caret or over a random selection, as the editor pastes RVF (the selection deleted
  // and the RVF read in, in one step), with a checkpoint after its last item. A paste the reader
  // refuses must leave no trace.
  ops.push_back({"copy and paste", 4, [=](C& c) {
                   const Integer a = c.Pick(c.Count()), b = c.Pick(c.Count());
                   c.Data.SetSelectionBounds(a, c.RandomOffset(a), b, c.RandomOffset(b));
                   if (!c.Data.SelectionExists(false, false)) return false;
                   TRVMemoryStream copied;
                   c.Data.SaveRVFToStream(copied, true, clNone, nullptr, nullptr, true);
                   copied.WriteString(kTrailingCheckpointRecord);
                   std::string block = LE32Bytes(uint32_t(copied.Size()));
                   block.append(static_cast<const char*>(copied.Memory()), size_t(copied.Size()));
                   Clipboard()->Open();
                   Clipboard()->Clear();
                   Clipboard()->SetAsHandle(RegisterClipboardFormat(u"VazeVeda Format"),
                                            RVGlobalFromBytes(block.data(), block.size()));
                   Clipboard()->Close();
                   const Integer i = c.PickItem([&](Integer k) { return !c.IsMarker(k); });
                   if (i < 0) return false;
                   const Integer offs = c.RandomOffset(i);
                   c.PlaceCaret(i, offs);
                   c.Data.FCurTextStyleNo = c.TextStyle();
                   Integer e = i, eo = offs;
                   if (c.Chance(30)) {
                     e = c.Pick(c.Count());
                     eo = c.RandomOffset(e);
                     c.Data.SetSelectionBounds(i, offs, e, eo);
                   }
                   CountTrailingCheckpointShape(c, i, offs, e, eo);
                   note(c, "copy and paste", a, b);
                   c.Note("at " + std::to_string(i) + "," + std::to_string(offs));
                   std::string pasted;
                   TRVMemoryStream stream;
                   if (!RVGetClipboardBlock(RegisterClipboardFormat(u"VazeVeda Format"), pasted) ||
                       !RVReadRVFClipboardBlock(pasted, stream))
                     throw Exception(u"the clipboard did not give back the block");
                   c.PasteRVF(stream);
                   c.CheckPartialLayout();
                   return true;
                 }});
  // ---- the editor's public calls, as a program that embeds it makes them: a selection set
  // through the editor, then one call, which opens, formats and ends its own step (joined to the
  // test's step). A fragment pasted is a range of the document itself, notes included.
  ops.push_back({"editor calls", 12, [=](C& c) {
                   auto* ed = dynamic_cast<TCustomVazeVedaEdit*>(c.Data.GetEditorControl());
                   if (!ed || c.Count() == 0) return false;
                   c.Data.Deselect(nullptr, false);
                   c.Data.DestroyResizer();
                   // A fragment of the document, saved before the selection is set.
                   const Integer kind = c.Pick(17);
                   std::string fragment;
                   if (kind == 13) {
                     const Integer a = c.Pick(c.Count()), b = c.Pick(c.Count());
                     ed->SetSelectionBounds(a, c.RandomOffset(a), b, c.RandomOffset(b));
                     if (!c.Data.SelectionExists(false, false)) return false;
                     TRVMemoryStream s;
                     ed->SaveRVFToStream(s, true);
                     fragment.assign(static_cast<const char*>(s.Memory()), size_t(s.Size()));
                     fragment += kTrailingCheckpointRecord;
                     c.Note("fragment " + std::to_string(a) + "-" + std::to_string(b));
                   }
                   const Integer a = c.Pick(c.Count()), b = c.Chance(40) ? a : c.Pick(c.Count());
                   const Integer ao = c.RandomOffset(a), bo = c.RandomOffset(b);
                   ed->SetSelectionBounds(a, ao, b, bo);
                   if (kind == 13) CountTrailingCheckpointShape(c, a, ao, b, bo);
                   c.Note("editor selection " + std::to_string(a) + ":" + std::to_string(ao) + "-" + std::to_string(b) +
                          ":" + std::to_string(bo));
                   note(c, "editor call", kind);
                   auto key = [&](WORD Vk, Char Ch, bool Shift) {
                     BYTE state[256] = {};
                     if (Shift) state[VK_SHIFT] = 0x80;
                     SetKeyboardState(state);
                     ed->Perform(WM_KEYDOWN, Vk, 1);
                     if (Ch) ed->Perform(WM_CHAR, Ch, 1);
                     ed->Perform(WM_KEYUP, Vk, 1 | (1 << 30));
                     BYTE none[256] = {};
                     SetKeyboardState(none);
                   };
                   c.Grouped([&] {
                     switch (kind) {
                       case 0: ed->InsertText(c.Words(), c.Chance(20)); break;
                       case 1: ed->Perform(WM_CHAR, c.Word()[0], 1); break;
                       case 2: {
                         auto* bmp = new TBitmap();
                         bmp->SetSize(5 + c.Pick(120), 5 + c.Pick(60));
                         ed->InsertPicture(u"", bmp, rvvaBaseline);
                         break;
                       }
                       case 3: ed->InsertBreak(1, rvbsLine, clNone); break;
                       case 4: ed->InsertTab(); break;
                       case 5: ed->InsertItem(u"", NewFootnoteItem(c.Data, c.Words(), 0, false).release()); break;
                       case 6: ed->ApplyTextStyle(c.TextStyle()); break;
                       case 7: ed->ApplyParaStyle(c.ParaStyle()); break;
                       case 8: ed->DeleteSelection(); break;
                       case 9: key(VK_DELETE, 0, false); break;
                       case 10: key(VK_BACK, 0, false); break;
                       case 11: key(VK_RETURN, 13, false); break;
                       case 12: key(VK_RETURN, 13, true); break;
                       case 13: {
                         TRVMemoryStream s;
                         s.WriteString(fragment);
                         s.SetPosition(0);
                         ed->InsertRVFFromStreamEd(s);
                         break;
                       }
                       case 14:
                         if (c.Chance(50))
                           ed->ApplyListStyle(c.Pick(c.Data.GetRVStyle()->ListStyles()->Count()), c.Pick(2), 1 + c.Pick(3),
                                              c.Chance(30), false);
                         else if (c.Chance(50))
                           ed->RemoveLists(false);
                         else
                           ed->ChangeListLevels(c.Chance(50) ? 1 : -1);
                         break;
                       case 15: {
                         // The property setters of the current item (a picture's size, its hint).
                         Integer v = 0;
                         if (ed->GetCurrentItemExtraIntProperty(rvepImageWidth, v))
                           ed->SetCurrentItemExtraIntProperty(rvepImageWidth, 5 + c.Pick(c.Chance(10) ? 700 : 150), true);
                         else
                           ed->SetCurrentItemExtraStrProperty(rvespHint, c.Word(), true);
                         break;
                       }
                       default: key(VK_TAB, 9, false); break;
                     }
                   });
                   c.CheckPartialLayout();
                   return true;
                 }});
  // A picture resized as the mouse resizes it: a step of its own, whose layout afterwards is that
  // of a fresh format.
  ops.push_back({"resize item", 3, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.IsPicture(k); });
                   if (i < 0) return false;
                   const Integer w = c.Pick(300), h = c.Pick(120);
                   note(c, "resize item", i, w);
                   c.Data.ResizeItem(i, w, h);
                   if (const std::string f = LayoutFault(c.Data); !f.empty())
                     throw Exception(u"layout after the resize: " + UnicodeString(f.begin(), f.end()));
                   return true;
                 }});
  // ---- items changed in place and the caret commands, laid out as the editor does it: the
  // layout each leaves is that of a fresh format
  ops.push_back({"change an item in place", 4, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.IsPicture(k); });
                   if (i < 0) return false;
                   const Integer w = 1 + c.Pick(c.Chance(20) ? 1200 : 200), h = 1 + c.Pick(100);
                   note(c, "change an item in place", i, w);
                   Integer modifyData = 0;
                   c.Data.BeginItemModify(i, modifyData);
                   c.Data.Do_ExtraIntProperty(i, rvepImageWidth, w, rvrfNormal);
                   c.Data.Do_ExtraIntProperty(i, rvepImageHeight, h, rvrfNormal);
                   c.Data.EndItemModify(i, modifyData);
                   c.CheckPartialLayout();
                   return true;
                 }});
  ops.push_back({"split at the caret", 4, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return c.IsText(k); });
                   if (i < 0) return false;
                   const Integer offs = c.RandomOffset(i);
                   c.PlaceCaret(i, offs);
                   note(c, "split at the caret", i, offs);
                   c.Data.SplitAtCaret();
                   c.CheckPartialLayout();
                   return true;
                 }});
  ops.push_back({"insert a page break", 4, [=](C& c) {
                   const Integer i = c.PickItem([&](Integer k) { return !c.IsMarker(k); });
                   if (i < 0) return false;
                   const Integer offs = c.RandomOffset(i);
                   c.PlaceCaret(i, offs);
                   note(c, "insert a page break", i, offs);
                   c.Data.InsertPageBreak();
                   c.CheckPartialLayout();
                   return true;
                 }});
  // ---- Enter, Delete and Backspace at random carets, each as the key does it (its own step and
  // reformat). Some paragraphs get a page break first, in the same step.
  auto pressKey = [](C& c, const char* Name, const std::function<bool(C&, bool)>& Key) {
    const Integer i = c.PickItem([&](Integer k) { return !c.IsMarker(k); });
    if (i < 0) return false;
    const Integer p = c.Chance(15) ? c.PickItem([&](Integer k) { return k > 0 && c.StartsPara(k) && !c.IsFullWidth(k); }) : -1;
    if (p >= 0) {
      c.Data.Do_PageBreak(p, true);
      c.Data.Format(false, false);
      c.Note("page break " + std::to_string(p));
    }
    const Integer offs = c.RandomOffset(i);
    c.PlaceCaret(i, offs);
    c.Data.FCurTextStyleNo = c.TextStyle();
    const bool modifier = c.Chance(25);
    c.Note(std::string(Name) + (modifier ? "+modifier" : "") + " at " + std::to_string(i) + "," + std::to_string(offs));
    // With a page break recorded already, the key's records join that step.
    if (p >= 0) c.Data.SetUndoGroupMode(true);
    try {
      Key(c, modifier);
    } catch (...) {
      if (p >= 0) c.Data.SetUndoGroupMode(false);
      throw;
    }
    if (p >= 0) c.Data.SetUndoGroupMode(false);
    c.CheckPartialLayout();
    return true;
  };
  ops.push_back({"backspace", 6, [=](C& c) {
                   return pressKey(c, "backspace", [](C& k, bool Ctrl) { return k.Data.OnBackSpacePress_(Ctrl, false, 0, false); });
                 }});
  ops.push_back({"delete", 6, [=](C& c) {
                   return pressKey(c, "delete", [](C& k, bool Ctrl) { return k.Data.OnDeletePress_(Ctrl, false); });
                 }});
  ops.push_back({"enter", 6, [=](C& c) {
                   return pressKey(c, "enter", [](C& k, bool Shift) { return k.Data.OnEnterPress_(Shift, false); });
                 }});
  // ---- style application and list markers, formatted as the editor does it: a random
  // selection (or a caret) of the document, then the operation's own step
  auto selectSome = [](C& c) {
    c.Data.Deselect(nullptr, false);
    c.Data.DestroyResizer();
    const Integer a = c.Pick(c.Count()), b = c.Chance(30) ? a : c.Pick(c.Count());
    const Integer ao = c.RandomOffset(a), bo = c.RandomOffset(b);
    c.PlaceCaret(b, bo);
    if (c.Chance(80)) c.Data.SetSelectionBounds(a, ao, b, bo);
    c.Note("selection " + std::to_string(a) + ":" + std::to_string(ao) + "-" + std::to_string(b) + ":" +
           std::to_string(bo));
  };
  // The editor's own operations set the converter of each application; the application's
  // conversion events give the style they are handed.
  auto editor = [](C& c) { return dynamic_cast<TCustomVazeVedaEdit*>(c.Data.FVazeVeda); };
  ops.push_back({"convert text style", 6, [=](C& c) {
                   TCustomVazeVedaEdit* e = editor(c);
                   if (!e) return false;
                   selectSome(c);
                   c.Data.FCurTextStyleNo = c.TextStyle();
                   const Integer to = c.TextStyle();
                   const bool conversion = c.Chance(30);
                   note(c, conversion ? "convert text style" : "apply text style", to);
                   if (conversion)
                     e->ApplyStyleConversion(to, c.Chance(50));
                   else
                     e->ApplyTextStyle(to);
                   c.CheckPartialLayout();
                   return true;
                 }});
  ops.push_back({"apply paragraph style", 5, [=](C& c) {
                   TCustomVazeVedaEdit* e = editor(c);
                   if (!e) return false;
                   selectSome(c);
                   const Integer to = c.ParaStyle();
                   const bool conversion = c.Chance(30);
                   note(c, conversion ? "convert paragraph style" : "apply paragraph style", to);
                   if (conversion)
                     e->ApplyParaStyleConversion(to, c.Chance(50));
                   else
                     e->ApplyParaStyle(to);
                   c.CheckPartialLayout();
                   return true;
                 }});
  // Style templates through the editor while the document uses none: clearing them gives the
  // paragraphs and the text style 0; a template by number and a new collection are refused.
  ops.push_back({"apply style template", 4, [=](C& c) {
                   TCustomVazeVedaEdit* e = editor(c);
                   if (!e) return false;
                   selectSome(c);
                   const Integer kind = c.Pick(5);
                   note(c, "style template", kind);
                   switch (kind) {
                     case 0: e->ApplyStyleTemplate(-1, c.Chance(50)); break;
                     case 1: e->ApplyParaStyleTemplate(-1, c.Chance(50), c.Chance(50)); break;
                     case 2: e->ApplyTextStyleTemplate(-1, c.Chance(50), c.Chance(50)); break;
                     case 3: e->ApplyStyleTemplate(c.Pick(3), true); break;
                     default: {
                       TRVStyleTemplateCollection templates(nullptr);
                       templates.Add()->SetName(u"Normal");
                       e->ChangeStyleTemplates(&templates);
                     }
                   }
                   c.CheckPartialLayout();
                   return true;
                 }});
  ops.push_back({"apply list style", 5, [=](C& c) {
                   selectSome(c);
                   const Integer kind = c.Pick(3);
                   const Integer listNo = c.Pick(c.Data.GetRVStyle()->ListStyles()->Count());
                   note(c, "list operation", kind, listNo);
                   switch (kind) {
                     case 0:
                       c.Data.ApplyListStyle(listNo, c.Pick(3) - 1, 1 + c.Pick(5), c.Chance(30), false, rvplopChange);
                       break;
                     case 1: c.Data.ApplyListStyle(-1, 0, 1, false, false, rvplopRemove); break;
                     default: c.Data.ApplyListStyle(-1, c.Pick(5) - 2, 1, false, false, rvplopLevel);
                   }
                   c.CheckPartialLayout();
                   return true;
                 }});
  // ---- keys as the platform sends them to the editor control (key-down, then the character):
  // letters over a caret or a selection, Alt+keypad codes, Tab, characters beyond the basic
  // plane, Backspace, Delete and Enter with their modifiers, Alt+X; and the editor's page-break
  // and text-flow commands. Whatever steps the editor opens join the one step of the test.
  ops.push_back({"editor keys", 8, [=](C& c) {
                   auto* editor = dynamic_cast<TCustomVazeVedaEdit*>(c.Data.GetEditorControl());
                   if (!editor) return false;
                   selectSome(c);
                   auto setShift = [](bool Shift, bool Ctrl, bool Alt) {
                     BYTE state[256] = {};
                     if (Shift) state[VK_SHIFT] = 0x80;
                     if (Ctrl) state[VK_CONTROL] = 0x80;
                     if (Alt) state[VK_MENU] = 0x80;
                     SetKeyboardState(state);
                   };
                   auto key = [&](WORD Vk, Char Ch, bool Shift = false, bool Ctrl = false) {
                     setShift(Shift, Ctrl, false);
                     editor->Perform(WM_KEYDOWN, Vk, 1);
                     if (Ch) editor->Perform(WM_CHAR, Ch, 1);
                     editor->Perform(WM_KEYUP, Vk, 1 | (1 << 30));
                     setShift(false, false, false);
                   };
                   const Integer kind = c.Pick(9);
                   note(c, "editor key kind", kind);
                   c.Grouped([&] {
                     switch (kind) {
                       case 0: {
                         const Char ch = c.Word()[0];
                         key(WORD(u'A' + (ch | 0x20) - u'a'), ch);
                         break;
                       }
                       case 1: {
                         // Alt, keypad digits with a leading 0, Alt let go, the platform's character.
                         static const int codes[][4] = {{0, 2, 3, 3}, {0, 1, 2, 8}, {0, 1, 2, 9}, {0, 0, 6, 5}};
                         const auto& digits = codes[c.Pick(4)];
                         setShift(false, false, true);
                         editor->Perform(WM_SYSKEYDOWN, VK_MENU, 1 | KF_ALTDOWN_BIT);
                         for (int d : digits) editor->Perform(WM_SYSKEYDOWN, VK_NUMPAD0 + d, 1 | KF_ALTDOWN_BIT);
                         setShift(false, false, false);
                         editor->Perform(WM_KEYUP, VK_MENU, 1 | (1 << 30));
                         editor->Perform(WM_CHAR, u'?', 1);
                         break;
                       }
                       case 2: {
                         TRVStyle* style = c.Data.GetRVStyle();
                         const Integer spaces = style->SpacesInTab();
                         style->SetSpacesInTab(c.Chance(50) ? 0 : 1 + c.Pick(4));
                         c.Note("spaces in a tab " + std::to_string(style->SpacesInTab()));
                         try {
                           key(VK_TAB, 9);
                         } catch (...) {
                           style->SetSpacesInTab(spaces);
                           throw;
                         }
                         style->SetSpacesInTab(spaces);
                         break;
                       }
                       case 3:
                         editor->Perform(WM_UNICHAR, c.Chance(50) ? 0x1F600 : 0xE9, 0);
                         break;
                       case 4: key(VK_BACK, 0, false, c.Chance(30)); break;
                       case 5: key(VK_DELETE, 0, false, c.Chance(30)); break;
                       case 6: key(VK_RETURN, 13, c.Chance(30)); break;
                       case 7: {
                         setShift(false, false, true);
                         editor->Perform(WM_SYSKEYDOWN, 'X', 1 | KF_ALTDOWN_BIT);
                         setShift(false, false, false);
                         break;
                       }
                       default:
                         if (c.Chance(50))
                           editor->RemoveCurrentPageBreak();
                         else
                           editor->ClearTextFlow(c.Chance(50), c.Chance(50));
                     }
                   });
                   c.CheckPartialLayout();
                   return true;
                 }});
  // ---- caret moves: a caret put anywhere, then navigation keys, each leaving a caret on a stop
  // of its line (no document change is recorded or made).
  ops.push_back({"caret moves", 6, [](C& c) {
                   TRVEditRVData& d = c.Data;
                   if (d.DrawItems.Count() == 0) return false;
                   // A step before may have left a selection (a resized picture stays selected);
                   // a caret put somewhere else starts without one.
                   d.Deselect(nullptr, false);
                   d.DestroyResizer();
                   const Integer no = c.Pick(d.DrawItems.Count());
                   d.CaretDrawItemNo = no;
                   d.OnChangeCaretLine(d.GetOffsBeforeDrawItem(no) - 2 + c.Pick(d.GetOffsAfterDrawItem(no) + 2));
                   d.ChangeCaret();
                   std::string fault = CaretFault(d);
                   for (Integer n = 1 + c.Pick(6); n > 0 && fault.empty(); --n) {
                     const bool shift = c.Chance(30), ctrl = c.Chance(30);
                     const Integer key = c.Pick(8);
                     static const char* names[] = {"home", "end", "left", "right", "up", "down", "page up", "page down"};
                     c.Note(std::string(names[key]) + (shift ? "+shift" : "") + (ctrl ? "+ctrl" : "") + " from " +
                            std::to_string(d.GetCurItemNo()) + "," + std::to_string(d.GetOffsetInCurItem()));
                     if (shift) d.StartShiftMoving();
                     switch (key) {
                       case 0: d.OnHomePress(shift, ctrl); break;
                       case 1: d.OnEndPress(shift, ctrl); break;
                       case 2: d.OnLeftPress(shift, ctrl); break;
                       case 3: d.OnRightPress(shift, ctrl); break;
                       case 4: d.OnUpPress(shift, ctrl); break;
                       case 5: d.OnDownPress(shift, ctrl); break;
                       case 6: d.OnPgUpPress(shift); break;
                       default: d.OnPgDownPress(shift); break;
                     }
                     if (shift) d.EndShiftMoving();
                     fault = CaretFault(d);
                   }
                   if (!fault.empty()) throw Exception(UTF8ToUnicode(fault));
                   if (c.Chance(50)) d.ResetUpDownMovingX();
                   // Where the document holds tables, the caret then goes into one from beside it,
                   // as the arrow keys take it there through the editor, and moves on in the
                   // cell's editor; the layout with the editor open is that of a fresh load (a
                   // whole format afterwards closes the editor).
                   auto* editor = dynamic_cast<TCustomVazeVedaEdit*>(d.GetEditorControl());
                   const Integer t = c.PickItem([&](Integer k) { return c.Item(k)->StyleNo == -60; });
                   if (!editor || t < 0) return true;
                   const bool fromLeft = c.Chance(50);
                   c.Note(std::string("into the table ") + std::to_string(t) + (fromLeft ? " from the left" : " from the right"));
                   d.Deselect(nullptr, false);
                   editor->SetSelectionBounds(t, fromLeft ? 0 : 1, t, fromLeft ? 0 : 1);
                   SendEditorKey(*editor, fromLeft ? VK_RIGHT : VK_LEFT, 0, false, false);
                   for (Integer n = c.Pick(5); n > 0 && fault.empty() && d.GetChosenRVData(); --n) {
                     auto* cell = dynamic_cast<TRVEditRVData*>(d.GetChosenRVData()->GetRVData());
                     auto* cellEditor = cell ? dynamic_cast<TCustomVazeVedaEdit*>(cell->GetEditorControl()) : nullptr;
                     if (!cellEditor) break;
                     static const WORD arrows[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END};
                     const Integer key = c.Pick(6);
                     c.Note("in the cell, key " + std::to_string(key));
                     SendEditorKey(*cellEditor, arrows[key], 0, c.Chance(20), false);
                     fault = CaretFault(d);
                   }
                   if (fault.empty()) fault = CaretFault(d);
                   if (!fault.empty()) throw Exception(UTF8ToUnicode(fault));
                   if (d.GetChosenRVData()) ++PasteShapes()["caret moves that ended in a cell, checked with its editor open"];
                   c.CheckPartialLayout();
                   return true;
                 }});
  AddListFragmentPastes(ops);
  AddSelectionEndsMeetOperations(ops);
  return ops;
}
