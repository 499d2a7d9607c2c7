// The root-events object of a viewer, which turns the documents' event calls (copying,
// hyperlinks, progress, import and export questions) into calls of the viewer's handlers, and
// the destroy informer, through which a message handler learns that its viewer was destroyed
// while the handler ran.
#pragma once

#include <functional>

#include "RVDataRootProps.h"

class TRVViewerLink;

using TRVDataDrawHyperlinkEvent = std::function<void(TPersistent* RVData, Integer ItemNo, const TRect& R)>;

class TRVDataRootEventsEx : public TRVDataRootEvents {
  RV_DECLARE_CLASS(TRVDataRootEventsEx)
 public:
  // AOwner is the viewer (not owned); its handlers are read through AOwnerInfo.
  TRVDataRootEventsEx(TObject* AOwner, TRVViewerLink* AOwnerInfo);
  ~TRVDataRootEventsEx() override;

  TRVDataDrawHyperlinkEvent OnDrawHyperlink;

  void ExecuteStyleTemplatesChange() override;
  bool IsOnCopyAssigned() override;
  void DoCopy() override;
  void DoDrawHyperlink(TPersistent* RVData, Integer ItemNo, const TRect& R) override;
  bool IsOnReadHyperlinkAssigned() override;
  void ReadHyperlink(TPersistent* RVData, UnicodeString& Target, UnicodeString& Extras, TRVLoadFormat DocFormat,
                     Integer& StyleNo, TRVTag& ItemTag, TRVUnicodeString& ItemName) override;
  bool IsOnWriteHyperlinkAssigned() override;
  void WriteHyperlink(Integer id, TPersistent* RVData, Integer ItemNo, TRVSaveFormat SaveFormat,
                      UnicodeString& Target, UnicodeString& Extras) override;
  void GetObjectPropertiesForSaving(TPersistent* RVData, Integer ItemNo, TRVSaveFormat SaveFormat,
                                    TRVObjectExportProperties* Props) override;
  bool IsOnReadMergeFieldAssigned() override;
  void ReadMergeField(TPersistent* RVData, const UnicodeString& FieldName, const UnicodeString& Extras,
                      TRVLoadFormat DocFormat, Integer& StyleNo, TRVTag& ItemTag,
                      TRVUnicodeString& ItemName) override;
  bool IsOnProgressAssigned() override;
  void DoProgress(TRVLongOperation Operation, TRVProgressStage Stage, Byte PercentDone) override;
  bool IsOnSaveItemToFileAssigned() override;
  bool SaveItemToFile(const UnicodeString& Path, TPersistent* RVData, Integer ItemNo, TRVSaveFormat SaveFormat,
                      TRVUnicodeString& Text) override;
  UnicodeString SaveComponentToFile(const UnicodeString& Path, TComponent* SaveMe, TPersistent* RVData,
                                    Integer ItemNo, TRVSaveFormat SaveFormat) override;
  TControl* RVFControlNeeded(const UnicodeString& ItemName, const TRVTag& ItemTag) override;
  TRVAnsiString GetExtraRTFCode(TRVRTFSaveArea Area, TObject* Obj, Integer Index1, Integer Index2,
                                bool InStyleSheet) override;
  TRVAnsiString GetExtraDocXCode(TRVDocXSaveArea Area, TObject* Obj, Integer Index1, Integer Index2) override;
  UnicodeString GetExtraHTMLCode(TRVHTMLSaveArea Area, bool CSSVersion) override;
  UnicodeString GetParaHTMLCode(TPersistent* RVData, Integer ItemNo, bool ParaStart, bool CSSVersion) override;
  void HTMLSaveImage(TPersistent* RVData, Integer ItemNo, const UnicodeString& Path, TColor BackgroundColor,
                     UnicodeString& Location, bool& DoDefault) override;
  void SaveImage2(TPersistent* RVData, Integer ItemNo, TGraphic* Graphic, TRVSaveFormat SaveFormat,
                  const UnicodeString& Path, const UnicodeString& ImagePrefix, Integer& ImageSaveNo,
                  UnicodeString& Location, bool& DoDefault) override;
  TCustomImageList* RVFImageListNeeded(Integer ImageListTag) override;
  TGraphic* ImportPicture(const UnicodeString& Location, Integer Width, Integer Height, bool& Invalid) override;
  UnicodeString GetImageFileName(const UnicodeString& FileName) override;
  TGraphic* RVFPictureNeeded(const UnicodeString& ItemName, TPersistent* Item, Integer Index1, Integer Index2,
                             bool PictureInsideRVF) override;

 private:
  TRVViewerLink* FViewer;
};

// Lives while its reference count is positive; the viewer sets ControlDestroyed when it goes,
// after which the informer never touches it.
class TRVDestroyInformer : public TObject {
  RV_DECLARE_CLASS(TRVDestroyInformer)
 public:
  explicit TRVDestroyInformer(TRVViewerLink* AOwner);
  void AddRef() { ++RefCount; }
  // On the last release the owner forgets the informer (unless it is gone) and the informer
  // frees itself.
  void Release();

  Integer RefCount = 0;
  TRVViewerLink* Owner;
  bool ControlDestroyed = false;
};
