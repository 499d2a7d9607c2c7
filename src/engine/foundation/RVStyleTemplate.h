// Style templates: named, inheritable definitions that text and paragraph styles follow by id.
// What exists here is what the style sheet itself uses: ids, names, kinds, the parent and next
// links with their resolution after loading, the sets of properties a template defines, its own
// text and paragraph styles, and the recomputing of a style's modified properties. Applying,
// copying, merging and storing templates grow from this in the templates' full build.
#pragma once

#include <memory>
#include <vector>

#include "RVFontInfo.h"
#include "RVParaInfo.h"

enum TRVStyleTemplateKind { rvstkParaText, rvstkPara, rvstkText };
RV_ENUM_NAMES(TRVStyleTemplateKind, "rvstkParaText", "rvstkPara", "rvstkText")
using TRVStyleTemplateName = UnicodeString;

class TRVStyleTemplate;
class TRVStyleTemplateCollection;

// The template's own text style.
class TRVSTFontInfo : public TCustomRVFontInfo {
  RV_DECLARE_CLASS(TRVSTFontInfo)
 public:
  explicit TRVSTFontInfo(TRVStyleTemplate* AOwner);
  TPersistent* GetOwner() const override;
  TRVStyleSheetBase* GetStyleSheet() const override;

 private:
  TRVStyleTemplate* FOwner;
};

// The template's own paragraph style.
class TRVSTParaInfo : public TCustomRVParaInfo {
  RV_DECLARE_CLASS(TRVSTParaInfo)
 public:
  explicit TRVSTParaInfo(TRVStyleTemplate* AOwner);
  TPersistent* GetOwner() const override;
  TRVStyleSheetBase* GetStyleSheet() const override;

 private:
  TRVStyleTemplate* FOwner;
};

class TRVStyleTemplate : public TCollectionItem {
  RV_DECLARE_CLASS(TRVStyleTemplate)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVStyleTemplate(TCollection* ACollection);
  ~TRVStyleTemplate() override;
  UnicodeString GetDisplayName() const override { return FName; }
  void DefineProperties(TFiler& Filer) override;

  // Draws a random id from 1 to 2147483646 that no other template of the collection has, when
  // the template has none yet.
  TRVStyleTemplateId Id() const;
  TRVStyleTemplateId ParentId() const { return FParentId; }
  void SetParentId(TRVStyleTemplateId Value);
  TRVStyleTemplateId NextId() const { return FNextId; }
  void SetNextId(TRVStyleTemplateId Value);
  const TRVStyleTemplateName& Name() const { return FName; }
  void SetName(const TRVStyleTemplateName& Value) { FName = Value; }
  TRVStyleTemplateKind Kind() const { return FKind; }
  void SetKind(TRVStyleTemplateKind Value) { FKind = Value; }
  TRVFontInfoProperties ValidTextProperties() const { return FValidTextProperties; }
  void SetValidTextProperties(TRVFontInfoProperties v) { FValidTextProperties = v; }
  TRVParaInfoProperties ValidParaProperties() const { return FValidParaProperties; }
  void SetValidParaProperties(TRVParaInfoProperties v) { FValidParaProperties = v; }
  TRVSTFontInfo* TextStyle() const { return FTextStyle.get(); }
  void SetTextStyle(TRVSTFontInfo* v) { FTextStyle->Assign(v); }
  TRVSTParaInfo* ParaStyle() const { return FParaStyle.get(); }
  void SetParaStyle(TRVSTParaInfo* v) { FParaStyle->Assign(v); }
  TRVStyleTemplate* Parent() const { return FParent; }
  TRVStyleTemplate* Next() const { return FNext; }
  TRVStyleTemplateCollection* Templates() const;

  // Recompute the style's ModifiedProperties against Template's chain (Template may be nil: the
  // style is then compared with the defaults).
  static void UpdateModifiedTextStyleProperties(const TRVStyleTemplate* Template, TFontInfo* ATextStyle,
                                                const TRVStyleTemplate* ParaStyleTemplate);
  static void UpdateModifiedParaStyleProperties(const TRVStyleTemplate* Template, TParaInfo* AParaStyle);

 private:
  friend class TRVStyleTemplateCollection;
  mutable TRVStyleTemplateId FId = 0;
  TRVStyleTemplateId FParentId = -1;
  TRVStyleTemplateId FNextId = -1;
  TRVStyleTemplateName FName;
  TRVStyleTemplateKind FKind = rvstkParaText;
  TRVFontInfoProperties FValidTextProperties;
  TRVParaInfoProperties FValidParaProperties;
  std::unique_ptr<TRVSTFontInfo> FTextStyle;
  std::unique_ptr<TRVSTParaInfo> FParaStyle;
  TRVStyleTemplate* FParent = nullptr;
  TRVStyleTemplate* FNext = nullptr;
};

class TRVStyleTemplateCollection : public TCollection {
  RV_DECLARE_CLASS(TRVStyleTemplateCollection)
 public:
  explicit TRVStyleTemplateCollection(TPersistent* AOwner);
  TPersistent* GetOwner() const override { return FOwner; }
  TRVStyleTemplate* Add() { return static_cast<TRVStyleTemplate*>(TCollection::Add()); }
  TRVStyleTemplate* GetItem(Integer Index) const { return static_cast<TRVStyleTemplate*>(Items(Index)); }
  TRVStyleTemplate* operator[](Integer Index) const { return GetItem(Index); }
  // -1 for an id of 0 or below, or one that no template has.
  Integer FindById(TRVStyleTemplateId Id) const;
  TRVStyleTemplate* FindItemById(TRVStyleTemplateId Id) const;
  // Links every template to the parent and next templates its ids name (after loading).
  void UpdateReferences();

 private:
  TPersistent* FOwner;
};
