// The style sheet component: it owns the text, paragraph and list styles and the style
// templates, fixes the units of all style lengths, holds the colours, cursors and options of
// display and editing, and chooses the graphic interface through which text is measured and
// drawn. Documents refer to its styles by index.
#pragma once

#include <functional>
#include <memory>

#include "Graphics.h"
#include "GraphicsNames.h"
#include "RVFontInfo.h"
#include "RVLayoutServices.h"
#include "RVListInfo.h"
#include "RVParaInfo.h"
#include "RVStyleTemplate.h"

class TPicture;
class TStream;
class TRVGraphicInterface;

RV_ENUM_NAMES(TRVStyleUnits, "rvstuPixels", "rvstuTwips", "rvstuEMU")

enum TRVSelectionMode { rvsmChar, rvsmWord, rvsmParagraph };
RV_ENUM_NAMES(TRVSelectionMode, "rvsmChar", "rvsmWord", "rvsmParagraph")
enum TRVSelectionStyle { rvssItems, rvssLines };
RV_ENUM_NAMES(TRVSelectionStyle, "rvssItems", "rvssLines")
enum TRVTextBackgroundKind { rvtbkSimple, rvtbkItems, rvtbkLines };
RV_ENUM_NAMES(TRVTextBackgroundKind, "rvtbkSimple", "rvtbkItems", "rvtbkLines")
enum TRVFieldHighlightType { rvfhNever, rvfhCurrent, rvfhAlways };
RV_ENUM_NAMES(TRVFieldHighlightType, "rvfhNever", "rvfhCurrent", "rvfhAlways")
enum TRVSeqType { rvseqDecimal, rvseqLowerAlpha, rvseqUpperAlpha, rvseqLowerRoman, rvseqUpperRoman };
RV_ENUM_NAMES(TRVSeqType, "rvseqDecimal", "rvseqLowerAlpha", "rvseqUpperAlpha", "rvseqLowerRoman", "rvseqUpperRoman")
enum TRVLineWrapMode { rvWrapAnywhere, rvWrapSimple, rvWrapNormal };
RV_ENUM_NAMES(TRVLineWrapMode, "rvWrapAnywhere", "rvWrapSimple", "rvWrapNormal")
enum TRVSelectionHandleKind { rvshkWedge, rvshkCircle };
RV_ENUM_NAMES(TRVSelectionHandleKind, "rvshkWedge", "rvshkCircle")
enum TRVTextEngine { rvteWindows, rvteUniscribe };
RV_ENUM_NAMES(TRVTextEngine, "rvteWindows", "rvteUniscribe")
using TRVCodePage = Cardinal;

// The cursors the style sheet registers in the screen's cursor table.
constexpr TCursor crJump = 101;
constexpr TCursor crRVFlipArrow = 106;
constexpr TCursor crRVLayingIBeam = 107;

// The Uniscribe graphic interface's unit installs its constructor here when Uniscribe can be
// used; while it is nil, text goes through the GDI graphic interface.
extern TRVGraphicInterface* (*RVUniscribeGraphicInterfaceCreator)();

class TRVStyle;

// Events through which a style sheet's owner may apply and draw styles itself; DoDefault starts
// true, and a handler that did the work clears it.
using TRVApplyStyleEvent =
    std::function<void(TRVStyle* Sender, TCanvas* Canvas, Integer StyleNo, const TRVScreenAndDevice* PSaD,
                       bool& DoDefault)>;
using TRVAfterApplyStyleEvent = std::function<void(TRVStyle* Sender, TCanvas* Canvas, Integer StyleNo)>;
using TRVApplyStyleColorEvent =
    std::function<void(TRVStyle* Sender, TCanvas* Canvas, Integer StyleNo, TRVTextDrawStates DrawState,
                       TRVColoredParts ApplyTo, bool& DoDefault)>;
