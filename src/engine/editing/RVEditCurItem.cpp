// The editor's operations on the item at the caret and on items by number: their information,
// tags, vertical alignment and extra properties as undoable steps, the item-modify bracket, the
// caret commands, controls, pictures turned into hot pictures and back, the misspelled word at
// the caret, and where the context and smart popups go.
#include "RVBulletItem.h"
#include "RVControlItem.h"
#include "RVEdit.h"
#include "RVErrors.h"
#include "RVGrHandler.h"
#include "RVGraphicItem.h"
#include "RVPopup.h"
#include "RVRectItem.h"
#include "WinUser.h"

namespace {

// Runs Op in the active cell editor when there is one (answering true), else answers false.
template <typename TOp>
bool InCell(TCustomVazeVedaEdit* Editor, TOp Op) {
  // The lambda normally calls the very method that invoked InCell, this time on the cell editor.
  // With nested tables the call therefore goes down one level at a time and ends in the editor
  // that has no active cell of its own.
  if (TCustomVazeVedaEdit* cell = Editor->InplaceEditEditor()) {
    Op(cell);
    return true;
  }
  // False tells the caller to do the work on its own document. A result the operation yields
  // travels through the lambda's captures, since this answer only says whether a cell took the
  // call.
  return false;
}

// The downcast rests on CheckItemClass being asked for T's own class, so T must be the class whose
// fields the caller goes on to use.
template <typename T>
T* CheckedItem(TCustomRVData* Data, Integer ItemNo) {
  return static_cast<T*>(Data->CheckItemClass(ItemNo, T::StaticClass()));
}

// A bullet or hotspot whose image changes keeps everything else it had (its image list, border,
// spacing, colours and alignment, hint and alternative text, hidden state and protection): only
// the image indexes, the name and the tag are the caller's. A hotspot stays a hotspot.
std::unique_ptr<TRVBulletItemInfo> BulletWithNewImage(TCustomRVData* Data, TRVBulletItemInfo* Old) {
  // Creating through Old's run-time class, not TRVBulletItemInfo, is what keeps a hotspot a
  // hotspot. SetHotspotInfoEd relies on it when it casts the result down.
  std::unique_ptr<TRVBulletItemInfo> item(static_cast<TRVBulletItemInfo*>(Old->ClassType()->Create(Data)));
  item->Assign(Old);
  item->Alt = Old->Alt;  // not carried by Assign, which copies items across documents
  return item;
}

// Replaces the bullet at ItemNo by Item as one modify-item step, laying its paragraph out again
// when the item's size changes.
void ModifyBullet(TRVEditRVData* Data, Integer ItemNo, const TRVUnicodeString& AName,
                  std::unique_ptr<TRVBulletItemInfo> Item, const TRVTag& ATag) {
  auto* old = static_cast<TRVBulletItemInfo*>(Data->GetItem(ItemNo));
  TRVStyle* style = Data->GetRVStyle();
  const Integer ppi = Data->GetPixelsPerInch();
  // Both sizes have to be measured here: further down Item is moved away and the old item gives up
  // its place. Going from a 16x16 image to another 16x16 one leaves this false, and the layout
  // bracket is skipped.
  const bool resize = Item->GetWidth(style, ppi) != old->GetWidth(style, ppi) ||
                      Item->GetHeight(style, ppi) != old->GetHeight(style, ppi);
  // The tag goes in before the move below, because Item must not be touched once Do_ModifyItem has
  // received it.
  Item->SetTag(RVCopyTag(ATag));
  Data->BeginUndoSequence(rvutModifyItem, true);
  Integer modifyData = 0;
  // The bracket opens before the swap and closes after it, with the same modifyData. Both ends
  // test the same flag, so neither runs without the other.
  if (resize) Data->BeginItemModify(ItemNo, modifyData);
  Data->Do_ModifyItem(ItemNo, AName, std::move(Item));
  if (resize) Data->EndItemModify(ItemNo, modifyData);
  Data->Change();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

Integer TCustomVazeVedaEdit::GetCurItemNo() { return EditData()->GetCurItemNo(); }

// Like GetCurItemNo and IsCaretAtTheBeginningOfLine, this answers for this editor's own document
// even while a cell is being edited. The methods that go through InCell answer for the cell
// instead, so a number from here must not be applied to an item they return.
Integer TCustomVazeVedaEdit::GetOffsetInCurItem() { return EditData()->GetOffsetInCurItem(); }

bool TCustomVazeVedaEdit::IsCaretAtTheBeginningOfLine() { return EditData()->IsCaretAtLineStart(); }

// Without a current item the answer is 0. Text items have styles from 0 up and other items
// negative ones, so a caller can't tell "no item" from text of style 0 by this value alone.
Integer TCustomVazeVedaEdit::GetCurItemStyle() {
  Integer r = 0;
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { r = c->GetCurItemStyle(); })) return r;
  EditData()->PrepareForEdit();
  const Integer no = GetCurItemNo();
  return no < 0 ? 0 : EditData()->GetItemStyle(no);
}

