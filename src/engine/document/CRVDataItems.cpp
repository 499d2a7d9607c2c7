// Reading and changing single items by index, code pages and locales of styles, and the small
// services the writers ask of a document (file names, object identifiers, hyperlink targets).
#include <unistd.h>

#include <algorithm>

#include "CRVData.h"
#include "RVSeqItem.h"
#include "CodePage.h"
#include "RVBreakItem.h"
#include "RVBulletItem.h"
#include "RVControlItem.h"
#include "RVFileNames.h"
#include "RVGrCache.h"
#include "RVGrHandler.h"
#include "RVGrIn.h"
#include "RVGraphicItem.h"
#include "RVDataRootProps.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "SysUtils.h"

// The item accessors here fetch the item behind an index and, where only one class carries the
// data, check its class first, so an item of the wrong kind raises an error before anything is
// read or written. Item text is held as UTF-16; the 8-bit forms are converted through the code
// page of the item's text style, which is 0 when the document has no style object. Changes to
// sequence properties go on to recount or redraw the numbering. When a picture is saved, the
// application's events are asked first, and only then is a file name picked and the picture
// written as it is or drawn onto a bitmap.
bool RVFSaveItemSelection = true;

// The upper bound is applied before the lower one, so an empty document gives 0 and not -1. With 3
// items, 5 becomes 2; with none, 5 becomes -1 and then 0, which is still no valid index, so
// callers must handle an empty document themselves.
void TCustomRVData::AdjustInItemsRange(Integer& ItemNo) const {
  if (ItemNo >= ItemCount()) ItemNo = ItemCount() - 1;
  if (ItemNo < 0) ItemNo = 0;
}

Integer TCustomRVData::GetItemStyle(Integer ItemNo) { return GetActualStyle(GetItem(ItemNo)); }

bool TCustomRVData::IsParaStart(Integer ItemNo) const { return GetItem(ItemNo)->ParaStart(false); }

bool TCustomRVData::IsFromNewLine(Integer ItemNo) const { return !GetItem(ItemNo)->SameAsPrev(); }

// Uses the same code page as SetItemTextA, so the two agree on what the bytes mean.
TRVAnsiString TCustomRVData::GetItemTextA(Integer ItemNo) {
  return RVUnicodeToAnsi(GetItemCodePage(ItemNo), GetItem(ItemNo)->ItemText);
}

// Unlike GetItemTextA, the caller names the code page. For a text item in a symbol font, 0 means
// the raw 8-bit codes, returned without any conversion.
TRVAnsiString TCustomRVData::GetItemTextExA(Integer ItemNo, Cardinal CodePage) {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (item->StyleNo >= 0 && IsSymbolCharset(ItemNo)) {
    // A symbol font's characters are its 8-bit codes (kept in the private-use area).
    TRVAnsiString s(item->ItemText.size(), '?');
    // The string starts as all question marks, so a character outside both ranges stays "?". For
    // example, 0xF0B7 and 0x00B7 both give the byte 0xB7, while 0x2022 gives "?".
    for (size_t i = 0; i < item->ItemText.size(); ++i) {
      Char c = item->ItemText[i];
      if (c < 0x100 || (c >= 0xF000 && c <= 0xF0FF)) s[i] = static_cast<char>(c & 0xFF);
    }
    // The raw codes are first read as text in the system's ANSI page, and that text is then
    // written in the page asked for.
    if (CodePage != 0) s = RVUnicodeToAnsi(CodePage, RVAnsiToUnicode(CP_ACP, s));
    return s;
  }
  return RVUnicodeToAnsi(CodePage, item->ItemText);
}

void TCustomRVData::SetItemTextA(Integer ItemNo, const TRVAnsiString& s) {
  GetItem(ItemNo)->ItemText = RVAnsiToUnicode(GetItemCodePage(ItemNo), s);
}

// A non-text item takes one position. Text is counted in UTF-16 units, so a character made of a
// surrogate pair counts as 2.
Integer TCustomRVData::GetItemTextLength(Integer ItemNo) const {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  return item->StyleNo < 0 ? 1 : static_cast<Integer>(item->ItemText.size());
}

