// Notes: numbering by kind, custom marks, RTF and DocX pieces, text, RVF of a note with its
// document (both forms, damaged and deeply nested ones), replacing a note's document with undo,
// note references and the note's formatting data.
#include <gtest/gtest.h>

#include "ListTestKinds.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVNote.h"
#include "RVHtmlSave.h"

namespace {

// A root document in an editor: it records the undo records notes give it.
class TEditRootData : public TMarkerRootData, public IRVEditingData {
 public:
  using TMarkerRootData::TMarkerRootData;
  bool HasUndoList() override { return UndoOn; }
  void AddModifyItemUndo(std::unique_ptr<TRVUndoItemNoInfo> Info) override { Undo.push_back(std::move(Info)); }
  void BeginModifyItemUndoSequence() override { ++Sequences; }
  void Change() override { ++Changes; }
  IRVVudizOderEzuvInterface* GetVudizOderEzuvInterface() override { return Host; }
  bool UndoOn = true;
  std::vector<std::unique_ptr<TRVUndoItemNoInfo>> Undo;
  int Sequences = 0, Changes = 0;
  IRVVudizOderEzuvInterface* Host = nullptr;
};

// A page-layout host that lists the notes it hears of.
class TNoteHost : public IRVVudizOderEzuvInterface {
 public:
  bool IsOnCopyAssigned() override { return false; }
  bool IsOnReadHyperlinkAssigned() override { return false; }
  bool IsOnWriteHyperlinkAssigned() override { return false; }
  bool IsOnReadMergeFieldAssigned() override { return false; }
  void AfterReadNote(TObject*, Integer ItemNo) override { Notes.push_back(ItemNo); }
  std::vector<Integer> Notes;
};

// The plain text of a document: its texts joined, paragraphs on lines of their own.
TRVUnicodeString PlainText(TCustomRVData* doc, TRVTextSavingData*) {
  TRVUnicodeString s;
  for (Integer i = 0; i < doc->ItemCount(); ++i) {
    if (i > 0 && doc->IsParaStart(i)) s += u"\r\n";
    TCustomRVItemInfo* item = doc->GetItem(i);
    s += item->StyleNo >= 0 ? doc->GetItemTextW(i) : item->AsText(doc, i, doc->GetItemTextW(i), nullptr);
  }
  return s;
}

class RVNoteTest : public testing::Test {
 protected:
  RVNoteTest() {
    PrepareListRoot(doc, props);
    AddTestList(style, {{rvlstDecimal, u"%0:s."}});
    doc.AddNL(u"Text", 0, 0);
  }
  template <class T>
  T* AddNote(TCustomRVData& d, const std::u16string& content = u"") {
    auto note = std::make_unique<T>(&d, 0, 1, false);
    T* raw = note.get();
    raw->ParaNo = -1;
    if (!content.empty()) raw->Document()->AddNL(content, 0, 0);
    d.AddItem(u"", std::move(note));
    return raw;
  }
  std::vector<std::u16string> NoteTexts() {
    std::vector<std::u16string> r;
    for (Integer i = 0; i < doc.ItemCount(); ++i)
      if (auto* n = dynamic_cast<TCustomRVNoteItemInfo*>(doc.GetItem(i))) r.push_back(n->Text());
    return r;
  }
  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TEditRootData doc{&style};
};

TEST_F(RVNoteTest, EachKindIsNumberedApartInItsStyleSheetsNumbering) {
  AddNote<TRVFootnoteItemInfo>(doc);
  AddNote<TRVEndnoteItemInfo>(doc);
  AddNote<TRVFootnoteItemInfo>(doc);
  AddNote<TRVEndnoteItemInfo>(doc);
  TRVFootnoteItemInfo* third = AddNote<TRVFootnoteItemInfo>(doc);
  EXPECT_EQ(NoteTexts(), (std::vector<std::u16string>{u"1", u"i", u"2", u"ii", u"3"}));
  EXPECT_EQ(third->SeqName, u"@footnote@");
  EXPECT_TRUE(third->GetBoolValue(rvbpIsNote));
  // The number type follows the style sheet at the next recount and cannot be set on a note.
  style.SetEndnoteNumbering(rvseqUpperAlpha);
  third->SetNumberType(rvseqUpperRoman);
  doc.Seqs->RecalcCounters(0, &style, true);
  EXPECT_EQ(NoteTexts(), (std::vector<std::u16string>{u"1", u"A", u"2", u"B", u"3"}));
  // The finding routines walk the sequence list by kind.
  EXPECT_EQ(RVGetFirstFootnoteInRVData(&doc, false)->Text(), u"1");
  TCustomRVNoteItemInfo* second = RVGetNextNoteOfClass(&doc, RVGetFirstFootnoteInRVData(&doc, false),
                                                       TRVFootnoteItemInfo::StaticClass(), false);
  third->Hidden = true;
  EXPECT_EQ(RVGetNextNoteOfClass(&doc, second, TRVFootnoteItemInfo::StaticClass(), false), nullptr);
  EXPECT_EQ(RVGetNextNoteOfClass(&doc, second, TRVFootnoteItemInfo::StaticClass(), true), third);
  EXPECT_EQ(RVGetFirstEndnoteInRVData(&doc, false)->Text(), u"A");
}

TEST_F(RVNoteTest, NumbersInsideANoteAreItsOwn) {
  TRVFootnoteItemInfo* outer = AddNote<TRVFootnoteItemInfo>(doc, u"inside");
  AddNote<TRVFootnoteItemInfo>(doc);
  TRVFootnoteItemInfo* inner = AddNote<TRVFootnoteItemInfo>(*outer->Document());
  EXPECT_EQ(inner->Text(), u"1");
  EXPECT_EQ(doc.Seqs->Count(), 2);
  EXPECT_EQ(outer->Document()->GetSeqList(false)->Count(), 1);
  EXPECT_EQ(outer->Document()->GetRVStyle(), &style);
  EXPECT_EQ(outer->Document()->GetNoteText(), u"1");
  EXPECT_EQ(outer->GetSubDocColor(), doc.GetColor());
}

TEST_F(RVNoteTest, CustomMarkInRTFAndDocX) {
  TRVFootnoteItemInfo* star = AddNote<TRVFootnoteItemInfo>(doc);
  TRVEndnoteItemInfo* end = AddNote<TRVEndnoteItemInfo>(doc);
  star->FormatString = u"*";
  doc.Seqs->RecalcCounters(0, &style, true);
  EXPECT_TRUE(star->HasCustomMark());
  EXPECT_EQ(star->Text(), u"*");
  EXPECT_EQ(star->GetRTFCode(&doc, rvrtfdtMain, false, "{DOC}"), "*{\\footnote{}{DOC}}");
  EXPECT_EQ(end->GetRTFCode(&doc, rvrtfdtMain, false, "{DOC}"), "\\chftn{\\footnote\\ftnalt {DOC}}");
  // A hidden note is hidden whole: the note group too, so that its text never shows.
  EXPECT_EQ(end->GetRTFCode(&doc, rvrtfdtMain, true, "D"), "{\\v\\chftn{\\footnote\\ftnalt D}}");
  EXPECT_EQ(end->GetRTFCode(&doc, rvrtfdtNote, false, "{DOC}"), "");
  EXPECT_EQ(star->GetOOXMLReference(1), "<w:footnoteReference w:customMarkFollows=\"1\" w:id=\"1\"/><w:t>*</w:t>");
  EXPECT_EQ(end->GetOOXMLReference(2), "<w:endnoteReference w:id=\"2\"/>");
  EXPECT_EQ(star->GetOOXMLNote(1, "<w:p/>"), "<w:footnote w:id=\"1\"><w:p/></w:footnote>");
  // A footnote inside a text box is left out; an endnote there is written.
  EXPECT_FALSE(star->CanSaveOOXML(true, rvdocxpMain));
  EXPECT_FALSE(star->CanSaveOOXML(false, rvdocxpFootnotes));
  EXPECT_TRUE(star->CanSaveOOXML(false, rvdocxpFooterEven));
  EXPECT_TRUE(end->CanSaveOOXML(true, rvdocxpMain));
  EXPECT_EQ(end->GetHTMLAnchorName(), "_endnote1");
}

TEST_F(RVNoteTest, NotesAsText) {
  TRVFootnoteItemInfo* foot = AddNote<TRVFootnoteItemInfo>(doc, u"see here");
  AddNote<TRVEndnoteItemInfo>(doc);
  TRVEndnoteItemInfo* second = AddNote<TRVEndnoteItemInfo>(doc);
  EXPECT_EQ(second->AsText(&doc, 3, u"", nullptr), u"[ii]");
  RVNoteDocumentTextHook = PlainText;
  EXPECT_EQ(foot->AsText(&doc, 1, u"", nullptr), u" [see here]");
  RVTextSavingTextOnlyHook = [](TRVTextSavingData*) { return true; };
  auto* anySavingData = reinterpret_cast<TRVTextSavingData*>(&doc);
  EXPECT_EQ(foot->AsText(&doc, 1, u"", anySavingData), u"");
  EXPECT_EQ(second->AsText(&doc, 3, u"", anySavingData), u"");
  RVTextSavingTextOnlyHook = nullptr;
  RVNoteDocumentTextHook = nullptr;
}

TEST_F(RVNoteTest, FootnoteHoldingAListRoundTripsThroughRVF) {
  TRVFootnoteItemInfo* note = AddNote<TRVFootnoteItemInfo>(doc);
  AddTestListPara(*note->Document(), 0, 0, false, 1, u"first");
  AddTestListPara(*note->Document(), 0, 0, false, 1, u"second");
  note->FormatString = u"(%s)";
  doc.AddNL(u"after", 0, -1);
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    if (binary)
      props.RVFOptions.Include(rvfoSaveBinary);
    else
      props.RVFOptions.Exclude(rvfoSaveBinary);
    TRVMemoryStream ms;
    ASSERT_TRUE(doc.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true));
    TEditRootData copy(&style);
    copy.RootProps = &props;
    copy.FFlags = {rvflRoot};
    ms.SetPosition(0);
    TColor color = clNone;
    ASSERT_TRUE(copy.LoadRVFFromStream(ms, color, nullptr, nullptr));
    ASSERT_EQ(copy.ItemCount(), 3);
    auto* read = dynamic_cast<TRVFootnoteItemInfo*>(copy.GetItem(1));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->FormatString, u"(%s)");
    EXPECT_EQ(read->Text(), u"(1)");
    EXPECT_EQ(copy.GetItemTextW(2), u"after");
    TRVNoteData* nd = read->Document();
    ASSERT_EQ(nd->ItemCount(), 4);
    EXPECT_EQ(nd->GetItemTextW(3), u"second");
    EXPECT_EQ(nd->MainRVData, &copy);
    ASSERT_NE(nd->GetMarkers(false), nullptr);
    EXPECT_EQ(nd->GetMarkers(false)->GetMarker(1)->DisplayString, u"2.");
  }
}