// The pointer is to the document's own item, not a copy. Setters such as SetPictureInfoEd put a
// new object in the item's place, so fetch it again after an edit instead of keeping it.
TCustomRVItemInfo* TCustomVazeVedaEdit::GetCurrentItem() {
  TCustomRVItemInfo* r = nullptr;
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { r = c->GetCurrentItem(); })) return r;
  const Integer no = GetCurItemNo();
  return no < 0 ? nullptr : EditData()->GetItem(no);
}

// Finds the innermost current item of the required class, together with the editor that holds it.
// This editor's item is noted first and a match inside the active cell then overrides it. Asked
// for a table class while the caret is in a cell's plain text, the cell offers no match and the
// table with this editor remains the answer.
bool TCustomVazeVedaEdit::GetCurrentItemEx(TClass RequiredClass, TCustomVazeVedaEdit*& ItemVazeVedaEdit,
                                           TCustomRVItemInfo*& Item) {
  ItemVazeVedaEdit = nullptr;
  Item = nullptr;
  const Integer no = GetCurItemNo();
  if (no >= 0 && EditData()->GetItem(no)->InheritsFrom(RequiredClass)) {
    Item = EditData()->GetItem(no);
    ItemVazeVedaEdit = this;
  }
  // A cell editor without a current item is passed over, leaving the outer match as it is.
  if (TCustomVazeVedaEdit* cell = InplaceEditEditor(); cell && cell->GetCurItemNo() >= 0) {
    TCustomVazeVedaEdit* cellEditor = nullptr;
    TCustomRVItemInfo* cellItem = nullptr;
    // The inner call starts by setting its output arguments to null. Passing ItemVazeVedaEdit and
    // Item straight through would lose the outer match whenever the cell has none, hence the
    // separate locals.
    if (cell->GetCurrentItemEx(RequiredClass, cellEditor, cellItem)) {
      ItemVazeVedaEdit = cellEditor;
      Item = cellItem;
    }
  }
  return Item != nullptr;
}

// The current item number is handed on without a test, so with no current item GetBreakInfo
// receives a negative one. The bullet, hotspot, picture, control and text readers below work the
// same way.
void TCustomVazeVedaEdit::GetCurrentBreakInfo(TRVStyleLength& AWidth, TRVBreakStyle& AStyle, TColor& AColor,
                                              TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->GetCurrentBreakInfo(AWidth, AStyle, AColor, ATag); })) return;
  GetBreakInfo(GetCurItemNo(), AWidth, AStyle, AColor, ATag);
}

void TCustomVazeVedaEdit::GetCurrentBulletInfo(TRVUnicodeString& AName, Integer& AImageIndex,
                                               TCustomImageList*& AImageList, TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->GetCurrentBulletInfo(AName, AImageIndex, AImageList, ATag); }))
    return;
  GetBulletInfo(GetCurItemNo(), AName, AImageIndex, AImageList, ATag);
}

void TCustomVazeVedaEdit::GetCurrentHotspotInfo(TRVUnicodeString& AName, Integer& AImageIndex,
                                                Integer& AHotImageIndex, TCustomImageList*& AImageList,
                                                TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) {
        c->GetCurrentHotspotInfo(AName, AImageIndex, AHotImageIndex, AImageList, ATag);
      }))
    return;
  GetHotspotInfo(GetCurItemNo(), AName, AImageIndex, AHotImageIndex, AImageList, ATag);
}

void TCustomVazeVedaEdit::GetCurrentPictureInfo(TRVUnicodeString& AName, TGraphic*& Agr, TRVVAlign& AVAlign,
                                                TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->GetCurrentPictureInfo(AName, Agr, AVAlign, ATag); })) return;
  GetPictureInfo(GetCurItemNo(), AName, Agr, AVAlign, ATag);
}

void TCustomVazeVedaEdit::GetCurrentControlInfo(TRVUnicodeString& AName, TControl*& Actrl, TRVVAlign& AVAlign,
                                                TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->GetCurrentControlInfo(AName, Actrl, AVAlign, ATag); })) return;
  GetControlInfo(GetCurItemNo(), AName, Actrl, AVAlign, ATag);
}

void TCustomVazeVedaEdit::GetCurrentTextInfo(TRVUnicodeString& AText, TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->GetCurrentTextInfo(AText, ATag); })) return;
  GetTextInfo(GetCurItemNo(), AText, ATag);
}

// With no current item the answer is a default-constructed tag, and GetItemTag is not called with
// a negative number.
TRVTag TCustomVazeVedaEdit::GetCurrentTag() {
  TRVTag r;
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { r = c->GetCurrentTag(); })) return r;
  EditData()->PrepareForEdit();
  const Integer no = GetCurItemNo();
  return no < 0 ? TRVTag() : GetItemTag(no);
}

// The baseline value is only a start for r, which the cell's answer overwrites. Without a cell the
// result comes straight from GetItemVAlign, and the item number is not tested first as it is in
// GetCurrentTag.
TRVVAlign TCustomVazeVedaEdit::GetCurrentItemVAlign() {
  TRVVAlign r = rvvaBaseline;
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { r = c->GetCurrentItemVAlign(); })) return r;
  EditData()->PrepareForEdit();
  return GetItemVAlign(GetCurItemNo());
}

