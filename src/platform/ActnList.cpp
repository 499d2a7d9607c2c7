/*
 * Runs or updates an action by one of two routes: its own handler takes precedence, and without
 * one the controls from the focus upwards decide.
 */
#include "ActnList.h"

#include "Controls.h"
#include "WinUser.h"

RV_IMPLEMENT_CLASS(TBasicAction, TComponent)
RV_IMPLEMENT_CLASS(TContainedAction, TBasicAction)
RV_IMPLEMENT_CLASS(TCustomAction, TContainedAction)
RV_IMPLEMENT_CLASS(TAction, TCustomAction)

namespace {
// The focused control, then its parents, until one takes the action.
TComponent* OfferToFocus(TBasicAction* Action, bool Execute) {
  for (TWinControl* c = FindControl(GetFocus()); c; c = c->Parent())
    if (Execute ? c->ExecuteAction(Action) : c->UpdateAction(Action)) return c;
  return nullptr;
}
}  // namespace

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
TBasicAction::~TBasicAction() = default;

bool TBasicAction::Execute() {
  if (OnExecute) {
    OnExecute(this);
    return true;
  }
  FActionComponent = OfferToFocus(this, true);
  return FActionComponent != nullptr;
}

bool TBasicAction::Update() {
  if (OnUpdate) {
    OnUpdate(this);
    return true;
  }
  // The target found is tested but not stored, so an update leaves ActionComponent() as the last
  // search by Execute set it.
  return OfferToFocus(this, false) != nullptr;
}
