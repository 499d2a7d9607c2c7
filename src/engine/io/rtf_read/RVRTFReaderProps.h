// The formatting records of the RTF reader: character, paragraph (with borders and tabs),
// section and document properties, and the list-marker formatting that old-style numbering and
// list levels share. All lengths are twips; colours are platform colour values, clNone for none
// and clWindowText for the automatic text colour.
//
// Every group of the input saves the current records and gets them back at its end. So that a
// group costs little, the larger parts (borders, tab lists, markers, and the row definition with
// its cells, RVRTFReaderRows.h) are held through TRVRTFShared: a saved and a current record share
// them until one of the two changes them, which then works on its own copy.
#pragma once

#include <memory>
#include <string>

#include "Graphics.h"
#include "RVClasses.h"
#include "System.h"

using TRVAnsiString = std::string;

// A part of a record that the records of several groups share until one of them changes it.
// T gives a full copy of itself through Clone().
template <class T>
class TRVRTFShared {
 public:
  const T* Get() const { return FObj.get(); }
  bool Exists() const { return FObj != nullptr; }
  // The part for changing (nullptr when there is none): copied first while others share it.
  T* Edit() {
    if (FObj && FObj.use_count() > 1) FObj = std::shared_ptr<T>(FObj->Clone().release());
    return FObj.get();
  }
  // The same, creating the part when there is none.
  T* EditOrCreate() {
    if (!FObj) FObj = std::make_shared<T>();
    return Edit();
  }
  void Share(const TRVRTFShared& Source) { FObj = Source.FObj; }
  void Take(std::unique_ptr<T> Obj) { FObj = std::shared_ptr<T>(Obj.release()); }
  void Free() { FObj.reset(); }
  // Whether the two hold the very same part.
  bool SameAs(const TRVRTFShared& Other) const { return FObj == Other.FObj; }

 private:
  std::shared_ptr<T> FObj;
};

// ---------------------------------------------------------------------------------------------
// Enumerations of the records

