// A note, sidenote or text box pasted as RVF with its source's styles into a cell opened for
// editing, one or two tables deep: its text must take the styles the paste mapped it to, as the
// same paste into the main document does. Style numbers are what the maps change, so only the
// look of the styles the text ends in tells (a fresh load of the result would read the same
// numbers again).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ClipboardBytes.h"
#include "Clipbrd.h"
#include "GuiApplication.h"
#include "Ole2.h"
#include "RVEdit.h"
#include "RVFontInfo.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVSidenote.h"
#include "RVTable.h"
#include "engine/editing/EditTestDocs.h"

namespace {

// How a text style and a paragraph style look; a number outside the sheet shows as such.
std::string FontLook(TRVStyle& Style, Integer No) {
  if (No < 0 || No >= Style.TextStyles()->Count()) return "text style " + std::to_string(No) + " missing";
  const TFontInfo* f = Style.TextStyles()->GetItem(No);
  std::ostringstream o;
  o << UnicodeToUTF8(f->FontName()) << " " << f->Size() << "pt colour " << f->Color()
    << (f->Style().Contains(fsBold) ? " bold" : "") << (f->Style().Contains(fsItalic) ? " italic" : "");
  return o.str();
}
std::string ParaLook(TRVStyle& Style, Integer No) {
  if (No < 0 || No >= Style.ParaStyles()->Count()) return "paragraph style " + std::to_string(No) + " missing";
  const TParaInfo* p = Style.ParaStyles()->GetItem(No);
  return "indent " + std::to_string(p->LeftIndent()) + " align " + std::to_string(p->Alignment());
}

// The look of a note: its mark, and each item of its document.
std::string NoteLook(TCustomRVNoteItemInfo& Note, TRVStyle& Style) {
  std::string look = "mark: " + (Note.AssociatedTextStyleNo() < 0 ? "none" : FontLook(Style, Note.AssociatedTextStyleNo()));
  TCustomRVData& doc = *Note.Document();
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCustomRVItemInfo* item = doc.GetItem(i);
    look += "; ";
    if (item->StyleNo >= 0)
      look += UnicodeToUTF8(doc.GetItemTextW(i)) + ": " + FontLook(Style, item->StyleNo);
    else
      look += "reference: " + FontLook(Style, item->AssociatedTextStyleNo());
    if (!item->SameAsPrev()) look += ", " + ParaLook(Style, item->ParaNo);
  }
  return look;
}

// The first note of the kind StyleNo in Doc or in the cells of its tables, at any depth.
TCustomRVNoteItemInfo* FindNote(TCustomRVData& Doc, Integer StyleNo) {
  for (Integer i = 0; i < Doc.ItemCount(); ++i) {
    TCustomRVItemInfo* item = Doc.GetItem(i);
    if (item->StyleNo == StyleNo) return dynamic_cast<TCustomRVNoteItemInfo*>(item);
    if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
      for (Integer r = 0; r < table->RowCount(); ++r)
        for (Integer c = 0; c < table->ColCount(); ++c)
          if (TRVTableCellData* cell = table->GetCells(r, c))
            if (TCustomRVNoteItemInfo* note = FindNote(*cell->GetRVData(), StyleNo)) return note;
  }
  return nullptr;
}

std::unique_ptr<TCustomRVNoteItemInfo> NewNote(Integer Kind, TCustomRVData& D, Integer TextStyleNo) {
  switch (Kind) {
    case -203: return std::make_unique<TRVFootnoteItemInfo>(&D, TextStyleNo, 1, false);
    case -204: return std::make_unique<TRVEndnoteItemInfo>(&D, TextStyleNo, 1, false);
    case -206: return std::make_unique<TRVSidenoteItemInfo>(&D, TextStyleNo, 1, false);
    default: return std::make_unique<TRVTextBoxItemInfo>(&D, TextStyleNo, 1, false);
  }
}

