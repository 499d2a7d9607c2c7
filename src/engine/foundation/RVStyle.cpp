/*
 * Holds a document's text, paragraph and list styles, style templates and display settings, and
 * applies, draws and stores them. Drawing goes through one graphic interface owned by the sheet
 * and picked by text engine; the drawing methods offer each job to an event handler first and hand
 * it to the style of the given index unless the handler clears DoDefault. Templates are looked up
 * through the chain of main sheets, while the other collections are the sheet's own. CSS export
 * walks the styles in index order, and INI and registry storage share one table of keys plus the
 * collections' own routines.
 */
#include "RVStyle.h"

#include <algorithm>
#include <climits>

#include "Classes.h"
#include "Cursors.h"
#include "IniFiles.h"
#include "Picture.h"
#include "Registry.h"
#include "RVErrors.h"
#include "RVHTMLFuncs.h"
#include "RVIniValues.h"
#include "RVStyleValues.h"
#include "RVStrFuncs.h"
#include "RVUni.h"
#include "RVGrIn.h"
#include "RVWinGrIn.h"
#include "SysUtils.h"

// While this hook is null, CreateInterfaceFor gives the GDI interface even when rvteUniscribe is
// asked for. A function set here hands over a new object that the caller comes to own, and may
// return nullptr to decline.
TRVGraphicInterface* (*RVUniscribeGraphicInterfaceCreator)() = nullptr;

namespace {

// A text or graphic interface of the chosen engine; GDI when Uniscribe is not there.
TRVGraphicInterface* CreateInterfaceFor(TRVTextEngine Engine) {
  // The GDI interface is reached in three cases: another engine was asked for, no creator is set,
  // or the creator returned nullptr. The result is therefore a new object in each case, and the
  // caller owns it.
  if (Engine == rvteUniscribe && RVUniscribeGraphicInterfaceCreator)
    if (TRVGraphicInterface* gi = RVUniscribeGraphicInterfaceCreator()) return gi;
  return new TRVWinGraphicInterface();
}

// Main sheets can be chained; a chain that loops back is cut after this many links.
constexpr int MaxMainStyleChain = 64;

// The setter type is left as a template parameter, so it is deduced from the member function
// passed in. The two ident functions let a colour be stored by its name where it has one.
template <typename P>
TPropInfo ColorProp(const char* Name, TColor (TRVStyle::*Get)() const, P Set, TColor Default) {
  return Prop(Name, Get, Set).Default(Default).Idents(&ColorToIdent, &IdentToColor);
}

}  // namespace

// StyleTemplates is published through OwnStyleTemplates, not through StyleTemplates(), which may
// answer with the collection of a main sheet; streaming that would write another sheet's templates
// into this one. By the usual rule of component streaming a value equal to its default is left
// out, so a default given here has to agree with the value a newly made sheet has, or a saved
// sheet would come back changed.
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVStyle, TComponent, TComponent*)
RV_PUBLISHED(
    TRVStyle, Prop("TextStyles", &TRVStyle::TextStyles, &TRVStyle::SetTextStyles),
    Prop("ParaStyles", &TRVStyle::ParaStyles, &TRVStyle::SetParaStyles),
    Prop("ListStyles", &TRVStyle::ListStyles, &TRVStyle::SetListStyles),
    Prop("StyleTemplates", &TRVStyle::OwnStyleTemplates, &TRVStyle::SetStyleTemplates)
        .Stored(&TRVStyle::StoreStyleTemplates),
    Prop("MainRVStyle", &TRVStyle::MainRVStyle, &TRVStyle::SetMainRVStyle),
    Prop("Units", &TRVStyle::Units, &TRVStyle::SetUnitsProp).Default(rvstuPixels),
    Prop("UnitsPixelsPerInch", &TRVStyle::UnitsPixelsPerInch, &TRVStyle::SetUnitsPixelsPerInch).Default(96),
    Prop("SpacesInTab", &TRVStyle::SpacesInTab, &TRVStyle::SetSpacesInTab).Default(0),
    Prop("DefTabWidth", &TRVStyle::DefTabWidth, &TRVStyle::SetDefTabWidth).Default(48),
    Prop("JumpCursor", &TRVStyle::JumpCursor, &TRVStyle::SetJumpCursor)
        .Default(crJump)
        .Idents(&CursorToIdent, &IdentToCursor),
    Prop("LineSelectCursor", &TRVStyle::LineSelectCursor, &TRVStyle::SetLineSelectCursor)
        .Default(crRVFlipArrow)
        .Idents(&CursorToIdent, &IdentToCursor),
    Prop("FullRedraw", &TRVStyle::FullRedraw, &TRVStyle::SetFullRedraw).Default(false),
    Prop("UseSound", &TRVStyle::UseSound, &TRVStyle::SetUseSound).Default(true),
    ColorProp("Color", &TRVStyle::Color, &TRVStyle::SetColor, clWindow),
    ColorProp("HoverColor", &TRVStyle::HoverColor, &TRVStyle::SetHoverColor, clNone),
    ColorProp("CurrentItemColor", &TRVStyle::CurrentItemColor, &TRVStyle::SetCurrentItemColor, clNone),
    ColorProp("SelColor", &TRVStyle::SelColor, &TRVStyle::SetSelColor, clHighlight),
    ColorProp("InactiveSelColor", &TRVStyle::InactiveSelColor, &TRVStyle::SetInactiveSelColor, clHighlight),
    ColorProp("SelTextColor", &TRVStyle::SelTextColor, &TRVStyle::SetSelTextColor, clHighlightText),
    ColorProp("InactiveSelTextColor", &TRVStyle::InactiveSelTextColor, &TRVStyle::SetInactiveSelTextColor,
              clHighlightText),
    ColorProp("CheckpointColor", &TRVStyle::CheckpointColor, &TRVStyle::SetCheckpointColor, clGreen),
    ColorProp("CheckpointEvColor", &TRVStyle::CheckpointEvColor, &TRVStyle::SetCheckpointEvColor, clLime),
    ColorProp("PageBreakColor", &TRVStyle::PageBreakColor, &TRVStyle::SetPageBreakColor, clBtnShadow),
    ColorProp("SoftPageBreakColor", &TRVStyle::SoftPageBreakColor, &TRVStyle::SetSoftPageBreakColor, clBtnFace),
    ColorProp("LiveSpellingColor", &TRVStyle::LiveSpellingColor, &TRVStyle::SetLiveSpellingColor, clRed),
    ColorProp("FloatingLineColor", &TRVStyle::FloatingLineColor, &TRVStyle::SetFloatingLineColor,
              TColor(0xBDA28A)),
    ColorProp("SpecialCharactersColor", &TRVStyle::SpecialCharactersColor, &TRVStyle::SetSpecialCharactersColor,
              clNone),
    ColorProp("GridColor", &TRVStyle::GridColor, &TRVStyle::SetGridColor, clBtnFace),
    ColorProp("GridReadOnlyColor", &TRVStyle::GridReadOnlyColor, &TRVStyle::SetGridReadOnlyColor, clBtnFace),
    Prop("GridStyle", &TRVStyle::GridStyle, &TRVStyle::SetGridStyle).Default(psDot),
    Prop("GridReadOnlyStyle", &TRVStyle::GridReadOnlyStyle, &TRVStyle::SetGridReadOnlyStyle).Default(psClear),
    Prop("SelectionMode", &TRVStyle::SelectionMode, &TRVStyle::SetSelectionMode).Default(rvsmWord),
    Prop("SelectionStyle", &TRVStyle::SelectionStyle, &TRVStyle::SetSelectionStyle).Default(rvssItems),
    Prop("TextBackgroundKind", &TRVStyle::TextBackgroundKind, &TRVStyle::SetTextBackgroundKind)
        .Default(rvtbkItems),
    ColorProp("FieldHighlightColor", &TRVStyle::FieldHighlightColor, &TRVStyle::SetFieldHighlightColor,
              clBtnFace),
    Prop("FieldHighlightType", &TRVStyle::FieldHighlightType, &TRVStyle::SetFieldHighlightType)
        .Default(rvfhCurrent),
    ColorProp("DisabledFontColor", &TRVStyle::DisabledFontColor, &TRVStyle::SetDisabledFontColor, clNone),
    Prop("FootnoteNumbering", &TRVStyle::FootnoteNumbering, &TRVStyle::SetFootnoteNumbering).Default(rvseqDecimal),
    Prop("EndnoteNumbering", &TRVStyle::EndnoteNumbering, &TRVStyle::SetEndnoteNumbering)
        .Default(rvseqLowerRoman),
    Prop("SidenoteNumbering", &TRVStyle::SidenoteNumbering, &TRVStyle::SetSidenoteNumbering)
        .Default(rvseqLowerAlpha),
    Prop("FootnotePageReset", &TRVStyle::FootnotePageReset, &TRVStyle::SetFootnotePageReset).Default(true),
    Prop("LineWrapMode", &TRVStyle::LineWrapMode, &TRVStyle::SetLineWrapMode).Default(rvWrapNormal),
    Prop("DefUnicodeStyle", &TRVStyle::DefUnicodeStyle, &TRVStyle::SetDefUnicodeStyle).Default(-1),
    Prop("DefCodePage", &TRVStyle::DefCodePage, &TRVStyle::SetDefCodePage).Default(0),
    Prop("InvalidPicture", &TRVStyle::InvalidPicture, &TRVStyle::SetInvalidPicture)
        .Stored(&TRVStyle::StoreInvalidPicture),
    Prop("FontQuality", &TRVStyle::FontQuality, &TRVStyle::SetFontQuality).Default(fqDefault),
    Prop("SelectionHandleKind", &TRVStyle::SelectionHandleKind, &TRVStyle::SetSelectionHandleKind)
        .Default(rvshkWedge),
    Prop("TextEngine", &TRVStyle::TextEngine, &TRVStyle::SetTextEngine).Default(rvteUniscribe))

