#include "RVCollectionBuilder.h"

#include "SysUtils.h"

#include "RVErrors.h"

static void RaiseUnknownItemClass(const UnicodeString& name) {
  RaiseVazeVedaError(TRVErrorMessage::rverrUnknownDocObjectClass, {name});
}

RV_IMPLEMENT_CLASS(TRVWriter, TWriter)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVCollectionBuilderItem, TCollectionItem, TCollection*)
RV_IMPLEMENT_CLASS(TRVCollectionBuilder, TOwnedCollection)

// The class name comes first, so that the reader has created the item when "Item." follows.
RV_PUBLISHED(TRVCollectionBuilderItem,
             Prop("ItemClassName", &TRVCollectionBuilderItem::ItemClassName,
                  &TRVCollectionBuilderItem::SetItemClassName),
             Prop("Item", &TRVCollectionBuilderItem::Item, &TRVCollectionBuilderItem::SetItem))

TRVCollectionBuilderItem::TRVCollectionBuilderItem(TCollection* collection) : TCollectionItem(collection) {}

TRVCollectionBuilderItem::~TRVCollectionBuilderItem() { FreeOwnItem(); }

void TRVCollectionBuilderItem::FreeOwnItem() {
  // An item that went to the target belongs to it; only one still without a collection is ours.
  if (FOwnsItem && FItem && !FItem->Collection()) delete FItem;
  FItem = nullptr;
  FOwnsItem = false;
}

void TRVCollectionBuilderItem::SetItemClassName(const UnicodeString& value) {
  FreeOwnItem();
  FItemClassName = value;
  TClass cls = GetClass(value);
  bool ok = cls && cls->Factory && cls->InheritsFrom(TCollectionItem::StaticClass());
  auto* builder = dynamic_cast<TRVCollectionBuilder*>(Collection());
  if (ok && builder && !builder->AllowedItemClasses.empty()) {
    ok = false;
    for (TClass allowed : builder->AllowedItemClasses)
      if (cls->InheritsFrom(allowed)) ok = true;
  }
  if (!ok) RaiseUnknownItemClass(value);
  TObject* obj = cls->Create(nullptr);
  FItem = dynamic_cast<TCollectionItem*>(obj);
  if (!FItem) {
    delete obj;
    RaiseUnknownItemClass(value);
  }
  FOwnsItem = true;
}

void TRVCollectionBuilderItem::SetItem(TCollectionItem* value) {
  if (FItem) FItem->Assign(value);
}

TRVCollectionBuilder::TRVCollectionBuilder(TPersistent* owner, TCollection* target)
    : TOwnedCollection(owner, TRVCollectionBuilderItem::StaticClass()), FTarget(target) {
  if (!target) return;
  for (Integer i = 0; i < target->Count(); ++i) {
    auto* b = static_cast<TRVCollectionBuilderItem*>(Add());
    b->FItem = target->Items(i);
    b->FItemClassName = b->FItem->ClassName();
  }
}

void TRVCollectionBuilder::BuildCollection() {
  if (!FTarget) return;
  std::vector<TRVCollectionBuilderItem*> holders;
  for (Integer i = 0; i < Count(); ++i) {
    auto* b = static_cast<TRVCollectionBuilderItem*>(Items(i));
    if (b->FItem) holders.push_back(b);
  }
  // Items that are in the target already (a builder that was filled from it and read nothing
  // new) are taken out first, so that clearing the target does not free them.
  for (auto* b : holders)
    if (b->FItem->Collection() == FTarget) b->FItem->SetCollection(nullptr);
  FTarget->BeginUpdate();
  try {
    FTarget->Clear();
    for (auto* b : holders) {
      b->FItem->SetCollection(FTarget);
      b->FOwnsItem = false;
    }
  } catch (...) {
    FTarget->EndUpdate();
    throw;
  }
  FTarget->EndUpdate();
}
