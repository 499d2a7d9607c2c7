#include "RVStyleTemplate.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "ComponentStream.h"
#include "IniFiles.h"
#include "RVClasses.h"
#include "RVErrors.h"
#include "RVIniValues.h"
#include "RVStyle.h"
#include "RVStyleValues.h"
#include "SysUtils.h"

namespace {

// Walks a template and its ancestors. A chain that loops (a damaged file) ends after as many
// steps as there are templates.
template <typename F>
void WalkChain(const TRVStyleTemplate* t, F&& visit) {
  Integer steps = t && t->Templates() ? t->Templates()->Count() : 1;
  for (; t && steps >= 0; t = t->Parent(), --steps)
    if (!visit(t)) return;
}

TRVStyleSheetBase* SheetOfTemplate(const TRVStyleTemplate* t) {
  TRVStyleTemplateCollection* c = t ? t->Templates() : nullptr;
  return c ? dynamic_cast<TRVStyleSheetBase*>(c->GetOwner()) : nullptr;
}

const UnicodeString NormalName = u"Normal";

// Indexes in a collection, ascending.
using TRVSTPositions = std::vector<Integer>;

void RVSTAddPosition(TRVSTPositions& Positions, Integer Position) {
  Positions.insert(std::upper_bound(Positions.begin(), Positions.end(), Position), Position);
}

template <class TMap, class TKey>
void RVSTRemovePosition(TMap& Map, const TKey& Key, Integer Position) {
  auto it = Map.find(Key);
  if (it == Map.end()) return;
  TRVSTPositions& positions = it->second;
  auto at = std::lower_bound(positions.begin(), positions.end(), Position);
  if (at != positions.end() && *at == Position) positions.erase(at);
  if (positions.empty()) Map.erase(it);
}

constexpr Integer RVSTNone = MaxInt;

}  // namespace

// The templates of a collection by name and by id, as indexes in the collection: a style sheet
// read from a file may hold thousands of templates, and each one read looks its name, parent
// and next template up.
struct TRVStyleTemplateIndex {
  bool UpToDate = false;
  std::unordered_map<TRVStyleTemplateName, TRVSTPositions> ByName;
  // Templates with an id (above 0), and those still without one.
  std::unordered_map<TRVStyleTemplateId, TRVSTPositions> ById;
  std::set<Integer> WithoutId;

  // The lowest index of a template with Id other than the one at Except, or RVSTNone.
  Integer FirstWithId(TRVStyleTemplateId Id, Integer Except) const {
    auto it = ById.find(Id);
    if (it != ById.end())
      for (Integer p : it->second)
        if (p != Except) return p;
    return RVSTNone;
  }
  // The lowest index above After of a template without an id, or RVSTNone.
  Integer NextWithoutId(Integer After) const {
    auto it = WithoutId.upper_bound(After);
    return it == WithoutId.end() ? RVSTNone : *it;
  }
};

void RVSTPropertyNotValidHere() { RaiseVazeVedaError(TRVErrorMessage::rverrPropertyNotValidHere); }

// ---------------------------------------------------------------------------------------------
// The template's own styles, with the style-sheet properties hidden (RV_ST_HIDDEN_MEMBERS).

#define RV_ST_HIDDEN_PROPS(Class)                                                                  \
  Prop("StyleTemplateId", &Class::HiddenId, &Class::SetHiddenId).Stored(false),                   \
      Prop("StyleName", &Class::HiddenName, &Class::SetHiddenName).Stored(false),                 \
      Prop("Standard", &Class::HiddenStandard, &Class::SetHiddenStandard).Stored(false),          \
      Prop("BaseStyleNo", &Class::HiddenBaseStyleNo, &Class::SetHiddenBaseStyleNo).Stored(false)

RV_IMPLEMENT_CLASS(TRVSTFontInfo, TCustomRVFontInfo)
RV_PUBLISHED(TRVSTFontInfo, RV_ST_HIDDEN_PROPS(TRVSTFontInfo))
TRVSTFontInfo::TRVSTFontInfo(TRVStyleTemplate* AOwner) : TCustomRVFontInfo(nullptr), FOwner(AOwner) {}
TPersistent* TRVSTFontInfo::GetOwner() const { return FOwner; }
TRVStyleSheetBase* TRVSTFontInfo::GetStyleSheet() const { return SheetOfTemplate(FOwner); }

RV_IMPLEMENT_CLASS(TRVSTParaInfo, TCustomRVParaInfo)
RV_PUBLISHED(TRVSTParaInfo, RV_ST_HIDDEN_PROPS(TRVSTParaInfo))
TRVSTParaInfo::TRVSTParaInfo(TRVStyleTemplate* AOwner) : TCustomRVParaInfo(nullptr), FOwner(AOwner) {}
TPersistent* TRVSTParaInfo::GetOwner() const { return FOwner; }
TRVStyleSheetBase* TRVSTParaInfo::GetStyleSheet() const { return SheetOfTemplate(FOwner); }

RV_IMPLEMENT_CLASS(TRVSTListInfo, TRVListInfo)
RV_PUBLISHED(TRVSTListInfo, RV_ST_HIDDEN_PROPS(TRVSTListInfo))
TRVSTListInfo::TRVSTListInfo(TRVStyleTemplate* AOwner) : TRVListInfo(nullptr), FOwner(AOwner) {}
TPersistent* TRVSTListInfo::GetOwner() const { return FOwner; }
TRVStyleSheetBase* TRVSTListInfo::GetStyleSheet() const { return SheetOfTemplate(FOwner); }

// ---------------------------------------------------------------------------------------------
// TRVStyleTemplate

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVStyleTemplate, TCollectionItem, TCollection*)
RV_PUBLISHED(TRVStyleTemplate, Prop("Name", &TRVStyleTemplate::Name, &TRVStyleTemplate::SetName),
             Prop("ParentId", &TRVStyleTemplate::ParentId, &TRVStyleTemplate::SetParentId).Default(-1),
             Prop("QuickAccess", &TRVStyleTemplate::QuickAccess, &TRVStyleTemplate::SetQuickAccess).Default(true),
             Prop("NextId", &TRVStyleTemplate::NextId, &TRVStyleTemplate::SetNextId).Default(-1),
             Prop("TextStyle", &TRVStyleTemplate::TextStyle, &TRVStyleTemplate::SetTextStyle),
             Prop("ParaStyle", &TRVStyleTemplate::ParaStyle, &TRVStyleTemplate::SetParaStyle),
             Prop("ValidParaPropertiesEditor", &TRVStyleTemplate::ValidPropertiesEditor,
                  &TRVStyleTemplate::SetValidPropertiesEditor)
                 .Stored(false),
             Prop("ValidTextPropertiesEditor", &TRVStyleTemplate::ValidPropertiesEditor,
                  &TRVStyleTemplate::SetValidPropertiesEditor)
                 .Stored(false),
             Prop("Kind", &TRVStyleTemplate::Kind, &TRVStyleTemplate::SetKind).Default(rvstkParaText))

