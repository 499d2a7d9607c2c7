// List markers: the item that begins every paragraph of a bulleted or numbered list, and the
// document-wide list of markers in document order from which the markers' counters and texts
// are recomputed. A marker names a list style and a level of it; the level says what it shows.
// The list also has a small binary form (the markers that precede a saved piece of a document),
// so that a piece read elsewhere keeps the numbering of its parents.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Classes.h"
#include "RVRectItem.h"
#include "RVStyleInfos.h"

class TRVListLevel;
class TCustomImageList;
class TRVMarkerList;
class TRVSeqList;
class TRVStyle;

// The level of list ListNo at Level (a level beyond the list's levels gives its last level); nil
// for a negative list or level, an index outside the sheet's lists or a list without levels.
TRVListLevel* RVGetListLevelInfo(TRVStyle* RVStyle, Integer ListNo, Integer Level);

// Layout owns draw items: it installs how a marker's draw item takes its marker offset (false
// for a draw item that is not a justified line, which cannot hold a marker).
extern bool (*RVSetMarkerOffsetHook)(TRVDrawLineInfo* dli, Integer MarkerOffset);
extern bool (*RVGetMarkerOffsetHook)(TRVDrawLineInfo* dli, Integer& MarkerOffset);
// The same for a draw item of a document being printed, by its number.
extern bool (*RVGetPrintMarkerOffsetHook)(TCustomRVData* RVData, Integer DrawItemNo, Integer& MarkerOffset);

// The size of a marker and where it is drawn against its position: the content measured, split
// by the level's alignment around the position, widened to the room the indents leave.
struct TRVMarkerMetrics {
  Integer Width = 0, Height = 0, Descent = 0;
  // The horizontal shift of the drawing (negative: left of the position), and the offset of the
  // marker in its draw item (right-to-left paragraphs).
  Integer HShift = 0, MarkerOffset = 0;
  Integer MinWidth = 0;
};

class TRVMarkerItemInfo : public TRVSimpleRectItemInfo {
  RV_DECLARE_CLASS(TRVMarkerItemInfo)
 public:
  // StyleNo -11, counter 1; the list values are left unset.
  explicit TRVMarkerItemInfo(TCustomRVData* RVData);
  TRVMarkerItemInfo(TCustomRVData* RVData, Integer AListNo, Integer ALevel, Integer AStartFrom, bool AReset);

  // The size as last formatted for the screen.
  Integer FWidth = 0, FHeight = 0, FDescent = 0, FOverhang = 0;
  // The last known index in the marker list (it may be stale: check it before use); -1 while
  // the marker is in no list.
  Integer FCachedIndexInList = -1;
  // The last parent search for this marker within FParentSearchList: its parent there and the
  // parent's index (nullptr: none there). A later marker's search jumps from this marker to its
  // parent, as nothing between them can be a parent of a marker at this level or deeper.
  TRVMarkerList* FParentSearchList = nullptr;
  TRVMarkerItemInfo* FParentFound = nullptr;
  Integer FParentFoundIndex = -1;
  Integer ListNo = -1;
  Integer Level = -1;
  Integer Counter = 1;
  bool Reset = false;
  Integer StartFrom = 1;
  TRVUnicodeString DisplayString;
  // The stamp of the marker list when a count last gave the marker, shown, another text (0: none
  // yet).
  Int64 NumbersStamp = 0;
  bool NoHTMLImageSize = false;

  // The list values and NoHTMLImageSize (not the counter or text), then the inherited ones.
  void Assign(TPersistent* Source) override;
  TRVListLevel* GetLevelInfo(TRVStyle* ARVStyle) const;
  // The level ALevel of the marker's own list, clamped like GetLevelInfo.
  TRVListLevel* GetLevelInfoEx(TRVStyle* ARVStyle, Integer ALevel) const;
  // The index of the level in use (Level clamped to the list's last level); -1 without a level.
  Integer GetLevelIndex(TRVStyle* ARVStyle) const;
  Integer GetIndexInList(TRVMarkerList* List);