// How \highlight becomes a text background: the sixteen fixed colours, the colour table, or not.
enum TRVRTFHighlightConvert : Byte { rtf_hl_FixedColors, rtf_hl_ColorTable, rtf_hl_Ignore };
enum TRVRTFBiDiMode : Byte { rtf_bidi_Unspecified, rtf_bidi_LTR, rtf_bidi_RTL };
enum TRVRTFAlignment : Byte { rtf_al_Left, rtf_al_Right, rtf_al_Center, rtf_al_Justify, rtf_al_Distribute };
enum TRVRTFUnderlineType : Byte {
  rtf_rvut_Normal, rtf_rvut_Thick, rtf_rvut_Double, rtf_rvut_Dotted, rtf_rvut_ThickDotted, rtf_rvut_Dashed,
  rtf_rvut_ThickDashed, rtf_rvut_LongDashed, rtf_rvut_ThickLongDashed, rtf_rvut_DashDotted,
  rtf_rvut_ThickDashDotted, rtf_rvut_DashDotDotted, rtf_rvut_ThickDashDotDotted
};
enum TRVRTFSScriptType : Byte { rtf_ss_Normal, rtf_ss_Subscript, rtf_ss_Superscript };
enum TRVRTFFontStyleEx : Byte { rtf_fs_AllCaps };
using TRVRTFFontStylesEx = TSet<TRVRTFFontStyleEx>;
// Border styles in the order of the border keywords.
enum TRVRTFBorderType : Byte {
  rtf_brdr_None, rtf_brdr_SingleThickness, rtf_brdr_DoubleThickness, rtf_brdr_Shadow, rtf_brdr_Double,
  rtf_brdr_Dot, rtf_brdr_Dash, rtf_brdr_Hairline, rtf_brdr_DashSmall, rtf_brdr_DotDash, rtf_brdr_DotDotDash,
  rtf_brdr_Triple, rtf_brdr_ThinThickSmall, rtf_brdr_ThickThinSmall, rtf_brdr_ThinThickThinSmall,
  rtf_brdr_ThinThickMed, rtf_brdr_ThickThinMed, rtf_brdr_ThinThickThinMed, rtf_brdr_ThinThickLarge,
  rtf_brdr_ThickThinLarge, rtf_brdr_ThinThickThinLarge, rtf_brdr_Wavy, rtf_brdr_DoubleWavy, rtf_brdr_Striped,
  rtf_brdr_Emboss, rtf_brdr_Engrave, rtf_brdr_Inset, rtf_brdr_Outset
};
// The sides of a border; rtf_side_All (after \box) only says which side the border keywords of
// a paragraph describe and never indexes a side.
enum TRVRTFSideEx : Byte { rtf_side_Left, rtf_side_Top, rtf_side_Right, rtf_side_Bottom, rtf_side_All };
using TRVRTFSide = TRVRTFSideEx;
// What the border keywords describe.
enum TRVRTFCurrentBorderType : Byte { rtf_bt_Char, rtf_bt_Para, rtf_bt_Row, rtf_bt_Cell, rtf_bt_Other };
enum TRVRTFTabAlign : Byte { rtf_tab_Left, rtf_tab_Right, rtf_tab_Center, rtf_tab_Decimal };
enum TRVRTFTabLeader : Byte { rtf_tl_None, rtf_tl_Dot, rtf_tl_MiddleDot, rtf_tl_Hyphen, rtf_tl_Underline, rtf_tl_EqualSign };
enum TRVRTFParaWidowOrphanControl : Byte { rtf_woc_Default, rtf_woc_On, rtf_woc_Off };
enum TRVRTFSectionBreakType : Byte { rtf_sbk_None, rtf_sbk_Column, rtf_sbk_Even, rtf_sbk_Odd, rtf_sbk_Page };
enum TRVRTFPageNumberFormat : Byte {
  rtf_pg_Decimal, rtf_pg_UpperRoman, rtf_pg_LowerRoman, rtf_pg_UpperLetter, rtf_pg_LowerLetter
};
enum TRVRTFZoomKind : Byte { rtf_zk_None, rtf_zk_FullPage, rtf_zk_BestFit };

// Marker formatting.
enum TRVRTFParaListType : Byte {
  rtf_pn_Default, rtf_pn_Decimal, rtf_pn_LowerLetter, rtf_pn_UpperLetter, rtf_pn_LowerRoman, rtf_pn_UpperRoman,
  rtf_pn_Bullet
};
enum TRVRTFMarkerProp : Byte {
  rtfmp_ListType, rtfmp_Alignment, rtfmp_Indent, rtfmp_Space, rtfmp_Start, rtfmp_FontIndex, rtfmp_Size, rtfmp_Color,
  rtfmp_Bold, rtfmp_Italic, rtfmp_Underline, rtfmp_StrikeOut
};
using TRVRTFMarkerProps = TSet<TRVRTFMarkerProp>;

// ---------------------------------------------------------------------------------------------
// Character properties

class TRVRTFCharProperties : public TObject {
  RV_DECLARE_CLASS(TRVRTFCharProperties)
 public:
  TRVRTFCharProperties();
  virtual void Reset(Cardinal ADefLanguage, Integer ADefFontIndex);
  // Copies every field except FontName.
  virtual void Assign(const TRVRTFCharProperties& Source);
  // A descendant may take control words that the keyword table lacks: the reader hands it every
  // unknown control word of the document text that it accepts here. This class takes none.
  virtual bool CanParseKeyword(const TRVAnsiString& Keyword);
  virtual void ParseKeyword(const TRVAnsiString& Keyword, Integer Param, bool fParam);

