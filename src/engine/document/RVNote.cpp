/*
 * Implements footnotes and endnotes as numbered items that each own a whole document, and the
 * reference items that repeat a note's number inside that document. The note's document takes its
 * style, style mappings and units from the document holding the note, so much of the work needs
 * the parent to be set first. Copying, undo and RVF storage move the contents as an RVF stream,
 * while the RTF, DocX and text output place a mark in the running text and get the contents from
 * hooks or a separate notes stream. References reach their note by walking up from the document
 * they lie in, and take its current text instead of keeping a number of their own.
 */
#include "RVNote.h"
#include "RVHtmlSave.h"

#include <utility>

#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVDocX.h"
#include "RVDocXSaveFuncs.h"
#include "RVFMisc.h"
#include "RVFReader.h"
#include "RVLayoutServices.h"
#include "RVRTFSave.h"
#include "RVStyle.h"

RV_IMPLEMENT_CLASS(TRVNoteData, TRVSubData)
RV_IMPLEMENT_CLASS(TCustomRVNoteItemInfo, TRVSeqItemInfo)
RV_IMPLEMENT_CLASS(TRVFootOrEndnoteItemInfo, TCustomRVNoteItemInfo)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVFootnoteItemInfo, TRVFootOrEndnoteItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVEndnoteItemInfo, TRVFootOrEndnoteItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVNoteReferenceItemInfo, TRVLabelItemInfo, TCustomRVData*)

TRVAnsiString (*RVNoteDocumentRTFHook)(TCustomRVData* Document, Integer DocType, TRVRTFSavingData* SavingData) = nullptr;
// While this is null, GetNoteAsText gives the brackets with nothing between them.
TRVUnicodeString (*RVNoteDocumentTextHook)(TCustomRVData* Document, TRVTextSavingData* SavingData) = nullptr;
bool (*RVTextSavingTextOnlyHook)(TRVTextSavingData* SavingData) = nullptr;
// A result of 0, also assumed while the hook is null, makes a footnote print its document-wide
// number.
Integer (*RVFootnoteNumberOnPageHook)(TRVDrawLineInfo* DrawItem) = nullptr;
// Gives the footnote whose document is being printed and, through NumberOnPage, its number there;
// a null result or a number below 1 makes a reference fall back on its note's text.
TRVFootnoteItemInfo* (*RVPrintedFootnoteOfDataHook)(TCustomRVData* RVData, Integer& NumberOnPage) = nullptr;

