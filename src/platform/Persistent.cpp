/*
 * Implements assignment, naming, ownership and change notification for components and collections.
 * An owner lists its components and deletes them last first; components outside that tie can link
 * to each other, and the one that dies first tells the other. Names are looked up by walking the
 * list or, for larger owners, through an index that must be updated with each insertion, removal
 * and rename. Collection items enter and leave through InsertItem and RemoveItem, which keep both
 * sides in step, and an update count holds back change reports during batches.
 */
#include "Persistent.h"

#include <algorithm>
#include <unordered_map>

#include "ActnList.h"
#include "ComponentStream.h"
#include "SysUtils.h"

// ---------------------------------------------------------------------------------------------
// TPersistent

RV_IMPLEMENT_CLASS(TPersistent, TObject)

TPersistent::~TPersistent() = default;

// Reached when the destination's class does not know the source. The source gets its turn through
// AssignTo, whose default calls AssignError on the destination, so a pair neither side can handle
// ends in an exception.
void TPersistent::Assign(TPersistent* source) {
  if (source) {
    source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

// Runs on the destination, so ClassName() names the target: assigning null to a TComponent reads
// "Cannot assign a nil to a TComponent".
void TPersistent::AssignError(TPersistent* source) {
  UnicodeString sourceName = source ? source->ClassName() : u"nil";
  throw EConvertError(Format(u"Cannot assign a %s to a %s", {sourceName, ClassName()}));
}

// Climbs the owners recursively and joins their paths with dots; an owner with an empty path adds
// nothing.
UnicodeString TPersistent::GetNamePath() const {
  UnicodeString s = ClassName();
  TPersistent* owner = GetOwner();
  if (owner) {
    UnicodeString ownerPath = owner->GetNamePath();
    if (!ownerPath.empty()) s = ownerPath + u"." + s;
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// TComponent

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TComponent, TPersistent, TComponent*)

// Name is written in the component's header, not as a property.
RV_PUBLISHED(TComponent, Prop("Tag", &TComponent::Tag, &TComponent::SetTag))

struct TComponent::TNameIndex {
  // Keys are upper-cased names; unnamed components are absent. The pointers do not own, so an
  // entry must go before its component does.
  std::unordered_multimap<UnicodeString, TComponent*> byName;
};

namespace {
// Below this many owned components a walk of the list is as quick as the index and costs nothing.
constexpr size_t kNameIndexThreshold = 32;
}  // namespace

TComponent::TComponent(TComponent* owner) {
  // Runs while the object is still a bare TComponent: the owner's Notification must not rely on
  // the derived part, which is not built yet.
  if (owner) owner->InsertComponent(this);
}

// Derived destructors have already finished, so those notified may compare the pointer but must
// not use it as its derived class.
TComponent::~TComponent() {
  FComponentState.Include(TComponentStateFlag::csDestroying);
  // Tell everyone who asked; each removes its link to us as it is told.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    other->RemoveNotification(this);
    other->Notification(this, opRemove);
  }
  // Owned components go while this one is still in its owner's list. When the owner itself is
  // deleting us, FOwner is null by now and the last step is skipped.
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(Integer index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError(Format(RTLConsts::SListIndexError, {index}));
  return FComponents[index];
}

Integer TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

// Searches direct children only, ignoring case. An empty name matches nothing, though many
// components may be unnamed.
TComponent* TComponent::FindComponent(const UnicodeString& name) const {
  if (name.empty()) return nullptr;
  if (FNameIndex) {
    auto [first, last] = FNameIndex->byName.equal_range(UpperCase(name));
    if (first == last) return nullptr;
    if (std::next(first) == last) return first->second;
    // Several of one name (a class that allows it): the first in the list wins, as without index.
  }
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

// The component must already be in FComponents under its final name. The insertion that brings the
// count to 32 builds the index from the whole list; adding the component again after that would
// enter it twice. Once built, the index stays even if the count falls.
void TComponent::IndexName(TComponent* component) {
  if (!FNameIndex && FComponents.size() >= kNameIndexThreshold) {
    FNameIndex = std::make_unique<TNameIndex>();
    FNameIndex->byName.reserve(FComponents.size() * 2);
    for (TComponent* c : FComponents)
      if (!c->FName.empty()) FNameIndex->byName.emplace(UpperCase(c->FName), c);
    return;  // the new component is in the list already
  }
  if (FNameIndex && !component->FName.empty()) FNameIndex->byName.emplace(UpperCase(component->FName), component);
}

// Must run while FName is still the indexed name, or the entry is not found and stays behind.
// Among equal names only this component's entry is erased.
void TComponent::UnindexName(TComponent* component) {
  if (!FNameIndex || component->FName.empty()) return;
  auto [first, last] = FNameIndex->byName.equal_range(UpperCase(component->FName));
  for (auto it = first; it != last; ++it)
    if (it->second == component) {
      FNameIndex->byName.erase(it);
      return;
    }
}

// Takes ASCII letters, digits and underscores, with no digit first. With allowDots "Page1.Edit"
// passes, while "Page1..Edit" and "Page1." do not.
bool IsValidIdent(const UnicodeString& ident, bool allowDots) {
  if (ident.empty()) return false;
  auto alpha = [](Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
  auto digit = [](Char c) { return c >= u'0' && c <= u'9'; };
  if (!alpha(ident[0])) return false;
  for (size_t i = 1; i < ident.size(); ++i) {
    Char c = ident[i];
    if (alpha(c) || digit(c)) continue;
    if (allowDots && c == u'.' && ident[i - 1] != u'.' && i + 1 < ident.size()) continue;
    return false;
  }
  return true;
}

// A change of case alone is let through, since the search would find the component itself.
// Clearing a name passes too, as FindComponent finds nothing for an empty one.
void TComponent::ValidateRename(TComponent* component, const UnicodeString& curName, const UnicodeString& newName) {
  if (component && !SameText(curName, newName) && FindComponent(newName))
    throw EComponentError(Format(u"A component named %s already exists", {newName}));
}

void TComponent::SetName(const UnicodeString& value) {
  if (FName == value) return;
  if (!value.empty() && !IsValidIdent(value))
    throw EComponentError(Format(u"'%s' is not a valid component name", {value}));
  // The checks come before any change, so a refused name leaves the old one and its index entry
  // intact. Unindexing then needs the old FName and indexing the new one, which fixes the order of
  // the next three steps.
  if (FOwner) FOwner->ValidateRename(this, FName, value);
  if (FOwner) FOwner->UnindexName(this);
  FName = value;
  if (FOwner) FOwner->IndexName(this);
}

void TComponent::Insert(TComponent* component) {
  FComponents.push_back(component);
  component->FOwner = this;
  IndexName(component);
}

void TComponent::Remove(TComponent* component) {
  UnindexName(component);
  // Searched from the end: an owner frees its components last first.
  auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
  // A reverse iterator's base is one past its element: for the last of 3, base() is the end and
  // next(it).base() is index 2, the element itself.
  if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
  component->FOwner = nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->FOwner == this) return;
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  // The empty current name makes the search run; the component is not in this list yet, so it
  // cannot clash with itself.
  if (!component->FName.empty()) ValidateRename(component, u"", component->FName);
  Insert(component);
  // Sent after Insert, so the handler sees the component listed and owned.
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->FOwner != this) return;
  // Sent before Remove, so the handler still finds the component in the list with its owner set.
  Notification(component, opRemove);
  Remove(component);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // Clears FOwner first, so the child's destructor does not call back into RemoveComponent. The
    // owner therefore gets no opRemove for children it destroys here. Reading back() afresh each
    // round allows a child's destructor to delete its siblings.
    Remove(c);
    delete c;
  }
}

// An override that does not call this base version leaves the free-notification link in place.
void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
}

// The link is stored on both sides, so whichever is destroyed first can reach the other. The
// searches keep it single, so each is told once.
void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
    FFreeNotifies.push_back(component);
  if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) ==
      component->FFreeNotifies.end())
    component->FFreeNotifies.push_back(this);
}

