// The settings, shared objects and event hub of a document root. Every document and
// sub-document asks its absolute root for them: how RVF and RTF are read and written, the header
// and footer documents, the picture and thumbnail caches, the page setup, the document
// properties, the resolution of the layout, the characters that separate words, and the handlers
// that other components register for scroll, resize, save, clear and style-template changes.
//
// A viewer control owns one TRVDataRootProperties and one TRVDataRootEvents for its root
// document; the viewer's descendant of the events object implements the abstract event
// operations. Documents are held as TPersistent (the document data derives from it): this layer
// does not know the document model.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "Persistent.h"
#include "RVFuncs.h"
#include "RVLayoutServices.h"
#include "System.h"
#include "Types.h"

class TControl;
class TStringList;
class TRVStringList;
class TRVDocParameters;
class TRVEventHandlerList;
class TRVGraphicCache;
class TRVThumbnailCache;
class TCustomImageList;
class TGraphic;
class TRVObjectExportProperties;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---------------------------------------------------------------------------------------------
// Option sets of RVF and RTF reading and writing (the bits follow the order of the values).

enum TRVFOption {
  rvfoSavePicturesBody,
  rvfoSaveControlsBody,
  rvfoIgnoreUnknownPicFmt,
  rvfoIgnoreUnknownCtrls,
  rvfoIgnoreUnknownCtrlProperties,
  rvfoConvUnknownStylesToZero,
  rvfoConvLargeImageIdxToZero,
  rvfoSaveBinary,
  rvfoUseStyleNames,
  rvfoSaveBack,
  rvfoLoadBack,
  rvfoSaveTextStyles,
  rvfoSaveParaStyles,
  rvfoSaveLayout,
  rvfoLoadLayout,
  rvfoSaveDocProperties,
  rvfoLoadDocProperties,
  rvfoCanChangeUnits,
  rvfoSaveStyleTemplatesOnlyNames,
  rvfoSaveDocObjects,
  rvfoLoadDocObjects,
  rvfoIgnoreGraphicClasses
};
using TRVFOptions = TSet<TRVFOption>;

enum TRVFWarning {
  rvfwUnknownPicFmt,
  rvfwUnknownCtrls,
  rvfwConvUnknownStyles,
  rvfwConvLargeImageIdx,
  rvfwConvToUnicode,
  rvfwConvFromUnicode,
  rvfwInvalidPicture,
  rvfwUnknownStyleProperties,
  rvfwUnknownCtrlProperties,
  rvfwConvUnits
};
using TRVFWarnings = TSet<TRVFWarning>;

enum TRVRTFOption {
  rvrtfSaveStyleSheet,
  rvrtfDuplicateUnicode,
  rvrtfSaveEMFAsWMF,
  rvrtfSaveJpegAsJpeg,
  rvrtfSavePngAsPng,
  rvrtfSaveBitmapDefault,
  rvrtfSaveEMFDefault,
  rvrtfSavePicturesBinary,
  rvrtfPNGInsteadOfBitmap,
  rvrtfSaveDocParameters,
  rvrtfSaveHeaderFooter
};
using TRVRTFOptions = TSet<TRVRTFOption>;
// What a new root writes RTF with.
inline const TRVRTFOptions RVDefaultRTFOptions{rvrtfDuplicateUnicode, rvrtfSaveEMFAsWMF, rvrtfSaveJpegAsJpeg,
                                               rvrtfSavePngAsPng};

enum TRVFReaderStyleMode { rvf_sIgnore, rvf_sInsertMap, rvf_sInsertMerge };

enum TRVStyleTemplateInsertMode {
  rvstimUseTargetFormatting,
  rvstimUseSourceFormatting,
  rvstimIgnoreSourceStyleTemplates
};

// Header and footer kinds: the three of a header or a footer, and the six slots of a root.
enum TRVHFType { rvhftNormal, rvhftFirstPage, rvhftEvenPages };
enum TRVFullHeaderFooterType {
  rvfhftFirstPageHeader,
  rvfhftEvenPagesHeader,
  rvfhftNormalHeader,
  rvfhftFirstPageFooter,
  rvfhftEvenPagesFooter,
  rvfhftNormalFooter
};

// ---------------------------------------------------------------------------------------------
// What the root events' hooks are told about.

