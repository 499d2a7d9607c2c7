/*
 * Implements list styles: a TRVListInfos collection holds lists, each list owns a collection of
 * levels, and each level describes one marker with its indents, font, picture and numbering.
 * Levels create their font and picture only on demand, and comparison, copying and saving look at
 * the fields directly so as not to create them. The same data travels two ways, through component
 * streaming (published properties plus DefineProperties) and through INI keys built from nested
 * name templates. Equality, hashing and similarity scoring serve the search for an existing style,
 * and the hash must stay consistent with equality. List identifiers are drawn lazily, so merely
 * reading one can change a list.
 */
#include "RVListInfo.h"

#include <algorithm>
#include <functional>

#include "Classes.h"
#include "CodePage.h"
#include "ComponentStream.h"
#include "IniFiles.h"
#include "Picture.h"
#include "RVErrors.h"
#include "RVFMisc.h"
#include "RVIniValues.h"
#include "RVUni.h"
#include "SysUtils.h"

// Consulted on each run of TRVListInfo::DefineProperties; while it is true, the identifier
// property is neither written nor recognised.
bool RVNoListIDsInStreams = false;

namespace {

// GetDisplayName indexes this table with the list type itself, so the order must follow the
// enumeration, and a new type needs an entry here.
const char16_t* const ListTypeDisplayNames[] = {u"bullet",   u"pic",      u"image-list", u"1,2,3",
                                                u"a,b,c",    u"A,B,C",    u"i,ii,iii",   u"I,II,III",
                                                u"image-list counter", u"unicode bullet"};

// More levels or list styles than this in an INI section are taken for a damaged count.
constexpr Integer MaxINICount = 100000;

// Puts the word in place of the %s in fs. With fs "List%s0" and the word "LevelsCount" the key is
// "ListLevelsCount0", the number coming last.
UnicodeString KeyOf(const UnicodeString& fs, const char16_t* word) { return Format(fs, {UnicodeString(word)}); }

// The ordinal of an enumeration read from a file, or Default when it is outside the type.
template <typename E>
E EnumFromINI(Integer v, E Default) {
  // The range is tested on the integer before the cast, so a negative number or one equal to the
  // count never becomes an enumeration value.
  return v >= 0 && v < EnumInfo<E>().Count ? static_cast<E>(v) : Default;
}

// The bytes a graphic saves; false when saving fails.
bool SaveGraphicBytes(TGraphic* g, std::string& bytes) {
  // The graphic is saved to memory so that two graphics can be compared byte by byte. On failure
  // the output string is left as the caller passed it.
  try {
    TMemoryStream s;
    g->SaveToStream(&s);
    bytes = s.Bytes();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// A graphic class known to the class registry by name; nil for other names. The picture-class
// registry of the engine answers from the same registrations.
TClass GraphicClassByName(const UnicodeString& Name) {
  // The name comes from a file, so it may belong to any registered class; the InheritsFrom test
  // rejects those that are not graphics. TBitmap is accepted even when nobody has registered it.
  TClass cls = GetClass(Name);
  if (!cls && Name == u"TBitmap") cls = TBitmap::StaticClass();
  return cls && cls->InheritsFrom(TGraphic::StaticClass()) ? cls : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TRVMarkerFont

RV_IMPLEMENT_CLASS_CREATABLE(TRVMarkerFont, TFont)

RV_PUBLISHED(TRVMarkerFont,
             Prop("Charset", &TRVMarkerFont::CharsetProp, &TRVMarkerFont::SetCharsetProp)
                 .Default(DEFAULT_CHARSET)
                 .Idents(&CharsetToIdent, &IdentToCharset),
             Prop("Color", &TRVMarkerFont::GetColor, &TRVMarkerFont::SetColor)
                 .Default(clWindowText)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("Height", &TRVMarkerFont::GetHeight, &TRVMarkerFont::SetHeight).Stored(&TRVMarkerFont::StoreHeight),
             Prop("Name", &TRVMarkerFont::GetName, &TRVMarkerFont::SetName).Stored(&TRVMarkerFont::StoreName),
             Prop("Orientation", &TRVMarkerFont::GetOrientation, &TRVMarkerFont::SetOrientation).Default(0),
             Prop("Pitch", &TRVMarkerFont::GetPitch, &TRVMarkerFont::SetPitch).Default(fpDefault),
             Prop("Size", &TRVMarkerFont::GetSize, &TRVMarkerFont::SetSize).Stored(&TRVMarkerFont::StoreSize),
             Prop("Quality", &TRVMarkerFont::GetQuality, &TRVMarkerFont::SetQuality).Default(fqDefault),
             Prop("Style", &TRVMarkerFont::GetStyle, &TRVMarkerFont::SetStyle).Default(TFontStyles{}))

TRVMarkerFont::TRVMarkerFont() {
  // IsDefault repeats these two values, and FontsEqual relies on it to treat a missing font as a
  // newly made one. Change them together.
  SetName(u"Arial");
  SetSize(8);
}

bool TRVMarkerFont::IsEqual(const TFont* Font) const {
  // Pitch, orientation and quality are not compared, so fonts that differ only in those count as
  // equal. Names are compared without regard to case.
  return GetHeight() == Font->GetHeight() && GetStyle() == Font->GetStyle() && GetColor() == Font->GetColor() &&
         GetCharset() == Font->GetCharset() && SameText(GetName(), Font->GetName());
}

bool TRVMarkerFont::IsDefault() const {
  // Tests the size where IsEqual tests the height; pitch, orientation and quality are again left
  // out.
  return GetSize() == 8 && GetColor() == clWindowText && GetCharset() == DEFAULT_CHARSET && GetStyle().Empty() &&
         SameText(GetName(), u"Arial");
}

// ---------------------------------------------------------------------------------------------
// TRVListLevel

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVListLevel, TCollectionItem, TCollection*)

RV_PUBLISHED(TRVListLevel, Prop("ListType", &TRVListLevel::ListType, &TRVListLevel::SetListType).Default(rvlstBullet),
             Prop("Picture", &TRVListLevel::Picture, &TRVListLevel::SetPicture).Stored(&TRVListLevel::StorePicture),
             Prop("ImageList", &TRVListLevel::ImageList, &TRVListLevel::SetImageList)
                 .Stored(&TRVListLevel::StoreImageList),
             Prop("ImageIndex", &TRVListLevel::ImageIndex, &TRVListLevel::SetImageIndex).Default(0),
             // Both templates travel as the hexadecimal codes of DefineProperties.
             Prop("FormatString", &TRVListLevel::FormatString, &TRVListLevel::SetFormatString).Stored(false),
             Prop("FormatStringW", &TRVListLevel::FormatStringW, &TRVListLevel::SetFormatStringW).Stored(false),
             Prop("LeftIndent", &TRVListLevel::LeftIndent, &TRVListLevel::SetLeftIndent).Default(0),
             Prop("FirstIndent", &TRVListLevel::FirstIndent, &TRVListLevel::SetFirstIndent).Default(10),
             Prop("MarkerIndent", &TRVListLevel::MarkerIndent, &TRVListLevel::SetMarkerIndent).Default(0),
             Prop("MarkerAlignment", &TRVListLevel::MarkerAlignment, &TRVListLevel::SetMarkerAlignment)
                 .Default(rvmaLeft),
             Prop("Font", &TRVListLevel::Font, &TRVListLevel::SetFont).Stored(&TRVListLevel::StoreFont),
             Prop("Options", &TRVListLevel::Options, &TRVListLevel::SetOptions)
                 .Default(TRVListLevelOptions{rvloContinuous, rvloLevelReset}),
             Prop("StartFrom", &TRVListLevel::StartFrom, &TRVListLevel::SetStartFrom).Default(1))

TRVListLevel::TRVListLevel(TCollection* ACollection) : TCollectionItem(ACollection) {}

TRVListLevel::~TRVListLevel() = default;

// Creates the picture on first use, even from a const level, so a mere read leaves an empty
// TPicture behind. Code that only wants to know whether there is an image should call HasPicture.
TPicture* TRVListLevel::Picture() const {
  if (!FPicture) FPicture = std::make_unique<TPicture>();
  return FPicture.get();
}

void TRVListLevel::SetPicture(TPicture* Value) {
  // A picture without a graphic is treated like null and drops the level's own picture, which
  // keeps "no picture" to one meaning for callers.
  if (Value && Value->Graphic()) {
    // Assigning the level's own picture must change nothing, so this test comes before the copy.
    if (Value == FPicture.get()) return;
    Picture()->Assign(static_cast<const TPicture*>(Value));
    // Set after the copy, because it must act on the graphic the level now holds and not on the
    // caller's.
    FPicture->Graphic()->SetTransparent(true);
  } else {
    FPicture.reset();
  }
}

// Like Picture, this creates the object on demand and never returns null. The level keeps
// ownership of the result.
TRVMarkerFont* TRVListLevel::Font() const {
  if (!FFont) FFont = std::make_unique<TRVMarkerFont>();
  return FFont.get();
}

// Null removes the font, which FontsEqual regards as the default marker font. Otherwise the values
// are copied into the level's own object and the caller keeps Value.
void TRVListLevel::SetFont(TRVMarkerFont* Value) {
  if (!Value) {
    FFont.reset();
    return;
  }
  if (Value != FFont.get()) Font()->Assign(*Value);
}

void TRVListLevel::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TRVListLevel*>(Source);
  // A source of another class is left to the base class to handle; none of this level's fields has
  // been touched by then.
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  if (src == this) return;
  FListType = src->FListType;
  FStartFrom = src->FStartFrom;
  // Goes through the setter and not the field, so that the style sheet of this level, which may
  // differ from the source's, also asks to be told when the image list is freed.
  SetImageList(src->FImageList);
  FImageIndex = src->FImageIndex;
  FFormatString = src->FFormatString;
  FFormatStringW = src->FFormatStringW;
  FLeftIndent = src->FLeftIndent;
  FFirstIndent = src->FFirstIndent;
  FMarkerIndent = src->FMarkerIndent;
  FMarkerAlignment = src->FMarkerAlignment;
  // The fields are passed, not Picture() and Font(), because those would create empty objects in
  // the source. A null field clears the counterpart here.
  SetPicture(src->FPicture.get());
  SetFont(src->FFont.get());
  FOptions = src->FOptions;
}

UnicodeString TRVListLevel::GetDisplayName() const {
  // The order is left, marker, first indent. Type value 3 with a left indent of 48, a marker
  // indent of 24 and a first indent of 0 gives "1,2,3 48/24/0".
  return Format(u"%s %d/%d/%d", {UnicodeString(ListTypeDisplayNames[FListType]), FLeftIndent, FMarkerIndent,
                                 FFirstIndent});
}

bool TRVListLevel::HasPicture() const { return FPicture && FPicture->Graphic(); }

// The two bullet types draw text and so need a font, as do the types from decimal to upper Roman.
// The picture and image-list types do not, including the image-list counter.
bool TRVListLevel::UsesFont() const {
  return FListType == rvlstBullet || FListType == rvlstUnicodeBullet ||
         (FListType >= rvlstDecimal && FListType <= rvlstUpperRoman);
}

// A range test, so it depends on the order of the enumeration. It reaches one type group further
// than HasVariableWidth: an image-list counter counts, but its markers are not text whose width
// grows with the number.
bool TRVListLevel::HasNumbering() const { return FListType >= rvlstDecimal && FListType <= rvlstImageListCounter; }

bool TRVListLevel::HasVariableWidth() const { return FListType >= rvlstDecimal && FListType <= rvlstUpperRoman; }

bool TRVListLevel::FontsEqual(const TRVListLevel* Value) const {
  const TRVMarkerFont *a = FFont.get(), *b = Value->FFont.get();
  // A missing font and one still holding the default values are the same thing here, so calling
  // Font() on one of two equal levels does not make them differ.
  const bool aDefault = !a || a->IsDefault(), bDefault = !b || b->IsDefault();
  if (aDefault && bDefault) return true;
  // Reached when at least one font is not the default; if the other is missing, the answer is
  // false.
  return a && b && a->IsEqual(b);
}

bool TRVListLevel::PicturesEqual(const TRVListLevel* Value) const {
  TGraphic* a = FPicture ? FPicture->Graphic() : nullptr;
  TGraphic* b = Value->FPicture ? Value->FPicture->Graphic() : nullptr;
  // Two levels without a graphic are equal; a graphic on one side only makes them different.
  if (!a || !b) return !a && !b;
  if (a == b) return true;
  // Comparing sizes first avoids saving both graphics in the common case of different images.
  if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
  std::string ba, bb;
  // If either graphic cannot be saved the pictures count as different, which at worst keeps two
  // styles where one would do.
  return SaveGraphicBytes(a, ba) && SaveGraphicBytes(b, bb) && ba == bb;
}

// The start number matters only for numbered types, so two bullets with different StartFrom values
// are equal. The picture comparison stands last because it may have to save both graphics.
// TRVListInfo::MergeHash must not hash anything that this test ignores.
bool TRVListLevel::IsSimpleEqual(const TRVListLevel* Value) const {
  return FListType == Value->FListType && (!HasNumbering() || FStartFrom == Value->FStartFrom) &&
         FImageList == Value->FImageList && FImageIndex == Value->FImageIndex &&
         FFormatString == Value->FFormatString && FFormatStringW == Value->FFormatStringW &&
         FLeftIndent == Value->FLeftIndent && FFirstIndent == Value->FFirstIndent &&
         FMarkerIndent == Value->FMarkerIndent && FMarkerAlignment == Value->FMarkerAlignment && FontsEqual(Value) &&
         FOptions == Value->FOptions && PicturesEqual(Value);
}

Integer TRVListLevel::SimilarityValue(const TRVListLevel* Value) const {
  // The list type outweighs everything else: the twelve other traits give at most 1200 together,
  // against 5000 for the type, so a full match scores 6200. StartFrom counts here for unnumbered
  // levels too, unlike in IsSimpleEqual.
  Integer r = FListType == Value->FListType ? 5000 : 0;
  const bool same[] = {FStartFrom == Value->FStartFrom,       FImageList == Value->FImageList,
                       FImageIndex == Value->FImageIndex,     FFormatString == Value->FFormatString,
                       FFormatStringW == Value->FFormatStringW, FLeftIndent == Value->FLeftIndent,
                       FFirstIndent == Value->FFirstIndent,   FMarkerIndent == Value->FMarkerIndent,
                       FMarkerAlignment == Value->FMarkerAlignment, FOptions == Value->FOptions,
                       FontsEqual(Value),                     PicturesEqual(Value)};
  for (bool s : same)
    if (s) r += 100;
  return r;
}

// Climbs from the level to its collection, to the list that owns it, and to the collection of
// lists. A level or list that stands outside such a chain gives nullptr, and callers must expect
// that.
TRVListInfos* TRVListLevel::ListInfos() const {
  auto* levels = dynamic_cast<TRVListLevelCollection*>(Collection());
  auto* list = levels ? dynamic_cast<TRVListInfo*>(levels->GetOwner()) : nullptr;
  return list ? dynamic_cast<TRVListInfos*>(list->Collection()) : nullptr;
}

// Non-null while the collection of lists has a document set in FRVData. This decides how the image
// list is stored: by tag for a document, as a component reference otherwise.
TPersistent* TRVListLevel::StreamingRVData() const {
  TRVListInfos* lists = ListInfos();
  return lists ? lists->FRVData : nullptr;
}

void TRVListLevel::SetImageList(TComponent* v) {
  FImageList = v;
  // Components are not told of each other's end unless they ask; without this the level
  // would keep pointing at a freed image list.
  TRVListInfos* lists = ListInfos();
  // Outside a style sheet there is nobody to notify, so only the pointer is kept and the caller
  // must see that the image list outlives it. Null merely clears the field.
  if (auto* sheet = lists ? dynamic_cast<TComponent*>(lists->Owner()) : nullptr; v && sheet) v->FreeNotification(sheet);
}

// The opposite condition to that of the ILTag property below, so a level never stores its image
// list in both forms.
bool TRVListLevel::StoreImageList() const { return FImageList && !StreamingRVData(); }

void TRVListLevel::DefineProperties(TFiler& Filer) {
  TCollectionItem::DefineProperties(Filer);
  if (TPersistent* rvData = StreamingRVData())
    Filer.DefineProperty(
        u"ILTag",
        [this, rvData](TReader& r) {
          // The tag is read before the document is asked, so the stream moves past the value even
          // when the document cannot supply image lists.
          const Integer tag = r.ReadInteger();
          if (auto* source = dynamic_cast<IRVFImageListSource*>(rvData)) SetImageList(source->RVFImageListNeeded(tag));
        },
        [this](TWriter& w) { w.WriteInteger(static_cast<Integer>(FImageList->Tag())); }, FImageList != nullptr);
  // The two property names are easily confused: FormatStringCodeW carries FormatString, while
  // FormatStringWCode carries FormatStringW. A lone middle dot is not written, but an empty
  // FormatString is.
  Filer.DefineProperty(
      u"FormatStringCodeW", [this](TReader& r) { FFormatString = RVHexToUnicode(r.ReadAnsiString()); },
      [this](TWriter& w) { w.WriteAnsiString(RVUnicodeToHexA(FFormatString)); }, FFormatString != u"\u00B7");
  Filer.DefineProperty(
      u"FormatStringWCode", [this](TReader& r) { FFormatStringW = RVHexToUnicode(r.ReadAnsiString()); },
      [this](TWriter& w) { w.WriteAnsiString(RVUnicodeToHexA(FFormatStringW)); }, !FFormatStringW.empty());
  // The older form: 8-bit text of the system code page.
  Filer.DefineProperty(
      u"FormatStringCode",
      [this](TReader& r) { FFormatString = RVAnsiToUnicode(CP_ACP, RVHexToRawStr(r.ReadAnsiString())); }, nullptr,
      false);
}

void TRVListLevel::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  // The defaults given here must match those in LoadFromINI, because a key left out is read back
  // as the loader's default.
  RVIniWriteInteger(ini, Section, KeyOf(fs, u"ListType"), 0, FListType);
  // Written only when not 1, so that files of levels starting at 1 stay as they were.
  RVIniWriteInteger(ini, Section, KeyOf(fs, u"StartFrom"), 1, FStartFrom);
  // Only the index is kept in an INI section. The image list itself is not written, and
  // LoadFromINI leaves that field alone.
  RVIniWriteInteger(ini, Section, KeyOf(fs, u"ImageIndex"), 0, FImageIndex);
  // The default is the empty string, not the middle dot used in streams, so a middle dot is
  // written here.
  RVIniWriteUnicodeString(ini, Section, KeyOf(fs, u"FormatString"), UnicodeString(), FFormatString);
  RVIniWriteInteger(ini, Section, KeyOf(fs, u"LeftIndent"), 0, FLeftIndent);
  RVIniWriteInteger(ini, Section, KeyOf(fs, u"FirstIndent"), 10, FFirstIndent);
  RVIniWriteInteger(ini, Section, KeyOf(fs, u"MarkerIndent"), 0, FMarkerIndent);
  RVIniWriteInteger(ini, Section, KeyOf(fs, u"MarkerAlignment"), 0, FMarkerAlignment);
  if (HasPicture()) {
    TGraphic* g = FPicture->Graphic();
    // The class name is stored with the data because the loader must create an object of the right
    // class before it can read the bytes.
    ini->WriteString(Section, KeyOf(fs, u"GraphicClass"), g->ClassName());
    TMemoryStream data;
    g->SaveToStream(&data);
    const TRVAnsiString hex = RVStreamToHex(data);
    // The digits are plain ASCII, so widening them one by one is enough. At two digits a byte, a
    // 600-byte graphic takes 1200 characters and fills the pieces _0, _1 and _2.
    RVIniWriteLongString(ini, Section, KeyOf(fs, u"Picture"), UnicodeString(hex.begin(), hex.end()));
  }
  // Written even when the font holds default values, since the presence of the key is what tells
  // the loader to create a font object.
  if (FFont) ini->WriteString(Section, KeyOf(fs, u"Font"), RVMarkerFontToString(FFont.get()));
  RVIniWriteBoolean(ini, Section, KeyOf(fs, u"Continuous"), true, FOptions.Contains(rvloContinuous));
  RVIniWriteBoolean(ini, Section, KeyOf(fs, u"LevelReset"), true, FOptions.Contains(rvloLevelReset));
  if (!FFormatStringW.empty())
    ini->WriteString(Section, KeyOf(fs, u"FormatStringW"), RVUnicodeToHexW(FFormatStringW));
}

void TRVListLevel::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  // An unknown type number falls back to a bullet instead of failing the load. The plain numbers
  // below are taken as they come.
  FListType = EnumFromINI(ini->ReadInteger(Section, KeyOf(fs, u"ListType"), 0), rvlstBullet);
  FStartFrom = ini->ReadInteger(Section, KeyOf(fs, u"StartFrom"), 1);
  FImageIndex = ini->ReadInteger(Section, KeyOf(fs, u"ImageIndex"), 0);
  RVIniReadUnicodeString(ini, Section, KeyOf(fs, u"FormatString"), FFormatString, UnicodeString());
  FLeftIndent = ini->ReadInteger(Section, KeyOf(fs, u"LeftIndent"), 0);
  FFirstIndent = ini->ReadInteger(Section, KeyOf(fs, u"FirstIndent"), 10);
  FMarkerIndent = ini->ReadInteger(Section, KeyOf(fs, u"MarkerIndent"), 0);
  FMarkerAlignment = EnumFromINI(ini->ReadInteger(Section, KeyOf(fs, u"MarkerAlignment"), 0), rvmaLeft);
  // A picture that cannot be made or read leaves the level without one.
  FPicture.reset();
  if (TClass cls = GraphicClassByName(ini->ReadString(Section, KeyOf(fs, u"GraphicClass"), UnicodeString()))) {
    TObject* made = cls->Create();
    // Takes ownership at once, so the object is freed however this block ends. If the cast gives
    // null, made is still ours and is deleted on the next line.
    std::unique_ptr<TGraphic> g(dynamic_cast<TGraphic*>(made));
    if (!g) delete made;
    UnicodeString hexW;
    RVIniReadLongString(ini, Section, KeyOf(fs, u"Picture"), hexW);
    TMemoryStream data;
    // Damaged hexadecimal text is passed over quietly, and the level then has no picture.
    if (g && RVHexToStream(RVUnicodeToAnsi(CP_ACP, hexW), data)) {
      try {
        g->LoadFromStream(&data);
        Picture()->SetGraphic(g.get());
      } catch (const Exception&) {
        // Picture() may already have created an empty object when the failure came, so the field
        // is cleared again.
        FPicture.reset();
      }
    }
  }
  const UnicodeString fontKey = KeyOf(fs, u"Font");
  // Without the key any earlier font is dropped. With it, a malformed font text raises an error
  // that is not caught here, so unlike a bad picture it stops the loading.
  if (ini->ValueExists(Section, fontKey))
    RVStringToMarkerFont(ini->ReadString(Section, fontKey, UnicodeString()), Font());
  else
    FFont.reset();
  // The options are rebuilt from nothing out of these two keys, and each missing key counts as
  // set.
  FOptions = {};
  if (RVIniReadBoolean(ini, Section, KeyOf(fs, u"Continuous"), true)) FOptions.Include(rvloContinuous);
  if (RVIniReadBoolean(ini, Section, KeyOf(fs, u"LevelReset"), true)) FOptions.Include(rvloLevelReset);
  const UnicodeString hex = ini->ReadString(Section, KeyOf(fs, u"FormatStringW"), UnicodeString());
  // Each UTF-16 unit takes four digits, so 8 digits give two characters while 6 cannot be decoded
  // and raise an error. An empty value passes and clears the template.
  if (hex.size() % 4 != 0) RaiseVazeVedaError(TRVErrorMessage::rverrUnicode);
  FFormatStringW = RVHexToUnicode(RVUnicodeToAnsi(CP_ACP, hex));
}