TEST_F(RVNoteTest, DamagedAndDeeplyNestedNotesFailTheRead) {
  // A footnote record written by hand: an empty document reads; one that is not hexadecimal fails.
  const std::string record = "-8 1 3 2\r\n-203 8 0 0 0 0 0\r\n0\r\n0\r\n0\r\nno-protect\r\n0\r\n1\r\n0\r\n";
  TColor color = clNone;
  for (auto [docLine, ok] : {std::pair<const char*, bool>{"", true}, {"ZZ", false}, {"41", false}}) {
    SCOPED_TRACE(docLine);
    TRVMemoryStream in;
    in.WriteString(record + docLine + "\r\n");
    in.SetPosition(0);
    TMarkerRootData target(&style);
    target.FFlags = {rvflRoot};
    EXPECT_EQ(target.LoadRVFFromStream(in, color, nullptr, nullptr), ok);
    if (ok) {
      ASSERT_EQ(target.ItemCount(), 1);
      EXPECT_EQ(static_cast<TRVFootnoteItemInfo*>(target.GetItem(0))->Document()->ItemCount(), 0);
    }
  }
  // The writer's record of such a note: after the resolution block, the header with 8 lines plus
  // the label's spacing line, the label's four lines, restart, start, the empty name, the
  // spacing line and the empty document.
  TMarkerRootData written(&style);
  written.RootProps = &props;
  written.FFlags = {rvflRoot};
  auto empty = std::make_unique<TRVFootnoteItemInfo>(&written, 0, 1, false);
  empty->ParaNo = 0;
  written.AddItem(u"", std::move(empty));
  TRVMemoryStream out;
  ASSERT_TRUE(written.SaveRVFToStream(out, false, clNone, nullptr, nullptr, true));
  EXPECT_EQ(StreamBytes(out),
            "-8 1 3 2\r\n-9 1 0 0 0 0 13\r\n96\r\n-203 9 0 0 0 0 0\r\n0\r\n0\r\n0\r\nno-protect\r\n0\r\n1\r\n\r\n"
            "spacing=0\r\n\r\n");
  // Notes inside notes beyond the bound (binary: text RVF doubles at every level).
  props.RVFOptions.Include(rvfoSaveBinary);
  TCustomRVData* d = &doc;
  for (int i = 0; i < 20; ++i) d = AddNote<TRVFootnoteItemInfo>(*d)->Document();
  d->AddNL(u"deep", 0, 0);
  TRVMemoryStream ms;
  ASSERT_TRUE(doc.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true));
  ms.SetPosition(0);
  TMarkerRootData deep(&style);
  deep.FFlags = {rvflRoot};
  EXPECT_FALSE(deep.LoadRVFFromStream(ms, color, nullptr, nullptr));
  // Ten levels are read whole.
  doc.Clear();
  d = &doc;
  for (int i = 0; i < 10; ++i) d = AddNote<TRVFootnoteItemInfo>(*d)->Document();
  TRVMemoryStream ten;
  ASSERT_TRUE(doc.SaveRVFToStream(ten, false, clNone, nullptr, nullptr, true));
  ten.SetPosition(0);
  TMarkerRootData tenRead(&style);
  tenRead.FFlags = {rvflRoot};
  EXPECT_TRUE(tenRead.LoadRVFFromStream(ten, color, nullptr, nullptr));
}

