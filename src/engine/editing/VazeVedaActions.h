// The base of the user-interface actions that work on an editor, and their control panel: the
// component that holds what every action shares (language, dialog font, file filters, default
// control, auxiliary components, page header and footer, picture download during an import).
// Actions that have no panel of their own use the default panel: the first panel the
// application makes, else the start-up panel that the unit makes.
#pragma once

#include <functional>
#include <memory>

#include "ActnList.h"
#include "RVAMessageID.h"
#include "RVDocParams.h"
#include "RVStyle.h"
#include "RVViewerLink.h"

class TColorDialog;
class TCustomRVControl;
class TCustomVazeVeda;
class TCustomVazeVedaEdit;
class TRVAControlPanel;
class TRVACustomColorDialogInterface;
class TRVACustomDownloadInterface;
class TRVACustomSpellInterface;
class TRVHTMLComponent;
class TRVPrint;
class TRVXMLComponent;
class TStringList;
class TWinControl;

// ---------------------------------------------------------------------------------------------
// Actions

// An action whose caption and hint are messages of the table, in its panel's language.
class TrvCustomAction : public TAction {
  RV_DECLARE_CLASS(TrvCustomAction)
 public:
  using TAction::TAction;
  ~TrvCustomAction() override;
  TRVAControlPanel* ControlPanel() const { return FControlPanel; }
  void SetControlPanel(TRVAControlPanel* Value);
  TRVAMessageID MessageID() const { return FMessageID; }
  void SetMessageID(TRVAMessageID Value) { FMessageID = Value; }
  bool Disabled() const { return FDisabled; }
  void SetDisabled(bool Value) { FDisabled = Value; }

  // Caption: message MessageID; hint: the next message (nothing without a MessageID).
  virtual void Localize();
  // Actions that keep lengths convert them when the style sheet's units change.
  virtual void ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits) {}
  // ControlPanel, else the default panel.
  TRVAControlPanel* GetControlPanel() const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TRVAControlPanel* FControlPanel = nullptr;
  TRVAMessageID FMessageID = rvam_Empty;
  bool FDisabled = false;
};

// An action on an editor: its Control, else the panel's DefaultControl, else the target that the
// framework offers (the focused control).
class TrvAction : public TrvCustomAction {
  RV_DECLARE_CLASS(TrvAction)
 public:
  using TrvCustomAction::TrvCustomAction;
  ~TrvAction() override;
  TCustomRVControl* Control() const { return FControl; }
  // A control that gives no editor raises "This control type is not supported by
  // VazeVedaActions".
  virtual void SetControl(TCustomRVControl* Value);

  bool HandlesTarget(TObject* Target) override;
  // Enabled: actions of the panel are enabled, this one is not disabled, and it is allowed in the
  // panel's user interface.
  void UpdateTarget(TObject* Target) override;

