// List styles of a style sheet: the levels of a bulleted or numbered list (marker kind, template
// text, marker font, picture or image-list image, indents, numbering options), the list style
// that owns them with its list identifier, and the sheet's collection of list styles with its
// searches, equality, similarity, component-stream and INI forms.
#pragma once

#include <memory>

#include "Graphics.h"
#include "GraphicsNames.h"
#include "RVHTMLFuncs.h"
#include "RVStyleInfos.h"

class TPicture;
class TStream;
class TRVListInfo;
class TRVListInfos;

enum TRVListType {
  rvlstBullet, rvlstPicture, rvlstImageList, rvlstDecimal, rvlstLowerAlpha, rvlstUpperAlpha, rvlstLowerRoman,
  rvlstUpperRoman, rvlstImageListCounter, rvlstUnicodeBullet
};
RV_ENUM_NAMES(TRVListType, "rvlstBullet", "rvlstPicture", "rvlstImageList", "rvlstDecimal", "rvlstLowerAlpha",
              "rvlstUpperAlpha", "rvlstLowerRoman", "rvlstUpperRoman", "rvlstImageListCounter", "rvlstUnicodeBullet")
enum TRVMarkerAlignment { rvmaLeft, rvmaRight, rvmaCenter };
RV_ENUM_NAMES(TRVMarkerAlignment, "rvmaLeft", "rvmaRight", "rvmaCenter")
enum TRVListLevelOption { rvloContinuous, rvloLevelReset, rvloLegalStyleNumbering };
RV_ENUM_NAMES(TRVListLevelOption, "rvloContinuous", "rvloLevelReset", "rvloLegalStyleNumbering")
using TRVListLevelOptions = TSet<TRVListLevelOption>;
// Marker templates: only ever shown (the marker item fills in numbers itself), never given to a
// formatter as a format.
using TRVMarkerFormatString = UnicodeString;
using TRVMarkerFormatStringW = UnicodeString;

// Process-wide switch: list identifiers are neither written to nor read from component streams.
extern bool RVNoListIDsInStreams;  // false

// The font of a level's marker: 8-point Arial unless changed.
class TRVMarkerFont : public TFont {
  RV_DECLARE_CLASS(TRVMarkerFont)
  RV_DECLARE_PUBLISHED
 public:
  TRVMarkerFont();
  // Same height, style, colour and charset and the same name without regard to case; the pitch
  // is not compared.
  bool IsEqual(const TFont* Font) const;
  // 8 points, clWindowText, charset 1, no style, "Arial" in any case.
  bool IsDefault() const;

  // Streaming rules of the published font properties.
  bool StoreName() const { return GetName() != u"Arial"; }
  bool StoreHeight() const { return GetHeight() >= 0; }
  bool StoreSize() const { return GetSize() >= 1 && GetSize() != 8; }
  Integer CharsetProp() const { return GetCharset(); }
  void SetCharsetProp(Integer v) { SetCharset(static_cast<TFontCharset>(v)); }
};

// One level of a list style.
class TRVListLevel : public TCollectionItem {
  RV_DECLARE_CLASS(TRVListLevel)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVListLevel(TCollection* ACollection);
  ~TRVListLevel() override;
  // From a level: every property (picture and font through their setters, so that absent ones
  // are freed here); other sources as the collection item does.
  void Assign(TPersistent* Source) override;
  // The kind's short name with the left, marker and first indents ("1,2,3 0/0/10").
  UnicodeString GetDisplayName() const override;
  void DefineProperties(TFiler& Filer) override;

