// Draw items: each is one piece of one item placed on one line (a non-text item gives one, a text
// item one per line it occupies, more where tabs or justification cut it). A document keeps them
// in one list, in item order, so that a line is a consecutive run of the list. The list replaces
// a range in place through a hole; a second, non-owning list holds the floating boxes that take
// width from the lines being formatted. The list can be written to a stream and read back
// without formatting again.
//
// Coordinates are integers in pixels of the formatting device, in document space.
#pragma once

#include <cstdint>
#include <string>

#include "Classes.h"
#include "RVStyleUnits.h"

class TRVItemList;
class TRVFootnoteRefList;
class TRVIntegerList;
class TStream;

using TRVUnicodeString = std::u16string;

// Which side a floating box keeps to.
enum TRVDItemFloatingType : uint8_t { rvdifLeft, rvdifRight };

// The class codes of the formatting stream.
constexpr Integer rvdlcDrawLine = 0, rvdlcJustify = 1, rvdlcSimpleLineHeight = 2, rvdlcComplexLineHeight = 3,
                  rvdlcFloating = 4;

// The heights a draw item holds (see TRVDrawLineInfo::Height).
constexpr Integer kMaxDrawItemHeight = (1 << 28) - 1, kMinDrawItemHeight = -(1 << 28);

class TRVDrawLineInfo : public TObject {
  RV_DECLARE_CLASS(TRVDrawLineInfo)
 public:
  TRVDrawLineInfo() = default;
  // Stores the position, item and line start, then the size.
  TRVDrawLineInfo(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight, Integer AItemNo, bool AFromNewLine);

  Integer Left = 0;
  Integer Top = 0;
  Integer Width = 0;
  Integer ItemNo = 0;
  // Text: the 1-based index of the first character in the item text; an empty text item 1;
  // other items 0.
  Integer Offs = 0;
  // UTF-16 code units of the piece (0 for other items and for an empty text item).
  Integer TextLength = 0;
  // Absolute, in the space of Top.
  Integer BaseLine = 0;
  // For text: the line height of the text style's font. No draw item is a quarter of a billion
  // pixels high: the line flags share its word, which keeps a draw item (a document holds one
  // for every line of every table cell) at 40 bytes.
  Integer Height : 29 = 0;
  bool FromNewLine : 1 = false;
  // Starts a line and begins an item that starts a displayed line (not a wrap).
  bool FromNewPara : 1 = false;
  // Floating boxes of earlier lines still reach into this line (a line's first draw item; the
  // others copy their predecessor).
  bool FloatingAboveUsed : 1 = false;

  virtual Integer GetSpaceAtLeft() const { return 0; }
  virtual void SetSpaceAtLeft(Integer Value) {}
  virtual Integer GetExtraSpaceAbove() const { return 0; }
  virtual void SetExtraSpaceAbove(Integer Value) {}
  virtual Integer GetExtraSpaceBelow() const { return 0; }
  virtual void SetExtraSpaceBelow(Integer Value) {}
  // Where the object itself is: the draw item's own rectangle except for floating boxes.
  virtual Integer GetObjectHeight() const { return Height; }
  virtual Integer GetObjectLeft() const { return Left; }
  virtual Integer GetObjectTop() const { return Top; }
  virtual Integer GetObjectWidth() const { return Width; }
  virtual Integer GetObjectBaseLine() const { return BaseLine; }
  virtual Integer GetTextWidth() const { return Width; }
  virtual Integer GetSpaceCount() const { return 0; }
  virtual Integer GetClassCode() const { return rvdlcDrawLine; }
  virtual Integer GetLeftNoExpandIndex() const { return 0; }
  virtual Integer GetRightNoExpandIndex() const { return 0; }
  virtual void SetLeftNoExpandIndex(Integer Value) {}
  virtual void SetRightNoExpandIndex(Integer Value) {}
  virtual void SetSpaceCount(Integer Value) {}
  virtual void SetTextWidth(Integer Value) {}
  virtual void SetData(Integer ALeft, Integer ATop, Integer AItemNo, bool AFromNewLine);
  virtual void SetSize(Integer AWidth, Integer AHeight);