TEST_F(RVNoteTest, ReplaceDocumentThenUndoAndRedo) {
  TRVFootnoteItemInfo* note = AddNote<TRVFootnoteItemInfo>(doc, u"old text");
  TRVFootnoteItemInfo* source = AddNote<TRVFootnoteItemInfo>(doc, u"new text");
  TRVMemoryStream fresh;
  ASSERT_TRUE(source->Document()->SaveRVFToStream(fresh, false));
  TNoteHost host;
  doc.Host = &host;
  note->ReplaceDocumentEd(&fresh);
  doc.Host = nullptr;
  EXPECT_EQ(host.Notes, std::vector<Integer>{1});  // the host hears of the changed note
  EXPECT_EQ(note->Document()->GetItemTextW(0), u"new text");
  EXPECT_EQ(doc.Sequences, 1);
  EXPECT_EQ(doc.Changes, 1);
  ASSERT_EQ(doc.Undo.size(), 1u);
  EXPECT_EQ(doc.Undo[0]->ItemNo, 1);
  EXPECT_TRUE(doc.Undo[0]->RequiresRepagination(&doc));
  // The record keeps the items only, and the options are as they were.
  EXPECT_EQ(props.RVFOptions, TRVFOptions());

  doc.Undo[0]->Undo(&doc);
  ASSERT_EQ(note->Document()->ItemCount(), 1);
  EXPECT_EQ(note->Document()->GetItemTextW(0), u"old text");
  // Undoing records the redo step through the same routine.
  ASSERT_EQ(doc.Undo.size(), 2u);
  doc.Undo[1]->Undo(&doc);
  EXPECT_EQ(note->Document()->GetItemTextW(0), u"new text");

  // Without an undo list nothing is recorded; a missing stream empties the note.
  doc.UndoOn = false;
  note->ReplaceDocument(nullptr, -1);
  EXPECT_EQ(note->Document()->ItemCount(), 0);
  EXPECT_EQ(doc.Undo.size(), 3u);
  // The record's item must be a note.
  doc.Undo[0]->ItemNo = 0;
  EXPECT_THROW(doc.Undo[0]->Undo(&doc), EInvalidCast);
}