  // A picture with a graphic is assigned.
  bool HasPicture() const;
  // The marker is text in the level font (bullets, the five text numberings).
  bool UsesFont() const;
  // Numbered kinds (decimal to image-list counter).
  bool HasNumbering() const;
  // Numbered kinds whose marker width depends on the number.
  bool HasVariableWidth() const;
  bool IsSimpleEqual(const TRVListLevel* Value) const;
  Integer SimilarityValue(const TRVListLevel* Value) const;
  // fs is the key format with one "%s".
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs);
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs);
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits);

  TRVListType ListType() const { return FListType; }
  void SetListType(TRVListType v) { FListType = v; }
  // Made on first read.
  TPicture* Picture() const;
  // A copy of a picture with a graphic (made transparent); nil or an empty picture frees it.
  void SetPicture(TPicture* Value);
  // The picture when one exists, without making one.
  TPicture* PictureIfAny() const { return FPicture.get(); }
  // The image list, a platform component that the level does not own (the pictures' image-list
  // class derives from TComponent; drawing code takes it as that class).
  TComponent* ImageList() const { return FImageList; }
  // The style sheet holding the level hears when the image list goes (and drops it then).
  void SetImageList(TComponent* v);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer v) { FImageIndex = v; }
  const TRVMarkerFormatString& FormatString() const { return FFormatString; }
  void SetFormatString(const TRVMarkerFormatString& v) { FFormatString = v; }
  const TRVMarkerFormatStringW& FormatStringW() const { return FFormatStringW; }
  void SetFormatStringW(const TRVMarkerFormatStringW& v) { FFormatStringW = v; }
  TRVStyleLength LeftIndent() const { return FLeftIndent; }
  void SetLeftIndent(TRVStyleLength v) { FLeftIndent = v; }
  TRVStyleLength FirstIndent() const { return FFirstIndent; }
  void SetFirstIndent(TRVStyleLength v) { FFirstIndent = v; }
  TRVStyleLength MarkerIndent() const { return FMarkerIndent; }
  void SetMarkerIndent(TRVStyleLength v) { FMarkerIndent = v; }
  TRVMarkerAlignment MarkerAlignment() const { return FMarkerAlignment; }
  void SetMarkerAlignment(TRVMarkerAlignment v) { FMarkerAlignment = v; }
  // Made on first read.
  TRVMarkerFont* Font() const;
  // A copy of Value; nil frees the font.
  void SetFont(TRVMarkerFont* Value);
  TRVMarkerFont* FontIfAny() const { return FFont.get(); }
  TRVListLevelOptions Options() const { return FOptions; }
  void SetOptions(TRVListLevelOptions v) { FOptions = v; }
  Integer StartFrom() const { return FStartFrom; }
  void SetStartFrom(Integer v) { FStartFrom = v; }

  // HTML and CSS of the level: the list element ("ol" numbered, else "ul"); the CSS of the list
  // element; the indents of a paragraph whose marker is written as text.
  TRVAnsiString GetHTMLOpenTagForCSS() const;
  TRVAnsiString GetHTMLOpenCSS(const TRVStyleUnitsConverter* RVStyle, TRVBiDiMode BiDiMode) const;
  TRVAnsiString GetIndentCSSForTextVersion(const TRVStyleUnitsConverter* RVStyle, TRVBiDiMode BiDiMode) const;
  // The opening tag and CR LF: with UseCSS the level's CSS as the class of ListBullets that holds
  // it, else inline; without, the type attribute of plain HTML.
  void HTMLOpenTag(TStream* Stream, bool UseCSS, const TRVStyleUnitsConverter* RVStyle, TRVSaveOptions SaveOptions,
                   const TRVHTMLListCSSList* ListBullets, TRVBiDiMode BiDiMode) const;
  void HTMLCloseTag(TStream* Stream, bool UseCSS) const;

  bool StorePicture() const { return FPicture != nullptr; }
  bool StoreFont() const { return FFont != nullptr; }
  // A component reference only outside documents: in an RVF document the tag stands for it.
  bool StoreImageList() const;

 private:
  // The list collection holding this level, or nil.
  TRVListInfos* ListInfos() const;
  // The document data that streams the list collection holding this level, or nil.
  TPersistent* StreamingRVData() const;
  bool FontsEqual(const TRVListLevel* Value) const;
  bool PicturesEqual(const TRVListLevel* Value) const;

  TRVListType FListType = rvlstBullet;
  mutable std::unique_ptr<TPicture> FPicture;
  TComponent* FImageList = nullptr;
  Integer FImageIndex = 0;
  TRVMarkerFormatString FFormatString = u"\u00B7";
  TRVMarkerFormatStringW FFormatStringW;
  TRVStyleLength FLeftIndent = 0, FFirstIndent = 10, FMarkerIndent = 0;
  TRVMarkerAlignment FMarkerAlignment = rvmaLeft;
  mutable std::unique_ptr<TRVMarkerFont> FFont;
  TRVListLevelOptions FOptions{rvloContinuous, rvloLevelReset};
  Integer FStartFrom = 1;
};

class TRVListLevelCollection : public TCollection {
  RV_DECLARE_CLASS(TRVListLevelCollection)
 public:
  explicit TRVListLevelCollection(TPersistent* AOwner);
  TPersistent* GetOwner() const override { return FOwner; }
  TRVListLevel* Add() { return static_cast<TRVListLevel*>(TCollection::Add()); }
  TRVListLevel* Insert(Integer Index) { return static_cast<TRVListLevel*>(TCollection::Insert(Index)); }
  TRVListLevel* GetItem(Integer Index) const { return static_cast<TRVListLevel*>(Items(Index)); }
  TRVListLevel* operator[](Integer Index) const { return GetItem(Index); }
  // Same count, and every level equal to the level at the same index.
  bool IsSimpleEqual(const TRVListLevelCollection* Value) const;
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits);

 private:
  TPersistent* FOwner;
};