namespace {
// Registers the item classes during static initialisation and takes them out at exit. The numbers
// here must equal the StyleNo values that the constructors set: -203 for footnotes, -204 for
// endnotes and -205 for references.
struct TNoteUnitInit {
  TNoteUnitInit() {
    RVRegisterItemClass(-204, TRVEndnoteItemInfo::StaticClass());
    RVRegisterItemClass(-203, TRVFootnoteItemInfo::StaticClass());
    RVRegisterItemClass(-205, TRVNoteReferenceItemInfo::StaticClass());
  }
  ~TNoteUnitInit() {
    RVUnregisterItemClass(TRVNoteReferenceItemInfo::StaticClass());
    RVUnregisterItemClass(TRVFootnoteItemInfo::StaticClass());
    RVUnregisterItemClass(TRVEndnoteItemInfo::StaticClass());
  }
} GNoteUnitInit;

// Notes inside notes read from a file: deeper documents are refused rather than followed.
constexpr int kMaxNoteNesting = 16;
// Counted per thread, so reading on one thread does not use up the nesting allowed on another.
thread_local int GNoteReadDepth = 0;

// False without saving data or without a hook, so notes are then written to text in full.
bool TextOnly(TRVTextSavingData* SavingData) {
  return SavingData && RVTextSavingTextOnlyHook && RVTextSavingTextOnlyHook(SavingData);
}

// Without a document or root properties the answer is true, so the duplicate form is the default.
bool NoteDuplicateUnicode(TCustomRVData* RVData) {
  TRVDataRootProperties* props = RVData ? RVData->GetRootProperties() : nullptr;
  return props ? props->RTFOptions.Contains(rvrtfDuplicateUnicode) : true;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The note's document

TCustomRVData* TRVNoteData::Holder() const {
  // The owner is the note item, and its parent is the document the note stands in, not the note's
  // own one. The result is null for a note that has no parent, and the methods below then fall
  // back on TRVSubData.
  auto* label = dynamic_cast<TRVLabelItemInfo*>(FOwner);
  return label ? label->ParentRVData() : nullptr;
}

TRVStyle* TRVNoteData::GetRVStyle() {
  TCustomRVData* holder = Holder();
  return holder ? holder->GetRVStyle() : TRVSubData::GetRVStyle();
}

TRVUnicodeString TRVNoteData::GetNoteText() {
  auto* label = dynamic_cast<TRVLabelItemInfo*>(FOwner);
  return label ? label->Text() : TRVUnicodeString();
}

TRVUnicodeString TRVNoteData::GetNoteTextForPrinting() {
  // A text set for printing wins; an empty one means that none is set and the label's text serves.
  return FNoteTextForPrinting.empty() ? GetNoteText() : FNoteTextForPrinting;
}

void TRVNoteData::InitStyleMappings(PRVIntegerList& PTextStylesMapping, PRVIntegerList& PParaStylesMapping,
                                    Integer*& PPixelsPerInch, TRVStyleUnits*& PUnits,
                                    PRVIntegerList& PListStylesMapping) {
  // The mappings are the holder's, so style numbers in the note's document are translated by the
  // same lists as those around it. DoneStyleMappings picks its target in the same way, so the
  // note's parent must not change between the two calls.
  if (TCustomRVData* holder = Holder())
    holder->InitStyleMappings(PTextStylesMapping, PParaStylesMapping, PPixelsPerInch, PUnits, PListStylesMapping);
  else
    TRVSubData::InitStyleMappings(PTextStylesMapping, PParaStylesMapping, PPixelsPerInch, PUnits, PListStylesMapping);
}

void TRVNoteData::DoneStyleMappings(bool AsSubDoc) {
  if (TCustomRVData* holder = Holder())
    holder->DoneStyleMappings(AsSubDoc);
  else
    TRVSubData::DoneStyleMappings(AsSubDoc);
}

void TRVNoteData::SetRVFUseUnits(bool Value) {
  if (TCustomRVData* holder = Holder())
    holder->SetRVFUseUnits(Value);
  else
    TRVSubData::SetRVFUseUnits(Value);
}

// ---------------------------------------------------------------------------------------------
// Formatting data and the undo record

void TRVNoteFormattingData::SaveToStream(TStream& Stream) {
  // The identifier comes first because LoadFormattingFromStream needs it to create the right class
  // before reading the fields. It must not be 0, which stands for no data at all.
  Integer id = GetDataClassId();
  Stream.WriteBuffer(&id, 4);
  SaveFields(Stream);
}

TRVUndoChangeItemDocInfo::TRVUndoChangeItemDocInfo() : Stream(std::make_unique<TRVMemoryStream>()) {}

TRVUndoChangeItemDocInfo::~TRVUndoChangeItemDocInfo() = default;

void TRVUndoChangeItemDocInfo::Undo(TCustomRVData* RVData) {
  // ItemNo must again name the note it was recorded for; any other item, or a missing document,
  // ends in the exception.
  auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(RVData ? RVData->GetItem(ItemNo) : nullptr);
  if (!note) throw EInvalidCast(u"Invalid class typecast");
  // ReplaceDocument records the present content before loading the old one whenever the editing
  // data has an undo list, so undoing leaves a step that leads back.
  note->ReplaceDocument(Stream.get(), ItemNo);
}

// ---------------------------------------------------------------------------------------------
// The note

TCustomRVNoteItemInfo::TCustomRVNoteItemInfo(TCustomRVData* RVData) : TRVSeqItemInfo(RVData) {}

TCustomRVNoteItemInfo::TCustomRVNoteItemInfo(TCustomRVData* RVData, Integer ATextStyleNo, Integer AStartFrom,
                                             bool AReset)
    : TRVSeqItemInfo(RVData) {
  // FDocument is still null here: the derived constructors call InitNote only after this one has
  // finished. Methods that can run in between have to test for it.
  SetTextStyleNo(ATextStyleNo);
  StartFrom = AStartFrom;
  Reset = AReset;
}

TCustomRVNoteItemInfo::~TCustomRVNoteItemInfo() = default;

// Completes construction with what differs between the kinds of note: the item number and the name
// of the sequence it is counted in. Each derived constructor must call it, since saving and
// loading use FDocument without a test.
void TCustomRVNoteItemInfo::InitNote(TCustomRVData* RVData, Integer AStyleNo, const char16_t* ASeqName) {
  FDocument = std::make_unique<TRVNoteData>(this, RVData);
  FDocument->MainRVData = ParentRVData() ? ParentRVData()->GetAbsoluteRootData() : nullptr;
  StyleNo = AStyleNo;
  SeqName = ASeqName;
  // A negative counter means that no number is imposed from outside; 0 or more replaces the number
  // from the sequence list.
  SRVCounter = -1;
}

TRVStyle* TCustomRVNoteItemInfo::HolderStyle() const { return ParentRVData() ? ParentRVData()->GetRVStyle() : nullptr; }

// A single character such as "*" is a mark of its own, while a lone "%" or any longer string
// counts as a number format.
bool TCustomRVNoteItemInfo::HasCustomMark() const { return FormatString.size() == 1 && FormatString[0] != u'%'; }

void TCustomRVNoteItemInfo::SetParentRVData(TCustomRVData* Value) {
  TRVSeqItemInfo::SetParentRVData(Value);
  // The root may differ under the new parent, so the pointer is renewed with each change;
  // FDocument is null if the parent is set before InitNote.
  if (FDocument) FDocument->MainRVData = Value ? Value->GetAbsoluteRootData() : nullptr;
}

void TCustomRVNoteItemInfo::MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData,
                                             TRVUndoInfo* AContainerUndoItem) {
  TRVSeqItemInfo::MovingToUndoList(ItemNo, ARVData, AContainerUndoItem);
  // The items inside the note go into the undo list along with it, under the same container
  // record.
  if (FDocument) FDocument->MovingToUndoList(AContainerUndoItem);
}

void TCustomRVNoteItemInfo::MovingFromUndoList(Integer ItemNo, TCustomRVData* ARVData) {
  TRVSeqItemInfo::MovingFromUndoList(ItemNo, ARVData);
  if (FDocument) FDocument->MovingFromUndoList();
}

void TCustomRVNoteItemInfo::Assign(TPersistent* Source) {
  // The contents are copied through an RVF stream, so the two notes share no items afterwards. A
  // note given itself as the source skips the reload of its own document.
  if (auto* src = dynamic_cast<TCustomRVNoteItemInfo*>(Source); src && src != this && src->FDocument && FDocument) {
    TRVMemoryStream ms;
    src->FDocument->SaveRVFToStream(ms, false);
    // Writing leaves the position at the end of the stream; without the rewind nothing would be
    // read.
    ms.SetPosition(0);
    FDocument->LoadRVFFromStream(ms);
  }
  TRVSeqItemInfo::Assign(Source);
}

// Copies the item's properties but exchanges the documents instead of copying them, which spares
// the RVF round trip of Assign. Source is left with this note's former document, so both notes
// still own one.
void TCustomRVNoteItemInfo::AssignTakingDocument(TCustomRVNoteItemInfo* Source) {
  if (!Source || Source == this) return;
  TRVSeqItemInfo::Assign(Source);
  std::swap(FDocument, Source->FDocument);
  for (TCustomRVNoteItemInfo* note : {this, Source})
    if (note->FDocument) {
      // After the swap each document still names the other note as its owner, and the roots may
      // differ too. Both links are set again, or the style and number text would be looked up
      // through the wrong note.
      note->FDocument->SetOwner(note);
      note->FDocument->MainRVData = note->ParentRVData() ? note->ParentRVData()->GetAbsoluteRootData() : nullptr;
    }
}

// The items of a note's document as RVF: the styles, background and layout stay in the document.
void TCustomRVNoteItemInfo::SaveItems(TStream& Stream) {
  // The options belong to the root properties and not to this note, so they are changed only for
  // the length of the save. The caught exception is thrown on after they are restored, so a failed
  // save does not leave the whole document writing without its styles.
  TCustomRVData* holder = ParentRVData();
  TRVDataRootProperties* props = holder ? holder->GetRootProperties() : nullptr;
  TRVFOptions saved = props ? props->RVFOptions : TRVFOptions();
  if (props)
    for (TRVFOption o : {rvfoSaveBack, rvfoSaveTextStyles, rvfoSaveParaStyles, rvfoSaveLayout})
      props->RVFOptions.Exclude(o);
  try {
    FDocument->SaveRVFToStream(Stream, true);
  } catch (...) {
    if (props) props->RVFOptions = saved;
    throw;
  }
  if (props) props->RVFOptions = saved;
}

void TCustomRVNoteItemInfo::LoadItems(TStream* Stream) {
  // Clearing comes first, so a null stream simply leaves the note empty.
  FDocument->Clear();
  if (Stream) {
    // The stream may have just been written or read once before, so its position cannot be relied
    // on.
    Stream->SetPosition(0);
    FDocument->LoadRVFFromStream(*Stream);
  }
}

// Swaps the note's contents for those in Stream, recording the old ones if the holder has editing
// data with an undo list. A negative ItemNo asks for the number to be looked up; if the note is
// not found in its holder, the contents are still replaced, but with no undo record and no notice
// to the host.
void TCustomRVNoteItemInfo::ReplaceDocument(TStream* Stream, Integer ItemNo) {
  TCustomRVData* holder = ParentRVData();
  if (IRVEditingData* editing = RVGetEditingData(holder)) {
    if (ItemNo < 0) ItemNo = holder->GetItemNo(this);
    if (ItemNo >= 0 && editing->HasUndoList()) {
      auto info = std::make_unique<TRVUndoChangeItemDocInfo>();
      info->ItemNo = ItemNo;
      // The old contents have to be saved before LoadItems below clears them.
      SaveItems(*info->Stream);
      editing->AddModifyItemUndo(std::move(info));
    }
  }
  LoadItems(Stream);
  // A page-layout host hears of the new content as of a note just read.
  if (holder) {
    if (ItemNo < 0) ItemNo = holder->GetItemNo(this);
    if (ItemNo >= 0) holder->AfterReadNote(holder, ItemNo);
  }
}

void TCustomRVNoteItemInfo::ReplaceDocumentEd(TStream* Stream) {
  // A note inside another note's or box's document: that document records no step of its own,
  // so the step is the outer one's whole content, replaced as one (and so on outwards).
  if (TCustomRVData* holder = ParentRVData(); holder && !RVGetEditingData(holder))
    if (auto* sub = dynamic_cast<TRVNoteData*>(holder))
      if (auto* outer = dynamic_cast<TCustomRVNoteItemInfo*>(sub->Owner()); outer && outer->FDocument.get() == sub) {
        // The inner change is made once just to learn the outer note's content after it. Then the
        // old content is put back, and the outer note is replaced with the new one as an ordinary
        // step, so its undo record holds the state before the change. For a note in a note in a
        // footnote this repeats at each level until a holder with editing data is reached.
        TRVMemoryStream before, after;
        outer->SaveItems(before);
        ReplaceDocument(Stream, -1);
        outer->SaveItems(after);
        // This clears the document that this note lies in, so from here on only the locals are
        // used and no member of the note is touched.
        outer->LoadItems(&before);
        outer->ReplaceDocumentEd(&after);
        return;
      }
  // In an editor, a document edited through another one (a table's cell, through its cell
  // editor) starts its editing first: the note then lies in the editing document, whose step it
  // records. A viewer's documents are left as they are.
  if (TCustomRVData* holder = ParentRVData();
      holder && !RVGetEditingData(holder) && RVGetEditingData(holder->GetAbsoluteRootData()))
    holder->Edit();
  // Asked for again here, because Edit above may have moved the note into another document.
  IRVEditingData* editing = RVGetEditingData(ParentRVData());
  // The sequence has to be open before ReplaceDocument adds its record, and Change reports the
  // edit once the new contents are in place. Without editing data the contents are replaced with
  // no step recorded.
  if (editing) editing->BeginModifyItemUndoSequence();
  ReplaceDocument(Stream, -1);
  if (editing) editing->Change();
}

void TCustomRVNoteItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  TRVSeqItemInfo::MarkStylesInUse(Data);
  // Styles used only inside the note must be marked too, or they would count as unused and be
  // deleted under it. UpdateStyles visits the same document to renumber what remains.
  if (FDocument) FDocument->DoMarkStylesInUse(Data);
}

void TCustomRVNoteItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& Data) {
  TRVSeqItemInfo::UpdateStyles(Data);
  if (FDocument) FDocument->DoUpdateStyles(Data);
}

void TCustomRVNoteItemInfo::ChangeParagraphStyles(const TRVIntegerList* ParaMapList, const TRVIntegerList* NewIndices,
                                                  TRVIntegerList* OldIndices, Integer& Index) {
  TRVSeqItemInfo::ChangeParagraphStyles(ParaMapList, NewIndices, OldIndices, Index);
  // Index is passed on by reference, so the document goes on in OldIndices where the item itself
  // stopped. Changing and restoring must both visit the item first and its document second.
  if (FDocument) FDocument->ChangeParagraphStyles(ParaMapList, NewIndices, OldIndices, Index);
}

void TCustomRVNoteItemInfo::ChangeTextStyles(const TRVIntegerList* TextMapList, const TRVIntegerList* NewIndices,
                                             TRVIntegerList* OldIndices, Integer& Index) {
  TRVSeqItemInfo::ChangeTextStyles(TextMapList, NewIndices, OldIndices, Index);
  if (FDocument) FDocument->ChangeTextStyles(TextMapList, NewIndices, OldIndices, Index);
}

void TCustomRVNoteItemInfo::FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                                          TCustomRVData* ARVData) {
  TRVSeqItemInfo::FillRTFTables(RTFTables, ListOverrideCountList, ARVData);
  if (FDocument) FDocument->FillRTFTables(RTFTables, ListOverrideCountList);
}