  void MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) override;
  void MovingFromUndoList(Integer ItemNo, TCustomRVData* ARVData) override;
  void MarkStylesInUse(TRVDeleteUnusedStylesData& Data) override;
  void UpdateStyles(TRVDeleteUnusedStylesData& Data) override;
  bool SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) override;
  bool GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const override;

  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  Integer GetLeftOverhang() override { return FOverhang; }
  Integer GetWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) override { return FWidth; }
  Integer GetHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) override { return FHeight; }
  Integer GetImageWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetImageHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) override;

  // Measured in pixels at the document's resolution, or in device pixels with sad.
  TRVMarkerMetrics CalcMetrics(TCustomRVData* ARVData, TCanvas* Canvas, const TRVScreenAndDevice* sad);
  Integer GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) override;
  // Raises "Incorrect drawing item type for a marker" for a draw item that cannot hold a marker.
  void OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                        const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                        TRVDocWidthChangeStates State) override;

  // Draws the marker at X (moved by the draw item's marker offset), Y the top of the draw item.
  void Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
             TCustomRVData* ARVData, bool ForMetafile) override;
  // Printing at the device's resolution (the text sized for the text styles' resolution only in
  // a document that can use it).
  void Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview, bool Correction,
             const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part, TRVColorMode ColorMode,
             TCustomRVData* ARVData, Integer DItemNo, Integer PageNo, bool ForMetafile) override;
  // At (0, 0) of the bitmap, at the style sheet's resolution.
  bool PrintToBitmap(TCanvas* Bkgnd, bool Preview, TCustomRVData* ARVData, Integer DItemNo,
                     TRVMultiDrawItemPart* Part, TRVColorMode ColorMode) override;
  // The picture at X, Y or the text on the Baseline, at PixelsPerInch; SetFontHeight sizes the
  // text for the text styles' resolution.
  void DrawMarker(TCanvas* Canvas, Integer X, Integer Y, Integer Baseline, Integer PixelsPerInch,
                  TRVColorMode ColorMode, bool Disabled, bool SetFontHeight, TCustomRVData* ARVData,
                  bool ForMetafile);

  // The image an image-list level shows (ImageIndex, moved on by the counter for the counter
  // type): true when the list exists and holds that image.
  bool GetImageListImage(TRVStyle* ARVStyle, TCustomImageList*& List, Integer& Index) const;

  // The text a text level shows: FormatStringW for Unicode bullets, else DisplayString.
  TRVUnicodeString GetMarkerText(TRVStyle* ARVStyle) const;
  // Recomputes DisplayString from the counters of List (this marker at Index).
  void CalcDisplayString(TRVStyle* RVStyle, TRVMarkerList* List, Integer Index);

  // ---- RVF
  TRVAnsiString GetRVFHeaderTail(TCustomRVData* ARVData) override;
  bool ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings, bool& AssStyleNameUsed) override;
  Integer GetRVFExtraPropertyCount() const override;
  void SaveRVFExtraProperties(TStream& Stream) const override;
  void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo, const TRVUnicodeString& Name,
               TRVMultiDrawItemPart* Part, bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) override;

  // ---- RTF. The writer keeps two lists per list style: the restarts counted so far and the
  // base override number.
  void FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                     TCustomRVData* ARVData) override;
  // The picture group of a picture or image-list level, tagged with the item's RTF object id;
  // for a text level its GetRTFText, with the level font from the export's font and colour tables
  // and the export's override lists.
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  // Counts a restart of this marker's list in ListOverrideCountList (when given).
  void CountRTFRestart(TCustomRVData* ARVData, TRVIntegerList* ListOverrideCountList) const;
  // The "\listtext" group of a text level: FontProps is the level font as RTF character
  // formatting from the writer's font and colour tables. With both lists, "\ls%d\ilvl%d "
  // follows (a restarting marker takes the next override of its list). Empty for a picture or
  // image-list level (SaveRTF writes their pictures) and without a level.
  TRVAnsiString GetRTFText(TCustomRVData* ARVData, const TRVAnsiString& FontProps,
                           TRVIntegerList* ListOverrideCountList, TRVIntegerList* ListOverrideOffsetsList,
                           bool DuplicateUnicode);

  // ---- HTML lists: the list elements closed and opened between a marker of this list at
  // OldLevelNo and one at NewLevelNo (-1: outside the list).
  // The indent and the list elements' form (CSS, options, list CSS) come from the saving data.
  void HTMLOpenOrCloseTags(TStream& Stream, Integer OldLevelNo, Integer NewLevelNo, TRVStyle* ARVStyle,
                           TRVBiDiMode BiDiMode, TRVHTMLSavingData& SavingData);
  // At each marker, given the previous one (nil for none).
  void SaveHTMLSpecial(TStream& Stream, TRVMarkerItemInfo* Prev, TRVStyle* ARVStyle, TRVBiDiMode BiDiMode,
                       TRVHTMLSavingData& SavingData);

  // ---- HTML with markers written as text (text levels here; GetHTMLMarkerImage for images).
  // The CSS of the marker's span: the level font, and the room the indents leave as an inline
  // block.
  TRVAnsiString GetHTMLMarkerCSS(TCustomRVData* ARVData, TRVSaveOptions Options);
  // BulletClass: the writer's class for that CSS ("" when its list CSS has none); the font tags
  // are the writer's, used without CSS.
  TRVAnsiString GetHTMLMarkerText(TCustomRVData* ARVData, Integer ItemNo, bool CSSVersion, TRVSaveOptions Options,
                                  bool NextItemFromSpace, const TRVAnsiString& BulletClass,
                                  const TRVAnsiString& OpenFontTag, const TRVAnsiString& CloseFontTag);
  // The image of a picture or image-list level written as text: "<img" with the writer's id
  // attribute, the size attributes it made for the image (left out under NoHTMLImageSize) and
  // the location it saved the image to; an image-list image in CSS mode sits in a span as wide as
  // the room the indents leave. Empty without a location or an image.
  TRVAnsiString GetHTMLMarkerImage(TCustomRVData* ARVData, Integer ItemNo, bool CSSVersion, const TRVAnsiString& IdAttr,
                                   const TRVAnsiString& SizeAttrs, const TRVAnsiString& Location,
                                   const TRVAnsiString& EndingSlash);
  // The CSS of the "li" element, parts joined by "; ": the image (when the writer has a
  // location for it), the margin and text indent against the paragraph's, hiding.
  TRVAnsiString GetLICSS(TCustomRVData* ARVData, Integer ItemNo, const TRVAnsiString& ImageLocation);

  // With rvsoMarkersAsText: the marker's image or its text in its level's font; otherwise
  // nothing (the writer makes list elements of markers).
  void SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                  TRVHTMLSavingData* SavingData) override;
  // ---- plain text: the marker text and a blank; "* " for pictures; empty without a level.
  TRVUnicodeString AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                          TRVTextSavingData* SavingData) override;
  TRVUnicodeString AsTextEx(TRVStyle* ARVStyle, bool ANSI) const;
};

