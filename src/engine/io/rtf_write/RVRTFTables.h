// The font, colour and style-sheet tables of one RTF export: the RTF writer's implementation of
// the tables that items and styles see through TCustomRVRTFTables (foundation, RVRTFSave), the
// building of them for a document with its headers and footers in export order, and the writing
// of the font and colour tables into the RTF header.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "RVClasses.h"
#include "RVIOServices.h"
#include "RVRTFSave.h"

class TCustomRVData;
class TStream;

// One font of the table: RTF font number i is the i-th entry.
class TRVRTFFontTableItem : public TObject {
  RV_DECLARE_CLASS(TRVRTFFontTableItem)
 public:
  TRVUnicodeString FontName;
  // 1 is the default character set (written without "\fcharset").
  TFontCharset Charset = DEFAULT_CHARSET;
};

// The font table, owning its entries. Find answers from an index by lower-cased name and
// character set, so that filling the table for a style sheet of thousands of styles stays
// linear; the index follows the table's own operations.
class TRVRTFFontTable : public TRVList {
  RV_DECLARE_CLASS(TRVRTFFontTable)
 public:
  TRVRTFFontTableItem* Get(Integer Index) const { return static_cast<TRVRTFFontTableItem*>(TList::Get(Index)); }
  // Replaces the entry at Index (the old one is freed); Item becomes the table's.
  void Put(Integer Index, TRVRTFFontTableItem* Item);
  // Appends Item, which becomes the table's; returns its index.
  Integer Add(TRVRTFFontTableItem* Item);
  void Clear() override;
  void Delete(Integer Index) override;
  // The first entry whose name equals FontName when both are lower-cased and whose character set
  // is Charset; -1 when there is none.
  Integer Find(const TRVUnicodeString& FontName, TFontCharset Charset) const;
  // Find, or a new entry at the end; its index.
  Integer AddUnique(const TRVUnicodeString& FontName, TFontCharset Charset);

 private:
  using TList::Exchange;
  using TList::Insert;
  using TList::Move;
  using TList::Sort;
  static TRVUnicodeString MakeKey(const TRVUnicodeString& FontName, TFontCharset Charset);
  void Reindex() const;
  // Lower-cased name and character set -> first index. Rebuilt when the entries changed other
  // than by appending (a count it was not built for tells of changes through the base list).
  mutable std::unordered_map<TRVUnicodeString, Integer> FIndex;
  mutable bool FIndexValid = true;
  mutable Integer FIndexedCount = 0;
};

class TRVRTFTables : public TCustomRVRTFTables {
  RV_DECLARE_CLASS(TRVRTFTables)
 public:
  TRVRTFTables();
  ~TRVRTFTables() override;

  void ClearColors() override;
  void ClearFonts() override;
  void AddColor(TColor Color) override;
  Integer AddFontFromStyle(TCustomRVFontInfo* TextStyle) override;
  // The name is "Arial" unless rvfiFontName is valid, the character set 1 unless rvfiCharset is.
  Integer AddFontFromStyleEx(TCustomRVFontInfo* TextStyle, TRVFontInfoProperties ValidProperties,
                             bool Root) override;
  Integer AddFont(TFont* Font) override;
  Integer GetColorIndex(TColor Color) override;
  Integer GetFontStyleIndex(TCustomRVFontInfo* TextStyle) override;
  Integer GetFontIndex(TFont* Font) override;
  void ClearStyleSheetMap() override;
  void AddStyleSheetMap(Integer StyleTemplateNo) override;
  // The first position holding StyleTemplateNo; with CharStyle, the next position when it holds
  // the same template (the linked character style of a paragraph-and-text template).
  Integer GetStyleSheetIndex(Integer StyleTemplateNo, bool CharStyle) override;

  TRVRTFFontTable* FontTable() const { return FFontTable.get(); }
  // The colours in table order: entry 0 stands for RTF's automatic colour.
  const TRVColorList* ColorList() const { return FColorList.get(); }
  const TRVIntegerList* StyleSheetMap() const { return FStyleSheetMap.get(); }

 private:
  std::unique_ptr<TRVRTFFontTable> FFontTable;
  std::unique_ptr<TRVColorList> FColorList;
  std::unique_ptr<TRVIntegerList> FStyleSheetMap;
  // Colour -> index in FColorList, for documents of many colours.
  std::unordered_map<Integer, Integer> FColorIndex;
};

// Fills the tables and the lists of SavingData (which the caller has created) for a complete
// export of RVData, in export order: the fonts of the style sheet (StyleTemplateToFont receives
// the template fonts when the root uses style templates), its colours with the window-text
// colour first, what the items of the six header and footer documents (any may be absent) and
// then of the document add, and the background Color last unless it is the window colour.
void RVFillRTFExportTables(TCustomRVData* RVData, TRVRTFSavingData& SavingData, TColor Color,
                           const TRVRTFHeadersFooters& HeadersFooters,
                           std::unique_ptr<TRVIntegerList>& StyleTemplateToFont);

// "{\fonttbl{\f0\fnil Arial;}...}": the font names in the system code page (with the 8-bit
// fallbacks of \u escapes when DuplicateUnicode). Nothing unless RTFTables is a TRVRTFTables.
void RVWriteRTFFontTable(TStream& Stream, TCustomRVRTFTables* RTFTables, bool DuplicateUnicode);
// "{\colortbl;\red255\green0\blue0;...}": the empty first entry is the automatic colour and
// stands for colour 0; system colours are written as their current RGB value. Nothing unless
// RTFTables is a TRVRTFTables.
void RVWriteRTFColorTable(TStream& Stream, TCustomRVRTFTables* RTFTables);
