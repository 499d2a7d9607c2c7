/*
 * Draws and runs a small button whose looks, hint, menu and click behaviour live in a separate
 * properties object. The two point at each other: SetSmartPopupProperties makes and breaks the
 * link, and both destructors go through it so that neither keeps a dangling pointer. Changes to
 * the looks repaint the linked button through InvalidateButton. A click is posted as a message and
 * reaches PopupClicked later through Dispatch, which also turns mouse enter and leave into the hot
 * state that widens the button and that Paint reads.
 */
#include "RVPopup.h"

#include "GraphicsNames.h"
#include "ImgList.h"
#include "RVFuncs.h"
#include "TypInfo.h"
#include "VazeVeda.h"
#include "WinUser.h"

RV_IMPLEMENT_CLASS_CREATABLE(TRVSmartPopupProperties, TPersistent)
RV_IMPLEMENT_CLASS(TRVSmartPopupButton, TCustomControl)

RV_ENUM_NAMES(TRVSmartPopupType, "rvsptDropDown", "rvsptShowDialog", "rvsptSimple")
RV_ENUM_NAMES(TRVSmartPopupPosition, "rvsppTopLeft", "rvsppTopRight", "rvsppBottomRight", "rvsppBottomLeft")

RV_PUBLISHED(TRVSmartPopupProperties,
             Prop("ImageIndex", &TRVSmartPopupProperties::ImageIndex, &TRVSmartPopupProperties::SetImageIndex)
                 .Default(0),
             Prop("Color", &TRVSmartPopupProperties::Color, &TRVSmartPopupProperties::SetColor)
                 .Default(clWindow)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("HoverLineColor", &TRVSmartPopupProperties::HoverLineColor,
                  &TRVSmartPopupProperties::SetHoverLineColor)
                 .Default(clInfoText)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("LineColor", &TRVSmartPopupProperties::LineColor, &TRVSmartPopupProperties::SetLineColor)
                 .Default(clHighlight)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("HoverColor", &TRVSmartPopupProperties::HoverColor, &TRVSmartPopupProperties::SetHoverColor)
                 .Default(clInfoBk)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("Hint", &TRVSmartPopupProperties::Hint, &TRVSmartPopupProperties::SetHint)
                 .Stored(&TRVSmartPopupProperties::IsHintStored),
             Prop("ShortCut", &TRVSmartPopupProperties::ShortCut, &TRVSmartPopupProperties::SetShortCut)
                 .Default(TShortCut(24616)),
             Prop("ButtonType", &TRVSmartPopupProperties::ButtonType, &TRVSmartPopupProperties::SetButtonType)
                 .Default(rvsptDropDown),
             Prop("Position", &TRVSmartPopupProperties::Position, &TRVSmartPopupProperties::SetPosition)
                 .Default(rvsppBottomRight))

// ---------------------------------------------------------------------------------------------
// TRVSmartPopupProperties

TRVSmartPopupProperties::~TRVSmartPopupProperties() {
  // Unlinks both sides. The button lives on without properties, and then paints nothing and
  // ignores clicks.
  if (FButton) FButton->SetSmartPopupProperties(nullptr);
}

// FButton and VazeVeda are not copied: the target keeps its own button and viewer. The list and
// menu go through their setters so that this viewer is registered for their removal.
void TRVSmartPopupProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TRVSmartPopupProperties*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  SetImageList(src->FImageList);
  SetImageIndex(src->FImageIndex);
  SetColor(src->FColor);
  SetHoverColor(src->FHoverColor);
  SetLineColor(src->FLineColor);
  SetHoverLineColor(src->FHoverLineColor);
  FShortCut = src->FShortCut;
  FButtonType = src->FButtonType;
  SetHint(src->FHint);
  SetMenu(src->FMenu);
  FPosition = src->FPosition;
}

// Does nothing while no button is linked; the new value is then picked up when one is painted.
void TRVSmartPopupProperties::InvalidateButton() {
  if (FButton) FButton->Invalidate();
}

