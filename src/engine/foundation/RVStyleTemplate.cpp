#include "RVStyleTemplate.h"

#include <random>

#include "ComponentStream.h"
#include "RVErrors.h"

namespace {

// Draws of the platform's generator for template ids: 0 to 2147483646.
Integer RandomId() {
  static std::mt19937 gen(std::random_device{}());
  return static_cast<Integer>(std::uniform_int_distribution<Integer>(0, 2147483646)(gen));
}

// A chain that loops (a damaged file) ends after as many steps as there are templates.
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

}  // namespace

// ---------------------------------------------------------------------------------------------

RV_IMPLEMENT_CLASS(TRVSTFontInfo, TCustomRVFontInfo)
TRVSTFontInfo::TRVSTFontInfo(TRVStyleTemplate* AOwner) : TCustomRVFontInfo(nullptr), FOwner(AOwner) {}
TPersistent* TRVSTFontInfo::GetOwner() const { return FOwner; }
TRVStyleSheetBase* TRVSTFontInfo::GetStyleSheet() const { return SheetOfTemplate(FOwner); }

RV_IMPLEMENT_CLASS(TRVSTParaInfo, TCustomRVParaInfo)
TRVSTParaInfo::TRVSTParaInfo(TRVStyleTemplate* AOwner) : TCustomRVParaInfo(nullptr), FOwner(AOwner) {}
TPersistent* TRVSTParaInfo::GetOwner() const { return FOwner; }
TRVStyleSheetBase* TRVSTParaInfo::GetStyleSheet() const { return SheetOfTemplate(FOwner); }

// ---------------------------------------------------------------------------------------------
// TRVStyleTemplate

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVStyleTemplate, TCollectionItem, TCollection*)
RV_PUBLISHED(TRVStyleTemplate, Prop("Name", &TRVStyleTemplate::Name, &TRVStyleTemplate::SetName),
             Prop("Kind", &TRVStyleTemplate::Kind, &TRVStyleTemplate::SetKind).Default(rvstkParaText),
             Prop("ParentId", &TRVStyleTemplate::ParentId, &TRVStyleTemplate::SetParentId).Default(-1),
             Prop("NextId", &TRVStyleTemplate::NextId, &TRVStyleTemplate::SetNextId).Default(-1),
             Prop("TextStyle", &TRVStyleTemplate::TextStyle, &TRVStyleTemplate::SetTextStyle),
             Prop("ParaStyle", &TRVStyleTemplate::ParaStyle, &TRVStyleTemplate::SetParaStyle))

TRVStyleTemplate::TRVStyleTemplate(TCollection* ACollection)
    : TCollectionItem(ACollection), FTextStyle(new TRVSTFontInfo(this)), FParaStyle(new TRVSTParaInfo(this)) {}

TRVStyleTemplate::~TRVStyleTemplate() {
  // Nothing may keep pointing at a template that is gone.
  if (TRVStyleTemplateCollection* c = Templates())
    for (Integer i = 0; i < c->Count(); ++i) {
      TRVStyleTemplate* t = c->GetItem(i);
      if (t->FParent == this) t->FParent = nullptr;
      if (t->FNext == this) t->FNext = nullptr;
    }
}

TRVStyleTemplateCollection* TRVStyleTemplate::Templates() const {
  return dynamic_cast<TRVStyleTemplateCollection*>(Collection());
}

TRVStyleTemplateId TRVStyleTemplate::Id() const {
  if (FId > 0) return FId;
  TRVStyleTemplateCollection* c = Templates();
  for (;;) {
    TRVStyleTemplateId id = RandomId();
    if (id == 0) id = 1;
    // Held while the others are asked: they may draw their own ids and ask this one back.
    FId = id;
    bool taken = false;
    if (c)
      for (Integer i = 0; i < c->Count() && !taken; ++i) {
        const TRVStyleTemplate* t = c->GetItem(i);
        taken = t != this && t->Id() == id;
      }
    if (!taken) return FId;
    FId = 0;
  }
}

void TRVStyleTemplate::SetParentId(TRVStyleTemplateId Value) {
  FParentId = Value;
  TRVStyleTemplateCollection* c = Templates();
  FParent = c && Value > 0 ? c->FindItemById(Value) : nullptr;
  if (FParent == this) FParent = nullptr;
}

void TRVStyleTemplate::SetNextId(TRVStyleTemplateId Value) {
  FNextId = Value;
  TRVStyleTemplateCollection* c = Templates();
  FNext = c && Value > 0 ? c->FindItemById(Value) : nullptr;
}

void TRVStyleTemplate::DefineProperties(TFiler& Filer) {
  TCollectionItem::DefineProperties(Filer);
  Filer.DefineProperty(
      u"IDProp", [this](TReader& r) { FId = r.ReadInteger(); }, [this](TWriter& w) { w.WriteInteger(Id()); }, true);
  Filer.DefineProperty(
      u"ValidParaProps", [this](TReader& r) { RVReadPropertySet(r, FValidParaProperties, u"ValidParaProps"); },
      [this](TWriter& w) { RVWritePropertySet(w, FValidParaProperties); }, !FValidParaProperties.Empty());
  Filer.DefineProperty(
      u"ValidTextProps", [this](TReader& r) { RVReadPropertySet(r, FValidTextProperties, u"ValidTextProps"); },
      [this](TWriter& w) { RVWritePropertySet(w, FValidTextProperties); }, !FValidTextProperties.Empty());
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

// ---------------------------------------------------------------------------------------------
// TRVStyleTemplateCollection

RV_IMPLEMENT_CLASS(TRVStyleTemplateCollection, TCollection)

TRVStyleTemplateCollection::TRVStyleTemplateCollection(TPersistent* AOwner)
    : TCollection(TRVStyleTemplate::StaticClass()), FOwner(AOwner) {}

Integer TRVStyleTemplateCollection::FindById(TRVStyleTemplateId Id) const {
  if (Id <= 0) return -1;
  for (Integer i = 0; i < Count(); ++i)
    if (GetItem(i)->Id() == Id) return i;
  return -1;
}

TRVStyleTemplate* TRVStyleTemplateCollection::FindItemById(TRVStyleTemplateId Id) const {
  Integer i = FindById(Id);
  return i >= 0 ? GetItem(i) : nullptr;
}

void TRVStyleTemplateCollection::UpdateReferences() {
  for (Integer i = 0; i < Count(); ++i) {
    TRVStyleTemplate* t = GetItem(i);
    t->FParent = t->FParentId > 0 ? FindItemById(t->FParentId) : nullptr;
    if (t->FParent == t) t->FParent = nullptr;
    t->FNext = t->FNextId > 0 ? FindItemById(t->FNextId) : nullptr;
  }
}