// True only for a text item with no characters whose style gives empty text a width above 0. Such
// an item takes up a position of its own, which GetItemLength and GetOffsAfterItem allow for.
bool TCustomRVData::IsWideEmptyTextItem(Integer ItemNo) {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (item->StyleNo < 0 || !item->ItemText.empty()) return false;
  TRVStyle* style = GetRVStyle();
  return style && style->TextStyles()->GetItem(GetActualStyle(item))->EmptyWidth() > 0;
}

// Equals GetOffsAfterItem minus GetOffsBeforeItem: "abc" gives 4 - 1 = 3, a non-text item 1 - 0 =
// 1, a wide empty item 2 - 1 = 1 and a plain empty item 1 - 1 = 0. Keep the three in step when
// changing one.
Integer TCustomRVData::GetItemLength(Integer ItemNo) {
  if (GetItem(ItemNo)->StyleNo < 0 || IsWideEmptyTextItem(ItemNo)) return 1;
  return GetItemTextLength(ItemNo);
}

// Offsets in text start at 1, before the first character; a non-text item has just offset 0 before
// it and 1 after it.
Integer TCustomRVData::GetOffsBeforeItem(Integer ItemNo) const { return GetItem(ItemNo)->StyleNo >= 0 ? 1 : 0; }

Integer TCustomRVData::GetOffsAfterItem(Integer ItemNo) {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (item->StyleNo < 0) return 1;
  if (item->ItemText.empty() && IsWideEmptyTextItem(ItemNo)) return 2;
  return static_cast<Integer>(item->ItemText.size()) + 1;
}

// A single text item without characters counts as an empty document too, but a single non-text
// item does not.
bool TCustomRVData::IsEmpty() const {
  return ItemCount() == 0 || (ItemCount() == 1 && FItems->At(0)->StyleNo >= 0 && FItems->At(0)->ItemText.empty());
}

// The class test comes first, so the output arguments are untouched when the error is raised.
void TCustomRVData::GetTextInfo(Integer ItemNo, TRVUnicodeString& AText, TRVTag& ATag) const {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (item->StyleNo < 0) RaiseVazeVedaError(TRVErrorMessage::rverrCantGetSetItemInfo);
  AText = item->ItemText;
  ATag = item->Tag();
}

// An equal tag leaves the item's present one in place; otherwise the item gets what RVCopyTag
// returns, not the caller's object.
void TCustomRVData::SetItemTag(Integer ItemNo, const TRVTag& ATag) {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (!RVAreTagsEqual(item->Tag(), ATag)) item->SetTag(RVCopyTag(ATag));
}

// The first match in item order wins; -1 means that no item owns the control.
Integer TCustomRVData::FindControlItemNo(TControl* actrl) const {
  for (Integer i = 0; i < ItemCount(); ++i)
    if (FItems->At(i)->OwnsControl(actrl)) return i;
  return -1;
}

// Descendants of the class pass as well. GetHotspotInfo and SetHotspotInfo rely on this when they
// hand a hotspot to the bullet methods.
TCustomRVItemInfo* TCustomRVData::CheckItemClass(Integer ItemNo, TClass cls) const {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (!item->ClassType()->InheritsFrom(cls)) RaiseVazeVedaError(TRVErrorMessage::rverrCantGetSetItemInfo);
  return item;
}

// Valid indexes run from 0 to ItemCount() - 1, so in an empty document every index raises the
// error.
void TCustomRVData::CheckItemIndex(Integer Index) const {
  if (Index < 0 || Index >= ItemCount()) RaiseVazeVedaError(TRVErrorMessage::rverrItemIndexOutOfBounds);
}

namespace {
// The item at ItemNo as its class T; "Can't get or set this kind of information for this item"
// for an item of another class.
template <class T>
T* ItemOfClass(const TCustomRVData& Data, Integer ItemNo) {
  // The unchecked cast is sound only because CheckItemClass has already raised an error for an
  // item of another class.
  return static_cast<T*>(Data.CheckItemClass(ItemNo, T::StaticClass()));
}
}  // namespace

void TCustomRVData::GetBreakInfo(Integer ItemNo, TRVStyleLength& AWidth, TRVBreakStyle& AStyle, TColor& AColor,
                                 TRVTag& ATag) const {
  auto* item = ItemOfClass<TRVBreakItemInfo>(*this, ItemNo);
  AWidth = item->LineWidth;
  AStyle = item->Style;
  AColor = item->Color;
  ATag = item->Tag();
}