// The enumerated form is only a cast: its values and the plain numbers taken by the Ex form are
// one numbering. The string properties are paired in the same way.
bool TCustomVazeVedaEdit::GetCurrentItemExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) {
  return GetCurrentItemExtraIntPropertyEx(static_cast<Integer>(Prop), Value);
}

// Two answers are in play: InCell tells whether a cell editor handled the call, while r holds
// whether that editor could give the property. Returning InCell's answer would report success for
// a property the item lacks.
bool TCustomVazeVedaEdit::GetCurrentItemExtraIntPropertyEx(Integer Prop, Integer& Value) {
  bool r = false;
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { r = c->GetCurrentItemExtraIntPropertyEx(Prop, Value); })) return r;
  return GetItemExtraIntPropertyEx(GetCurItemNo(), Prop, Value);
}

bool TCustomVazeVedaEdit::GetCurrentItemExtraStrProperty(TRVExtraItemStrProperty Prop, TRVUnicodeString& Value) {
  return GetCurrentItemExtraStrPropertyEx(static_cast<Integer>(Prop), Value);
}

bool TCustomVazeVedaEdit::GetCurrentItemExtraStrPropertyEx(Integer Prop, TRVUnicodeString& Value) {
  bool r = false;
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { r = c->GetCurrentItemExtraStrPropertyEx(Prop, Value); })) return r;
  return GetItemExtraStrPropertyEx(GetCurItemNo(), Prop, Value);
}

// ---------------------------------------------------------------------------------------------
// Changing an item's information

void TCustomVazeVedaEdit::SetBreakInfoEd(Integer ItemNo, TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor,
                                         const TRVTag& ATag) {
  TRVEditRVData* d = EditData();
  auto* old = CheckedItem<TRVBreakItemInfo>(d, ItemNo);
  // Asked before the undo sequence is opened and before the item is touched, so a refused change
  // leaves no trace. The other setters keep this order too.
  if (!BeforeChange(false)) return;
  // The break keeps its hint, hidden state and protection; a new width or style changes the
  // height of its line.
  const bool resize = AWidth != old->LineWidth || AStyle != old->Style;
  d->BeginUndoSequence(rvutModifyItem, true);
  Integer modifyData = 0;
  // A change of colour or tag alone leaves resize false. The break is then swapped without the
  // layout bracket and the Invalidate at the end shows the new colour.
  if (resize) d->BeginItemModify(ItemNo, modifyData);
  auto item = std::make_unique<TRVBreakItemInfo>(d);
  // Assign has to come before the fields below; run after them, it would put the old width, style
  // and colour back over the caller's values.
  item->Assign(old);
  item->LineWidth = AWidth;
  item->Style = AStyle;
  item->Color = AColor;
  item->SetTag(RVCopyTag(ATag));
  // A break is stored with an empty name. From here on the new item stands at ItemNo, so old must
  // no longer be taken for the document's item.
  d->Do_ModifyItem(ItemNo, TRVUnicodeString(), std::move(item));
  if (resize) d->EndItemModify(ItemNo, modifyData);
  d->Change();
  Invalidate();
}

void TCustomVazeVedaEdit::SetBulletInfoEd(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex,
                                          TCustomImageList* AImageList, const TRVTag& ATag) {
  TRVEditRVData* d = EditData();
  auto* old = CheckedItem<TRVBulletItemInfo>(d, ItemNo);
  if (!BeforeChange(false)) return;
  // The replacement is a separate object, so the old bullet stays unchanged until ModifyBullet
  // swaps the two and can still be compared with it for size.
  std::unique_ptr<TRVBulletItemInfo> item = BulletWithNewImage(d, old);
  item->ImageIndex = AImageIndex;
  ModifyBullet(d, ItemNo, AName, std::move(item), ATag);
  Invalidate();
}

void TCustomVazeVedaEdit::SetHotspotInfoEd(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex,
                                           Integer AHotImageIndex, TCustomImageList* AImageList, const TRVTag& ATag) {
  TRVEditRVData* d = EditData();
  auto* old = CheckedItem<TRVHotspotItemInfo>(d, ItemNo);
  if (!BeforeChange(false)) return;
  std::unique_ptr<TRVBulletItemInfo> item = BulletWithNewImage(d, old);
  item->ImageIndex = AImageIndex;
  // The cast holds because old was checked as a hotspot and BulletWithNewImage creates an item of
  // old's own class.
  static_cast<TRVHotspotItemInfo*>(item.get())->HotImageIndex = AHotImageIndex;
  ModifyBullet(d, ItemNo, AName, std::move(item), ATag);
  Invalidate();
}