// The source: the default sheet with text style 3 made Times New Roman 14 red, and text style 6
// (Courier New 10 blue) and paragraph style 2 (indented) that a default sheet lacks. Its document:
// a paragraph ending in a note of the kind, marked in style 3, whose text is a centred paragraph
// in style 3 and an indented one in style 6 that ends in a note reference in style 6; InTable,
// that paragraph is in the cell of a table.
struct TSource {
  TSource(Integer Kind, bool InTable) {
    TFontInfo* red = Style.TextStyles()->GetItem(3);
    red->SetFontName(u"Times New Roman");
    red->SetSize(14);
    red->SetColor(clRed);
    red->SetStyle({});
    TFontInfo* blue = Style.TextStyles()->Add();
    blue->SetFontName(u"Courier New");
    blue->SetSize(10);
    blue->SetColor(clBlue);
    Style.ParaStyles()->Add()->SetLeftIndent(25);
    Ed.SetStyle(&Style);
    Ed.SetRVFOptions(Ed.RVFOptions() + rvfoSaveTextStyles + rvfoSaveParaStyles);
    TCustomRVData* d = Ed.RVData;
    std::unique_ptr<TRVTableItemInfo> table;
    if (InTable) {
      table = std::make_unique<TRVTableItemInfo>(1, 1, d);
      d = table->GetCells(0, 0);
      d->Clear();
    }
    d->AddNL(u"source", 0, 0);
    std::unique_ptr<TCustomRVNoteItemInfo> note = NewNote(Kind, *d, 3);
    TCustomRVData& text = *note->Document();
    text.AddNL(u"in red", 3, 1);
    text.AddNL(u"in blue", 6, 2);
    text.AddItem(u"", std::make_unique<TRVNoteReferenceItemInfo>(&text, 6));
    text.GetItem(text.ItemCount() - 1)->IncludeOption(rvioSameAsPrev);
    note->ParaNo = 0;
    note->IncludeOption(rvioSameAsPrev);
    Note = note.get();
    d->AddItem(u"", std::move(note));
    if (table) Ed.RVData->AddItem(u"", std::move(table));
    Ed.Format();
    TRVMemoryStream s;
    Ed.SaveRVFToStream(s, false);
    RVF.assign(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }
  TRVStyle Style;
  RUrozEzadEdit Ed{nullptr};
  TCustomRVNoteItemInfo* Note;
  std::string RVF;
};

// The target: a default sheet; "start", then a table whose cell holds "cell" and a table whose
// cell holds "inner". The paste goes after "start", "cell" or "inner" (Depth 0, 1, 2), the last
// two in the cell editors opened on those cells.
struct TTarget {
  TTarget(TRVFReaderStyleMode TextMode, TRVFReaderStyleMode ParaMode) {
    Ed.SetStyle(&Style);
    Ed.SetBounds(0, 0, 600, 400);
    Ed.HandleNeeded();
    Ed.SetRVFTextStylesReadMode(TextMode);
    Ed.SetRVFParaStylesReadMode(ParaMode);
    TCustomRVData& d = *Ed.RVData;
    d.AddNL(u"start", 0, 0);
    auto outer = std::make_unique<TRVTableItemInfo>(1, 1, &d);
    TRVTableCellData* cell = outer->GetCells(0, 0);
    cell->Clear();
    cell->AddNL(u"cell", 0, 0);
    auto inner = std::make_unique<TRVTableItemInfo>(1, 1, cell);
    inner->GetCells(0, 0)->Clear();
    inner->GetCells(0, 0)->AddNL(u"inner", 0, 0);
    Tables = {outer.get(), inner.get()};
    cell->AddItem(u"", std::move(inner));
    d.AddItem(u"", std::move(outer));
    Ed.Format();
  }
  ~TTarget() {
    Tables[0]->DestroyInplace(true);
    Application()->ProcessMessages();
  }
  // Pastes the RVF (through the clipboard, or inserted from a stream) at Depth; then closes the
  // editors. Whether the paste took it.
  bool Paste(int Depth, const std::string& RVF, bool ViaClipboard) {
    TCustomVazeVedaEdit* at = &Ed;
    if (Depth > 0) {
      Tables[Depth - 1]->EditCell(0, 0);
      at = Tables[Depth - 1]->FInplaceEditor;
      EXPECT_EQ(Ed.GetTopLevelEditor(), at);
    }
    const Integer end = at->RVData->GetOffsAfterItem(0);
    at->SetSelectionBounds(0, end, 0, end);
    bool ok;
    if (ViaClipboard) {
      const std::string bytes = LE32Bytes(uint32_t(RVF.size())) + RVF;
      ::Clipboard()->Open();
      ::Clipboard()->Clear();
      ::Clipboard()->SetAsHandle(RegisterClipboardFormat(u"VazeVeda Format"), RVGlobalFromBytes(bytes.data(), bytes.size()));
      ::Clipboard()->Close();
      ok = Ed.PasteRVF();
    } else {
      TRVMemoryStream s;
      s.WriteString(RVF);
      s.SetPosition(0);
      ok = Ed.InsertRVFFromStreamEd(s);
    }
    Tables[0]->DestroyInplace(true);
    Application()->ProcessMessages();
    return ok;
  }
  TRVStyle Style;
  RUrozEzadEdit Ed{nullptr};
  std::vector<TRVTableItemInfo*> Tables;
};

std::string ModeName(TRVFReaderStyleMode M) {
  switch (M) {
    case rvf_sIgnore: return "ignored";
    case rvf_sInsertMap: return "mapped";
    case rvf_sInsertMerge: return "merged";
  }
  return "";
}

// Every kind, alone or in a table's cell, every pair of style reading modes, by either way in:
// the note pasted into a cell one and two deep looks as the same paste into the main document
// makes it look, and, where the styles are merged, as it looks in the source.
TEST(NotesPastedIntoCells, TakeTheStylesTheirPasteMapsThemTo) {
  RVEnsureGuiApplication();
  const std::pair<Integer, const char*> kinds[] = {
      {-203, "footnote"}, {-204, "endnote"}, {-206, "sidenote"}, {-207, "text box"}};
  const TRVFReaderStyleMode modes[] = {rvf_sIgnore, rvf_sInsertMap, rvf_sInsertMerge};
  for (const auto& [kind, kindName] : kinds)
    for (bool inTable : {false, true}) {
      TSource source(kind, inTable);
      const std::string sourceLook = NoteLook(*source.Note, source.Style);
      for (TRVFReaderStyleMode textMode : modes)
        for (TRVFReaderStyleMode paraMode : modes)
          for (bool clipboard : {false, true}) {
            // The clipboard's paste ends in the same reading: taken once, with the styles merged.
            if (clipboard && (textMode != rvf_sInsertMerge || paraMode != rvf_sInsertMerge)) continue;
            const std::string name = std::string(kindName) + (inTable ? " in a table" : "") + ", text styles " +
                                     ModeName(textMode) + ", paragraph styles " + ModeName(paraMode) +
                                     (clipboard ? ", from the clipboard" : ", from a stream");
            SCOPED_TRACE(name);
            std::string mainLook;
            bool mainPasted = false;
            for (int depth = 0; depth <= 2; ++depth) {
              SCOPED_TRACE("in a cell " + std::to_string(depth) + " deep");
              TTarget target(textMode, paraMode);
              const bool pasted = target.Paste(depth, source.RVF, clipboard);
              TCustomRVNoteItemInfo* note = FindNote(*target.Ed.RVData, kind);
              const std::string look = note ? NoteLook(*note, target.Style) : "nothing pasted";
              if (depth == 0) {
                mainLook = look;
                mainPasted = pasted;
                if (textMode == rvf_sInsertMerge && paraMode == rvf_sInsertMerge) {
                  EXPECT_EQ(look, sourceLook);
                }
                continue;
              }
              EXPECT_EQ(pasted, mainPasted);
              EXPECT_EQ(look, mainLook);
            }
          }
    }
}

}  // namespace
