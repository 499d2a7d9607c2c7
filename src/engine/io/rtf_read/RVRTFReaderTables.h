// The document-wide tables that an RTF input declares at its start and that its text refers to
// by number: fonts, colours, the style sheet, the list table and the list override table. The
// reader's property records hold indices into them.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "RVRTFReaderProps.h"

class TRVRTFReaderState;

// ---------------------------------------------------------------------------------------------
// Fonts

enum TRVRTFFontFamily : Byte {
  rtf_ff_Default, rtf_ff_Roman, rtf_ff_Swiss, rtf_ff_Modern, rtf_ff_Script, rtf_ff_Decorative, rtf_ff_Symbol,
  rtf_ff_BiDi
};

class TRVRTFFont : public TObject {
  RV_DECLARE_CLASS(TRVRTFFont)
 public:
  Integer Number = 0;  // the RTF font number
  UnicodeString Name;
  TRVRTFFontFamily Family = rtf_ff_Default;
  Byte Charset = 1;    // the default charset
  // The code page of the font's text (\cpg) when the platform can read it; 0 when none was given.
  Cardinal CodePage = 0;
};

class TRVRTFFontList : public TRVList {
  RV_DECLARE_CLASS(TRVRTFFontList)
 public:
  TRVRTFFont* Get(Integer Index) const { return static_cast<TRVRTFFont*>(TList::Get(Index)); }
  void Put(Integer Index, TRVRTFFont* Value);
  TRVRTFFont* operator[](Integer Index) const { return Get(Index); }
  // Appends a font with that number.
  TRVRTFFont* Add(Integer Number);
  TRVRTFFont* GetLast() const { return Count() > 0 ? Get(Count() - 1) : nullptr; }
  // The index of the first font numbered Number; else of the first numbered Default; else 0.
  Integer GetFontIndex(Integer Number, Integer Default) const;
};

// ---------------------------------------------------------------------------------------------
// Colours

class TRVRTFColorList : public TRVIntegerList {
  RV_DECLARE_CLASS(TRVRTFColorList)
 public:
  // Appends the automatic colour clWindowText: an entry whose components are not given.
  Integer Add() { return TRVIntegerList::Add(clWindowText); }
  TColor Get(Integer Index) const { return TRVIntegerList::Get(Index); }
  TColor operator[](Integer Index) const { return Get(Index); }
};

// ---------------------------------------------------------------------------------------------
// Style sheet

enum TRVRTFStyleSheetType : Byte { rtf_sst_Char, rtf_sst_Par, rtf_sst_Sect, rtf_sst_Table };

class TRVRTFStyleSheetEntry : public TObject {
  RV_DECLARE_CLASS(TRVRTFStyleSheetEntry)
 public:
  TRVRTFStyleSheetEntry();
  ~TRVRTFStyleSheetEntry() override;
  // Takes the state's paragraph and character properties.
  void Assign(const TRVRTFReaderState& State);

  TRVRTFParaProperties& ParaProps() { return *FParaProps; }
  const TRVRTFParaProperties& ParaProps() const { return *FParaProps; }
  TRVRTFCharProperties& CharProps() { return *FCharProps; }
  const TRVRTFCharProperties& CharProps() const { return *FCharProps; }

  bool Additive = false;
  bool Hidden = false;
  // The entry gives a font size of its own (\fs), as opposed to keeping the reader's default.
  bool SizeGiven = false;
  Integer Number = 0;
  TRVRTFStyleSheetType StyleType = rtf_sst_Char;
  Integer BasedOnIndex = -1;
  Integer NextIndex = -1;
  Integer LinkIndex = -1;
  Integer FBasedOnNumber = -1;
  Integer FNextNumber = -1;
  Integer FLinkNumber = -1;
  UnicodeString Name;
  bool QuickAccess = false;

 private:
  std::unique_ptr<TRVRTFParaProperties> FParaProps;
  std::unique_ptr<TRVRTFCharProperties> FCharProps;
};

class TRVRTFStyleSheet : public TRVList {
  RV_DECLARE_CLASS(TRVRTFStyleSheet)
 public:
  TRVRTFStyleSheetEntry* Get(Integer Index) const { return static_cast<TRVRTFStyleSheetEntry*>(TList::Get(Index)); }
  void Put(Integer Index, TRVRTFStyleSheetEntry* Value);
  TRVRTFStyleSheetEntry* operator[](Integer Index) const { return Get(Index); }
  void Clear() override;
  void Delete(Integer Index) override;
  TRVRTFStyleSheetEntry* AddNew();
  TRVRTFStyleSheetEntry* GetLast() const { return Count() > 0 ? Get(Count() - 1) : nullptr; }
  // The index of the first entry numbered Number (of any kind); -1 for none or a negative number.
  // By an index of the entries' numbers: a sheet may hold thousands of styles, and each entry's
  // links and each paragraph's style are looked up.
  Integer GetEntry(Integer Number) const;
  // The same, trying first the entry that their own last lookup found.
  Integer GetCharEntry(Integer Number);
  Integer GetParaEntry(Integer Number);
  // Trims the names and turns the stored based-on, next and link numbers into indices.
  void CalculateLinks();

 private:
  Integer CachedEntry(Integer& Cache, Integer Number);
  Integer FLastParaIndex = -1;
  Integer FLastCharIndex = -1;
  // The first entry of each number among the first FNumbered entries. Only the last entry is
  // numbered while it is read (the reader numbers the entry it reads), so the index takes in
  // the entries before it, as they are passed; Put, Delete and Clear start it again.
  mutable std::unordered_map<Integer, Integer> FFirstOfNumber;
  mutable Integer FNumbered = 0;
  void ForgetNumbers() const;
};