void TRVListLevel::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                           TRVStyleUnits NewUnits) {
  // Only the three indents are converted; the marker font keeps its height.
  FLeftIndent = ARVStyle->GetAsDifferentUnitsEx(FLeftIndent, OldUnits, NewUnits);
  FFirstIndent = ARVStyle->GetAsDifferentUnitsEx(FFirstIndent, OldUnits, NewUnits);
  FMarkerIndent = ARVStyle->GetAsDifferentUnitsEx(FMarkerIndent, OldUnits, NewUnits);
}

// ---------------------------------------------------------------------------------------------
// TRVListLevelCollection

RV_IMPLEMENT_CLASS(TRVListLevelCollection, TCollection)

TRVListLevelCollection::TRVListLevelCollection(TPersistent* AOwner)
    : TCollection(TRVListLevel::StaticClass()), FOwner(AOwner) {}

// Levels are compared position by position, so the same levels in another order make a different
// collection. Two empty collections are equal.
bool TRVListLevelCollection::IsSimpleEqual(const TRVListLevelCollection* Value) const {
  if (Count() != Value->Count()) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (!GetItem(i)->IsSimpleEqual(Value->GetItem(i))) return false;
  return true;
}

void TRVListLevelCollection::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                                     TRVStyleUnits NewUnits) {
  for (Integer i = 0; i < Count(); ++i) GetItem(i)->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
}

