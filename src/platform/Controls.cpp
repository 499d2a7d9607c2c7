#include "Controls.h"

#include <algorithm>

#include "GraphicsNames.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TypInfo.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TControl, TComponent, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TWinControl, TControl, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TGraphicControl, TControl, TComponent*)

namespace {
bool ColorIdent(Integer v, UnicodeString& ident) { return ColorToIdent(v, ident); }
bool IdentColor(const UnicodeString& ident, Integer& v) {
  TColor c;
  if (!IdentToColor(ident, c)) return false;
  v = c;
  return true;
}
}  // namespace

// The font as the component stream writes it.
RV_PUBLISHED(TFont, Prop("Charset", &TFont::GetCharset, &TFont::SetCharset).Idents(&CharsetToIdent, &IdentToCharset),
             Prop("Color", &TFont::GetColor, &TFont::SetColor).Idents(&ColorIdent, &IdentColor),
             Prop("Height", &TFont::GetHeight, &TFont::SetHeight),
             Prop("Name", &TFont::GetName, &TFont::SetName),
             Prop("Style", &TFont::GetStyle, &TFont::SetStyle).Default(TFontStyles{}))

RV_PUBLISHED(TControl, Prop("Left", &TControl::Left, &TControl::SetLeft),
             Prop("Top", &TControl::Top, &TControl::SetTop), Prop("Width", &TControl::Width, &TControl::SetWidth),
             Prop("Height", &TControl::Height, &TControl::SetHeight),
             Prop("Color", &TControl::Color, &TControl::SetColor).Idents(&ColorIdent, &IdentColor).NoDefault(),
             Prop("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true),
             Prop("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::FontStored),
             Prop("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true),
             Prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(true))

RV_PUBLISHED(TWinControl, Prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false))

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {}

TControl::~TControl() {
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
  if (FParentFont && FParent) {
    FFont->Assign(*FParent->Font());
  }
  StateChanged();
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
  StateChanged();
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  StateChanged();
}

void TControl::SetEnabled(bool v) {
  FEnabled = v;
  StateChanged();
}

void TControl::SetColor(TColor v) {
  FColor = v;
  StateChanged();
}

void TControl::SetFont(TFont* v) {
  if (v && v != FFont.get()) FFont->Assign(*v);
  FParentFont = false;
  FontChanged();
}

void TControl::SetParentFont(bool v) {
  FParentFont = v;
  if (v && FParent) FFont->Assign(*FParent->Font());
  FontChanged();
}

bool TControl::FontStored() const { return !FParentFont; }

void TControl::FontChanged() {
  StateChanged();
  if (auto* win = dynamic_cast<TWinControl*>(this))
    for (Integer i = 0; i < win->ControlCount(); ++i) {
      TControl* child = win->Controls(i);
      if (child->FParentFont) {
        child->FFont->Assign(*FFont);
        child->FontChanged();
      }
    }
}

void TControl::SetText(const UnicodeString& v) {
  FText = v;
  StateChanged();
}

void TControl::ChangeScale(Integer M, Integer D) {
  if (M == D || D == 0) return;
  Integer left = MulDiv(FLeft, M, D), top = MulDiv(FTop, M, D);
  // The right and bottom edges scale too, so that neighbours stay neighbours.
  FWidth = MulDiv(FLeft + FWidth, M, D) - left;
  FHeight = MulDiv(FTop + FHeight, M, D) - top;
  FLeft = left;
  FTop = top;
  if (!FParentFont || !FParent)
    FFont->SetHeight(MulDiv(FFont->GetHeight(), M, D));
  else
    FFont->Assign(*FParent->Font());
  StateChanged();
}

namespace {
// The fonts of a control tree are now meant for PPI; their (already scaled) heights stay.
void SetFontResolution(TControl* c, Integer PPI) {
  Integer h = c->Font()->GetHeight();
  c->Font()->SetPixelsPerInch(PPI);
  c->Font()->SetHeight(h);
  if (auto* win = dynamic_cast<TWinControl*>(c))
    for (Integer i = 0; i < win->ControlCount(); ++i) SetFontResolution(win->Controls(i), PPI);
}
}  // namespace

void TControl::ScaleForPPI(Integer NewPPI) {
  Integer old = FFont->GetPixelsPerInch();
  if (NewPPI <= 0 || old <= 0 || NewPPI == old) return;
  ChangeScale(NewPPI, old);
  SetFontResolution(this, NewPPI);
  StateChanged();
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* AParent) {
  // Only a windowed control holds children; anything else leaves the control where it is.
  if (auto* win = dynamic_cast<TWinControl*>(AParent)) SetParent(win);
}

TPoint TControl::ClientOrigin() const {
  TPoint origin;
  if (auto* win = dynamic_cast<const TWinControl*>(this))
    if (RVControlWidgetScreenOrigin(win, origin)) return origin;
  if (!FParent) return TPoint(FLeft, FTop);
  origin = FParent->ClientOrigin();
  return TPoint(origin.X + FLeft, origin.Y + FTop);
}

TPoint TControl::ScreenToClient(const TPoint& Point) const {
  TPoint origin = ClientOrigin();
  return TPoint(Point.X - origin.X, Point.Y - origin.Y);
}

TPoint TControl::ClientToScreen(const TPoint& Point) const {
  TPoint origin = ClientOrigin();
  return TPoint(Point.X + origin.X, Point.Y + origin.Y);
}

// ---------------------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Children outlive a parent only when someone else owns them: they lose their parent.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
  DestroyHandle();
}

TControl* TWinControl::Controls(Integer Index) const {
  if (Index < 0 || Index >= ControlCount()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return FControls[static_cast<size_t>(Index)];
}

void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  AControl->FParent = this;
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it != FControls.end()) FControls.erase(it);
  AControl->FParent = nullptr;
  if (auto* win = dynamic_cast<TWinControl*>(AControl)) win->DestroyHandle();
}