// A note shown as a sidenote, whose number text holds RTF's special characters.
class TSideLikeNote : public TRVFootnoteItemInfo {
 public:
  using TRVFootnoteItemInfo::TRVFootnoteItemInfo;
  Integer GetSubDocRTFDocType() const override { return rvrtfdtSidenote; }
  TRVUnicodeString GetNoteText() override { return u"a}{\\b"; }
};

TEST_F(RVNoteTest, NoteReferencesFollowTheirNote) {
  TRVFootnoteItemInfo* first = AddNote<TRVFootnoteItemInfo>(doc);
  TRVFootnoteItemInfo* note = AddNote<TRVFootnoteItemInfo>(doc);
  auto ref = std::make_unique<TRVNoteReferenceItemInfo>(note->Document());
  TRVNoteReferenceItemInfo* r = ref.get();
  ref->ParaNo = 0;
  note->Document()->AddItem(u"", std::move(ref));
  EXPECT_EQ(r->Text(), u"2");
  EXPECT_EQ(r->GetOwnerNote(), note);
  EXPECT_EQ(r->AsText(note->Document(), 0, u"", nullptr), u"2");
  EXPECT_EQ(r->GetRTFCode(note->Document(), rvrtfdtNote, false), "\\chftn ");
  EXPECT_EQ(r->GetRTFCode(note->Document(), rvrtfdtNote, true), "{\\v\\chftn}");
  EXPECT_EQ(r->GetRTFCode(note->Document(), rvrtfdtMain, false), "");
  TRVMemoryStream docx;
  r->SaveOOXML(docx, note->Document(), 0, nullptr, false);
  EXPECT_EQ(StreamBytes(docx), "<w:footnoteRef/>");
  // Renumbered: the reference follows through the note's document.
  doc.DeleteItems(doc.GetItemNo(first), 1);
  EXPECT_EQ(note->Document()->GetNoteText(), u"1");
  TRVMemoryStream html;
  TRVHTMLSavingData saving;
  r->SaveToHTML(html, note->Document(), 0, u"", &saving);
  EXPECT_EQ(r->Text(), u"1");

  // In a sidenote's document: a REF field whose text is escaped.
  auto side = std::make_unique<TSideLikeNote>(&doc, 0, 1, false);
  TSideLikeNote* s = side.get();
  side->ParaNo = -1;
  doc.AddItem(u"", std::move(side));
  auto sref = std::make_unique<TRVNoteReferenceItemInfo>(s->Document());
  TRVNoteReferenceItemInfo* sr = sref.get();
  sref->ParaNo = 0;
  s->Document()->AddItem(u"", std::move(sref));
  std::string index = std::to_string(s->GetIndexInList(doc.Seqs.get()));
  EXPECT_EQ(sr->GetRTFCode(s->Document(), rvrtfdtSidenote, false),
            "{\\field{\\*\\fldinst REF _sidenote" + index + "}{\\fldrslt a\\}\\{\\\\b}}");
  TRVMemoryStream sdocx;
  sr->SaveOOXMLBeforeRun(sdocx, s->Document(), 0, nullptr, false);
  sr->SaveOOXML(sdocx, s->Document(), 0, nullptr, false);
  sr->SaveOOXMLAfterRun(sdocx, s->Document(), 0, nullptr, false);
  EXPECT_EQ(StreamBytes(sdocx), "<w:fldSimple w:instr=\" REF _sidenote" + index + "\"><w:t>a}{\\b</w:t></w:fldSimple>");
}