// ---------------------------------------------------------------------------------------------
// TRVListInfo

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVListInfo, TCustomRVInfo, TCollection*)

RV_PUBLISHED(TRVListInfo, Prop("Levels", &TRVListInfo::Levels, &TRVListInfo::SetLevels),
             Prop("OneLevelPreview", &TRVListInfo::OneLevelPreview, &TRVListInfo::SetOneLevelPreview).Default(false))

TRVListInfo::TRVListInfo(TCollection* ACollection)
    : TCustomRVInfo(ACollection), FLevels(std::make_unique<TRVListLevelCollection>(this)) {
  // The level collection has just been given this list as its owner, and TRVListLevel::ListInfos
  // needs that link to climb from a level to the lists.
  FStyleName = GetDefaultStyleName();
  FLevels->PropName = u"Levels";
}

TRVListInfo::~TRVListInfo() = default;

// Zero stands for "not assigned yet", so a draw of zero is repeated. The number is kept from then
// on, which means that asking for it changes even a const list.
Integer TRVListInfo::ListID() const {
  while (FListID == 0) FListID = RVRandom(2147483647);
  return FListID;
}

void TRVListInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVListInfo*>(Source)) {
    if (src != this) {
      FLevels->Assign(src->FLevels.get());
      FOneLevelPreview = src->FOneLevelPreview;
      auto* infos = dynamic_cast<TRVListInfos*>(Collection());
      // The copy normally keeps its own identifier and takes over the source's only when its
      // collection allows that. Calling ListID() gives the source an identifier first if it had
      // none.
      if (infos && infos->FVazeVedaAllowAssignListID) FListID = src->ListID();
    }
  }
  // Runs for every source, so the properties of the base class are copied too, and a source that
  // is not a list is handled there.
  TCustomRVInfo::Assign(Source);
}