void TRVSmartPopupProperties::SetImageIndex(Integer Value) {
  FImageIndex = Value;
  InvalidateButton();
}

void TRVSmartPopupProperties::SetImageList(TCustomImageList* Value) {
  FImageList = Value;
  // The viewer hears when the list goes, and drops it.
  if (Value && VazeVeda) Value->FreeNotification(VazeVeda);
  InvalidateButton();
}

void TRVSmartPopupProperties::SetColor(TColor Value) {
  FColor = Value;
  InvalidateButton();
}

void TRVSmartPopupProperties::SetHoverLineColor(TColor Value) {
  FHoverLineColor = Value;
  InvalidateButton();
}

void TRVSmartPopupProperties::SetLineColor(TColor Value) {
  FLineColor = Value;
  InvalidateButton();
}

void TRVSmartPopupProperties::SetHoverColor(TColor Value) {
  FHoverColor = Value;
  InvalidateButton();
}

void TRVSmartPopupProperties::SetMenu(TPopupMenu* Value) {
  FMenu = Value;
  // Registration needs the viewer, so a menu set while VazeVeda is null is stored without a
  // removal notice.
  if (Value && VazeVeda) Value->FreeNotification(VazeVeda);
}

void TRVSmartPopupProperties::SetHint(const UnicodeString& Value) {
  FHint = Value;
  // A button linked later receives the hint from SetSmartPopupProperties instead.
  if (FButton) FButton->SetHint(Value);
}

void TRVSmartPopupProperties::SetButtonState(bool Hot) {
  if (!FButton) return;
  // Must come before the message: MouseLeft returns early while FAlwaysHot is set, so clearing it
  // afterwards would leave the button highlighted.
  FButton->FAlwaysHot = Hot;
  FButton->Perform(Hot ? CM_MOUSEENTER : CM_MOUSELEAVE);
}

// ---------------------------------------------------------------------------------------------
// TRVSmartPopupButton

TRVSmartPopupButton::TRVSmartPopupButton(TComponent* AOwner) : TCustomControl(AOwner) {}

TRVSmartPopupButton::~TRVSmartPopupButton() { SetSmartPopupProperties(nullptr); }

Integer TRVSmartPopupButton::S(Integer Value) { return RVScaleToControlPPI(Value, this); }

void TRVSmartPopupButton::SetSmartPopupProperties(TRVSmartPopupProperties* Value) {
  // Clears the back pointer only if it still names this button. Properties that have since moved
  // to another button keep that newer link when this one is unlinked or destroyed.
  if (FSmartPopupProperties && FSmartPopupProperties->FButton == this) FSmartPopupProperties->FButton = nullptr;
  FSmartPopupProperties = Value;
  if (!Value) return;
  Value->FButton = this;
  SetShowHint(true);
  SetHint(Value->FHint);
  // The margin is scaled but the image size is not: a 16 x 16 list gives 20 x 20 at 96 dpi and 22
  // x 22 at 144 dpi, where S(4) is 6.
  if (TCustomImageList* images = Value->FImageList)
    SetBounds(Left(), Top(), S(4) + images->GetWidth(), S(4) + images->GetHeight());
  else
    SetBounds(Left(), Top(), S(20), S(20));
}

void TRVSmartPopupButton::Click() {
  // The action waits until the click is over; a button freed before then takes its message
  // with it.
  if (HandleNeeded()) PostMessage(WindowHandle(), WM_RVSMARTPOPUPCLICK, 0, 0);
}

void TRVSmartPopupButton::MouseEntered() {
  const bool simple = !FSmartPopupProperties || FSmartPopupProperties->FButtonType == rvsptSimple;
  // Widens only on the change from cold to hot, since the enter message also comes from
  // SetButtonState while the mouse is already over the button. At 96 dpi the width goes from 20 to
  // 30 once, not to 40.
  if (!FHot && !simple) SetWidth(Width() + S(10));
  FHot = true;
  Invalidate();
}