void TCustomRVData::SetBreakInfo(Integer ItemNo, TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor,
                                 const TRVTag& ATag) {
  auto* item = ItemOfClass<TRVBreakItemInfo>(*this, ItemNo);
  item->LineWidth = AWidth;
  item->Style = AStyle;
  item->Color = AColor;
  item->SetTag(RVCopyTag(ATag));
}

void TCustomRVData::GetBulletInfo(Integer ItemNo, TRVUnicodeString& AName, Integer& AImageIndex,
                                  TCustomImageList*& AImageList, TRVTag& ATag) const {
  auto* item = ItemOfClass<TRVBulletItemInfo>(*this, ItemNo);
  AName = item->ItemText;
  AImageIndex = item->ImageIndex;
  AImageList = item->ImageList;
  ATag = item->Tag();
}

void TCustomRVData::SetBulletInfo(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex,
                                  TCustomImageList* AImageList, const TRVTag& ATag) {
  auto* item = ItemOfClass<TRVBulletItemInfo>(*this, ItemNo);
  item->ItemText = AName;
  item->ImageIndex = AImageIndex;
  item->SetTag(RVCopyTag(ATag));
}

void TCustomRVData::GetHotspotInfo(Integer ItemNo, TRVUnicodeString& AName, Integer& AImageIndex,
                                   Integer& AHotImageIndex, TCustomImageList*& AImageList, TRVTag& ATag) const {
  // The stricter class test runs before GetBulletInfo, so a plain bullet is refused before any
  // output is filled in.
  auto* item = ItemOfClass<TRVHotspotItemInfo>(*this, ItemNo);
  GetBulletInfo(ItemNo, AName, AImageIndex, AImageList, ATag);
  AHotImageIndex = item->HotImageIndex;
}

void TCustomRVData::SetHotspotInfo(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex,
                                   Integer AHotImageIndex, TCustomImageList* AImageList, const TRVTag& ATag) {
  // Testing for a hotspot first keeps a plain bullet from being half changed: SetBulletInfo alone
  // would accept it.
  auto* item = ItemOfClass<TRVHotspotItemInfo>(*this, ItemNo);
  SetBulletInfo(ItemNo, AName, AImageIndex, AImageList, ATag);
  item->HotImageIndex = AHotImageIndex;
}

void TCustomRVData::GetControlInfo(Integer ItemNo, TRVUnicodeString& AName, TControl*& Actrl, TRVVAlign& AVAlign,
                                   TRVTag& ATag) const {
  auto* item = ItemOfClass<TRVControlItemInfo>(*this, ItemNo);
  AName = item->ItemText;
  Actrl = item->Control;
  AVAlign = item->VAlign;
  ATag = item->Tag();
}

// The result says whether the vertical alignment changed. A new name or tag is stored but does not
// count.
bool TCustomRVData::SetControlInfo(Integer ItemNo, const TRVUnicodeString& AName, TRVVAlign AVAlign,
                                   const TRVTag& ATag) {
  auto* item = ItemOfClass<TRVControlItemInfo>(*this, ItemNo);
  const bool changed = item->VAlign != AVAlign;
  item->ItemText = AName;
  item->VAlign = AVAlign;
  item->SetTag(RVCopyTag(ATag));
  return changed;
}

// Agr is a pointer to the picture the item holds, so it must not be kept across SetPictureInfo,
// which has the item free that picture.
void TCustomRVData::GetPictureInfo(Integer ItemNo, TRVUnicodeString& AName, TGraphic*& Agr, TRVVAlign& AVAlign,
                                   TRVTag& ATag) const {
  auto* item = ItemOfClass<TRVGraphicItemInfo>(*this, ItemNo);
  AName = item->ItemText;
  Agr = item->Image();
  AVAlign = item->VAlign;
  ATag = item->Tag();
}

