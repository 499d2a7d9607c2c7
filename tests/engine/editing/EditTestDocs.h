// Documents for the tests of the undoable primitives: a style sheet with several text,
// paragraph and list styles, builders of the item kinds the primitives move around, the document
// invariants every edit keeps, the document as RVF text, and its draw items field by field.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CRVFData.h"
#include "DLines.h"
#include "EditTestControl.h"
#include "Graphics.h"
#include "RVDataRootProps.h"
#include "RVGraphicItem.h"
#include "RVItem.h"
#include "RVFReader.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVSeqItem.h"
#include "RVStyle.h"
#include "RVClasses.h"

// A numbered list of two levels ("1." and "1.1."), each level Indent further in, whose markers
// change width with their numbers; answers its number among the list styles.
inline Integer AddNumberedList(TRVStyle& Style, Integer Indent) {
  TRVListInfo* numbered = Style.ListStyles()->Add();
  for (Integer n = 0; n < 2; ++n) {
    TRVListLevel* level = numbered->Levels()->Add();
    level->SetListType(rvlstDecimal);
    level->SetFormatString(n == 0 ? u"%0:s." : u"%0:s.%1:s.");
    level->SetLeftIndent(Indent + Indent * n);
  }
  return Style.ListStyles()->Count() - 1;
}

// Text styles 0..5 are the style sheet's own; 6 is large. Paragraph styles: 0 and 1 the style
// sheet's; 2 indented with space around; 3 with a hanging indent, centred; 4 with tabs; 5 not
// wrapped. List style 0: a bullet list.
inline void PrepareEditStyle(TRVStyle& Style) {
  TFontInfo* big = Style.TextStyles()->Add();
  big->Assign(Style.TextStyles()->GetItem(0));
  big->SetSize(18);
  TParaInfo* p = Style.ParaStyles()->Add();
  p->SetSpaceBefore(6);
  p->SetSpaceAfter(8);
  p->SetLeftIndent(20);
  p->SetRightIndent(10);
  p = Style.ParaStyles()->Add();
  p->SetLeftIndent(30);
  p->SetFirstIndent(-10);
  p->SetAlignment(rvaCenter);
  p = Style.ParaStyles()->Add();
  TRVTabInfo* tab = p->Tabs()->Add();
  tab->SetPosition(120);
  tab = p->Tabs()->Add();
  tab->SetPosition(260);
  tab->SetAlign(rvtaRight);
  p = Style.ParaStyles()->Add();
  p->SetOptions(TRVParaOptions{rvpaoNoWrap});
  TRVListInfo* list = Style.ListStyles()->Add();
  TRVListLevel* level = list->Levels()->Add();
  level->SetListType(rvlstBullet);
  level->SetFormatString(u"\u2022");
  level->SetLeftIndent(24);
  level->SetMarkerIndent(6);
}

// The style of PrepareEditStyle with a modify-protected copy of text style 0 added last, list
// markers known by their style number, and beeps sounding (through the beep hook).
inline void PrepareEditStyleWithProtectedText(TRVStyle& Style) {
  RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
  PrepareEditStyle(Style);
  TFontInfo* fi = Style.TextStyles()->Add();
  fi->Assign(Style.TextStyles()->GetItem(0));
  fi->SetProtection(TRVProtectOptions{rvprModifyProtect});
  Style.SetUseSound(true);
}

// Counts the message beeps while it lives; the process has one beep hook, so one counter.
class TBeepCounter {
 public:
  TBeepCounter() : Old(RVBeepHook) {
    Count() = 0;
    RVBeepHook = [] { ++Count(); };
  }
  ~TBeepCounter() { RVBeepHook = Old; }
  TBeepCounter(const TBeepCounter&) = delete;
  TBeepCounter& operator=(const TBeepCounter&) = delete;
  static Integer& Count() {
    static Integer n = 0;
    return n;
  }

 private:
  void (*Old)();
};

// ---- items as the primitives take them (not yet in a document)

inline std::unique_ptr<TCustomRVItemInfo> NewTextItem(TCustomRVData& D, Integer StyleNo, Integer ParaNo,
                                                      bool SameAsPrev) {
  std::unique_ptr<TCustomRVItemInfo> item = RVCreateItemByStyleNo(StyleNo, &D);
  item->ParaNo = ParaNo;
  if (SameAsPrev) item->IncludeOption(rvioSameAsPrev);
  return item;
}

