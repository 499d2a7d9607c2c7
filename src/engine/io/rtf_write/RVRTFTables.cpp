/*
 * Collects the fonts, colours and style-sheet entries that an RTF export refers to by number, and
 * writes the font and colour tables of the header. A fill pass over the document and its headers
 * and footers adds each distinct font and colour once, and the position an entry gets is the
 * number that RTF words use for it. Lookups go through hash indexes kept beside the lists, and
 * give -1 for an entry that was not added. Filling therefore has to come before writing, and the
 * order of entries must not change in between.
 */
#include "RVRTFTables.h"

#include "CRVData.h"
#include "Classes.h"
#include "CodePage.h"
#include "Graphics.h"
#include "RVFontInfo.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVRTFFontTableItem, TObject)
RV_IMPLEMENT_CLASS(TRVRTFFontTable, TRVList)
RV_IMPLEMENT_CLASS(TRVRTFTables, TCustomRVRTFTables)

// ---------------------------------------------------------------------------------------------
// TRVRTFFontTable

TRVUnicodeString TRVRTFFontTable::MakeKey(const TRVUnicodeString& FontName, TFontCharset Charset) {
  // The zero between name and set keeps two keys apart unless both parts are equal.
  TRVUnicodeString key = AnsiLowerCase(FontName);
  key += char16_t(0);
  key += char16_t(Charset);
  // Names differing only in case share a key: "Arial" and "ARIAL" with charset 0 both give
  // "arial", 0, 0.
  return key;
}

void TRVRTFFontTable::Reindex() const {
  FIndex.clear();
  for (Integer i = 0; i < Count(); ++i) {
    const auto* item = static_cast<const TRVRTFFontTableItem*>(TList::Get(i));
    // emplace keeps the first entry for a key, so among duplicates the lowest position wins. Null
    // slots are skipped, yet still count towards FIndexedCount.
    if (item) FIndex.emplace(MakeKey(item->FontName, item->Charset), i);
  }
  FIndexedCount = Count();
  FIndexValid = true;
}

void TRVRTFFontTable::Put(Integer Index, TRVRTFFontTableItem* Item) {
  TObject* old = static_cast<TObject*>(TList::Get(Index));
  TList::Put(Index, Item);
  // The slot may now hold another name or charset, so the next Find rebuilds the index.
  FIndexValid = false;
  // The list owns its items; putting the same item back must not free it.
  if (old != Item) delete old;
}

Integer TRVRTFFontTable::Add(TRVRTFFontTableItem* Item) {
  // Taken before the item goes in, since afterwards the counts would differ. A stale index is left
  // alone for Find to rebuild in one go.
  const bool current = FIndexValid && FIndexedCount == Count();
  const Integer index = TList::Add(Item);
  if (current && Item) {
    FIndex.emplace(MakeKey(Item->FontName, Item->Charset), index);
    FIndexedCount = Count();
  }
  return index;
}

void TRVRTFFontTable::Clear() {
  TRVList::Clear();
  FIndex.clear();
  FIndexedCount = 0;
  // An empty index is right for an empty list, so later Add calls can extend it without a rebuild.
  FIndexValid = true;
}

void TRVRTFFontTable::Delete(Integer Index) {
  TRVList::Delete(Index);
  // Items after the deleted one move down by one, which makes their indexed positions wrong.
  FIndexValid = false;
}

Integer TRVRTFFontTable::Find(const TRVUnicodeString& FontName, TFontCharset Charset) const {
  // Comparing the counts also catches items added or removed without going through the methods
  // here that maintain the index.
  if (!FIndexValid || FIndexedCount != Count()) Reindex();
  const auto it = FIndex.find(MakeKey(FontName, Charset));
  return it == FIndex.end() ? -1 : it->second;
}

Integer TRVRTFFontTable::AddUnique(const TRVUnicodeString& FontName, TFontCharset Charset) {
  const Integer index = Find(FontName, Charset);
  if (index >= 0) return index;
  auto item = std::make_unique<TRVRTFFontTableItem>();
  item->FontName = FontName;
  item->Charset = Charset;
  return Add(item.release());
}

// ---------------------------------------------------------------------------------------------
// TRVRTFTables

TRVRTFTables::TRVRTFTables()
    : FFontTable(std::make_unique<TRVRTFFontTable>()),
      FColorList(std::make_unique<TRVColorList>()),
      FStyleSheetMap(std::make_unique<TRVIntegerList>()) {}

TRVRTFTables::~TRVRTFTables() = default;

void TRVRTFTables::ClearColors() {
  FColorList->Clear();
  FColorIndex.clear();
}

void TRVRTFTables::ClearFonts() { FFontTable->Clear(); }

void TRVRTFTables::AddColor(TColor Color) {
  const auto value = static_cast<Integer>(Color);
  // The raw value is the key, so a system colour and a plain colour that look the same get
  // separate entries; ColorToRGB is applied only on writing.
  if (Color == clNone || FColorIndex.count(value)) return;
  FColorIndex.emplace(value, FColorList->Add(value));
}

Integer TRVRTFTables::AddFontFromStyle(TCustomRVFontInfo* TextStyle) {
  return FFontTable->AddUnique(TextStyle->FontName(), TextStyle->Charset());
}