void TRVListInfo::DefineProperties(TFiler& Filer) {
  TCustomRVInfo::DefineProperties(Filer);
  if (RVNoListIDsInStreams) return;
  // Writing calls ListID(), so a list that had no identifier receives one as it is saved.
  Filer.DefineProperty(
      u"LstID", [this](TReader& r) { FListID = r.ReadInteger(); }, [this](TWriter& w) { w.WriteInteger(ListID()); },
      true);
}

bool TRVListInfo::IsSimpleEqual(const TCustomRVInfo* Value, bool IgnoreReferences, bool IgnoreID) const {
  auto* v = dynamic_cast<const TRVListInfo*>(Value);
  if (!v) return false;
  if (FOneLevelPreview != v->FOneLevelPreview || FLevels->Count() != v->FLevels->Count()) return false;
  // Asking for the identifiers assigns missing ones, so two lists that never had any will almost
  // surely differ here. Searches by content pass IgnoreID as true.
  if (!IgnoreID && ListID() != v->ListID()) return false;
  if (!FLevels->IsSimpleEqual(v->FLevels.get())) return false;
  // IgnoreReferences has no influence on the result. Names count only while RVStyleNamesMatter is
  // set.
  return !RVStyleNamesMatter || FStyleName == v->FStyleName;
}