namespace {
// Forms and streams name the sheet's class.
const bool RVStyleClassRegistered = (RegisterClass(TRVStyle::StaticClass()), true);
}  // namespace

// The order matters: the engine is set before CreateGraphicInterface reads it, and the collections
// exist before the two Reset calls fill them. A new sheet thus starts with two paragraph styles
// and six text styles.
TRVStyle::TRVStyle(TComponent* AOwner) : TComponent(AOwner) {
  // Every sheet registers its cursors again: the table may have been changed meanwhile.
  TCursorEntry cursor;
  // The system hand is preferred and the program's own resource is tried when the system has none.
  // When both fail, the entry for crJump is left as it was.
  if (LoadSystemCursor(IDC_HAND, cursor) || LoadCursorResource(u"RV_JUMP_CURSOR", cursor))
    ScreenCursors().SetCursor(crJump, cursor);
  if (LoadCursorResource(u"RV_FLIPARROW_CURSOR", cursor)) ScreenCursors().SetCursor(crRVFlipArrow, cursor);
  if (LoadCursorResource(u"RV_LAYINGIBEAM_CURSOR", cursor)) ScreenCursors().SetCursor(crRVLayingIBeam, cursor);
  DefaultUnicodeStyles = true;
  FTextEngine = rvteUniscribe;
  FUnitsPixelsPerInch = 96;
  CreateGraphicInterface();
  // The collections receive this sheet as an argument but are owned by the sheet's smart pointers,
  // and the destructor releases them in a fixed order.
  FTextStyles = std::make_unique<TFontInfos>(GetTextStyleClass(), this);
  FTextStyles->PropName = u"TextStyles";
  FParaStyles = std::make_unique<TParaInfos>(GetParaStyleClass(), this);
  FParaStyles->PropName = u"ParaStyles";
  FListStyles = std::make_unique<TRVListInfos>(GetListStyleClass(), this);
  FListStyles->PropName = u"ListStyles";
  FStyleTemplates = std::make_unique<TRVStyleTemplateCollection>(this);
  FStyleTemplates->PropName = u"StyleTemplates";
  ResetParaStyles();
  ResetTextStyles();
}

TRVStyle::~TRVStyle() {
  // Leaving the main sheet first takes this sheet off its notification list, apart from the mutual
  // case described in SetMainRVStyle, and makes StyleTemplates() resolve to the sheet's own
  // collection while the rest is torn down.
  SetMainRVStyle(nullptr);
  FTextStyles.reset();
  FParaStyles.reset();
  FListStyles.reset();
  FInvalidPicture.reset();
  // The templates go after the style collections, so they still exist while the styles are being
  // freed. The graphic interface goes last for the same reason.
  FStyleTemplates.reset();
  FGraphicInterface.reset();
}

// The constructor asks these three for the item classes of its collections. C++ runs the versions
// of the class under construction at that point, so a derived class's versions take no part in
// building the collections.
TClass TRVStyle::GetTextStyleClass() const { return TFontInfo::StaticClass(); }
TClass TRVStyle::GetParaStyleClass() const { return TParaInfo::StaticClass(); }
TClass TRVStyle::GetListStyleClass() const { return TRVListInfo::StaticClass(); }

// Throws away the present text styles and builds the standard six, at indexes 0 to 5 in the order
// of the table. Pointers to the old items are invalid afterwards.
void TRVStyle::ResetTextStyles() {
  FTextStyles->Clear();
  struct TDef {
    const char16_t* Name;
    TFontStyles Style;
    TColor Color;
    bool Jump;
  };
  const TDef defs[] = {
      {u"Normal text", {}, clWindowText, false},
      {u"Heading", {fsBold}, clBlue, false},
      {u"Subheading", {fsBold}, clNavy, false},
      {u"Keywords", {fsItalic}, clMaroon, false},
      {u"Jump 1", {fsUnderline}, clGreen, true},
      {u"Jump 2", {fsUnderline}, clGreen, true},
  };
  for (const TDef& d : defs) {
    TFontInfo* fi = FTextStyles->Add();
    fi->SetFontName(u"Arial");
    fi->SetSize(10);
    fi->SetStyleName(d.Name);
    fi->SetStyle(d.Style);
    // A window-text entry makes no call, so the new item keeps the colour it was created with.
    if (d.Color != clWindowText) fi->SetColor(d.Color);
    if (d.Jump) {
      fi->SetJump(true);
      // The cursor is the sheet's current one, not the constant crJump, so a reset after
      // SetJumpCursor gives the two jump styles the changed cursor. Later changes of the sheet's
      // cursor are not carried over by this method.
      fi->SetJumpCursor(FJumpCursor);
    }
  }
}

void TRVStyle::ResetParaStyles() {
  FParaStyles->Clear();
  // The first style keeps the defaults of a new item and becomes index 0; the centred one becomes
  // index 1.
  FParaStyles->Add();
  TParaInfo* centered = FParaStyles->Add();
  centered->SetStyleName(u"Centered");
  centered->SetAlignment(rvaCenter);
}

// Looks for a style that agrees in the full set of font properties, starting from index 0, so a
// style that differs in a single listed property is no match. FindParaStyle does the same with the
// paragraph properties.
Integer TRVStyle::FindTextStyle(const TFontInfo* TextStyle) {
  return FTextStyles->FindSuchStyleEx(0, TextStyle, RVAllFontInfoProperties);
}

Integer TRVStyle::FindParaStyle(const TParaInfo* ParaStyle) {
  return FParaStyles->FindSuchStyleEx(0, ParaStyle, RVAllParaInfoProperties);
}

Integer TRVStyle::AddTextStyle() { return FTextStyles->Add()->Index(); }

void TRVStyle::DeleteTextStyle(Integer Index) {
  // The collection answers a bad index with its error style, which is not in the collection
  // and must not be freed; such an index is refused instead.
  if (Index < 0 || Index >= FTextStyles->Count())
    throw EListError(Format(RTLConsts::SListIndexError, {Index}));
  FTextStyles->Delete(Index);
}