class TRVListInfo : public TCustomRVInfo {
  RV_DECLARE_CLASS(TRVListInfo)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVListInfo(TCollection* ACollection);
  ~TRVListInfo() override;
  UnicodeString GetDefaultStyleName() const override { return u"List Style"; }
  // From a list style: levels, OneLevelPreview and, when the owning collection allows it, the
  // list identifier; then the base properties.
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler& Filer) override;

  // Drawn on first read when none is stored: 1 to 2147483646.
  Integer ListID() const;
  void SetListID(Integer v) { FListID = v; }
  bool IsSimpleEqual(const TCustomRVInfo* Value, bool IgnoreReferences, bool IgnoreID) const override;
  // The identifiers count.
  bool IsSimpleEqualEx(const TCustomRVInfo* Value, const TRVIntegerList* Mapping) const override;
  // From the preview flag and what the levels compare (not their fonts and pictures); not from
  // the identifier, which is drawn only where a comparison needs it (MergeLazyId).
  bool MergeHash(size_t& Hash) const override;
  bool MergeLazyId(Integer& Id) const override {
    Id = FListID;
    return true;
  }
  Integer SimilarityValue(const TCustomRVInfo* Value) const override;
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits) override;
  bool HasNumbering() const override;
  // Every level numbered (true without levels).
  bool AllNumbered() const;
  bool HasVariableWidth() const;
  void TakeListIdFrom(const TCustomRVInfo* Source) override;
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) override;
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                   const UnicodeString& DefName) override;

  // Collects the CSS text of every level in Bullets and, with a Stream, writes a rule for each
  // text new to it (Title before the first rule of the export); AIndex numbers the rules.
  void SaveCSSToStream(TStream* Stream, TRVHTMLListCSSList* Bullets, TRVSaveCSSOptions SaveOptions, Integer& AIndex,
                       const TRVAnsiString& Title, TRVBiDiMode BiDiMode) const;

  TRVListLevelCollection* Levels() const { return FLevels.get(); }
  void SetLevels(TRVListLevelCollection* v) {
    if (v != FLevels.get()) FLevels->Assign(v);
  }
  bool OneLevelPreview() const { return FOneLevelPreview; }
  void SetOneLevelPreview(bool v) { FOneLevelPreview = v; }

 private:
  std::unique_ptr<TRVListLevelCollection> FLevels;
  bool FOneLevelPreview = false;
  mutable Integer FListID = 0;
};

class TRVListInfos : public TCustomRVInfos {
  RV_DECLARE_CLASS(TRVListInfos)
 public:
  TRVListInfos(TClass AItemClass, TPersistent* AOwner);
  TRVListInfo* Add() { return static_cast<TRVListInfo*>(TCollection::Add()); }
  TRVListInfo* Insert(Integer Index) { return static_cast<TRVListInfo*>(TCollection::Insert(Index)); }
  // Plain collection access: a bad index raises the list-index error (no error list style).
  TRVListInfo* GetItem(Integer Index) const { return static_cast<TRVListInfo*>(Items(Index)); }
  TRVListInfo* operator[](Integer Index) const { return GetItem(Index); }
  // The first style equal to Style (identifiers ignored); else, with AddIfNotFound, the index of
  // a copy appended; else -1.
  Integer FindSuchStyle(const TRVListInfo* Style, bool AddIfNotFound);
  // The first style whose levels equal Levels; else, with AddIfNotFound, a style appended with
  // that name, one-level preview and a copy of the levels; else -1.
  Integer FindStyleWithLevels(const TRVListLevelCollection* Levels, const UnicodeString& StyleNameForAdding,
                              bool AddIfNotFound);
  // No level keeps a reference to an image list that goes away.
  void RemoveImageListReferences(TComponent* AComponent);
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section);
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section);
  // The CSS rules of all list styles; equal texts share one class.
  void SaveCSSToStream(TStream* Stream, TRVHTMLListCSSList* Bullets, TRVSaveCSSOptions SaveOptions,
                       const TRVAnsiString& Title) const;

  // The document data streaming this collection (set by the RVF reader and writer around it).
  TPersistent* FRVData = nullptr;
  // While true, assigning a list style also copies its identifier.
  bool FVazeVedaAllowAssignListID = false;

 protected:
  bool IsListCollection() const override { return true; }
};