bool TWinControl::HandleNeeded() {
  if (FWidget) return true;
  if (FParent && !FParent->HandleNeeded()) return false;
  FWidget = RVCreateControlWidget(this);
  if (!FWidget) return false;
  RVSyncControlWidget(this);
  for (TControl* c : FControls)
    if (auto* win = dynamic_cast<TWinControl*>(c)) win->HandleNeeded();
  return true;
}

void TWinControl::EnableAlign() {
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && FAlignmentNeeded) Realign();
}

void TWinControl::Realign() {
  if (AlignDisabled()) {
    FAlignmentNeeded = true;
    return;
  }
  FAlignmentNeeded = false;
  AlignControls();
}

void TWinControl::DestroyHandle() {
  if (!FWidget) return;
  for (TControl* c : FControls)
    if (auto* win = dynamic_cast<TWinControl*>(c)) win->DestroyHandle();
  RVDestroyControlWidget(FWidget);
  FWidget = nullptr;
}

void TWinControl::StateChanged() {
  if (FWidget) RVSyncControlWidget(this);
}

bool TWinControl::CanFocus() const {
  for (const TWinControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  if (HandleNeeded()) RVFocusControlWidget(this);
}

bool TWinControl::Focused() const { return FWidget && RVControlWidgetFocused(this); }

void TWinControl::SetRedraw(bool Redraw) {
  if (FWidget) RVSetControlWidgetRedraw(this, Redraw);
}

void TWinControl::ChangeScale(Integer M, Integer D) {
  TControl::ChangeScale(M, D);
  for (TControl* c : FControls) c->ChangeScale(M, D);
}

void TWinControl::PaintTo(TCanvas* Canvas, Integer X, Integer Y) {
  if (!Canvas || !HandleNeeded()) return;
  RVRenderControlWidget(this, Canvas, X, Y);
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TControl* c : FControls)
    if (c->Owner() == Root) Proc(c);
}