// Copies the contents into the sheet's own collection; Value stays with the caller and the sheet's
// collection object keeps its address. Assigning the collection to itself is skipped, since an
// Assign that clears its target first would lose the items it is about to copy. The paragraph and
// list setters follow the same rule.
void TRVStyle::SetTextStyles(TFontInfos* Value) {
  if (Value != FTextStyles.get()) FTextStyles->Assign(Value);
}

void TRVStyle::SetParaStyles(TParaInfos* Value) {
  if (Value != FParaStyles.get()) FParaStyles->Assign(Value);
}

void TRVStyle::SetListStyles(TRVListInfos* Value) {
  if (Value != FListStyles.get()) FListStyles->Assign(Value);
}

// Follows the main sheets to the last one and answers with its collection: for A whose main sheet
// is B, whose main sheet is C, the result is C's. Callers that change the result may therefore be
// changing another sheet's templates.
TRVStyleTemplateCollection* TRVStyle::StyleTemplates() const {
  const TRVStyle* sheet = this;
  // The loop ends early at a sheet without a main sheet. If a main sheet is still set after 64
  // steps, the chain is a loop or too long, and the next line falls back on this sheet's own
  // collection.
  for (int i = 0; i < MaxMainStyleChain && sheet->FMainRVStyle; ++i) sheet = sheet->FMainRVStyle;
  if (sheet->FMainRVStyle) return FStyleTemplates.get();  // a loop of main sheets: none is the main one
  return sheet->FStyleTemplates.get();
}

void TRVStyle::SetStyleTemplates(TRVStyleTemplateCollection* Value) {
  // A sheet that borrows its templates refuses new ones, because they would land in its own
  // collection, which StyleTemplates() does not show while a main sheet is set. The test comes
  // before the comparison, so even assigning the own collection raises the error.
  if (FMainRVStyle) RaiseVazeVedaError(TRVErrorMessage::rverrStyleTemplatesMainRVStyle);
  if (Value != FStyleTemplates.get()) FStyleTemplates->Assign(Value);
}

// A sheet cannot be its own main sheet; such a request clears the link. Longer loops, such as A to
// B and back to A, are accepted here and dealt with in StyleTemplates().
void TRVStyle::SetMainRVStyle(TRVStyle* Value) {
  if (Value == this) Value = nullptr;
  if (Value == FMainRVStyle) return;
  // Free notices go both ways: an old main sheet that has this sheet as its own main sheet still
  // needs to hear of this sheet's end, so the notice stays.
  if (FMainRVStyle && FMainRVStyle->FMainRVStyle != this) FMainRVStyle->RemoveFreeNotification(this);
  FMainRVStyle = Value;
  // Without this notice FMainRVStyle would dangle once the main sheet is destroyed; Notification
  // clears it on opRemove.
  if (FMainRVStyle) FMainRVStyle->FreeNotification(this);
}

void TRVStyle::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // FListStyles is null until the constructor has made it and again once the destructor has reset
  // it, so a removal reported at such a time must not reach through it. List levels may refer to
  // image lists, which are components with a life of their own.
  if (FListStyles) FListStyles->RemoveImageListReferences(AComponent);
  // The field is cleared directly, not through SetMainRVStyle, because the component is already
  // being removed and needs no call to drop its notice.
  if (AComponent == FMainRVStyle) FMainRVStyle = nullptr;
}

void TRVStyle::Loaded() {
  TComponent::Loaded();
  // References can be settled only when the whole sheet has been read. The call goes to the
  // collection found through the chain, which belongs to the main sheet when one is set.
  StyleTemplates()->UpdateReferences();
}

// Brings the record of modified properties in each style into line with the templates it names by
// id. The templates are resolved once, so a sheet with a main sheet is compared with the main
// sheet's templates.
void TRVStyle::UpdateModifiedProperties() {
  TRVStyleTemplateCollection* templates = StyleTemplates();
  for (Integer i = 0; i < FParaStyles->Count(); ++i) {
    TParaInfo* p = FParaStyles->GetItem(i);
    TRVStyleTemplate::UpdateModifiedParaStyleProperties(templates->FindItemById(p->StyleTemplateId()), p);
  }
  for (Integer i = 0; i < FTextStyles->Count(); ++i) {
    TFontInfo* t = FTextStyles->GetItem(i);
    // A text style is judged against two templates, its own and the one of the paragraph style it
    // goes with, because either may supply a property's value.
    TRVStyleTemplate::UpdateModifiedTextStyleProperties(templates->FindItemById(t->StyleTemplateId()), t,
                                                        templates->FindItemById(t->ParaStyleTemplateId()));
  }
}

void TRVStyle::SetTextEngine(TRVTextEngine Value) {
  if (Value == FTextEngine) return;
  FTextEngine = Value;
  // The old interface must go first, since CreateGraphicInterface does nothing while one exists. A
  // pointer taken earlier from GraphicInterface() is invalid after this call, so callers should
  // fetch it anew and not keep it across a change of engine.
  FGraphicInterface.reset();
  CreateGraphicInterface();
}

void TRVStyle::CreateGraphicInterface() {
  if (!FGraphicInterface) FGraphicInterface.reset(CreateInterfaceFor(FTextEngine));
}

// Gives a new GDI interface whatever the text engine is; it is not stored in the sheet, and the
// caller owns it.
TRVGraphicInterface* TRVStyle::CreateSystemGraphicInterface() { return new TRVWinGraphicInterface(); }

// The picture is loaded from the resource at the first request and kept, so this const method does
// fill FInvalidPicture. The returned object belongs to the sheet and lasts until
// SetInvalidPicture(nullptr) or the sheet's end.
TPicture* TRVStyle::InvalidPicture() const {
  if (!FInvalidPicture) {
    // Built in a local first and moved into the field as the last step: if the bitmap cannot be
    // loaded and an exception is thrown, the field stays empty and the next call tries again.
    auto pic = std::make_unique<TPicture>();
    std::unique_ptr<TBitmap> bmp(LoadBitmapResource(u"RV_BAD_PICTURE"));
    pic->SetGraphic(bmp.get());
    FInvalidPicture = std::move(pic);
  }
  return FInvalidPicture.get();
}

void TRVStyle::SetInvalidPicture(TPicture* Value) {
  if (!Value) {
    // A null value drops the picture in use, and the next InvalidPicture() call loads the built-in
    // one again.
    FInvalidPicture.reset();
    return;
  }
  if (Value == FInvalidPicture.get()) return;
  if (!FInvalidPicture) FInvalidPicture = std::make_unique<TPicture>();
  FInvalidPicture->Assign(static_cast<const TPicture*>(Value));
}

void TRVStyle::ConvertStylesToDifferentUnits(TRVStyleUnits NewUnits) {
  // The old unit is read once and handed to each collection with the new one. This method converts
  // the stored lengths only and does not itself record NewUnits as the sheet's unit; converting
  // twice from the same old unit would scale the lengths twice.
  const TRVStyleUnits old = GetUnits();
  // The sheet's own default tab converts directly, not through whole twips as the styles do.
  FDefTabWidth = GetAsDifferentUnits(FDefTabWidth, NewUnits);
  // The error styles that bad indexes answer with, once made, keep lengths in the sheet's units too.
  if (FTextStyles->InvalidItemMade()) FTextStyles->InvalidItem()->ConvertToDifferentUnits(this, old, NewUnits);
  FParaStyles->ConvertErrorStyleToDifferentUnits(this, old, NewUnits);
  FTextStyles->ConvertToDifferentUnits(this, old, NewUnits);
  FParaStyles->ConvertToDifferentUnits(this, old, NewUnits);
  FListStyles->ConvertToDifferentUnits(this, old, NewUnits);
  // The sheet's own templates are converted, not those found through StyleTemplates(): a main
  // sheet keeps its lengths in its own unit and converts them itself.
  FStyleTemplates->ConvertToDifferentUnits(this, old, NewUnits);
}