  bool Hidden = false;
  bool IsProtected = false;
  TRVRTFBiDiMode BiDiMode = rtf_bidi_Unspecified;
  TColor Color = clWindowText;
  TColor BackColor = clNone;
  TColor UnderlineColor = clNone;
  TColor BorderColor = clNone;
  Integer SizeDouble = 24;     // half points
  Integer FontIndex = 0;       // index into the font table
  Integer CharScaleX = 100;    // percent
  Integer VShiftPt = 0;        // half points, negative downwards
  Integer CharSpacingTw = 0;
  Integer FHighlight = -1;     // the last \highlight value; -1 none
  Integer FSkipAnsiCount = 1;  // \uc
  Integer StyleSheetIndex = -1;
  Integer BorderWidthTw = 0;
  Integer BorderSpacingTw = 0;
  TFontStyles Style;
  TRVRTFFontStylesEx StyleEx;
  TRVRTFSScriptType SScriptType = rtf_ss_Normal;
  Cardinal Language = 0;
  // When not empty, the font of the run instead of FontIndex (a SYMBOL field's character).
  UnicodeString FontName;
  TRVRTFUnderlineType UnderlineType = rtf_rvut_Normal;
  TRVRTFBorderType BorderType = rtf_brdr_None;
};

// The class of every character-property record the reader creates (its states and its style
// sheet's entries); an application may put a descendant of TRVRTFCharProperties here.
using TRVRTFCharPropertiesClass = TClass;
extern TRVRTFCharPropertiesClass RVRTFCharPropertiesClass;
// A new record of that class (of TRVRTFCharProperties when the class is none or not a descendant).
std::unique_ptr<TRVRTFCharProperties> RVCreateRTFCharProperties();

// ---------------------------------------------------------------------------------------------
// Borders

class TRVRTFBorderSide : public TObject {
  RV_DECLARE_CLASS(TRVRTFBorderSide)
 public:
  void Reset();
  void Assign(const TRVRTFBorderSide& Source);
  // The space that the lines of the style take.
  Integer GetTotalBorderWidthTw() const;
  // The lines and the space to the content; 0 without lines.
  Integer GetAdditionalSpaceTw() const;

  TRVRTFBorderType BorderType = rtf_brdr_None;
  Integer WidthTw = 0;
  TColor Color = clNone;
  Integer SpaceTw = 0;
};

// Four sides, each created when first asked for.
class TRVRTFParaBorder : public TObject {
  RV_DECLARE_CLASS(TRVRTFParaBorder)
 public:
  TRVRTFParaBorder() = default;
  // Copies are deep.
  TRVRTFParaBorder(const TRVRTFParaBorder& Source) : TObject(Source) { Assign(Source); }
  TRVRTFParaBorder& operator=(const TRVRTFParaBorder& Source) {
    Assign(Source);
    return *this;
  }
  // The side (created on first use); nullptr for rtf_side_All.
  TRVRTFBorderSide* GetSides(TRVRTFSide Index);
  // The side when it exists.
  const TRVRTFBorderSide* SideIfAny(TRVRTFSide Index) const;
  // Resets the sides that exist.
  void Reset();
  // Copies the sides the source has and frees those it lacks.
  void Assign(const TRVRTFParaBorder& Source);
  std::unique_ptr<TRVRTFParaBorder> Clone() const;
  // Some side has lines.
  bool HasLines() const;

 private:
  // The sides live in place (a row definition gives each of its cells up to four); FHas says
  // which of them exist.
  TRVRTFBorderSide FSides[4];
  bool FHas[4] = {};
};

// ---------------------------------------------------------------------------------------------
// Tabs

class TRVRTFTab : public TObject {
  RV_DECLARE_CLASS(TRVRTFTab)
 public:
  Integer PositionTW = 0;
  TRVRTFTabAlign Align = rtf_tab_Left;
  TRVRTFTabLeader Leader = rtf_tl_None;
  bool IsListTab = false;
};

class TRVRTFTabList : public TRVList {
  RV_DECLARE_CLASS(TRVRTFTabList)
 public:
  TRVRTFTab* Get(Integer Index) const { return static_cast<TRVRTFTab*>(TList::Get(Index)); }
  void Put(Integer Index, TRVRTFTab* Value);
  TRVRTFTab* operator[](Integer Index) const { return Get(Index); }
  // Deep copy; nullptr just empties the list.
  void Assign(const TRVRTFTabList* Source);
  TRVRTFTab* AddNew();
  TRVRTFTab* GetLast() const { return Count() > 0 ? Get(Count() - 1) : nullptr; }
  std::unique_ptr<TRVRTFTabList> Clone() const;
};

