// Style templates: named, inheritable formatting definitions that text and paragraph styles
// follow by id. A template holds a text, a paragraph and a list style of its own and the sets of
// properties it defines; it may have a parent (whose definitions it inherits) and a next
// template (for the paragraph that follows). The collection finds templates by id and name,
// keeps the "Normal" template, makes unique names and ids, copies and merges templates with
// their links, and clears a style's format back to its templates.
#pragma once

#include <memory>
#include <vector>

#include "RVFontInfo.h"
#include "RVListInfo.h"
#include "RVParaInfo.h"

class TCustomIniFile;
class TRVStyle;
class TStream;
class TStrings;

enum TRVStyleTemplateKind { rvstkParaText, rvstkPara, rvstkText };
RV_ENUM_NAMES(TRVStyleTemplateKind, "rvstkParaText", "rvstkPara", "rvstkText")
using TRVStyleTemplateKinds = TSet<TRVStyleTemplateKind>;
using TRVStyleTemplateName = UnicodeString;

class TRVStyleTemplate;
class TRVStyleTemplateCollection;
struct TRVStyleTemplateIndex;

// Raises "This property is not valid here".
[[noreturn]] void RVSTPropertyNotValidHere();

// The style-sheet properties of a style (its name, template, base style, standard flag) mean
// nothing in a template's own styles: they are declared again, never stored, and setting them by
// name is refused (a stream that names them is refused too).
#define RV_ST_HIDDEN_MEMBERS                                                  \
 public:                                                                      \
  Integer HiddenId() const { return -1; }                                     \
  void SetHiddenId(Integer) { RVSTPropertyNotValidHere(); }                   \
  UnicodeString HiddenName() const { return UnicodeString(); }                \
  void SetHiddenName(const UnicodeString&) { RVSTPropertyNotValidHere(); }    \
  bool HiddenStandard() const { return true; }                                \
  void SetHiddenStandard(bool) { RVSTPropertyNotValidHere(); }                \
  Integer HiddenBaseStyleNo() const { return -1; }                            \
  void SetHiddenBaseStyleNo(Integer) { RVSTPropertyNotValidHere(); }          \
                                                                              \
 private:

// The template's own text style.
class TRVSTFontInfo : public TCustomRVFontInfo {
  RV_DECLARE_CLASS(TRVSTFontInfo)
  RV_DECLARE_PUBLISHED
  RV_ST_HIDDEN_MEMBERS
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
  RV_DECLARE_PUBLISHED
  RV_ST_HIDDEN_MEMBERS
 public:
  explicit TRVSTParaInfo(TRVStyleTemplate* AOwner);
  TPersistent* GetOwner() const override;
  TRVStyleSheetBase* GetStyleSheet() const override;

 private:
  TRVStyleTemplate* FOwner;
};

// The template's own list style (neither converted nor stored by the template).
class TRVSTListInfo : public TRVListInfo {
  RV_DECLARE_CLASS(TRVSTListInfo)
  RV_DECLARE_PUBLISHED
  RV_ST_HIDDEN_MEMBERS
 public:
  explicit TRVSTListInfo(TRVStyleTemplate* AOwner);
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
  // From a template: its styles, its links when both are in the same collection (ids only),
  // name, kind, quick access and valid sets. The id and the list style stay.
  void Assign(TPersistent* Source) override;