// Finds the stop that follows X on a line of paragraph ParaNo. It takes the first of these that
// lies beyond X: a tab of the paragraph, the indent acting as a left stop, or a multiple of the
// default tab width. Position, Leader and Align are set on every path; Leader stays empty unless a
// tab of the paragraph is chosen.
void TRVStyle::GetNextTab(Integer ParaNo, Integer X, const TRVScreenAndDevice& sad, Integer& Position,
                          TRVUnicodeString& Leader, TRVTabAlign& Align, TRVBiDiMode DefBiDiMode, Integer LeftIndent,
                          Integer RightIndent, Integer LeftMargin) const {
  Leader.clear();
  const TParaInfo* para = FParaStyles->GetItem(ParaNo);
  const TRVBiDiMode bidi = DefBiDiMode == rvbdUnspecified ? para->BiDiMode() : DefBiDiMode;
  const bool rtl = bidi == rvbdRightToLeft;
  // In 64 bits and held within 32 at the end: tab positions, indents and a default tab width
  // from a damaged file must not wrap a stop around to before X.
  const auto held = [](Int64 v) { return static_cast<Integer>(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); };
  // The inverse of the shift made to x below, so the search can work in one direction for both.
  // With LeftMargin 0, LeftIndent 10, RightIndent 30 and X 25, x becomes 45; a stop at 60 comes
  // back as 10 + 60 - 30 = 40, which is 15 beyond X just as 60 is 15 beyond 45.
  const auto fromRTL = [&](Int64 pos) { return rtl ? Int64(LeftIndent) + pos - RightIndent : pos; };
  Int64 D, x = X;
  // D is the indent on the side where reading starts: the left one for left-to-right text, the
  // right one otherwise. Both D and x are then measured from the margin, as the tab positions are.
  if (!rtl) {
    D = LeftIndent;
    x -= LeftMargin;
  } else {
    D = RightIndent;
    x = x + RightIndent - LeftMargin - LeftIndent;
  }
  const TRVTabInfos* tabs = para->Tabs();
  // The first stop beyond x wins, so the tabs have to be in ascending order of position.
  for (Integer i = 0; i < tabs->Count(); ++i) {
    const TRVTabInfo* tab = tabs->GetItem(i);
    const Int64 P = GetAsDevicePixelsX(tab->Position(), sad, 0);
    // With an indent of 20, a stop at 50 and x = 5, the answer is 20. With a stop at 15 the indent
    // does not come first, and the next test answers 15.
    if (x < D && D < P) {
      // The indent comes before this stop and acts as one.
      Position = held(fromRTL(Int64(LeftMargin) + D));
      Align = rvtaLeft;
      return;
    }
    if (x < P) {
      Position = held(fromRTL(Int64(LeftMargin) + P));
      Align = tab->Align();
      Leader = tab->Leader();
      return;
    }
  }
  Align = rvtaLeft;
  const Int64 lastP = tabs->Count() > 0 ? GetAsDevicePixelsX(tabs->GetItem(tabs->Count() - 1)->Position(), sad, 0) : 0;
  if (x >= D || (tabs->Count() > 0 && lastP >= D)) {
    // At least 1, because the width is used as a divisor and a zero or tiny default tab can round
    // to 0 pixels.
    const Int64 E = std::max(1, GetAsDevicePixelsX(FDefTabWidth, sad, 0));
    // Rounds up to the next multiple, strictly beyond x: with E = 48, x = 50 gives 48 * (98 / 48)
    // = 96, and x = 48 gives 48 * (96 / 48) = 96, not 48. A tab character thus moves forward even
    // when it starts exactly on a stop.
    Position = held(fromRTL(Int64(LeftMargin) + E * ((x + E) / E)));
    return;
  }
  // Reached when x is still before the indent and no tab lies beyond x; the indent itself is then
  // the stop.
  Position = held(fromRTL(Int64(LeftMargin) + D));
}

// ---------------------------------------------------------------------------------------------

RV_IMPLEMENT_CLASS(TRVGraphicInterfaceFactory, TObject)

TRVGraphicInterface* TRVGraphicInterfaceFactory::CreateTextGraphicInterface() const {
  // Uses the factory's own TextEngine, which is separate from the engine of any sheet. The caller
  // owns the result.
  return CreateInterfaceFor(TextEngine);
}

namespace {
// Made when the program starts and freed when it ends.
std::unique_ptr<TRVGraphicInterfaceFactory> GFactory;
}  // namespace

// Null before RVCreateGraphicInterfaceFactory and after RVFreeGraphicInterfaceFactory. The factory
// stays owned here and must not be deleted by callers.
TRVGraphicInterfaceFactory* RVGraphicInterfaceFactory() { return GFactory.get(); }

void RVCreateGraphicInterfaceFactory() {
  // A repeated call keeps the existing factory together with its settings.
  if (!GFactory) GFactory = std::make_unique<TRVGraphicInterfaceFactory>();
}

void RVFreeGraphicInterfaceFactory() { GFactory.reset(); }

// ---- applying styles and drawing styled text --------------------------------------------------

void TRVStyle::ApplyStyle(TCanvas* Canvas, Integer StyleNo, TRVBiDiMode DefBiDiMode, bool CanUseCustomPPI,
                          bool CanUseFontQuality, const TRVExtraFontInfo* ExtraFontInfo, bool IgnoreSubSuperScript,
                          bool ToFormatCanvas, bool UseVerticalFont, const TRVScreenAndDevice* PSaD,
                          Integer PixelsPerInch) {
  // A handler of OnApplyStyle that clears DoDefault has set up the canvas itself; the style is
  // then not applied, and OnAfterApplyStyle, meant for touching up the standard result, is not
  // raised.
  bool DoDefault = true;
  if (OnApplyStyle) OnApplyStyle(this, Canvas, StyleNo, PSaD, DoDefault);
  if (DoDefault) {
    FTextStyles->GetItem(StyleNo)->Apply(Canvas, DefBiDiMode, CanUseCustomPPI, CanUseFontQuality, ExtraFontInfo,
                                         IgnoreSubSuperScript, ToFormatCanvas, UseVerticalFont, PSaD, this,
                                         PixelsPerInch);
    if (OnAfterApplyStyle) OnAfterApplyStyle(this, Canvas, StyleNo);
  } else if (ToFormatCanvas && Canvas) {
    // The handler chose a screen font: the formatting canvas measures it at its own scale.
    Canvas->Font()->SetHeight(Canvas->Font()->GetHeight() * RVFormatCanvasFactor);
  }
}

void TRVStyle::ApplyStyleColor(TCanvas* Canvas, Integer StyleNo, TRVTextDrawStates DrawState, bool Printing,
                               TRVColorMode ColorMode, TControl* AControl) {
  bool DoDefault = true;
  // One event serves the three colour methods, and the set of parts tells the handler what is
  // wanted: both here, the background alone in ApplyStyleBackColor, the text alone in
  // ApplyStyleTextColor. Clearing DoDefault skips the style's own colouring for those parts only.
  if (OnApplyStyleColor) OnApplyStyleColor(this, Canvas, StyleNo, DrawState, TRVColoredParts{rvcpBack, rvcpText}, DoDefault);
  if (DoDefault) FTextStyles->GetItem(StyleNo)->ApplyColor(Canvas, this, DrawState, Printing, ColorMode, AControl);
}

void TRVStyle::ApplyStyleBackColor(TCanvas* Canvas, Integer StyleNo, TRVTextDrawStates DrawState, bool Printing,
                                   TRVColorMode ColorMode, TControl* AControl) {
  bool DoDefault = true;
  if (OnApplyStyleColor) OnApplyStyleColor(this, Canvas, StyleNo, DrawState, TRVColoredParts{rvcpBack}, DoDefault);
  if (DoDefault) FTextStyles->GetItem(StyleNo)->ApplyBackColor(Canvas, this, DrawState, Printing, ColorMode, AControl);
}

void TRVStyle::ApplyStyleTextColor(TCanvas* Canvas, Integer StyleNo, TRVTextDrawStates DrawState, bool Printing,
                                   TRVColorMode ColorMode, TControl* AControl) {
  bool DoDefault = true;
  if (OnApplyStyleColor) OnApplyStyleColor(this, Canvas, StyleNo, DrawState, TRVColoredParts{rvcpText}, DoDefault);
  if (DoDefault) FTextStyles->GetItem(StyleNo)->ApplyTextColor(Canvas, this, DrawState, Printing, ColorMode, AControl);
}