inline std::unique_ptr<TCustomRVItemInfo> NewPictureItem(TCustomRVData& D, Integer W, Integer H, Integer ParaNo,
                                                         bool SameAsPrev) {
  auto* bmp = new TBitmap();
  bmp->SetSize(W, H);
  std::unique_ptr<TCustomRVItemInfo> item = std::make_unique<TRVGraphicItemInfo>(&D, bmp, rvvaBaseline);
  item->ParaNo = ParaNo;
  if (SameAsPrev) item->IncludeOption(rvioSameAsPrev);
  return item;
}

inline std::unique_ptr<TCustomRVItemInfo> NewTabItem(TCustomRVData& D, Integer ParaNo, bool SameAsPrev) {
  std::unique_ptr<TCustomRVItemInfo> item = RVCreateItemByStyleNo(-12, &D);
  item->SetAssociatedTextStyleNo(0);
  item->ParaNo = ParaNo;
  if (SameAsPrev) item->IncludeOption(rvioSameAsPrev);
  return item;
}

inline std::unique_ptr<TCustomRVItemInfo> NewFootnoteItem(TCustomRVData& D, const std::u16string& Content,
                                                          Integer ParaNo, bool SameAsPrev) {
  auto note = std::make_unique<TRVFootnoteItemInfo>(&D, 0, 1, false);
  note->Document()->AddNL(Content, 0, 0);
  note->ParaNo = ParaNo;
  if (SameAsPrev) note->IncludeOption(rvioSameAsPrev);
  return note;
}

inline std::unique_ptr<TCustomRVItemInfo> NewMarkerItem(TCustomRVData& D, Integer ParaNo) {
  auto marker = std::make_unique<TRVMarkerItemInfo>(&D, 0, 0, 1, false);
  marker->ParaNo = ParaNo;
  return marker;
}

// Count paragraphs of Text, each with a footnote after its text: the notes that make a number
// after them take two digits.
inline void AddNotedParagraphs(TCustomRVData& D, int Count, const std::u16string& Text = u"x") {
  for (int i = 0; i < Count; ++i) {
    D.AddNL(Text, 0, 0);
    D.AddItem(u"", NewFootnoteItem(D, u"n", 0, true));
  }
}

inline std::unique_ptr<TRVCPInfo> NewCheckpoint(const std::u16string& Name) {
  auto cp = std::make_unique<TRVCPInfo>();
  cp->Name = Name;
  return cp;
}

// The caret at an item position as the editor leaves it, with its paragraph's style current.
inline void PlaceCaretAt(TRVEditRVData& D, Integer ItemNo, Integer Offs) {
  Integer di = -1, dOffs = 0;
  D.Item2DrawItem(ItemNo, Offs, di, dOffs, rvdpBetterBelow);
  D.CaretDrawItemNo = di;
  D.OnChangeCaretLine(dOffs - 2);
  D.ChangeCaret(false, false, true);
  D.FCurParaStyleNo = D.GetItem(ItemNo)->ParaNo;
}
// The selection from A to B, the caret at B.
inline void SelectEditRange(TRVEditRVData& D, Integer A, Integer AOffs, Integer B, Integer BOffs) {
  PlaceCaretAt(D, B, BOffs);
  D.SetSelectionBounds(A, AOffs, B, BOffs);
}

// ---- the invariants of an edited document

// What is wrong with the document's paragraphs and checkpoints; empty when nothing.
inline std::string DocInvariantFault(TCustomRVData& D) {
  std::ostringstream o;
  Integer paraNo = -1, paraStart = -1, held = 0;
  for (Integer i = 0; i < D.ItemCount(); ++i) {
    TCustomRVItemInfo* item = D.GetItem(i);
    const bool start = item->CanBeBorderStart();
    if (i == 0 && !start) o << "the first item does not start a paragraph; ";
    if (start) {
      paraStart = i;
      paraNo = item->ParaNo;
    } else if (item->ParaNo != paraNo) {
      o << "item " << i << " has paragraph style " << item->ParaNo << ", its paragraph (from item " << paraStart
        << ") " << paraNo << "; ";
    }
    if (item->StyleNo == -11 && !start) o << "the list marker " << i << " does not start its paragraph; ";
    if (item->StyleNo == -11 && (i + 1 == D.ItemCount() || !D.GetItem(i + 1)->SameAsPrev()))
      o << "the list marker " << i << " has no item on its line; ";
    if (item->GetBoolValue(rvbpFullWidth) && (!start || item->BR()))
      o << "the full-width item " << i << " is inside a paragraph; ";
    if (TRVCPInfo* cp = item->Checkpoint()) {
      ++held;
      if (cp->ItemInfo != item) o << "the checkpoint of item " << i << " points elsewhere; ";
    }
  }
  if (D.NotAddedCP) ++held;
  if (D.CPCount != held) o << "CPCount " << D.CPCount << ", checkpoints held " << held << "; ";
  // The linked checkpoints are those of the items, in document order.
  Integer linked = 0, lastItemNo = -1;
  for (TRVCPInfo* cp = D.FirstCP; cp && linked <= D.ItemCount(); cp = cp->Next, ++linked) {
    const Integer itemNo = cp->ItemInfo ? D.GetItemNo(cp->ItemInfo) : -1;
    if (itemNo < 0 || itemNo < lastItemNo) o << "the checkpoint chain is out of order or dangling; ";
    lastItemNo = itemNo;
  }
  if (linked != held - (D.NotAddedCP ? 1 : 0)) o << "the checkpoint chain holds " << linked << "; ";
  return o.str();
}