void TCustomVazeVedaEdit::SetPictureInfoEd(Integer ItemNo, const TRVUnicodeString& AName, TGraphic* Agr,
                                           TRVVAlign AVAlign, const TRVTag& ATag) {
  TRVEditRVData* d = EditData();
  auto* old = CheckedItem<TRVGraphicItemInfo>(d, ItemNo);
  if (!BeforeChange(false)) return;
  d->BeginUndoSequence(rvutModifyItem, true);
  if (old->HasThumbnail()) {
    // The cache has to drop the item before its thumbnail is freed, or it would go on listing an
    // item whose thumbnail is gone. The old item then leaves the document without one.
    if (TRVThumbnailCache* cache = RVGetThumbnailCache(d)) cache->RemoveThumbnail(old);
    old->FreeThumbnail();
  }
  Integer modifyData = 0;
  d->BeginItemModify(ItemNo, modifyData);
  TGraphic* oldPicture = old->Image();
  // The old item goes to the undo list with its picture: the new one owns a copy of it.
  if (Agr && Agr == oldPicture && !old->Shared()) {
    // This happens when a caller passes back the picture it read from this same item, for instance
    // to change only the alignment. The copy is created by the picture's run-time class to keep
    // its format. A shared picture is not copied, and both items refer to it.
    TGraphic* copy = RVGraphicHandler()->CreateGraphic(Agr->ClassType());
    copy->Assign(Agr);
    Agr = copy;
  }
  // A missing picture on either side counts as a change of size, and testing for it first keeps
  // the width and height calls off a null pointer. Alignment counts as well, since it moves the
  // picture within its line even at the same size.
  const bool resize = !Agr || !oldPicture || Agr->GetWidth() != oldPicture->GetWidth() ||
                      Agr->GetHeight() != oldPicture->GetHeight() || AVAlign != old->VAlign;
  std::unique_ptr<TCustomRVItemInfo> item(
      static_cast<TCustomRVItemInfo*>(old->ClassType()->Create(d)));
  auto* picture = static_cast<TRVGraphicItemInfo*>(item.get());
  // Assign fills the new item from the old one, so the caller's picture, alignment and tag must
  // follow it.
  picture->Assign(old);
  picture->SetImage(Agr, d);
  picture->VAlign = AVAlign;
  // The options are set to rvioUnicode alone, whatever the old item had, while the paragraph
  // number below is taken over from it.
  picture->SetItemOptions(TRVItemOptions{rvioUnicode});
  picture->ParaNo = old->ParaNo;
  picture->SetTag(RVCopyTag(ATag));
  d->Do_ModifyItem(ItemNo, AName, std::move(item));
  if (resize) d->EndItemModify(ItemNo, modifyData);
  d->Change();
  Invalidate();
}

void TCustomVazeVedaEdit::SetControlInfoEd(Integer ItemNo, const TRVUnicodeString& AName, TRVVAlign AVAlign,
                                           const TRVTag& ATag) {
  TRVEditRVData* d = EditData();
  auto* item = CheckedItem<TRVControlItemInfo>(d, ItemNo);
  // Read before the change because the control's item is altered in place. After Do_ChangeVAlign,
  // item->VAlign would already be the new value and the comparison at the end would find no
  // difference.
  const TRVVAlign oldVAlign = item->VAlign;
  if (!BeforeChange(false)) return;
  d->BeginUndoSequence(rvutModifyItem, true);
  // Name, alignment and tag are three separate changes, and ChangeItemTag even opens a sequence of
  // its own. Group mode is on around them so that they are undone together.
  d->SetUndoGroupMode(true);
  try {
    d->Do_ChangeText(ItemNo, AName);
    d->Do_ChangeVAlign(ItemNo, AVAlign);
    ChangeItemTag(ItemNo, ATag);
  } catch (...) {
    // Group mode has to be switched off on failure too, or later unrelated edits would be drawn
    // into this group.
    d->SetUndoGroupMode(false);
    throw;
  }
  d->SetUndoGroupMode(false);
  // Only the alignment affects the layout, so a new name or tag costs no reformatting.
  if (oldVAlign != AVAlign) d->Reformat(false, false, false, ItemNo, true, false);
  d->Change();
}

void TCustomVazeVedaEdit::SetItemTagEd(Integer ItemNo, const TRVTag& ATag) {
  // A read-only editor or a vetoing OnChanging keeps the tag: a step recorded there could not
  // even be undone.
  if (EditData()->GetItemTag(ItemNo) == ATag || !BeforeChange(false)) return;
  ChangeItemTag(ItemNo, ATag);
}

void TCustomVazeVedaEdit::SetItemVAlignEd(Integer ItemNo, TRVVAlign AVAlign) {
  // Equality is tested first, so setting the present alignment neither asks for permission nor
  // records a step.
  if (CheckedItem<TRVRectItemInfo>(EditData(), ItemNo)->VAlign == AVAlign || !BeforeChange(false)) return;
  ChangeItemVAlign(ItemNo, AVAlign);
}

// The inner half of the tag setters: it does not call BeforeChange, so each caller must have done
// so. Equality is tested again here because SetCurrentTag and SetControlInfoEd come in without
// comparing.
void TCustomVazeVedaEdit::ChangeItemTag(Integer ItemNo, const TRVTag& ATag) {
  TRVEditRVData* d = EditData();
  if (d->GetItemTag(ItemNo) == ATag) return;
  d->BeginUndoSequence(rvutTag, true);
  d->Do_Tag(ItemNo, ATag, true);
  d->Change();
}

