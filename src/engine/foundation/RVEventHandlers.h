// The lists through which a document root notifies the components that registered with it
// (scrolling, resizing, saving, clearing, style-template changes): at most one handler per
// component, called from the last registered to the first.
#pragma once

#include <functional>

#include "Classes.h"
#include "RVClasses.h"

using TNotifyEvent = std::function<void(TObject* Sender)>;

// One registration: the component and its handler.
class TRVEventHandlerItem : public TObject {
  RV_DECLARE_CLASS(TRVEventHandlerItem)
 public:
  TObject* Component = nullptr;  // the registering component (not owned)
  TNotifyEvent Event;
};

// Owns its items: deleting an entry or clearing the list frees the item.
class TRVEventHandlerList : public TRVList {
  RV_DECLARE_CLASS(TRVEventHandlerList)
 public:
  TRVEventHandlerList() = default;

  // The index of the component's item; -1 when it has none.
  Integer Find(const TObject* component) const;
  TRVEventHandlerItem* Items(Integer index) const { return static_cast<TRVEventHandlerItem*>(Get(index)); }
  // Puts item (now owned by the list) at index, freeing the item it replaces.
  void SetItems(Integer index, TRVEventHandlerItem* item);
  // Replaces the event of the component's item, or appends an item for the component.
  void RegisterHandler(TObject* component, const TNotifyEvent& event);
  // Removes and frees the component's item, when it has one.
  void UnregisterHandler(const TObject* component);
  // Calls every registered event with sender, from the last item to the first. A handler may
  // unregister itself or others while this runs; items removed before their turn are skipped.
  void Execute(TObject* sender) const;
};