  // Passed as MainDoc when the editor is looked up.
  virtual bool GetMainDocFlag() { return false; }
  // Hooks for actions that extend the base.
  virtual void ActionHookA(TObject* A, TObject* B) {}
  virtual bool ActionHookB() { return true; }
  // False keeps the action disabled in the text-only user interface.
  virtual bool AllowedInTextInterface() { return true; }
  // The editor that the action works on (the active editor of the chosen control: for an editor
  // holding a table, the cell editor being worked in), or nullptr.
  virtual TCustomVazeVedaEdit* GetControl(TObject* Target);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool IsActionEnabled();
  TCustomRVControl* FControl = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The control panel

enum TRVAUserInterface { rvauiFull, rvauiHTML, rvauiRTF, rvauiText };
enum TRVASearchScope { rvssFromCursor, rvssAskUser, rvssGlobal };
// Index of the format a save dialog offers first (0..6).
using TrvFileSaveFilter = Integer;
enum TRVAFileOperation { rvafoOpen, rvafoSave, rvafoInsert, rvafoExport };

constexpr int RVA_COLOR_COUNT = 40;
struct TRVAColorName {
  const char16_t* Name;  // text of the panel's language (valid while it exists), or the built-in English name
  TColor Color;
};

// The font of a page header or footer.
class TRVAFont : public TFont {
  RV_DECLARE_CLASS(TRVAFont)
 public:
  using TFont::TFont;
};

// A page header or footer: "- &p -" style text with codes that printing fills in.
class TRVAHFInfo : public TPersistent {
  RV_DECLARE_CLASS(TRVAHFInfo)
 public:
  TRVAHFInfo();  // "Arial" 10 pt, centred, printed on the first page
  ~TRVAHFInfo() override;
  void Assign(TPersistent* Source) override;
  TRVAFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value);
  const TRVUnicodeString& Text() const { return FText; }
  void SetText(const TRVUnicodeString& Value) { FText = Value; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  bool PrintOnFirstPage() const { return FPrintOnFirstPage; }
  void SetPrintOnFirstPage(bool Value) { FPrintOnFirstPage = Value; }

 private:
  std::unique_ptr<TRVAFont> FFont;
  TRVUnicodeString FText;
  TAlignment FAlignment = taCenter;
  bool FPrintOnFirstPage = true;
};

using TRVStyleNeededEvent =
    std::function<void(TrvAction* Sender, TRVStyle* RVStyle, TCustomRVInfo* StyleInfo, Integer& StyleNo)>;
using TRVAEditEvent = std::function<void(TrvAction* Sender, TCustomVazeVedaEdit* Edit)>;
using TRVAEditEvent2 = std::function<void(TrvCustomAction* Sender, TCustomVazeVedaEdit* Edit)>;
using TRVCustomFileOperationEvent =
    std::function<void(TrvAction* Sender, TCustomVazeVedaEdit* Edit, const UnicodeString& FileName,
                       TRVAFileOperation Operation, TRVSaveFormat& SaveFormat, Integer& CustomFilterIndex,
                       bool& Success)>;
using TRVADownloadEvent = std::function<void(TrvAction* Sender, const TRVUnicodeString& Source)>;
using TRVGetActionControlCoordsEvent = std::function<void(TrvAction* Sender, TRect& R)>;
using TRVCreateFormEvent = std::function<void(TComponent* Form)>;
using TRVHeaderFooterCodeEvent = std::function<void(TrvAction* Sender, TCustomVazeVedaEdit* Edit,
                                                    const TRVUnicodeString& Code, TRVUnicodeString& Value)>;

class TRVAControlPanel : public TComponent {
  RV_DECLARE_CLASS(TRVAControlPanel)
 public:
  // Takes the language of the default panel, or the default language when there is no panel;
  // becomes the default panel when there is none yet or the default is the start-up panel.
  explicit TRVAControlPanel(TComponent* AOwner = nullptr);
  // When this is the default panel, the start-up panel becomes the default again.
  ~TRVAControlPanel() override;

  // This panel becomes the default panel.
  void Activate();

  // ---- language: the colour names follow it
  Integer LanguageIndex() const { return FLanguageIndex; }
  // Below 0 the built-in English names, otherwise the texts of the colour messages in that
  // language. A bad index raises the list-index error and leaves the panel as it was.
  void SetLanguageIndex(Integer Value);
  // The English name of the current language; setting selects one by English or native name
  // ("Invalid language: " and the name when none has it).
  UnicodeString Language();
  void SetLanguage(const UnicodeString& Value);
  TRVAColorName ColorNames[RVA_COLOR_COUNT];

  // ---- components the panel refers to (each cleared when it goes)
  TCustomRVControl* DefaultControl() const { return FDefaultControl; }
  // A control that gives no editor raises "This control type is not supported by
  // VazeVedaActions".
  void SetDefaultControl(TCustomRVControl* Value);
  TColorDialog* ColorDialog() const { return FColorDialog; }
  void SetColorDialog(TColorDialog* Value);
  TRVACustomColorDialogInterface* ColorDialogInterface() const { return FColorDialogInterface; }
  void SetColorDialogInterface(TRVACustomColorDialogInterface* Value);
  TRVACustomSpellInterface* SpellInterface() const { return FSpellInterface; }
  void SetSpellInterface(TRVACustomSpellInterface* Value);
  TRVACustomDownloadInterface* DownloadInterface() const { return FDownloadInterface; }
  void SetDownloadInterface(TRVACustomDownloadInterface* Value);
  TRVXMLComponent* XMLComponent() const { return FXMLComponent; }
  void SetXMLComponent(TRVXMLComponent* Value);
  TRVHTMLComponent* HTMLComponent() const { return FHTMLComponent; }
  void SetHTMLComponent(TRVHTMLComponent* Value);
  TRVPrint* RVPrint() const { return FRVPrint; }
  void SetRVPrint(TRVPrint* Value);