// As with ChangeItemTag, permission is the caller's business and an equal value ends the call
// without a step. The layout bracket is always used here, because any real change of alignment can
// alter the line.
void TCustomVazeVedaEdit::ChangeItemVAlign(Integer ItemNo, TRVVAlign AVAlign) {
  TRVEditRVData* d = EditData();
  auto* item = CheckedItem<TRVRectItemInfo>(d, ItemNo);
  if (item->VAlign == AVAlign) return;
  d->BeginUndoSequence(rvutModifyItem, true);
  Integer modifyData = 0;
  d->BeginItemModify(ItemNo, modifyData);
  d->Do_ChangeVAlign(ItemNo, AVAlign);
  d->EndItemModify(ItemNo, modifyData);
  d->Change();
}

// Inside a table the whole call goes to the cell editor, so the class check, the BeforeChange
// question and the undo step all take place there. The other current-item setters follow the same
// pattern.
void TCustomVazeVedaEdit::SetCurrentBreakInfo(TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor,
                                              const TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->SetCurrentBreakInfo(AWidth, AStyle, AColor, ATag); })) return;
  SetBreakInfoEd(GetCurItemNo(), AWidth, AStyle, AColor, ATag);
}

void TCustomVazeVedaEdit::SetCurrentBulletInfo(const TRVUnicodeString& AName, Integer AImageIndex,
                                               TCustomImageList* AImageList, const TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->SetCurrentBulletInfo(AName, AImageIndex, AImageList, ATag); }))
    return;
  SetBulletInfoEd(GetCurItemNo(), AName, AImageIndex, AImageList, ATag);
}

void TCustomVazeVedaEdit::SetCurrentHotspotInfo(const TRVUnicodeString& AName, Integer AImageIndex,
                                                Integer AHotImageIndex, TCustomImageList* AImageList,
                                                const TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) {
        c->SetCurrentHotspotInfo(AName, AImageIndex, AHotImageIndex, AImageList, ATag);
      }))
    return;
  SetHotspotInfoEd(GetCurItemNo(), AName, AImageIndex, AHotImageIndex, AImageList, ATag);
}

void TCustomVazeVedaEdit::SetCurrentPictureInfo(const TRVUnicodeString& AName, TGraphic* Agr, TRVVAlign AVAlign,
                                                const TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->SetCurrentPictureInfo(AName, Agr, AVAlign, ATag); })) return;
  SetPictureInfoEd(GetCurItemNo(), AName, Agr, AVAlign, ATag);
}

void TCustomVazeVedaEdit::SetCurrentControlInfo(const TRVUnicodeString& AName, TRVVAlign AVAlign, const TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->SetCurrentControlInfo(AName, AVAlign, ATag); })) return;
  SetControlInfoEd(GetCurItemNo(), AName, AVAlign, ATag);
}

// Permission is asked before the tags are compared, unlike in SetItemTagEd. When the tag is equal,
// ChangeItemTag then returns without recording anything.
void TCustomVazeVedaEdit::SetCurrentTag(const TRVTag& ATag) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->SetCurrentTag(ATag); })) return;
  if (!BeforeChange(false)) return;
  ChangeItemTag(GetCurItemNo(), ATag);
}

void TCustomVazeVedaEdit::SetCurrentItemVAlign(TRVVAlign AVAlign) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->SetCurrentItemVAlign(AVAlign); })) return;
  if (!BeforeChange(false)) return;
  ChangeItemVAlign(GetCurItemNo(), AVAlign);
}

// ---------------------------------------------------------------------------------------------
// Extra properties

namespace {

// The layout after a property change, as the item says the property needs it.
void FollowPropertyChange(TCustomVazeVedaEdit& Editor, TRVEditRVData& Data, Integer ItemNo, TRVReformatType Kind,
                          Integer ModifyData) {
  // For rvrfNormal the caller must already have opened the bracket for this item, and ModifyData
  // is what that opening filled in. The other kinds have no bracket to close and ignore the value.
  switch (Kind) {
    case rvrfNormal: Data.EndItemModify(ItemNo, ModifyData); break;
    case rvrfFull: Editor.Reformat(); break;
    case rvrfRepaint: Editor.Invalidate(); break;
    // The page-layout host would repaint or lay out the item; none is attached here.
    default: break;
  }
}

}  // namespace

