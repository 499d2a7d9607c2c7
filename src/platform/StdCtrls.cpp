#include "StdCtrls.h"

#include "TypInfo.h"

RV_ENUM_NAMES(TBorderStyle, "bsNone", "bsSingle")
RV_ENUM_NAMES(TAlignment, "taLeftJustify", "taRightJustify", "taCenter")

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TButton, TWinControl, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCustomEdit, TWinControl, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TEdit, TCustomEdit, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TMemo, TCustomEdit, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TPanel, TWinControl, TComponent*)

RV_PUBLISHED(TButton, Prop("Caption", &TButton::Caption, &TButton::SetCaption))
RV_PUBLISHED(TCustomEdit, Prop("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle),
             Prop("Ctl3D", &TCustomEdit::Ctl3D, &TCustomEdit::SetCtl3D).Default(true),
             Prop("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false),
             Prop("Text", &TCustomEdit::Text, &TCustomEdit::SetText))
RV_PUBLISHED(TMemo, Prop("Alignment", &TMemo::Alignment, &TMemo::SetAlignment).Default(taLeftJustify))
RV_PUBLISHED(TPanel, Prop("Caption", &TPanel::Caption, &TPanel::SetCaption))

// Sizes and colours of new controls, as the platform's own controls come.
TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  FTabStop = true;
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  FColor = clWindow;
  FTabStop = true;
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  FBorderStyle = v;
  StateChanged();
}

void TCustomEdit::SetReadOnly(bool v) {
  FReadOnly = v;
  StateChanged();
}

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner) { SetBounds(0, 0, 185, 89); }

void TMemo::SetAlignment(TAlignment v) {
  FAlignment = v;
  StateChanged();
}

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 41); }

void RVRegisterStdControls() {
  for (TClass cls : {TControl::StaticClass(), TWinControl::StaticClass(), TButton::StaticClass(),
                     TEdit::StaticClass(), TMemo::StaticClass(), TPanel::StaticClass()})
    RegisterClass(cls);
}