Integer TRVRTFTables::AddFontFromStyleEx(TCustomRVFontInfo* TextStyle, TRVFontInfoProperties ValidProperties,
                                         bool Root) {
  const bool nameValid = ValidProperties.Contains(rvfiFontName);
  const bool charsetValid = ValidProperties.Contains(rvfiCharset);
  // Without a name or charset of its own, a non-root style needs no font entry. A root always gets
  // one, with Arial and the default charset filling in for whichever part is not valid.
  if (!nameValid && !charsetValid && !Root) return -1;
  return FFontTable->AddUnique(nameValid ? TRVUnicodeString(TextStyle->FontName()) : TRVUnicodeString(u"Arial"),
                               charsetValid ? TextStyle->Charset() : TFontCharset(DEFAULT_CHARSET));
}

Integer TRVRTFTables::AddFont(TFont* Font) { return FFontTable->AddUnique(Font->GetName(), Font->GetCharset()); }

Integer TRVRTFTables::GetColorIndex(TColor Color) {
  const auto it = FColorIndex.find(static_cast<Integer>(Color));
  return it == FColorIndex.end() ? -1 : it->second;
}

Integer TRVRTFTables::GetFontStyleIndex(TCustomRVFontInfo* TextStyle) {
  return FFontTable->Find(TextStyle->FontName(), TextStyle->Charset());
}

Integer TRVRTFTables::GetFontIndex(TFont* Font) { return FFontTable->Find(Font->GetName(), Font->GetCharset()); }

void TRVRTFTables::ClearStyleSheetMap() { FStyleSheetMap->Clear(); }

void TRVRTFTables::AddStyleSheetMap(Integer StyleTemplateNo) { FStyleSheetMap->Add(StyleTemplateNo); }

// A template can occupy two neighbouring entries, the second being its character style. With the
// map 4, 7, 7, template 7 gives 2 for CharStyle and 1 otherwise, while 4 gives 0 either way.
Integer TRVRTFTables::GetStyleSheetIndex(Integer StyleTemplateNo, bool CharStyle) {
  const Integer index = FStyleSheetMap->IndexOf(StyleTemplateNo);
  const Integer next = index + 1;
  if (index >= 0 && CharStyle && next < FStyleSheetMap->Count() && FStyleSheetMap->Get(next) == StyleTemplateNo)
    return next;
  return index;
}

// ---------------------------------------------------------------------------------------------
// Building and writing

void RVFillRTFExportTables(TCustomRVData* RVData, TRVRTFSavingData& SavingData, TColor Color,
                           const TRVRTFHeadersFooters& HeadersFooters,
                           std::unique_ptr<TRVIntegerList>& StyleTemplateToFont) {
  TCustomRVRTFTables* tables = SavingData.RTFTables;
  TRVIntegerList* counts = SavingData.ListOverrideOffsetsList1;
  RVData->MakeFontTable(tables, SavingData.StyleToFont, StyleTemplateToFont);
  RVData->MakeRTFTables(tables, counts, true);
  for (TCustomRVData* hf : {HeadersFooters.Header, HeadersFooters.Footer, HeadersFooters.FirstPageHeader,
                            HeadersFooters.FirstPageFooter, HeadersFooters.EvenPagesHeader,
                            HeadersFooters.EvenPagesFooter})
    if (hf) hf->FillRTFTables(tables, counts);
  RVData->FillRTFTables(tables, counts);
  // The window colour is left out of the table as a background.
  if (tables && Color != clWindow) tables->AddColor(Color);
}

void RVWriteRTFFontTable(TStream& Stream, TCustomRVRTFTables* RTFTables, bool DuplicateUnicode) {
  auto* tables = dynamic_cast<TRVRTFTables*>(RTFTables);
  if (!tables) return;
  std::string s = "{\\fonttbl";
  const TRVRTFFontTable* fonts = tables->FontTable();
  for (Integer i = 0; i < fonts->Count(); ++i) {
    const TRVRTFFontTableItem* font = fonts->Get(i);
    s += "{\\f" + std::to_string(i) + "\\fnil";
    if (font->Charset != DEFAULT_CHARSET) s += "\\fcharset" + std::to_string(font->Charset);
    // The blank ends the control word before it, so the name is not read as part of that word.
    s += " " + RVMakeRTFUnicodeStr(font->FontName, CP_ACP, DuplicateUnicode) + ";}";
  }
  s += "}";
  Stream.WriteString(s);
}

void RVWriteRTFColorTable(TStream& Stream, TCustomRVRTFTables* RTFTables) {
  auto* tables = dynamic_cast<TRVRTFTables*>(RTFTables);
  if (!tables) return;
  std::string s = "{\\colortbl;";
  const TRVColorList* colors = tables->ColorList();
  // The lone semicolon above already stands for entry 0, the automatic colour, so starting at 1
  // keeps list positions equal to the numbers in the RTF.
  for (Integer i = 1; i < colors->Count(); ++i) {
    const Cardinal rgb = ColorToRGB(static_cast<TColor>(colors->Get(i)));
    // Red is in the lowest byte: 0xFF8040 gives \red64\green128\blue255.
    s += "\\red" + std::to_string(rgb & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue" +
         std::to_string((rgb >> 16) & 0xFF) + ";";
  }
  s += "}";
  Stream.WriteString(s);
}
