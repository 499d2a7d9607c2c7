// Popup menus as Qt menus: the items are built into a QMenu, which runs its own modal loop (the
// window layer's posted messages and timers go on being served by the host meanwhile).
#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <unordered_map>

#include "Menus.h"
#include "QtStrings.h"

namespace {


// The Qt menus being shown, by the popup menu that shows them (nested popups of other menus may
// run inside one another's loops).
std::unordered_map<TPopupMenu*, QPointer<QMenu>>& ShownMenus() {
  static std::unordered_map<TPopupMenu*, QPointer<QMenu>> m;
  return m;
}

void AddItems(QMenu* Menu, TMenuItem* Parent, std::unordered_map<QAction*, TMenuItem*>& Actions) {
  for (Integer i = 0; i < Parent->Count(); ++i) {
    TMenuItem* item = Parent->Items(i);
    if (!item->Visible()) continue;
    if (item->Caption() == u"-") {
      Menu->addSeparator();
      continue;
    }
    if (item->Count() > 0) {
      QMenu* sub = Menu->addMenu(QStr(item->Caption()));
      sub->setEnabled(item->Enabled());
      AddItems(sub, item, Actions);
      continue;
    }
    QAction* action = Menu->addAction(QStr(item->Caption()));
    action->setEnabled(item->Enabled());
    action->setCheckable(item->Checked());
    action->setChecked(item->Checked());
    Actions[action] = item;
  }
}

}  // namespace

TMenuItem* RVHostTrackPopupMenu(TPopupMenu* Menu, Integer X, Integer Y) {
  if (!Menu || !qobject_cast<QApplication*>(qApp)) return nullptr;
  QMenu menu;
  std::unordered_map<QAction*, TMenuItem*> actions;
  AddItems(&menu, Menu->Items(), actions);
  ShownMenus()[Menu] = &menu;
  QAction* chosen = menu.exec(QPoint(X, Y));
  ShownMenus().erase(Menu);
  auto it = chosen ? actions.find(chosen) : actions.end();
  return it != actions.end() ? it->second : nullptr;
}

void RVHostCloseMenu(TPopupMenu* Menu) {
  auto it = ShownMenus().find(Menu);
  if (it != ShownMenus().end() && it->second) it->second->close();
}