// ---- numbered items

// A list marker or a sequence item (a note) of a document, with the number it shows.
struct TNumberedItem {
  TCustomRVItemInfo* Item;
  // The item of the walked document that is it or holds it in its documents, and its place there.
  TCustomRVItemInfo* Holder;
  Integer HolderNo;
  // Whether it lies in the document of an item (a table's cell, that of a table in a cell).
  bool Nested;
  Integer Counter;
  TRVUnicodeString Shown;
};

inline void CollectNumberedItems(TCustomRVData& Data, TCustomRVItemInfo* Holder, Integer HolderNo,
                                 std::vector<TNumberedItem>& Found, int Depth) {
  for (Integer i = 0; i < Data.ItemCount(); ++i) {
    TCustomRVItemInfo* item = Data.GetItem(i);
    TCustomRVItemInfo* holder = Holder ? Holder : item;
    const Integer holderNo = Holder ? HolderNo : i;
    if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
      Found.push_back({item, holder, holderNo, Depth > 0, marker->Counter, marker->DisplayString});
    } else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item)) {
      // A note's own document numbers nothing of this document.
      Found.push_back({item, holder, holderNo, Depth > 0, seq->Counter, seq->Text()});
      continue;
    }
    if (Depth > RVFMaxNestingDepth || !item->GetBoolValue(rvbpHasSubRVData)) continue;
    std::unique_ptr<TRVStoreSubRVData> store;
    for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
         sub = item->GetSubRVData(store, rvdNext, sub))
      CollectNumberedItems(*sub->GetRVData(), holder, holderNo, Found, Depth + 1);
  }
}

// The numbered items of Data in document order, those in the documents of its items (a table's
// cells, as an open cell editor shows them) included.
inline std::vector<TNumberedItem> NumberedItems(TCustomRVData& Data) {
  std::vector<TNumberedItem> found;
  CollectNumberedItems(Data, nullptr, 0, found, 0);
  return found;
}

// "" when the root's marker and sequence lists hold the document's markers and notes each once,
// in document order (those in tables included); else what differs.
inline std::string ListsFault(TCustomRVData& Data) {
  std::vector<void*> markers, seqs;
  for (const TNumberedItem& x : NumberedItems(Data))
    (x.Item->StyleNo == -11 ? markers : seqs).push_back(x.Item);
  auto listed = [](TList* List) {
    std::vector<void*> v;
    for (Integer i = 0; List && i < List->Count(); ++i) v.push_back(List->Get(i));
    return v;
  };
  std::string f;
  const std::vector<void*> m = listed(Data.GetMarkers(false)), s = listed(Data.GetSeqList(false));
  if (m != markers)
    f += "the marker list holds " + std::to_string(m.size()) + " entries for " + std::to_string(markers.size()) +
         " markers or another order; ";
  if (s != seqs)
    f += "the sequence list holds " + std::to_string(s.size()) + " entries for " + std::to_string(seqs.size()) +
         " notes or another order; ";
  return f;
}

// ---- what is compared

