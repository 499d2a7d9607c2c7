/*
 * Connects user-interface actions with the editor they work on and with a control panel of
 * settings they share. An action looks up its panel and its editor afresh at each request, falling
 * back from its own reference to the default panel, that panel's default control and last the
 * offered target. References between actions, panels and controls do not own: they are dropped
 * through free notifications when the other side goes. The panel also supplies pictures during an
 * import, from a handler, a per-import cache, a download, a file or a placeholder. Start-up
 * installs the hooks and makes the start-up panel, and the finalizer takes them away again.
 */
#include "VazeVedaActions.h"

#include <vector>

#include "Classes.h"
#include "Clipbrd.h"
#include "Dialogs.h"
#include "Forms.h"
#include "ParaListRVFrm.h"
#include "Picture.h"
#include "PtblRV.h"
#include "RVAColorDialogInterface.h"
#include "RVADownloadInterface.h"
#include "RVAEnglishMessages.h"
#include "RVALocalize.h"
#include "RVASpellInterface.h"
#include "RVErrors.h"
#include "RVFile.h"
#include "RVGrHandler.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "RVEdit.h"
#include "WinUser.h"

RV_IMPLEMENT_CLASS(TrvCustomAction, TAction)
RV_IMPLEMENT_CLASS(TrvAction, TrvCustomAction)
RV_IMPLEMENT_CLASS(TRVAFont, TFont)
RV_IMPLEMENT_CLASS(TRVAHFInfo, TPersistent)
RV_IMPLEMENT_CLASS(TRVAControlPanel, TComponent)

namespace {

// Does not own the panel. The constructor, Activate, the destructor and the finalizer change it,
// so callers must expect a different panel, or nullptr, at a later call.
TRVAControlPanel* gDefaultPanel = nullptr;
// Owned here: RVAInitializeControlPanel creates it and RVAFinalizeControlPanel deletes it.
TRVAControlPanel* gStartupPanel = nullptr;

const char16_t* const kUnsupportedControl = u"This control type is not supported by VazeVedaActions";

// The colours of the colour pickers; their names are messages rvam_cl_Black .. rvam_cl_White.
constexpr TColor kColors[RVA_COLOR_COUNT] = {
    0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
    0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
    0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x969696,
    0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
    0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF};

// SetLanguageIndex pairs message rvam_cl_Black + i with kColors[i], so the messages and the table
// must keep the same order and length. With 40 colours starting at 365, the last name is message
// 404.
static_assert(rvam_cl_White - rvam_cl_Black + 1 == RVA_COLOR_COUNT);
static_assert(rvam_cl_Black == 365);

// How the message lookups, a layer below, reach the panels.
// Every panel alive, so that a reload of the languages reaches each.
std::vector<TRVAControlPanel*>& LivePanels() {
  // A local static is built on first use, so a panel made during static initialisation already
  // finds the list. The pointers do not own: the constructor adds a panel and the destructor
  // erases it.
  static std::vector<TRVAControlPanel*> panels;
  return panels;
}

class TPanelsForMessages final : public IRVAControlPanels {
 public:
  TRVAControlPanel* GetDefaultPanel() override { return gDefaultPanel; }
  Integer GetLanguageIndex(TRVAControlPanel* panel) override { return panel->LanguageIndex(); }
  void SetLanguageIndex(TRVAControlPanel* panel, Integer index) override { panel->SetLanguageIndex(index); }
  void LanguagesReloaded(const std::vector<Integer>& NewIndexOf) override {
    for (TRVAControlPanel* panel : LivePanels()) {
      const Integer old = panel->LanguageIndex();
      // A panel keeps pointers into the message texts, so its names are fetched again even when
      // its index stays the same. An index without an entry becomes 0: with two entries, old index
      // 1 takes NewIndexOf[1], while old index 2 becomes 0. Panels below 0 use the built-in
      // English names and need no renewal.
      if (old >= 0) panel->SetLanguageIndex(old < static_cast<Integer>(NewIndexOf.size()) ? NewIndexOf[old] : 0);
    }
  }
};

// The editor that a control gives: its active editor, when that is an editor.
TCustomVazeVedaEdit* EditorOf(TObject* Control, bool MainDoc) {
  auto* control = dynamic_cast<TCustomRVControl*>(Control);
  if (!control) return nullptr;
  // The result is nullptr both for an object that is not such a control and for a control whose
  // active editor is missing or of another class; callers do not learn which.
  return dynamic_cast<TCustomVazeVedaEdit*>(control->SRVGetActiveEditor(MainDoc));
}

// Field refers to Value from now on; Holder learns when Value goes (and no longer of the old one).
template <class T>
void MoveReference(TComponent* Holder, T*& Field, T* Value) {
  // The setters and destructors all pass through here. Setting the same value again must not
  // disturb the notification already registered.
  if (Field == Value) return;
  if (Field) Field->RemoveFreeNotification(Holder);
  Field = Value;
  if (Value) Value->FreeNotification(Holder);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TrvCustomAction

TrvCustomAction::~TrvCustomAction() { SetControlPanel(nullptr); }

// The panel may go before the action: it tells the action then.
void TrvCustomAction::SetControlPanel(TRVAControlPanel* Value) { MoveReference(this, FControlPanel, Value); }

// Once the field is cleared, GetControlPanel falls back to the default panel, so the action goes
// on working without its own.
void TrvCustomAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControlPanel) FControlPanel = nullptr;
}

