/*
 * Builds note items whose document is shown in a floating box, in a numbered form and in an
 * unnumbered one derived from it. Each item joins a note with two objects of its own, one for the
 * look of the box and one for its place; property reads, property writes, unit conversion and RVF
 * output are passed on to these and to the note base. RTF output is made in one piece. DocX output
 * comes in three calls, before, inside and after the run, which share the counters in the saving
 * data, so the call before the run has to precede the one after it.
 */
#include "RVSidenote.h"

#include "CRVData.h"
#include "Graphics.h"
#include "RVBoxExport.h"
#include "RVBreakItem.h"
#include "RVDocX.h"
#include "RVRectItem.h"
#include "RVStyle.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVSidenoteItemInfo, TCustomRVNoteItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVTextBoxItemInfo, TRVSidenoteItemInfo, TCustomRVData*)

namespace {
// The static object registers both classes under their style numbers when the program starts and
// unregisters them in reverse order when it ends. The numbers have to match those the constructors
// give the items.
struct TSidenoteUnitInit {
  TSidenoteUnitInit() {
    RVRegisterItemClass(-206, TRVSidenoteItemInfo::StaticClass());
    RVRegisterItemClass(-207, TRVTextBoxItemInfo::StaticClass());
  }
  ~TSidenoteUnitInit() {
    RVUnregisterItemClass(TRVTextBoxItemInfo::StaticClass());
    RVUnregisterItemClass(TRVSidenoteItemInfo::StaticClass());
  }
} GSidenoteUnitInit;
}  // namespace

// =============================================================================================
// Sidenotes

TRVSidenoteItemInfo::TRVSidenoteItemInfo(TCustomRVData* RVData) : TCustomRVNoteItemInfo(RVData) {
  // The box objects are made first because the overrides in this class use both pointers without a
  // null test.
  InitBox();
  InitNote(RVData, -206, u"@Sidenote@");
}

TRVSidenoteItemInfo::TRVSidenoteItemInfo(TCustomRVData* RVData, Integer ATextStyleNo, Integer AStartFrom,
                                         bool AReset)
    : TCustomRVNoteItemInfo(RVData, ATextStyleNo, AStartFrom, AReset) {
  // The same order as in the other constructor: the box objects have to exist before the note is
  // set up.
  InitBox();
  InitNote(RVData, -206, u"@Sidenote@");
}

TRVSidenoteItemInfo::~TRVSidenoteItemInfo() = default;

void TRVSidenoteItemInfo::InitBox() {
  FBoxProperties = std::make_unique<TRVBoxProperties>();
  FBoxPosition = std::make_unique<TRVBoxPosition>();
}

// Copies values into the item's existing box objects, so each item keeps its own pair. The cast
// also accepts a text box, which derives from this class; from other sources only the base class
// takes what it can.
void TRVSidenoteItemInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVSidenoteItemInfo*>(Source)) {
    FBoxProperties->Assign(src->FBoxProperties.get());
    FBoxPosition->Assign(src->FBoxPosition.get());
  }
  TCustomRVNoteItemInfo::Assign(Source);
}

// The number format belongs to the style sheet, not to the item; an item that can reach no style
// sheet counts in lower-case letters.
TRVSeqType TRVSidenoteItemInfo::GetNumberType() const {
  TRVStyle* style = HolderStyle();
  return style ? style->SidenoteNumbering() : rvseqLowerAlpha;
}

// A box with a fill colour gives that colour to its document, which asks its owner through
// TRVSubData::GetColor. With clNone the base class decides.
TColor TRVSidenoteItemInfo::GetSubDocColor() const {
  TColor c = FBoxProperties->Background()->Color();
  return c == clNone ? TCustomRVNoteItemInfo::GetSubDocColor() : c;
}