void TCustomVazeVedaEdit::SetItemExtraIntPropertyExEd(Integer ItemNo, Integer Prop, Integer Value, bool AutoReformat) {
  TRVEditRVData* d = EditData();
  Integer old = 0;
  // An item that does not know the property ends the call silently, just as an equal value does.
  // In neither case is BeforeChange asked or a step recorded.
  if (!d->GetItem(ItemNo)->GetExtraIntPropertyEx(Prop, old) || old == Value) return;
  if (!BeforeChange(false)) return;
  d->BeginUndoSequence(rvutModifyItem, true);
  // The item is asked for the kind before the value changes, since the answer decides whether the
  // bracket must be opened ahead of Do_ExtraIntProperty.
  const TRVReformatType kind = d->GetItem(ItemNo)->GetExtraIntPropertyReformat(Prop);
  Integer modifyData = 0;
  if (AutoReformat && kind == rvrfNormal) d->BeginItemModify(ItemNo, modifyData);
  d->Do_ExtraIntProperty(ItemNo, Prop, Value, kind);
  // Without AutoReformat the value is set and recorded, but layout, repainting and Change are left
  // to the caller. That allows several properties to be set between one BeginItemModify and
  // EndItemModify, with a single layout at the end.
  if (!AutoReformat) return;
  FollowPropertyChange(*this, *d, ItemNo, kind, modifyData);
  d->Change();
}

void TCustomVazeVedaEdit::SetItemExtraStrPropertyExEd(Integer ItemNo, Integer Prop, const TRVUnicodeString& Value,
                                                      bool AutoReformat) {
  TRVEditRVData* d = EditData();
  TRVUnicodeString old;
  // The string counterpart of the integer setter, with the same silent exits for an unknown
  // property and for an equal value.
  if (!d->GetItem(ItemNo)->GetExtraStrPropertyEx(Prop, old) || old == Value) return;
  if (!BeforeChange(false)) return;
  d->BeginUndoSequence(rvutModifyItem, true);
  const TRVReformatType kind = d->GetItem(ItemNo)->GetExtraStrPropertyReformat(Prop);
  Integer modifyData = 0;
  // The bracket is opened only under the conditions in which FollowPropertyChange will close it:
  // AutoReformat on and a kind of rvrfNormal.
  if (AutoReformat && kind == rvrfNormal) d->BeginItemModify(ItemNo, modifyData);
  d->Do_ExtraStrProperty(ItemNo, Prop, Value, kind);
  if (!AutoReformat) return;
  FollowPropertyChange(*this, *d, ItemNo, kind, modifyData);
  d->Change();
}

void TCustomVazeVedaEdit::SetItemExtraIntPropertyEd(Integer ItemNo, TRVExtraItemProperty Prop, Integer Value,
                                                    bool AutoReformat) {
  SetItemExtraIntPropertyExEd(ItemNo, static_cast<Integer>(Prop), Value, AutoReformat);
}

void TCustomVazeVedaEdit::SetItemExtraStrPropertyEd(Integer ItemNo, TRVExtraItemStrProperty Prop,
                                                    const TRVUnicodeString& Value, bool AutoReformat) {
  SetItemExtraStrPropertyExEd(ItemNo, static_cast<Integer>(Prop), Value, AutoReformat);
}

void TCustomVazeVedaEdit::SetCurrentItemExtraIntProperty(TRVExtraItemProperty Prop, Integer Value, bool AutoReformat) {
  SetCurrentItemExtraIntPropertyEx(static_cast<Integer>(Prop), Value, AutoReformat);
}

void TCustomVazeVedaEdit::SetCurrentItemExtraIntPropertyEx(Integer Prop, Integer Value, bool AutoReformat) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->SetCurrentItemExtraIntPropertyEx(Prop, Value, AutoReformat); }))
    return;
  // The current item number is passed on untested, and the setter calls GetItem with it at once. A
  // caller must therefore make sure that there is a current item.
  SetItemExtraIntPropertyExEd(GetCurItemNo(), Prop, Value, AutoReformat);
}

void TCustomVazeVedaEdit::SetCurrentItemExtraStrProperty(TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value,
                                                         bool AutoReformat) {
  SetCurrentItemExtraStrPropertyEx(static_cast<Integer>(Prop), Value, AutoReformat);
}

void TCustomVazeVedaEdit::SetCurrentItemExtraStrPropertyEx(Integer Prop, const TRVUnicodeString& Value,
                                                           bool AutoReformat) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->SetCurrentItemExtraStrPropertyEx(Prop, Value, AutoReformat); }))
    return;
  SetItemExtraStrPropertyExEd(GetCurItemNo(), Prop, Value, AutoReformat);
}

// ---------------------------------------------------------------------------------------------
// The item-modify bracket and the caret commands

void TCustomVazeVedaEdit::BeginItemModify(Integer ItemNo, Integer& ModifyData) {
  EditData()->BeginItemModify(ItemNo, ModifyData);
}

// ModifyData is the value BeginItemModify filled in. It has to come back unchanged and with the
// same item number, after the item has been altered.
void TCustomVazeVedaEdit::EndItemModify(Integer ItemNo, Integer ModifyData) {
  EditData()->EndItemModify(ItemNo, ModifyData);
}

// Begin and End each look up the active cell and the current item afresh. Between the two calls
// the caret must stay on the same item and in the same cell, or the bracket would close on a
// different item.
void TCustomVazeVedaEdit::BeginCurrentItemModify(Integer& ModifyData) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->BeginCurrentItemModify(ModifyData); })) return;
  BeginItemModify(GetCurItemNo(), ModifyData);
}

void TCustomVazeVedaEdit::EndCurrentItemModify(Integer ModifyData) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->EndCurrentItemModify(ModifyData); })) return;
  EndItemModify(GetCurItemNo(), ModifyData);
}