void TRVStyle::DrawStyleText(const UnicodeString& s, TCanvas* Canvas, Integer AItemNo, Integer AOffsetInItem,
                             Integer StyleNo, TPersistent* ARVData, Integer SpaceAtLeft, Integer Left, Integer Top,
                             Integer Width, Integer Height, Integer BaseLine, Integer TextWidth, Integer SpaceCount,
                             TRVTextDrawStates DrawState, bool Printing, bool PreviewCorrection, bool ForMetafile,
                             TRVColorMode ColorMode, TRVBiDiMode DefBiDiMode, TCanvas* RefCanvas,
                             Integer LeftNoExpIndex, Integer RightNoExpIndex, const TRVScreenAndDevice* PSaD,
                             TControl* AControl) {
  bool DoDefault = true;
  // These three fields tell an OnDrawStyleText handler which item is being drawn, so they are set
  // before the event. They keep their values afterwards and mean something only while an event of
  // the drawing methods runs.
  ItemNo = AItemNo;
  OffsetInItem = AOffsetInItem;
  RVData = ARVData;
  if (OnDrawStyleText)
    OnDrawStyleText(this, s, Canvas, StyleNo, SpaceAtLeft, Left, Top, Width, Height, BaseLine, TextWidth, SpaceCount,
                    DrawState, Printing, PreviewCorrection, ForMetafile, ColorMode, DefBiDiMode, RefCanvas,
                    LeftNoExpIndex, RightNoExpIndex, PSaD, DoDefault);
  if (DoDefault)
    FTextStyles->GetItem(StyleNo)->Draw(s, Canvas, StyleNo, SpaceAtLeft, Left, Top, Width, Height, BaseLine,
                                        TextWidth, SpaceCount, this, DrawState, Printing, PreviewCorrection,
                                        ForMetafile, ColorMode, DefBiDiMode, RefCanvas, GraphicInterface(),
                                        LeftNoExpIndex, RightNoExpIndex, PSaD, AControl);
}

// Draws the selected part of a text by clipping: the clip region is narrowed to the range from
// Index1 to Index2, then the whole string is drawn in its selected state. Shaping, kerning and
// justification therefore match the unselected drawing, which would not be so if the substring
// were drawn alone.
void TRVStyle::DrawSelectedStyleText(const UnicodeString& s, TCanvas* Canvas, Integer AItemNo, Integer AOffsetInItem,
                                     Integer StyleNo, TPersistent* ARVData, Integer SpaceAtLeft, Integer Left,
                                     Integer Top, Integer Width, Integer Height, Integer BaseLine, Integer TextWidth,
                                     Integer SpaceCount, TRVTextDrawStates DrawState, bool Printing,
                                     bool PreviewCorrection, bool ForMetafile, TRVColorMode ColorMode,
                                     TRVBiDiMode DefBiDiMode, TCanvas* RefCanvas, Integer Index1, Integer Index2,
                                     Integer LeftNoExpIndex, Integer RightNoExpIndex, const TRVScreenAndDevice* PSaD,
                                     TControl* AControl) {
  TRVGraphicInterface* gi = GraphicInterface();
  if (!Canvas || !gi) return;
  // A reference canvas that is the drawing canvas itself needs no scaled measuring, so it is
  // treated as absent from here on, also in the call of DrawStyleText.
  if (RefCanvas == Canvas) RefCanvas = nullptr;
  TFontInfo* style = FTextStyles->GetItem(StyleNo);
  // Either a direction given by the caller or one set in the style turns on bidirectional
  // handling.
  bool bidi = DefBiDiMode != rvbdUnspecified || style->BiDiMode() != rvbdUnspecified;
  auto* str = const_cast<PWideChar>(s.data());
  Integer len = static_cast<Integer>(s.size());
  NativeUInt saved = 0;
  // The region must be saved before ApplyTextRangeRegion narrows it. Each way out below restores
  // it exactly once, so later drawing is not cut to the selection.
  gi->GetClipRgn(Canvas, saved);
  try {
    bool applied;
    if (RefCanvas) {
      // The reference canvas measures at RVFormatCanvasFactor times the scale, so all lengths and
      // coordinates are multiplied by the same factor while the canvas transform is scaled to
      // match. The width left for spaces follows suit: Width 100, SpaceAtLeft 10 and TextWidth 70
      // leave 20, passed as 20 * f.
      Integer f = RVFormatCanvasFactor;
      TRVCanvasStoreTransformParams transform;
      gi->ScaleCanvasTransform(Canvas, transform, f);
      TRVCanvasStoreFontParams fontState;
      gi->CopyCanvasFont(Canvas, RefCanvas, fontState);
      try {
        // Index1 and Index2 count from 1 and the interface counts from 0, so 3 and 5 are passed as
        // 2 and 4.
        applied = gi->ApplyTextRangeRegion(Canvas, RefCanvas, str, len, SpaceCount,
                                           (Width - SpaceAtLeft - TextWidth) * f, bidi, style->IsSymbolCharset(),
                                           Index1 - 1, Index2 - 1, Left * f, (Left + SpaceAtLeft) * f, Top * f,
                                           (Top + Height) * f, LeftNoExpIndex, RightNoExpIndex);
      } catch (...) {
        // Undone in reverse order of setting up: font first, then transform. Both must be back
        // before the text is drawn, since DrawStyleText gets unscaled coordinates, and before the
        // exception reaches the outer handler, which restores only the clip region.
        gi->FinalizeCopyCanvasFont(Canvas, RefCanvas, fontState);
        gi->RestoreCanvasTransform(Canvas, transform);
        throw;
      }
      gi->FinalizeCopyCanvasFont(Canvas, RefCanvas, fontState);
      gi->RestoreCanvasTransform(Canvas, transform);
    } else {
      // The text is measured again on the target canvas, and the new width replaces the caller's
      // both for the range below and for DrawStyleText, so that the clipped range and the drawn
      // text agree.
      if (PreviewCorrection) TextWidth = gi->TextSize(Canvas, str, len, bidi, style->IsSymbolCharset()).cx;
      applied = gi->ApplyTextRangeRegion(Canvas, Canvas, str, len, SpaceCount, Width - SpaceAtLeft - TextWidth, bidi,
                                         style->IsSymbolCharset(), Index1 - 1, Index2 - 1, Left, Left + SpaceAtLeft,
                                         Top, Top + Height, LeftNoExpIndex, RightNoExpIndex);
    }
    // When no region could be applied nothing is drawn; going on would paint the whole string as
    // selected.
    if (applied)
      DrawStyleText(s, Canvas, AItemNo, AOffsetInItem, StyleNo, ARVData, SpaceAtLeft, Left, Top, Width, Height,
                    BaseLine, TextWidth, SpaceCount, DrawState + rvtsSelected, Printing, PreviewCorrection,
                    ForMetafile, ColorMode, DefBiDiMode, RefCanvas, LeftNoExpIndex, RightNoExpIndex, nullptr, AControl);
  } catch (...) {
    gi->RestoreClipRgn(Canvas, saved);
    throw;
  }
  gi->RestoreClipRgn(Canvas, saved);
}

void TRVStyle::DrawTextBack(TCanvas* Canvas, Integer AItemNo, Integer StyleNo, TPersistent* ARVData, Integer Left,
                            Integer Top, Integer Width, Integer Height, TRVTextDrawStates DrawState, bool Printing,
                            TRVColorMode ColorMode, TControl* AControl) {
  bool DoDefault = true;
  ItemNo = AItemNo;
  RVData = ARVData;
  if (OnDrawTextBack) OnDrawTextBack(this, Canvas, StyleNo, Left, Top, Width, Height, DrawState, DoDefault);
  // Simple backgrounds are the text's own: a handler cannot take them away.
  if (!DoDefault && TextBackgroundKind() != rvtbkSimple) return;
  // Sets the brush that the next line examines, so the order is fixed. A clear brush means the
  // style has no background here and the fill is left out.
  ApplyStyleBackColor(Canvas, StyleNo, DrawState, Printing, ColorMode, AControl);
  if (Canvas->Brush()->GetStyle() != bsClear && GraphicInterface())
    GraphicInterface()->FillRect(Canvas, TRect(Left, Top, Left + Width, Top + Height));
}