  // Splitting over pages. An ordinary draw item is never split: all three answer false; the
  // draw items of objects that printing splits override them. FootnoteRVDataList is the page's
  // list of footnote documents (SplitAt makes it when it adds the first).
  virtual bool InitSplit(const TRVScreenAndDevice& SaD, bool IgnorePageBreaks) { return false; }
  virtual bool CanSplitFirst(Integer Y, const TRVScreenAndDevice& SaD, bool FirstOnPage, bool PageHasFootnotes,
                             bool FootnotesChangeHeight, bool IgnorePageBreaks) {
    return false;
  }
  virtual bool SplitAt(Integer Y, const TRVScreenAndDevice& SaD, bool FirstOnPage,
                       TRVFootnoteRefList*& FootnoteRVDataList, Integer& MaxHeight, bool FootnotesChangeHeight,
                       bool IgnorePageBreaks) {
    return false;
  }

  // The fields in the formatting stream, from Left on, as they lie in memory (StreamSize bytes
  // after the class code).
  virtual Integer StreamSize() const { return 36; }
  virtual void WriteFields(std::string& Out) const;
  // False when a field holds a value that no draw item has.
  virtual bool ReadFields(const uint8_t*& P);
};
static_assert(sizeof(TRVDrawLineInfo) <= 40, "a draw item stays within 40 bytes");

// A draw item whose line may be justified: the width of its text, its spaces and the characters
// at both ends that distribution leaves alone. A list marker keeps its marker offset in the text
// width.
class TRVJustifyDrawLineInfo : public TRVDrawLineInfo {
  RV_DECLARE_CLASS(TRVJustifyDrawLineInfo)
 public:
  using TRVDrawLineInfo::TRVDrawLineInfo;
  Integer FTextWidth = 0;
  Integer FSpaceCount = 0;
  Integer FLeftNoExpandIndex = 0;
  Integer FRightNoExpandIndex = 0;

  Integer GetMarkerOffset() const { return FTextWidth; }
  void SetMarkerOffset(Integer Value) { FTextWidth = Value; }

  Integer GetTextWidth() const override { return FTextWidth; }
  void SetTextWidth(Integer Value) override { FTextWidth = Value; }
  Integer GetSpaceCount() const override { return FSpaceCount; }
  void SetSpaceCount(Integer Value) override { FSpaceCount = Value; }
  Integer GetLeftNoExpandIndex() const override { return FLeftNoExpandIndex; }
  void SetLeftNoExpandIndex(Integer Value) override { FLeftNoExpandIndex = Value; }
  Integer GetRightNoExpandIndex() const override { return FRightNoExpandIndex; }
  void SetRightNoExpandIndex(Integer Value) override { FRightNoExpandIndex = Value; }
  Integer GetClassCode() const override { return rvdlcJustify; }

  Integer StreamSize() const override { return 52; }
  void WriteFields(std::string& Out) const override;
  bool ReadFields(const uint8_t*& P) override;
};

// A draw item of a line with extra space below it (simple line spacing).
class TRVSimpleLineHeightDrawLineInfo : public TRVJustifyDrawLineInfo {
  RV_DECLARE_CLASS(TRVSimpleLineHeightDrawLineInfo)
 public:
  using TRVJustifyDrawLineInfo::TRVJustifyDrawLineInfo;
  Integer FExtraSpaceBelow = 0;

  Integer GetExtraSpaceBelow() const override { return FExtraSpaceBelow; }
  void SetExtraSpaceBelow(Integer Value) override { FExtraSpaceBelow = Value; }
  Integer GetClassCode() const override { return rvdlcSimpleLineHeight; }

  Integer StreamSize() const override { return 56; }
  void WriteFields(std::string& Out) const override;
  bool ReadFields(const uint8_t*& P) override;
};

// A draw item of a line with extra space above and below it (at-least and exact line heights).
// The draw items that printing splits over pages derive from it.
class TRVComplexLineHeightDrawLineInfo : public TRVSimpleLineHeightDrawLineInfo {
  RV_DECLARE_CLASS(TRVComplexLineHeightDrawLineInfo)
 public:
  using TRVSimpleLineHeightDrawLineInfo::TRVSimpleLineHeightDrawLineInfo;
  Integer FExtraSpaceAbove = 0;

  Integer GetExtraSpaceAbove() const override { return FExtraSpaceAbove; }
  void SetExtraSpaceAbove(Integer Value) override { FExtraSpaceAbove = Value; }
  Integer GetClassCode() const override { return rvdlcComplexLineHeight; }

  Integer StreamSize() const override { return 60; }
  void WriteFields(std::string& Out) const override;
  bool ReadFields(const uint8_t*& P) override;
};