// The result is true when the picture's size or the alignment changed. A different picture of the
// same size gives false, so false does not mean that the item looks as before.
bool TCustomRVData::SetPictureInfo(Integer ItemNo, const TRVUnicodeString& AName, TGraphic* Agr, TRVVAlign AVAlign,
                                   const TRVTag& ATag) {
  auto* item = ItemOfClass<TRVGraphicItemInfo>(*this, ItemNo);
  // The old size is taken before the item frees the old picture.
  const Integer oldWidth = item->GraphicHolder->GetWidth(), oldHeight = item->GraphicHolder->GetHeight();
  item->SetImage(Agr, this);
  // The alignment has to be compared before the next statement overwrites it, and the size after
  // SetImage has put the new picture in place.
  const bool changed = item->GraphicHolder->GetWidth() != oldWidth || item->GraphicHolder->GetHeight() != oldHeight ||
                       item->VAlign != AVAlign;
  item->VAlign = AVAlign;
  item->SetTag(RVCopyTag(ATag));
  item->ItemText = AName;
  // Runs last because it works on the new picture, which must already be in the item.
  item->UpdatePaletteInfo(GetDoInPaletteMode(), false, GetRVPalette(), GetRVLogPalette());
  return changed;
}

// Alignment is read through the generic integer property, so any item class that supports it works
// here. A class without it raises the error, and the initial 0 is never returned in its place.
TRVVAlign TCustomRVData::GetItemVAlign(Integer ItemNo) const {
  Integer v = 0;
  if (!GetItem(ItemNo)->GetExtraIntProperty(rvepVAlign, v))
    RaiseVazeVedaError(TRVErrorMessage::rverrCantGetSetItemInfo);
  return static_cast<TRVVAlign>(v);
}

// An item that refuses the property raises the same error as in GetItemVAlign.
void TCustomRVData::SetItemVAlign(Integer ItemNo, TRVVAlign AVAlign) {
  if (!GetItem(ItemNo)->SetExtraIntProperty(rvepVAlign, AVAlign))
    RaiseVazeVedaError(TRVErrorMessage::rverrCantGetSetItemInfo);
}

void TCustomRVData::SetGrouped(Integer ItemNo, bool Grouped) {
  if (Grouped)
    GetItem(ItemNo)->IncludeOption(rvioGroupWithNext);
  else
    GetItem(ItemNo)->ExcludeOption(rvioGroupWithNext);
}

bool TCustomRVData::GetPageBreaksBeforeItems(Integer Index) const {
  CheckItemIndex(Index);
  return FItems->At(Index)->PageBreakBefore();
}

void TCustomRVData::SetPageBreaksBeforeItems(Integer Index, bool Value) {
  CheckItemIndex(Index);
  // The marker starts a list paragraph: the flag belongs to it.
  if (Index > 0 && FItems->At(Index - 1)->StyleNo == -11) --Index;
  // With a marker at 4, index 5 sets the flag on item 4. The shift happens only for an index above
  // 0, so the checked index stays in range.
  FItems->At(Index)->SetPageBreakBefore(Value);
}

bool TCustomRVData::GetClearLeft(Integer Index) const {
  CheckItemIndex(Index);
  return FItems->At(Index)->ClearLeft();
}

bool TCustomRVData::GetClearRight(Integer Index) const {
  CheckItemIndex(Index);
  return FItems->At(Index)->ClearRight();
}

void TCustomRVData::SetClearLeft(Integer Index, bool Value) {
  CheckItemIndex(Index);
  FItems->At(Index)->SetClearLeft(Value);
}

void TCustomRVData::SetClearRight(Integer Index, bool Value) {
  CheckItemIndex(Index);
  FItems->At(Index)->SetClearRight(Value);
}

// Goes through the Ex form so that its follow-up work on animation and numbering is done for these
// properties too.
bool TCustomRVData::SetItemExtraIntProperty(Integer ItemNo, TRVExtraItemProperty Prop, Integer Value) {
  return SetItemExtraIntPropertyEx(ItemNo, Prop, Value);
}

bool TCustomRVData::GetItemExtraIntProperty(Integer ItemNo, TRVExtraItemProperty Prop, Integer& Value) const {
  return GetItem(ItemNo)->GetExtraIntProperty(Prop, Value);
}

// Returns the item's own answer; the follow-up steps do not alter it. The value is stored first,
// because those steps read the item in its new state.
bool TCustomRVData::SetItemExtraIntPropertyEx(Integer ItemNo, Integer Prop, Integer Value) {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  bool r = item->SetExtraIntPropertyEx(Prop, Value);
  // A new animation interval matters only if the item took it, while a picture width or height
  // updates the animator whatever the item answered.
  if ((Prop == rvepAnimationInterval && r) || Prop == rvepImageWidth || Prop == rvepImageHeight)
    item->UpdateAnimator(this);
  // A new start or reset can shift the numbers of later items as well, so the counters are
  // recalculated and not just this item's text.
  if (r && (Prop == rveipcSeqStartFrom || Prop == rveipcSeqReset)) RecountSeqItem(item);
  // A new numbering changes how the item's counter reads, not the counter.
  if (r && Prop == rveipcSeqNumberType) RefreshSeqText(item);
  return r;
}

