// The state of one DocX export: what the package writer, the document writer and every item's
// DocX writer share from the first part to the last. Through it they store pictures in the
// package (once each), collect each package part's relationships (hyperlinks and pictures), count
// bookmarks, drawings and notes, and gather the notes' markup and the section properties that are
// written into their own parts at the end. It lives with the items, which write through it, and
// reaches the package only through IRVDocXPackage, so the document layer never sees the ZIP
// writer of the import and export layer.
#pragma once

#include <memory>
#include <string>

#include "RVClasses.h"
#include "System.h"

class TCustomImageList;
class TGraphic;

using TRVAnsiString = std::string;

// The parts of a DocX package that own relationships (the indexes of the catalogs).
enum TRVDocXPart {
  rvdocxpMain, rvdocxpNumbering, rvdocxpFootnotes, rvdocxpEndnotes, rvdocxpHeader, rvdocxpFooter,
  rvdocxpHeader1, rvdocxpFooter1, rvdocxpHeaderEven, rvdocxpFooterEven
};
constexpr Integer RVDocXPartCount = rvdocxpFooterEven + 1;
// Stored as its 16-bit value.
using TRVDocXParts = TSet<TRVDocXPart>;

// The format in which the pictures of an image list are stored.
enum TRVDocXImageListPicType { rvdxilptBitmap, rvdxilptIcon, rvdxilptPng };

// The package as the saving state sees it: one entry added, its name and its bytes; true when
// the entry was written. The ZIP packer of the import and export layer implements it.
class IRVDocXPackage {
 public:
  virtual bool Add(const TRVAnsiString& FileName, const void* Content, Cardinal Size) = 0;

 protected:
  ~IRVDocXPackage() = default;
};

// For each picture of an image list, the set of parts that refer to it.
class TRVDocXPartsList : public TRVIntegerList {
  RV_DECLARE_CLASS(TRVDocXPartsList)
 public:
  TRVDocXParts GetItems(Integer Index) const;
  void SetItems(Integer Index, TRVDocXParts Value);
  void IncludePart(Integer Index, TRVDocXPart Part);
};

// The relationships of one package part. Images holds the file names (under "word/media/") of
// the part's item pictures in the order they were stored: the n-th (from 1) is "prId" n with the
// target "media/" + name. Hyperlinks holds the part's link targets: the n-th is "hrId" n. Each
// list is made when first read, and from then on the part has relationships to write.
class TRVDocXRelationCatalog : public TObject {
  RV_DECLARE_CLASS(TRVDocXRelationCatalog)
 public:
  TRVDocXRelationCatalog();
  ~TRVDocXRelationCatalog() override;
  TRVStringList* Hyperlinks();
  TRVStringList* Images();
  // True while neither list has been read.
  bool IsEmpty() const { return !FHyperlinks && !FImages; }

 private:
  std::unique_ptr<TRVStringList> FHyperlinks;
  std::unique_ptr<TRVStringList> FImages;
};

// An image list from which pictures were stored, in one stored format.
class TRVDocXImageListItem : public TObject {
  RV_DECLARE_CLASS(TRVDocXImageListItem)
 public:
  // One empty set for each picture the list holds now.
  explicit TRVDocXImageListItem(TCustomImageList* AImageList);
  ~TRVDocXImageListItem() override;
  TCustomImageList* ImageList;  // not owned
  TRVDocXImageListPicType PicsType = rvdxilptBitmap;
  std::unique_ptr<TRVDocXPartsList> SavedIndices;
};

class TRVDocXSavingData : public TObject {
  RV_DECLARE_CLASS(TRVDocXSavingData)
 private:
  IRVDocXPackage* FZip;  // not owned
  std::unique_ptr<TRVDocXRelationCatalog> FCatalogs[RVDocXPartCount];
  std::unique_ptr<TRVList> FImageLists;  // of TRVDocXImageListItem

 public:
  explicit TRVDocXSavingData(IRVDocXPackage* AZip);
  ~TRVDocXSavingData() override;

  // The part's catalog, made on first request.
  TRVDocXRelationCatalog* GetCatalogs(TRVDocXPart Part);
  TRVDocXRelationCatalog* CurCatalog() { return GetCatalogs(CurPart); }
  // The image lists from which pictures were stored, in the order they were first met (made on
  // first read).
  TRVList* ImageLists();