void TCustomVazeVedaEdit::SplitAtCaret() {
  if (InCell(this, [](TCustomVazeVedaEdit* c) { c->SplitAtCaret(); })) return;
  if (!BeforeChange(false)) return;
  EditData()->SplitAtCaret();
  EditData()->Change();
  Invalidate();
}

// Only the selection changes, so BeforeChange is not asked and no undo step is recorded.
void TCustomVazeVedaEdit::SelectCurrentWord() {
  if (InCell(this, [](TCustomVazeVedaEdit* c) { c->SelectCurrentWord(); })) return;
  EditData()->SelectCurrentWord();
}

void TCustomVazeVedaEdit::InsertPageBreak() {
  // In a table the call is passed to the cell editor, whose data has a parent. The refusal with a
  // beep below is thus reached there, before BeforeChange is asked.
  if (InCell(this, [](TCustomVazeVedaEdit* c) { c->InsertPageBreak(); })) return;
  // A page break inside a table cell has no meaning.
  if (EditData()->GetAbsoluteParentData()) {
    MessageBeep(0);
    return;
  }
  if (!BeforeChange(false)) return;
  EditData()->InsertPageBreak();
}

// ---------------------------------------------------------------------------------------------
// Controls and pictures

void TCustomVazeVedaEdit::AdjustControlPlacement(Integer ItemNo) { EditData()->AdjustControlPlacement(ItemNo); }

// The active cell is searched first and then this editor's own document, because the caller gives
// only the control and not where it lies.
void TCustomVazeVedaEdit::AdjustControlPlacement2(TControl* Control) {
  if (TCustomVazeVedaEdit* cell = InplaceEditEditor()) cell->AdjustControlPlacement2(Control);
  const Integer no = EditData()->FindControlItemNo(Control);
  // A negative number means the control is not in this document. One found in an item that is not
  // a control item is left where it is.
  if (no >= 0 && dynamic_cast<TRVControlItemInfo*>(EditData()->GetItem(no))) AdjustControlPlacement(no);
}

void TCustomVazeVedaEdit::ResizeControl(Integer ItemNo, Integer NewWidth, Integer NewHeight) {
  TRVEditRVData* d = EditData();
  // Called only for its class check; the returned item is not needed, as Do_Resize works by
  // number.
  CheckedItem<TRVControlItemInfo>(d, ItemNo);
  d->BeginUndoSequence(rvutModifyItem, true);
  d->Do_Resize(ItemNo, NewWidth, NewHeight, true);
  d->Change();
}

void TCustomVazeVedaEdit::ResizeCurrentControl(Integer NewWidth, Integer NewHeight) {
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { c->ResizeCurrentControl(NewWidth, NewHeight); })) return;
  ResizeControl(GetCurItemNo(), NewWidth, NewHeight);
}

namespace {

// Replaces a picture of one kind with an empty item of the other, which takes its picture and
// properties, as one step.
void ReplacePictureKind(TCustomVazeVedaEdit& Editor, Integer ItemNo, Integer FromStyleNo, TRVUndoType UndoType,
                        bool Hot) {
  TRVEditRVData* d = Editor.EditData();
  // A number out of range or an item of another kind is ignored without a message or an undo step.
  // This also covers a caret on text, whose style is never negative, and the negative number of an
  // editor with no current item.
  if (ItemNo < 0 || ItemNo >= d->ItemCount() || d->GetItemStyle(ItemNo) != FromStyleNo) return;
  if (!Editor.BeforeChange(false)) return;
  d->BeginUndoSequence(UndoType, true);
  std::unique_ptr<TCustomRVItemInfo> item;
  // The null picture and the baseline alignment are only starting values, since the replacement
  // takes both over from the item it displaces.
  if (Hot)
    item = std::make_unique<TRVHotGraphicItemInfo>(d, nullptr, rvvaBaseline);
  else
    item = std::make_unique<TRVGraphicItemInfo>(d, nullptr, rvvaBaseline);
  // Group mode gathers what Do_ReplaceItem records into one step, and it is switched off on both
  // the normal and the failing path.
  d->SetUndoGroupMode(true);
  try {
    d->Do_ReplaceItem(ItemNo, std::move(item));
  } catch (...) {
    d->SetUndoGroupMode(false);
    throw;
  }
  d->SetUndoGroupMode(false);
  d->Change();
}

}  // namespace

// A negative number means the current item, and the cell editor is given -1 so that it uses its
// own caret. Any other number refers to this editor's own document, even while a cell is being
// edited.
void TCustomVazeVedaEdit::ConvertToHotPicture(Integer ItemNo) {
  if (ItemNo < 0) {
    if (InCell(this, [](TCustomVazeVedaEdit* c) { c->ConvertToHotPicture(-1); })) return;
    ItemNo = GetCurItemNo();
  }
  // Only an item of style -3 is converted. Once it is hot its style differs, so a second call does
  // nothing.
  ReplacePictureKind(*this, ItemNo, -3, rvutToHypertext, true);
}

