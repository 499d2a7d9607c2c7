// Footnotes and endnotes of an RTF read: the reference mark in the text, the note item that
// takes the reference's place, its own document read as a sub-document, and the endnote that
// replaces a footnote marked as an endnote.
#include "CRVData.h"
#include "RVItem.h"
#include "RVNote.h"
#include "RVRTFImport.h"

namespace {

// The code units of the last whole character of s (a surrogate pair is one character).
size_t RVRTFNotesLastCharLen(const TRVUnicodeString& s) {
  if (s.size() >= 2 && s[s.size() - 1] >= 0xDC00 && s[s.size() - 1] <= 0xDFFF && s[s.size() - 2] >= 0xD800 &&
      s[s.size() - 2] <= 0xDBFF)
    return 2;
  return s.empty() ? 0 : 1;
}

}  // namespace

Integer TRVRTFImport::LastItemIndexOf(TCustomRVData* Data) const {
  if (Data == RVData) return FirstTime ? -1 : InsertPoint - 1;
  return Data->ItemCount() - 1;
}

bool TRVRTFImport::NoteRefStillThere() const {
  // Only a reference of the document being read stands "just before" a note; one left in another
  // document (a table cell since moved or freed) is not looked at.
  return LastNoteRefIndex >= 0 && LastNoteRefData && LastNoteRefData == CurrentRVData &&
         LastNoteRefIndex < LastNoteRefData->ItemCount() && LastNoteRefData->GetItem(LastNoteRefIndex) == LastNoteRef;
}

// Places Note like a reference mark would be; true when it stands as the last item of the
// current document afterwards.
bool TRVRTFImport::InsertNoteAsNewItem(std::unique_ptr<TCustomRVItemInfo> Note, TRVRTFPosition Position) {
  if (Props.LineBreaksAsParagraphs() && Position == rtf_ts_NewLine) Position = rtf_ts_NewPara;
  Note->ParaNo = ParaNoForPosition(Position);
  TCustomRVItemInfo* raw = Note.get();
  TCustomRVData* doc = CurrentRVData;
  InsertLabelItem(std::move(Note), Position);
  const Integer index = LastItemIndexOf(doc);
  return index >= 0 && index < doc->ItemCount() && doc->GetItem(index) == raw;
}

void TRVRTFImport::InsertNoteReference(TRVRTFPosition Position) {
  if (Props.LineBreaksAsParagraphs() && Position == rtf_ts_NewLine) Position = rtf_ts_NewPara;
  const Integer paraNo = ParaNoForPosition(Position);
  if (NoteCharTextStyleNo < 0) NoteCharTextStyleNo = FindOrAddTextStyle(true, paraNo);
  auto item = std::make_unique<TRVNoteReferenceItemInfo>(CurrentRVData, NoteCharTextStyleNo);
  NoteCharTextStyleNo = -1;
  item->ParaNo = paraNo;
  TCustomRVItemInfo* raw = item.get();
  TCustomRVData* doc = CurrentRVData;
  InsertLabelItem(std::move(item), Position);
  const Integer index = LastItemIndexOf(doc);
  LastNoteRefIndex = -1;
  if (index >= 0 && index < doc->ItemCount() && doc->GetItem(index) == raw) {
    LastNoteRefIndex = index;
    LastNoteRefData = doc;
    LastNoteRef = raw;
  }
}

// Puts Note in place of the item at index of doc (checked by the caller), which is freed.
void TRVRTFImport::ReplaceNoteItem(TCustomRVData* doc, Integer index, std::unique_ptr<TCustomRVItemInfo> Note) {
  TCustomRVItemInfo* raw = Note.get();
  TRVUnicodeString text = doc->GetItemTextW(index);
  raw->ItemText = text;
  raw->BeforeLoading(rvlfRTF);
  doc->FreeItem(index, false);
  raw->Inserting(doc, text, true);
  doc->Items()->SetObject(index, raw);
  Note.release();
  raw->ItemText = text;
  doc->DoOnAddSpecialItem(raw, index);
  raw->Inserted(doc, index);
  LastNoteRef = raw;
}