TColor TCustomRVNoteItemInfo::GetSubDocColor() const {
  // The note has no background colour of its own here: it shows that of the root document, or
  // clNone while there is none.
  return FDocument && FDocument->MainRVData ? FDocument->MainRVData->GetColor() : clNone;
}

bool TCustomRVNoteItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  switch (Prop) {
    case rvbpFloating: return false;
    case rvbpKeepWithPrior:
    case rvbpIsNote: return true;
    default: return TRVSeqItemInfo::GetBoolValue(Prop);
  }
}

TRVAnsiString TCustomRVNoteItemInfo::GetNoteHTMLCode(TCustomRVData* ARVData, bool CSSVersion, bool UTF8) {
  // The link target is the anchor name given by the derived class: with a cached index of 3 a
  // footnote points to #_footnote3. The visible part is the usual label code.
  return "<a href=\"#" + GetHTMLAnchorName() + "\">" + GetHTMLCode(ARVData, CSSVersion, UTF8) + "</a>";
}

void TCustomRVNoteItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                       const TRVUnicodeString& AText, TRVHTMLSavingData* SavingData) {
  Stream.WriteString(GetNoteHTMLCode(ARVData, SavingData->CSSVersion, SavingData->SaveOptions.Contains(rvsoUTF8)));
}

Integer TCustomRVNoteItemInfo::GetRVFExtraPropertyCount() const {
  // Has to match SaveRVFExtraProperties, which writes the format line under the same condition.
  // The total goes into the RVF header line, and the reader uses it to find where the document
  // begins.
  return TRVSeqItemInfo::GetRVFExtraPropertyCount() + (FormatString.empty() ? 0 : 1);
}

void TCustomRVNoteItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TRVSeqItemInfo::SaveRVFExtraProperties(Stream);
  if (!FormatString.empty()) RVWriteRVFExtraCustomProperty(Stream, "format", FormatString);
}

bool TCustomRVNoteItemInfo::SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) {
  if (PropName == "format") {
    FormatString = Value;
    return true;
  }
  return TRVSeqItemInfo::SetExtraCustomProperty(PropName, Value);
}

void TCustomRVNoteItemInfo::SaveFormattingToStream(TStream& Stream) {
  TRVSeqItemInfo::SaveFormattingToStream(Stream);
  if (SRVFormattingData) {
    SRVFormattingData->SaveToStream(Stream);
  } else {
    // A zero in place of the class identifier tells the loader that no formatting data follows.
    Integer zero = 0;
    Stream.WriteBuffer(&zero, 4);
  }
}

void TCustomRVNoteItemInfo::LoadFormattingFromStream(TStream& Stream) {
  // Old data is dropped before anything is read, so a read that throws does not leave it attached
  // to a note it no longer fits.
  SRVFormattingData.reset();
  TRVSeqItemInfo::LoadFormattingFromStream(Stream);
  Integer id = 0;
  Stream.ReadBuffer(&id, 4);
  if (id == 0) return;
  // The host interface creates the object for the identifier, so data saved with a note can be
  // loaded only when the parent is set and its host is such a factory.
  IRVVudizOderEzuvInterface* host = ParentRVData() ? ParentRVData()->GetVudizOderEzuvInterface() : nullptr;
  auto* factory = dynamic_cast<IRVNoteFormattingFactory*>(host);
  std::unique_ptr<TRVNoteFormattingData> data = factory ? factory->CreateNoteFormattingData(id) : nullptr;
  // Without a class for the identifier the rest of the stream cannot be found.
  if (!data) throw EReadError(u"Unknown note formatting data");
  data->LoadFromStream(Stream);
  SRVFormattingData = std::move(data);
}

void TCustomRVNoteItemInfo::SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                                    const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part, bool ForceSameAsPrev,
                                    const TRVScreenAndDevice* PSaD) {
  bool binary = ARVData->GetRVFOptions().Contains(rvfoSaveBinary);
  SaveRVFHeaderLine(Stream, ARVData, GetRVFExtraPropertyCount() + 8, AParaNo, ForceSameAsPrev, binary ? 2 : 0);
  SaveLabelRVFLines(Stream, ARVData);
  RVFWriteLine(Stream, Reset ? "1" : "0");
  RVFWriteLine(Stream, std::to_string(StartFrom));
  RVFWriteLine(Stream, RVFEncodeString(Name));
  SaveRVFExtraProperties(Stream);
  // Built in memory first, because the document is written either with its size or as a single
  // line of hex digits, and both need it complete.
  TRVMemoryStream doc;
  FDocument->SaveRVFToStream(doc, false);
  if (binary)
    RVWriteStreamWithSize(doc, Stream);
  else
    RVFWriteLine(Stream, RVStreamToHex(doc));
}