// Holds the numbering of a document while a reader adds items: its list markers, and with
// Sequences its sequences (captions, numbered notes) too. Their recounts are noted and done once,
// from the first marker or item the reading touched, when the hold ends (each new marker would
// otherwise look back over the markers of every other list, and an item read into the middle
// recount the rest of its list). Both kinds are held alike, hence one hold; markers are released
// first. A list made for the hold and left empty is dropped; one that went away meanwhile is not
// touched again.
class TRVNumberingHold {
 public:
  explicit TRVNumberingHold(TCustomRVData& D, bool Sequences = false);
  ~TRVNumberingHold();
  TRVNumberingHold(const TRVNumberingHold&) = delete;
  TRVNumberingHold& operator=(const TRVNumberingHold&) = delete;

 private:
  TCustomRVData& FData;
  TRVMarkerList* FMarkers = nullptr;
  TRVSeqList* FSeqs = nullptr;
  bool FMadeMarkers = false, FMadeSeqs = false;
};

// The markers of a document tree in document order (not owned, except markers read from the
// binary form, which belong to no document and are owned by the list that read them).
class TRVMarkerList : public TList {
  RV_DECLARE_CLASS(TRVMarkerList)
 public:
  TRVMarkerList() = default;
  ~TRVMarkerList() override;

  Integer FLockCount = 0;
  bool FNeedRecalc = false;
  // Taken from RVNextNumbersStamp when a count gave a marker that showed a text another one.
  Int64 NumbersStamp = 0;
  // The markers that precede this list's document, searched for parents after this list.
  TRVMarkerList* PrevMarkerList = nullptr;

  TRVMarkerItemInfo* GetMarker(Integer Index) const { return static_cast<TRVMarkerItemInfo*>(Get(Index)); }
  void Clear() override;
  void Delete(Integer Index) override;

  void RecalcCounters(Integer Index, TRVStyle* ARVStyle, bool ForAllLists);
  void RecalcDisplayStrings(TRVStyle* ARVStyle);
  bool FindParentMarker(Integer Index, TRVMarkerItemInfo* Marker, Integer& ParentIndex, TRVMarkerList*& ParentList);
  // Inserts InsertMe after AfterMe (at the start for nil); returns InsertMe's index, from which
  // counting must be redone.
  Integer InsertAfter(TRVMarkerItemInfo* InsertMe, TRVMarkerItemInfo* AfterMe);
  void LockRecalc();
  // The last unlock recounts what was noted meanwhile: every marker from the first one a noted
  // recount or a change of the list concerned (those before it are as they were counted).
  void UnlockRecalc(TRVStyle* ARVStyle);
  // While locked: a recount noted meanwhile covers every marker (the list styles they show were
  // replaced).
  void RecountAllWhenNoted() { Touched(0); }
  // Takes out, in one pass, every marker for which Remove is true (the others keep their order);
  // returns the index the first of them had, -1 when none.
  Integer RemoveItems(const std::function<bool(TRVMarkerItemInfo*)>& Remove);

  // ---- the preceding-markers block
  void SaveToStream(TStream& Stream, Integer ACount, bool IncludeSize) const;
  // Reads markers into a cleared list; false (the list unchanged) when the counts do not fit
  // the bytes.
  bool LoadFromStream(TStream& Stream, TCustomRVData* RVData, bool IncludeSize);
  bool LoadBinary(const TRVRawByteString& s, TCustomRVData* RVData);
  bool LoadText(const TRVAnsiString& s, TCustomRVData* RVData);
  void SaveTextToStream(TStream& Stream, Integer ACount) const;

 private:
  friend class TRVMarkerParentsLoan;
  std::vector<std::unique_ptr<TRVMarkerItemInfo>> FOwned;
  // While locked: the lowest index that a noted recount or a marker added or taken out concerns
  // (changes shift the markers after them, never those before).
  Integer FRecalcFrom = 0;
  void Touched(Integer Index) {
    if (FLockCount > 0 && Index < FRecalcFrom) FRecalcFrom = Index;
  }
  // While a recount walks the list: the parent of each marker within this list (-1: none; an
  // unknown one is searched for), by index.
  const std::vector<Integer>* FWalkParents = nullptr;
};