bool TRVListInfo::IsSimpleEqualEx(const TCustomRVInfo* Value, const TRVIntegerList*) const {
  // Identifiers are compared in this form, and the list of integers is not used.
  return IsSimpleEqual(Value, true, false);
}

// Lists that IsSimpleEqual finds equal must get equal hashes. Identifier, style name, image list,
// font and picture are left out, which can only make different lists collide, so a match still has
// to be confirmed by comparison.
bool TRVListInfo::MergeHash(size_t& Hash) const {
  size_t h = RVStyleHashMix(0, FOneLevelPreview ? 1 : 0);
  h = RVStyleHashMix(h, static_cast<uint64_t>(FLevels->Count()));
  const std::hash<UnicodeString> text;
  for (Integer i = 0; i < FLevels->Count(); ++i) {
    const TRVListLevel* l = FLevels->GetItem(i);
    h = RVStyleHashMix(h, static_cast<uint64_t>(l->ListType()));
    // Zero replaces the start number of an unnumbered level because IsSimpleEqual ignores it
    // there; hashing the real value would separate equal lists.
    h = RVStyleHashMix(h, l->HasNumbering() ? static_cast<uint64_t>(l->StartFrom()) : 0);
    h = RVStyleHashMix(h, text(l->FormatString()));
    h = RVStyleHashMix(h, text(l->FormatStringW()));
    h = RVStyleHashMix(h, static_cast<uint64_t>(l->LeftIndent()));
    h = RVStyleHashMix(h, static_cast<uint64_t>(l->FirstIndent()));
    h = RVStyleHashMix(h, static_cast<uint64_t>(l->MarkerIndent()));
    h = RVStyleHashMix(h, static_cast<uint64_t>(l->MarkerAlignment()));
    h = RVStyleHashMix(h, l->Options().Bits());
    h = RVStyleHashMix(h, static_cast<uint64_t>(l->ImageIndex()));
  }
  Hash = h;
  return true;
}