// The document formats the engine reads.
enum TRVLoadFormat { rvlfText, rvlfHTML, rvlfRTF, rvlfRVF, rvlfURL, rvlfOther };
using TRVLoadFormats = TSet<TRVLoadFormat>;
// Long operations that report progress, and the stages of a report.
enum TRVLongOperation {
  rvloRVFRead,
  rvloRVFWrite,
  rvloRTFRead,
  rvloRTFWrite,
  rvloHTMLWrite,
  rvloDocXWrite,
  rvloTextRead,
  rvloTextWrite
};
enum TRVProgressStage { rvpstgStarting, rvpstgRunning, rvpstgEnding };
// Places where the extra-code hooks of the writers insert text.
enum TRVRTFSaveArea {
  rv_rtfs_TextStyle,
  rv_rtfs_ParaStyle,
  rv_rtfs_ListStyle,
  rv_rtfs_StyleTemplate,
  rv_rtfs_StyleTemplateText,
  rv_rtfs_StyleTemplatePara,
  rv_rtfs_CellProps,
  rv_rtfs_RowProps,
  rv_rtfs_Doc
};
enum TRVHTMLSaveArea { rv_thms_Head, rv_thms_BodyAttribute, rv_thms_Body, rv_thms_End };
enum TRVDocXSaveArea {
  rv_docxs_TextStyle,
  rv_docxs_ParaStyle,
  rv_docxs_ListStyle,
  rv_docxs_StyleTemplate,
  rv_docxs_StyleTemplateText,
  rv_docxs_StyleTemplatePara,
  rv_docxs_CellProps,
  rv_docxs_RowProps,
  rv_docxs_TableProps,
  rv_docxs_SectProps,
  rv_docxs_Settings,
  rv_docxs_CoreProperties
};

using TRVControlEvent = std::function<void(TObject* Sender, TControl* Control)>;

// ---------------------------------------------------------------------------------------------
// The picture units make the root's caches: roots use their default maker unless another is
// installed. With none installed (nullptr) a root has no caches and pictures are held without
// caching.

class TRVRootCacheMaker {
 public:
  virtual ~TRVRootCacheMaker();
  virtual TRVGraphicCache* CreateGraphicCache() = 0;
  virtual void FreeGraphicCache(TRVGraphicCache* Cache) = 0;
  virtual TRVThumbnailCache* CreateThumbnailCache() = 0;
  virtual void FreeThumbnailCache(TRVThumbnailCache* Cache) = 0;
  // Empties the cache's list of owners without freeing their thumbnails.
  virtual void ClearThumbnailCache(TRVThumbnailCache* Cache) = 0;
};
void RVSetRootCacheMaker(TRVRootCacheMaker* Maker);
TRVRootCacheMaker* RVGetRootCacheMaker();

// ---------------------------------------------------------------------------------------------

class TCustomRVDataProperties : public TObject {
  RV_DECLARE_CLASS(TCustomRVDataProperties)
 public:
  TCustomRVDataProperties() = default;
  TCustomRVDataProperties(const TCustomRVDataProperties&) = delete;
  TCustomRVDataProperties& operator=(const TCustomRVDataProperties&) = delete;
};

class TCustomRVDataEvents : public TObject {
  RV_DECLARE_CLASS(TCustomRVDataEvents)
 public:
  TCustomRVDataEvents() = default;
  TCustomRVDataEvents(const TCustomRVDataEvents&) = delete;
  TCustomRVDataEvents& operator=(const TCustomRVDataEvents&) = delete;
  // Creates the list when there is none, then registers the component's handler in it.
  static void RegisterEventHandler(TObject* Component, const TNotifyEvent& Event,
                                   std::unique_ptr<TRVEventHandlerList>& Handlers);
  // Removes the component's handler; a list that becomes empty is freed.
  static void UnregisterEventHandler(TObject* Component, std::unique_ptr<TRVEventHandlerList>& Handlers);

 protected:
  // Runs the handlers of a list that may not exist, from the last registered to the first. A
  // handler may unregister any handler, itself and the last one included (which frees the list):
  // handlers no longer listed when their turn comes are skipped.
  static void ExecuteHandlers(const std::unique_ptr<TRVEventHandlerList>& Handlers, TObject* Sender);
};

class TRVDataRootProperties : public TCustomRVDataProperties {
  RV_DECLARE_CLASS(TRVDataRootProperties)
 public:
  // The characters that separate words, by default.
  static constexpr const char16_t DefaultDelimiters[] =
      u" .;,:(){}\"/\\<>!?[]\u2018\u2019\u201C\u201D-+*=\u00A0\u201E\u00AB\u00BB\u2026\u200B\u2002\u2003\u2005";

  // AOwner is the viewer control (not owned); AOwnerInfo what the root reads of it (nullptr
  // when the owner is no viewer).
  explicit TRVDataRootProperties(TControl* AOwner, IRVRootOwner* AOwnerInfo = nullptr);
  ~TRVDataRootProperties() override;

  TControl* GetOwner() const { return FOwner; }
  IRVRootOwner* GetOwnerInfo() const { return FOwnerInfo; }