TRVStyleTemplate::TRVStyleTemplate(TCollection* ACollection)
    : TCollectionItem(ACollection),
      FTextStyle(new TRVSTFontInfo(this)),
      FParaStyle(new TRVSTParaInfo(this)),
      FListStyle(new TRVSTListInfo(this)) {
  TRVStyleTemplateCollection* c = Templates();
  if (!c) return;
  c->IndexAppended(this);
  // Templates read from a stream take the names written there.
  auto* owner = dynamic_cast<TComponent*>(c->GetOwner());
  if (owner && owner->ComponentState().Contains(TComponentStateFlag::csLoading)) return;
  if (c->Count() == 1) c->ResetNameCounter();
  SetName(c->GetUniqueName(this));
}

TRVStyleTemplate::~TRVStyleTemplate() {
  TRVStyleTemplateCollection* c = Templates();
  if (c) c->IndexRemoved(this);
  // A collection being cleared has dropped every link between its templates already.
  if (c && c->FClearing) return;
  if (FParent) FParent->RemoveChild(this);
  FParent = nullptr;
  FChildren.clear();
  // Nothing may keep pointing at a template that is gone.
  if (c) {
    if (c->FNormalStyleTemplate == this) c->FNormalStyleTemplate = nullptr;
    for (Integer i = c->Count() - 1; i >= 0; --i) {
      TRVStyleTemplate* t = c->GetItem(i);
      if (t == this) continue;
      if (t->FParent == this) {
        t->FParent = nullptr;
        t->FParentId = -1;
      }
      if (t->FNext == this || (FId > 0 && t->FNextId == FId)) {
        t->FNext = nullptr;
        t->FNextId = -1;
      }
    }
  }
}

TRVStyleTemplateCollection* TRVStyleTemplate::Templates() const {
  return dynamic_cast<TRVStyleTemplateCollection*>(Collection());
}

bool TRVStyleTemplate::Live() const {
  TRVStyleTemplateCollection* c = Templates();
  auto* owner = c ? dynamic_cast<TComponent*>(c->GetOwner()) : nullptr;
  return owner && !owner->ComponentState().Contains(TComponentStateFlag::csLoading);
}

TRVStyleTemplateId TRVStyleTemplate::Id() const {
  if (FId > 0) return FId;
  if (TRVStyleTemplateCollection* c = Templates()) {
    c->DrawId(this);
    return FId;
  }
  TRVStyleTemplateId id = RVRandom(2147483647);
  if (id == 0) id = 1;
  FId = id;
  return FId;
}

void TRVStyleTemplate::SetIdValue(TRVStyleTemplateId Value) const {
  if (Value == FId) return;
  const TRVStyleTemplateId old = FId;
  FId = Value;
  if (TRVStyleTemplateCollection* c = Templates()) c->IndexIdChanged(this, old);
}

// The callers have just taken Child from its former parent (or cleared every list of children),
// so it is in no list.
void TRVStyleTemplate::AddChild(TRVStyleTemplate* Child) { FChildren.push_back(Child); }

// Searched from the end: templates are freed and unlinked the last first.
void TRVStyleTemplate::RemoveChild(TRVStyleTemplate* Child) {
  auto it = std::find(FChildren.rbegin(), FChildren.rend(), Child);
  if (it != FChildren.rend()) FChildren.erase(std::next(it).base());
}

void TRVStyleTemplate::Unparent() {
  if (FParent) FParent->RemoveChild(this);
  FParent = nullptr;
}

void TRVStyleTemplate::SetParentId(TRVStyleTemplateId Value) {
  if (FName == NormalName) Value = -1;
  if (Value == FParentId) return;
  TRVStyleTemplate* parent = nullptr;
  if (Value > 0 && Live()) {
    parent = Templates()->FindItemById(Value);
    // A refused parent leaves the template as it was.
    if (parent && (FKind == rvstkText) != (parent->FKind == rvstkText))
      RaiseVazeVedaError(TRVErrorMessage::rverrStyleTemplateParentKind);
    if (parent && IsAncestorFor(parent)) RaiseVazeVedaError(TRVErrorMessage::rverrCircularStyleTemplates);
  }
  Unparent();
  FParentId = Value;
  FParent = parent;
  if (parent) parent->AddChild(this);
}

void TRVStyleTemplate::SetNextId(TRVStyleTemplateId Value) {
  if (Value == FNextId) return;
  FNextId = Value;
  FNext = Value > 0 && Live() ? Templates()->FindItemById(Value) : nullptr;
}

void TRVStyleTemplate::SetName(const TRVStyleTemplateName& Value) {
  if (Value == FName) return;
  TRVStyleTemplateCollection* c = Templates();
  if (c && FName == NormalName && c->FNormalStyleTemplate == this) c->FNormalStyleTemplate = nullptr;
  const TRVStyleTemplateName old = std::move(FName);
  FName = Value;
  if (c) c->IndexRenamed(this, old);
  if (c && FName == NormalName) c->FNormalStyleTemplate = this;
  NormalizeKind();
  if (FName == NormalName) SetParentId(-1);
}

void TRVStyleTemplate::SetKind(TRVStyleTemplateKind Value) {
  FKind = Value;
  NormalizeKind();
}

void TRVStyleTemplate::NormalizeKind() {
  if (FName == NormalName) {
    if (FKind != rvstkPara) FKind = rvstkPara;
    return;
  }
  // "heading 1" to "heading 9" (spelled out rather than formatted nine times: every template
  // made or named comes here).
  static const UnicodeString Heading = u"heading ";
  if (FKind != rvstkParaText && FName.size() == Heading.size() + 1 && FName.back() >= u'1' && FName.back() <= u'9' &&
      FName.compare(0, Heading.size(), Heading) == 0) {
    FKind = rvstkParaText;
    return;
  }
  if (FName == u"Hyperlink") {
    if (FKind != rvstkText) FKind = rvstkText;
    return;
  }
  if (FName == u"caption" && FKind == rvstkText) FKind = rvstkPara;
}