// Looked up at each call and not stored, so a newly activated panel takes effect at once. The
// result is nullptr when there is neither an own nor a default panel.
TRVAControlPanel* TrvCustomAction::GetControlPanel() const {
  return FControlPanel ? FControlPanel : gDefaultPanel;
}

void TrvCustomAction::Localize() {
  if (FMessageID == rvam_Empty) return;
  SetCaption(RVAMessageText(FMessageID, GetControlPanel()));
  // The message table must hold each hint directly after its caption: a caption with ID 20 takes
  // its hint from 21.
  SetHint(RVAMessageText(static_cast<TRVAMessageID>(FMessageID + 1), GetControlPanel()));
}

// ---------------------------------------------------------------------------------------------
// TrvAction

TrvAction::~TrvAction() { SetControl(nullptr); }

// Target counts only when neither the action nor its panel names a control. A chosen control that
// gives no editor yields nullptr; the search does not go on to the next candidate.
TCustomVazeVedaEdit* TrvAction::GetControl(TObject* Target) {
  TObject* t = FControl;
  if (!t) {
    TRVAControlPanel* panel = GetControlPanel();
    t = panel && panel->DefaultControl() ? panel->DefaultControl() : Target;
  }
  return EditorOf(t, GetMainDocFlag());
}

bool TrvAction::HandlesTarget(TObject* Target) {
  TObject* t = FControl;
  if (!t) {
    TRVAControlPanel* panel = GetControlPanel();
    t = panel && panel->DefaultControl() ? panel->DefaultControl() : Target;
  }
  // The editor is asked for through the virtual GetControl, so a derived action that overrides it
  // also decides here which targets it accepts.
  return dynamic_cast<TCustomRVControl*>(t) && GetControl(t);
}

bool TrvAction::IsActionEnabled() {
  TRVAControlPanel* panel = GetControlPanel();
  // The action's own flag is tested first and holds even without a panel. With a panel, an action
  // whose AllowedInTextInterface is false is refused under rvauiText but accepted under rvauiRTF.
  if (FDisabled) return false;
  if (!panel) return true;
  return panel->ActionsEnabled() && !(!AllowedInTextInterface() && panel->UserInterface() == rvauiText);
}

void TrvAction::UpdateTarget(TObject* Target) { SetEnabled(IsActionEnabled()); }

void TrvAction::SetControl(TCustomRVControl* Value) {
  // Checked before the reference moves, so a refused control leaves the former one in place.
  // nullptr passes the test, which the destructor and Notification rely on.
  if (Value && !EditorOf(Value, GetMainDocFlag())) throw EVazeVedaError(kUnsupportedControl);
  MoveReference(this, FControl, Value);
}

void TrvAction::Notification(TComponent* AComponent, TOperation Operation) {
  TrvCustomAction::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControl) SetControl(nullptr);
}