Integer TRVListInfo::SimilarityValue(const TCustomRVInfo* Value) const {
  auto* v = dynamic_cast<const TRVListInfo*>(Value);
  if (!v) return 0;
  Integer r = 0;
  if (ListID() == v->ListID()) r += 50;
  if (FOneLevelPreview == v->FOneLevelPreview) r += 100;
  const Integer common = std::min(FLevels->Count(), v->FLevels->Count());
  for (Integer i = 0; i < common; ++i) r += FLevels->GetItem(i)->SimilarityValue(v->FLevels->GetItem(i));
  // Each level without a partner costs 100. Two lists with the same identifier and preview flag,
  // two identical levels and a third on one side score 50 + 100 + 2 * 6200 - 100 = 12450. With few
  // or no common levels the result can be negative.
  r -= 100 * (std::max(FLevels->Count(), v->FLevels->Count()) - common);
  return r;
}

void TRVListInfo::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                          TRVStyleUnits NewUnits) {
  FLevels->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
}

bool TRVListInfo::HasNumbering() const {
  for (Integer i = 0; i < FLevels->Count(); ++i)
    if (FLevels->GetItem(i)->HasNumbering()) return true;
  return false;
}

// True for a list without levels, while HasNumbering is false for it; a caller that needs at least
// one numbered level must ask both.
bool TRVListInfo::AllNumbered() const {
  for (Integer i = 0; i < FLevels->Count(); ++i)
    if (!FLevels->GetItem(i)->HasNumbering()) return false;
  return true;
}