using TRVDrawStyleTextEvent = std::function<void(
    TRVStyle* Sender, const UnicodeString& s, TCanvas* Canvas, Integer StyleNo, Integer SpaceAtLeft, Integer Left,
    Integer Top, Integer Width, Integer Height, Integer BaseLine, Integer TextWidth, Integer SpaceCount,
    TRVTextDrawStates DrawState, bool Printing, bool PreviewCorrection, bool ForMetafile, TRVColorMode ColorMode,
    TRVBiDiMode DefBiDiMode, TCanvas* RefCanvas, Integer LeftNoExpIndex, Integer RightNoExpIndex,
    const TRVScreenAndDevice* PSaD, bool& DoDefault)>;
using TRVStyleHoverSensitiveEvent = std::function<void(TRVStyle* Sender, Integer StyleNo, bool& Sensitive)>;
using TRVDrawTextBackEvent =
    std::function<void(TRVStyle* Sender, TCanvas* Canvas, Integer StyleNo, Integer Left, Integer Top, Integer Width,
                       Integer Height, TRVTextDrawStates DrawState, bool& DoDefault)>;
using TRVDrawCheckpointEvent =
    std::function<void(TRVStyle* Sender, TCanvas* Canvas, Integer X, Integer Y, Integer ItemNo, Integer XShift,
                       bool RaiseEvent, TControl* Control, bool& DoDefault)>;
using TRVDrawPageBreakEvent =
    std::function<void(TRVStyle* Sender, TCanvas* Canvas, Integer Y, Integer XShift, TRVPageBreakType PageBreakType,
                       TControl* Control, bool& DoDefault)>;
using TRVDrawParaRectEvent =
    std::function<void(TRVStyle* Sender, TCanvas* Canvas, Integer ParaNo, const TRect& ARect, bool& DoDefault)>;

class TRVStyle : public TComponent, public TRVStyleSheetBase {
  RV_DECLARE_CLASS(TRVStyle)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVStyle(TComponent* AOwner = nullptr);
  ~TRVStyle() override;
  TRVStyle* AsRVStyle() override { return this; }

  // The classes of the styles of the three collections.
  virtual TClass GetTextStyleClass() const;
  virtual TClass GetParaStyleClass() const;
  virtual TClass GetListStyleClass() const;
  // The index of a style equal to the given one in every property (style 0 tried first), else
  // of a non-standard copy appended.
  virtual Integer FindTextStyle(const TFontInfo* TextStyle);
  virtual Integer FindParaStyle(const TParaInfo* ParaStyle);
  // Appends a default text style; returns its index.
  Integer AddTextStyle();
  // Removes and frees the text style at Index; an index outside the collection raises the
  // list-index error (the collection's error style is never freed).
  void DeleteTextStyle(Integer Index);
  void ResetTextStyles();
  void ResetParaStyles();
  // Every paragraph and text style recomputes its modified properties against its templates.
  void UpdateModifiedProperties();
  // The next tab stop after X in paragraph style ParaNo, in device pixels.
  void GetNextTab(Integer ParaNo, Integer X, const TRVScreenAndDevice& sad, Integer& Position,
                  TRVUnicodeString& Leader, TRVTabAlign& Align, TRVBiDiMode DefBiDiMode, Integer LeftIndent,
                  Integer RightIndent, Integer LeftMargin) const;