  // Stores the picture's own save-to-stream bytes as "word/media/" + FileName; raises
  // EVazeVedaError "Error while saving image to DocX" when the package refuses the entry.
  void AddGraphic(TGraphic* Graphic, const TRVAnsiString& FileName);
  // Stores picture ImageIndex of the image list once per export (as PNG where it can) and gives
  // its file name under "word/media/" and its relationship identifier; both empty when there is
  // no such picture.
  void AddImageListImage(TCustomImageList* ImageList, Integer ImageIndex, TRVAnsiString& FileName,
                         TRVAnsiString& RelId);
  // Whether any stored image-list picture is referred to from the part.
  bool HasImageListImagesFor(TRVDocXPart Part);
  // The index of the entry for the image list in that format (appended when there is none) after
  // adding CurPart to the picture's parts; IsNew tells whether no part referred to it before.
  Integer MarkImageListImage(TCustomImageList* ImageList, Integer ImageIndex, TRVDocXImageListPicType PicType,
                             bool& IsNew);

  // The part being written; the package writer sets it before each part.
  TRVDocXPart CurPart = rvdocxpMain;
  // The numbering part refers to pictures and needs relationships of its own.
  bool HasNumPics = false;
  // Image-list pictures were stored as bitmaps, icons, PNG pictures (the content types declare
  // these extensions).
  bool HasBitmaps = false;
  bool HasIcons = false;
  bool HasPng = false;
  bool CurInTextBox = false;
  // A page break is due before the next paragraph.
  bool SavePageBreakBeforePara = false;
  // The last bookmark identifier issued.
  Integer BookmarkIndex = 0;
  // Item pictures stored so far; the n-th is "img" n.
  Integer ImageIndex = 0;
  // The identifier of the current drawing object.
  Integer DrawingIndex = 0;
  Integer BreakIndex = 0;
  // The last bookmark identifier issued for note anchors.
  Integer NoteBookmarkIndex = 0;
  // The list-override counts and then offsets that the numbering part and the paragraphs share.
  std::unique_ptr<TRVIntegerList> ListOverrideOffsetsList1;
  std::unique_ptr<TRVIntegerList> ListOverrideOffsetsList2;
  // Footnotes and endnotes written so far (the last one's identifier).
  Integer FootnoteIndex = 0;
  Integer EndnoteIndex = 0;
  // The notes' markup, made by the first footnote or endnote; copied into their parts at the end.
  std::unique_ptr<TRVMemoryStream> FootnotesStream;
  std::unique_ptr<TRVMemoryStream> EndnotesStream;
  // The section-properties markup that ends the body.
  TRVAnsiString SectProps;
  // The document writer reported the start of a long operation; the package writer reports its end.
  bool CallProgress = false;
};

// Sets CurPart (and, when asked, CurInTextBox) for a nested write and puts both back when it
// ends, also when it ends with an exception.
class TRVDocXPartScope {
 public:
  TRVDocXPartScope(TRVDocXSavingData* SavingData, TRVDocXPart Part, bool InTextBox)
      : FSaving(SavingData), FOldPart(SavingData->CurPart), FOldInTextBox(SavingData->CurInTextBox) {
    SavingData->CurPart = Part;
    SavingData->CurInTextBox = InTextBox;
  }
  ~TRVDocXPartScope() {
    FSaving->CurPart = FOldPart;
    FSaving->CurInTextBox = FOldInTextBox;
  }
  TRVDocXPartScope(const TRVDocXPartScope&) = delete;
  TRVDocXPartScope& operator=(const TRVDocXPartScope&) = delete;

 private:
  TRVDocXSavingData* FSaving;
  TRVDocXPart FOldPart;
  bool FOldInTextBox;
};

class TCustomRVData;
// The paragraphs of a note's or box's document as DocX (no part frame), hidden with
// HiddenParent. Like a cell, the content always ends with a paragraph: a note and a text box
// hold at least one, and one after a table that ends them.
TRVAnsiString RVGetOOXMLSubDocument(TCustomRVData* Document, TRVDocXSavingData* SavingData, bool HiddenParent);
