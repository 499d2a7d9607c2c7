// Sidenotes and text boxes: notes whose content is shown in a floating box over or under the
// text instead of at the foot of the page. A sidenote shows its number in the text as a footnote
// does; a text box is the same box without a number, only an anchor mark in the text. Both are
// numbered apart by kind ("@Sidenote@", "@TextBox@") in the sequence list of their document.
#pragma once

#include <memory>

#include "RVFloatingBox.h"
#include "RVNote.h"

class TRVSidenoteItemInfo : public TCustomRVNoteItemInfo {
  RV_DECLARE_CLASS(TRVSidenoteItemInfo)
 public:
  explicit TRVSidenoteItemInfo(TCustomRVData* RVData);
  TRVSidenoteItemInfo(TCustomRVData* RVData, Integer ATextStyleNo, Integer AStartFrom, bool AReset);
  ~TRVSidenoteItemInfo() override;

  TRVBoxProperties* BoxProperties() const { return FBoxProperties.get(); }
  void SetBoxProperties(TRVBoxProperties* Value) { FBoxProperties->Assign(Value); }
  TRVBoxPosition* BoxPosition() const { return FBoxPosition.get(); }
  void SetBoxPosition(TRVBoxPosition* Value) { FBoxPosition->Assign(Value); }

  // The box values, then the note (document and number fields).
  void Assign(TPersistent* Source) override;
  TRVSeqType GetNumberType() const override;
  Integer GetSubDocRTFDocType() const override { return rvrtfdtSidenote; }
  bool IsFixedHeight() override { return FBoxProperties->HeightType() != rvbhtAuto; }
  bool IsBelowText() const { return FBoxPosition->PositionInText() == rvpitBelowText; }
  // The box fill, or the main document's colour for a clear box.
  TColor GetSubDocColor() const override;
  void DrawBackgroundForPrinting(TCanvas* Canvas, const TRect& Rect, const TRect& FullRect, TRVColorMode ColorMode,
                                 Integer ItemBackgroundLayer, TRVGraphicInterface* GraphicInterface,
                                 bool AllowBitmaps, TControl* AControl) override;
  TRVAnsiString GetHTMLAnchorName() override;
  TRVUnicodeString AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                          TRVTextSavingData* SavingData) override;
  void ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                               bool Recursive) override;

  // The box (600 .. 622) and position (500 .. 509) values, then the sequence's.
  bool GetExtraIntPropertyEx(Integer Prop, Integer& Value) const override;
  bool SetExtraIntPropertyEx(Integer Prop, Integer Value) override;
  TRVReformatType GetExtraIntPropertyReformat(Integer Prop) const override;
  bool SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) override;
  // The note's lines, then the changed box values, then the changed position values.
  Integer GetRVFExtraPropertyCount() const override;
  void SaveRVFExtraProperties(TStream& Stream) const override;

  // RTF, in a main document or a header or footer only: the bookmarked number field of a
  // sidenote, then the box as a shape holding the document.
  TRVAnsiString GetRTFCode(TCustomRVData* ARVData, Integer DocType, bool HiddenParent,
                           const TRVAnsiString& DocumentRTF);
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;

  // DocX pieces, which the writer places with its own counters and skips unless CanSaveOOXML.
  // Before the run: the bookmark start (BookmarkIndex) and the number field start of a sidenote.
  // After the run: the field and bookmark ends (NoteBookmarkIndex) of a sidenote, then the run
  // with the box as a drawing (DrawingIndex) and its VML fall-back around DocumentXML: the box's
  // document as the writer gives it while it is inside a text box (so that footnotes and boxes
  // in it are left out), hidden when the item or its parent is.
  bool CanSaveOOXML(bool InTextBox, TRVDocXPart CurPart) const;
  virtual TRVAnsiString GetOOXMLBeforeRun(Integer BookmarkIndex);
  virtual TRVAnsiString GetOOXMLAfterRun(Integer NoteBookmarkIndex, Integer DrawingIndex, bool HiddenParent,
                                         const TRVAnsiString& DocumentXML);
  void SaveOOXMLBeforeRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                          bool HiddenParent) override;
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override;
  void SaveOOXMLAfterRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                         bool HiddenParent) override;

 protected:
  // The conversions of the holder's style sheet (pixels at 96 per inch without one).
  const TRVStyleUnitsConverter& Units() const;
  // The item's index in the sequence list of its document.
  Integer IndexInHolderList();
  TRVAnsiString GetBoxOOXMLRun(Integer DrawingIndex, bool Hidden, const TRVAnsiString& DocumentXML);

 private:
  void InitBox();
  std::unique_ptr<TRVBoxProperties> FBoxProperties;
  std::unique_ptr<TRVBoxPosition> FBoxPosition;
};

// A floating box without a number: no text style, no number text ("?"), an anchor mark in the
// text, and in DocX no run of its own.
class TRVTextBoxItemInfo : public TRVSidenoteItemInfo {
  RV_DECLARE_CLASS(TRVTextBoxItemInfo)
 public:
  explicit TRVTextBoxItemInfo(TCustomRVData* RVData);
  // The text style is not used: a text box has none.
  TRVTextBoxItemInfo(TCustomRVData* RVData, Integer ATextStyleNo, Integer AStartFrom, bool AReset);

  Integer GetSubDocRTFDocType() const override { return rvrtfdtTextBox; }
  Integer GetAssociatedTextStyleNo() const override { return -1; }
  void SetAssociatedTextStyleNo(Integer Value) override {}
  void MarkStylesInUse(TRVDeleteUnusedStylesData& Data) override;
  void UpdateStyles(TRVDeleteUnusedStylesData& Data) override;
  void ApplyStyleConversion(TCustomRVData* ARVData, Integer ItemNo, Integer UserData, Integer ConvType,
                            bool Recursive) override {}
  TRVUnicodeString GetNoteText() override { return u"?"; }
  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  // No width, the engine's smallest height.
  void OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                        const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                        TRVDocWidthChangeStates State) override;
  // The anchor mark: a line down from the mark's top with a small square at its top left.
  void Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
             TCustomRVData* ARVData, bool ForMetafile) override;
  void Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview, bool Correction,
             const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part, TRVColorMode ColorMode,
             TCustomRVData* ARVData, Integer DItemNo, Integer PageNo, bool ForMetafile) override {}
  // No number: no bookmark, no field, no run text.
  TRVAnsiString GetOOXMLBeforeRun(Integer BookmarkIndex) override { return {}; }
  TRVAnsiString GetOOXMLAfterRun(Integer NoteBookmarkIndex, Integer DrawingIndex, bool HiddenParent,
                                 const TRVAnsiString& DocumentXML) override;
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override {}
};

// The smallest height of an item in a line, in pixels.
constexpr Integer RVMinItemHeight = 5;

// The first sidenote or text box of RVData's sequence list, and the next after Item.
TRVSidenoteItemInfo* RVGetFirstSidenoteInRVData(TCustomRVData* RVData, bool AllowHidden);
TRVSidenoteItemInfo* RVGetNextSidenoteInRVData(TCustomRVData* RVData, TRVSidenoteItemInfo* Item, bool AllowHidden);
