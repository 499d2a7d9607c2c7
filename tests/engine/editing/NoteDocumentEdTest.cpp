// A note's or box's content replaced through the editor that holds it: one undo step that gives
// the former content back, byte for byte, and a redo that gives the new one; the editor counts as
// modified and raises its change event; the document saves and reloads with what is shown.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "EditTestDocs.h"
#include "EditorTestFixture.h"
#include "RVNote.h"
#include "RVSidenote.h"

namespace {

class NoteDocumentEdTest : public EditorOnFormTest {
 protected:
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
  MakeEditor();
  for (const bool inCell : {false, true}) {
    // The note in the document of an active cell editor: the step is that editor's.
    if (inCell) MakeCellEditor();
    for (const TKind& kind : kinds) {
      SCOPED_TRACE(std::string(kind.Name) + (inCell ? " in a cell editor" : ""));
      TTestEditor* editor = inCell ? Cell : E;
      TRVEditRVData& data = *editor->EditData();
      data.Clear();
      data.AddNL(u"Text", 0, 0);
      std::unique_ptr<TCustomRVNoteItemInfo> made = kind.Make(&data);
      TCustomRVNoteItemInfo* note = made.get();
      note->ParaNo = -1;
      note->Document()->AddNL(u"old text", 0, 0);
      data.AddItem(u"", std::move(made));
      editor->Format();
      const std::string oldBytes = Bytes(note);

      // Typing first: the replacement must be a step of its own after it.
      editor->SetSelectionBounds(0, 5, 0, 5);
      data.InsertTextTyping(u" typed");
      ASSERT_EQ(data.GetItemTextW(0), u"Text typed");
      editor->SetModified(false);
      Integer changes = 0;
      editor->FOnChange = [&](TObject*) { ++changes; };

      auto fresh = std::make_unique<TRVFootnoteItemInfo>(&data, 0, 1, false);
      fresh->Document()->AddNL(u"replaced", 0, 0);
      TRVMemoryStream source;
      ASSERT_TRUE(fresh->Document()->SaveRVFToStream(source, false));
      fresh.reset();
      note->ReplaceDocumentEd(&source);
      const std::string newBytes = Bytes(note);
      EXPECT_EQ(Text(note), u"replaced");
      EXPECT_TRUE(editor->Modified());
      EXPECT_EQ(changes, 1);
      EXPECT_EQ(editor->UndoAction(), rvutModifyItem);

      editor->Undo();
      EXPECT_EQ(Text(note), u"old text");
      EXPECT_EQ(Bytes(note), oldBytes);
      EXPECT_EQ(data.GetItemTextW(0), u"Text typed");  // the typing is still there
      EXPECT_EQ(editor->RedoAction(), rvutModifyItem);
      editor->Redo();
      EXPECT_EQ(Text(note), u"replaced");
      EXPECT_EQ(Bytes(note), newBytes);
      editor->Undo();
      editor->Undo();
      EXPECT_EQ(data.GetItemTextW(0), u"Text");
      EXPECT_EQ(Text(note), u"old text");
      editor->Redo();
      editor->Redo();
      EXPECT_EQ(Text(note), u"replaced");

      // Saved and read back, the note holds what it shows.
      TRVMemoryStream saved;
      ASSERT_TRUE(editor->SaveRVFToStream(saved, false));
      saved.SetPosition(0);
      TTestEditor reader(nullptr);
      reader.SetStyle(&Style);
      ASSERT_TRUE(reader.LoadRVFFromStream(saved));
      ASSERT_EQ(reader.RVData->ItemCount(), 2);
      auto* read = dynamic_cast<TCustomRVNoteItemInfo*>(reader.RVData->GetItem(1));
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->StyleNo, note->StyleNo);
      EXPECT_EQ(Text(read), u"replaced");
      editor->FOnChange = nullptr;
    }
  }
}

}  // namespace