// ---------------------------------------------------------------------------------------------
// TRVAHFInfo

TRVAHFInfo::TRVAHFInfo() : FFont(std::make_unique<TRVAFont>()) {
  FFont->SetName(u"Arial");
  FFont->SetSize(10);
}

TRVAHFInfo::~TRVAHFInfo() = default;

void TRVAHFInfo::SetFont(TFont* Value) { FFont->Assign(Value); }

void TRVAHFInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVAHFInfo*>(Source)) {
    // Copies into the existing font object, so a pointer obtained from Font() stays valid.
    FFont->Assign(src->FFont.get());
    FPrintOnFirstPage = src->FPrintOnFirstPage;
    FAlignment = src->FAlignment;
    FText = src->FText;
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// TRVAControlPanel

TRVAControlPanel::TRVAControlPanel(TComponent* AOwner)
    : TComponent(AOwner),
      FHeader(std::make_unique<TRVAHFInfo>()),
      FFooter(std::make_unique<TRVAHFInfo>()),
      FDefaultDocParameters(std::make_unique<TRVDocParameters>()) {
  // Installed by the first panel rather than at start-up: no panel can exist before it, and no
  // order of static initialisation can leave a panel unseen.
  static TPanelsForMessages panels;
  RVAControlPanels = &panels;
  FHeader->SetText(u"- &p -");
  // Must come before this panel becomes the default, or it would copy its own unset index. If the
  // lookup throws, neither gDefaultPanel nor LivePanels yet refers to the unfinished panel.
  SetLanguageIndex(gDefaultPanel ? gDefaultPanel->LanguageIndex() : RVADefaultLanguageIndex);
  if (!gDefaultPanel || gDefaultPanel == gStartupPanel) gDefaultPanel = this;
  LivePanels().push_back(this);
}

TRVAControlPanel::~TRVAControlPanel() {
  std::erase(LivePanels(), this);
  // Another application panel does not move up: if A is the default and B is also alive,
  // destroying A makes the start-up panel the default. Destroying the start-up panel itself leaves
  // none.
  if (gDefaultPanel == this) gDefaultPanel = gStartupPanel == this ? nullptr : gStartupPanel;
  DoneImportPictures();
  // Setting each reference to nullptr withdraws its free notification, so components that outlive
  // the panel do not notify a destroyed object.
  SetDefaultControl(nullptr);
  SetColorDialog(nullptr);
  SetColorDialogInterface(nullptr);
  SetSpellInterface(nullptr);
  SetDownloadInterface(nullptr);
  SetRVPrint(nullptr);
  SetXMLComponent(nullptr);
  SetHTMLComponent(nullptr);
}

void TRVAControlPanel::Activate() { gDefaultPanel = this; }

void TRVAControlPanel::SetLanguageIndex(Integer Value) {
  const char16_t* names[RVA_COLOR_COUNT];
  if (Value < 0) {
    for (int i = 0; i < RVA_COLOR_COUNT; i++) names[i] = EnglishMessages[rvam_cl_Black + i];
  } else {
    // Looked up before anything changes, so that a bad index leaves the panel usable.
    const TRVAMessages& texts = *RVAGetLanguage(Value)->Messages;
    // Pointers into the language's texts, not copies; this is why LanguagesReloaded has to call
    // this method again.
    for (int i = 0; i < RVA_COLOR_COUNT; i++) names[i] = texts[rvam_cl_Black + i].c_str();
  }
  FLanguageIndex = Value;
  for (int i = 0; i < RVA_COLOR_COUNT; i++) ColorNames[i] = {names[i], kColors[i]};
}

UnicodeString TRVAControlPanel::Language() { return RVACurrentLanguageName(this); }

void TRVAControlPanel::SetLanguage(const UnicodeString& Value) { RVAChooseLanguage(Value, this); }

template <class T>
void TRVAControlPanel::SetReference(T*& Field, T* Value) {
  MoveReference(this, Field, Value);
}

void TRVAControlPanel::SetDefaultControl(TCustomRVControl* Value) {
  // Looked up with MainDoc false, whereas an action uses its own GetMainDocFlag when it later
  // fetches the editor from this control.
  if (Value && !EditorOf(Value, false)) throw EVazeVedaError(kUnsupportedControl);
  SetReference(FDefaultControl, Value);
}

void TRVAControlPanel::SetColorDialog(TColorDialog* Value) { SetReference(FColorDialog, Value); }
void TRVAControlPanel::SetColorDialogInterface(TRVACustomColorDialogInterface* Value) {
  SetReference(FColorDialogInterface, Value);
}
void TRVAControlPanel::SetSpellInterface(TRVACustomSpellInterface* Value) { SetReference(FSpellInterface, Value); }
void TRVAControlPanel::SetDownloadInterface(TRVACustomDownloadInterface* Value) {
  SetReference(FDownloadInterface, Value);
}
void TRVAControlPanel::SetXMLComponent(TRVXMLComponent* Value) { SetReference(FXMLComponent, Value); }
void TRVAControlPanel::SetHTMLComponent(TRVHTMLComponent* Value) { SetReference(FHTMLComponent, Value); }
void TRVAControlPanel::SetRVPrint(TRVPrint* Value) { SetReference(FRVPrint, Value); }

void TRVAControlPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Insertions need no answer. On removal the matching setter clears the field, so later lookups
  // see nullptr and not a dangling pointer.
  if (Operation != opRemove) return;
  if (AComponent == FDefaultControl)
    SetDefaultControl(nullptr);
  else if (AComponent == FColorDialog)
    SetColorDialog(nullptr);
  else if (AComponent == FColorDialogInterface)
    SetColorDialogInterface(nullptr);
  else if (AComponent == FSpellInterface)
    SetSpellInterface(nullptr);
  else if (AComponent == FDownloadInterface)
    SetDownloadInterface(nullptr);
  else if (AComponent == FRVPrint)
    SetRVPrint(nullptr);
  else if (AComponent == FXMLComponent)
    SetXMLComponent(nullptr);
  else if (AComponent == FHTMLComponent)
    SetHTMLComponent(nullptr);
}

