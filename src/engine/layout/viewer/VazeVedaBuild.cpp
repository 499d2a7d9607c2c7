// The viewer's document interface: adding items at the end of the document, reading and changing
// items and checkpoints, the selection, words under a point, search and copying. Almost all of it
// is the root document's own operation; what the viewer adds are the fixed arguments of the short
// forms and the repainting a few changes need.
#include "CodePage.h"
#include "RVBreakItem.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "SysUtils.h"
#include "VazeVeda.h"

namespace {

// The code page of the viewer's 8-bit texts: the style sheet's default.
Cardinal DefaultCodePage(TRVStyle* Style) { return Style ? Style->DefCodePage() : CP_ACP; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Adding items

void TCustomVazeVeda::AddItem(const TRVUnicodeString& AText, std::unique_ptr<TCustomRVItemInfo> Item) {
  // AddItem takes Item by value, so the caller has already given up ownership. It is moved on
  // here, leaving Item empty, so nothing after this line may use it.
  RVData->AddItem(AText, std::move(Item));
}

// The common end of the Unicode one-item forms: AddNL, AddNLTag, AddNLWTag, Add, AddTag and
// AddFmtW all arrive here. The closing true is fixed in this one place, so changing it changes
// what each of them asks of the document.
void TCustomVazeVeda::AddNLW(const TRVUnicodeString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag) {
  RVData->AddNLW(s, StyleNo, ParaNo, ATag, true);
}
void TCustomVazeVeda::AddNL(const TRVUnicodeString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag) {
  AddNLW(s, StyleNo, ParaNo, ATag);
}
void TCustomVazeVeda::AddNLTag(const TRVUnicodeString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag) {
  AddNLW(s, StyleNo, ParaNo, ATag);
}
void TCustomVazeVeda::AddNLWTag(const TRVUnicodeString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag) {
  AddNLW(s, StyleNo, ParaNo, ATag);
}

// The 8-bit text goes to the document unconverted and without a code page, unlike SearchTextA,
// which converts first. The viewer's plain form maps to the document's Tag form. Calling the
// viewer's own AddNLATag here instead would never return, because that method calls back into this
// one.
void TCustomVazeVeda::AddNLA(const TRVAnsiString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag) {
  RVData->AddNLATag(s, StyleNo, ParaNo, ATag);
}
void TCustomVazeVeda::AddNLATag(const TRVAnsiString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag) {
  AddNLA(s, StyleNo, ParaNo, ATag);
}

// Add and AddTag take no paragraph number and pass a fixed -1 in its place; they differ only in
// the tag. Add("abc", 2) becomes AddNLW("abc", 2, -1, {}), which reaches the document as
// AddNLW("abc", 2, -1, {}, true).
void TCustomVazeVeda::Add(const TRVUnicodeString& s, Integer StyleNo) { AddNLW(s, StyleNo, -1, {}); }
void TCustomVazeVeda::AddTag(const TRVUnicodeString& s, Integer StyleNo, const TRVTag& ATag) {
  AddNLW(s, StyleNo, -1, ATag);
}

// Here the document gets the format string and the arguments separately and does the formatting
// itself. AddFmtW formats first and then adds the finished text like any other string.
void TCustomVazeVeda::AddFmt(const TRVUnicodeString& FormatStr, std::initializer_list<TVarRec> Args, Integer StyleNo,
                             Integer ParaNo) {
  RVData->AddFmt(FormatStr, Args, StyleNo, ParaNo);
}
void TCustomVazeVeda::AddFmtW(const TRVUnicodeString& FormatStr, std::initializer_list<TVarRec> Args,
                              Integer StyleNo, Integer ParaNo) {
  // The leading :: selects the global Format. Without it, a class member called Format would be
  // found first and would hide the global one. With "%d of %d" and the arguments 3 and 10, AddNLW
  // receives "3 of 10" and an empty tag.
  AddNLW(::Format(FormatStr, Args), StyleNo, ParaNo, {});
}

void TCustomVazeVeda::AddTextNL(const TRVUnicodeString& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                                bool AsSingleParagraph, const TRVTag& ATag) {
  AddTextNLW(s, StyleNo, FirstParaNo, OtherParaNo, AsSingleParagraph, ATag);
}
// FirstParaNo and OtherParaNo are neighbouring integers of the same type, so swapping them would
// still compile. AddTextNL and the 8-bit AddTextNLA keep the same order for them.
void TCustomVazeVeda::AddTextNLW(const TRVUnicodeString& s, Integer StyleNo, Integer FirstParaNo,
                                 Integer OtherParaNo, bool AsSingleParagraph, const TRVTag& ATag) {
  RVData->AddTextNLW(s, StyleNo, FirstParaNo, OtherParaNo, AsSingleParagraph, ATag);
}
// The caller's CodePage is passed on as given. The style sheet's default is not looked up here, so
// a caller who wants it must pass it.
void TCustomVazeVeda::AddTextNLA(const TRVAnsiString& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                                 bool AsSingleParagraph, const TRVTag& ATag, Cardinal CodePage) {
  RVData->AddTextNLA(s, StyleNo, FirstParaNo, OtherParaNo, AsSingleParagraph, ATag, CodePage);
}
// The single ParaNo serves as both the first and the other paragraph number, and the text is added
// as one paragraph with an empty tag. With ParaNo 3 the document receives 3, 3, true, {} and code
// page 0.
void TCustomVazeVeda::AddTextBlockNLA(const TRVAnsiString& s, Integer StyleNo, Integer ParaNo) {
  RVData->AddTextNLA(s, StyleNo, ParaNo, ParaNo, true, {}, 0);
}

void TCustomVazeVeda::AddTab(Integer TextStyleNo, Integer ParaNo) { RVData->AddTab(TextStyleNo, ParaNo); }

// The viewer's shortest name leads to the document's longest: AddBreakEx, AddBreakExTag and
// AddBreakTag come here, and from here the call goes to the document's AddBreakExTag. Keep the
// RVData-> in front, since the viewer's own AddBreakExTag would call straight back.
void TCustomVazeVeda::AddBreak(TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor, const TRVTag& ATag) {
  RVData->AddBreakExTag(AWidth, AStyle, AColor, ATag);
}
void TCustomVazeVeda::AddBreakEx(TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor) {
  AddBreak(AWidth, AStyle, AColor, {});
}
void TCustomVazeVeda::AddBreakExTag(TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor,
                                    const TRVTag& ATag) {
  AddBreak(AWidth, AStyle, AColor, ATag);
}
// Only the tag is the caller's choice; width 0, rvbsLine and clNone are fixed here. Use AddBreak
// or AddBreakExTag when any of these must differ as well.
void TCustomVazeVeda::AddBreakTag(const TRVTag& ATag) { AddBreak(0, rvbsLine, clNone, ATag); }

// The four short forms below fill in what they lack and return this result unchanged: an empty
// tag, a false RaiseEvent or an empty name.
Integer TCustomVazeVeda::AddCheckpoint(const TRVUnicodeString& CpName, bool RaiseEvent, const TRVTag& CpTag) {
  return RVData->AddCheckpoint(CpName, RaiseEvent, CpTag);
}
Integer TCustomVazeVeda::AddNamedCheckpoint(const TRVUnicodeString& CpName) { return AddCheckpoint(CpName, false, {}); }
Integer TCustomVazeVeda::AddNamedCheckpointEx(const TRVUnicodeString& CpName, bool RaiseEvent) {
  return AddCheckpoint(CpName, RaiseEvent, {});
}
Integer TCustomVazeVeda::AddNamedCheckpointExTag(const TRVUnicodeString& CpName, bool RaiseEvent,
                                                 const TRVTag& ATag) {
  return AddCheckpoint(CpName, RaiseEvent, ATag);
}
// The checkpoint gets an empty name, so its tag is what tells it apart. Look it up with
// FindCheckpointByTag rather than FindCheckpointByName.
Integer TCustomVazeVeda::AddCheckpointTag(const TRVTag& ATag) { return AddCheckpoint({}, false, ATag); }

// As with breaks, AddPictureEx and AddPictureExTag lead here, and this calls the document's
// AddPictureExTag. The viewer's method of that name must not be called from here, or the two would
// call each other without end.
void TCustomVazeVeda::AddPicture(const TRVUnicodeString& AName, TGraphic* gr, Integer ParaNo, TRVVAlign AVAlign,
                                 const TRVTag& ATag) {
  RVData->AddPictureExTag(AName, gr, ParaNo, AVAlign, ATag);
}
void TCustomVazeVeda::AddPictureExTag(const TRVUnicodeString& AName, TGraphic* gr, Integer ParaNo, TRVVAlign AVAlign,
                                      const TRVTag& ATag) {
  AddPicture(AName, gr, ParaNo, AVAlign, ATag);
}
void TCustomVazeVeda::AddPictureEx(const TRVUnicodeString& AName, TGraphic* gr, Integer ParaNo, TRVVAlign AVAlign) {
  AddPicture(AName, gr, ParaNo, AVAlign, {});
}
// Hot pictures have their own operation in the document and do not pass through AddPicture, so a
// change made there does not reach them.
void TCustomVazeVeda::AddHotPicture(const TRVUnicodeString& AName, TGraphic* gr, Integer ParaNo, TRVVAlign AVAlign,
                                    const TRVTag& ATag) {
  RVData->AddHotPictureTag(AName, gr, ParaNo, AVAlign, ATag);
}
void TCustomVazeVeda::AddHotPictureTag(const TRVUnicodeString& AName, TGraphic* gr, Integer ParaNo,
                                       TRVVAlign AVAlign, const TRVTag& ATag) {
  AddHotPicture(AName, gr, ParaNo, AVAlign, ATag);
}

// This is the form that lets the caller choose the vertical alignment. AddBulletEx and
// AddBulletExTag have no such parameter and pass rvvaBaseline.
void TCustomVazeVeda::AddBullet(const TRVUnicodeString& AName, Integer ImageIndex, TCustomImageList* ImageList,
                                Integer ParaNo, TRVVAlign AVAlign, const TRVTag& ATag) {
  RVData->AddBulletExTag(AName, ImageIndex, ImageList, ParaNo, AVAlign, ATag);
}
void TCustomVazeVeda::AddBulletEx(const TRVUnicodeString& AName, Integer ImageIndex, TCustomImageList* ImageList,
                                  Integer ParaNo) {
  AddBullet(AName, ImageIndex, ImageList, ParaNo, rvvaBaseline, {});
}
void TCustomVazeVeda::AddBulletExTag(const TRVUnicodeString& AName, Integer ImageIndex, TCustomImageList* ImageList,
                                     Integer ParaNo, const TRVTag& ATag) {
  AddBullet(AName, ImageIndex, ImageList, ParaNo, rvvaBaseline, ATag);
}

// ImageIndex comes before HotImageIndex here and in the short forms, as it does in GetHotspotInfo
// and SetHotspotInfo. Both are plain integers, so the compiler will not notice a swap. The short
// forms again fix the alignment at rvvaBaseline.
void TCustomVazeVeda::AddHotspot(const TRVUnicodeString& AName, Integer ImageIndex, Integer HotImageIndex,
                                 TCustomImageList* ImageList, Integer ParaNo, TRVVAlign AVAlign, const TRVTag& ATag) {
  RVData->AddHotspotExTag(AName, ImageIndex, HotImageIndex, ImageList, ParaNo, AVAlign, ATag);
}
void TCustomVazeVeda::AddHotspotEx(const TRVUnicodeString& AName, Integer ImageIndex, Integer HotImageIndex,
                                   TCustomImageList* ImageList, Integer ParaNo) {
  AddHotspot(AName, ImageIndex, HotImageIndex, ImageList, ParaNo, rvvaBaseline, {});
}
void TCustomVazeVeda::AddHotspotExTag(const TRVUnicodeString& AName, Integer ImageIndex, Integer HotImageIndex,
                                      TCustomImageList* ImageList, Integer ParaNo, const TRVTag& ATag) {
  AddHotspot(AName, ImageIndex, HotImageIndex, ImageList, ParaNo, rvvaBaseline, ATag);
}

// AddControlEx and AddControlExTag come through here. The pointer is handed on as it is, and the
// viewer keeps no record of the control in this method; FindControlItemNo later asks the document
// for it.
void TCustomVazeVeda::AddControl(const TRVUnicodeString& AName, TControl* ctrl, Integer ParaNo, TRVVAlign AVAlign,
                                 const TRVTag& ATag) {
  RVData->AddControlExTag(AName, ctrl, ParaNo, AVAlign, ATag);
}
void TCustomVazeVeda::AddControlEx(const TRVUnicodeString& AName, TControl* ctrl, Integer ParaNo, TRVVAlign AVAlign) {
  AddControl(AName, ctrl, ParaNo, AVAlign, {});
}
void TCustomVazeVeda::AddControlExTag(const TRVUnicodeString& AName, TControl* ctrl, Integer ParaNo,
                                      TRVVAlign AVAlign, const TRVTag& ATag) {
  AddControl(AName, ctrl, ParaNo, AVAlign, ATag);
}

// Source must not be null, because its RVData is read here before the document is called. What is
// appended comes from Source's own document, not from a cell editor that may be open inside it.
void TCustomVazeVeda::AppendFrom(TCustomVazeVeda* Source) { RVData->AppendFrom(Source->RVData); }

void TCustomVazeVeda::SetAddParagraphMode(bool AllowNewPara) { RVData->SetAddParagraphMode(AllowNewPara); }

// ---------------------------------------------------------------------------------------------
// Items

TCustomRVItemInfo* TCustomVazeVeda::GetItem(Integer ItemNo) { return RVData->GetItem(ItemNo); }
Integer TCustomVazeVeda::GetItemNo(TCustomRVItemInfo* Item) { return RVData->GetItemNo(Item); }
Integer TCustomVazeVeda::GetItemStyle(Integer ItemNo) { return RVData->GetItemStyle(ItemNo); }
Integer TCustomVazeVeda::GetItemPara(Integer ItemNo) { return RVData->GetItemPara(ItemNo); }
bool TCustomVazeVeda::IsParaStart(Integer ItemNo) { return RVData->IsParaStart(ItemNo); }
bool TCustomVazeVeda::IsFromNewLine(Integer ItemNo) { return RVData->IsFromNewLine(ItemNo); }
TRVTag TCustomVazeVeda::GetItemTag(Integer ItemNo) { return RVData->GetItemTag(ItemNo); }
void TCustomVazeVeda::SetItemTag(Integer ItemNo, const TRVTag& ATag) { RVData->SetItemTag(ItemNo, ATag); }
TRVVAlign TCustomVazeVeda::GetItemVAlign(Integer ItemNo) { return RVData->GetItemVAlign(ItemNo); }
void TCustomVazeVeda::SetItemVAlign(Integer ItemNo, TRVVAlign AVAlign) { RVData->SetItemVAlign(ItemNo, AVAlign); }
// Same document call as GetItemTextW: the form without a suffix is the Unicode one, and
// SetItemText follows the same pattern. Only the A forms work with 8-bit text.
TRVUnicodeString TCustomVazeVeda::GetItemText(Integer ItemNo) { return RVData->GetItemTextW(ItemNo); }
TRVUnicodeString TCustomVazeVeda::GetItemTextW(Integer ItemNo) { return RVData->GetItemTextW(ItemNo); }
TRVAnsiString TCustomVazeVeda::GetItemTextA(Integer ItemNo) { return RVData->GetItemTextA(ItemNo); }
void TCustomVazeVeda::SetItemText(Integer ItemNo, const TRVUnicodeString& s) { RVData->SetItemTextW(ItemNo, s); }
void TCustomVazeVeda::SetItemTextW(Integer ItemNo, const TRVUnicodeString& s) { RVData->SetItemTextW(ItemNo, s); }
void TCustomVazeVeda::SetItemTextA(Integer ItemNo, const TRVAnsiString& s) { RVData->SetItemTextA(ItemNo, s); }
Integer TCustomVazeVeda::GetOffsBeforeItem(Integer ItemNo) { return RVData->GetOffsBeforeItem(ItemNo); }
Integer TCustomVazeVeda::GetOffsAfterItem(Integer ItemNo) { return RVData->GetOffsAfterItem(ItemNo); }

void TCustomVazeVeda::GetBreakInfo(Integer ItemNo, TRVStyleLength& AWidth, TRVBreakStyle& AStyle, TColor& AColor,
                                   TRVTag& ATag) {
  // The tag is emptied before the call, so a variable reused from item to item cannot keep an
  // earlier item's tag. Width, style and colour are not preset here and hold whatever the document
  // writes.
  ATag = {};
  RVData->GetBreakInfo(ItemNo, AWidth, AStyle, AColor, ATag);
}
void TCustomVazeVeda::SetBreakInfo(Integer ItemNo, TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor,
                                   const TRVTag& ATag) {
  RVData->SetBreakInfo(ItemNo, AWidth, AStyle, AColor, ATag);
}
void TCustomVazeVeda::GetBulletInfo(Integer ItemNo, TRVUnicodeString& AName, Integer& AImageIndex,
                                    TCustomImageList*& AImageList, TRVTag& ATag) {
  // Name and tag are reset first, so neither can carry over from an earlier call with the same
  // variables. The image index and image list are not reset here.
  AName = {};
  ATag = {};
  RVData->GetBulletInfo(ItemNo, AName, AImageIndex, AImageList, ATag);
}
void TCustomVazeVeda::SetBulletInfo(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex,
                                    TCustomImageList* AImageList, const TRVTag& ATag) {
  RVData->SetBulletInfo(ItemNo, AName, AImageIndex, AImageList, ATag);
}
void TCustomVazeVeda::GetHotspotInfo(Integer ItemNo, TRVUnicodeString& AName, Integer& AImageIndex,
                                     Integer& AHotImageIndex, TCustomImageList*& AImageList, TRVTag& ATag) {
  AName = {};
  ATag = {};
  RVData->GetHotspotInfo(ItemNo, AName, AImageIndex, AHotImageIndex, AImageList, ATag);
}
void TCustomVazeVeda::SetHotspotInfo(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex,
                                     Integer AHotImageIndex, TCustomImageList* AImageList, const TRVTag& ATag) {
  RVData->SetHotspotInfo(ItemNo, AName, AImageIndex, AHotImageIndex, AImageList, ATag);
}
// The name and tag start empty, as in the other Get...Info methods, while Agr and AVAlign are left
// to the document.
void TCustomVazeVeda::GetPictureInfo(Integer ItemNo, TRVUnicodeString& AName, TGraphic*& Agr, TRVVAlign& AVAlign,
                                     TRVTag& ATag) {
  AName = {};
  ATag = {};
  RVData->GetPictureInfo(ItemNo, AName, Agr, AVAlign, ATag);
}
// Picture and control setters return the document's result, while the break, bullet and hotspot
// setters return nothing. Pass on a failure reported here, as there is no other sign of it in this
// method.
bool TCustomVazeVeda::SetPictureInfo(Integer ItemNo, const TRVUnicodeString& AName, TGraphic* Agr, TRVVAlign AVAlign,
                                     const TRVTag& ATag) {
  return RVData->SetPictureInfo(ItemNo, AName, Agr, AVAlign, ATag);
}
void TCustomVazeVeda::GetControlInfo(Integer ItemNo, TRVUnicodeString& AName, TControl*& Actrl, TRVVAlign& AVAlign,
                                     TRVTag& ATag) {
  AName = {};
  ATag = {};
  RVData->GetControlInfo(ItemNo, AName, Actrl, AVAlign, ATag);
}
// No control is passed, although GetControlInfo hands one out: this call can change the name,
// alignment and tag of the item, but cannot replace the control in it.
bool TCustomVazeVeda::SetControlInfo(Integer ItemNo, const TRVUnicodeString& AName, TRVVAlign AVAlign,
                                     const TRVTag& ATag) {
  return RVData->SetControlInfo(ItemNo, AName, AVAlign, ATag);
}
void TCustomVazeVeda::GetTextInfo(Integer ItemNo, TRVUnicodeString& AText, TRVTag& ATag) {
  AText = {};
  ATag = {};
  RVData->GetTextInfo(ItemNo, AText, ATag);
}

// Value is not preset here, unlike in the string versions. Check the result before using it, since
// after a false result it may still hold what the caller had in it.
bool TCustomVazeVeda::GetItemExtraIntProperty(Integer ItemNo, TRVExtraItemProperty Prop, Integer& Value) {
  return RVData->GetItemExtraIntProperty(ItemNo, Prop, Value);
}
bool TCustomVazeVeda::SetItemExtraIntProperty(Integer ItemNo, TRVExtraItemProperty Prop, Integer Value) {
  return RVData->SetItemExtraIntProperty(ItemNo, Prop, Value);
}
bool TCustomVazeVeda::GetItemExtraStrProperty(Integer ItemNo, TRVExtraItemStrProperty Prop, TRVUnicodeString& Value) {
  // Cleared first, so that a property the document does not fill in reads as an empty string
  // rather than as the value left from an earlier call.
  Value = {};
  return RVData->GetItemExtraStrProperty(ItemNo, Prop, Value);
}
bool TCustomVazeVeda::SetItemExtraStrProperty(Integer ItemNo, TRVExtraItemStrProperty Prop,
                                              const TRVUnicodeString& Value) {
  return RVData->SetItemExtraStrProperty(ItemNo, Prop, Value);
}
// The Ex forms take the property as a plain integer instead of an enumeration value, so the
// compiler does not check that the number belongs to a known property.
bool TCustomVazeVeda::GetItemExtraIntPropertyEx(Integer ItemNo, Integer Prop, Integer& Value) {
  return RVData->GetItemExtraIntPropertyEx(ItemNo, Prop, Value);
}
bool TCustomVazeVeda::SetItemExtraIntPropertyEx(Integer ItemNo, Integer Prop, Integer Value) {
  return RVData->SetItemExtraIntPropertyEx(ItemNo, Prop, Value);
}
bool TCustomVazeVeda::GetItemExtraStrPropertyEx(Integer ItemNo, Integer Prop, TRVUnicodeString& Value) {
  Value = {};
  return RVData->GetItemExtraStrPropertyEx(ItemNo, Prop, Value);
}
bool TCustomVazeVeda::SetItemExtraStrPropertyEx(Integer ItemNo, Integer Prop, const TRVUnicodeString& Value) {
  return RVData->SetItemExtraStrPropertyEx(ItemNo, Prop, Value);
}

bool TCustomVazeVeda::GetPageBreaksBeforeItems(Integer Index) { return RVData->GetPageBreaksBeforeItems(Index); }
void TCustomVazeVeda::SetPageBreaksBeforeItems(Integer Index, bool Value) {
  RVData->SetPageBreaksBeforeItems(Index, Value);
  // The break is stored whether or not breaks are displayed. The repaint is requested only with
  // rvoShowPageBreaks on, the case in which the change has something to show.
  if (FOptions.Contains(rvoShowPageBreaks)) Invalidate();
}
bool TCustomVazeVeda::GetClearLeft(Integer Index) { return RVData->GetClearLeft(Index); }
// Unlike SetPageBreaksBeforeItems, this and SetClearRight only pass the value on and request no
// repaint of their own.
void TCustomVazeVeda::SetClearLeft(Integer Index, bool Value) { RVData->SetClearLeft(Index, Value); }
bool TCustomVazeVeda::GetClearRight(Integer Index) { return RVData->GetClearRight(Index); }
void TCustomVazeVeda::SetClearRight(Integer Index, bool Value) { RVData->SetClearRight(Index, Value); }
Integer TCustomVazeVeda::FindControlItemNo(TControl* actrl) { return RVData->FindControlItemNo(actrl); }

// AParaNo stands between AStartFrom and AUseStartFrom, a place that GetListMarkerInfo does not
// have. Take care when values read there are written back here: the paragraph number has to be
// supplied separately.
Integer TCustomVazeVeda::SetListMarkerInfo(Integer AItemNo, Integer AListNo, Integer AListLevel, Integer AStartFrom,
                                           Integer AParaNo, bool AUseStartFrom) {
  return RVData->SetListMarkerInfo(AItemNo, AListNo, AListLevel, AStartFrom, AParaNo, AUseStartFrom);
}
void TCustomVazeVeda::RemoveListMarker(Integer ItemNo) { RVData->RemoveListMarker(ItemNo); }
Integer TCustomVazeVeda::GetListMarkerInfo(Integer AItemNo, Integer& AListNo, Integer& AListLevel,
                                           Integer& AStartFrom, bool& AUseStartFrom) {
  return RVData->GetListMarkerInfo(AItemNo, AListNo, AListLevel, AStartFrom, AUseStartFrom);
}

// The second argument is a count here but an item number in DeleteParas. For a range of two items
// beginning at item 4, pass 4 and 2 here, while DeleteParas would be given 4 and 5.
void TCustomVazeVeda::DeleteItems(Integer FirstItemNo, Integer Count) { RVData->DeleteItems(FirstItemNo, Count); }
void TCustomVazeVeda::DeleteParas(Integer FirstItemNo, Integer LastItemNo) {
  RVData->DeleteParas(FirstItemNo, LastItemNo);
}
void TCustomVazeVeda::DeleteSection(const TRVUnicodeString& CpName) { RVData->DeleteSection(CpName); }
void TCustomVazeVeda::DeleteUnusedStyles(bool TextStyles, bool ParaStyles, bool ListStyles) {
  RVData->DeleteUnusedStyles(TextStyles, ParaStyles, ListStyles);
}
// A cell editor's document is a part of its root's tree: the styles of the whole tree are
// marked and renumbered, whichever editor of a chain of cell editors is asked.
void TCustomVazeVeda::MarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  // Data carries the marks from this step to DeleteMarkedStyles, so marking has to come first and
  // both calls must be given the same Data.
  RVData->GetTreeRoot()->MarkStylesInUse(Data);
}
// Starts from the same tree root as the marking. Starting lower would leave parts of the tree with
// style numbers from before the deletion.
void TCustomVazeVeda::DeleteMarkedStyles(TRVDeleteUnusedStylesData& Data) {
  RVData->GetTreeRoot()->DeleteMarkedStyles(Data);
}

void TCustomVazeVeda::ClearSoftPageBreaks() {
  // The document's result decides on the repaint: when it returns false, the window is left as it
  // is.
  if (RVData->ClearSoftPageBreaks()) Invalidate();
}

// The item found may lie in a nested document, so ItemNo and OffsetInItem are to be read together
// with ARVData and not as positions in the viewer's own document.
bool TCustomVazeVeda::GetItemAt(Integer X, Integer Y, TCustomRVData*& ARVData, Integer& ItemNo,
                                Integer& OffsetInItem, bool Strict) {
  // GetItemAtEx needs a variable for this output; its value is not passed on to the caller.
  bool inOwnerItem = false;
  RVData->GetItemAtEx(X, Y, ARVData, ItemNo, OffsetInItem, Strict, false, inOwnerItem, false, true);
  // The document marks a miss with item number -1, and that becomes the result. Item 0 is a valid
  // hit, so a test for a positive number would lose the first item.
  return ItemNo != -1;
}
bool TCustomVazeVeda::GetItemCoords(Integer ItemNo, Integer& ALeft, Integer& ATop) {
  return RVData->GetItemCoords(ItemNo, ALeft, ATop);
}
bool TCustomVazeVeda::GetItemClientCoords(Integer ItemNo, Integer& ALeft, Integer& ATop) {
  return RVData->GetItemClientCoords(ItemNo, ALeft, ATop);
}
// The question goes to the document the caller names, not to RVData, which is how an item inside a
// nested document can be located. ARVData must not be null, and ItemNo must count within it.
bool TCustomVazeVeda::GetItemCoordsEx(TCustomRVFormattedData* ARVData, Integer ItemNo, Integer Part,
                                      bool AllowFloating, TRect& R) {
  return ARVData->GetItemCoordsAbsRoot(ItemNo, Part, AllowFloating, R);
}

// ---------------------------------------------------------------------------------------------
// Checkpoints

TRVCPInfo* TCustomVazeVeda::GetFirstCheckpoint() { return RVData->GetFirstCheckpoint(); }
TRVCPInfo* TCustomVazeVeda::GetNextCheckpoint(TRVCPInfo* CheckpointData) {
  return RVData->GetNextCheckpoint(CheckpointData);
}
TRVCPInfo* TCustomVazeVeda::GetLastCheckpoint() { return RVData->GetLastCheckpoint(); }
TRVCPInfo* TCustomVazeVeda::GetPrevCheckpoint(TRVCPInfo* CheckpointData) {
  return RVData->GetPrevCheckpoint(CheckpointData);
}
TRVCPInfo* TCustomVazeVeda::FindCheckpointByName(const TRVUnicodeString& Name) {
  return RVData->FindCheckpointByName(Name);
}
TRVCPInfo* TCustomVazeVeda::FindCheckpointByTag(const TRVTag& Tag) { return RVData->FindCheckpointByTag(Tag); }
TRVCPInfo* TCustomVazeVeda::GetCheckpointByNo(Integer No) { return RVData->GetCheckpointByNo(No); }
Integer TCustomVazeVeda::GetCheckpointNo(TRVCPInfo* CheckpointData) { return RVData->GetCheckpointNo(CheckpointData); }
Integer TCustomVazeVeda::GetCheckpointItemNo(TRVCPInfo* CheckpointData) {
  return RVData->GetCheckpointItemNo(CheckpointData);
}
TRVCPInfo* TCustomVazeVeda::GetItemCheckpoint(Integer ItemNo) { return RVData->GetItemCheckpoint(ItemNo); }
void TCustomVazeVeda::GetCheckpointInfo(TRVCPInfo* CheckpointData, TRVTag& ATag, TRVUnicodeString& AName,
                                        bool& RaiseEvent) {
  ATag = {};
  AName = {};
  // The document takes RaiseEvent before the name, whereas this method's own list has the name
  // before RaiseEvent. The order differs on purpose between the two lists, so keep the swap.
  RVData->GetCheckpointInfo(CheckpointData, ATag, RaiseEvent, AName);
}
// A checkpoint is written by its item number but read by its TRVCPInfo pointer. To read back what
// was set on an item, get the pointer from GetItemCheckpoint first and pass it to
// GetCheckpointInfo.
void TCustomVazeVeda::SetCheckpointInfo(Integer ItemNo, const TRVTag& ATag, const TRVUnicodeString& AName,
                                        bool RaiseEvent) {
  RVData->SetCheckpointInfo(ItemNo, ATag, AName, RaiseEvent);
}
bool TCustomVazeVeda::RemoveCheckpoint(Integer ItemNo) { return RVData->RemoveCheckpoint(ItemNo); }
void TCustomVazeVeda::GetCheckpointXY(TRVCPInfo* CheckpointData, Integer& X, Integer& Y) {
  RVData->GetCheckpointXY(CheckpointData, X, Y);
}
Integer TCustomVazeVeda::GetCheckpointYEx(TRVCPInfo* CheckpointData) { return RVData->GetCheckpointYEx(CheckpointData); }
// Works in two steps: the number is turned into a checkpoint pointer, and the pointer into a
// position. The pointer is not tested in between, so No should be the number of an existing
// checkpoint.
Integer TCustomVazeVeda::GetCheckpointY(Integer No) { return GetCheckpointYEx(GetCheckpointByNo(No)); }
Integer TCustomVazeVeda::GetJumpPointY(Integer id) { return RVData->GetJumpPointY(id); }
// Returns the document along with the item number, because the number has meaning only within that
// document. GetJumpPointItemNo gives a number alone.
void TCustomVazeVeda::GetJumpPointLocation(Integer id, TCustomRVFormattedData*& ARVData, Integer& ItemNo) {
  RVData->GetJumpPointLocation(id, ARVData, ItemNo);
}
Integer TCustomVazeVeda::GetJumpPointItemNo(Integer id) { return RVData->GetJumpPointItemNo(id); }
Integer TCustomVazeVeda::GetLineNo(Integer ItemNo, Integer ItemOffs) { return RVData->GetLineNo(ItemNo, ItemOffs); }

// ---------------------------------------------------------------------------------------------
// Selection, words, search

void TCustomVazeVeda::Deselect() { RVData->Deselect(nullptr, true); }
void TCustomVazeVeda::SelectAll() { RVData->SelectAll(); }
// Follows the chain of open cell editors to its innermost viewer. If viewer A has cell editor B
// open and B has C open, the result is C; with no editor open it is A itself. The cast yields null
// both for no editor and for an editor that is not a viewer of this kind, which ends the loop, so
// the result is never null.
TCustomVazeVeda* TCustomVazeVeda::SelectionViewer() {
  TCustomVazeVeda* viewer = this;
  while (auto* inner = dynamic_cast<TCustomVazeVeda*>(viewer->GetInplaceEditor())) viewer = inner;
  return viewer;
}

// Asks the innermost open editor, as do the GetSelText and Copy groups. The bounds, rectangle and
// image methods below ask this viewer's own document, so a true result here does not mean that
// those describe the same selection.
bool TCustomVazeVeda::SelectionExists() { return SelectionViewer()->RVData->SelectionExists(true, true); }
void TCustomVazeVeda::GetSelectionBounds(Integer& StartItemNo, Integer& StartItemOffs, Integer& EndItemNo,
                                         Integer& EndItemOffs, bool Normalize) {
  RVData->GetSelectionBounds(StartItemNo, StartItemOffs, EndItemNo, EndItemOffs, Normalize);
}
// Item numbers and offsets refer to this viewer's own document. To select inside an open cell
// editor, call the method on that editor.
void TCustomVazeVeda::SetSelectionBounds(Integer StartItemNo, Integer StartItemOffs, Integer EndItemNo,
                                         Integer EndItemOffs) {
  RVData->SetSelectionBounds(StartItemNo, StartItemOffs, EndItemNo, EndItemOffs);
}
TRect TCustomVazeVeda::GetSelectionRect() { return RVData->GetSelectionRect(); }
TGraphic* TCustomVazeVeda::GetSelectedImage() { return RVData->GetSelectedImage(); }
bool TCustomVazeVeda::SelectControl(TControl* Actrl) { return RVData->SelectControl(Actrl); }
void TCustomVazeVeda::SelectWordAt(Integer X, Integer Y) { RVData->SelectWordAt(X, Y); }
// The text comes from the innermost open cell editor, so while a cell is being edited its
// selection is returned even when the outermost viewer is asked.
TRVUnicodeString TCustomVazeVeda::GetSelTextW() { return SelectionViewer()->RVData->GetSelTextW(false); }
TRVUnicodeString TCustomVazeVeda::GetSelText() { return GetSelTextW(); }
TRVAnsiString TCustomVazeVeda::GetSelTextA() { return SelectionViewer()->RVData->GetSelTextA(); }

void TCustomVazeVeda::GetWordAt(Integer X, Integer Y, TCustomRVData*& ARVData, Integer& AItemNo,
                                TRVUnicodeString& AWord) {
  // Emptied first, so a point with no word under it does not return the word from an earlier call.
  AWord = {};
  RVData->GetWordAt(X, Y, ARVData, AItemNo, AWord);
}
TRVUnicodeString TCustomVazeVeda::GetWordAtW(Integer X, Integer Y) {
  // GetWordAt does not preset the document and item number, so they get defined values here. Both
  // are dropped afterwards; this form returns the word alone.
  TCustomRVData* data = nullptr;
  Integer itemNo = -1;
  TRVUnicodeString word;
  GetWordAt(X, Y, data, itemNo, word);
  return word;
}
// The word is found as Unicode and then converted to the style sheet's default code page, or
// CP_ACP without a style sheet. Characters that the code page lacks cannot be kept, so use
// GetWordAtW for mixed scripts.
TRVAnsiString TCustomVazeVeda::GetWordAtA(Integer X, Integer Y) {
  return RVUnicodeToAnsi(DefaultCodePage(FStyle), GetWordAtW(X, Y));
}
// This two-argument overload returns the word, while the five-argument one fills references.
// GetWordAtW calls the five-argument form, so the two overloads do not loop.
TRVUnicodeString TCustomVazeVeda::GetWordAt(Integer X, Integer Y) { return GetWordAtW(X, Y); }

bool TCustomVazeVeda::SearchTextW(const TRVUnicodeString& s, TRVSearchOptions SrchOptions) {
  // The option set is unpacked into six booleans that the document tells apart by position alone,
  // so their order matters. A set of rvsroDown and rvsroWholeWord becomes true, false, true,
  // false, false, false. The search runs in this viewer's own document, not in the one
  // SelectionViewer would pick.
  return RVData->SearchText(SrchOptions.Contains(rvsroDown), SrchOptions.Contains(rvsroMatchCase),
                            SrchOptions.Contains(rvsroWholeWord), SrchOptions.Contains(rvsroFromStart),
                            SrchOptions.Contains(rvsroMultiItem), SrchOptions.Contains(rvsroSmartStart), s);
}
bool TCustomVazeVeda::SearchText(const TRVUnicodeString& s, TRVSearchOptions SrchOptions) {
  return SearchTextW(s, SrchOptions);
}
// Uses the same code page as GetWordAtA, so a word obtained there can be searched for here without
// its characters being read differently.
bool TCustomVazeVeda::SearchTextA(const TRVAnsiString& s, TRVSearchOptions SrchOptions) {
  return SearchTextW(RVAnsiToUnicode(DefaultCodePage(FStyle), s), SrchOptions);
}

// ---------------------------------------------------------------------------------------------
// Copying

// Each copy is made by the viewer that holds the selection, with its own colour and background.
void TCustomVazeVeda::Copy() {
  TCustomVazeVeda* v = SelectionViewer();
  // Document, colour and background are all taken from v; mixing in members of this would combine
  // the cell's selection with the outer viewer's look. Background.get() only lends the pointer,
  // and the viewer remains its owner.
  v->RVData->Copy(v->GetColor(), v->Background.get());
}
// Finds its source in the same way as Copy but returns the document's result, so a caller can tell
// what came of the call.
bool TCustomVazeVeda::CopyDef() {
  TCustomVazeVeda* v = SelectionViewer();
  return v->RVData->CopyDef(v->GetColor(), v->Background.get());
}
void TCustomVazeVeda::CopyRVF() {
  TCustomVazeVeda* v = SelectionViewer();
  v->RVData->CopyRVF(v->Color(), v->Background.get());
}
// The text copies and CopyImage pass neither colour nor background, so finding the viewer that
// holds the selection is all that is done here.
void TCustomVazeVeda::CopyText() { SelectionViewer()->RVData->CopyText(); }
void TCustomVazeVeda::CopyTextW() { SelectionViewer()->RVData->CopyTextW(); }
void TCustomVazeVeda::CopyTextA() { SelectionViewer()->RVData->CopyTextA(); }
void TCustomVazeVeda::CopyRTF() {
  TCustomVazeVeda* v = SelectionViewer();
  v->RVData->CopyRTF(v->GetColor(), v->Background.get());
}
void TCustomVazeVeda::CopyImage() { SelectionViewer()->RVData->CopyImage(); }