// ---------------------------------------------------------------------------------------------
// List-marker formatting

// The formatting of a list marker, shared by old-style numbering and list levels.
class TRVRTFCustomMarkerProperties : public TObject {
  RV_DECLARE_CLASS(TRVRTFCustomMarkerProperties)
 public:
  virtual void Reset();
  // Copies every field (a descendant also its own, from a source of its kind).
  virtual void Assign(const TRVRTFCustomMarkerProperties& Source);
  // Takes Source's defined properties and the values of those that are defined.
  virtual void AssignDefinedProperties(const TRVRTFCustomMarkerProperties& Source);
  // The colour, font, size, bold, italic and strike-out of a run, where not defined here (the
  // underline is never taken).
  void UpdateFrom(const TRVRTFCharProperties& CharProps);

  TRVRTFParaListType ListType = rtf_pn_Default;
  Integer FontIndex = -1;
  Integer IndentTw = 0;
  Integer SpaceTw = 0;
  Integer Start = 0;
  TFontStyles FontStyle;
  TColor Color = clWindowText;
  TRVRTFAlignment Alignment = rtf_al_Left;
  TRVRTFMarkerProps FDefinedProperties;
  Integer FontSize = 12;  // points
};

// The marker of old-style paragraph numbering (\pn).
class TRVRTFMarkerProperties : public TRVRTFCustomMarkerProperties {
  RV_DECLARE_CLASS(TRVRTFMarkerProperties)
 public:
  void Reset() override;
  void Assign(const TRVRTFCustomMarkerProperties& Source) override;
  std::unique_ptr<TRVRTFMarkerProperties> Clone() const;

  Integer Level = 0;
  bool Hanging = false;
  UnicodeString TextAfter;
  UnicodeString TextBefore;
};

// The default markers of levels 1 to 11 of a section (\pnseclvl).
class TRVRTFMarkerPropsList : public TRVList {
  RV_DECLARE_CLASS(TRVRTFMarkerPropsList)
 public:
  static constexpr Integer LevelCount = 11;
  // Eleven reset markers.
  TRVRTFMarkerPropsList();
  TRVRTFMarkerProperties* Get(Integer Index) const { return static_cast<TRVRTFMarkerProperties*>(TList::Get(Index)); }
  // The marker of Level (1 to 11); nullptr outside them.
  TRVRTFMarkerProperties* Level(Integer ALevel) const;
  std::unique_ptr<TRVRTFMarkerPropsList> Clone() const;
};

// ---------------------------------------------------------------------------------------------
// Paragraph properties

class TRVRTFParaProperties : public TObject {
  RV_DECLARE_CLASS(TRVRTFParaProperties)
 public:
  static constexpr Integer NoMarkerTab = -1000;

  // Keeps NestingLevel and InTable once when NoResetLev is set (and clears it).
  void Reset();
  // Copies every field; the border, marker and tabs as the source has them or not at all.
  void Assign(const TRVRTFParaProperties& Source);
  // Runs before every delivery: mixes the shading into the background once, and turns the tab
  // list into its final form once (the pending tab dropped, list tabs moved to MarkerTabTw).
  void Finalize();

  // The border, marker and tab list, created on first use (and this record's own from then on).
  TRVRTFParaBorder* Border();
  TRVRTFMarkerProperties* MarkerProps();
  TRVRTFTabList* Tabs();
  // The same when they exist, for reading.
  const TRVRTFParaBorder* BorderIfAny() const { return FBorder.Get(); }
  const TRVRTFMarkerProperties* MarkerPropsIfAny() const { return FMarkerProps.Get(); }
  const TRVRTFTabList* TabsIfAny() const { return FTabs.Get(); }
  bool HasTabs() const;
  bool HasBorder() const;
  bool HasMarker() const { return FMarkerProps.Exists(); }
  // The tab that the tab keywords describe: the last of the list, one appended when the list is
  // empty or was finalized already.
  TRVRTFTab* PendingTab();