bool TCustomRVData::GetItemExtraIntPropertyEx(Integer ItemNo, Integer Prop, Integer& Value) const {
  return GetItem(ItemNo)->GetExtraIntPropertyEx(Prop, Value);
}

// Sets the property on the item and does nothing more; recounting after a new sequence name or
// format is the work of SetItemExtraStrPropertyEx.
bool TCustomRVData::SetItemExtraStrProperty(Integer ItemNo, TRVExtraItemStrProperty Prop,
                                            const TRVUnicodeString& Value) {
  return GetItem(ItemNo)->SetExtraStrProperty(Prop, Value);
}

bool TCustomRVData::GetItemExtraStrProperty(Integer ItemNo, TRVExtraItemStrProperty Prop,
                                            TRVUnicodeString& Value) const {
  // Cleared first, so that a property the item does not have leaves an empty string and not the
  // caller's old text.
  Value.clear();
  return GetItem(ItemNo)->GetExtraStrProperty(Prop, Value);
}

bool TCustomRVData::SetItemExtraStrPropertyEx(Integer ItemNo, Integer Prop, const TRVUnicodeString& Value) {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  bool r = item->SetExtraStrPropertyEx(Prop, Value);
  // A new sequence name moves the item into another count, so everything is recounted; a new
  // format string only changes how the existing number is shown.
  if (r && Prop == rvespcSeqName) RecountSeqItem(item);
  if (r && Prop == rvespcSeqFormatString) RefreshSeqText(item);
  return r;
}

// Items that are not sequence items are passed over, so callers need not test the class.
void TCustomRVData::RefreshSeqText(TCustomRVItemInfo* Item) {
  if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(Item)) seq->ShowNumber(GetSeqList(false));
}

void TCustomRVData::RecountSeqItem(TCustomRVItemInfo* Item) {
  auto* seq = dynamic_cast<TRVSeqItemInfo*>(Item);
  // A null list stands both for an item of another class and for a document without a sequence
  // list; either way there is nothing to recount.
  TRVSeqList* list = seq ? GetSeqList(false) : nullptr;
  if (!list) return;
  // A renamed item leaves the count of its old name as well: every name is recounted.
  list->RecalcCounters(0, GetRVStyle(), true);
}

bool TCustomRVData::GetItemExtraStrPropertyEx(Integer ItemNo, Integer Prop, TRVUnicodeString& Value) const {
  Value.clear();
  return GetItem(ItemNo)->GetExtraStrPropertyEx(Prop, Value);
}

// ---------------------------------------------------------------------------------------------
// Code pages and locales

Cardinal TCustomRVData::GetCodePageByCharset(Byte Charset) {
  TRVStyle* style = GetRVStyle();
  if (!style) return 0;
  // The default charset stands for no particular code page, so the style object's default is used.
  if (Charset == DEFAULT_CHARSET) return style->DefCodePage();
  return RVCharsetToCodePage(Charset);
}

// Negative style numbers belong to non-text items, which have no text style to ask and so get the
// document's default code page.
Cardinal TCustomRVData::GetStyleCodePage(Integer StyleNo) {
  TRVStyle* style = GetRVStyle();
  if (!style) return 0;
  if (StyleNo < 0) return style->DefCodePage();
  return GetCodePageByCharset(style->TextStyles()->GetItem(StyleNo)->Charset());
}

Cardinal TCustomRVData::GetItemCodePage2(TCustomRVItemInfo* Item) { return GetStyleCodePage(GetActualTextStyle(Item)); }

Cardinal TCustomRVData::GetItemCodePage(Integer ItemNo) { return GetItemCodePage2(GetItem(ItemNo)); }

// Asks the style the item actually uses, as GetActualStyle gives it, and not the raw StyleNo.
bool TCustomRVData::IsSymbolCharset(Integer ItemNo) {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  TRVStyle* style = GetRVStyle();
  if (item->StyleNo < 0 || !style) return false;
  return style->TextStyles()->GetItem(GetActualStyle(item))->IsSymbolCharset();
}