void TRVAControlPanel::SetHeader(TRVAHFInfo* Value) {
  // A panel given its own header has nothing to copy; the same test guards the footer and the
  // document parameters.
  if (Value != FHeader.get()) FHeader->Assign(Value);
}
void TRVAControlPanel::SetFooter(TRVAHFInfo* Value) {
  if (Value != FFooter.get()) FFooter->Assign(Value);
}
void TRVAControlPanel::SetDefaultDocParameters(TRVDocParameters* Value) {
  if (Value != FDefaultDocParameters.get()) FDefaultDocParameters->Assign(Value);
}

void TRVAControlPanel::DoOnMarginsChanged(TrvAction* Sender, TCustomVazeVedaEdit* Edit) {
  // Calling an empty std::function throws, so each event is tested before it is raised.
  if (OnMarginsChanged) OnMarginsChanged(Sender, Edit);
}
void TRVAControlPanel::DoOnViewChanged(TrvCustomAction* Sender, TCustomVazeVedaEdit* Edit) {
  if (OnViewChanged) OnViewChanged(Sender, Edit);
}
void TRVAControlPanel::DoOnCreateForm(TComponent* Form) {
  if (OnCreateForm) OnCreateForm(Form);
}
TRect TRVAControlPanel::GetActionControlCoords(TrvAction* Sender) {
  TRect r(0, 0, 0, 0);
  if (OnGetActionControlCoords) OnGetActionControlCoords(Sender, r);
  return r;
}
void TRVAControlPanel::DoDownload(TrvAction* Sender, const TRVUnicodeString& Source) {
  if (OnDownload) OnDownload(Sender, Source);
}

// ---- pictures during an import

void TRVAControlPanel::InitImportPictures(TrvAction* Sender, TRVImportPictureEvent OriginalEvent) {
  // Ends an import that was left open, so its cached pictures do not carry over into the new one.
  DoneImportPictures();
  FStoredOnImportPicture = std::move(OriginalEvent);
  // With true the list owns its objects and frees the pictures with itself. It is sorted because
  // DoImportPicture looks locations up with Find, which needs sorted order.
  FDownloadedPictures = std::make_unique<TStringList>(true);
  FDownloadedPictures->SetSorted(true);
  FDownloadedPictures->Duplicates = dupIgnore;
  FSender = Sender;
}

