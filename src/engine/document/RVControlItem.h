// Control items: a live control of the platform (a button, an edit box, a panel ...) in the
// text flow. The control is a child window of the viewer: the item sizes its line around it,
// moves it where layout put the item, hides it while the item is hidden or in the undo list,
// keeps it in RVF as a component stream (or by name only) and prints it as a picture.
#pragma once

#include "RVRectItem.h"

class TControl;
class TBitmap;

class TRVControlItemInfo : public TRVRectItemInfo {
  RV_DECLARE_CLASS(TRVControlItemInfo)
 public:
  explicit TRVControlItemInfo(TCustomRVData* ARVData);
  TRVControlItemInfo(TCustomRVData* ARVData, TControl* AControl, TRVVAlign AVAlign);
  ~TRVControlItemInfo() override;

  bool FResizable = false;
  bool FVisible = true;
  // The item does not own the control (a control the item made while reading a file is always
  // its own, whatever the file says).
  bool FShared = false;
  bool FDPIScalable = true;
  TControl* Control = nullptr;
  // 1 to 100: the control's width is this percentage of the document's width.
  Integer PercentWidth = 0;
  // A control record read from a file whose control the application did not supply (or whose
  // class cannot be made here) keeps its item without a control: it holds its place, its name,
  // and the record's class name and body bytes, so that a save with bodies writes them again.
  bool FPlaceholder = false;
  // The control was made here from a file's record: no one else can free it.
  bool FControlMadeByReading = false;
  TRVAnsiString FPlaceholderClassName;
  TRVRawByteString FPlaceholderBody;

  Integer MinHeightOnPage() const { return FMinHeightOnPage; }
  void SetMinHeightOnPage(Integer v) { FMinHeightOnPage = v; }
  // Sets the item's visibility and shows or hides a control that has a parent window.
  void SetVisible(bool Value);

  void Assign(TPersistent* Source) override;
  bool OwnsControl(TControl* AControl) const override { return AControl && AControl == Control; }
  Integer GetWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetImageWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetImageHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetImageWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetImageHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) override;
  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  bool SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) override;
  bool GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const override;
  bool SetExtraIntPropertyEx(Integer Prop, Integer Value) override;
  bool GetExtraIntPropertyEx(Integer Prop, Integer& Value) const override;
  bool SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) override;

  // ---- life in the document
  void Inserting(TCustomRVData* ARVData, TRVUnicodeString& AText, bool Safe) override;
  void Inserted(TCustomRVData* ARVData, Integer ItemNo) override;
  void AdjustInserted(Integer X, Integer Y, bool adjusty, TCustomRVData* ARVData) override;
  bool PlacesWhenAdjusted() const override { return true; }
  void OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                        const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                        TRVDocWidthChangeStates State) override;
  void Focusing() override;
  void MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) override;
  void MovingFromUndoList(Integer ItemNo, TCustomRVData* ARVData) override;
  void Hiding(TCustomRVData* ARVData) override;
  void Unhiding(TCustomRVData* ARVData) override;
  void Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
             TCustomRVData* ARVData, bool ForMetafile) override;

  // ---- printing: Bkgnd is the bitmap of the item's box; false when nothing is drawn.
  bool PrintToBitmap(TCanvas* Bkgnd, bool Preview, TCustomRVData* ARVData, Integer DItemNo,
                     TRVMultiDrawItemPart* Part, TRVColorMode ColorMode) override;
  // The same on a bitmap that the caller gives (its canvas is Bkgnd).
  bool PrintToBitmapEx(TBitmap* Bkgnd, TCustomRVData* ARVData, Integer ImgTop);

  // ---- outputs through the application's answer
  void SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                  TRVHTMLSavingData* SavingData) override;
  TRVUnicodeString AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                          TRVTextSavingData* SavingData) override;
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override;

  // ---- RVF
  Integer GetRVFExtraPropertyCount() const override;
  void SaveRVFExtraProperties(TStream& Stream) const override;
  void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo, const TRVUnicodeString& Name,
               TRVMultiDrawItemPart* Part, bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) override;
  bool ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                   Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode, TRVFReadState& ReadState,
                   bool UTF8Strings, bool& UTF8Complete, bool& AssStyleNameUsed, Integer PixelsPerInch) override;

 private:
  // b and h of the Part: the border in pixels at the resolution.
  Integer BorderX(TRVStyle* ARVStyle, Integer PixelsPerInch) const;
  Integer BorderY(TRVStyle* ARVStyle, Integer PixelsPerInch) const;
  // Hidden and given the document's viewer as parent window (none without a document).
  void AttachControl(TCustomRVData* ARVData);
  void DetachControl();
  // The application's representation of the control in a format ("" when it gives none).
  UnicodeString AskComponentText(TCustomRVData* ARVData, Integer ItemNo, const UnicodeString& Path,
                                 TRVSaveFormat Format);
  // Rescales a control read from a file of another resolution; its font takes the document's.
  void AdjustReadControl(TCustomRVData* ARVData, Integer FilePixelsPerInch);
};

// Control images: a control drawn into a canvas for printing and export.
// A bitmap of the control's size filled with Color (clNone and clDefault: white) with the
// control drawn on it; the caller owns it.
TBitmap* RVMakeControlImage(TControl* Control, TColor Color);
// Draws Control at (X, Y): windowed controls through their own rendering, their children
// with them; window-less controls draw nothing.
void RVDrawControlImage(TControl* Control, TCanvas* Canvas, Integer X, Integer Y);
