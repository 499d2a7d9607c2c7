// Persistent objects, components and collections: the classes that component streaming writes
// and reads (ComponentStream.h) by their published properties (TypInfo.h).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "System.h"
#include "TypInfo.h"

class TFiler;
class TReader;
class TWriter;
class TComponent;
class TBasicAction;

// ---------------------------------------------------------------------------------------------
// TPersistent: Assign copies from another object; the default asks the source to AssignTo this,
// and a pair that knows no copy raises EConvertError "Cannot assign a %s to a %s".

class TPersistent : public TObject {
  RV_DECLARE_CLASS(TPersistent)
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  ~TPersistent() override;
  virtual void Assign(TPersistent* source);
  // Properties that are not published: the class names them and gives their readers and
  // writers to the filer (TFiler::DefineProperty, DefineBinaryProperty).
  virtual void DefineProperties(TFiler& filer) {}
  virtual TPersistent* GetOwner() const { return nullptr; }
  virtual UnicodeString GetNamePath() const;

 protected:
  virtual void AssignTo(TPersistent* dest);
  [[noreturn]] void AssignError(TPersistent* source);
};

// ---------------------------------------------------------------------------------------------
// TComponent: owns the components created with it as owner and frees them with itself; tells
// the components that asked for it (FreeNotification) when it goes.

enum class TComponentStateFlag { csLoading, csReading, csWriting, csDestroying, csDesigning, csUpdating };
using TComponentState = TSet<TComponentStateFlag>;
enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
  RV_DECLARE_CLASS(TComponent)
  RV_DECLARE_PUBLISHED
 public:
  using TGetChildProc = std::function<void(TComponent* child)>;

  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const UnicodeString& Name() const { return FName; }
  // Raises EComponentError "'%s' is not a valid component name" or "A component named %s already
  // exists" (another component of the same owner has it, compared without regard to case).
  virtual void SetName(const UnicodeString& value);
  NativeInt Tag() const { return FTag; }
  void SetTag(NativeInt value) { FTag = value; }
  Integer ComponentCount() const { return static_cast<Integer>(FComponents.size()); }
  TComponent* Components(Integer index) const;  // EListError when out of range
  Integer ComponentIndex() const;
  TComponent* FindComponent(const UnicodeString& name) const;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  void DestroyComponents();
  TComponentState ComponentState() const { return FComponentState; }
  void SetComponentState(TComponentState state) { FComponentState = state; }
  void Include(TComponentStateFlag flag) { FComponentState.Include(flag); }
  void Exclude(TComponentStateFlag flag) { FComponentState.Exclude(flag); }

  // The component will be told (Notification with opRemove) when this one is freed.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // Streaming hooks.
  // The components written after this one's properties; the default: its owned components
  // that have no parent of their own (a component inside another is written by that one).
  virtual void GetChildren(const TGetChildProc& proc, TComponent* root);
  // The owner of the children read for this component; the default, nil, gives them to the
  // root, as every component of a form belongs to the form whatever it is nested in.
  virtual TComponent* GetChildOwner() { return nullptr; }
  // The parent of the children read for this component; the default: itself.
  virtual TComponent* GetChildParent() { return this; }
  // A visual component takes the parent through this (controls override it); the default
  // does nothing.
  virtual void SetParentComponent(TComponent* parent) {}
  virtual TComponent* GetParentComponent() const { return nullptr; }
  // A child read with a position in the stream (prefix flag ffChildPos) takes that place among
  // this component's children; the default keeps no order of its own and does nothing.
  virtual void SetChildOrder(TComponent* child, Integer order) {}
  // Called once the whole stream has been read.
  virtual void Loaded();
  virtual void ReadState(TReader& reader);
  virtual void WriteState(TWriter& writer);

  TPersistent* GetOwner() const override { return FOwner; }
  UnicodeString GetNamePath() const override { return FName; }

  // An action offered to this component (the focused control and its parents in turn): when the
  // action handles the component it runs (is updated) on it, and the answer is true. Components
  // that serve some actions in their own way override these.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);

 protected:
  virtual void Notification(TComponent* component, TOperation operation);
  virtual void ValidateRename(TComponent* component, const UnicodeString& curName, const UnicodeString& newName);

 private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);
  void RemoveNotification(TComponent* component);
  void IndexName(TComponent* component);
  void UnindexName(TComponent* component);
  TComponent* FOwner = nullptr;
  UnicodeString FName;
  NativeInt FTag = 0;
  std::vector<TComponent*> FComponents;      // owned
  // The owned components by upper-cased name, kept once there are many of them, so that name
  // checks and look-ups of a big form do not walk the whole list.
  struct TNameIndex;
  std::unique_ptr<TNameIndex> FNameIndex;
  std::vector<TComponent*> FFreeNotifies;    // both ways: told when the other goes
  TComponentState FComponentState;
};

bool IsValidIdent(const UnicodeString& ident, bool allowDots = false);

// ---------------------------------------------------------------------------------------------
// Collections: TCollection owns its items, made of its item class (created by name through the
// class's factory, with the collection as argument).

class TCollection;

class TCollectionItem : public TPersistent {
  RV_DECLARE_CLASS(TCollectionItem)
 public:
  explicit TCollectionItem(TCollection* collection);
  ~TCollectionItem() override;
  TCollection* Collection() const { return FCollection; }
  // Moves the item to another collection (nullptr: to none; the caller then owns it).
  virtual void SetCollection(TCollection* value);
  Integer Index() const;
  virtual void SetIndex(Integer value);
  Integer ID() const { return FID; }
  virtual UnicodeString GetDisplayName() const { return ClassName(); }
  TPersistent* GetOwner() const override;
  UnicodeString GetNamePath() const override;

 protected:
  void Changed(bool allItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  Integer FID = 0;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
  RV_DECLARE_CLASS(TCollection)
 public:
  explicit TCollection(TClass itemClass);
  ~TCollection() override;
  TClass ItemClass() const { return FItemClass; }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TCollectionItem* Items(Integer index) const;  // EListError "List index out of bounds (%d)"
  TCollectionItem* Add();
  TCollectionItem* Insert(Integer index);
  void Delete(Integer index);
  // Frees every item, the last first. A collection whose items refer to each other may drop
  // those references at once rather than have each item look for them as it goes.
  virtual void Clear();
  void Exchange(Integer index1, Integer index2);
  TCollectionItem* FindItemID(Integer id) const;
  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return FUpdateCount; }
  // Clears, then adds one item per item of the source collection and Assigns it.
  void Assign(TPersistent* source) override;
  UnicodeString GetNamePath() const override;
  // The property name under which the owner publishes the collection (for name paths).
  UnicodeString PropName;

 protected:
  virtual void Update(TCollectionItem* item) {}
  virtual void Notify(TCollectionItem* item, TCollectionNotification action) {}
  // Items changed places (Exchange, an item's SetIndex), whatever the update count: what a
  // collection keeps by item position is out of date.
  virtual void ItemsMoved() {}
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;  // owned
  Integer FNextID = 0;
  Integer FUpdateCount = 0;
};

class TOwnedCollection : public TCollection {
  RV_DECLARE_CLASS(TOwnedCollection)
 public:
  TOwnedCollection(TPersistent* owner, TClass itemClass) : TCollection(itemClass), FOwner(owner) {}
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};
