#include "RVEventHandlers.h"

#include <vector>

RV_IMPLEMENT_CLASS(TRVEventHandlerItem, TObject)
RV_IMPLEMENT_CLASS(TRVEventHandlerList, TRVList)

Integer TRVEventHandlerList::Find(const TObject* component) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->Component == component) return i;
  return -1;
}

void TRVEventHandlerList::SetItems(Integer index, TRVEventHandlerItem* item) {
  auto* old = Items(index);
  Put(index, item);
  if (old != item) delete old;
}

void TRVEventHandlerList::RegisterHandler(TObject* component, const TNotifyEvent& event) {
  Integer i = Find(component);
  if (i >= 0) {
    Items(i)->Event = event;
    return;
  }
  auto* item = new TRVEventHandlerItem;
  item->Component = component;
  item->Event = event;
  Add(item);
}

void TRVEventHandlerList::UnregisterHandler(const TObject* component) {
  Integer i = Find(component);
  if (i >= 0) Delete(i);
}

void TRVEventHandlerList::Execute(TObject* sender) const {
  // Handlers may register or unregister while this runs (a component that goes away unregisters
  // itself): walk a copy of the entries and call only those still listed, each once.
  const std::vector<void*> snapshot = FList;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (IndexOf(*it) < 0) continue;
    // A copy, so that a handler that unregisters itself does not free the code that is running.
    TNotifyEvent event = static_cast<TRVEventHandlerItem*>(*it)->Event;
    if (event) event(sender);
  }
}