// The draw item of a floating box: it stands in the line where its item is anchored (Left, Top,
// Width, Height), while the box itself (FloatLeft ... FloatBaseLine) is where it is painted and
// where it takes width from lines.
class TRVFloatingDrawLineInfo : public TRVComplexLineHeightDrawLineInfo {
  RV_DECLARE_CLASS(TRVFloatingDrawLineInfo)
 public:
  using TRVComplexLineHeightDrawLineInfo::TRVComplexLineHeightDrawLineInfo;
  Integer FloatLeft = 0;
  Integer FloatTop = 0;
  Integer FloatWidth = 0;
  Integer FloatHeight = 0;
  Integer FloatBaseLine = 0;
  TRVDItemFloatingType FloatType = rvdifLeft;

  Integer FloatRight() const { return FloatLeft + FloatWidth; }
  Integer FloatBottom() const { return FloatTop + FloatHeight; }

  Integer GetObjectLeft() const override { return FloatLeft; }
  Integer GetObjectTop() const override { return FloatTop; }
  Integer GetObjectWidth() const override { return FloatWidth; }
  Integer GetObjectHeight() const override { return FloatHeight; }
  Integer GetObjectBaseLine() const override { return FloatBaseLine; }
  Integer GetClassCode() const override { return rvdlcFloating; }

  Integer StreamSize() const override { return 84; }
  void WriteFields(std::string& Out) const override;
  bool ReadFields(const uint8_t*& P) override;
};

// ---------------------------------------------------------------------------------------------
// The draw-item list of a document. Deleting through the list (Delete, MarkForDelete) frees the
// draw items; clearing it does not (the document frees them first). A range is replaced in place:
// MarkForDelete frees the old draw items and leaves their slots as a hole, Insert fills the hole
// slot by slot without moving the tail, and DeleteMarked removes what is left of it in one move.
// A replacement with more draw items than the hole had reopens it where it ends, a slot at a time
// for the first few draw items (as many moves of the tail as inserting them), then twice as wide
// each time: the tail moves a few times in all, not once for each further draw item.

class TRVDrawLines : public TList {
  RV_DECLARE_CLASS(TRVDrawLines)
 public:
  TRVDrawLines() = default;

  TRVDrawLineInfo* Get(Integer Index) const { return static_cast<TRVDrawLineInfo*>(TList::Get(Index)); }
  void Put(Integer Index, TRVDrawLineInfo* Value) { TList::Put(Index, Value); }
  TRVDrawLineInfo* operator[](Integer Index) const { return Get(Index); }

  // The hole: its first slot and its size. A hole used up slot by slot that may still reopen is
  // 0 slots where it ended; once no hole is open or may reopen, -1 and 0.
  Integer StartDeletedIndex() const { return FStartDeletedIndex; }
  Integer DeletedCount() const { return FDeletedCount; }

  // Frees the draw items Index1 .. Index2 and leaves their slots as the hole. Index2 < Index1
  // frees nothing and leaves no hole to fill. A range outside the list, or a second hole while
  // one is open, is a programming error: it raises and changes nothing.
  void MarkForDelete(Integer Index1, Integer Index2);
  // An ordinary insertion while no hole is open; with a hole, Index must be its first slot (else
  // "Assertion failure", nothing changed), and the item fills it. A place outside the list raises
  // the list-index error and changes nothing, a reopened hole included. Right after a hole filled
  // up slot by slot (before the tail, nothing else inserted or deleted meanwhile) it reopens,
  // wider as it goes on. An insertion or a deletion elsewhere ends the reopening: the slots of a
  // reopened hole that are still empty go first (an index after them counts without them), so
  // that it is an ordinary one, as after any hole used up.
  void Insert(Integer Index, TRVDrawLineInfo* Item);
  // Frees the draw item at Index. Without a hole the slot goes; the draw item just before an
  // open hole widens the hole instead, so that the tail does not move.
  void Delete(Integer Index) override;
  // Removes the slots of the hole in one move of the tail and closes it.
  void DeleteMarked();
  // Frees every draw item (when the list owns them) and empties the list.
  void FreeAndClear();