  // Draws a random id from 1 to 2147483646 that no other template of the collection has and
  // that the collection does not forbid, when the template has none yet. The check asks the
  // other templates for their ids in index order, so that those without one draw theirs then
  // (a template holds its new id while it asks).
  TRVStyleTemplateId Id() const;
  TRVStyleTemplateId ParentId() const { return FParentId; }
  // Links the parent while the collection is live; a parent of the wrong kind or one that would
  // close a circle is refused (EVazeVedaError) and leaves the template without a parent.
  void SetParentId(TRVStyleTemplateId Value);
  TRVStyleTemplateId NextId() const { return FNextId; }
  void SetNextId(TRVStyleTemplateId Value);
  const TRVStyleTemplateName& Name() const { return FName; }
  // "Normal" becomes the collection's normal template; the kind follows the name.
  void SetName(const TRVStyleTemplateName& Value);
  TRVStyleTemplateKind Kind() const { return FKind; }
  void SetKind(TRVStyleTemplateKind Value);
  bool QuickAccess() const { return FQuickAccess; }
  void SetQuickAccess(bool Value) { FQuickAccess = Value; }
  TRVFontInfoProperties ValidTextProperties() const { return FValidTextProperties; }
  void SetValidTextProperties(TRVFontInfoProperties v) { FValidTextProperties = v; }
  TRVParaInfoProperties ValidParaProperties() const { return FValidParaProperties; }
  void SetValidParaProperties(TRVParaInfoProperties v) { FValidParaProperties = v; }
  TRVSTFontInfo* TextStyle() const { return FTextStyle.get(); }
  void SetTextStyle(TRVSTFontInfo* v) { FTextStyle->Assign(v); }
  TRVSTParaInfo* ParaStyle() const { return FParaStyle.get(); }
  void SetParaStyle(TRVSTParaInfo* v) { FParaStyle->Assign(v); }
  TRVSTListInfo* ListStyle() const { return FListStyle.get(); }
  TRVStyleTemplate* Parent() const { return FParent; }
  TRVStyleTemplate* Next() const { return FNext; }
  // The templates whose parent is this one.
  const std::vector<TRVStyleTemplate*>& Children() const { return FChildren; }
  TRVStyleTemplateCollection* Templates() const;
  // Editors of the valid sets: always empty, writes ignored.
  UnicodeString ValidPropertiesEditor() const { return UnicodeString(); }
  void SetValidPropertiesEditor(const UnicodeString&) {}

  // The template's INI keys under the key format fs (one "%s" for the key word): its id (drawn
  // first when it has none), name, links, kind, quick access and valid sets, then its text and
  // paragraph styles' keys for the valid properties only. Loading stores the ids as read without
  // linking them (the collection's UpdateReferences does that) and reads every style key with
  // its default, so properties outside the valid sets get their defaults.
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs);
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs);

  // Whether this template is StyleTemplate or one of its ancestors.
  bool IsAncestorFor(const TRVStyleTemplate* StyleTemplate) const;
  // Whether this template or one of its ancestors has exactly that name.
  bool IsInheritedFrom(const TRVStyleTemplateName& AName) const;

  // The operations below accept a nil template.
  // Each text property comes from the style's own modification, else the nearest template of
  // Template's chain that defines it, else the nearest of ParaStyleTemplate's chain, else the
  // defaults.
  static void ApplyToTextStyle(const TRVStyleTemplate* Template, TCustomRVFontInfo* ATextStyle,
                               const TRVStyleTemplate* ParaStyleTemplate);
  static void ApplyToParaStyle(const TRVStyleTemplate* Template, TCustomRVParaInfo* AParaStyle);
  // Recompute the style's ModifiedProperties against the templates' chains.
  static void UpdateModifiedTextStyleProperties(const TRVStyleTemplate* Template, TFontInfo* ATextStyle,
                                                const TRVStyleTemplate* ParaStyleTemplate);
  static void UpdateModifiedParaStyleProperties(const TRVStyleTemplate* Template, TParaInfo* AParaStyle);
  // The tabs of the nearest paragraph template of the chain that defines them, or nil.
  static TRVTabInfos* GetTabs(const TRVStyleTemplate* Template);

 protected:
  // A text style gets ApplyToTextStyle, a paragraph style ApplyToParaStyle.
  void AssignTo(TPersistent* Dest) override;

 private:
  friend class TRVStyleTemplateCollection;
  // Whether the collection links at once (an owner that is a component not being loaded).
  bool Live() const;
  void NormalizeKind();
  // FChildren holds exactly the templates whose FParent is this one, each once.
  void AddChild(TRVStyleTemplate* Child);
  void RemoveChild(TRVStyleTemplate* Child);
  void Unparent();
  // Every change of FId goes through here, so that the collection's index follows it.
  void SetIdValue(TRVStyleTemplateId Value) const;

  mutable TRVStyleTemplateId FId = 0;
  // The template's index in its collection while the collection's index is up to date.
  mutable Integer FPosition = -1;
  TRVStyleTemplateId FParentId = -1;
  TRVStyleTemplateId FNextId = -1;
  TRVStyleTemplateName FName;
  TRVStyleTemplateKind FKind = rvstkParaText;
  bool FQuickAccess = true;
  TRVFontInfoProperties FValidTextProperties;
  TRVParaInfoProperties FValidParaProperties;
  std::unique_ptr<TRVSTFontInfo> FTextStyle;
  std::unique_ptr<TRVSTParaInfo> FParaStyle;
  std::unique_ptr<TRVSTListInfo> FListStyle;
  TRVStyleTemplate* FParent = nullptr;
  TRVStyleTemplate* FNext = nullptr;
  std::vector<TRVStyleTemplate*> FChildren;
};