void TRVAControlPanel::DoneImportPictures() {
  // Also runs when no import is open, from InitImportPictures and the destructor, and then changes
  // nothing.
  FStoredOnImportPicture = nullptr;
  FDownloadedPictures.reset();  // owns the cached pictures
}

namespace {
bool IsWebLocation(const UnicodeString& Location) {
  UnicodeString lower = LowerCase(Location);
  return lower.rfind(u"http://", 0) == 0 || lower.rfind(u"https://", 0) == 0;
}

// A new picture of Source's class holding a copy of it.
TGraphic* CopyOf(TGraphic* Source) {
  // The unique_ptr frees the new picture if Assign throws. On success the caller owns the result;
  // nullptr means that the handler made no picture of that class.
  std::unique_ptr<TGraphic> copy(RVGraphicHandler()->CreateGraphic(Source->ClassType()));
  if (!copy) return nullptr;
  copy->Assign(Source);
  return copy.release();
}
}  // namespace

void TRVAControlPanel::DoImportPicture(TCustomVazeVeda* Sender, const UnicodeString& Location, Integer Width,
                                       Integer Height, TGraphic*& Graphic) {
  // The sources are tried in order, and the first that sets Graphic ends the search. Without a
  // download interface a web location goes straight on to LoadFromFile.
  if (FStoredOnImportPicture) FStoredOnImportPicture(Sender, Location, Width, Height, Graphic);
  if (!Graphic && FDownloadInterface && IsWebLocation(Location)) {
    try {
      Integer index = -1;
      if (FDownloadedPictures && FDownloadedPictures->Find(Location, index)) {
        // The cache keeps its own picture and frees it when the import ends, so the document must
        // receive a separate copy.
        Graphic = CopyOf(static_cast<TGraphic*>(FDownloadedPictures->GetObject(index)));
      } else {
        TMemoryStream stream;
        DoDownload(FSender, Location);
        try {
          FDownloadInterface->Download(Location, &stream);
        } catch (...) {
          // The download event is raised with the location before the transfer and with an empty
          // source after it, on failure too, so a handler that shows progress can end it.
          DoDownload(FSender, TRVUnicodeString());
          throw;
        }
        DoDownload(FSender, TRVUnicodeString());
        // Writing and reading share one stream position, so it goes back to the start before the
        // picture is loaded.
        stream.SetPosition(0);
        Graphic = RVGraphicHandler()->LoadFromStream(&stream);
        // Only data that gave a picture is cached; otherwise the next request for the same
        // location downloads again.
        if (Graphic && FDownloadedPictures) FDownloadedPictures->AddObject(Location, CopyOf(Graphic));
      }
    } catch (const Exception&) {
      // Graphic was nullptr on entry to this block, so this frees only a picture made here. The
      // error is not passed on: the location is tried as a file next.
      delete Graphic;
      Graphic = nullptr;
    }
  }
  if (Graphic) return;
  // The location is taken as given: both delimiters name folders here.
  Graphic = RVGraphicHandler()->LoadFromFile(Location);
  if (Graphic) return;
  // Set before the placeholder is looked for, so the viewer is told of the failure even when the
  // style has no picture to show and Graphic stays nullptr.
  if (Sender) Sender->CurPictureInvalid = true;
  TRVStyle* style = Sender ? Sender->Style() : nullptr;
  TPicture* invalid = style ? style->InvalidPicture() : nullptr;
  if (!invalid || !invalid->Graphic()) return;
  // Without a usable size, for example Width 0, the placeholder keeps its own size.
  if (Width < 1 || Height < 1) {
    Graphic = CopyOf(invalid->Graphic());
    return;
  }
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(Width, Height);
  TCanvas* canvas = bmp->Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(TRect(0, 0, Width, Height));
  canvas->Draw(1, 1, invalid->Graphic());
  // Rectangle fills its inside with the brush, so without bsClear the two frames would paint over
  // the picture. The right and bottom edges are exclusive: a 24 x 24 picture drawn at 1, 1 covers
  // pixels 1 to 24, and a rectangle from 1 to 25 outlines just those outer pixels in white. The
  // grey frame comes last, so it stays visible when the picture is larger than the bitmap.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetColor(clWhite);
  canvas->Rectangle(1, 1, invalid->Width() + 1, invalid->Height() + 1);
  canvas->Pen()->SetColor(static_cast<TColor>(0x808080));
  canvas->Rectangle(0, 0, Width, Height);
  Graphic = bmp.release();
}