  // The text of a draw item; its part from the AStartIndex-th code unit (1-based within the draw
  // item) to its end; ALength code units from AStartIndex, cut at the end of the draw item.
  // Nothing beyond the item text is read.
  TRVUnicodeString GetString(Integer Index, const TRVItemList* AItems) const;
  TRVUnicodeString GetRightString(Integer Index, const TRVItemList* AItems, Integer AStartIndex) const;
  TRVUnicodeString GetSubString(Integer Index, const TRVItemList* AItems, Integer AStartIndex, Integer ALength) const;

  // The floating box with the lowest index among those before Index (down to MinIndex) whose
  // bottom is at least Bottom (the Top of draw item Index unless UseBottom); -1 when none. The
  // walk stops after a line start that no earlier box reaches into.
  Integer FindFirstFloatingAboveDrawItem(Integer Index, Integer MinIndex, Integer Bottom, bool UseBottom) const;
  // Puts at the front of ResultList (ending in ascending order) the index of every floating box
  // before DItemNo whose bottom is at least Y - 1, with the same stop as above.
  void AssignFloatingCrossingY(Integer Y, Integer DItemNo, TRVIntegerList* ResultList) const;
  // The same with Y the Top of draw item DItemNo.
  void AssignFloatingAboveDrawItem(Integer DItemNo, TRVIntegerList* ResultList) const;

  // The formatting stream of the list: the count, each draw item's class code and fields (and,
  // after the first draw item of an item, that item's own formatting data), then -2.
  void SaveToStream(TStream& Stream, const TRVItemList* AItems) const;
  // Reads what SaveToStream wrote. The stream is checked before anything is built: a damaged one
  // raises EReadError naming the fault and leaves the list and every item's DrawItemNo as they
  // were; a good one replaces the list (freeing the draw items it held) and gives each item its
  // first draw item.
  void LoadFromStream(TStream& Stream, const TRVItemList* AItems);

  // How deeply formatting streams may nest (a table cell's stream inside its table's data).
  static constexpr Integer MaxStreamDepth = 64;

 protected:
  // Whether deleting frees the draw items (the floating-box list only refers to them).
  virtual bool OwnsDrawItems() const { return true; }

 private:
  // Ends the reopening; the empty slots of a reopened hole go. Answers where Index, a place in
  // the list, is after them.
  Integer EndReopening(Integer Index);
  Integer FStartDeletedIndex = -1;
  Integer FDeletedCount = 0;
  // How often the hole reopened (0 while it has not); -1 when it may not reopen.
  Integer FReopened = -1;
};

// The floating boxes that may take width from the line being formatted: references to draw items
// that a document's list owns (never freed here). The operations that tolerate a missing list
// take it as their first argument.
class TRVFloatingDrawItems : public TRVDrawLines {
  RV_DECLARE_CLASS(TRVFloatingDrawItems)
 public:
  TRVFloatingDrawItems() = default;
  TRVFloatingDrawLineInfo* Box(Integer Index) const { return static_cast<TRVFloatingDrawLineInfo*>(Get(Index)); }

  // As AssignFloatingCrossingY and AssignFloatingAboveDrawItem of Source, putting the boxes
  // themselves at the front of this list.
  void FillFloatingCrossingY(Integer Y, Integer DItemNo, const TRVDrawLines* Source);
  void FillFloatingAboveDrawItem(Integer DItemNo, const TRVDrawLines* Source);

  // Takes out (without freeing) every box whose bottom is above Y.
  static void RemoveNonOverlapping(TRVFloatingDrawItems* List, Integer Y);
  // Sets to 0 the mark (in Marks, parallel to the list; 1 while in force) of every such box.
  static void MarkNonOverlapping(const TRVFloatingDrawItems* List, Integer Y, TRVIntegerList* Marks);
  // The lowest bottom of the boxes; 0 for an empty or missing list.
  static Integer GetFloatBottom(const TRVFloatingDrawItems* List);
  // Fits a line between the boxes: moves it down below boxes that it must clear or beside which
  // fewer than MinWidth pixels remain, and narrows it beside the others. Boxes that end above the
  // line leave the list when AllowDelete, else are only passed over. ClearIgnore (may be nil)
  // lists boxes that clearing ignores.
  static void AdjustLineSize(TRVFloatingDrawItems* List, Integer MinLeftIndent, Integer MinWidth,
                             Integer MaxRightSide, Integer& Y, Integer& LeftIndent, Integer& LineWidth,
                             bool AllowDelete, bool ClearLeft, bool ClearRight, const TRVDrawLines* ClearIgnore);

 protected:
  bool OwnsDrawItems() const override { return false; }
};