// The document as RVF text, with its text and paragraph styles.
inline std::string SaveRVFText(TRVEditRVData& D) {
  TRVDataRootProperties* props = D.GetRootProperties();
  props->RVFOptions.Exclude(rvfoSaveBinary);
  props->RVFOptions.Include(rvfoSaveTextStyles);
  props->RVFOptions.Include(rvfoSaveParaStyles);
  TRVMemoryStream stream;
  D.SaveRVFToStream(stream, false, clNone, nullptr, nullptr, true);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// What the items of a document hold, for the comparisons of layouts: the test programs that link
// the tables set it, so that every comparison there reaches into every table, at any depth.
struct TItemLayoutCheck {
  // The layout of what the items hold, one row each (each table's cells and their lines).
  std::function<std::vector<std::string>(TCustomRVFormattedData&)> Rows;
  // What of it the document holds (tables, nested ones), for the counts of the runs.
  std::function<std::vector<std::string>(TCustomRVFormattedData&)> Shapes;
};
inline TItemLayoutCheck& ItemLayoutCheck() {
  static TItemLayoutCheck check;
  return check;
}

// Two rows of a layout that differ, for a report: long ones (a table's) from a little before the
// place where they part.
inline std::string RowsDiffer(const std::string& A, const std::string& B, const char* AName, const char* BName) {
  size_t p = 0;
  while (p < A.size() && p < B.size() && A[p] == B[p]) ++p;
  auto part = [&](const std::string& Row) {
    if (Row.size() <= 200) return Row;
    const size_t name = std::min<size_t>(Row.find(':'), 40);
    if (p <= name + 60) return Row.substr(0, 200) + "...";
    return Row.substr(0, name) + ": ..." + Row.substr(p - 60, 140) + "...";
  };
  return std::string(AName) + " " + part(A) + ", " + BName + " " + part(B);
}

// Every field of every draw item, every item's first draw item and the document's sizes, then
// the layout of what its items hold where a program checks it.
inline std::vector<std::string> LayoutFields(TCustomRVFormattedData& D) {
  std::vector<std::string> r;
  for (Integer i = 0; i < D.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* x = D.DrawItems[i];
    std::ostringstream o;
    o << "#" << i << " item " << x->ItemNo << " offs " << x->Offs << " len " << x->TextLength << " at " << x->Left
      << "," << x->Top << " size " << x->Width << "x" << x->Height << " base " << x->BaseLine
      << (x->FromNewLine ? " line" : "") << (x->FromNewPara ? " para" : "") << " class " << x->GetClassCode()
      << " fields";
    std::string fields;
    x->WriteFields(fields);
    for (unsigned char ch : fields) o << ' ' << int(ch);
    r.push_back(o.str());
  }
  std::string firsts = "first draw items:";
  for (Integer i = 0; i < D.ItemCount(); ++i) firsts += " " + std::to_string(D.GetItem(i)->DrawItemNo);
  r.push_back(firsts);
  r.push_back("sizes: " + std::to_string(D.DocumentWidth) + " " + std::to_string(D.DocumentHeight) + " " +
              std::to_string(D.TextWidth));
  if (ItemLayoutCheck().Rows)
    for (std::string& row : ItemLayoutCheck().Rows(D)) r.push_back(std::move(row));
  return r;
}

// Where the layout differs from a fresh full format at the same width ("" when it does not); the
// document is formatted afresh afterwards.
inline std::string LayoutFault(TRVEditRVData& D) {
  const std::vector<std::string> before = LayoutFields(D);
  // As the control formats: nothing kept from an earlier layout (a table's cells keep theirs
  // while their text stays, whatever happened to the style sheet).
  D.Format(true, false);
  const std::vector<std::string> fresh = LayoutFields(D);
  if (before == fresh) return {};
  std::ostringstream o;
  for (size_t i = 0; i < std::max(before.size(), fresh.size()); ++i) {
    const std::string a = i < before.size() ? before[i] : "(none)", b = i < fresh.size() ? fresh[i] : "(none)";
    if (a != b) {
      o << "entry " << i << ": " << RowsDiffer(a, b, "kept", "fresh");
      break;
    }
  }
  if (before.size() != fresh.size()) o << " (" << before.size() << " entries kept, " << fresh.size() << " fresh)";
  return o.str();
}

// ---- one edit as one undo step, undone and redone

// What is wrong after an edit just made on a document whose RVF bytes were Before and which
// recorded Steps undo steps ("" when nothing): the invariants and the layout after it (What names
// the edit), a change left unrecorded, and the Undo of those steps back to Before and their Redo
// to the bytes after, each checked the same way. After gets the bytes after the edit.
inline std::string EditReplayFault(TRVEditRVData& D, const std::string& Before, Integer Steps, const char* What,
                                   std::string* After = nullptr) {
  std::string o = DocInvariantFault(D);
  if (std::string f = LayoutFault(D); !f.empty()) o += std::string("layout after ") + What + ": " + f + "; ";
  const std::string after = SaveRVFText(D);
  if (After) *After = after;
  if (Steps == 0) {
    if (after != Before) o += "the document changed, but nothing was recorded; ";
    return o;
  }
  auto replay = [&](bool Redo, const std::string& Expected) {
    for (Integer n = 0; n < Steps; ++n)
      if (Redo)
        D.RedoList->Redo(&D);
      else
        D.UndoList->Undo(&D);
    o += DocInvariantFault(D);
    if (SaveRVFText(D) != Expected) o += Redo ? "redo differs; " : "undo differs; ";
    if (std::string f = LayoutFault(D); !f.empty()) o += "layout after a replay: " + f + "; ";
  };
  replay(false, Before);
  replay(true, after);
  return o;
}


// Runs Edit as one undo step of the (formatted) document and formats the document, then undoes
// and redoes the step. Answers what went wrong ("" when nothing): the invariants after the edit,
// the undo and the redo; the RVF text after Undo (the one before the edit) and after Redo (the
// one after it); the draw items after each replay (those of a fresh format), and what Replayed
// finds wrong then, as the replay left the document (each of its faults ended by "; "); and a
// replay that formatted the whole document although no record asked for it. Settle, when given,
// runs right after each replay, as part of it: what the replay left to posted messages (a cell
// editor's own steps handed back to it) is done there. When LaidOut answers true after the edit,
// the edit laid the document out itself and the check never formats it whole: the undo runs on
// the layout the step left, the redo on the one the undo left, and Replayed alone compares them
// (with a fresh load of a copy).
inline std::string RunUndoableStep(TRVEditRVData& D, const std::function<void()>& Edit,
                                   const std::function<std::string(bool Redo)>& Replayed = {},
                                   const std::function<void()>& Settle = {},
                                   const std::function<bool()>& LaidOut = {}) {
  std::ostringstream o;
  D.RedoList->Clear();
  const std::string before = SaveRVFText(D);
  const Integer steps = D.UndoList->Count();
  D.BeginUndoSequence(rvutModifyItem, true);
  try {
    Edit();
  } catch (...) {
    D.EndUndoSequence();
    D.UndoDest = udNone;
    throw;
  }
  D.EndUndoSequence();
  D.UndoDest = udNone;
  if (std::string f = DocInvariantFault(D); !f.empty()) o << "after the edit: " << f;
  const std::string after = SaveRVFText(D);
  const bool keepLayout = LaidOut && LaidOut();
  if (!keepLayout) D.Format(true, false);
  if (D.UndoList->Count() == steps) {
    if (after != before) o << "the document changed, but nothing was recorded; ";
    return o.str();
  }
  auto replay = [&](TRVUndoList& List, bool Redo, const std::string& Expected) {
    const char* name = Redo ? "redo" : "undo";
    const Int64 formats = RVGetRootFullFormatCount(), requests = RVGetUndoFullFormatRequests();
    if (Redo)
      List.Redo(&D);
    else
      List.Undo(&D);
    if (Settle) Settle();
    if (RVGetRootFullFormatCount() != formats && RVGetUndoFullFormatRequests() == requests)
      o << name << " formatted the whole document unasked; ";
    if (std::string f = DocInvariantFault(D); !f.empty()) o << "after " << name << ": " << f;
    if (SaveRVFText(D) != Expected) o << name << " did not give back the document; ";
    if (Replayed)
      if (std::string f = Replayed(Redo); !f.empty()) o << "after " << name << ": " << f;
    if (keepLayout) return;
    if (std::string f = LayoutFault(D); !f.empty()) o << "layout after " << name << ": " << f << "; ";
  };
  replay(*D.UndoList, false, before);
  if (D.RedoList->Count() != 1) {
    o << "the redo list holds " << D.RedoList->Count() << " steps; ";
    return o.str();
  }
  replay(*D.RedoList, true, after);
  return o.str();
}

// The items of a document, one a line, for failure reports.
inline std::string DescribeItems(TCustomRVData& D) {
  std::ostringstream o;
  for (Integer i = 0; i < D.ItemCount(); ++i) {
    TCustomRVItemInfo* item = D.GetItem(i);
    o << "  " << i << ": style " << item->StyleNo << " para " << item->ParaNo << (item->SameAsPrev() ? " same" : "")
      << (item->BR() ? " br" : "") << (item->PageBreakBefore() ? " page" : "") << (item->Checkpoint() ? " cp" : "")
      << " '";
    for (Char ch : item->ItemText) o << (ch < 0x80 ? char(ch) : '?');
    o << "'\n";
  }
  return o.str();
}