bool TRVListInfo::HasVariableWidth() const {
  for (Integer i = 0; i < FLevels->Count(); ++i)
    if (FLevels->GetItem(i)->HasVariableWidth()) return true;
  return false;
}

void TRVListInfo::TakeListIdFrom(const TCustomRVInfo* Source) {
  // Copies the identifier regardless of the collection's setting that Assign obeys, drawing one
  // for the source if needed. Other kinds of style are ignored.
  if (auto* src = dynamic_cast<const TRVListInfo*>(Source)) FListID = src->ListID();
}

void TRVListInfo::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  TCustomRVInfo::SaveToINI(ini, Section, fs);
  RVIniWriteInteger(ini, Section, KeyOf(fs, u"LevelsCount"), 0, FLevels->Count());
  RVIniWriteBoolean(ini, Section, KeyOf(fs, u"OneLevelPreview"), false, FOneLevelPreview);
  // Uses the field and not ListID(), so saving does not draw an identifier; an unassigned one is
  // zero and leaves no key.
  RVIniWriteInteger(ini, Section, KeyOf(fs, u"ListId"), 0, FListID);
  // The list's template is filled with nothing and a new one is appended. From "List%s0" comes
  // "List0Lvl%s", and level 2 then stores its type under "List0LvlListType2".
  const UnicodeString levelPrefix = Format(fs, {UnicodeString()}) + u"Lvl%s";
  for (Integer j = 0; j < FLevels->Count(); ++j) FLevels->GetItem(j)->SaveToINI(ini, Section, levelPrefix + IntToStr(j));
}