void TRVSidenoteItemInfo::DrawBackgroundForPrinting(TCanvas* Canvas, const TRect& Rect, const TRect& FullRect,
                                                    TRVColorMode ColorMode, Integer ItemBackgroundLayer,
                                                    TRVGraphicInterface* GraphicInterface, bool AllowBitmaps,
                                                    TControl* AControl) {
  // Only the given rectangle is filled, not FullRect. The layer and AllowBitmaps arguments have no
  // effect here.
  FBoxProperties->Background()->Draw(Rect, Canvas, true, ColorMode, GraphicInterface, true, AControl);
}

// Uses the index cached in the item, so the cache has to be up to date before HTML is written; an
// index of 2 gives "_sidenote2". The RTF and DocX writers look the index up at the time of the
// call instead.
TRVAnsiString TRVSidenoteItemInfo::GetHTMLAnchorName() { return "_sidenote" + std::to_string(FCachedIndexInList); }

TRVUnicodeString TRVSidenoteItemInfo::AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                                             TRVTextSavingData* SavingData) {
  // The flag is true for a sidenote and false for a text box, because the derived class overrides
  // the document type.
  return GetNoteAsText(ARVData, ItemNo, GetSubDocRTFDocType() == rvrtfdtSidenote, SavingData);
}

void TRVSidenoteItemInfo::ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                                                  bool Recursive) {
  // Note, box and position have to change units together. If one were left out, its old numbers
  // would later be read in the new units.
  TCustomRVNoteItemInfo::ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits, Recursive);
  FBoxProperties->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
  FBoxPosition->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
}

bool TRVSidenoteItemInfo::GetExtraIntPropertyEx(Integer Prop, Integer& Value) const {
  // The first object that knows the property fills Value and ends the search; false means that
  // neither the box objects nor the base class knew it.
  return FBoxProperties->GetExtraIntPropertyEx(Prop, Value) || FBoxPosition->GetExtraIntPropertyEx(Prop, Value) ||
         TCustomRVNoteItemInfo::GetExtraIntPropertyEx(Prop, Value);
}

// The number alone selects the receiver here. Within the two ranges the answer of the box object
// is final, so a refused value is not offered to the base class. A new box or position property
// has to lie inside its range to arrive.
bool TRVSidenoteItemInfo::SetExtraIntPropertyEx(Integer Prop, Integer Value) {
  if (Prop >= rveipcBoxWidth && Prop <= rveipcBoxLastProperty) return FBoxProperties->SetExtraIntPropertyEx(Prop, Value);
  if (Prop >= rveipcBoxHAnchor && Prop <= rveipcBoxLastPosition) return FBoxPosition->SetExtraIntPropertyEx(Prop, Value);
  return TCustomRVNoteItemInfo::SetExtraIntPropertyEx(Prop, Value);
}

TRVReformatType TRVSidenoteItemInfo::GetExtraIntPropertyReformat(Integer Prop) const {
  // Either box object fills r when it knows the property, and then its answer holds; otherwise r
  // is dropped and the base class answers.
  TRVReformatType r = rvrfNone;
  if (FBoxPosition->GetExtraIntPropertyReformat(Prop, r) || FBoxProperties->GetExtraIntPropertyReformat(Prop, r))
    return r;
  return TCustomRVNoteItemInfo::GetExtraIntPropertyReformat(Prop);
}

bool TRVSidenoteItemInfo::SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) {
  // Names have no ranges, so each object is tried in turn until one accepts the name.
  return FBoxProperties->SetExtraCustomProperty(PropName, Value) ||
         FBoxPosition->SetExtraCustomProperty(PropName, Value) ||
         TCustomRVNoteItemInfo::SetExtraCustomProperty(PropName, Value);
}

Integer TRVSidenoteItemInfo::GetRVFExtraPropertyCount() const {
  // This sum has to agree with the number of lines SaveRVFExtraProperties writes. A new source of
  // lines must be added to both methods.
  return TCustomRVNoteItemInfo::GetRVFExtraPropertyCount() + FBoxProperties->GetChangedPropertyCount() +
         FBoxPosition->GetChangedPropertyCount();
}

void TRVSidenoteItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TCustomRVNoteItemInfo::SaveRVFExtraProperties(Stream);
  FBoxProperties->SaveRVFExtraProperties(Stream);
  FBoxPosition->SaveRVFExtraProperties(Stream);
}

// The style sheet is itself a converter, so it is returned as one. Without it the shared static
// object serves, and the returned reference is valid in either case, for the style sheet as long
// as that lives.
const TRVStyleUnitsConverter& TRVSidenoteItemInfo::Units() const {
  static const TRVStyleUnitsConverter GDefaultUnits;
  TRVStyle* style = HolderStyle();
  return style ? static_cast<const TRVStyleUnitsConverter&>(*style) : GDefaultUnits;
}

Integer TRVSidenoteItemInfo::IndexInHolderList() {
  // Asks for the list without creating it, so that saving does not change the document. The result
  // is -1 when the item has no holder.
  TCustomRVData* holder = ParentRVData();
  return holder ? GetIndexInList(holder->GetSeqList(false)) : -1;
}

TRVAnsiString TRVSidenoteItemInfo::GetRTFCode(TCustomRVData* ARVData, Integer DocType, bool HiddenParent,
                                              const TRVAnsiString& DocumentRTF) {
  // A box is written only into the main text or a header or footer; in other kinds of document,
  // such as a note or another box, the result is empty.
  if (DocType != rvrtfdtMain && DocType != rvrtfdtHeaderFooter) return {};
  TRVAnsiString s;
  if (GetSubDocRTFDocType() == rvrtfdtSidenote) {
    // The index is taken once so that both bookmark marks carry the same name: index 3 gives
    // "_sidenote3" at the start and at the end, with the number field between them. A text box
    // skips this block and yields the shape alone.
    const TRVAnsiString n = std::to_string(IndexInHolderList());
    s = "{\\*\\bkmkstart _sidenote" + n + "}" + TRVSeqItemInfo::GetRTFCode(ARVData, HiddenParent) +
        "{\\*\\bkmkend _sidenote" + n + "}";
  }
  return s + RVGetBoxRTFShape(*FBoxProperties, *FBoxPosition, Units(), DocType == rvrtfdtHeaderFooter, DocumentRTF);
}

void TRVSidenoteItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                                  TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  // The test of GetRTFCode is repeated here so that the box's document is not converted when
  // nothing would be written.
  if (DocType != rvrtfdtMain && DocType != rvrtfdtHeaderFooter) return;
  // The conversion of the document is reached through a hook; while none is set, the shape is
  // written with empty content.
  TRVAnsiString doc =
      RVNoteDocumentRTFHook ? RVNoteDocumentRTFHook(FDocument.get(), GetSubDocRTFDocType(), SavingData) : "";
  Stream.WriteString(GetRTFCode(ARVData, DocType, HiddenParent, doc));
}

bool TRVSidenoteItemInfo::CanSaveOOXML(bool InTextBox, TRVDocXPart CurPart) const {
  // The range test relies on the header and footer parts standing next to each other in the
  // enumeration.
  return !InTextBox && (CurPart == rvdocxpMain || (CurPart >= rvdocxpHeader && CurPart <= rvdocxpFooterEven));
}

TRVAnsiString TRVSidenoteItemInfo::GetOOXMLBeforeRun(Integer BookmarkIndex) {
  // The field opened at the end of this string is closed by GetOOXMLAfterRun, so the two have to
  // be written as a pair.
  return "<w:bookmarkStart w:id=\"" + std::to_string(BookmarkIndex) + "\" w:name=\"_sidenote" +
         std::to_string(IndexInHolderList()) + "\"/>" + GetOOXMLFieldStart();
}

TRVAnsiString TRVSidenoteItemInfo::GetBoxOOXMLRun(Integer DrawingIndex, bool Hidden,
                                                  const TRVAnsiString& DocumentXML) {
  // Hidden is the parameter here, not the item's own field; the callers pass in the item's state
  // already combined with its parent's.
  return RVGetBoxOOXMLRun(*FBoxProperties, *FBoxPosition, Units(), DrawingIndex, Hidden, DocumentXML);
}