bool TRVStyleTemplate::IsAncestorFor(const TRVStyleTemplate* StyleTemplate) const {
  // A template that no template has for a parent starts no chain but its own: no walk up a
  // chain that may be long (templates linked as they are made).
  if (FChildren.empty()) return StyleTemplate == this;
  bool found = false;
  WalkChain(StyleTemplate, [&](const TRVStyleTemplate* t) {
    found = t == this;
    return !found;
  });
  return found;
}

bool TRVStyleTemplate::IsInheritedFrom(const TRVStyleTemplateName& AName) const {
  bool found = false;
  WalkChain(this, [&](const TRVStyleTemplate* t) {
    found = t->FName == AName;
    return !found;
  });
  return found;
}

void TRVStyleTemplate::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TRVStyleTemplate*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  if (src == this) return;
  FTextStyle->Assign(src->FTextStyle.get());
  FParaStyle->Assign(src->FParaStyle.get());
  if (Collection() && src->Collection() == Collection()) {
    FParentId = src->FParentId;
    FNextId = src->FNextId;
  }
  SetName(src->FName);
  SetKind(src->FKind);
  FQuickAccess = src->FQuickAccess;
  FValidTextProperties = src->FValidTextProperties;
  FValidParaProperties = src->FValidParaProperties;
}

void TRVStyleTemplate::AssignTo(TPersistent* Dest) {
  if (auto* text = dynamic_cast<TCustomRVFontInfo*>(Dest))
    ApplyToTextStyle(this, text, nullptr);
  else if (auto* para = dynamic_cast<TCustomRVParaInfo*>(Dest))
    ApplyToParaStyle(this, para);
  else
    TCollectionItem::AssignTo(Dest);
}