  // The sheet as a CSS style sheet: a rule for each text style ("rvts" + index), paragraph style
  // ("rvps" + index) and distinct list level, lines ending in CR LF. SaveCSS writes the file
  // (replaced only once complete) with an indent of one blank; false when that fails.
  // The whole sheet in one INI section: its own keys (each only when it differs from a new
  // sheet's), then the paragraph, text and list styles and the style templates, each collection
  // with its count. Saving erases the section first; loading refills every collection and takes
  // lengths as they are, in the units read ("Units"), then links the templates.
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section);
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section);
  // An INI file on disk: built in memory and written once, replacing the file as a whole (its
  // other sections are kept). Errors of reading or writing the file propagate.
  void SaveINI(const UnicodeString& FileName, const UnicodeString& Section);
  void LoadINI(const UnicodeString& FileName, const UnicodeString& Section);
  // The current user's registry key BaseKey, section "RVStyle".
  void SaveReg(const UnicodeString& BaseKey);
  void LoadReg(const UnicodeString& BaseKey);

  bool SaveCSS(const UnicodeString& FileName, TRVSaveCSSOptions AOptions);
  void SaveCSSToStream(TStream* Stream, TRVSaveCSSOptions AOptions, const TRVAnsiString& Indent);

  // The graphic interface (owned), made again when TextEngine changes.
  TRVGraphicInterface* GraphicInterface() const { return FGraphicInterface.get(); }
  // A new GDI graphic interface that needs no sheet; the caller owns it.
  static TRVGraphicInterface* CreateSystemGraphicInterface();

  TFontInfos* TextStyles() const { return FTextStyles.get(); }
  void SetTextStyles(TFontInfos* Value);
  TParaInfos* ParaStyles() const { return FParaStyles.get(); }
  void SetParaStyles(TParaInfos* Value);
  TRVListInfos* ListStyles() const { return FListStyles.get(); }
  void SetListStyles(TRVListInfos* Value);
  // The templates of the main sheet when there is one (followed through chains), else own.
  TRVStyleTemplateCollection* StyleTemplates() const;
  void SetStyleTemplates(TRVStyleTemplateCollection* Value);
  TRVStyleTemplateCollection* OwnStyleTemplates() const { return FStyleTemplates.get(); }
  // The sheet whose templates this one uses. A sheet given as its own main sheet counts as nil.
  // Not kept in component streams yet: they cannot name another component.
  TRVStyle* MainRVStyle() const { return FMainRVStyle; }
  void SetMainRVStyle(TRVStyle* Value);

  // The picture shown for pictures that cannot be read: made on first use.
  TPicture* InvalidPicture() const;
  // A copy of Value; nil frees the picture (the next read makes the default again).
  void SetInvalidPicture(TPicture* Value);

  TRVStyleUnits Units() const { return FUnits; }
  Integer UnitsPixelsPerInch() const { return FUnitsPixelsPerInch; }
  TRVTextEngine TextEngine() const { return FTextEngine; }
  void SetTextEngine(TRVTextEngine Value);

