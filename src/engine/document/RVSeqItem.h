// Numbered sequences: a label whose text is its place among the items of the same sequence name
// in document order (caption numbers), in decimal, letters or Roman numerals, optionally
// restarted and wrapped in a format string. The root document lists every sequence item of its
// tree in one sequence list, over which counting runs.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "RVLabelItem.h"
#include "RVStyle.h"  // TRVSeqType (the style sheet numbers notes with it too)

class TRVSeqList;

// A new value, above every value given before: the stamp a list of markers or of sequence items,
// and the item, take when a count gives an item that showed a text another one. A count that
// gives every item the text it had leaves them, and so does the first text of a new item: the
// edit that made it lays out its paragraph. A layout that keeps what it laid out of the documents
// inside an item (a table, of its cells) lays out again those that hold an item whose stamp
// moved since.
Int64 RVNextNumbersStamp();


// The text of Value in a sequence numbering; letters and Roman numerals give "?" below 1, an
// unknown numbering an empty text.
TRVUnicodeString RVGetSeqNumberText(Integer Value, TRVSeqType NumberType);
// The RTF and DocX switch word of a numbering ("" for decimal).
const char* RVGetSeqSwitchWord(TRVSeqType NumberType);

class TRVSeqItemInfo : public TRVLabelItemInfo {
  RV_DECLARE_CLASS(TRVSeqItemInfo)
 public:
  explicit TRVSeqItemInfo(TCustomRVData* ARVData);
  // An empty name becomes the default sequence name.
  TRVSeqItemInfo(TCustomRVData* ARVData, const TRVUnicodeString& ASeqName, TRVSeqType ANumberType,
                 Integer ATextStyleNo, Integer AStartFrom, bool AReset);

  Integer FCachedIndexInList = -1;
  Integer Counter = 0;
  // The stamp List took when a count last gave the item, shown, another text (0: none yet).
  Int64 NumbersStamp = 0;
  Integer StartFrom = 0;
  bool Reset = false;
  TRVUnicodeString SeqName;
  TRVUnicodeString FormatString;

  TRVSeqType NumberType() const { return GetNumberType(); }
  void SetNumberTypeProp(TRVSeqType Value) { SetNumberType(Value); }
  virtual TRVSeqType GetNumberType() const { return FNumberType; }
  virtual void SetNumberType(TRVSeqType Value) { FNumberType = Value; }

  // The counter ACounter as this item shows it (numbering, then the format string).
  TRVUnicodeString GetDisplayString(TRVSeqList* List, Integer ACounter);
  // Text := the display string of Counter.
  virtual void CalcDisplayString(TRVSeqList* List);
  // CalcDisplayString, and where that gives the text shown before another one, a new stamp of
  // List's for both.
  void ShowNumber(TRVSeqList* List);
  Integer GetIndexInList(TRVSeqList* List);
  // SeqName lower-cased, the form in which names are compared (kept until the name changes).
  const TRVUnicodeString& LowerName() const;

  void Assign(TPersistent* Source) override;
  bool SetExtraIntPropertyEx(Integer Prop, Integer Value) override;
  bool GetExtraIntPropertyEx(Integer Prop, Integer& Value) const override;
  bool SetExtraStrPropertyEx(Integer Prop, const TRVUnicodeString& Value) override;
  bool GetExtraStrPropertyEx(Integer Prop, TRVUnicodeString& Value) const override;
  TRVReformatType GetExtraIntPropertyReformat(Integer Prop) const override;
  TRVReformatType GetExtraStrPropertyReformat(Integer Prop) const override;

  void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo, const TRVUnicodeString& Name,
               TRVMultiDrawItemPart* Part, bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) override;
  bool ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                   Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode, TRVFReadState& ReadState,
                   bool UTF8Strings, bool& UTF8Complete, bool& AssStyleNameUsed, Integer PixelsPerInch) override;
  // The SEQ field with its switches and its result.
  TRVAnsiString GetRTFCode(TCustomRVData* ARVData, bool HiddenParent);
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  TRVAnsiString GetOOXMLFieldStart();
  void SaveOOXMLBeforeRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                          bool HiddenParent) override;
  void SaveOOXMLAfterRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                         bool HiddenParent) override;

 protected:
  TRVSeqType FNumberType = rvseqDecimal;

 private:
  mutable TRVUnicodeString FLowerNameOf, FLowerName;
};

// Ids of the sequences' extra properties.
constexpr Integer rveipcSeqStartFrom = 300, rveipcSeqReset = 301, rveipcSeqNumberType = 302;
constexpr Integer rvespcSeqName = 300, rvespcSeqFormatString = 301;

// The sequence items of a document tree in document order (not owned).
class TRVSeqList : public TList {
  RV_DECLARE_CLASS(TRVSeqList)
 public:
  TRVSeqItemInfo* Item(Integer Index) const { return static_cast<TRVSeqItemInfo*>(Get(Index)); }
  // Inserts InsertMe just after AfterMe (first for nullptr); returns the new index.
  Integer InsertAfter(TRVSeqItemInfo* InsertMe, TRVSeqItemInfo* AfterMe);
  // Recounts the items from StartFrom on: only the name of the item there, or every name. Each
  // counter depends only on the closest earlier item of its name (names compare lower-cased);
  // one pass, with the last counter of each name at hand.
  void RecalcCounters(Integer StartFrom, TRVStyle* ARVStyle, bool ForAllNames);
  void RecalcDisplayStrings(TRVStyle* ARVStyle);
  // Takes out, in one pass, every item for which Remove answers true; returns the index the
  // first of them had, -1 when none.
  Integer RemoveItems(const std::function<bool(TRVSeqItemInfo*)>& Remove);
  void Delete(Integer Index) override;
  void Clear() override;
  // While locked, recounts are only noted; the last unlock recounts once, from the first item
  // a recount was asked for and only the names asked for (the items before keep their texts, and
  // with them the sizes their lines were laid out with).
  void LockRecalc();
  void UnlockRecalc(TRVStyle* ARVStyle);
  // Taken from RVNextNumbersStamp when a count gave an item that showed a text another one.
  Int64 NumbersStamp = 0;

 private:
  // The last counter of every name over the first FCountedLen items (whose last is
  // FCountedLast), kept while items are only appended and counted, so that a document built
  // item by item counts each new item at once; any other change drops it.
  std::unordered_map<TRVUnicodeString, Integer> FLastCounters;
  Integer FLockCount = 0;
  bool FNeedRecalc = false;
  // The recount noted while locked: from FRecalcFrom, every name or only FRecalcNames (lower-cased).
  Integer FRecalcFrom = 0;
  bool FRecalcAllNames = false;
  std::vector<TRVUnicodeString> FRecalcNames;
  void NoteRecalc(Integer StartFrom, bool ForAllNames);
  Integer FCountedLen = 0;
  TRVSeqItemInfo* FCountedLast = nullptr;
  void DropCounted() { FCountedLen = -1; }
};