void TRVStyleTemplate::DefineProperties(TFiler& Filer) {
  TCollectionItem::DefineProperties(Filer);
  Filer.DefineProperty(
      u"IDProp", [this](TReader& r) { SetIdValue(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(Id()); }, true);
  Filer.DefineProperty(
      u"ValidParaProps", [this](TReader& r) { RVReadPropertySet(r, FValidParaProperties, u"ValidParaProps"); },
      [this](TWriter& w) { RVWritePropertySet(w, FValidParaProperties); }, !FValidParaProperties.Empty());
  Filer.DefineProperty(
      u"ValidTextProps", [this](TReader& r) { RVReadPropertySet(r, FValidTextProperties, u"ValidTextProps"); },
      [this](TWriter& w) { RVWritePropertySet(w, FValidTextProperties); }, !FValidTextProperties.Empty());
}

void TRVStyleTemplate::ApplyToTextStyle(const TRVStyleTemplate* Template, TCustomRVFontInfo* ATextStyle,
                                        const TRVStyleTemplate* ParaStyleTemplate) {
  TRVFontInfoProperties A = RVAllFontInfoProperties;
  auto* fi = dynamic_cast<TFontInfo*>(ATextStyle);
  if (fi) A -= fi->ModifiedProperties();
  // Walks a chain over A, copying each property from the nearest template that defines it.
  const auto take = [&](const TRVStyleTemplate* start) {
    TRVFontInfoProperties taken;
    WalkChain(start, [&](const TRVStyleTemplate* t) {
      const TRVFontInfoProperties P = (A - taken) * t->FValidTextProperties;
      if (!P.Empty()) ATextStyle->AssignSelectedProperties(t->TextStyle(), P);
      taken += P;
      return true;
    });
    A -= taken;
  };
  if (Template) {
    if (fi) fi->SetStyleTemplateId(Template->FKind == rvstkPara ? -1 : Template->Id());
    take(Template);
  } else if (fi) {
    fi->SetStyleTemplateId(-1);
  }
  if (ParaStyleTemplate && ParaStyleTemplate != Template && ParaStyleTemplate->FKind != rvstkText && !A.Empty())
    take(ParaStyleTemplate);
  if (!A.Empty()) {
    const TFontInfo defaults(nullptr);
    ATextStyle->AssignSelectedProperties(&defaults, A);
  }
}

void TRVStyleTemplate::ApplyToParaStyle(const TRVStyleTemplate* Template, TCustomRVParaInfo* AParaStyle) {
  auto* pi = dynamic_cast<TParaInfo*>(AParaStyle);
  if (!Template) {
    if (pi) pi->SetStyleTemplateId(-1);
    return;
  }
  TRVParaInfoProperties A = RVAllParaInfoProperties;
  if (pi) {
    A -= pi->ModifiedProperties();
    pi->SetStyleTemplateId(Template->Id());
  }
  TRVParaInfoProperties taken;
  bool textTemplateMet = false;
  WalkChain(Template, [&](const TRVStyleTemplate* t) {
    if (t->FKind == rvstkText) {
      textTemplateMet = true;
      return false;
    }
    const TRVParaInfoProperties P = (A - taken) * t->FValidParaProperties;
    if (!P.Empty()) AParaStyle->AssignSelectedProperties(t->ParaStyle(), P);
    taken += P;
    return true;
  });
  if (textTemplateMet) return;
  A -= taken;
  if (!A.Empty()) {
    const TParaInfo defaults(nullptr);
    AParaStyle->AssignSelectedProperties(&defaults, A);
  }
}

void TRVStyleTemplate::UpdateModifiedTextStyleProperties(const TRVStyleTemplate* Template, TFontInfo* ATextStyle,
                                                         const TRVStyleTemplate* ParaStyleTemplate) {
  ATextStyle->SetModifiedProperties({});
  TRVFontInfoProperties R = RVAllFontInfoProperties;
  const TRVStyleTemplate* last = nullptr;
  const auto walk = [&](const TRVStyleTemplate* start) {
    WalkChain(start, [&](const TRVStyleTemplate* t) {
      if (R.Empty()) return false;
      ATextStyle->IncludeModifiedProperties(t->TextStyle(), R * t->FValidTextProperties);
      R -= t->FValidTextProperties;
      last = t;
      return true;
    });
  };
  if (Template && Template->FKind != rvstkPara) walk(Template);
  const bool textChainWalked = last != nullptr;
  if (((textChainWalked && last->FKind == rvstkText) || (!textChainWalked && ParaStyleTemplate)) &&
      ParaStyleTemplate != Template && !R.Empty())
    walk(ParaStyleTemplate);
  if (!R.Empty()) ATextStyle->IncludeModifiedProperties2(R);
}

void TRVStyleTemplate::UpdateModifiedParaStyleProperties(const TRVStyleTemplate* Template, TParaInfo* AParaStyle) {
  AParaStyle->SetModifiedProperties({});
  TRVParaInfoProperties R = RVAllParaInfoProperties;
  bool stop = false;
  WalkChain(Template, [&](const TRVStyleTemplate* t) {
    if (t->FKind == rvstkText) {
      stop = true;
      return false;
    }
    AParaStyle->IncludeModifiedProperties(t->ParaStyle(), R * t->FValidParaProperties);
    R -= t->FValidParaProperties;
    if (R.Empty()) stop = true;
    return !stop;
  });
  if (!stop) AParaStyle->IncludeModifiedProperties2(R);
}

TRVTabInfos* TRVStyleTemplate::GetTabs(const TRVStyleTemplate* Template) {
  TRVTabInfos* tabs = nullptr;
  WalkChain(Template, [&](const TRVStyleTemplate* t) {
    if (t->FKind == rvstkText) return false;
    if (t->FValidParaProperties.Contains(rvpiTabs)) {
      tabs = t->ParaStyle()->Tabs();
      return false;
    }
    return true;
  });
  return tabs;
}

// ---------------------------------------------------------------------------------------------
// TRVStyleTemplateCollection

RV_IMPLEMENT_CLASS(TRVStyleTemplateCollection, TCollection)
RV_PUBLISHED(TRVStyleTemplateCollection,
             Prop("DefStyleName", &TRVStyleTemplateCollection::DefStyleName,
                  &TRVStyleTemplateCollection::SetDefStyleName)
                 .Stored(&TRVStyleTemplateCollection::StoreDefStyleName))

TRVStyleTemplateCollection::TRVStyleTemplateCollection(TPersistent* AOwner)
    : TCollection(TRVStyleTemplate::StaticClass()), FOwner(AOwner) {}

// The templates unlink from each other while the collection is still whole.
TRVStyleTemplateCollection::~TRVStyleTemplateCollection() { Clear(); }

void TRVStyleTemplateCollection::Clear() {
  if (Count() == 0) return;
  // Every template goes: none has to look through the others for links to itself (which
  // costs the square of the count). Nothing reads the links before they are all gone.
  for (Integer i = 0; i < Count(); ++i) {
    TRVStyleTemplate* t = GetItem(i);
    t->FParent = nullptr;
    t->FNext = nullptr;
    t->FChildren.clear();
  }
  FNormalStyleTemplate = nullptr;
  if (FIndex) FIndex->UpToDate = false;
  FClearing = true;
  try {
    TCollection::Clear();
  } catch (...) {
    FClearing = false;
    throw;
  }
  FClearing = false;
}

TRVIntegerList* TRVStyleTemplateCollection::ForbiddenIds() const {
  if (!FForbiddenIds) FForbiddenIds = std::make_unique<TRVIntegerList>();
  return FForbiddenIds.get();
}

TRVStyleTemplateIndex& TRVStyleTemplateCollection::SearchIndex() const {
  if (!FIndex) FIndex = std::make_unique<TRVStyleTemplateIndex>();
  TRVStyleTemplateIndex& index = *FIndex;
  if (index.UpToDate) return index;
  index.ByName.clear();
  index.ById.clear();
  index.WithoutId.clear();
  for (Integer i = 0; i < Count(); ++i) {
    const TRVStyleTemplate* t = GetItem(i);
    t->FPosition = i;
    index.ByName[t->FName].push_back(i);
    if (t->FId > 0)
      index.ById[t->FId].push_back(i);
    else
      index.WithoutId.insert(index.WithoutId.end(), i);
  }
  index.UpToDate = true;
  return index;
}

Integer TRVStyleTemplateCollection::PositionOf(const TRVStyleTemplate* Item) const {
  if (!Item || Item->Collection() != this) return -1;
  SearchIndex();
  const Integer p = Item->FPosition;
  return p >= 0 && p < Count() && GetItem(p) == Item ? p : -1;
}

void TRVStyleTemplateCollection::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TCollection::Notify(Item, Action);
  // A template that is being made or freed is no template here (its constructor and destructor
  // tell the index themselves); one that moves in or out from another collection is.
  auto* t = dynamic_cast<TRVStyleTemplate*>(Item);
  if (!t) return;
  if (Action == cnAdded)
    IndexAppended(t);
  else if (Action == cnExtracting)
    IndexRemoved(t);
}

void TRVStyleTemplateCollection::ItemsMoved() {
  TCollection::ItemsMoved();
  if (FIndex) FIndex->UpToDate = false;
}

void TRVStyleTemplateCollection::IndexAppended(TRVStyleTemplate* Item) {
  if (!FIndex || !FIndex->UpToDate) return;
  const Integer p = Count() - 1;
  if (p < 0 || GetItem(p) != Item) {
    FIndex->UpToDate = false;
    return;
  }
  Item->FPosition = p;
  RVSTAddPosition(FIndex->ByName[Item->FName], p);
  if (Item->FId > 0)
    RVSTAddPosition(FIndex->ById[Item->FId], p);
  else
    FIndex->WithoutId.insert(p);
}

void TRVStyleTemplateCollection::IndexRemoved(const TRVStyleTemplate* Item) {
  if (!FIndex || !FIndex->UpToDate) return;
  const Integer p = Count() - 1;
  // Only the last template goes without moving the others.
  if (p < 0 || Item->FPosition != p || GetItem(p) != Item) {
    FIndex->UpToDate = false;
    return;
  }
  RVSTRemovePosition(FIndex->ByName, Item->FName, p);
  if (Item->FId > 0)
    RVSTRemovePosition(FIndex->ById, Item->FId, p);
  else
    FIndex->WithoutId.erase(p);
}

void TRVStyleTemplateCollection::IndexRenamed(const TRVStyleTemplate* Item, const TRVStyleTemplateName& OldName) {
  if (!FIndex || !FIndex->UpToDate) return;
  const Integer p = Item->FPosition;
  if (p < 0 || p >= Count() || GetItem(p) != Item) {
    FIndex->UpToDate = false;
    return;
  }
  RVSTRemovePosition(FIndex->ByName, OldName, p);
  RVSTAddPosition(FIndex->ByName[Item->FName], p);
}