// Drops one side only; RemoveFreeNotification drops both.
void TComponent::RemoveNotification(TComponent* component) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component);
  if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  RemoveNotification(component);
  component->RemoveNotification(this);
}

void TComponent::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // A copy: the callback may not change the list, but a writer's error must not leave us
  // iterating a vector that moved.
  std::vector<TComponent*> children = FComponents;
  for (TComponent* c : children) {
    // A component whose parent is another one is left out here, so that it is reported only under
    // that parent.
    TComponent* parent = c->GetParentComponent();
    if (!parent || parent == this) proc(c);
  }
}

void TComponent::Loaded() { FComponentState.Exclude(TComponentStateFlag::csLoading); }

void TComponent::ReadState(TReader& reader) { reader.ReadData(this); }

void TComponent::WriteState(TWriter& writer) { writer.WriteData(this); }

// ---------------------------------------------------------------------------------------------
// TCollectionItem

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCollectionItem, TPersistent, TCollection*)

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

// Leaving the collection is part of destruction, so deleting an item directly keeps the list
// right.
TCollectionItem::~TCollectionItem() {
  if (FCollection) FCollection->RemoveItem(this);
}

// FCollection is not set here: RemoveItem clears it and InsertItem sets it. A moved item gets a
// new ID from its new collection.
void TCollectionItem::SetCollection(TCollection* value) {
  if (FCollection == value) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (value) value->InsertItem(this);
}

Integer TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& items = FCollection->FItems;
  // An item just added, whose index its maker asks for at once, is the last.
  if (!items.empty() && items.back() == this) return static_cast<Integer>(items.size()) - 1;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<Integer>(it - items.begin());
}