  // Header and footer documents (not owned), also recorded in the extra documents as "header",
  // "headerf", "headerr", "footer", "footerf", "footerr".
  void SetHeader(TPersistent* RVData, TRVHFType HeaderType);
  void SetFooter(TPersistent* RVData, TRVHFType FooterType);
  TPersistent* GetHeaderFooter(TRVFullHeaderFooterType HFType) const;
  bool HasHeaderOrFooter() const;

  // Named documents (the name with the document as its object); nullptr while never created.
  TRVStringList* GetExtraDocuments() const { return FExtraDocuments.get(); }
  TRVStringList* GetExtraDocumentsList();
  // Copies the list (nullptr clears it).
  void SetExtraDocumentsList(TRVStringList* Value);

  // The caches, created on first use (nullptr without a cache maker).
  TRVGraphicCache* GetGraphicCache();
  TRVThumbnailCache* GetThumbnailCache();
  void ClearThumbnailCache();

  // Document properties (name=value lines), created on first use.
  TStringList* GetDocProperties();
  void ClearDocProperties();

  // Page setup, created on first use with the viewer's style sheet.
  TRVDocParameters* GetDocParameters();
  // nullptr frees the parameters; else they are assigned from Value.
  void SetDocParameters(TRVDocParameters* Value);
  bool AreAllDocParametersDefault() const;
  bool IsDocParametersAssigned() const { return FDocParameters != nullptr; }
  void ResetDocParameters();

  // DocumentPixelsPerInch when above 0, else the owner's screen resolution.
  Integer GetRealDocumentPixelsPerInch() const;

  bool UseStyleTemplates = false;
  TRVStyleTemplateInsertMode StyleTemplateInsertMode = rvstimUseTargetFormatting;
  TRVFReaderStyleMode RVFTextStylesReadMode = rvf_sInsertMerge;
  TRVFReaderStyleMode RVFParaStylesReadMode = rvf_sInsertMerge;
  TRVFOptions RVFOptions{rvfoSavePicturesBody, rvfoSaveControlsBody, rvfoSaveBinary, rvfoSaveDocProperties,
                         rvfoLoadDocProperties, rvfoSaveDocObjects,  rvfoLoadDocObjects};
  TRVFWarnings RVFWarnings;
  TRVRTFOptions RTFOptions = RVDefaultRTFOptions;
  bool UseVCLThemes = false;
  Integer DocumentPixelsPerInch = 0;  // 0 or less: the owner's resolution
  TRVUnicodeString NoteText = u"?";
  TRVUnicodeString Delimiters = DefaultDelimiters;

 private:
  void SetExtraDocument(const UnicodeString& Name, TPersistent* RVData);

  TControl* FOwner;
  IRVRootOwner* FOwnerInfo;
  std::array<TPersistent*, 6> FHeadersFooters{};
  std::unique_ptr<TRVStringList> FExtraDocuments;
  TRVThumbnailCache* FThumbnailCache = nullptr;  // owned, freed through the cache maker
  TRVGraphicCache* FGraphicCache = nullptr;      // owned, freed through the cache maker
  std::unique_ptr<TStringList> FDocProperties;
  std::unique_ptr<TRVDocParameters> FDocParameters;
};

class TRVDataRootEvents : public TCustomRVDataEvents {
  RV_DECLARE_CLASS(TRVDataRootEvents)
 public:
  // AOwner is the viewer (not owned); AOwnerInfo what the events read of it (nullptr when the
  // owner is no viewer).
  explicit TRVDataRootEvents(TObject* AOwner, IRVRootOwner* AOwnerInfo = nullptr);
  ~TRVDataRootEvents() override;

  TObject* GetOwner() const { return FOwner; }
  IRVRootOwner* GetOwnerInfo() const { return FOwnerInfo; }