void TRVStyle::DrawCheckpoint(TCanvas* Canvas, Integer X, Integer Y, Integer AreaLeft, Integer Width,
                              TPersistent* ARVData, Integer AItemNo, Integer XShift, bool RaiseEvent,
                              TControl* Control) {
  TRVGraphicInterface* gi = GraphicInterface();
  if (!Canvas || !gi) return;
  bool DoDefault = true;
  RVData = ARVData;
  ItemNo = AItemNo;
  // Raised before InitDrawing, so a handler works on the canvas itself and not while the interface
  // holds it.
  if (OnDrawCheckpoint) OnDrawCheckpoint(this, Canvas, X, Y, AItemNo, XShift, RaiseEvent, Control, DoDefault);
  Pointer dc = gi->InitDrawing(Canvas);
  if (DoDefault) {
    TColor c = RaiseEvent ? CheckpointEvColor() : CheckpointColor();
    gi->SetBrush(dc, clNone, 255);
    // An item number of -1 means there is no item to mark: only the dotted line is drawn.
    // Otherwise a small circle is added around the point, for X = 10 and Y = 20 within the box
    // from (8, 18) to (12, 22).
    if (AItemNo != -1) {
      gi->SetPen(dc, c, 1, psSolid);
      gi->Ellipse(dc, X - 2, Y - 2, X + 2, Y + 2);
    }
    gi->SetPen(dc, c, 1, psDot);
    gi->Line(dc, AreaLeft - XShift, Y, AreaLeft + Width - XShift, Y);
  }
  // The pen and brush are put back to plain values whether or not the handler did the drawing, so
  // the dotted pen does not leak into what is drawn next.
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Brush()->SetStyle(bsClear);
  gi->DoneDrawing(dc);
}

void TRVStyle::DrawPageBreak(TCanvas* Canvas, Integer Y, Integer XShift, TRVPageBreakType PageBreakType,
                             TControl* Control, TPersistent* ARVData, Integer AItemNo) {
  TRVGraphicInterface* gi = GraphicInterface();
  if (!Canvas || !gi) return;
  bool DoDefault = true;
  RVData = ARVData;
  ItemNo = AItemNo;
  if (OnDrawPageBreak) OnDrawPageBreak(this, Canvas, Y, XShift, PageBreakType, Control, DoDefault);
  Pointer dc = gi->InitDrawing(Canvas);
  if (DoDefault) {
    gi->SetPen(dc, PageBreakType == rvpbPageBreak ? PageBreakColor() : SoftPageBreakColor(), 1, psSolid);
    gi->SetBrush(dc, clWindow, 255);
    // Without a document to ask, the break spans what the canvas shows.
    auto* doc = dynamic_cast<IRVDrawnDocument*>(ARVData);
    Integer docWidth = doc ? doc->GetDrawnDocumentWidth() : Canvas->GetClipRect().Right;
    // Eight pixels are kept on the right for the folded corner. A width of 600 scrolled by 20
    // gives W = 572: the line runs from -20 to 572 and the triangle's corners are (572, Y), (580,
    // Y + 8) and (572, Y + 8), so its tip meets the document's right edge at 580.
    Integer W = docWidth - XShift - 8;
    gi->Line(dc, -XShift, Y, W, Y);
    gi->Polygon(dc, {TPoint(W, Y), TPoint(W + 8, Y + 8), TPoint(W, Y + 8)});
  }
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Brush()->SetStyle(bsClear);
  gi->DoneDrawing(dc);
}

void TRVStyle::DrawParaBack(TCanvas* Canvas, Integer ParaNo, const TRect& Rect, bool Printing, TRVColorMode ColorMode,
                            bool UseOpacity, TControl* AControl) {
  bool DoDefault = true;
  if (OnDrawParaBack) OnDrawParaBack(this, Canvas, ParaNo, Rect, DoDefault);
  if (DoDefault)
    FParaStyles->GetItem(ParaNo)->Background()->Draw(Rect, Canvas, Printing, ColorMode, GraphicInterface(), UseOpacity,
                                                      AControl);
}

// The style's own colour comes first and the sheet's is the fallback. The result can still be
// clNone, which StyleHoverSensitive reads as no change of colour.
TColor TRVStyle::GetHoverColor(Integer StyleNo) const {
  TColor c = FTextStyles->GetItem(StyleNo)->HoverColor();
  return c != clNone ? c : HoverColor();
}

bool TRVStyle::StyleHoverSensitive(Integer StyleNo) {
  TFontInfo* style = FTextStyles->GetItem(StyleNo);
  // Any one visible change is enough. The hover background is compared with the normal one, as an
  // equal background would show no difference under the mouse.
  bool Sensitive = GetHoverColor(StyleNo) != clNone || style->HoverBackColor() != style->BackColor() ||
                   style->HoverUnderlineColor() != clNone || !style->HoverEffects().Empty();
  // The handler gets the computed answer and has the last word in both directions.
  if (OnStyleHoverSensitive) OnStyleHoverSensitive(this, StyleNo, Sensitive);
  return Sensitive;
}

TColor TRVStyle::GetSelectionColor(bool Focused, bool Background) const {
  if (Focused) return Background ? SelColor() : SelTextColor();
  return Background ? InactiveSelColor() : InactiveSelTextColor();
}

// ---------------------------------------------------------------------------------------------
// The sheet as CSS

namespace {

// " /* name */" for a standard style. A "*/" in the name would end the comment early and let the
// rest of the name be read as CSS, so it is broken up; a "<" could end the page's style element.
// Hyphens are kept apart: the style element of an HTML 4 page is an HTML comment, which "--"
// (and "-->") would end or break for the parsers that follow the SGML rules.
TRVAnsiString CSSStyleComment(const TCustomRVInfo* style, bool utf8, TRVCodePage codePage) {
  UnicodeString apart;
  for (Char c : StringReplace(style->StyleName(), u"*/", u"* /", TSet<TReplaceFlag>{TReplaceFlag::rfReplaceAll})) {
    // Looks at the last character already written, not at the source, so longer runs are parted as
    // well: "---" becomes "- - -" and "a--b" becomes "a- -b".
    if (c == u'-' && !apart.empty() && apart.back() == u'-') apart += u' ';
    apart += c;
  }
  const UnicodeString name = RVMakeCSSTextSafe(apart);
  const UnicodeString comment = Format(u" /* %s */", {name});
  // The comment must be in the same encoding as the rest of the sheet: UTF-8 when that option is
  // set, otherwise the given code page.
  return utf8 ? RVUnicodeToAnsiOrUTF8(comment, true) : RVUnicodeToAnsi(codePage, comment);
}

}  // namespace

// The whole sheet is built in memory before the file is touched, so a failure while generating it
// leaves an existing file alone. Any exception, from the export or from the writing, ends as false
// and its reason is lost to the caller.
bool TRVStyle::SaveCSS(const UnicodeString& FileName, TRVSaveCSSOptions AOptions) {
  try {
    TMemoryStream stream;
    SaveCSSToStream(&stream, AOptions, " ");
    WriteFileAtomically(FileName, std::string(static_cast<const char*>(stream.Memory()),
                                              static_cast<size_t>(stream.Size())));
    return true;
  } catch (...) {
    return false;
  }
}

