// Menus: menu items, popup menus shown modally at a screen point, and shortcuts (a virtual key
// with the Shift, Ctrl and Alt bits above it). A popup menu is shown by the window host
// (qt/MenusQt); without a window system it shows nothing and chooses nothing.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "Graphics.h"  // TNotifyEvent
#include "Persistent.h"

// A virtual key in the low byte with scShift, scCtrl and scAlt.
using TShortCut = Word;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;

TShortCut ShortCut(Word Key, TShiftState Shift);
// The key and the Shift, Ctrl and Alt of a shortcut.
void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift);

class TMenuItem : public TComponent {
  RV_DECLARE_CLASS(TMenuItem)
 public:
  explicit TMenuItem(TComponent* AOwner = nullptr);
  ~TMenuItem() override;

  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& Value) { FCaption = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }

  // The sub-items, owned by this item.
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TMenuItem* Items(Integer Index) const;  // EListError when out of range
  void Add(TMenuItem* Item);
  TMenuItem* Parent() const { return FParent; }
  // Runs OnClick (nothing for a disabled item).
  virtual void Click();

  TNotifyEvent OnClick;

 private:
  UnicodeString FCaption;
  bool FEnabled = true, FVisible = true, FChecked = false;
  TShortCut FShortCut = scNone;
  TMenuItem* FParent = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> FItems;
};

class TPopupMenu : public TComponent {
  RV_DECLARE_CLASS(TPopupMenu)
 public:
  explicit TPopupMenu(TComponent* AOwner = nullptr);
  ~TPopupMenu() override;

  TMenuItem* Items() const { return FItems.get(); }
  // A right-button release over a control shows the menu by itself.
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  // The component that showed the menu last.
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value) { FPopupComponent = Value; }
  // Shows the menu at a screen point and returns when it closes; the chosen item's Click runs
  // after it has closed. OnPopup runs first.
  virtual void Popup(Integer X, Integer Y);
  // Closes the menu being shown (nothing when none is).
  void CloseMenu();

  TNotifyEvent OnPopup;

 private:
  std::unique_ptr<TMenuItem> FItems;
  bool FAutoPopup = true;
  TComponent* FPopupComponent = nullptr;
};

// The bridge to the window host (qt/MenusQt.cpp): shows the menu modally and answers the chosen
// item, nullptr when none was chosen or no window system runs.
TMenuItem* RVHostTrackPopupMenu(TPopupMenu* Menu, Integer X, Integer Y);
void RVHostCloseMenu(TPopupMenu* Menu);
