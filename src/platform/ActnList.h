// Actions: commands that menus and buttons share, with the caption, hint and enabled state that
// those show. An action without an OnExecute (OnUpdate) handler looks for a target: the focused
// control and its parents in turn, each asked through its ExecuteAction (UpdateAction), which by
// default runs the action on it (ExecuteTarget, UpdateTarget) when the action handles it.
#pragma once

#include <functional>

#include "Graphics.h"
#include "Persistent.h"

class TBasicAction : public TComponent {
  RV_DECLARE_CLASS(TBasicAction)
 public:
  explicit TBasicAction(TComponent* AOwner = nullptr);
  ~TBasicAction() override;

  // Whether the action can work on Target; the base handles none.
  virtual bool HandlesTarget(TObject* Target) { return false; }
  virtual void ExecuteTarget(TObject* Target) {}
  virtual void UpdateTarget(TObject* Target) {}
  // OnExecute when set; else the focused control's chain. True when something ran it.
  virtual bool Execute();
  // OnUpdate when set; else the focused control's chain. True when something updated it.
  virtual bool Update();

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  // The component that ran the action last (the target found, or nullptr).
  TComponent* ActionComponent() const { return FActionComponent; }

 private:
  TComponent* FActionComponent = nullptr;
};

class TContainedAction : public TBasicAction {
  RV_DECLARE_CLASS(TContainedAction)
 public:
  using TBasicAction::TBasicAction;
  const UnicodeString& Category() const { return FCategory; }
  void SetCategory(const UnicodeString& Value) { FCategory = Value; }

 private:
  UnicodeString FCategory;
};

class TCustomAction : public TContainedAction {
  RV_DECLARE_CLASS(TCustomAction)
 public:
  using TContainedAction::TContainedAction;
  const UnicodeString& Caption() const { return FCaption; }
  virtual void SetCaption(const UnicodeString& Value) { FCaption = Value; }
  const UnicodeString& Hint() const { return FHint; }
  virtual void SetHint(const UnicodeString& Value) { FHint = Value; }
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value) { FEnabled = Value; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

 private:
  UnicodeString FCaption, FHint;
  bool FEnabled = true, FChecked = false, FVisible = true;
};

class TAction : public TCustomAction {
  RV_DECLARE_CLASS(TAction)
 public:
  using TCustomAction::TCustomAction;
};