bool TCustomRVNoteItemInfo::ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType,
                                        Integer LineNo, Integer LineCount, TRVUnicodeString& Name,
                                        TRVFReadMode& ReadMode, TRVFReadState& ReadState, bool UTF8Strings,
                                        bool& UTF8Complete, bool& AssStyleNameUsed, Integer PixelsPerInch) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Cardinal cp = style ? style->DefCodePage() : 0;
  if (ReadType == 2 && LineNo == LineCount - 2) ReadMode = rmBeforeBinary;
  if (LineNo <= 3) {
    ReadLabelRVFLine(LineNo, s, ARVData, UTF8Strings, AssStyleNameUsed);
    return true;
  }
  if (LineNo == 4) {
    Reset = s != "0";
    return true;
  }
  if (LineNo == 5) {
    const char* p = s.c_str();
    // A line that does not hold a number makes the whole read fail.
    return RVFReadIntegerA(p, StartFrom);
  }
  if (LineNo == 6) {
    Name = RVFDecodeString(s, UTF8Complete, cp);
    // The parent is set here, before the last line, so that the note's document can reach its
    // holder's style and mappings while it is being read.
    SetParentRVData(ARVData);
    return true;
  }
  // Everything between the name and the last line is an extra property, however many there are.
  if (LineNo != LineCount - 1) {
    ReadRVFExtraProperty(s, UTF8Strings, cp);
    return true;
  }
  TRVMemoryStream ms;
  if (ReadType == 2) {
    if (!s.empty()) ms.WriteBuffer(s.data(), static_cast<Integer>(s.size()));
  } else if (!RVHexToStream(s, ms)) {
    return false;
  }
  ms.SetPosition(0);
  // The outermost note is read at depth 0, so sixteen levels are accepted and the seventeenth
  // makes the read fail.
  if (GNoteReadDepth >= kMaxNoteNesting) return false;
  // Raises the depth and marks the document as loading inside another one for the length of the
  // read. The destructor undoes both on failure and on exceptions too, and leaves the flag set if
  // it was set beforehand.
  struct TDepth {
    TRVNoteData* Doc;
    bool Had;
    explicit TDepth(TRVNoteData* d) : Doc(d), Had(d->State.Contains(rvstLoadingAsSubDoc)) {
      ++GNoteReadDepth;
      Doc->State.Include(rvstLoadingAsSubDoc);
    }
    ~TDepth() {
      --GNoteReadDepth;
      if (!Had) Doc->State.Exclude(rvstLoadingAsSubDoc);
    }
  } depth(FDocument.get());
  // Only fills the parameter; the value is not used after the call.
  TColor color = clNone;
  return FDocument->InsertRVFFromStream(ms, 0, color, nullptr, nullptr, false);
}

TRVUnicodeString TCustomRVNoteItemInfo::GetNoteAsText(TCustomRVData* RVData, Integer ItemNo, bool LeadingBlank,
                                                      TRVTextSavingData* SaveData) {
  // An empty result, without even the brackets, keeps the note out of text-only output.
  if (TextOnly(SaveData)) return {};
  TRVUnicodeString text = RVNoteDocumentTextHook ? RVNoteDocumentTextHook(FDocument.get(), SaveData) : u"";
  // A note reading abc comes out as [abc], with a blank before it when LeadingBlank is set.
  return (LeadingBlank ? u" [" : u"[") + text + u"]";
}

// ---------------------------------------------------------------------------------------------
// Footnotes and endnotes

TRVAnsiString TRVFootOrEndnoteItemInfo::GetRTFCode(TCustomRVData* ARVData, Integer DocType, bool HiddenParent,
                                                   const TRVAnsiString& DocumentRTF) {
  // Only notes in the main text are written; in the other RTF document types a footnote or endnote
  // gives an empty string.
  if (DocType != rvrtfdtMain) return {};
  TCustomRVData* data = ARVData ? ARVData : ParentRVData();
  TRVAnsiString mark;
  // A one-character format is written as literal text, with 1252 as the code page when no document
  // is known. Otherwise \chftn lets the RTF reader number the note itself.
  if (FormatString.size() == 1)
    mark = RVMakeRTFUnicodeStrEx(Text(), data ? data->GetStyleCodePage(ResolveTextStyle(data)) : 1252,
                                 NoteDuplicateUnicode(data), false, false, false);
  else
    mark = "\\chftn";
  const TRVAnsiString note = mark + "{\\footnote" + GetRTFNoteStart() + DocumentRTF + "}";
  // A hidden note is hidden whole: its text too, not only its mark.
  return Hidden || HiddenParent ? "{\\v" + note + "}" : note;
}

void TRVFootOrEndnoteItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                                       TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  // GetRTFCode makes the same test, but checking here avoids building the note's document only to
  // drop it.
  if (DocType != rvrtfdtMain) return;
  TRVAnsiString doc =
      RVNoteDocumentRTFHook ? RVNoteDocumentRTFHook(FDocument.get(), GetSubDocRTFDocType(), SavingData) : "";
  Stream.WriteString(GetRTFCode(ARVData, DocType, HiddenParent, doc));
}

TRVAnsiString TRVFootOrEndnoteItemInfo::GetOOXMLReference(Integer Index) {
  // The w:id must be the one GetOOXMLNote gets, since that is how the mark finds its note. With a
  // one-character format, customMarkFollows tells the word processor not to show a number, and the
  // mark follows as plain text.
  TRVAnsiString s = TRVAnsiString("<w:") + OOXMLElement() + "Reference" +
                    (FormatString.size() == 1 ? " w:customMarkFollows=\"1\"" : "") + " w:id=\"" +
                    std::to_string(Index) + "\"/>";
  if (FormatString.size() == 1) s += "<w:t>" + RVMakeOOXMLStr(FormatString) + "</w:t>";
  return s;
}

TRVAnsiString TRVFootOrEndnoteItemInfo::GetOOXMLNote(Integer Index, const TRVAnsiString& DocumentXML) {
  return TRVAnsiString("<w:") + OOXMLElement() + " w:id=\"" + std::to_string(Index) + "\">" + DocumentXML + "</w:" +
         OOXMLElement() + ">";
}