// Goes from the style's charset to a language and from that to a locale. Non-text items and
// documents without a style object get the user's default locale.
Cardinal TCustomRVData::GetStyleLocale(Integer StyleNo) {
  TRVStyle* style = GetRVStyle();
  if (!style || StyleNo < 0) return LOCALE_USER_DEFAULT;
  return RVPrimaryLanguageToLocale(RVCharsetToLanguage(style->TextStyles()->GetItem(StyleNo)->Charset()));
}

Cardinal TCustomRVData::GetDefaultCodePage() {
  TRVStyle* style = GetRVStyle();
  return style ? style->DefCodePage() : 0;
}

// ---------------------------------------------------------------------------------------------
// Services for the writers

TRVUnicodeString TCustomRVData::ReplaceTabs(const TRVUnicodeString& s) {
  TRVStyle* style = GetRVStyle();
  // A tab becomes 8 spaces when there is no style object to give the number.
  return RVReplaceTabs(s, style ? style->SpacesInTab() : 8);
}

// Replaces in place, so the length and the position of the other bytes stay the same.
// LoadTextFromStream relies on it before converting bytes to text.
void TCustomRVData::ReplaceNullCharsA(TRVAnsiString& s) {
  for (char& c : s)
    if (c == 0) c = '?';
}

UnicodeString TCustomRVData::GetNextFileName(const UnicodeString& ImagesPrefix, const UnicodeString& Path,
                                             const UnicodeString& Ext, Integer& imgSaveNo, bool OverrideFiles) {
  // A prefix that starts with "/" is a full path and Path is left out. Otherwise the two are
  // simply joined, so Path must end with its own separator: "/out/" and "img" give "/out/img".
  UnicodeString base = !ImagesPrefix.empty() && ImagesPrefix[0] == u'/' ? ImagesPrefix : Path + ImagesPrefix;
  UnicodeString name;
  // Every candidate is a new name; the walk ends at the first name no file has (or, when files
  // may be replaced, whose file can be written), so it cannot run for ever.
  for (;;) {
    // imgSaveNo holds the last number used and is raised before each try, so passing the same
    // variable again goes on from there. Starting at 0, the first name ends in 1.
    ++imgSaveNo;
    name = base + IntToStr(imgSaveNo) + Ext;
    if (!FileExists(name)) break;
    // An existing file that cannot be written is skipped even when files may be replaced, and the
    // next number is tried.
    if (OverrideFiles && access(UTF8Encode(name).c_str(), W_OK) == 0) break;
    // Stops before another increment would overflow the signed counter.
    if (imgSaveNo == MaxInt) break;
  }
  return name;
}