void TRVStyleTemplateCollection::IndexIdChanged(const TRVStyleTemplate* Item, TRVStyleTemplateId OldId) const {
  if (!FIndex || !FIndex->UpToDate) return;
  const Integer p = Item->FPosition;
  if (p < 0 || p >= Count() || GetItem(p) != Item) {
    FIndex->UpToDate = false;
    return;
  }
  if (OldId > 0)
    RVSTRemovePosition(FIndex->ById, OldId, p);
  else
    FIndex->WithoutId.erase(p);
  if (Item->FId > 0)
    RVSTAddPosition(FIndex->ById[Item->FId], p);
  else
    FIndex->WithoutId.insert(p);
}

// Id() as a loop over the templates in index order would draw it: Item draws an id and holds it
// while it walks the others, each asked for its id, up to the first that has the same (then it
// draws again). A template asked that has no id draws its own first, walking the others in turn
// (Item among them, with the id it holds). The walks are followed by the index instead: the
// templates with an id are not asked one by one, only those without one, so each walk costs
// the templates it makes draw; and the walks that start inside walks are kept on a stack of
// their own (the first id asked for in a collection of new templates starts one walk inside
// another for each of them).
void TRVStyleTemplateCollection::DrawId(const TRVStyleTemplate* Item) const {
  struct TWalk {
    const TRVStyleTemplate* Template;
    // The index of the template without an id asked last.
    Integer After;
  };
  std::vector<TWalk> walks{{Item, -1}};
  bool draw = true;
  while (!walks.empty()) {
    const TRVStyleTemplate* t = walks.back().Template;
    if (draw) {
      TRVStyleTemplateId id;
      do {
        id = RVRandom(2147483647);
        if (id == 0) id = 1;
      } while (FForbiddenIds && FForbiddenIds->IndexOf(id) >= 0);
      t->SetIdValue(id);
      walks.back().After = -1;
      draw = false;
    }
    const TRVStyleTemplateIndex& index = SearchIndex();
    const Integer same = index.FirstWithId(t->FId, PositionOf(t));
    const Integer without = index.NextWithoutId(walks.back().After);
    if (without < same) {
      walks.back().After = without;
      walks.push_back({GetItem(without), -1});
      draw = true;
    } else if (same != RVSTNone) {
      t->SetIdValue(0);
      draw = true;
    } else {
      walks.pop_back();
    }
  }
}

Integer TRVStyleTemplateCollection::FindById(TRVStyleTemplateId Id) const {
  if (Id <= 0) return -1;
  // As a walk in index order asking each template for its id: those without one before the
  // first with Id draw theirs (and may draw Id).
  Integer after = -1;
  for (;;) {
    const TRVStyleTemplateIndex& index = SearchIndex();
    const Integer same = index.FirstWithId(Id, -1);
    const Integer without = index.NextWithoutId(after);
    if (without == RVSTNone || without > same) return same == RVSTNone ? -1 : same;
    after = without;
    DrawId(GetItem(without));
  }
}

TRVStyleTemplate* TRVStyleTemplateCollection::FindItemById(TRVStyleTemplateId Id) const {
  Integer i = FindById(Id);
  return i >= 0 ? GetItem(i) : nullptr;
}

Integer TRVStyleTemplateCollection::FindByName(const TRVStyleTemplateName& Name) const {
  const TRVStyleTemplateIndex& index = SearchIndex();
  auto it = index.ByName.find(Name);
  return it == index.ByName.end() ? -1 : it->second.front();
}

bool TRVStyleTemplateCollection::NameTakenByOther(const TRVStyleTemplateName& Name,
                                                  const TRVStyleTemplate* Item) const {
  const TRVStyleTemplateIndex& index = SearchIndex();
  auto it = index.ByName.find(Name);
  if (it == index.ByName.end()) return false;
  for (Integer p : it->second)
    if (GetItem(p) != Item) return true;
  return false;
}

TRVStyleTemplate* TRVStyleTemplateCollection::FindItemByName(const TRVStyleTemplateName& Name) const {
  Integer i = FindByName(Name);
  return i >= 0 ? GetItem(i) : nullptr;
}

TRVStyleTemplateName TRVStyleTemplateCollection::GetUniqueName(const TRVStyleTemplate* IgnoreItem) {
  const auto taken = [&](const TRVStyleTemplateName& name) { return NameTakenByOther(name, IgnoreItem); };
  // A name format without a number (read from a file) gives one name for every count: counting
  // through all of them would never end, so that name is made unique by suffixes instead.
  if (Format(FDefStyleName, {1}) == Format(FDefStyleName, {2})) {
    TRVStyleTemplateName name = Format(FDefStyleName, {1});
    while (taken(name)) name += u"_";
    return name;
  }
  if (FNameCounter == MaxInt) FNameCounter = 0;
  for (;;) {
    ++FNameCounter;
    TRVStyleTemplateName name = Format(FDefStyleName, {FNameCounter});
    if (!taken(name)) return name;
    if (FNameCounter == MaxInt) FNameCounter = 0;
  }
}

TRVStyleTemplateName TRVStyleTemplateCollection::MakeNameUnique(const TRVStyleTemplateName& Name) const {
  TRVStyleTemplateName r = Name;
  while (FindByName(r) >= 0) r += u"_";
  return r;
}

void TRVStyleTemplateCollection::Sort() {
  std::vector<TRVStyleTemplate*> items;
  for (Integer i = 0; i < Count(); ++i) items.push_back(GetItem(i));
  std::stable_sort(items.begin(), items.end(), [](const TRVStyleTemplate* a, const TRVStyleTemplate* b) {
    return AnsiCompareStr(a->Name(), b->Name()) < 0;
  });
  for (Integer i = 0; i < static_cast<Integer>(items.size()); ++i) items[static_cast<size_t>(i)]->SetIndex(i);
}