// Formatting data that keeps two numbers.
class TTestFormatting : public TRVNoteFormattingData {
 public:
  Integer GetDataClassId() const override { return 7; }
  Integer A = 0, B = 0;

 protected:
  void SaveFields(TStream& s) override {
    s.WriteBuffer(&A, 4);
    s.WriteBuffer(&B, 4);
  }
  void LoadFields(TStream& s) override {
    s.ReadBuffer(&A, 4);
    s.ReadBuffer(&B, 4);
  }
};

TEST_F(RVNoteTest, FormattingDataKeepsOnlyItsFields) {
  TRVFootnoteItemInfo* note = AddNote<TRVFootnoteItemInfo>(doc);
  TRVMemoryStream none;
  note->SaveFormattingToStream(none);
  TRVMemoryStream label;
  note->TRVLabelItemInfo::SaveFormattingToStream(label);
  EXPECT_EQ(StreamBytes(none), StreamBytes(label) + std::string(4, '\0'));
  auto data = std::make_unique<TTestFormatting>();
  data->A = 3;
  data->B = 4;
  note->SRVFormattingData = std::move(data);
  TRVMemoryStream with;
  note->SaveFormattingToStream(with);
  EXPECT_EQ(StreamBytes(with), StreamBytes(label) + std::string("\x07\0\0\0\x03\0\0\0\x04\0\0\0", 12));
  // Reading data of a kind nobody can make is refused (the caller has read the leading -1).
  with.SetPosition(4);
  EXPECT_THROW(note->LoadFormattingFromStream(with), EReadError);
  none.SetPosition(4);
  note->LoadFormattingFromStream(none);
  EXPECT_EQ(note->SRVFormattingData, nullptr);
}

}  // namespace