void TRVListInfo::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                              const UnicodeString& DefName) {
  TCustomRVInfo::LoadFromINI(ini, Section, fs, DefName);
  FOneLevelPreview = RVIniReadBoolean(ini, Section, KeyOf(fs, u"OneLevelPreview"), false);
  FListID = ini->ReadInteger(Section, KeyOf(fs, u"ListId"), 0);
  // A negative count reads as no levels, and a huge one is cut to the limit. The levels are
  // appended to those already there, so the list should be a new one, as it is when TRVListInfos
  // loads it.
  const Integer count = std::clamp(ini->ReadInteger(Section, KeyOf(fs, u"LevelsCount"), 0), 0, MaxINICount);
  const UnicodeString levelPrefix = Format(fs, {UnicodeString()}) + u"Lvl%s";
  for (Integer j = 0; j < count; ++j) FLevels->Add()->LoadFromINI(ini, Section, levelPrefix + IntToStr(j));
}

// ---------------------------------------------------------------------------------------------
// TRVListInfos

RV_IMPLEMENT_CLASS(TRVListInfos, TCustomRVInfos)

TRVListInfos::TRVListInfos(TClass AItemClass, TPersistent* AOwner) : TCustomRVInfos(AItemClass, AOwner) {}

Integer TRVListInfos::FindSuchStyle(const TRVListInfo* Style, bool AddIfNotFound) {
  for (Integer i = 0; i < Count(); ++i)
    if (GetItem(i)->IsSimpleEqual(Style, false, true)) return i;
  if (!AddIfNotFound) return -1;
  TRVListInfo* added = Add();
  added->Assign(const_cast<TRVListInfo*>(Style));
  // Comes after Assign, so that copying the source's properties cannot undo the mark.
  if (RVMarkAddedStylesNonStandard) added->SetStandard(false);
  return added->Index();
}

Integer TRVListInfos::FindStyleWithLevels(const TRVListLevelCollection* Levels,
                                          const UnicodeString& StyleNameForAdding, bool AddIfNotFound) {
  // Only the levels are compared; the name, the preview flag and the identifier of the list found
  // may be anything. StyleNameForAdding matters only when a list is added.
  for (Integer i = 0; i < Count(); ++i)
    if (GetItem(i)->Levels()->IsSimpleEqual(Levels)) return i;
  if (!AddIfNotFound) return -1;
  TRVListInfo* added = Add();
  if (RVMarkAddedStylesNonStandard) added->SetStandard(false);
  added->SetStyleName(StyleNameForAdding);
  added->SetOneLevelPreview(true);
  added->Levels()->Assign(const_cast<TRVListLevelCollection*>(Levels));
  return added->Index();
}

// Drops the pointers to a component, typically one about to be freed. It compares addresses only
// and never calls the component.
void TRVListInfos::RemoveImageListReferences(TComponent* AComponent) {
  for (Integer i = 0; i < Count(); ++i) {
    TRVListLevelCollection* levels = GetItem(i)->Levels();
    for (Integer j = 0; j < levels->Count(); ++j)
      if (levels->GetItem(j)->ImageList() == AComponent) levels->GetItem(j)->SetImageList(nullptr);
  }
}

void TRVListInfos::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section) {
  // Written even when there are no lists, unlike the values that are skipped when they equal their
  // default.
  ini->WriteInteger(Section, u"ListCount", Count());
  for (Integer i = 0; i < Count(); ++i) GetItem(i)->SaveToINI(ini, Section, u"List%s" + IntToStr(i));
}

void TRVListInfos::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section) {
  const Integer count = std::clamp(ini->ReadInteger(Section, u"ListCount", 0), 0, MaxINICount);
  Clear();
  // Each list's level count is bounded on its own; the levels of all lists together are bounded
  // too, or many lists with huge counts would keep the loading busy for hours. A list whose
  // levels would pass that bound ends the loading with the lists read so far.
  Integer levelsLeft = MaxINICount;
  for (Integer i = 0; i < count; ++i) {
    const UnicodeString fs = u"List%s" + IntToStr(i);
    // Reads the same key with the same limits as TRVListInfo::LoadFromINI will, so the amount
    // taken from the budget is exactly the number of levels loaded. With lists of 60000 and 50000
    // levels, the first leaves 40000 and the second ends the loop before it is added.
    const Integer levels = std::clamp(ini->ReadInteger(Section, KeyOf(fs, u"LevelsCount"), 0), 0, MaxINICount);
    if (levels > levelsLeft) break;
    levelsLeft -= levels;
    // The list is added before it is read because its levels reach the style sheet through the
    // collection. If reading raises an error, the lists loaded so far and this partly read one
    // remain.
    Add()->LoadFromINI(ini, Section, fs, u"List Style");
  }
}