void TRVStyleTemplateCollection::AssignToStrings(TStrings* Strings, bool AssignIds, TRVStyleTemplateKinds Kinds,
                                                 const TRVStyleTemplate* ExcludeThisStyle,
                                                 bool OnlyPotentialParents) const {
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    for (Integer i = 0; i < Count(); ++i) {
      const TRVStyleTemplate* t = GetItem(i);
      if (!Kinds.Contains(t->Kind()) || t == ExcludeThisStyle) continue;
      if (ExcludeThisStyle && ExcludeThisStyle->IsAncestorFor(t)) continue;
      if (AssignIds)
        Strings->AddObject(t->Name(), reinterpret_cast<TObject*>(static_cast<intptr_t>(t->Id())));
      else
        Strings->Add(t->Name());
    }
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TRVStyleTemplateCollection::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVStyleTemplateCollection*>(Source)) {
    AssignStyleTemplates(src, false);
    return;
  }
  TCollection::Assign(Source);
}

namespace {
// Links a copied template as its source is linked. A link the copy cannot take (its source
// was damaged) leaves the copy without it rather than stopping halfway.
void LinkCopy(TRVStyleTemplate* t, TRVStyleTemplateId ParentId, TRVStyleTemplateId NextId) {
  try {
    t->SetParentId(ParentId);
  } catch (const EVazeVedaError&) {
  }
  t->SetNextId(NextId);
}
}  // namespace

void TRVStyleTemplateCollection::AssignStyleTemplates(TRVStyleTemplateCollection* Source, bool CopyIds) {
  if (!Source || Source == this) return;
  TCollection::Assign(Source);
  const Integer n = std::min(Count(), Source->Count());
  if (CopyIds) {
    // Every id first, so that the links below find the templates they name.
    for (Integer i = 0; i < n; ++i) GetItem(i)->SetIdValue(Source->GetItem(i)->Id());
    for (Integer i = 0; i < n; ++i) {
      const TRVStyleTemplate* s = Source->GetItem(i);
      LinkCopy(GetItem(i), s->ParentId(), s->NextId());
    }
    return;
  }
  const auto copyOf = [&](const TRVStyleTemplate* s) -> TRVStyleTemplateId {
    const Integer p = s && s->Templates() == Source ? Source->PositionOf(s) : -1;
    return p >= 0 && p < n ? GetItem(p)->Id() : -1;
  };
  for (Integer i = 0; i < n; ++i) {
    const TRVStyleTemplate* s = Source->GetItem(i);
    LinkCopy(GetItem(i), copyOf(s->Parent()), copyOf(s->Next()));
  }
}

void TRVStyleTemplateCollection::MergeWith(TRVStyleTemplateCollection* Value, TRVIntegerList* Map) {
  if (Map) Map->Clear();
  if (!Value) return;
  std::vector<std::pair<TRVStyleTemplate*, const TRVStyleTemplate*>> added;
  const Integer n = Value->Count();
  for (Integer i = 0; i < n; ++i) {
    const TRVStyleTemplate* s = Value->GetItem(i);
    Integer index = FindByName(s->Name());
    if (index < 0) {
      TRVStyleTemplate* t = Add();
      t->Assign(const_cast<TRVStyleTemplate*>(s));
      index = t->Index();
      added.emplace_back(t, s);
    }
    if (Map) Map->Add(index);
  }
  for (auto& [t, s] : added) {
    const TRVStyleTemplate* parent = s->Parent() ? FindItemByName(s->Parent()->Name()) : nullptr;
    const TRVStyleTemplate* next = s->Next() ? FindItemByName(s->Next()->Name()) : nullptr;
    LinkCopy(t, parent ? parent->Id() : t->ParentId(), next ? next->Id() : t->NextId());
  }
}

void TRVStyleTemplateCollection::ClearTextFormat(TCustomRVFontInfo* ATextStyle) const {
  ATextStyle->SetStyleTemplateId(-1);
  auto* fi = dynamic_cast<TFontInfo*>(ATextStyle);
  if (!fi) {
    ATextStyle->Reset();
    return;
  }
  fi->SetModifiedProperties({});
  const TRVStyleTemplate* link = fi->Jump() ? FindItemByName(u"Hyperlink") : nullptr;
  TRVStyleTemplate::ApplyToTextStyle(link, fi, FindItemById(fi->ParaStyleTemplateId()));
}

void TRVStyleTemplateCollection::ClearParaFormat(TCustomRVParaInfo* AParaStyle) const {
  if (auto* pi = dynamic_cast<TParaInfo*>(AParaStyle)) pi->SetModifiedProperties({});
  if (FNormalStyleTemplate) {
    TRVStyleTemplate::ApplyToParaStyle(FNormalStyleTemplate, AParaStyle);
    AParaStyle->SetStyleTemplateId(FNormalStyleTemplate->Id());
  } else {
    AParaStyle->Reset();
    AParaStyle->SetStyleTemplateId(-1);
  }
}

void TRVStyleTemplateCollection::UpdateReferences() {
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) GetItem(i)->FChildren.clear();
  for (Integer i = 0; i < n; ++i) {
    TRVStyleTemplate* t = GetItem(i);
    t->FParent = t->FParentId > 0 ? FindItemById(t->FParentId) : nullptr;
    t->FNext = t->FNextId > 0 ? FindItemById(t->FNextId) : nullptr;
  }
  // A parent chain that comes back to where it started (a damaged file) is cut at the link that
  // closes it, so that every walk up a chain ends at a template without a parent. Taken in
  // index order, the first template of each circle is the one whose link is cut (its walk up
  // comes back to it; after the cut, no other's does). Each chain is walked once: a walk stops
  // at a template walked before, and only a walk that comes back to a template of its own
  // found a circle.
  enum : char { unseen, onWalk, done };
  std::vector<char> state(static_cast<size_t>(n), unseen);
  std::vector<Integer> walk;
  for (Integer i = 0; i < n; ++i) {
    if (state[static_cast<size_t>(i)] != unseen) continue;
    walk.clear();
    Integer p = i;
    while (p >= 0 && state[static_cast<size_t>(p)] == unseen) {
      state[static_cast<size_t>(p)] = onWalk;
      walk.push_back(p);
      p = PositionOf(GetItem(p)->FParent);
    }
    if (p >= 0 && state[static_cast<size_t>(p)] == onWalk) {
      const Integer first = *std::min_element(std::find(walk.begin(), walk.end(), p), walk.end());
      TRVStyleTemplate* t = GetItem(first);
      t->FParent = nullptr;
      t->FParentId = -1;
    }
    for (Integer w : walk) state[static_cast<size_t>(w)] = done;
  }
  for (Integer i = 0; i < n; ++i) {
    TRVStyleTemplate* t = GetItem(i);
    if (t->FParent) t->FParent->AddChild(t);
  }
}