void TRVFootOrEndnoteItemInfo::SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                         TRVDocXSavingData* SavingData, bool HiddenParent) {
  // Leaves before the counter moves, so a note that cannot be written here uses up no index.
  if (!SavingData || !CanSaveOOXML(SavingData->CurInTextBox, SavingData->CurPart)) return;
  const bool footnote = StyleNo == -203;
  std::unique_ptr<TRVMemoryStream>& notes = footnote ? SavingData->FootnotesStream : SavingData->EndnotesStream;
  // The stream is created by the first note of its kind, so it stays null as long as none has been
  // written.
  if (!notes) notes = std::make_unique<TRVMemoryStream>();
  Integer& counter = footnote ? SavingData->FootnoteIndex : SavingData->EndnoteIndex;
  // Taken into a local before the note's document is written, so the mark and the note body carry
  // the same number even if the counter moves meanwhile.
  const Integer index = ++counter;
  Stream.WriteString(GetOOXMLReference(index));
  TRVAnsiString document;
  {
    // The braces limit the part scope to the writing of the note's document; the finished note is
    // added to its stream after the scope has ended.
    TRVDocXPartScope scope(SavingData, footnote ? rvdocxpFootnotes : rvdocxpEndnotes, SavingData->CurInTextBox);
    // A hidden note is hidden whole, its text too.
    document = RVGetOOXMLSubDocument(FDocument.get(), SavingData, Hidden || HiddenParent);
  }
  notes->WriteString(GetOOXMLNote(index, document));
}

TRVFootnoteItemInfo::TRVFootnoteItemInfo(TCustomRVData* RVData) : TRVFootOrEndnoteItemInfo(RVData) {
  // The sequence name differs from the one endnotes use, which keeps the two counts apart.
  InitNote(RVData, -203, u"@footnote@");
}

TRVFootnoteItemInfo::TRVFootnoteItemInfo(TCustomRVData* RVData, Integer ATextStyleNo, Integer AStartFrom, bool AReset)
    : TRVFootOrEndnoteItemInfo(RVData, ATextStyleNo, AStartFrom, AReset) {
  InitNote(RVData, -203, u"@footnote@");
}

TRVSeqType TRVFootnoteItemInfo::GetNumberType() const {
  TRVStyle* style = HolderStyle();
  // Without a style footnotes are numbered 1, 2, 3, while endnotes fall back on i, ii, iii.
  return style ? style->FootnoteNumbering() : rvseqDecimal;
}

TRVAnsiString TRVFootnoteItemInfo::GetHTMLAnchorName() { return "_footnote" + std::to_string(FCachedIndexInList); }

TRVUnicodeString TRVFootnoteItemInfo::GetPrintMeasureText(TCustomRVData* ARVData) {
  TCustomRVData* data = ARVData ? ARVData : ParentRVData();
  TRVSeqList* list = data ? data->GetSeqList(false) : nullptr;
  // An imposed counter comes before both the page-level estimate and the text of the label.
  if (SRVCounter >= 0) return GetDisplayString(list, SRVCounter);
  TRVStyle* style = HolderStyle();
  // Numbers restart on every page: the width of a typical page-level number is reserved.
  if (style && style->FootnotePageReset()) return GetDisplayString(list, 4);
  return Text();
}

TRVUnicodeString TRVFootnoteItemInfo::GetNumberOnPageText(Integer N) {
  TRVSeqList* list = ParentRVData() ? ParentRVData()->GetSeqList(false) : nullptr;
  return GetDisplayString(list, N);
}

TRVUnicodeString TRVFootnoteItemInfo::GetTextForPrinting(TCustomRVData* ARVData, TRVDrawLineInfo* DrawItem,
                                                         Integer DispPageNo, Integer PageCount) {
  TRVStyle* style = HolderStyle();
  // The page number is known only while a laid-out item is drawn; with no DrawItem or no hook n
  // stays 0 and the base class supplies the text. A positive n is used only if the style restarts
  // footnotes on each page.
  const Integer n = DrawItem && RVFootnoteNumberOnPageHook ? RVFootnoteNumberOnPageHook(DrawItem) : 0;
  if (style && style->FootnotePageReset() && n > 0) return GetNumberOnPageText(n);
  return TRVFootOrEndnoteItemInfo::GetTextForPrinting(ARVData, DrawItem, DispPageNo, PageCount);
}

void TRVFootnoteItemInfo::CalcDisplayString(TRVSeqList* List) {
  // Without an imposed counter the base class works out the number from the list. Otherwise the
  // list serves only to format SRVCounter, and Changed is called because the text was set
  // directly.
  if (SRVCounter < 0) {
    TRVFootOrEndnoteItemInfo::CalcDisplayString(List);
    return;
  }
  SetText(GetDisplayString(List, SRVCounter));
  Changed();
}

bool TRVFootnoteItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  if (Prop == rvbpHasPrintingWidth) {
    TRVStyle* style = RVStyle ? RVStyle : HolderStyle();
    // The printed number can differ in width from the one on screen only when numbering restarts
    // on each page. The style passed in is preferred to the holder's.
    return style && style->FootnotePageReset();
  }
  return TRVFootOrEndnoteItemInfo::GetBoolValueEx(Prop, RVStyle);
}

TRVUnicodeString TRVFootnoteItemInfo::AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                                             TRVTextSavingData* SavingData) {
  // A footnote puts its whole text in the running text, while an endnote's AsText gives only its
  // number.
  return GetNoteAsText(ARVData, ItemNo, true, SavingData);
}

bool TRVFootnoteItemInfo::CanSaveOOXML(bool InTextBox, TRVDocXPart CurPart) {
  // The range test depends on the order of the enumeration: every value from rvdocxpHeader to
  // rvdocxpFooterEven is accepted, so a new part placed between them would be as well.
  return !InTextBox && (CurPart == rvdocxpMain || (CurPart >= rvdocxpHeader && CurPart <= rvdocxpFooterEven));
}

TRVEndnoteItemInfo::TRVEndnoteItemInfo(TCustomRVData* RVData) : TRVFootOrEndnoteItemInfo(RVData) {
  InitNote(RVData, -204, u"@endnote@");
}

TRVEndnoteItemInfo::TRVEndnoteItemInfo(TCustomRVData* RVData, Integer ATextStyleNo, Integer AStartFrom, bool AReset)
    : TRVFootOrEndnoteItemInfo(RVData, ATextStyleNo, AStartFrom, AReset) {
  InitNote(RVData, -204, u"@endnote@");
}