TRVAControlPanel* RVAGetDefaultControlPanel() { return gDefaultPanel; }
TRVAControlPanel* RVAGetStartupControlPanel() { return gStartupPanel; }

// ---------------------------------------------------------------------------------------------
// Edit controls and message boxes

std::function<bool(TControl* Control, Integer Command)> RVAEditControlHook;
// Empty before start-up and after the finalizer, and calling an empty std::function throws, so
// callers outside that span must test it first.
std::function<Integer(const UnicodeString& Text, const UnicodeString& Caption, Integer Flags)> RVAMessageBoxHookProc;
void* RVAGetComboBoxInfoProc = nullptr;

HWND RVAGetEditHandle(TControl* Control) {
  // The platform's combo box has no edit part of its own here: only edit controls have one.
  if (auto* edit = dynamic_cast<TCustomEdit*>(Control)) return edit->Handle();
  return nullptr;
}

bool RVAEditControlCommand(TControl* Control, Integer Command) {
  auto* edit = dynamic_cast<TCustomEdit*>(Control);
  // Controls without an edit window get no message and the result 0, so rvaecCanUndo answers false
  // for them.
  auto send = [&](UINT msg) -> LRESULT {
    HWND wnd = RVAGetEditHandle(Control);
    return wnd ? SendMessage(wnd, msg, 0, 0) : 0;
  };
  switch (Command) {
    case rvaecIsEdit: return edit != nullptr;
    // Only an edit control with nothing selected answers false; other controls answer true.
    case rvaecHasSelection: return !edit || edit->SelLength() > 0;
    case rvaecCanPaste:
    // Asks the clipboard alone: the answer is the same for every control, a read-only one
    // included.
    case rvaecCanPasteText: return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT);
    case rvaecCanUndo: return send(EM_CANUNDO) != 0;
    // From here on true does not report success: it is also returned when there was no window to
    // send to.
    case rvaecCopy: send(WM_COPY); return true;
    case rvaecCut: send(WM_CUT); return true;
    case rvaecPaste:
    case rvaecPasteText: send(WM_PASTE); return true;
    case rvaecUndo: send(WM_UNDO); return true;
    default: return true;
  }
}

void RVABindGetComboBoxInfo() { RVAGetComboBoxInfoProc = nullptr; }

Integer RVAMessageBoxHook(const UnicodeString& Text, const UnicodeString& Caption, Integer Flags) {
  return Application()->MessageBox(Text, Caption, Flags);
}

void RVACloseHtmlHelp() {}

// ---------------------------------------------------------------------------------------------
// Start-up and end

void RVAInitializeControlPanel() {
  // A second call changes nothing, so hooks that the application installed after the first one
  // survive.
  if (gStartupPanel) return;
  // (The random generator seeds itself on first use.)
  RVAEditControlHook = RVAEditControlCommand;
  RVAMessageBoxHookProc = RVAMessageBoxHook;
  RVABindGetComboBoxInfo();
  // While the constructor runs gStartupPanel is still nullptr, so an application panel made
  // earlier remains the default and this one waits as the fallback.
  gStartupPanel = new TRVAControlPanel();
}

void RVAFinalizeControlPanel() {
  TRVAControlPanel* panel = gStartupPanel;
  // Both globals are cleared before the delete, so code reached from the destructor cannot obtain
  // the dying panel through them. A default panel of the application stays the default. Without a
  // previous start-up the delete gets nullptr and does nothing.
  gStartupPanel = nullptr;
  if (gDefaultPanel == panel) gDefaultPanel = nullptr;
  delete panel;
  RVACloseHtmlHelp();
  RVAEditControlHook = nullptr;
  RVAMessageBoxHookProc = nullptr;
}