void TRVStyleTemplateCollection::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle,
                                                         TRVStyleUnits OldUnits, TRVStyleUnits NewUnits) {
  for (Integer i = 0; i < Count(); ++i) {
    TRVStyleTemplate* t = GetItem(i);
    t->TextStyle()->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
    t->ParaStyle()->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
  }
}

// ---------------------------------------------------------------------------------------------
// INI and style files

namespace {

const UnicodeString RVSTSection = u"Styles";

// A property set as the names of its members without their prefix ("rvfi", "rvpi"), in member
// order, one blank between them.
template <typename E>
UnicodeString PropertySetToText(TSet<E> Props, size_t PrefixLength) {
  const TEnumInfo& info = EnumInfo<E>();
  UnicodeString s;
  for (Integer i = 0; i < info.Count; ++i) {
    if (!Props.Contains(static_cast<E>(i))) continue;
    if (!s.empty()) s += u' ';
    s += UTF8ToUnicode(info.Names[i] + PrefixLength);
  }
  return s;
}

// The reverse: the text split at single blanks, each word given the prefix and looked up among
// the members; words that name no member are skipped.
template <typename E>
TSet<E> TextToPropertySet(const UnicodeString& Text, const char16_t* Prefix) {
  const TEnumInfo& info = EnumInfo<E>();
  TSet<E> props;
  size_t start = 0;
  while (start <= Text.size()) {
    size_t blank = Text.find(u' ', start);
    if (blank == UnicodeString::npos) blank = Text.size();
    if (blank > start) {
      const Integer ord = GetEnumValue(info, Prefix + Text.substr(start, blank - start));
      if (ord >= 0) props.Include(static_cast<E>(ord));
    }
    start = blank + 1;
  }
  return props;
}

// The key format of a style inside a template: fs with nothing in place of its "%s", then Word.
UnicodeString InnerKeyFormat(const UnicodeString& fs, const char16_t* Word) { return RVStyleKey(fs, u"") + Word; }

// The sheet that converts lengths: the given one, else the collection's owner, which must be one.
const TRVStyleUnitsConverter* UnitsConverterFor(TRVStyle* ARVStyle, TPersistent* Owner) {
  if (ARVStyle) return ARVStyle;
  if (auto* sheet = dynamic_cast<TRVStyle*>(Owner)) return sheet;
  throw EInvalidCast(u"Invalid class typecast");
}

// Whatever the stream holds from its position to its end.
std::string ReadRestOfStream(TStream* Stream) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const Integer n = Stream->Read(buffer, sizeof(buffer));
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

}  // namespace

void TRVStyleTemplate::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  const auto key = [&](const char16_t* w) { return RVStyleKey(fs, w); };
  ini->WriteInteger(Section, key(u"Id"), Id());
  RVIniWriteUnicodeString(ini, Section, key(u"Name"), UnicodeString(), FName);
  ini->WriteInteger(Section, key(u"ParentId"), FParentId);
  ini->WriteInteger(Section, key(u"NextId"), FNextId);
  ini->WriteInteger(Section, key(u"Kind"), static_cast<Integer>(FKind));
  RVIniWriteBoolean(ini, Section, key(u"QuickAccess"), true, FQuickAccess);
  ini->WriteString(Section, key(u"ValidTextProperties"), PropertySetToText(FValidTextProperties, 4));
  ini->WriteString(Section, key(u"ValidParaProperties"), PropertySetToText(FValidParaProperties, 4));
  FTextStyle->SaveToINIEx(ini, Section, InnerKeyFormat(fs, u"Font%s"), FValidTextProperties);
  FParaStyle->SaveToINIEx(ini, Section, InnerKeyFormat(fs, u"Para%s"), FValidParaProperties);
}

void TRVStyleTemplate::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  const auto key = [&](const char16_t* w) { return RVStyleKey(fs, w); };
  SetIdValue(ini->ReadInteger(Section, key(u"Id"), -1));
  UnicodeString name;
  RVIniReadUnicodeString(ini, Section, key(u"Name"), name, UnicodeString());
  SetName(name);
  FParentId = ini->ReadInteger(Section, key(u"ParentId"), -1);
  FNextId = ini->ReadInteger(Section, key(u"NextId"), -1);
  // After the name: the file's kind wins even for the built-in names.
  FKind = RVIniReadOrdinal(ini, Section, key(u"Kind"), rvstkParaText);
  FQuickAccess = RVIniReadBoolean(ini, Section, key(u"QuickAccess"), true);
  FValidTextProperties =
      TextToPropertySet<TRVFontInfoProperty>(ini->ReadString(Section, key(u"ValidTextProperties"), u""), u"rvfi");
  FValidParaProperties =
      TextToPropertySet<TRVParaInfoProperty>(ini->ReadString(Section, key(u"ValidParaProperties"), u""), u"rvpi");
  FTextStyle->LoadFromINIEx(ini, Section, InnerKeyFormat(fs, u"Font%s"), false, crJump);
  FParaStyle->LoadFromINI(ini, Section, InnerKeyFormat(fs, u"Para%s"), u"Paragraph Style");
}

void TRVStyleTemplateCollection::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section) {
  ini->WriteInteger(Section, u"STItemCount", Count());
  for (Integer i = 0; i < Count(); ++i) GetItem(i)->SaveToINI(ini, Section, u"ST%s" + IntToStr(i));
}

void TRVStyleTemplateCollection::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section) {
  // Finding and drawing ids costs the square of the count, so a count beyond any real sheet is
  // taken for a damaged one.
  constexpr Integer MaxTemplatesInINI = 10000;
  Integer n = std::clamp(ini->ReadInteger(Section, u"STItemCount", 0), 0, MaxTemplatesInINI);
  if (n > 0) {
    // Every template writes several keys of its own, so a count above the number of keys of the
    // section is a damaged or hostile file: no more templates are made than the section could
    // describe.
    TStringList keys;
    ini->ReadSection(Section, &keys);
    n = std::min(n, keys.Count());
  }
  Clear();
  for (Integer i = 0; i < n; ++i) Add()->LoadFromINI(ini, Section, u"ST%s" + IntToStr(i));
}

void TRVStyleTemplateCollection::SaveToINIEx(TCustomIniFile* ini, const UnicodeString&, TRVStyleUnits Units) {
  ini->EraseSection(RVSTSection);
  SaveToINI(ini, RVSTSection);
  ini->WriteInteger(RVSTSection, u"Units", static_cast<Integer>(Units));
}