// Each style becomes a rule named after its index, rvtsN for text and rvpsN for paragraphs, so the
// HTML that uses the sheet must be written with the same style order. Rules state only differences
// from a base where one is chosen; a null base means the style is written whole.
void TRVStyle::SaveCSSToStream(TStream* Stream, TRVSaveCSSOptions AOptions, const TRVAnsiString& Indent) {
  const bool utf8 = AOptions.Contains(rvcssUTF8), noDef = AOptions.Contains(rvcssNoDefCSSStyle),
             onlyDiff = AOptions.Contains(rvcssOnlyDifference);
  const auto line = [&](const TRVAnsiString& s) { RVWriteAnsiStrLn(Stream, s); };
  RVWriteAnsiStrLn(Stream, "/* ========== Text Styles ========== */");
  const TFontInfo* style0 = FTextStyles->GetItem(0);
  line("hr { color: " + RVGetHTMLColorStrA(style0->Color(), false) + "}");
  // Style 0 defines the page's defaults, and the other styles state only what differs from it.
  const bool style0IsDefault = style0->BackColor() == clNone && !style0->Jump() && !noDef;
  const Integer textCount = FTextStyles->Count();
  // With rvcssDefault0Style the rule of style 0 is left out, but the later styles may still be
  // written as differences from it. The page must then get those defaults from elsewhere.
  for (Integer i = AOptions.Contains(rvcssDefault0Style) ? 1 : 0; i < textCount; ++i) {
    const TFontInfo* fi = FTextStyles->GetItem(i);
    const TRVAnsiString comment = fi->Standard() ? CSSStyleComment(fi, utf8, DefCodePage()) : TRVAnsiString();
    if (i == 0 && style0IsDefault)
      line("body, table, span.rvts0" + comment);
    else if (fi->Jump())
      line(RVFormatA("a.rvts%d, span.rvts%d%s", {i, i, comment}));
    else
      line(RVFormatA("span.rvts%d%s", {i, comment}));
    // With rvcssOnlyDifference a style based on style 1 states what differs from style 1. Without
    // the option, or when the base index is out of range, it is compared with style 0 if that one
    // defines the page's defaults, and is otherwise written whole.
    const TFontInfo* base = nullptr;
    if (onlyDiff && fi->BaseStyleNo() >= 0 && fi->BaseStyleNo() < textCount)
      base = FTextStyles->GetItem(fi->BaseStyleNo());
    else if (i > 0 && style0IsDefault)
      base = style0;
    line("{");
    fi->SaveCSSToStream(Stream, base, true, utf8, fi->Jump(), Indent);
    line("}");
    if (!fi->Jump()) continue;
    // Same fallback as GetHoverColor, but usable for the base style too, so that the two effective
    // colours are compared and not the stored ones.
    const auto hoverColorOf = [&](const TFontInfo* f) { return f->HoverColor() != clNone ? f->HoverColor() : HoverColor(); };
    const TColor hover = hoverColorOf(fi);
    // Nothing would change under the mouse, so no empty hover rule is written.
    if (hover == clNone && fi->HoverBackColor() == clNone && fi->HoverEffects().Empty()) continue;
    line(RVFormatA("a.rvts%d:hover", {i}));
    line("{");
    // Only a base that is itself a link got a hover rule of its own. Against any other base the
    // hover values have to be stated in full, even when they equal the base's.
    const bool baseLink = base && base->Jump();
    // A colour of none has no CSS value: nothing is stated for it.
    if (hover != clNone && (!baseLink || hoverColorOf(base) != hover))
      line(Indent + "color: " + RVGetHTMLColorStrA(hover, false) + ";");
    const TColor hoverBack = fi->HoverBackColor();
    if (hoverBack != clNone && (!baseLink || base->HoverBackColor() != hoverBack))
      line(Indent + "background-color: " + RVGetHTMLColorStrA(hoverBack, false) + ";");
    // A difference from the base is stated in both directions: if the base underlines on hover and
    // this style does not, the decoration must be written to cancel the underline.
    const bool hoverUnderline = fi->HoverEffects().Contains(rvheUnderline);
    if ((!baseLink && hoverUnderline) || (base && base->HoverEffects().Contains(rvheUnderline) != hoverUnderline))
      line(Indent + "text-decoration: " + fi->GetCSSTextDecoration(true) + ";");
    // The underline's own colour is given as a bottom border, and only where an underline is
    // shown, be it the normal one or the hover one.
    if ((fi->Style().Contains(fsUnderline) || hoverUnderline) && fi->HoverUnderlineColor() != clNone) {
      const TRVAnsiString border = fi->GetCSSBottomBorder(true);
      if (!border.empty()) line(Indent + border + ";");
    }
    line("}");
  }
  line("/* ========== Para Styles ========== */");
  const Integer paraCount = FParaStyles->Count();
  for (Integer i = 0; i < paraCount; ++i) {
    const TParaInfo* pi = FParaStyles->GetItem(i);
    const TRVAnsiString comment =
        pi->Standard() && !pi->StyleName().empty() ? CSSStyleComment(pi, utf8, DefCodePage()) : TRVAnsiString();
    // Paragraph style 0 sets the defaults of plain paragraphs and lists, unless rvcssNoDefCSSStyle
    // asks for it to be an ordinary class, .rvps0.
    if (i == 0 && !noDef)
      line("p,ul,ol" + comment);
    else
      line(RVFormatA(".rvps%d%s", {i, comment}));
    // The choice follows that of the text styles: the valid base style with rvcssOnlyDifference,
    // else style 0 when it serves as the default, else none.
    const TParaInfo* base = nullptr;
    if (onlyDiff && pi->BaseStyleNo() >= 0 && pi->BaseStyleNo() < paraCount)
      base = FParaStyles->GetItem(pi->BaseStyleNo());
    else if (i >= 1 && !noDef)
      base = FParaStyles->GetItem(0);
    // Headings are written whole: HTML gives their elements looks of their own.
    if (pi->IsHeading(6)) base = nullptr;
    line("{");
    pi->SaveCSSToStream(Stream, base, true, AOptions.Contains(rvcssIgnoreLeftAlignment), false, rvbdUnspecified,
                        Indent);
    line("}");
  }
  // The list collection needs somewhere to gather its CSS entries; they are not used here
  // afterwards and go with the local.
  TRVHTMLListCSSList bullets;
  FListStyles->SaveCSSToStream(Stream, &bullets, AOptions, "/* ========== Lists ========== */");
}

// ---------------------------------------------------------------------------------------------
// The sheet in INI files and the registry