TRVAnsiString TRVSidenoteItemInfo::GetOOXMLAfterRun(Integer NoteBookmarkIndex, Integer DrawingIndex,
                                                    bool HiddenParent, const TRVAnsiString& DocumentXML) {
  // Closes in reverse order of opening, first the field, then the bookmark, and only then adds the
  // box, which stays outside both.
  return "</w:fldSimple><w:bookmarkEnd w:id=\"" + std::to_string(NoteBookmarkIndex) + "\"/>" +
         GetBoxOOXMLRun(DrawingIndex, Hidden || HiddenParent, DocumentXML);
}

void TRVSidenoteItemInfo::SaveOOXMLBeforeRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                             TRVDocXSavingData* SavingData, bool HiddenParent) {
  // All three DocX methods make this same test, so a field is never opened without being closed.
  if (!SavingData || !CanSaveOOXML(SavingData->CurInTextBox, SavingData->CurPart)) return;
  const TRVAnsiString s = GetOOXMLBeforeRun(SavingData->BookmarkIndex);
  if (s.empty()) return;  // a text box: no number, no bookmark
  // The end mark needs the id of the start mark, but the counter moves on at once. With
  // BookmarkIndex 7, the start is written with 7, NoteBookmarkIndex keeps 7 for SaveOOXMLAfterRun,
  // and the next bookmark gets 8.
  SavingData->NoteBookmarkIndex = SavingData->BookmarkIndex;
  ++SavingData->BookmarkIndex;
  Stream.WriteString(s);
}

void TRVSidenoteItemInfo::SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                    TRVDocXSavingData* SavingData, bool HiddenParent) {
  if (SavingData && CanSaveOOXML(SavingData->CurInTextBox, SavingData->CurPart))
    TRVSeqItemInfo::SaveOOXML(Stream, ARVData, ItemNo, SavingData, HiddenParent);
}

void TRVSidenoteItemInfo::SaveOOXMLAfterRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                            TRVDocXSavingData* SavingData, bool HiddenParent) {
  if (!SavingData || !CanSaveOOXML(SavingData->CurInTextBox, SavingData->CurPart)) return;
  // The number is taken before the box's document is converted, so drawings counted in there come
  // after it: a counter at 4 gives this box 5.
  const Integer drawing = ++SavingData->DrawingIndex;
  TRVAnsiString document;
  {
    // Notes and boxes inside the box are not written as such.
    TRVDocXPartScope scope(SavingData, SavingData->CurPart, true);
    // The document is converted to a string first because it goes inside the box's markup. The
    // scope ends before that markup is written.
    document = RVGetOOXMLSubDocument(Document(), SavingData, Hidden || HiddenParent);
  }
  Stream.WriteString(GetOOXMLAfterRun(SavingData->NoteBookmarkIndex, drawing, HiddenParent, document));
}

// =============================================================================================
// Text boxes

TRVTextBoxItemInfo::TRVTextBoxItemInfo(TCustomRVData* RVData) : TRVSidenoteItemInfo(RVData) {
  // The base constructor has already set the item up as a sidenote, so both values are replaced
  // afterwards. The separate sequence name keeps text boxes from using up sidenote numbers.
  StyleNo = -207;
  SeqName = u"@TextBox@";
}

// Passes style 0 on, whatever ATextStyleNo holds.
TRVTextBoxItemInfo::TRVTextBoxItemInfo(TCustomRVData* RVData, Integer ATextStyleNo, Integer AStartFrom, bool AReset)
    : TRVSidenoteItemInfo(RVData, 0, AStartFrom, AReset) {
  StyleNo = -207;
  SeqName = u"@TextBox@";
}

void TRVTextBoxItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  // Calls the root item class directly and so passes over the handling of a number's text style,
  // which a text box lacks. The styles inside the box still have to be marked, or those used only
  // there would count as unused.
  TCustomRVItemInfo::MarkStylesInUse(Data);
  if (FDocument) FDocument->DoMarkStylesInUse(Data);
}

void TRVTextBoxItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& Data) {
  // Mirrors MarkStylesInUse: the references inside the box's document have to follow the
  // renumbering.
  TCustomRVItemInfo::UpdateStyles(Data);
  if (FDocument) FDocument->DoUpdateStyles(Data);
}

bool TRVTextBoxItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  // The first answer goes with the empty SaveOOXML: a text box writes its DocX output around the
  // run, not in it.
  if (Prop == rvbpDocXOnlyBeforeAfter || Prop == rvbpPlaceholder) return true;
  return TRVSidenoteItemInfo::GetBoolValue(Prop);
}

void TRVTextBoxItemInfo::OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas,
                                          TCustomRVData* ARVData, const TRVScreenAndDevice* sad, Integer& HShift,
                                          Integer& Desc, TRVDocWidthChangeStates State) {
  // The anchor takes up no width in the line, so adding a text box does not shift the text beside
  // it.
  if (dli && RVSetDrawItemSizeHook) RVSetDrawItemSizeHook(dli, 0, RVMinItemHeight);
  HShift = 0;
  Desc = 0;
}

void TRVTextBoxItemInfo::Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
                               TCustomRVData* ARVData, bool ForMetafile) {
  if (!Canvas) return;
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : HolderStyle();
  TColor color = clBtnShadow;
  if (style) {
    // The mark takes the special-character colour, then the floating-line colour, then a system
    // colour, using the first that is not clNone. The current item's colour, if set, replaces that
    // choice.
    color = style->SpecialCharactersColor();
    if (color == clNone) color = style->FloatingLineColor();
    if (color == clNone) color = clBtnShadow;
    if (State.Contains(rvidsCurrent) && style->CurrentItemColor() != clNone) color = style->CurrentItemColor();
  }
  const Integer height = dli && RVDrawItemObjectHeightHook ? RVDrawItemObjectHeightHook(dli) : RVMinItemHeight;
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetColor(color);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(color);
  // The mark reaches above the item by RVMinItemHeight. With X 100, Y 50 and height 5, the line
  // runs from (100, 55) to (100, 45) and the square fills 95 to 100 across and 45 to 50 down.
  Canvas->MoveTo(X, Y + height);
  Canvas->LineTo(X, Y - RVMinItemHeight);
  Canvas->FillRect(TRect(X - RVMinItemHeight, Y - RVMinItemHeight, X, Y));
}

TRVAnsiString TRVTextBoxItemInfo::GetOOXMLAfterRun(Integer NoteBookmarkIndex, Integer DrawingIndex,
                                                   bool HiddenParent, const TRVAnsiString& DocumentXML) {
  // GetOOXMLBeforeRun opened nothing for a text box, so no end marks may be written, and the
  // bookmark number is ignored.
  return GetBoxOOXMLRun(DrawingIndex, Hidden || HiddenParent, DocumentXML);
}

// =============================================================================================
// Finding sidenotes

TRVSidenoteItemInfo* RVGetFirstSidenoteInRVData(TCustomRVData* RVData, bool AllowHidden) {
  // The cast relies on the class filter passed in the call and keeps a null result null. Text
  // boxes derive from this class.
  return static_cast<TRVSidenoteItemInfo*>(
      RVGetNextNoteOfClass(RVData, nullptr, TRVSidenoteItemInfo::StaticClass(), AllowHidden));
}

// A null Item makes the same call as RVGetFirstSidenoteInRVData and so starts from the beginning.
TRVSidenoteItemInfo* RVGetNextSidenoteInRVData(TCustomRVData* RVData, TRVSidenoteItemInfo* Item, bool AllowHidden) {
  return static_cast<TRVSidenoteItemInfo*>(
      RVGetNextNoteOfClass(RVData, Item, TRVSidenoteItemInfo::StaticClass(), AllowHidden));
}
