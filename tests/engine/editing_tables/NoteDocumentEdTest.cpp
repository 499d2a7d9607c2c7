// A note's or box's content replaced through the editor that holds it: one undo step that gives
// the former content back, byte for byte, and a redo that gives the new one; the editor counts as
// modified and raises its change event; the document saves and reloads with what is shown. The
// note stands in the document, in the document of an open cell editor, and in a cell whose editor
// is closed, one and two tables deep (the cell's editing starts, and the step is the editor's).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVNote.h"
#include "RVSidenote.h"
#include "RVStyle.h"
#include "RVTable.h"

namespace {

enum class TPlace { Document, OpenCell, ClosedCell, NestedClosedCell };

class NoteDocumentEdTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 600, 400);
    E = new RUrozEzadEdit(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(10, 10, 400, 300);
    E->SetStyle(&Style);
    Form->Show();
    E->HandleNeeded();
  }
  void TearDown() override {
    Form.reset();
    Application()->ProcessMessages();
  }
  // The note's content as RVF bytes, as the editor's own records keep it: the items only.
  static std::string Bytes(TCustomRVNoteItemInfo* Note) {
    TRVMemoryStream s;
    Note->Document()->SaveRVFToStream(s, false);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }
  static TRVUnicodeString Text(TCustomRVNoteItemInfo* Note) {
    TRVUnicodeString t;
    for (Integer i = 0; i < Note->Document()->ItemCount(); ++i) t += Note->Document()->GetItemTextW(i);
    return t;
  }
  // The first note of a document, in the cells of its tables too.
  static TCustomRVNoteItemInfo* FindNote(TCustomRVData* Data) {
    for (Integer i = 0; i < Data->ItemCount(); ++i) {
      if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(Data->GetItem(i))) return note;
      if (auto* table = dynamic_cast<TRVTableItemInfo*>(Data->GetItem(i)))
        for (Integer r = 0; r < table->RowCount(); ++r)
          for (Integer c = 0; c < table->ColCount(); ++c)
            if (TRVTableCellData* cell = table->GetCells(r, c))
              if (TCustomRVNoteItemInfo* note = FindNote(cell->GetRVData())) return note;
    }
    return nullptr;
  }
  // Undo and redo of the editor, with the steps that a cell editor is handed replayed from its
  // messages.
  void Undo() {
    E->DoUndo(false);
    Application()->ProcessMessages();
  }
  void Redo() {
    E->DoRedo(false);
    Application()->ProcessMessages();
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzadEdit* E = nullptr;
};

TEST_F(NoteDocumentEdTest, ReplacedContentIsOneStepOfItsEditor) {
  struct TKind {
    const char* Name;
    std::function<std::unique_ptr<TCustomRVNoteItemInfo>(TCustomRVData*)> Make;
  };
  const TKind kinds[] = {
      {"footnote", [](TCustomRVData* d) { return std::make_unique<TRVFootnoteItemInfo>(d, 0, 1, false); }},
      {"endnote", [](TCustomRVData* d) { return std::make_unique<TRVEndnoteItemInfo>(d, 0, 1, false); }},
      {"sidenote", [](TCustomRVData* d) { return std::make_unique<TRVSidenoteItemInfo>(d, 0, 1, false); }},
      {"text box", [](TCustomRVData* d) { return std::make_unique<TRVTextBoxItemInfo>(d, 0, 1, false); }},
  };
  const struct {
    const char* Name;
    TPlace Place;
  } places[] = {
      {"in the document", TPlace::Document},
      {"in an open cell editor", TPlace::OpenCell},
      {"in a closed cell", TPlace::ClosedCell},
      {"in a closed cell of a nested table", TPlace::NestedClosedCell},
  };
  for (const auto& place : places)
    for (const TKind& kind : kinds) {
      SCOPED_TRACE(std::string(kind.Name) + " " + place.Name);
      E->Clear();
      TCustomRVData& doc = *E->RVData;
      doc.AddNL(u"Text", 0, 0);
      // The note after "cell" in the table's cell (the nested table's), or after "Text".
      TCustomRVData* holder = &doc;
      std::unique_ptr<TRVTableItemInfo> outer;
      TRVTableItemInfo* table = nullptr;
      if (place.Place != TPlace::Document) {
        outer = std::make_unique<TRVTableItemInfo>(1, 1, &doc);
        table = outer.get();
        holder = outer->GetCells(0, 0);
        holder->Clear();
        if (place.Place == TPlace::NestedClosedCell) {
          auto inner = std::make_unique<TRVTableItemInfo>(1, 1, holder);
          TCustomRVData* innerCell = inner->GetCells(0, 0);
          holder->AddItem(u"", std::move(inner));
          holder = innerCell;
          holder->Clear();
        }
        holder->AddNL(u"cell", 0, 0);
      }
      std::unique_ptr<TCustomRVNoteItemInfo> made = kind.Make(holder);
      TCustomRVNoteItemInfo* note = made.get();
      note->ParaNo = -1;
      note->Document()->AddNL(u"old text", 0, 0);
      holder->AddItem(u"", std::move(made));
      if (outer) doc.AddItem(u"", std::move(outer));
      E->Format();
      const std::string oldBytes = Bytes(note);

      // Typing first, in the document that holds the note or in the editor's own: the
      // replacement must be a step of its own after it.
      TCustomVazeVedaEdit* typist = E;
      if (place.Place == TPlace::OpenCell) {
        table->EditCell(0, 0);
        typist = E->InplaceEditEditor();
        ASSERT_NE(typist, nullptr);
      }
      TRVEditRVData& typed = *typist->EditData();
      const TRVUnicodeString typedText = typist == E ? u"Text typed" : u"cell typed";
      typist->SetSelectionBounds(0, 5, 0, 5);
      typed.InsertTextTyping(u" typed");
      ASSERT_EQ(typed.GetItemTextW(0), typedText);
      E->SetModified(false);
      Integer changes = 0;
      E->FOnChange = [&](TObject*) { ++changes; };

      auto fresh = std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false);
      fresh->Document()->AddNL(u"replaced", 0, 0);
      TRVMemoryStream source;
      ASSERT_TRUE(fresh->Document()->SaveRVFToStream(source, false));
      fresh.reset();
      note->ReplaceDocumentEd(&source);
      const std::string newBytes = Bytes(note);
      EXPECT_EQ(Text(note), u"replaced");
      EXPECT_TRUE(E->Modified());
      EXPECT_EQ(changes, 1);
      EXPECT_EQ(E->UndoAction(), rvutModifyItem);
      // A closed cell's editing started for it.
      if (table) {
        EXPECT_NE(E->InplaceEditEditor(), nullptr);
      }

      Undo();
      EXPECT_EQ(Text(note), u"old text");
      EXPECT_EQ(Bytes(note), oldBytes);
      EXPECT_EQ(typed.GetItemTextW(0), typedText);  // the typing is still there
      EXPECT_EQ(E->RedoAction(), rvutModifyItem);
      Redo();
      EXPECT_EQ(Text(note), u"replaced");
      EXPECT_EQ(Bytes(note), newBytes);
      Undo();
      Undo();
      EXPECT_EQ(Text(note), u"old text");
      Redo();
      Redo();
      EXPECT_EQ(Text(note), u"replaced");
      EXPECT_EQ(FindNote(E->RVData), note);

      // Saved and read back, the note holds what it shows.
      TRVMemoryStream saved;
      ASSERT_TRUE(E->SaveRVFToStream(saved, false));
      saved.SetPosition(0);
      RUrozEzadEdit reader(nullptr);
      reader.SetStyle(&Style);
      ASSERT_TRUE(reader.LoadRVFFromStream(saved));
      TCustomRVNoteItemInfo* read = FindNote(reader.RVData);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->StyleNo, note->StyleNo);
      EXPECT_EQ(Text(read), u"replaced");
      E->FOnChange = nullptr;
    }
}

