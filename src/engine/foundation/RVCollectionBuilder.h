// Streaming a collection whose items are of different classes, and the engine's component
// writer. A TRVCollectionBuilder stands for the target collection while it is streamed: each of
// its items writes the class name of one target item and then that item's properties, so that
// the reader can create every item of its own class before reading its properties.
//
//   Writing:  TRVCollectionBuilder b(owner, &docObjects);  writer.WriteCollection(&b);
//   Reading:  TRVCollectionBuilder b(owner, &docObjects);  b.AllowedItemClasses = {TRVDocObject::StaticClass()};
//             reader.ReadValue();  /* vaCollection */       reader.ReadCollection(&b);  b.BuildCollection();
#pragma once

#include <vector>

#include "ComponentStream.h"
#include "Persistent.h"

// The engine's component writer: the platform's, with nothing of its own.
class TRVWriter : public TWriter {
  RV_DECLARE_CLASS(TRVWriter)
 public:
  using TWriter::TWriter;
};

class TRVCollectionBuilderItem : public TCollectionItem {
  RV_DECLARE_CLASS(TRVCollectionBuilderItem)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVCollectionBuilderItem(TCollection* collection);
  ~TRVCollectionBuilderItem() override;

  const UnicodeString& ItemClassName() const { return FItemClassName; }
  // Frees an item this builder item created, then creates a new item (without a collection) of
  // the registered class of that name. A class that is not registered, is no collection item,
  // or is not allowed by the builder raises EVazeVedaError "Unknown collection item class in
  // DocObjects: %s"; the builder item then holds no item.
  void SetItemClassName(const UnicodeString& value);
  TCollectionItem* Item() const { return FItem; }
  // Copies the properties of value into the item held (Assign).
  void SetItem(TCollectionItem* value);

 private:
  friend class TRVCollectionBuilder;
  void FreeOwnItem();
  UnicodeString FItemClassName;
  TCollectionItem* FItem = nullptr;
  bool FOwnsItem = false;  // created here and not yet given to the target
};

class TRVCollectionBuilder : public TOwnedCollection {
  RV_DECLARE_CLASS(TRVCollectionBuilder)
 public:
  // One builder item for every item of target (which may be nil), holding that item and its
  // class name. The builder never owns the target's items.
  TRVCollectionBuilder(TPersistent* owner, TCollection* target);
  TCollection* Target() const { return FTarget; }
  // Classes that items read into the builder may be of (a class deriving from one of them);
  // empty: any registered collection item class.
  std::vector<TClass> AllowedItemClasses;
  // Clears the target, then moves the item of every builder item that has one into it, in order.
  void BuildCollection();

 private:
  TCollection* FTarget;
};
