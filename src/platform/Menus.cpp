/*
 * Packs shortcuts into a word and back, keeps the tree of menu items, and runs a popup menu. Popup
 * lets OnPopup prepare the menu, hands it to the window host, and passes the host's choice to
 * Click, which leads to OnClick.
 */
#include "Menus.h"

#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TMenuItem, TComponent, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TPopupMenu, TComponent, TComponent*)

TShortCut ShortCut(Word Key, TShiftState Shift) {
  // Higher bits in Key would mix with the modifier flags. Ctrl+Shift with key 0x53 gives 0x6053.
  if ((Key & 0xFF00) != 0) return scNone;
  TShortCut result = Key;
  if (Shift.Contains(ssShift)) result |= scShift;
  if (Shift.Contains(ssCtrl)) result |= scCtrl;
  if (Shift.Contains(ssAlt)) result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift) {
  Key = ShortCut & 0xFF;
  Shift = TShiftState{};
  if (ShortCut & scShift) Shift.Include(ssShift);
  if (ShortCut & scCtrl) Shift.Include(ssCtrl);
  if (ShortCut & scAlt) Shift.Include(ssAlt);
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() = default;

TMenuItem* TMenuItem::Items(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format(RTLConsts::SListIndexError, {Index}));
  return FItems[Index].get();
}

// Takes ownership: Item must come from new and not already belong to another item.
void TMenuItem::Add(TMenuItem* Item) {
  if (!Item) return;
  Item->FParent = this;
  FItems.emplace_back(Item);
}

void TMenuItem::Click() {
  if (FEnabled && OnClick) OnClick(this);
}

// The root item is made here, so Items() is usable from the start.
TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>()) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(Integer X, Integer Y) {
  if (OnPopup) OnPopup(this);
  if (TMenuItem* chosen = RVHostTrackPopupMenu(this, X, Y)) chosen->Click();
}

void TPopupMenu::CloseMenu() { RVHostCloseMenu(this); }