  // The operations marked abstract raise EAbstractError here; the viewer's events object
  // implements them by calling the viewer's events.
  virtual void ExecuteStyleTemplatesChange();  // abstract
  virtual bool IsOnCopyAssigned();
  virtual void DoCopy();  // abstract
  virtual void DoDrawHyperlink(TPersistent* RVData, Integer ItemNo, const TRect& R);  // abstract
  virtual bool IsOnReadHyperlinkAssigned();
  virtual void ReadHyperlink(TPersistent* RVData, UnicodeString& Target, UnicodeString& Extras,
                             TRVLoadFormat DocFormat, Integer& StyleNo, TRVTag& ItemTag,
                             TRVUnicodeString& ItemName);  // abstract
  virtual bool IsOnWriteHyperlinkAssigned();
  virtual void WriteHyperlink(Integer id, TPersistent* RVData, Integer ItemNo, TRVSaveFormat SaveFormat,
                              UnicodeString& Target, UnicodeString& Extras);  // abstract
  virtual void GetObjectPropertiesForSaving(TPersistent* RVData, Integer ItemNo, TRVSaveFormat SaveFormat,
                                            TRVObjectExportProperties* Props);  // abstract
  virtual bool IsOnReadMergeFieldAssigned();
  virtual void ReadMergeField(TPersistent* RVData, const UnicodeString& FieldName, const UnicodeString& Extras,
                              TRVLoadFormat DocFormat, Integer& StyleNo, TRVTag& ItemTag,
                              TRVUnicodeString& ItemName);  // abstract
  virtual bool IsOnProgressAssigned();
  virtual void DoProgress(TRVLongOperation Operation, TRVProgressStage Stage, Byte PercentDone);  // abstract
  virtual bool IsOnSaveItemToFileAssigned();
  virtual bool SaveItemToFile(const UnicodeString& Path, TPersistent* RVData, Integer ItemNo,
                              TRVSaveFormat SaveFormat, TRVUnicodeString& Text);  // abstract
  virtual UnicodeString SaveComponentToFile(const UnicodeString& Path, TComponent* SaveMe, TPersistent* RVData,
                                            Integer ItemNo, TRVSaveFormat SaveFormat);  // abstract
  virtual TControl* RVFControlNeeded(const UnicodeString& ItemName, const TRVTag& ItemTag);  // abstract
  virtual TRVAnsiString GetExtraRTFCode(TRVRTFSaveArea Area, TObject* Obj, Integer Index1, Integer Index2,
                                        bool InStyleSheet);  // abstract
  virtual TRVAnsiString GetExtraDocXCode(TRVDocXSaveArea Area, TObject* Obj, Integer Index1,
                                         Integer Index2);  // abstract
  virtual UnicodeString GetExtraHTMLCode(TRVHTMLSaveArea Area, bool CSSVersion);  // abstract
  virtual UnicodeString GetParaHTMLCode(TPersistent* RVData, Integer ItemNo, bool ParaStart,
                                        bool CSSVersion);  // abstract
  virtual void HTMLSaveImage(TPersistent* RVData, Integer ItemNo, const UnicodeString& Path, TColor BackgroundColor,
                             UnicodeString& Location, bool& DoDefault);  // abstract
  virtual void SaveImage2(TPersistent* RVData, Integer ItemNo, TGraphic* Graphic, TRVSaveFormat SaveFormat,
                          const UnicodeString& Path, const UnicodeString& ImagePrefix, Integer& ImageSaveNo,
                          UnicodeString& Location, bool& DoDefault);  // abstract
  virtual TCustomImageList* RVFImageListNeeded(Integer ImageListTag);  // abstract
  virtual TGraphic* ImportPicture(const UnicodeString& Location, Integer Width, Integer Height,
                                  bool& Invalid);                           // abstract
  virtual UnicodeString GetImageFileName(const UnicodeString& FileName);  // abstract
  virtual TGraphic* RVFPictureNeeded(const UnicodeString& ItemName, TPersistent* Item, Integer Index1,
                                     Integer Index2, bool PictureInsideRVF);  // abstract

  // Each runs its list's handlers (when the list exists) with the owner as Sender.
  void ExecuteAfterHScroll();
  void ExecuteAfterVScroll();
  void ExecuteResize();
  void ExecuteSave();
  void ExecuteClear();
  void DoOnInsertControl(TControl* Control);
  void LockOnSelect() { ++FSelectCounter; }
  void UnlockOnSelect() { --FSelectCounter; }
  bool IsOnSelectLocked() const { return FSelectCounter > 0; }

  // Handler lists: nullptr until a handler is registered (through RegisterEventHandler).
  std::unique_ptr<TRVEventHandlerList> StyleTemplatesChangeHandlers;
  std::unique_ptr<TRVEventHandlerList> HScrollHandlers;
  std::unique_ptr<TRVEventHandlerList> VScrollHandlers;
  std::unique_ptr<TRVEventHandlerList> SaveHandlers;
  std::unique_ptr<TRVEventHandlerList> ClearHandlers;
  std::unique_ptr<TRVEventHandlerList> ResizeHandlers;
  TRVControlEvent OnInsertControl;

 protected:
  // Whether the owner's event has a handler and the page-layout host, when there is one,
  // lets it run.
  bool IsHostedEventAssigned(TRVRootOwnerEvent Event);

 private:

  TObject* FOwner;
  IRVRootOwner* FOwnerInfo;
  Integer FSelectCounter = 0;
};