#define RV_STYLE_PROP(Type, Name, Default)               \
  Type Name() const { return F##Name; }                  \
  void Set##Name(Type Value) { F##Name = Value; }        \
                                                         \
 private:                                                \
  Type F##Name = Default;                                \
                                                         \
 public:
  RV_STYLE_PROP(Integer, SpacesInTab, 0)
  RV_STYLE_PROP(TRVStyleLength, DefTabWidth, 48)
  RV_STYLE_PROP(TCursor, JumpCursor, crJump)
  RV_STYLE_PROP(TCursor, LineSelectCursor, crRVFlipArrow)
  RV_STYLE_PROP(bool, FullRedraw, false)
  RV_STYLE_PROP(bool, UseSound, true)
  RV_STYLE_PROP(TColor, Color, clWindow)
  RV_STYLE_PROP(TColor, HoverColor, clNone)
  RV_STYLE_PROP(TColor, CurrentItemColor, clNone)
  RV_STYLE_PROP(TColor, SelColor, clHighlight)
  RV_STYLE_PROP(TColor, InactiveSelColor, clHighlight)
  RV_STYLE_PROP(TColor, SelTextColor, clHighlightText)
  RV_STYLE_PROP(TColor, InactiveSelTextColor, clHighlightText)
  RV_STYLE_PROP(TColor, CheckpointColor, clGreen)
  RV_STYLE_PROP(TColor, CheckpointEvColor, clLime)
  RV_STYLE_PROP(TColor, PageBreakColor, clBtnShadow)
  RV_STYLE_PROP(TColor, SoftPageBreakColor, clBtnFace)
  RV_STYLE_PROP(TColor, LiveSpellingColor, clRed)
  RV_STYLE_PROP(TColor, FloatingLineColor, TColor(0xBDA28A))
  RV_STYLE_PROP(TColor, SpecialCharactersColor, clNone)
  RV_STYLE_PROP(TColor, GridColor, clBtnFace)
  RV_STYLE_PROP(TColor, GridReadOnlyColor, clBtnFace)
  RV_STYLE_PROP(TPenStyle, GridStyle, psDot)
  RV_STYLE_PROP(TPenStyle, GridReadOnlyStyle, psClear)
  RV_STYLE_PROP(TRVSelectionMode, SelectionMode, rvsmWord)
  RV_STYLE_PROP(TRVSelectionStyle, SelectionStyle, rvssItems)
  RV_STYLE_PROP(TRVTextBackgroundKind, TextBackgroundKind, rvtbkItems)
  RV_STYLE_PROP(TColor, FieldHighlightColor, clBtnFace)
  RV_STYLE_PROP(TRVFieldHighlightType, FieldHighlightType, rvfhCurrent)
  RV_STYLE_PROP(TColor, DisabledFontColor, clNone)
  RV_STYLE_PROP(TRVSeqType, FootnoteNumbering, rvseqDecimal)
  RV_STYLE_PROP(TRVSeqType, EndnoteNumbering, rvseqLowerRoman)
  RV_STYLE_PROP(TRVSeqType, SidenoteNumbering, rvseqLowerAlpha)
  RV_STYLE_PROP(bool, FootnotePageReset, true)
  RV_STYLE_PROP(TRVLineWrapMode, LineWrapMode, rvWrapNormal)
  RV_STYLE_PROP(Integer, DefUnicodeStyle, -1)
  RV_STYLE_PROP(TRVCodePage, DefCodePage, 0)
  RV_STYLE_PROP(TFontQuality, FontQuality, fqDefault)
  RV_STYLE_PROP(TRVSelectionHandleKind, SelectionHandleKind, rvshkWedge)
#undef RV_STYLE_PROP

  // Public, not streamed.
  bool DefaultUnicodeStyles = true;
  bool SaveStyleTemplatesForNonMain = false;
  // What event handlers of drawing learn about the item being drawn.
  Integer ItemNo = 0, OffsetInItem = 0, XShiftParam = 0, YShiftParam = 0;
  TPersistent* RVData = nullptr;

  void Loaded() override;

  // ---- applying styles and drawing styled text (each offered to its event first) -----------
  TRVApplyStyleEvent OnApplyStyle;
  TRVAfterApplyStyleEvent OnAfterApplyStyle;
  TRVApplyStyleColorEvent OnApplyStyleColor;
  TRVDrawStyleTextEvent OnDrawStyleText;
  TRVStyleHoverSensitiveEvent OnStyleHoverSensitive;
  TRVDrawTextBackEvent OnDrawTextBack;
  TRVDrawCheckpointEvent OnDrawCheckpoint;
  TRVDrawPageBreakEvent OnDrawPageBreak;
  TRVDrawParaRectEvent OnDrawParaBack;

  // Selects text style StyleNo into Canvas. When a handler did the work for the formatting
  // canvas, the font height it set is scaled to that canvas.
  void ApplyStyle(TCanvas* Canvas, Integer StyleNo, TRVBiDiMode DefBiDiMode, bool CanUseCustomPPI,
                  bool CanUseFontQuality, const TRVExtraFontInfo* ExtraFontInfo, bool IgnoreSubSuperScript,
                  bool ToFormatCanvas, bool UseVerticalFont, const TRVScreenAndDevice* PSaD, Integer PixelsPerInch);
  void ApplyStyleColor(TCanvas* Canvas, Integer StyleNo, TRVTextDrawStates DrawState, bool Printing,
                       TRVColorMode ColorMode, TControl* AControl);
  void ApplyStyleBackColor(TCanvas* Canvas, Integer StyleNo, TRVTextDrawStates DrawState, bool Printing,
                           TRVColorMode ColorMode, TControl* AControl);
  void ApplyStyleTextColor(TCanvas* Canvas, Integer StyleNo, TRVTextDrawStates DrawState, bool Printing,
                           TRVColorMode ColorMode, TControl* AControl);
  void DrawStyleText(const UnicodeString& s, TCanvas* Canvas, Integer AItemNo, Integer AOffsetInItem,
                     Integer StyleNo, TPersistent* ARVData, Integer SpaceAtLeft, Integer Left, Integer Top,
                     Integer Width, Integer Height, Integer BaseLine, Integer TextWidth, Integer SpaceCount,
                     TRVTextDrawStates DrawState, bool Printing, bool PreviewCorrection, bool ForMetafile,
                     TRVColorMode ColorMode, TRVBiDiMode DefBiDiMode, TCanvas* RefCanvas, Integer LeftNoExpIndex,
                     Integer RightNoExpIndex, const TRVScreenAndDevice* PSaD, TControl* AControl);
  // Draws the characters Index1..Index2 (1-based) of a run, clipped to them, as selected.
  void DrawSelectedStyleText(const UnicodeString& s, TCanvas* Canvas, Integer AItemNo, Integer AOffsetInItem,
                             Integer StyleNo, TPersistent* ARVData, Integer SpaceAtLeft, Integer Left, Integer Top,
                             Integer Width, Integer Height, Integer BaseLine, Integer TextWidth, Integer SpaceCount,
                             TRVTextDrawStates DrawState, bool Printing, bool PreviewCorrection, bool ForMetafile,
                             TRVColorMode ColorMode, TRVBiDiMode DefBiDiMode, TCanvas* RefCanvas, Integer Index1,
                             Integer Index2, Integer LeftNoExpIndex, Integer RightNoExpIndex,
                             const TRVScreenAndDevice* PSaD, TControl* AControl);
  void DrawTextBack(TCanvas* Canvas, Integer AItemNo, Integer StyleNo, TPersistent* ARVData, Integer Left,
                    Integer Top, Integer Width, Integer Height, TRVTextDrawStates DrawState, bool Printing,
                    TRVColorMode ColorMode, TControl* AControl);
  void DrawCheckpoint(TCanvas* Canvas, Integer X, Integer Y, Integer AreaLeft, Integer Width, TPersistent* ARVData,
                      Integer AItemNo, Integer XShift, bool RaiseEvent, TControl* Control);
  void DrawPageBreak(TCanvas* Canvas, Integer Y, Integer XShift, TRVPageBreakType PageBreakType, TControl* Control,
                     TPersistent* ARVData, Integer AItemNo);
  void DrawParaBack(TCanvas* Canvas, Integer ParaNo, const TRect& Rect, bool Printing, TRVColorMode ColorMode,
                    bool UseOpacity, TControl* AControl);
  bool StyleHoverSensitive(Integer StyleNo);
  TColor GetHoverColor(Integer StyleNo) const;
  TColor GetSelectionColor(bool Focused, bool Background) const;

 protected:
  // Makes the graphic interface when there is none: Uniscribe when asked for and available,
  // else GDI.
  virtual void CreateGraphicInterface();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ConvertStylesToDifferentUnits(TRVStyleUnits NewUnits) override;
  // The own templates are streamed only while there is no main sheet.
  bool StoreStyleTemplates() const { return FMainRVStyle == nullptr; }
  // The invalid picture is streamed once it exists (read or assigned).
  bool StoreInvalidPicture() const { return FInvalidPicture != nullptr; }

 private:
  void SetUnitsProp(TRVStyleUnits Value) { SetUnits(Value); }
  std::unique_ptr<TFontInfos> FTextStyles;
  std::unique_ptr<TParaInfos> FParaStyles;
  std::unique_ptr<TRVListInfos> FListStyles;
  std::unique_ptr<TRVStyleTemplateCollection> FStyleTemplates;
  std::unique_ptr<TRVGraphicInterface> FGraphicInterface;
  mutable std::unique_ptr<TPicture> FInvalidPicture;
  TRVStyle* FMainRVStyle = nullptr;
  TRVTextEngine FTextEngine = rvteUniscribe;
};

// Makes graphic interfaces for text where no style sheet is at hand.
class TRVGraphicInterfaceFactory : public TObject {
  RV_DECLARE_CLASS(TRVGraphicInterfaceFactory)
 public:
  TRVTextEngine TextEngine = rvteUniscribe;
  // Uniscribe when asked for and available, else GDI; the caller owns it.
  TRVGraphicInterface* CreateTextGraphicInterface() const;
};

// The style unit's factory, made at start-up and freed at shutdown (nil outside that span).
TRVGraphicInterfaceFactory* RVGraphicInterfaceFactory();
void RVCreateGraphicInterfaceFactory();
void RVFreeGraphicInterfaceFactory();