class TRVStyleTemplateCollection : public TCollection {
  RV_DECLARE_CLASS(TRVStyleTemplateCollection)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVStyleTemplateCollection(TPersistent* AOwner);
  ~TRVStyleTemplateCollection() override;
  TPersistent* GetOwner() const override { return FOwner; }
  // Every template goes, so their links to each other are dropped first, at once.
  void Clear() override;
  TRVStyleTemplate* Add() { return static_cast<TRVStyleTemplate*>(TCollection::Add()); }
  TRVStyleTemplate* GetItem(Integer Index) const { return static_cast<TRVStyleTemplate*>(Items(Index)); }
  TRVStyleTemplate* operator[](Integer Index) const { return GetItem(Index); }
  // From a template collection: AssignStyleTemplates (Source, false).
  void Assign(TPersistent* Source) override;

  // -1 for an id of 0 or below, or one that no template has. The templates are asked for their
  // ids in index order up to the one found, so those without one draw theirs (see Id).
  Integer FindById(TRVStyleTemplateId Id) const;
  TRVStyleTemplate* FindItemById(TRVStyleTemplateId Id) const;
  // Exact, case-sensitive; the first wins.
  Integer FindByName(const TRVStyleTemplateName& Name) const;
  TRVStyleTemplate* FindItemByName(const TRVStyleTemplateName& Name) const;
  // The next "Style %d" name (DefStyleName) that no template but IgnoreItem has.
  TRVStyleTemplateName GetUniqueName(const TRVStyleTemplate* IgnoreItem);
  // Name with "_" appended until no template has it.
  TRVStyleTemplateName MakeNameUnique(const TRVStyleTemplateName& Name) const;
  void ResetNameCounter() { FNameCounter = 0; }
  // By name, locale-aware and case-sensitive.
  void Sort();
  // The names of the templates of the given kinds (with their ids as objects when AssignIds),
  // leaving out ExcludeThisStyle and the templates it is an ancestor of.
  void AssignToStrings(TStrings* Strings, bool AssignIds, TRVStyleTemplateKinds Kinds,
                       const TRVStyleTemplate* ExcludeThisStyle, bool OnlyPotentialParents) const;
  // Copies of Source's templates, linked as Source's are; with CopyIds they keep Source's ids.
  void AssignStyleTemplates(TRVStyleTemplateCollection* Source, bool CopyIds);
  // Adds Value's templates whose names are not here; Map gets the index here of each of
  // Value's templates. The added templates are linked by name to their parents and next ones.
  void MergeWith(TRVStyleTemplateCollection* Value, TRVIntegerList* Map);
  // Back to the templates the style follows (text: its paragraph template and "Hyperlink").
  void ClearTextFormat(TCustomRVFontInfo* ATextStyle) const;
  void ClearParaFormat(TCustomRVParaInfo* AParaStyle) const;
  // Links every template to the parent and next templates its ids name (after loading). A
  // parent link that would close a circle (a damaged file) is dropped.
  void UpdateReferences();
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits);

  // INI form: "STItemCount" and each template under "ST%s" followed by its index. Loading clears
  // the collection first; neither resolves links (the caller runs UpdateReferences).
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section);
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section);
  // Style files: the section is always "Styles" (Section is not used), holding the templates and,
  // last, "Units", the units of their lengths. Saving erases "Styles" first. Loading links the
  // templates (also when reading failed) and converts them from the file's units to Units with
  // ARVStyle, or with the owner when ARVStyle is nil (EInvalidCast when the owner is no sheet).
  void SaveToINIEx(TCustomIniFile* ini, const UnicodeString& Section, TRVStyleUnits Units);
  void LoadFromINIEx(TCustomIniFile* ini, const UnicodeString& Section, TRVStyleUnits Units, TRVStyle* ARVStyle);
  // ".rvst" files and streams (UTF-8 INI text); false when anything failed. A load that fails
  // (a file that does not exist, one of another kind without the count of templates of a style
  // file, an error midway) keeps the templates that were here. Saving a file keeps its other
  // sections and replaces the file as a whole; saving to a stream writes from position 0 and
  // cuts the stream there.
  bool SaveToRVST(const UnicodeString& FileName, TRVStyleUnits Units);
  bool LoadFromRVST(const UnicodeString& FileName, TRVStyleUnits Units, TRVStyle* ARVStyle);
  bool SaveToStreamRVST(TStream* Stream, TRVStyleUnits Units);
  bool LoadFromStreamRVST(TStream* Stream, TRVStyleUnits Units, TRVStyle* ARVStyle);
  // Merges a style file by name: a template whose name is here is assigned the file's formatting
  // and keeps its id (so styles that follow it keep their link); the others are added. Parent and
  // next links of the file are carried over by name (a template's link to itself as next is not).
  // A file that LoadFromRVST refuses changes nothing here.
  bool InsertFromRVST(const UnicodeString& FileName, TRVStyleUnits Units, TRVStyle* ARVStyle);

  Integer NameCounter() const { return FNameCounter; }
  const UnicodeString& DefStyleName() const { return FDefStyleName; }
  void SetDefStyleName(const UnicodeString& v) { FDefStyleName = v; }
  bool StoreDefStyleName() const { return FDefStyleName != u"Style %d"; }
  TRVStyleTemplate* NormalStyleTemplate() const { return FNormalStyleTemplate; }
  // Ids that new template ids avoid; made on first read.
  TRVIntegerList* ForbiddenIds() const;
  bool HasForbiddenIds() const { return FForbiddenIds != nullptr; }

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
  void ItemsMoved() override;

 private:
  friend class TRVStyleTemplate;
  // The index of the templates by name and id (see TRVStyleTemplateIndex), built when a search
  // finds it out of date and kept up to date by every change of a name or an id and by the
  // templates appended or removed at the end; anything else (a template removed from the
  // middle, moved) leaves it out of date.
  TRVStyleTemplateIndex& SearchIndex() const;
  // Item's index here, or -1 (by the index: no walk over the collection).
  Integer PositionOf(const TRVStyleTemplate* Item) const;
  void IndexAppended(TRVStyleTemplate* Item);
  void IndexRemoved(const TRVStyleTemplate* Item);
  void IndexRenamed(const TRVStyleTemplate* Item, const TRVStyleTemplateName& OldName);
  void IndexIdChanged(const TRVStyleTemplate* Item, TRVStyleTemplateId OldId) const;
  // Whether a template other than Item has a name.
  bool NameTakenByOther(const TRVStyleTemplateName& Name, const TRVStyleTemplate* Item) const;
  // Gives Item an id as Id() does; Item has none.
  void DrawId(const TRVStyleTemplate* Item) const;
  // Moves every template, as it is, into Dest (emptied first), with the Normal template and the
  // counter of generated names.
  void MoveTemplatesTo(TRVStyleTemplateCollection& Dest);
  // Loads a style file held by ini in place of the templates here; false, with the templates
  // here as they were, when ini holds no style file or loading it fails.
  bool LoadStyleFile(TCustomIniFile* ini, TRVStyleUnits Units, TRVStyle* ARVStyle);

  TPersistent* FOwner;
  Integer FNameCounter = 0;
  UnicodeString FDefStyleName = u"Style %d";
  TRVStyleTemplate* FNormalStyleTemplate = nullptr;
  mutable std::unique_ptr<TRVIntegerList> FForbiddenIds;
  mutable std::unique_ptr<TRVStyleTemplateIndex> FIndex;
  bool FClearing = false;
};