// Writes the picture under a new name and returns the location to put into the document, not the
// full path of the file. imgSaveNo is advanced for the next picture.
UnicodeString TCustomRVData::SavePicture(TRVSaveFormat DocumentSaveFormat, const UnicodeString& imgSavePrefix,
                                         const UnicodeString& Path, Integer& imgSaveNo, bool OverrideFiles,
                                         TColor CurrentFileColor, TGraphic* gr) {
  TRVGraphicHandler* gh = RVGraphicHandler();
  const bool html = DocumentSaveFormat == rvsfHTML;
  // Pictures that pages show directly keep their own kind (and the extension that says it).
  if (gr) gh->PrepareGraphic(gr);
  const bool asIs = html && gh->IsHTMLGraphic(gr);
  // The extension is settled before the file is written, by the same tests that later choose
  // between keeping the picture and making a JPEG or a bitmap. Change both places together.
  UnicodeString ext = u".bmp";
  if (asIs)
    ext = u"." + gh->GetGraphicExt(gr);
  else if (html && gh->IsJpegClassAssigned())
    ext = u".jpg";
  const UnicodeString fileName = GetNextFileName(imgSavePrefix, Path, ext, imgSaveNo, OverrideFiles);
  if (asIs) {
    TRVGraphicHandler::SaveToFile(gr, fileName);
  } else {
    // Any other picture is drawn on the file's background; its sides are bounded as those of
    // pictures read from files are.
    TBitmap bmp;
    bmp.SetPixelFormat(pf32bit);
    // The lower bound of 1 gives a missing picture, or one without width or height, a bitmap of at
    // least one pixel a side.
    bmp.SetSize(std::clamp<Integer>(gr ? gr->GetWidth() : 0, 1, RVMaxPictureSidePixels),
                std::clamp<Integer>(gr ? gr->GetHeight() : 0, 1, RVMaxPictureSidePixels));
    // The background is filled before the picture is drawn, so transparent parts show the page
    // colour, or white when the page has none.
    const TColor back = CurrentFileColor == clNone ? clWhite : CurrentFileColor;
    const TRect all(0, 0, bmp.GetWidth(), bmp.GetHeight());
    TRVStyle* style = GetRVStyle();
    // Without a style object, or when it has no graphic interface, the same fill and draw are done
    // directly on the bitmap's canvas.
    if (TRVGraphicInterface* gi = style ? style->GraphicInterface() : nullptr) {
      gi->FillColorRect(bmp.Canvas(), all, back);
      if (gr) gi->DrawGraphic(bmp.Canvas(), 0, 0, gr);
    } else {
      bmp.Canvas()->Brush()->SetColor(back);
      bmp.Canvas()->FillRect(all);
      if (gr) bmp.Canvas()->Draw(0, 0, gr);
    }
    std::unique_ptr<TGraphic> jpeg(html && gh->IsJpegClassAssigned() ? gh->CreateGraphicByType(rvgtJPEG) : nullptr);
    if (jpeg) {
      jpeg->Assign(&bmp);
      TRVGraphicHandler::SaveToFile(jpeg.get(), fileName);
    } else {
      TRVGraphicHandler::SaveToFile(&bmp, fileName);
    }
  }
  // The folder comes from the prefix and the name from the file just written. With Path "/out/",
  // prefix "images/pic" and number 1, a JPEG goes to "/out/images/pic1.jpg" and "images/pic1.jpg"
  // is returned.
  return RVExtractFilePath(imgSavePrefix) + RVExtractFileName(fileName);
}

// The application may save the picture itself: when its handler turns doDefault off, the location
// it gave is returned as it is, even if empty. In every other case SavePicture does the work.
UnicodeString TCustomRVData::DoSavePicture(TRVSaveFormat DocumentSaveFormat, TCustomRVData* RVData, Integer ItemNo,
                                           const UnicodeString& imgSavePrefix, const UnicodeString& Path,
                                           Integer& imgSaveNo, bool OverrideFiles, TColor CurrentFileColor,
                                           TGraphic* gr) {
  UnicodeString location;
  bool doDefault = true;
  if (TRVDataRootEvents* events = GetRootEvents()) {
    try {
      events->SaveImage2(RVData, ItemNo, gr, DocumentSaveFormat, Path, imgSavePrefix, imgSaveNo, location, doDefault);
    } catch (const EAbstractError&) {
      // No application answers: the picture is saved here.
      location.clear();
      doDefault = true;
    }
  }
  if (!doDefault) return location;
  return SavePicture(DocumentSaveFormat, imgSavePrefix, Path, imgSaveNo, OverrideFiles, CurrentFileColor, gr);
}

// Lets the application fill in the properties, then checks the identifier, whoever set it. The
// check stands outside the try block, so its error reaches the caller.
void TCustomRVData::GetObjectPropertiesForSaving(Integer ItemNo, TRVSaveFormat Format,
                                                 TRVObjectExportProperties& Props) {
  if (TRVDataRootEvents* events = GetRootEvents()) {
    try {
      events->GetObjectPropertiesForSaving(this, ItemNo, Format, &Props);
    } catch (const EAbstractError&) {
      // no application answers: the properties stay as they are
    }
  }
  // RTF may go without an identifier but DocX may not: "12" passes for both, "a1" raises for both,
  // and an empty one raises only for DocX. A caller saving DocX should therefore set a whole
  // number beforehand in case no application answers.
  if ((Format == rvsfRTF && !Props.Id.empty()) || Format == rvsfDocX) {
    Integer id;
    if (!TryStrToInt(Props.Id, id)) RaiseVazeVedaError(TRVErrorMessage::rverrIntegerIdExpected);
  }
}