void TRVSmartPopupButton::MouseLeft() {
  // While the menu is open, the mouse leaving must not end the highlight; SetButtonState(false)
  // clears the flag and sends the leave message again.
  if (FAlwaysHot) return;
  const bool simple = !FSmartPopupProperties || FSmartPopupProperties->FButtonType == rvsptSimple;
  // Takes back exactly what MouseEntered added, and only from a hot button, so a repeated leave
  // does not shrink it further.
  if (FHot && !simple) SetWidth(Width() - S(10));
  FHot = false;
  Invalidate();
}

void TRVSmartPopupButton::PopupClicked() {
  // Kept in a local because the button may be destroyed while the menu is open; after Popup the
  // code touches only props, not members of the button.
  TRVSmartPopupProperties* props = FSmartPopupProperties;
  if (!props) return;
  if (TPopupMenu* menu = props->FMenu) {
    // The menu opens at the button's bottom left corner, in screen coordinates.
    const TPoint p = ClientToScreen(TPoint(0, Height()));
    props->SetButtonState(true);
    try {
      menu->Popup(p.X, p.Y);
    } catch (...) {
      // The button may have gone with a choice of the menu: only live properties are told.
      if (props->FButton) props->SetButtonState(false);
      throw;
    }
    if (props->FButton) props->SetButtonState(false);
    return;
  }
  // Reached only without a menu: a menu takes precedence over the viewer's event.
  auto* viewer = dynamic_cast<TCustomVazeVeda*>(props->VazeVeda);
  if (viewer && viewer->FOnSmartPopupClick) viewer->FOnSmartPopupClick(viewer, this);
}

void TRVSmartPopupButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      MouseEntered();
      TCustomControl::Dispatch(Message);
      return;
    case CM_MOUSELEAVE:
      MouseLeft();
      TCustomControl::Dispatch(Message);
      return;
    case WM_ERASEBKGND:
      // Reports the background as erased, because Paint fills the whole rectangle itself; erasing
      // first would flicker.
      Message.Result = 1;
      return;
    case WM_RVSMARTPOPUPCLICK:
      PopupClicked();
      return;
    default: TCustomControl::Dispatch(Message);
  }
}

void TRVSmartPopupButton::Paint() {
  TRVSmartPopupProperties* props = FSmartPopupProperties;
  if (!props) return;
  TCanvas* canvas = Canvas();
  const Integer w = Width(), h = Height();
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetColor(FHot ? props->FHoverLineColor : props->FLineColor);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(FHot ? props->FHoverColor : props->FColor);
  canvas->Rectangle(0, 0, w, h);
  if (TCustomImageList* images = props->FImageList)
    if (props->FImageIndex >= 0 && props->FImageIndex < images->Count()) {
      // Measured from the height, not the width, so the picture stays in place when the button
      // widens. With a height of 20 and 16-pixel images the offset is 2.
      const Integer p = (h - images->GetWidth()) / 2;
      images->Draw(canvas, p, p, props->FImageIndex);
    }
  // The arrow and the dots need the extra width that only a hot button has.
  if (!FHot) return;
  const Integer c = S(2) + h / 2;
  switch (props->FButtonType) {
    case rvsptDropDown: {
      // At 96 dpi, hot and 30 x 20, the tip is at (23, 12) with arms going up to (20, 9) and (26,
      // 9), inside the 10 added pixels.
      const Integer x = w - S(7);
      canvas->MoveTo(x, c);
      canvas->LineTo(x - S(3), c - S(3));
      canvas->MoveTo(x, c);
      canvas->LineTo(x + S(3), c - S(3));
      break;
    }
    case rvsptShowDialog: {
      // Filling with the pen's colour makes the dots solid. At a hot width of 30 and 96 dpi their
      // centres are at x = 20, 23 and 26.
      canvas->Brush()->SetColor(canvas->Pen()->GetColor());
      const Integer r = S(1);
      for (Integer i = 0; i < 3; ++i) {
        const Integer x = w - S(10) + i * S(3);
        canvas->Ellipse(x - r, c - r, x + r, c + r);
      }
      break;
    }
    case rvsptSimple: break;
  }
}