TRVSeqType TRVEndnoteItemInfo::GetNumberType() const {
  TRVStyle* style = HolderStyle();
  return style ? style->EndnoteNumbering() : rvseqLowerRoman;
}

TRVAnsiString TRVEndnoteItemInfo::GetHTMLAnchorName() { return "_endnote" + std::to_string(FCachedIndexInList); }

TRVUnicodeString TRVEndnoteItemInfo::AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                                            TRVTextSavingData* SavingData) {
  if (TextOnly(SavingData)) return {};
  // Gives the label's text in brackets, such as [ii] for the second endnote in lower-case Roman
  // numbering.
  return u"[" + Text() + u"]";
}

// ---------------------------------------------------------------------------------------------
// Note references

TRVNoteReferenceItemInfo::TRVNoteReferenceItemInfo(TCustomRVData* RVData) : TRVNoteReferenceItemInfo(RVData, 0) {}

TRVNoteReferenceItemInfo::TRVNoteReferenceItemInfo(TCustomRVData* RVData, Integer ATextStyleNo)
    : TRVLabelItemInfo(RVData, ATextStyleNo, RVData ? RVData->GetNoteText() : TRVUnicodeString()) {
  StyleNo = -205;
}

// Walks up from the reference, which may lie in a table cell within the note, to the nearest
// sub-document and returns that document's owner. The walk ends there even if the owner is not a
// note, and the result is then null. The depth limit stops it on a chain of parents that is too
// long.
TCustomRVNoteItemInfo* TRVNoteReferenceItemInfo::GetOwnerNote() const {
  TCustomRVData* data = ParentRVData();
  for (int depth = 0; data && depth < RVMaxWalkedNesting; ++depth) {
    if (auto* sub = dynamic_cast<TRVSubData*>(data)) return dynamic_cast<TCustomRVNoteItemInfo*>(sub->Owner());
    data = data->GetAbsoluteParentData();
  }
  return nullptr;
}

void TRVNoteReferenceItemInfo::OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas,
                                                TCustomRVData* ARVData, const TRVScreenAndDevice* sad,
                                                Integer& HShift, Integer& Desc, TRVDocWidthChangeStates State) {
  // The owning note may have been renumbered since.
  if (ParentRVData()) {
    TRVUnicodeString text = ParentRVData()->GetNoteText();
    // Set only when it differs, so an unchanged reference keeps its text as it is during layout.
    if (text != Text()) SetText(text);
  }
  TRVLabelItemInfo::OnDocWidthChange(DocWidth, dli, Canvas, ARVData, sad, HShift, Desc, State);
}

bool TRVNoteReferenceItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  if (Prop == rvbpHasPrintingWidth) {
    TRVStyle* style = RVStyle ? RVStyle : this->RVStyle();
    TCustomRVNoteItemInfo* owner = GetOwnerNote();
    // Only references inside a footnote are affected, as the restart on each page does not concern
    // endnotes.
    return style && style->FootnotePageReset() && dynamic_cast<TRVFootnoteItemInfo*>(owner);
  }
  return TRVLabelItemInfo::GetBoolValueEx(Prop, RVStyle);
}

TRVUnicodeString TRVNoteReferenceItemInfo::GetTextForPrinting(TCustomRVData* ARVData, TRVDrawLineInfo* DrawItem,
                                                              Integer DispPageNo, Integer PageCount) {
  TRVStyle* style = RVStyle();
  Integer n = 0;
  // The hook is asked only when footnotes restart on each page. It finds the footnote being
  // printed from ARVData, and that footnote then formats its number on the page.
  TRVFootnoteItemInfo* printed =
      style && style->FootnotePageReset() && RVPrintedFootnoteOfDataHook && ARVData
          ? RVPrintedFootnoteOfDataHook(ARVData, n)
          : nullptr;
  if (printed && n > 0) return printed->GetNumberOnPageText(n);
  // Read from the note and not from the label, whose copy may be older than the last renumbering.
  return ParentRVData() ? ParentRVData()->GetNoteText() : Text();
}

TRVUnicodeString TRVNoteReferenceItemInfo::AsText(TCustomRVData* ARVData, Integer ItemNo,
                                                  const TRVUnicodeString& AText, TRVTextSavingData* SavingData) {
  TCustomRVNoteItemInfo* owner = GetOwnerNote();
  // Takes the number from the owning note and ignores both AText and the label's copy.
  return owner ? owner->NoteText() : TRVUnicodeString();
}

void TRVNoteReferenceItemInfo::SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                                       const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part,
                                       bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) {
  // The 5 stands for four label lines and the name. Unlike a note, a reference has no document
  // line, so its extra properties run to the end and the binary mode is 0.
  SaveRVFHeaderLine(Stream, ARVData, GetRVFExtraPropertyCount() + 5, AParaNo, ForceSameAsPrev, 0);
  SaveLabelRVFLines(Stream, ARVData);
  RVFWriteLine(Stream, RVFEncodeString(Name));
  SaveRVFExtraProperties(Stream);
}

bool TRVNoteReferenceItemInfo::ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType,
                                           Integer LineNo, Integer LineCount, TRVUnicodeString& Name,
                                           TRVFReadMode& ReadMode, TRVFReadState& ReadState, bool UTF8Strings,
                                           bool& UTF8Complete, bool& AssStyleNameUsed, Integer PixelsPerInch) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Cardinal cp = style ? style->DefCodePage() : 0;
  if (LineNo <= 3) {
    ReadLabelRVFLine(LineNo, s, ARVData, UTF8Strings, AssStyleNameUsed);
  } else if (LineNo == 4) {
    Name = RVFDecodeString(s, UTF8Complete, cp);
    SetParentRVData(ARVData);
    // The number comes from the note being read and replaces the text from the label lines. The
    // parent is set just before, so the reference also belongs to its document from here on.
    if (ARVData) SetText(ARVData->GetNoteText());
  } else {
    ReadRVFExtraProperty(s, UTF8Strings, cp);
  }
  return true;
}