// A footnote inside a text box or a sidenote: the box's document records no step of its own, so
// replacing the footnote's text is one step of the editor over the box's whole content, in the
// document and in a closed cell, and its undo gives back the document's bytes.
TEST_F(NoteDocumentEdTest, ANoteInsideABoxIsOneStepOfTheEditor) {
  auto documentBytes = [&] {
    TRVMemoryStream s;
    EXPECT_TRUE(E->SaveRVFToStream(s, false));
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  };
  auto innerNote = [&] {
    TCustomRVNoteItemInfo* box = FindNote(E->RVData);
    return box ? FindNote(box->Document()) : nullptr;
  };
  for (const bool sidenote : {false, true})
    for (const bool inCell : {false, true}) {
      SCOPED_TRACE(std::string(sidenote ? "sidenote" : "text box") + (inCell ? " in a closed cell" : ""));
      E->Clear();
      TCustomRVData& doc = *E->RVData;
      doc.AddNL(u"Text", 0, 0);
      TCustomRVData* holder = &doc;
      std::unique_ptr<TRVTableItemInfo> table;
      if (inCell) {
        table = std::make_unique<TRVTableItemInfo>(1, 1, &doc);
        holder = table->GetCells(0, 0);
        holder->Clear();
        holder->AddNL(u"cell", 0, 0);
      }
      std::unique_ptr<TCustomRVNoteItemInfo> box;
      if (sidenote)
        box = std::make_unique<TRVSidenoteItemInfo>(holder, 0, 1, false);
      else
        box = std::make_unique<TRVTextBoxItemInfo>(holder, 0, 1, false);
      box->ParaNo = -1;
      box->Document()->AddNL(u"box ", 0, 0);
      auto inner = std::make_unique<TRVFootnoteItemInfo>(box->Document(), 0, 1, false);
      inner->ParaNo = -1;
      inner->Document()->AddNL(u"old text", 0, 0);
      box->Document()->AddItem(u"", std::move(inner));
      holder->AddItem(u"", std::move(box));
      if (table) doc.AddItem(u"", std::move(table));
      E->Format();
      const std::string before = documentBytes();
      E->SetModified(false);
      const Integer steps = E->EditData()->UndoList->Count();

      auto fresh = std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false);
      fresh->Document()->AddNL(u"replaced", 0, 0);
      TRVMemoryStream source;
      ASSERT_TRUE(fresh->Document()->SaveRVFToStream(source, false));
      fresh.reset();
      ASSERT_NE(innerNote(), nullptr);
      innerNote()->ReplaceDocumentEd(&source);
      ASSERT_NE(innerNote(), nullptr);
      EXPECT_EQ(Text(innerNote()), u"replaced");
      EXPECT_TRUE(E->Modified());
      EXPECT_EQ(E->UndoAction(), rvutModifyItem);
      const std::string after = documentBytes();
      EXPECT_NE(after, before);

      Undo();
      EXPECT_EQ(documentBytes(), before);
      EXPECT_EQ(Text(innerNote()), u"old text");
      Redo();
      EXPECT_EQ(documentBytes(), after);
      Undo();
      EXPECT_EQ(E->EditData()->UndoList->Count(), steps);
    }
}

}  // namespace