// The value is the position in the finished list: in A B C D, moving A to 2 first leaves B C D,
// then gives B C A D. Too large a value means the last place; a negative one is ignored.
void TCollectionItem::SetIndex(Integer value) {
  Integer cur = Index();
  if (cur < 0 || value < 0 || cur == value) return;
  auto& items = FCollection->FItems;
  if (value >= static_cast<Integer>(items.size())) value = static_cast<Integer>(items.size()) - 1;
  items.erase(items.begin() + cur);
  items.insert(items.begin() + value, this);
  FCollection->ItemsMoved();
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

UnicodeString TCollectionItem::GetNamePath() const {
  if (!FCollection) return ClassName();
  return Format(u"%s[%d]", {FCollection->GetNamePath(), Index()});
}

// A null argument to Update stands for the whole collection. Reports made during a batch are
// dropped here, and the final EndUpdate sends one for everything.
void TCollectionItem::Changed(bool allItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

// ---------------------------------------------------------------------------------------------
// TCollection

RV_IMPLEMENT_CLASS(TCollection, TPersistent)
RV_IMPLEMENT_CLASS(TOwnedCollection, TCollection)

TCollection::TCollection(TClass itemClass) : FItemClass(itemClass) {}

TCollection::~TCollection() {
  // Clear raises the count to 2 and brings it back to 1, never to 0, so Update is not called on a
  // half-destroyed object.
  FUpdateCount = 1;  // no notifications while going
  Clear();
}

TCollectionItem* TCollection::Items(Integer index) const {
  if (index < 0 || index >= Count()) throw EListError(Format(RTLConsts::SListIndexError, {index}));
  return FItems[index];
}

TCollectionItem* TCollection::Add() {
  TObject* obj = FItemClass ? FItemClass->Create(this) : nullptr;
  auto* item = dynamic_cast<TCollectionItem*>(obj);
  if (!item) {
    delete obj;
    throw EInvalidOperation(Format(u"Cannot create an item of %s", {FItemClass ? FItemClass->ClassName() : UnicodeString(u"nil")}));
  }
  // An item whose constructor passed the collection on has inserted itself already; one that
  // ignored it is inserted now.
  if (item->FCollection != this) item->SetCollection(this);
  return item;
}

// The item is added at the end first, so its cnAdded notice comes before the move. A negative
// index leaves it there.
TCollectionItem* TCollection::Insert(Integer index) {
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

// Items throws on a bad index before anything is notified. The item then gets cnDeleting here and
// cnExtracting from RemoveItem during its destructor.
void TCollection::Delete(Integer index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  // An empty collection returns before the batch starts, so clearing it reports no change.
  if (FItems.empty()) return;
  BeginUpdate();
  while (!FItems.empty()) {
    TCollectionItem* item = FItems.back();
    Notify(item, cnDeleting);
    delete item;  // removes itself
  }
  EndUpdate();
}

void TCollection::Exchange(Integer index1, Integer index2) {
  // Called for their range check alone: both indexes must be proved before the unchecked swap.
  Items(index1);
  Items(index2);
  std::swap(FItems[index1], FItems[index2]);
  ItemsMoved();
  Changed();
}

// An ID stays with its item through SetIndex and Exchange, unlike an index.
TCollectionItem* TCollection::FindItemID(Integer id) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == id) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

// Batches nest: after two BeginUpdate calls the first EndUpdate leaves 1 and stays silent, the
// second reaches 0 and reports.
void TCollection::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TCollection*>(source);
  if (!src) {
    TPersistent::Assign(source);
    return;
  }
  if (src == this) return;  // clearing first would leave nothing to copy
  BeginUpdate();
  try {
    Clear();
    // Items are created in this collection's own item class and then filled from the source. If
    // one fails, those copied so far stay and the handler below restores the count, without which
    // later changes would go unreported.
    for (TCollectionItem* item : src->FItems) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

UnicodeString TCollection::GetNamePath() const {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  UnicodeString ownerPath = owner->GetNamePath();
  // Without a path above or a PropName there is nothing to qualify, so the class name stands
  // alone.
  if (ownerPath.empty() || PropName.empty()) return ClassName();
  return ownerPath + u"." + PropName;
}

void TCollection::InsertItem(TCollectionItem* item) {
  FItems.push_back(item);
  item->FCollection = this;
  // The number only rises here; removing an item does not give its ID back.
  item->FID = FNextID++;
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  // The item is still listed and linked during this notice; by the time of Changed below it is
  // gone.
  Notify(item, cnExtracting);
  // Searched from the end: Clear and the destructor free the last item first.
  auto it = std::find(FItems.rbegin(), FItems.rend(), item);
  if (it != FItems.rend()) FItems.erase(std::next(it).base());
  item->FCollection = nullptr;
  Changed();
}

// The answer tells the caller whether this component was a fitting target, so it can try another.
// Action must not be null.
bool TComponent::ExecuteAction(TBasicAction* Action) {
  if (!Action->HandlesTarget(this)) return false;
  Action->ExecuteTarget(this);
  return true;
}

// Follows ExecuteAction's pattern, but refreshes the action's state for this target instead of
// carrying it out.
bool TComponent::UpdateAction(TBasicAction* Action) {
  if (!Action->HandlesTarget(this)) return false;
  Action->UpdateTarget(this);
  return true;
}