TRVAnsiString TRVNoteReferenceItemInfo::GetRTFCode(TCustomRVData* ARVData, Integer DocType, bool HiddenParent) {
  bool hidden = Hidden || HiddenParent;
  // The blank after \chftn ends the control word, so that letters following it are not taken as
  // part of its name. In the hidden form the closing brace does this.
  if (DocType == rvrtfdtNote) return hidden ? "{\\v\\chftn}" : "\\chftn ";
  if (DocType != rvrtfdtSidenote) return {};
  TCustomRVNoteItemInfo* owner = GetOwnerNote();
  if (!owner) return {};
  TCustomRVData* ownerData = owner->ParentRVData();
  // The index gives the name of the bookmark that the field refers to: 2 makes REF _sidenote2. It
  // is -1 if the owner has no parent document.
  Integer index = ownerData ? owner->GetIndexInList(ownerData->GetSeqList(false)) : -1;
  // The note's text comes from a document: escaped like any RTF text.
  TCustomRVData* data = ARVData ? ARVData : ParentRVData();
  TRVAnsiString text = RVMakeRTFUnicodeStrEx(owner->NoteText(), data ? data->GetDefaultCodePage() : 1252,
                                             NoteDuplicateUnicode(data), false, false, false);
  TRVAnsiString s = "{\\field{\\*\\fldinst REF _sidenote" + std::to_string(index) + "}{\\fldrslt " + text + "}}";
  return hidden ? "{\\v" + s + "}" : s;
}

void TRVNoteReferenceItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                                       TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  Stream.WriteString(GetRTFCode(ARVData, DocType, HiddenParent));
}

void TRVNoteReferenceItemInfo::SaveOOXMLBeforeRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                                  TRVDocXSavingData* SavingData, bool HiddenParent) {
  TCustomRVNoteItemInfo* owner = GetOwnerNote();
  // SaveOOXMLAfterRun closes the field under this same condition. If only one of them were
  // changed, the XML would have an opening or closing tag without its partner.
  if (!owner || owner->GetSubDocRTFDocType() != rvrtfdtSidenote) return;
  TCustomRVData* ownerData = owner->ParentRVData();
  Integer index = ownerData ? owner->GetIndexInList(ownerData->GetSeqList(false)) : -1;
  Stream.WriteString("<w:fldSimple w:instr=\" REF _sidenote" + std::to_string(index) + "\">");
}

void TRVNoteReferenceItemInfo::SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                         TRVDocXSavingData* SavingData, bool HiddenParent) {
  TCustomRVNoteItemInfo* owner = GetOwnerNote();
  if (!owner) return;
  // Inside a footnote or endnote the word processor fills in the number, so an empty reference
  // element is enough, chosen by the owner's StyleNo. Inside a sidenote the text is written out as
  // the result of the field opened before the run.
  if (owner->GetSubDocRTFDocType() == rvrtfdtNote) {
    if (owner->StyleNo == -203) Stream.WriteString("<w:footnoteRef/>");
    if (owner->StyleNo == -204) Stream.WriteString("<w:endnoteRef/>");
  } else if (owner->GetSubDocRTFDocType() == rvrtfdtSidenote) {
    Stream.WriteString("<w:t>" + RVMakeOOXMLStr(owner->NoteText()) + "</w:t>");
  }
}

void TRVNoteReferenceItemInfo::SaveOOXMLAfterRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                                 TRVDocXSavingData* SavingData, bool HiddenParent) {
  TCustomRVNoteItemInfo* owner = GetOwnerNote();
  if (owner && owner->GetSubDocRTFDocType() == rvrtfdtSidenote) Stream.WriteString("</w:fldSimple>");
}

void TRVNoteReferenceItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                          const TRVUnicodeString& AText, TRVHTMLSavingData* SavingData) {
  // Refreshed here because a save can happen after a renumbering with no layout in between.
  if (ParentRVData()) SetText(ParentRVData()->GetNoteText());
  Stream.WriteString(GetHTMLCode(ARVData, SavingData->CSSVersion, SavingData->SaveOptions.Contains(rvsoUTF8)));
}

// ---------------------------------------------------------------------------------------------
// Finding notes

TCustomRVNoteItemInfo* RVGetNextNoteOfClass(TCustomRVData* RVData, TCustomRVNoteItemInfo* Item, TClass NoteClass,
                                            bool AllowHidden) {
  // The search runs over the sequence list of RVData, in list order, and gives null if there is no
  // list.
  TRVSeqList* list = RVData ? RVData->GetSeqList(false) : nullptr;
  if (!list) return nullptr;
  Integer from = 0;
  if (Item) {
    // The search starts after the given item: from index 2 it goes on at 3, and a null Item starts
    // it at 0. An item that is not in this list ends the search, so a caller looping from note to
    // note stops instead of starting again.
    from = Item->GetIndexInList(list);
    if (from < 0) return nullptr;
    ++from;
  }
  for (Integer i = from; i < list->Count(); ++i) {
    auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(list->Item(i));
    // The list can hold other numbered items too, which the cast above turns into null.
    // InheritsFrom also accepts classes derived from NoteClass.
    if (note && note->ClassType()->InheritsFrom(NoteClass) && (AllowHidden || !note->Hidden)) return note;
  }
  return nullptr;
}

TRVFootnoteItemInfo* RVGetFirstFootnoteInRVData(TCustomRVData* RVData, bool AllowHidden) {
  // The cast needs no check of its own, since the search returns only items of this class or
  // derived from it, or null.
  return static_cast<TRVFootnoteItemInfo*>(
      RVGetNextNoteOfClass(RVData, nullptr, TRVFootnoteItemInfo::StaticClass(), AllowHidden));
}

TRVEndnoteItemInfo* RVGetFirstEndnoteInRVData(TCustomRVData* RVData, bool AllowHidden) {
  return static_cast<TRVEndnoteItemInfo*>(
      RVGetNextNoteOfClass(RVData, nullptr, TRVEndnoteItemInfo::StaticClass(), AllowHidden));
}