  // ---- owned objects; setting copies the value
  TRVAHFInfo* Header() const { return FHeader.get(); }
  void SetHeader(TRVAHFInfo* Value);
  TRVAHFInfo* Footer() const { return FFooter.get(); }
  void SetFooter(TRVAHFInfo* Value);
  TRVDocParameters* DefaultDocParameters() const { return FDefaultDocParameters.get(); }
  void SetDefaultDocParameters(TRVDocParameters* Value);

  // ---- settings
#define RVA_PANEL_PROP(Type, Name, Default)       \
  Type Name() const { return F##Name; }           \
  void Set##Name(Type Value) { F##Name = Value; } \
                                                  \
 private:                                         \
  Type F##Name = Default;                         \
                                                  \
 public:
  RVA_PANEL_PROP(TFontName, DialogFontName, u"Tahoma")
  RVA_PANEL_PROP(Integer, DialogFontSize, 8)
  RVA_PANEL_PROP(Integer, FirstPageNumber, 1)
  RVA_PANEL_PROP(TRVPixelLength, DefaultMargin, 5)
  RVA_PANEL_PROP(bool, UseXPThemes, true)
  RVA_PANEL_PROP(bool, ActionsEnabled, true)
  RVA_PANEL_PROP(bool, UseHelpFiles, true)
  RVA_PANEL_PROP(bool, AddColorNameToHints, true)
  RVA_PANEL_PROP(bool, ShowSoftPageBreaks, true)
  RVA_PANEL_PROP(bool, RVFLocalizable, true)
  RVA_PANEL_PROP(bool, PixelBorders, false)
  RVA_PANEL_PROP(bool, UseTextCodePageDialog, true)
  RVA_PANEL_PROP(bool, XMLLocalizable, true)
  RVA_PANEL_PROP(UnicodeString, XMLFilter, u"XML Files (*.xml)|*.xml")
  RVA_PANEL_PROP(TColor, DefaultColor, clWindow)
  RVA_PANEL_PROP(bool, AutoDeleteUnusedStyles, true)
  RVA_PANEL_PROP(UnicodeString, RVFFilter, u"VazeVeda Files (*.rvf)|*.rvf")
  RVA_PANEL_PROP(UnicodeString, DefaultExt, u"rvf")
  RVA_PANEL_PROP(UnicodeString, RVFormatTitle, u"VazeVeda Format")
  RVA_PANEL_PROP(UnicodeString, DefaultFileName, u"Untitled.rvf")
  RVA_PANEL_PROP(TrvFileSaveFilter, DefaultFileFormat, 0)
  RVA_PANEL_PROP(Integer, DefaultCustomFilterIndex, 1)
  RVA_PANEL_PROP(TRVAUserInterface, UserInterface, rvauiFull)
  RVA_PANEL_PROP(TRVUnits, UnitsDisplay, rvuPixels)
  RVA_PANEL_PROP(TRVStyleUnits, UnitsProgram, rvstuPixels)
  RVA_PANEL_PROP(TRVASearchScope, SearchScope, rvssAskUser)
  RVA_PANEL_PROP(UnicodeString, RVStylesFilter, u"VazeVeda Styles (*.rvst)|*.rvst")
  RVA_PANEL_PROP(UnicodeString, RVStylesExt, u"rvst")
  RVA_PANEL_PROP(bool, MetafileCompatibility, false)
#undef RVA_PANEL_PROP

  // ---- events
  TRVAddStyleEvent OnAddStyle;
  TRVStyleNeededEvent OnStyleNeeded;
  TRVAEditEvent OnMarginsChanged;
  TRVAEditEvent2 OnViewChanged;
  TRVCustomFileOperationEvent OnCustomFileOperation;
  TRVADownloadEvent OnDownload;
  TRVAEditEvent OnBackgroundChange;
  TRVGetActionControlCoordsEvent OnGetActionControlCoords;
  TRVCreateFormEvent OnCreateForm;
  TRVHeaderFooterCodeEvent OnGetHeaderFooterCode;

  void DoOnMarginsChanged(TrvAction* Sender, TCustomVazeVedaEdit* Edit);
  void DoOnViewChanged(TrvCustomAction* Sender, TCustomVazeVedaEdit* Edit);
  void DoOnCreateForm(TComponent* Form);
  // An empty rectangle unless OnGetActionControlCoords fills it.
  TRect GetActionControlCoords(TrvAction* Sender);
  void DoDownload(TrvAction* Sender, const TRVUnicodeString& Source);

  // ---- pictures of a document that an action imports: between InitImportPictures and
  // DoneImportPictures the panel answers the editor's picture requests (DoImportPicture), after
  // OriginalEvent (the editor's own handler). A picture on the web is downloaded once per import.
  void InitImportPictures(TrvAction* Sender, TRVImportPictureEvent OriginalEvent);
  void DoImportPicture(TCustomVazeVeda* Sender, const UnicodeString& Location, Integer Width, Integer Height,
                       TGraphic*& Graphic);
  void DoneImportPictures();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  Integer FLanguageIndex = -1;
  TCustomRVControl* FDefaultControl = nullptr;
  TColorDialog* FColorDialog = nullptr;
  TRVACustomColorDialogInterface* FColorDialogInterface = nullptr;
  TRVACustomSpellInterface* FSpellInterface = nullptr;
  TRVACustomDownloadInterface* FDownloadInterface = nullptr;
  TRVXMLComponent* FXMLComponent = nullptr;
  TRVHTMLComponent* FHTMLComponent = nullptr;
  TRVPrint* FRVPrint = nullptr;
  std::unique_ptr<TRVAHFInfo> FHeader, FFooter;
  std::unique_ptr<TRVDocParameters> FDefaultDocParameters;
  // The pictures downloaded during one import, by location (each object owned).
  std::unique_ptr<TStringList> FDownloadedPictures;
  TrvAction* FSender = nullptr;
  TRVImportPictureEvent FStoredOnImportPicture;
  // Moves the free notification from Old to New and stores New.
  template <class T>
  void SetReference(T*& Field, T* Value);
};

// The panel that actions and lookups use when they are given none; nullptr when none exists.
TRVAControlPanel* RVAGetDefaultControlPanel();
// The start-up panel (nullptr before the unit's start-up and after its end).
TRVAControlPanel* RVAGetStartupControlPanel();

// ---------------------------------------------------------------------------------------------
// What actions use of ordinary edit controls, and message boxes

// Commands of RVAEditControlCommand.
enum : Integer {
  rvaecIsEdit = 0, rvaecHasSelection, rvaecCanPaste, rvaecCanPasteText, rvaecCanUndo, rvaecCopy, rvaecCut,
  rvaecPaste, rvaecPasteText, rvaecUndo
};
// The hook through which actions treat the platform's edit controls (0: is an edit control; 1:
// has a selection; 2, 3: the clipboard holds text; 4: can undo; 5 copy, 6 cut, 7 and 8 paste, 9
// undo, answering true; above 9: true).
extern std::function<bool(TControl* Control, Integer Command)> RVAEditControlHook;
// The hook through which actions show message boxes.
extern std::function<Integer(const UnicodeString& Text, const UnicodeString& Caption, Integer Flags)>
    RVAMessageBoxHookProc;

bool RVAEditControlCommand(TControl* Control, Integer Command);
// The window of an edit control; 0 for other controls.
HWND RVAGetEditHandle(TControl* Control);
// The platform has no combo-box information service: the pointer stays empty.
void RVABindGetComboBoxInfo();
extern void* RVAGetComboBoxInfoProc;
// The application's message box.
Integer RVAMessageBoxHook(const UnicodeString& Text, const UnicodeString& Caption, Integer Flags);
// No help library is ever loaded: nothing to close.
void RVACloseHtmlHelp();

// ---------------------------------------------------------------------------------------------
// The start-up of the action units (bullets; the hooks; the start-up panel in the language known
// by then) and their end, in reverse.
void RVAInitializeControlPanel();
void RVAFinalizeControlPanel();