// ---------------------------------------------------------------------------------------------
// Lists

enum TRVRTFMarkerProp97 : Byte {
  rtfmp_OldStyle, rtfmp_Legal, rtfmp_NoRestart, rtfmp_Text, rtfmp_Numbers, rtfmp_Follow, rtfmp_LeftIndent,
  rtfmp_FirstIndent, rtfmp_TabPos
};
using TRVRTFMarkerProps97 = TSet<TRVRTFMarkerProp97>;
// What follows the marker.
enum TRVRTFLevelFollow97 : Byte { rtf_lf_Tab, rtf_lf_Space, rtf_lf_None };

// One level of a list of the list table.
class TRVRTFListLevel97 : public TRVRTFCustomMarkerProperties {
  RV_DECLARE_CLASS(TRVRTFListLevel97)
 public:
  static constexpr Integer NoTabPos = -1000;

  void Reset() override;
  // Copies every field except FFontSizeDefined.
  void Assign(const TRVRTFCustomMarkerProperties& Source) override;
  // Also the list-level properties that Source defines, and FIndentsUpdated.
  void AssignDefinedProperties(const TRVRTFCustomMarkerProperties& Source) override;

  TRVRTFMarkerProps97 FDefinedProperties97;
  bool OldStyle = false;
  bool Legal = false;
  bool NoRestart = false;
  // The level text: its first character is the count of the characters that follow.
  UnicodeString Text;
  // The positions of the level numbers in Text, one byte each (again after a count).
  TRVAnsiString Numbers;
  TRVRTFLevelFollow97 Follow = rtf_lf_Tab;
  Integer LeftIndentTw = 0;
  Integer FirstIndentTw = 0;
  Integer TabPosTw = NoTabPos;
  bool FFontSizeDefined = false;
  bool FIndentsUpdated = false;
};

class TRVRTFList97 : public TRVList {
  RV_DECLARE_CLASS(TRVRTFList97)
 public:
  static constexpr Integer MaxLevelCount = 9;

  // The level; below 9 missing levels are first appended as copies of the last one, each 720
  // twips further indented. nullptr for a negative index, an index of 9 and more beyond the
  // levels, and any index of a list without levels.
  TRVRTFListLevel97* Get(Integer Index);
  TRVRTFListLevel97* Level(Integer Index) const {
    return Index >= 0 && Index < Count() ? static_cast<TRVRTFListLevel97*>(TList::Get(Index)) : nullptr;
  }
  void Put(Integer Index, TRVRTFListLevel97* Value);
  TRVRTFListLevel97* AddNew();
  TRVRTFListLevel97* GetLast() const { return Level(Count() - 1); }

  Integer Id = 0;
  Integer TemplateId = 0;
  bool Simple = false;
  TRVAnsiString Name;
};

class TRVRTFListTable97 : public TRVList {
  RV_DECLARE_CLASS(TRVRTFListTable97)
 public:
  TRVRTFList97* Get(Integer Index) const { return static_cast<TRVRTFList97*>(TList::Get(Index)); }
  void Put(Integer Index, TRVRTFList97* Value);
  TRVRTFList97* operator[](Integer Index) const { return Get(Index); }
  TRVRTFList97* AddNew();
  TRVRTFList97* GetLast() const { return Count() > 0 ? Get(Count() - 1) : nullptr; }
  // The index of the list with that Id; -1 when absent.
  Integer FindListById(Integer Id) const;
};

class TRVRTFListOverrideLevel97 : public TObject {
  RV_DECLARE_CLASS(TRVRTFListOverrideLevel97)
 public:
  // The level's own formatting, created on first use.
  TRVRTFListLevel97* ListLevel();
  const TRVRTFListLevel97* ListLevelIfAny() const { return FListLevel.get(); }

  bool UseStart = false;
  bool OverrideFormat = false;
  Integer Start = 1;
  bool Used = false;  // for the builder

 private:
  std::unique_ptr<TRVRTFListLevel97> FListLevel;
};

class TRVRTFListOverride97 : public TRVList {
  RV_DECLARE_CLASS(TRVRTFListOverride97)
 public:
  TRVRTFListOverrideLevel97* Get(Integer Index) const {
    return static_cast<TRVRTFListOverrideLevel97*>(TList::Get(Index));
  }
  void Put(Integer Index, TRVRTFListOverrideLevel97* Value);
  TRVRTFListOverrideLevel97* operator[](Integer Index) const { return Get(Index); }
  TRVRTFListOverrideLevel97* AddNew();
  TRVRTFListOverrideLevel97* GetLastLevel() const { return Count() > 0 ? Get(Count() - 1) : nullptr; }
  // Some level overrides the formatting.
  bool HasFormatOverride() const;

  Integer ListIndex = 0;  // into the list table; -1 when its \listid names no list
  Integer Number = 0;     // the \ls number
  Integer OverrideCount = 0;
};

class TRVRTFListOverrideTable97 : public TRVList {
  RV_DECLARE_CLASS(TRVRTFListOverrideTable97)
 public:
  TRVRTFListOverride97* Get(Integer Index) const { return static_cast<TRVRTFListOverride97*>(TList::Get(Index)); }
  void Put(Integer Index, TRVRTFListOverride97* Value);
  TRVRTFListOverride97* operator[](Integer Index) const { return Get(Index); }
  TRVRTFListOverride97* AddNew();
  TRVRTFListOverride97* GetLast() const { return Count() > 0 ? Get(Count() - 1) : nullptr; }
  // The index of the override with that Number; -1 when absent.
  Integer FindOverrideByNumber(Integer Number) const;
};