// False means an index out of range or an object without an identifier, and Id is then left alone.
// An identifier that is not a whole number raises an error instead of giving false.
bool TCustomRVData::GetRTFObjectId(Integer ItemNo, Integer& Id) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return false;
  TRVObjectExportProperties props;
  GetObjectPropertiesForSaving(ItemNo, rvsfRTF, props);
  if (props.Id.empty()) return false;
  // Cannot fail here, since GetObjectPropertiesForSaving has already refused an RTF identifier
  // that is not an integer.
  Id = StrToInt(props.Id);
  return true;
}

// ---------------------------------------------------------------------------------------------

void RVCheckUnicodeByteCount(Integer Count) {
  // A UTF-16 unit takes two bytes, so an odd count cannot be whole text; 0 passes.
  if (Count % 2 != 0) RaiseVazeVedaError(TRVErrorMessage::rverrUnicode);
}

// Changes only the encoding. Markup characters such as "<" pass through as they are, so the string
// may itself be HTML code.
TRVAnsiString RVStringToHTMLStringCP(const TRVUnicodeString& s, TRVSaveOptions Options, Cardinal CodePage) {
  if (Options.Contains(rvsoXHTML) && !Options.Contains(rvsoUTF8)) {
    // XHTML in 8 bits may declare no encoding (then XML reads UTF-8) or one that is not the code
    // page: non-ASCII characters are numeric references, which read the same in any encoding.
    TRVAnsiString r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      uint32_t c = s[i];
      if (c < 0x80) {
        r += static_cast<char>(c);
        continue;
      }
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        // Joins a surrogate pair into one code point. For D83D DE00, 0x3D shifted left by 10 is
        // 0xF400; adding 0x200 and 0x10000 gives 0x1F600, written as "&#128512;". The low half is
        // then skipped so that it is not read again.
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        continue;  // a lone surrogate is no character
      }
      // The number is decimal: U+00E9 becomes "&#233;".
      r += "&#" + std::to_string(c) + ";";
    }
    return r;
  }
  return RVStringToUTF8OrAnsi(s, Options.Contains(rvsoUTF8), CodePage);
}

TRVAnsiString RVStringToHTMLString(const TRVUnicodeString& s, TRVSaveOptions Options, TRVStyle* RVStyle) {
  return RVStringToHTMLStringCP(s, Options, RVStyle ? RVStyle->DefCodePage() : 0);
}

TRVAnsiString TCustomRVData::GetParaHTMLCode2(TCustomRVData* RVData, Integer ItemNo, bool ParaStart, bool CSSVersion,
                                              TRVSaveOptions Options, TRVStyle* RVStyle) {
  TRVDataRootEvents* events = GetRootEvents();
  // Without events there is no application to supply code for the paragraph, so nothing is added.
  if (!events) return {};
  return RVStringToHTMLString(events->GetParaHTMLCode(RVData, ItemNo, ParaStart, CSSVersion), Options, RVStyle);
}

// CodePage matters only when UTF8 is false.
TRVAnsiString RVStringToUTF8OrAnsi(const TRVUnicodeString& s, bool UTF8, Cardinal CodePage) {
  return UTF8 ? UTF8Encode(s) : RVUnicodeToAnsi(CodePage, s);
}

// Splits Target in place. "#top" gives an empty target and the anchor "top"; "a.htm#b" gives
// "a.htm" and "b"; "c#d" stays whole with an empty anchor, as no part before a "#" holds a dot.
// The two arguments must be different strings, because Anchor is cleared first.
void RVSplitHyperlinkTarget(UnicodeString& Target, UnicodeString& Anchor) {
  Anchor.clear();
  if (!Target.empty() && Target[0] == u'#') {
    Anchor = Target.substr(1);
    Target.clear();
    return;
  }
  size_t from = 0;
  for (;;) {
    size_t hash = Target.find(u'#', from);
    if (hash == UnicodeString::npos) return;
    // A "#" is where the anchor begins when the part before it names a file (holds a ".").
    if (Target.substr(from, hash - from).find(u'.') != UnicodeString::npos) {
      // The anchor has to be copied out before Target is cut, which drops the "#" and all that
      // follows.
      Anchor = Target.substr(hash + 1);
      Target.resize(hash);
      return;
    }
    // Only the part after this "#" is looked at next. In "c#/x.htm#y" the first "#" is passed over
    // and the split falls at the second, giving "c#/x.htm" and "y".
    from = hash + 1;
  }
}