void TRVRTFImport::ReaderNote(TRVRTFNoteEventType What, TRVRTFPosition Position) {
  switch (What) {
    case rtf_ne_Character:
      InsertNoteReference(Position);
      break;
    case rtf_ne_Start: {
      TRVUnicodeString customMark;
      if (!NoteRefStillThere()) {
        // No reference mark just before: the preceding character is the note's mark.
        const Integer prev = LastItemIndexOf(CurrentRVData);
        if (prev >= 0 && prev < CurrentRVData->ItemCount() && CurrentRVData->GetItemStyle(prev) >= 0) {
          TRVUnicodeString s = CurrentRVData->GetItemTextW(prev);
          const size_t len = RVRTFNotesLastCharLen(s);
          if (len > 0 && s.size() > len) {
            customMark = s.substr(s.size() - len);
            s.erase(s.size() - len);
            CurrentRVData->SetItemTextW(prev, s);
            NoteCharTextStyleNo = CurrentRVData->GetItemStyle(prev);
          }
        }
        InsertNoteReference(Position);
      }
      std::unique_ptr<TSubDataInfo> entry = std::make_unique<TSubDataInfo>();
      entry->PrevRVData = CurrentRVData;
      entry->RTFParaStyleTemplate = FRTFParaStyleTemplate;
      entry->ParaStyleTemplate = FParaStyleTemplate;
      entry->ParentRow = CurrentRow;
      entry->ParentCol = CurrentCol;
      entry->LastMarkerIndex = LastMarkerIndex;
      TCustomRVData* noteData = nullptr;
      if (NoteRefStillThere()) {
        TCustomRVItemInfo* ref = LastNoteRef;
        auto note = std::make_unique<TRVFootnoteItemInfo>(LastNoteRefData, 0, 1, false);
        note->Assign(ref);
        if (!customMark.empty()) note->FormatString = customMark;
        note->SetTag(ref->Tag());
        noteData = note->Document();
        ReplaceNoteItem(LastNoteRefData, LastNoteRefIndex, std::move(note));
      } else {
        // The reference did not stay where it was put: the note goes in as an item of its own,
        // so that its text is not lost.
        if (NoteCharTextStyleNo < 0) NoteCharTextStyleNo = FindOrAddTextStyle(true, ParaNoForPosition(Position));
        auto note = std::make_unique<TRVFootnoteItemInfo>(CurrentRVData, NoteCharTextStyleNo, 1, false);
        NoteCharTextStyleNo = -1;
        if (!customMark.empty()) note->FormatString = customMark;
        TCustomRVData* data = note->Document();
        if (InsertNoteAsNewItem(std::move(note), Position)) noteData = data;
      }
      entry->NoteData = noteData;
      TSubDataInfo* pushed = entry.get();
      SubDataList.push_back(std::move(entry));
      LastMarkerIndex = -1;
      CurrentRow = CurrentCol = -1;
      // Without a note (the target refused it) its text is read into a scratch document.
      if (noteData) {
        CurrentRVData = noteData;
      } else {
        auto scratch = std::make_unique<TRVFootnoteItemInfo>(CurrentRVData, 0, 1, false);
        CurrentRVData = scratch->Document();
        FScratchNotes.push_back(std::move(scratch));
      }
      // A note's markers are counted once, when it ends: each new marker of a list of its own
      // would otherwise look back over the markers of every other list.
      pushed->Numbering.emplace(*CurrentRVData);
      break;
    }
    case rtf_ne_EndNote: {
      // The note being read is the entry under the tables open in it; a header or footer read
      // inside a note is not the note.
      if (HFType != rtf_hf_MainText) break;
      TSubDataInfo* entry = nullptr;
      for (auto it = SubDataList.rbegin(); it != SubDataList.rend() && !entry; ++it)
        if (!dynamic_cast<TTableSubDataInfo*>(it->get())) entry = it->get();
      if (!entry || !entry->NoteData) break;
      // The footnote is the last item of the enclosing document, unless something moved it.
      TCustomRVData* holder = entry->PrevRVData;
      const Integer index = LastItemIndexOf(holder);
      if (index < 0 || index >= holder->ItemCount()) break;
      auto* footnote = dynamic_cast<TRVFootnoteItemInfo*>(holder->GetItem(index));
      if (!footnote || footnote->Document() != entry->NoteData) break;
      // The endnote takes the footnote's document object itself: the items read so far, the
      // pending list marker, open tables and whatever else of the read points into it stay valid.
      auto note = std::make_unique<TRVEndnoteItemInfo>(holder, 0, 1, false);
      note->AssignTakingDocument(footnote);
      note->SetTag(footnote->Tag());
      note->SeqName = u"@endnote@";
      ReplaceNoteItem(holder, index, std::move(note));
      LastNoteRefIndex = -1;
      break;
    }
    case rtf_ne_End: {
      EndTablesDownTo(0);
      if (SubDataList.empty()) break;
      std::unique_ptr<TSubDataInfo> entry = std::move(SubDataList.back());
      SubDataList.pop_back();
      if (entry->NoteData) entry->NoteData->MassSimpleConcateAll();
      entry->Numbering.reset();
      CurrentRow = entry->ParentRow;
      CurrentCol = entry->ParentCol;
      LastMarkerIndex = entry->LastMarkerIndex;
      CurrentRVData = entry->PrevRVData;
      FRTFParaStyleTemplate = entry->RTFParaStyleTemplate;
      FParaStyleTemplate = entry->ParaStyleTemplate;
      LastNoteRefIndex = -1;
      const Integer index = LastItemIndexOf(CurrentRVData);
      if (entry->NoteData && index >= 0) CurrentRVData->AfterReadNote(CurrentRVData, index);
      break;
    }
  }
}