// The mirror of ConvertToHotPicture, with the same meaning of a negative number; it accepts only
// items of style -10.
void TCustomVazeVedaEdit::ConvertToPicture(Integer ItemNo) {
  if (ItemNo < 0) {
    if (InCell(this, [](TCustomVazeVedaEdit* c) { c->ConvertToPicture(-1); })) return;
    ItemNo = GetCurItemNo();
  }
  ReplacePictureKind(*this, ItemNo, -10, rvutFromHypertext, false);
}

// ---------------------------------------------------------------------------------------------
// The misspelled word at the caret and the popups

namespace {

// The text item and offset at the caret whose misspelling counts: the caret's own, or the text
// item that follows a non-text caret item on the same line (at its start). False when none.
bool MisspellingPlace(TRVEditRVData& Data, Integer& ItemNo, Integer& Offs) {
  // Both outputs are written even when the answer is false, so a caller must not use them without
  // testing the result.
  ItemNo = Data.GetCurItemNo();
  Offs = Data.GetOffsetInCurItem();
  if (ItemNo < 0) return false;
  if (Data.GetItemStyle(ItemNo) < 0) {
    ++ItemNo;
    // With the caret on picture 4 and text 5 following on the same line, the place becomes the
    // start of item 5. If item 5 begins a new line, is not text or does not exist, there is no
    // place; the search goes no further than this one item. The count is tested first because the
    // other two tests need an existing item.
    if (ItemNo >= Data.ItemCount() || Data.IsFromNewLine(ItemNo) || Data.GetItemStyle(ItemNo) < 0) return false;
    Offs = Data.GetOffsBeforeItem(ItemNo);
  }
  return true;
}

}  // namespace

bool TCustomVazeVedaEdit::GetCurrentMisspelling(bool SelectIt, TRVUnicodeString& Word, Integer& StyleNo) {
  bool r = false;
  if (InCell(this, [&](TCustomVazeVedaEdit* c) { r = c->GetCurrentMisspelling(SelectIt, Word, StyleNo); })) return r;
  TRVEditRVData* d = EditData();
  Integer itemNo, offs, misOffs, misLength;
  if (!MisspellingPlace(*d, itemNo, offs)) return false;
  // On a false answer Word and StyleNo keep whatever the caller had in them.
  if (!d->GetItem(itemNo)->GetMisspelling(offs, misOffs, misLength)) return false;
  // Item offsets count from 1 and substr from 0. A word of 4 characters at offset 7 is read as
  // substr(6, 4).
  Word = d->GetItemTextW(itemNo).substr(static_cast<size_t>(misOffs - 1), static_cast<size_t>(misLength));
  StyleNo = d->GetItemStyle(itemNo);
  if (SelectIt) {
    // The end offset is the position just after the last character: for offset 7 and length 4 the
    // selection runs from 7 to 11.
    d->SetSelectionBounds(itemNo, misOffs, itemNo, misOffs + misLength);
    Invalidate();
  }
  return true;
}

void TCustomVazeVedaEdit::AdjustPopupPoint(TPoint& Point) {
  TRVEditRVData* d = EditData();
  Integer itemNo, offs, misOffs, misLength;
  // Without a misspelling at the caret the point stays as the caller set it, and even with one
  // only its Y changes.
  if (!MisspellingPlace(*d, itemNo, offs) || !d->GetItem(itemNo)->GetMisspelling(offs, misOffs, misLength)) return;
  Integer dNo = -1, dOffs = 0;
  // The start of the word is looked up, not the caret, so the popup's height does not depend on
  // where in the word the caret stands.
  d->Item2DrawItem(itemNo, misOffs, dNo, dOffs, rvdpBetterBelow);
  if (!d->IsValidDrawItemNo(dNo)) return;
  // The lower edge of the drawn item, less the scroll offset, so that the popup opens below the
  // word instead of covering it. A top of 300, a height of 20 and a scroll offset of 250 give a Y
  // of 70.
  Point.Y = d->GetTransformedDItemTop(dNo) + d->DrawItems[dNo]->Height - d->GetVOffs();
}

void TCustomVazeVedaEdit::PrepareSmartPopup() {
  auto* root = dynamic_cast<RUrozEzadRVData*>(EditData()->GetAbsoluteRootData());
  // The button belongs to the root document, so a call from a cell editor reaches the same one.
  // Without a button there is nothing to prepare.
  if (!root || !root->FSmartPopupButton) return;
  TCustomVazeVedaEdit* top = GetTopLevelEditor();
  TRVSmartPopupButton* button = root->FSmartPopupButton.get();
  button->RVData = top->EditData()->GetSourceRVData();
  button->ItemNo = top->GetCurItemNo();
  // The button holds a plain pointer to the document's item, null when there is no current one.
  // Run this again after the caret moves or the item is replaced, so that number and pointer
  // agree.
  button->Item = button->ItemNo >= 0 ? top->EditData()->GetItem(button->ItemNo) : nullptr;
  // Comes last because the button must already name its document and item when its place is worked
  // out.
  root->SetSmartPopupCoords();
}