void TRVStyleTemplateCollection::LoadFromINIEx(TCustomIniFile* ini, const UnicodeString&, TRVStyleUnits Units,
                                               TRVStyle* ARVStyle) {
  try {
    LoadFromINI(ini, RVSTSection);
  } catch (...) {
    UpdateReferences();
    throw;
  }
  const auto fileUnits = RVIniReadOrdinal(ini, RVSTSection, u"Units", rvstuPixels);
  UpdateReferences();
  if (fileUnits != Units) ConvertToDifferentUnits(UnitsConverterFor(ARVStyle, FOwner), fileUnits, Units);
}

bool TRVStyleTemplateCollection::SaveToRVST(const UnicodeString& FileName, TRVStyleUnits Units) {
  try {
    // Built in memory and written once, replacing the file as a whole.
    TMemIniFile ini(FileName);
    SaveToINIEx(&ini, RVSTSection, Units);
    ini.UpdateFile();
    return true;
  } catch (...) {
    return false;
  }
}

void TRVStyleTemplateCollection::MoveTemplatesTo(TRVStyleTemplateCollection& Dest) {
  Dest.Clear();
  // The templates go as they are, with their ids and their links to each other.
  while (Count() > 0) GetItem(0)->SetCollection(&Dest);
  Dest.FNormalStyleTemplate = FNormalStyleTemplate;
  Dest.FNameCounter = FNameCounter;
  FNormalStyleTemplate = nullptr;
}

bool TRVStyleTemplateCollection::LoadStyleFile(TCustomIniFile* ini, TRVStyleUnits Units, TRVStyle* ARVStyle) {
  // A style file always counts its templates. Without that count the file or stream is of
  // another kind (or missing, or unreadable): nothing here is given up for it.
  if (!ini->ValueExists(RVSTSection, u"STItemCount")) return false;
  // A damaged one: a count that is no number, or templates of the count of which the file holds
  // nothing (a file cut short). Loading it would replace the templates in hand with nameless ones.
  const UnicodeString count = ini->ReadString(RVSTSection, u"STItemCount", u"");
  if (count.empty() || count.size() > 9 ||
      !std::all_of(count.begin(), count.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
    return false;
  const Integer n = StrToIntDef(count, -1);
  if (n > 0) {
    // A template's keys carry its number: "ST" and the number before the name of an inner
    // style's key, or the number at the end.
    TStringList keys;
    ini->ReadSection(RVSTSection, &keys);
    std::vector<bool> described(static_cast<size_t>(std::min(n, keys.Count())), false);
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (Integer k = 0; k < keys.Count(); ++k) {
      const UnicodeString key = keys.Get(k);
      if (key.size() < 3 || key.compare(0, 2, u"ST") != 0) continue;
      size_t from = 2, to = 2;
      while (to < key.size() && isDigit(key[to])) ++to;
      if (to == from) {
        to = key.size();
        from = to;
        while (from > 2 && isDigit(key[from - 1])) --from;
      }
      if (from == to || to - from > 9) continue;
      const Integer i = StrToIntDef(key.substr(from, to - from), -1);
      if (i >= 0 && static_cast<size_t>(i) < described.size()) described[static_cast<size_t>(i)] = true;
    }
    if (static_cast<size_t>(n) > described.size() ||
        !std::all_of(described.begin(), described.end(), [](bool d) { return d; }))
      return false;
  }
  TRVStyleTemplateCollection kept(FOwner);
  MoveTemplatesTo(kept);
  try {
    LoadFromINIEx(ini, RVSTSection, Units, ARVStyle);
    return true;
  } catch (...) {
    // A load that failed midway leaves the templates that were here.
    kept.MoveTemplatesTo(*this);
    return false;
  }
}

bool TRVStyleTemplateCollection::LoadFromRVST(const UnicodeString& FileName, TRVStyleUnits Units,
                                              TRVStyle* ARVStyle) {
  try {
    TMemIniFile ini(FileName);
    return LoadStyleFile(&ini, Units, ARVStyle);
  } catch (...) {
    return false;
  }
}

bool TRVStyleTemplateCollection::SaveToStreamRVST(TStream* Stream, TRVStyleUnits Units) {
  try {
    TMemIniFile ini(u"");
    SaveToINIEx(&ini, RVSTSection, Units);
    const std::string bytes = ini.GetBytes();
    Stream->SetPosition(0);
    Stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    Stream->SetSize(static_cast<Int64>(bytes.size()));
    return true;
  } catch (...) {
    return false;
  }
}

bool TRVStyleTemplateCollection::LoadFromStreamRVST(TStream* Stream, TRVStyleUnits Units, TRVStyle* ARVStyle) {
  try {
    TMemIniFile ini(u"");
    ini.SetBytes(ReadRestOfStream(Stream));
    return LoadStyleFile(&ini, Units, ARVStyle);
  } catch (...) {
    return false;
  }
}

bool TRVStyleTemplateCollection::InsertFromRVST(const UnicodeString& FileName, TRVStyleUnits Units,
                                                TRVStyle* ARVStyle) {
  TRVStyleTemplateCollection loaded(nullptr);
  if (!loaded.LoadFromRVST(FileName, Units, ARVStyle ? ARVStyle : dynamic_cast<TRVStyle*>(FOwner))) return false;
  loaded.UpdateReferences();
  for (Integer i = 0; i < loaded.Count(); ++i) {
    TRVStyleTemplate* src = loaded.GetItem(i);
    TRVStyleTemplate* here = FindItemByName(src->Name());
    if (!here) here = Add();
    here->Assign(src);
  }
  // The file's links name templates by the file's ids; here they become the ids of the
  // templates of the same names.
  for (Integer i = 0; i < loaded.Count(); ++i) {
    const TRVStyleTemplate* src = loaded.GetItem(i);
    TRVStyleTemplate* here = FindItemByName(src->Name());
    if (!here) continue;
    try {
      if (src->Parent())
        if (const TRVStyleTemplate* parent = FindItemByName(src->Parent()->Name())) here->SetParentId(parent->Id());
    } catch (const EVazeVedaError&) {
      // A parent that this collection refuses (wrong kind, a circle) is left out.
    }
    if (src->Next() && src->Next() != src)
      if (const TRVStyleTemplate* next = FindItemByName(src->Next()->Name())) here->SetNextId(next->Id());
  }
  return true;
}
