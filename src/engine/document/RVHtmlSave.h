// The state of one HTML export: what the document writer, the items, the list markers, the
// styles' CSS writer and the tables share from the page's first line to its last. It holds the
// export's settings (folder, prefixes, title, options, margins), its running state (picture
// counter, background colour under the item being written, indentation, nesting level, the
// saved option sets) and the pictures already written, and offers the small markup services that
// every HTML writer needs: attribute values quoted for XHTML, the ending of empty elements,
// font and style tags of a text style, and pictures saved once however often they are used.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "RVHTMLFuncs.h"
#include "System.h"

class TCustomImageList;
class TCustomRVData;
class TFont;
class TFontInfo;
class TGraphic;
class TRVStyle;

using TRVUnicodeString = std::u16string;

// One picture already saved by SaveImageSharedImage: the location written into the page and the
// keys it was saved for (the image list and graphic are not owned).
class TRVHTMLBulletInfo : public TObject {
  RV_DECLARE_CLASS(TRVHTMLBulletInfo)
 public:
  TRVUnicodeString FileName;
  TCustomImageList* ImageList = nullptr;
  Integer ImageIndex = 0;
  TColor BackColor = clNone;
  TGraphic* Graphic = nullptr;
};

// What one level of indentation adds to the pretty-printed page and to lines inside its style
// sheet; each export starts from these (one blank each).
extern TRVAnsiString RVHTMLIndentStep;
extern TRVAnsiString RVHTMLCSSIndentStep;

class TRVHTMLSavingData : public TObject {
  RV_DECLARE_CLASS(TRVHTMLSavingData)
 private:
  std::vector<TRVSaveOptions> FOldSaveOptionsArray;
  Integer FSaveOptionsIndex = 0;
  std::unique_ptr<TRVList> FBullets;  // of TRVHTMLBulletInfo
  std::unique_ptr<TRVHTMLListCSSList> FListBullets;

 public:
  // The folder of the output file with its trailing delimiter; pictures are saved there.
  TRVUnicodeString Path;
  TRVUnicodeString imgSavePrefix;
  // The prefix of the anchor names made for checkpoints without names.
  TRVUnicodeString CPPrefix;
  TRVUnicodeString Title;
  TRVUnicodeString ExtraStyles;
  TRVUnicodeString ExternalCSS;
  // The control's margins in standard pixels.
  Integer LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  // Counts picture files; the callee of DoSavePicture advances it.
  Integer ImgSaveNo = 0;
  // The background under the item being written (pictures without transparency are drawn on it).
  TColor CurrentFileColor = 0;
  TRVSaveOptions SaveOptions;
  // CSS may be used for what plain HTML cannot say.
  bool UseCSS = false;
  // The style-sheet writer runs; items choose their CSS form by it.
  bool CSSVersion = false;
  TRVAnsiString Indent;
  TRVAnsiString IndentStep;
  TRVAnsiString CSSIndentStep;
  // The nesting depth of the sub-document being written (0: the top document).
  Integer Level = 0;

  TRVHTMLSavingData();
  ~TRVHTMLSavingData() override;

  // The CSS texts of the HTML lists written so far (shared with the list styles' CSS writer).
  TRVHTMLListCSSList* ListBullets() const { return FListBullets.get(); }
  // The pictures saved so far (TRVHTMLBulletInfo).
  TRVList* Bullets() const { return FBullets.get(); }

  TRVSaveCSSOptions GetCSSOptions() const;
  // " /" with rvsoXHTML (for "<br%s>"), else empty.
  TRVAnsiString GetEndingSlash() const;
  TRVAnsiString GetStrAttrVal(const TRVAnsiString& Value) const;
  TRVAnsiString GetIntAttrVal(Integer Value) const;
  TRVUnicodeString GetIntAttrVal2(Integer Value) const;
  TRVAnsiString GetNoValueAttribute(const TRVAnsiString& Attr) const;
  // " Name=Value" when Value is not empty and differs from DefValue, else empty.
  TRVAnsiString AddAttribute(const TRVAnsiString& Name, const TRVAnsiString& Value,
                             const TRVAnsiString& DefValue) const;
  TRVAnsiString AddIntAttribute(const TRVAnsiString& Name, Integer Value, Integer DefValue) const;
  // " Name="#RRGGBB"" (always quoted); empty for clNone.
  TRVAnsiString AddColorAttribute(const TRVAnsiString& Name, TColor Value) const;
  TRVAnsiString AddColorAttributeDef(const TRVAnsiString& Name, TColor Value, TColor DefValue) const;
  // " Name="Value"" with Value escaped for an attribute and converted, when it differs from
  // DefValue.
  TRVAnsiString AddStrAttribute(TRVStyle* ARVStyle, const TRVAnsiString& Name, const TRVUnicodeString& Value,
                                const TRVUnicodeString& DefValue) const;
  TRVAnsiString GetExtraIMGStr(Integer Width, Integer Height, bool NoHTMLImageSize) const;

  // The font and style tags of ts; Relative: only what differs from normalts (closing what
  // normalts has and ts lacks).
  TRVUnicodeString OpenFontTag(const TFontInfo* ts, const TFontInfo* normalts, bool Relative) const;
  TRVAnsiString CloseFontTag(const TFontInfo* ts, const TFontInfo* normalts, bool Relative) const;
  // The same for a font against a text style, always relative, without sub/superscript.
  TRVUnicodeString OpenFontTag2(TFont* fnt, const TFontInfo* normalts, bool UseFontName) const;
  TRVAnsiString CloseFontTag2(TFont* fnt, const TFontInfo* normalts, bool UseFontName) const;

  // Saves an image of the image list, or the graphic, drawn on BackgroundColor, once per export
  // for each list, index, graphic and colour, and gives its location (slashes only). A picture
  // that cannot be saved raises.
  void SaveImageSharedImage(TCustomImageList* ImageList, Integer ImageIndex, TGraphic* Graphic,
                            TRVUnicodeString& Location, TCustomRVData* RVData, Integer ItemNo,
                            TColor BackgroundColor);

  void StoreSaveOptions();
  // Pops the last stored options; nothing on an empty stack.
  void RestoreSaveOptions();
  // A sub-document writes only its body, one level deeper.
  void BeginSavingSubDoc(bool AChangeIndent);
  void EndSavingSubDoc(bool AChangeIndent);
  void IncIndent();
  // Removes one step from the end of Indent (no more than Indent holds).
  void DecIndent();
};

// Asks the root events' image hook of RVData for the location of item ItemNo's picture (-1: the
// background) drawn on BackColor; false when the application saved it and Location is its answer.
bool RVHTMLAskSaveImage(TCustomRVData* RVData, Integer ItemNo, TRVHTMLSavingData* SavingData, TColor BackColor,
                        TRVUnicodeString& Location);

// BeginSavingSubDoc now, EndSavingSubDoc however the scope is left.
class TRVHTMLSubDocScope {
 public:
  TRVHTMLSubDocScope(TRVHTMLSavingData* Data, bool ChangeIndent) : FData(Data), FChangeIndent(ChangeIndent) {
    FData->BeginSavingSubDoc(FChangeIndent);
  }
  ~TRVHTMLSubDocScope() { FData->EndSavingSubDoc(FChangeIndent); }
  TRVHTMLSubDocScope(const TRVHTMLSubDocScope&) = delete;
  TRVHTMLSubDocScope& operator=(const TRVHTMLSubDocScope&) = delete;

 private:
  TRVHTMLSavingData* FData;
  bool FChangeIndent;
};