  Integer LeftIndentTw = 0;
  Integer RightIndentTw = 0;
  Integer FirstIndentTw = 0;
  Integer MarkerTabTw = NoMarkerTab;  // the list tab (\jclisttab)
  Integer OutlineLevel = 0;           // \outlinelevel plus one; 0 none
  Integer SpaceBeforeTw = 0;
  Integer SpaceAfterTw = 0;
  TRVRTFAlignment Alignment = rtf_al_Left;
  TRVRTFBiDiMode BiDiMode = rtf_bidi_Unspecified;
  TRVRTFSideEx FCurBorderSide = rtf_side_Left;
  Integer LineSpacing = 240;
  bool LineSpacingMulti = true;
  bool PageBreakBefore = false;
  TColor Color = clNone;
  Integer NestingLevel = 1;
  bool InTable = false;
  Integer Shading = 0;  // hundredths of a percent of ForeColor over Color
  TColor ForeColor = 0;
  Integer ListOverrideIndex = -1;
  Integer ListLevel = 0;
  Integer StyleSheetIndex = -1;
  bool KeepLinesTogether = false;
  bool KeepWithNext = false;
  bool NoTableEv = false;
  bool NoResetLev = false;
  TRVRTFParaWidowOrphanControl WidowOrphanControl = rtf_woc_Default;
  bool PageBreakPara = false;
  bool FTabsReady = false;

 private:
  TRVRTFShared<TRVRTFParaBorder> FBorder;
  TRVRTFShared<TRVRTFMarkerProperties> FMarkerProps;
  TRVRTFShared<TRVRTFTabList> FTabs;
};

// ---------------------------------------------------------------------------------------------
// Section and document properties

class TRVRTFSectionProperties : public TObject {
  RV_DECLARE_CLASS(TRVRTFSectionProperties)
 public:
  void Reset();
  // Copies every field except HeaderYTw and FooterYTw.
  void Assign(const TRVRTFSectionProperties& Source);
  // The default markers of levels 1 to 11, created on first use.
  TRVRTFMarkerPropsList* DefMarkerPropsList();
  const TRVRTFMarkerPropsList* DefMarkerPropsListIfAny() const { return FDefMarkerPropsList.Get(); }

  Integer ColumnCount = 1;
  TRVRTFSectionBreakType SectionBreakType = rtf_sbk_Page;
  Integer PageNumberXTw = 720;
  Integer PageNumberYTw = 720;
  TRVRTFPageNumberFormat PageNumberFormat = rtf_pg_Decimal;
  Integer HeaderYTw = 720;
  Integer FooterYTw = 720;
  bool HasTitlePage = false;

 private:
  TRVRTFShared<TRVRTFMarkerPropsList> FDefMarkerPropsList;
};

// The document's page and information; one per reader, not saved by groups.
class TRVRTFDocProperties : public TObject {
  RV_DECLARE_CLASS(TRVRTFDocProperties)
 public:
  void Reset();
  void Assign(const TRVRTFDocProperties& Source);

  Integer PaperWidthTw = 12240;
  Integer PaperHeightTw = 15840;
  Integer LeftMarginTw = 1800;
  Integer RightMarginTw = 1800;
  Integer TopMarginTw = 1440;
  Integer BottomMarginTw = 1440;
  Integer PageNumberStart = 1;
  bool FacingPages = false;
  bool MirrorMargins = false;
  bool Landscape = false;
  Integer ViewScale = 100;
  TRVRTFZoomKind ZoomKind = rtf_zk_None;
  bool FootnotePageRestart = false;
  UnicodeString Author;
  UnicodeString Comments;
  UnicodeString Title;
};

// Replaces entry Index of a list that owns its objects, freeing the old object.
void RVRTFPutOwned(TList& List, Integer Index, TObject* Value);

// Shading Shading (hundredths of a percent) of Fore over Back, per channel, as an RGB colour;
// clNone as the background counts as white.
TColor RVRTFMixShading(TColor Back, TColor Fore, Integer Shading);