namespace {

// One of the sheet's own keys: an integer (an ordinal when OrdinalCount > 0, a value outside
// the enumeration reading as the default) or, with Boolean, "Yes"/"No".
struct TSheetKey {
  // Key is the name as stored. Changing one makes values saved earlier unreadable, and the setting
  // then falls back to Default.
  const char16_t* Key;
  Integer Default;
  Integer OrdinalCount;
  bool Boolean;
  // Plain function pointers over Integer, so that properties of different types fit in one table;
  // the macros below supply the casts.
  Integer (*Get)(const TRVStyle&);
  void (*Set)(TRVStyle&, Integer);
};

// Prop names the getter and, with Set in front, the setter. The integer is cast back to the
// getter's return type, so one macro serves colours, cursors, enumerations and Booleans, and a
// property without such a pair fails to compile.
#define RV_SHEET_KEY(Key, Prop, Default, OrdinalCount, Boolean)                                  \
  TSheetKey {                                                                                     \
    Key, static_cast<Integer>(Default), OrdinalCount, Boolean,                                   \
        [](const TRVStyle& s) { return static_cast<Integer>(s.Prop()); },                        \
        [](TRVStyle& s, Integer v) { s.Set##Prop(static_cast<decltype(std::declval<TRVStyle>().Prop())>(v)); } \
  }
#define RV_SHEET_INT(Key, Prop, Default) RV_SHEET_KEY(Key, Prop, Default, 0, false)
// The number of values is taken from the enumeration's own description, so adding a value there
// widens the accepted range without a change here.
#define RV_SHEET_ORD(Key, Prop, Type, Default) RV_SHEET_KEY(Key, Prop, Default, EnumInfo<Type>().Count, false)
#define RV_SHEET_BOOL(Key, Prop, Default) RV_SHEET_KEY(Key, Prop, Default, 0, true)

// In the order written.
const std::vector<TSheetKey>& SheetKeys() {
  // Built once, at the first call. Units stands first, so on loading the unit is set before
  // DefTabWidth. Several stored names are shorter than the property's, such as CurItemColor and
  // ISelColor. Published properties without a row, such as GridColor and TextEngine, are not kept
  // by INI and registry storage; a new setting needs a row here to be saved and loaded.
  static const std::vector<TSheetKey> keys = {
      RV_SHEET_ORD(u"Units", Units, TRVStyleUnits, rvstuPixels),
      RV_SHEET_INT(u"Color", Color, clWindow),
      RV_SHEET_INT(u"HoverColor", HoverColor, clNone),
      RV_SHEET_INT(u"CurItemColor", CurrentItemColor, clNone),
      RV_SHEET_INT(u"SelColor", SelColor, clHighlight),
      RV_SHEET_INT(u"SelTextColor", SelTextColor, clHighlightText),
      RV_SHEET_INT(u"ISelColor", InactiveSelColor, clHighlight),
      RV_SHEET_INT(u"ISelTextColor", InactiveSelTextColor, clHighlightText),
      RV_SHEET_INT(u"CheckpointColor", CheckpointColor, clGreen),
      RV_SHEET_INT(u"CheckpointEvColor", CheckpointEvColor, clLime),
      RV_SHEET_INT(u"PageBreakColor", PageBreakColor, clBtnShadow),
      RV_SHEET_INT(u"SoftPageBreakColor", SoftPageBreakColor, clBtnFace),
      RV_SHEET_INT(u"LiveSpellingColor", LiveSpellingColor, clRed),
      RV_SHEET_INT(u"FloatLineColor", FloatingLineColor, 0xBDA28A),
      RV_SHEET_INT(u"SpecCharColor", SpecialCharactersColor, clNone),
      RV_SHEET_INT(u"JumpCursor", JumpCursor, crJump),
      RV_SHEET_INT(u"LineSelectCursor", LineSelectCursor, crRVFlipArrow),
      RV_SHEET_BOOL(u"UseSound", UseSound, true),
      RV_SHEET_ORD(u"SelectionMode", SelectionMode, TRVSelectionMode, rvsmWord),
      RV_SHEET_ORD(u"SelectionStyle", SelectionStyle, TRVSelectionStyle, rvssItems),
      RV_SHEET_INT(u"SpacesInTab", SpacesInTab, 0),
      RV_SHEET_INT(u"DefTabWidth", DefTabWidth, 48),
      RV_SHEET_INT(u"DefUnicodeStyle", DefUnicodeStyle, -1),
      RV_SHEET_INT(u"DefCodePage", DefCodePage, 0),
      RV_SHEET_INT(u"FieldHighlightColor", FieldHighlightColor, clBtnFace),
      RV_SHEET_INT(u"DisabledFontColor", DisabledFontColor, clNone),
      RV_SHEET_ORD(u"FieldHighlightType", FieldHighlightType, TRVFieldHighlightType, rvfhCurrent),
      RV_SHEET_ORD(u"FootnoteNumbering", FootnoteNumbering, TRVSeqType, rvseqDecimal),
      RV_SHEET_ORD(u"EndnoteNumbering", EndnoteNumbering, TRVSeqType, rvseqLowerRoman),
      RV_SHEET_ORD(u"SidenoteNumbering", SidenoteNumbering, TRVSeqType, rvseqLowerAlpha),
      RV_SHEET_BOOL(u"FootnotePageReset", FootnotePageReset, true),
      RV_SHEET_ORD(u"LineWrapMode", LineWrapMode, TRVLineWrapMode, rvWrapNormal),
      RV_SHEET_ORD(u"SelectionHandles", SelectionHandleKind, TRVSelectionHandleKind, rvshkWedge),
  };
  return keys;
}

#undef RV_SHEET_BOOL
#undef RV_SHEET_ORD
#undef RV_SHEET_INT
#undef RV_SHEET_KEY

// Shared by SaveReg and LoadReg, which would miss each other's data if the names differed.
const UnicodeString RegSection = u"RVStyle";

}  // namespace

void TRVStyle::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section) {
  // The section is emptied first, or entries of a longer earlier sheet, say its styles beyond the
  // present count, would remain and be read back.
  ini->EraseSection(Section);
  for (const TSheetKey& k : SheetKeys()) {
    if (k.Boolean)
      RVIniWriteBoolean(ini, Section, k.Key, k.Default != 0, k.Get(*this) != 0);
    else
      RVIniWriteInteger(ini, Section, k.Key, k.Default, k.Get(*this));
  }
  FParaStyles->SaveToINI(ini, Section);
  FTextStyles->SaveToINI(ini, Section);
  FListStyles->SaveToINI(ini, Section);
  // Writes the templates in effect, so a sheet with a main sheet stores the main sheet's templates
  // in its section.
  StyleTemplates()->SaveToINI(ini, Section);
}

// A key that is absent gives its default, so loading resets each setting in the table and does not
// merge with the present values. An exception on the way is passed on without undoing what was
// loaded before it.
void TRVStyle::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section) {
  for (const TSheetKey& k : SheetKeys()) {
    Integer v;
    if (k.Boolean)
      v = RVIniReadBoolean(ini, Section, k.Key, k.Default != 0) ? 1 : 0;
    else if (k.OrdinalCount > 0)
      v = RVIniReadOrdinalValue(ini, Section, k.Key, k.Default, k.OrdinalCount);
    else
      v = ini->ReadInteger(Section, k.Key, k.Default);
    k.Set(*this, v);
  }
  FParaStyles->LoadFromINI(ini, Section);
  // The jump cursor is passed on as read from the section, so the loop over the keys has to run
  // before the text styles are loaded.
  FTextStyles->LoadFromINI(ini, Section, JumpCursor());
  FListStyles->LoadFromINI(ini, Section);
  // With a main sheet set, this loads into the main sheet's collection, which SaveToINI also
  // writes from.
  TRVStyleTemplateCollection* templates = StyleTemplates();
  try {
    templates->LoadFromINI(ini, Section);
  } catch (...) {
    // A failed load may leave part of the templates in the collection; their references are
    // settled all the same before the error goes on, so the sheet stays usable.
    templates->UpdateReferences();
    throw;
  }
  templates->UpdateReferences();
}

void TRVStyle::SaveINI(const UnicodeString& FileName, const UnicodeString& Section) {
  // Every key lands in memory first; the file is replaced once, as a whole, so a failure midway
  // leaves the previous file as it was.
  TMemIniFile ini(FileName);
  SaveToINI(&ini, Section);
  // The only step that writes to disk. The memory file was opened on the existing file, so its
  // other sections are written back along with the new one.
  ini.UpdateFile();
}

void TRVStyle::LoadINI(const UnicodeString& FileName, const UnicodeString& Section) {
  TMemIniFile ini(FileName);
  LoadFromINI(&ini, Section);
}

void TRVStyle::SaveReg(const UnicodeString& BaseKey) {
  TRegistryIniFile ini(BaseKey);
  // Held in memory and written once; a failure midway leaves the registry as it was.
  ini.BeginUpdate();
  SaveToINI(&ini, RegSection);
  ini.EndUpdate();
}

void TRVStyle::LoadReg(const UnicodeString& BaseKey) {
  // The key's values are read once into memory and the sheet is loaded from there: loading
  // never writes to the registry.
  TRegistryIniFile reg(BaseKey);
  // ReadSectionValues gives one "Key=Value" line for each value of the section.
  TStringList values;
  reg.ReadSectionValues(RegSection, &values);
  TMemIniFile ini(u"");
  for (Integer i = 0; i < values.Count(); ++i) {
    const UnicodeString& line = values[i];
    // Split at the first equals sign, so a value may contain more of them: "Name=a=b" gives the
    // key "Name" and the value "a=b". A line without one is passed over.
    const size_t eq = line.find(u'=');
    if (eq != UnicodeString::npos) ini.WriteString(RegSection, line.substr(0, eq), line.substr(eq + 1));
  }
  // From here on it is an ordinary INI load, so missing registry values give the same defaults as
  // missing keys in a file.
  LoadFromINI(&ini, RegSection);
}
