// Style templates in the editing document: replacing the style sheet's templates derives every
// bound text and paragraph style again, merges the styles that became equal and renumbers the
// items of each document that shares the style sheet, all recorded in the open undo step. The
// document-wide renumbering of styles keeps the current styles valid.
#include <algorithm>
#include <vector>

#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVERVData.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"

namespace {

TRVStyleTemplate* TemplateById(const TRVStyleTemplateCollection* Templates, TRVStyleTemplateId Id) {
  return Templates && Id > 0 ? Templates->FindItemById(Id) : nullptr;
}

// A map that leaves every index where it is.
void FillIdentity(TRVIntegerList& Map, Integer Count) {
  Map.Clear();
  for (Integer i = 0; i < Count; ++i) Map.Add(i);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Replacing the templates

void TRVEditRVData::ChangeStyleTemplates(TRVStyleTemplateCollection* NewStyleTemplates) {
  TRVDataRootProperties* props = GetRootProperties();
  TRVStyle* style = GetRVStyle();
  if (!props || !props->UseStyleTemplates || !style || !NewStyleTemplates) {
    Beep();
    return;
  }
  TRVUndoList* list = GetUndoList();
  // Each style sheet is derived again once, and every document that uses it is renumbered
  // with it (DocumentsOfStyleSheet).
  std::vector<TRVStyle*> derived;
  auto update = [&](TCustomRVData* Doc) {
    TRVStyle* sheet = Doc->GetRVStyle();
    if (std::find(derived.begin(), derived.end(), sheet) != derived.end()) return;
    derived.push_back(sheet);
    Do_RememberStyles(Doc, list);
    ApplyChangedStyleTemplatesToParagraphs(NewStyleTemplates, Doc, list);
    ApplyChangedStyleTemplatesToText(NewStyleTemplates, Doc, list);
  };
  // Headers, footers and other documents kept with the root whose style sheet takes its
  // templates from this one follow the new templates in the same step; those that use this
  // style sheet itself are renumbered with the root.
  TCustomRVData* root = GetTreeRoot();
  for (TCustomRVData* doc : GetExtraDocumentsOfRoot()) {
    TRVStyle* docStyle = doc->GetRVStyle();
    if (docStyle && docStyle != style && docStyle->MainRVStyle() == style) update(doc);
  }
  update(root);
  Do_ChangeStyleTemplates(NewStyleTemplates);
  CallStyleChangeEvents();
}

bool TRVEditRVData::ApplyChangedStyleTemplatesToParagraphs(TRVStyleTemplateCollection* NewStyleTemplates,
                                                           TCustomRVData* SubDoc, TRVUndoList* List) {
  TRVStyle* style = SubDoc ? SubDoc->GetRVStyle() : nullptr;
  if (!style || !NewStyleTemplates) return false;
  TRVStyleTemplateCollection* current = style->StyleTemplates();
  TParaInfos* paras = style->ParaStyles();
  for (Integer i = 0; i < paras->Count(); ++i) {
    TParaInfo* para = paras->GetItem(i);
    if (para->StyleTemplateId() <= 0) continue;
    // What the style changed on top of its template survives the new template.
    TRVStyleTemplate::UpdateModifiedParaStyleProperties(TemplateById(current, para->StyleTemplateId()), para);
    TRVStyleTemplate* t = TemplateById(NewStyleTemplates, para->StyleTemplateId());
    if (t && t->Kind() == rvstkText) {
      para->SetStyleTemplateId(-1);
      t = nullptr;
    } else if (!t) {
      t = NewStyleTemplates->NormalStyleTemplate();
    }
    TRVStyleTemplate::ApplyToParaStyle(t, para);
  }
  TRVIntegerList map;
  if (!MergeDuplicateStyles(paras, map)) return false;
  for (TCustomRVData* doc : DocumentsOfStyleSheet(SubDoc)) Do_ChangeAllParas(&map, doc, nullptr, List);
  return true;
}

bool TRVEditRVData::ApplyChangedStyleTemplatesToText(TRVStyleTemplateCollection* NewStyleTemplates,
                                                     TCustomRVData* SubDoc, TRVUndoList* List) {
  TRVStyle* style = SubDoc ? SubDoc->GetRVStyle() : nullptr;
  if (!style || !NewStyleTemplates) return false;
  TRVStyleTemplateCollection* current = style->StyleTemplates();
  TFontInfos* texts = style->TextStyles();
  for (Integer i = 0; i < texts->Count(); ++i) {
    TFontInfo* text = texts->GetItem(i);
    if (text->StyleTemplateId() <= 0 && text->ParaStyleTemplateId() <= 0) continue;
    TRVStyleTemplate::UpdateModifiedTextStyleProperties(TemplateById(current, text->StyleTemplateId()), text,
                                                        TemplateById(current, text->ParaStyleTemplateId()));
    TRVStyleTemplate* b = TemplateById(NewStyleTemplates, text->StyleTemplateId());
    TRVStyleTemplate* p = TemplateById(NewStyleTemplates, text->ParaStyleTemplateId());
    if (b && b->Kind() == rvstkPara) {
      b = nullptr;
      text->SetStyleTemplateId(-1);
    }
    if (p && p->Kind() == rvstkText) {
      p = nullptr;
      text->SetParaStyleTemplateId(-1);
    }
    if (text->StyleTemplateId() > 0 && text->StyleTemplateId() == text->ParaStyleTemplateId()) {
      b = nullptr;
      text->SetStyleTemplateId(-1);
    }
    if (text->ParaStyleTemplateId() > 0 && !p) {
      // The paragraph's template is gone: its paragraphs follow "Normal" now.
      p = NewStyleTemplates->NormalStyleTemplate();
      text->SetParaStyleTemplateId(p ? p->Id() : -1);
    }
    TRVStyleTemplate::ApplyToTextStyle(b, text, p);
  }
  TRVIntegerList map;
  if (!MergeDuplicateStyles(texts, map)) return false;
  // Paragraph styles name the text style of their paragraphs by number.
  TParaInfos* paras = style->ParaStyles();
  TRVIntegerList paraMap;
  FillIdentity(paraMap, paras->Count());
  for (Integer i = 0; i < paras->Count(); ++i) paras->GetItem(i)->FixReferencesAfterMerge(&paraMap, &map);
  for (TCustomRVData* doc : DocumentsOfStyleSheet(SubDoc)) Do_ChangeAllTextStyles(&map, doc, nullptr, List);
  return true;
}

std::vector<TCustomRVData*> TRVEditRVData::DocumentsOfStyleSheet(TCustomRVData* SubDoc) {
  std::vector<TCustomRVData*> docs = {SubDoc};
  // A part of a tree is renumbered by its root's walk: only a whole document brings others.
  if (SubDoc->GetTreeRoot() != SubDoc) return docs;
  TRVStyle* sheet = SubDoc->GetRVStyle();
  TCustomRVData* root = GetTreeRoot();
  std::vector<TCustomRVData*> candidates = GetExtraDocumentsOfRoot();
  candidates.insert(candidates.begin(), root);
  for (TCustomRVData* doc : candidates)
    if (doc != SubDoc && doc->GetRVStyle() == sheet) docs.push_back(doc);
  return docs;
}

bool TRVEditRVData::MergeDuplicateStyles(TCustomRVInfos* Styles, TRVIntegerList& Map) {
  const Integer count = Styles ? Styles->Count() : 0;
  Map.Clear();
  for (Integer i = 0; i < count; ++i)
    Map.Add(Styles->InfoItem(i)->Standard() ? -1 : Styles->FindDuplicate(i));
  bool merged = false;
  for (Integer i = 0; i < count; ++i) {
    if (Map[i] < 0)
      Map.Put(i, i);
    else if (Map[i] != i)
      merged = true;
  }
  if (!merged) return false;
  // From the last style down, so that the indices still to be looked at stay where they are.
  for (Integer i = count - 1; i >= 0; --i) {
    const Integer target = Map[i];
    if (target == i) continue;
    for (Integer j = 0; j < count; ++j) {
      Integer v = Map[j];
      if (v == i) v = target;
      if (v > i) --v;
      Map.Put(j, v);
    }
    Styles->Delete(i);
  }
  // The styles that remain name each other (base, next style) by their new numbers.
  for (Integer i = 0; i < Styles->Count(); ++i) Styles->InfoItem(i)->FixReferencesAfterMerge(&Map, nullptr);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The current styles

void TRVEditRVData::CallStyleChangeEvents() {
  // The editor that shows the current styles is the innermost active cell editor of the root.
  IRVEditorControl* root = GetRootEditorControl();
  TRVEditRVData* top = root ? root->GetTopLevelEditorData() : nullptr;
  if (!top) top = dynamic_cast<TRVEditRVData*>(GetAbsoluteRootData());
  if (!top) top = this;
  const bool forced = top->State.Contains(rvstForceStyleChangeEvent);
  top->State.Include(rvstForceStyleChangeEvent);
  top->SetCurParaStyleNo(top->FCurParaStyleNo);
  top->State.Include(rvstForceStyleChangeEvent);
  top->SetCurTextStyleNo(top->FCurTextStyleNo);
  if (!forced) top->State.Exclude(rvstForceStyleChangeEvent);
}

void TRVEditRVData::ChangeParagraphStyles(const TRVIntegerList* ParaMapList, const TRVIntegerList* NewIndices,
                                          TRVIntegerList* OldIndices, Integer& Index) {
  RUrozEzadRVData::ChangeParagraphStyles(ParaMapList, NewIndices, OldIndices, Index);
  if (ParaMapList) {
    if (FCurParaStyleNo >= 0 && FCurParaStyleNo < ParaMapList->Count())
      SetCurParaStyleNo(ParaMapList->Get(FCurParaStyleNo));
    return;
  }
  const Integer itemNo = GetCurItemNo();
  if (itemNo >= 0 && itemNo < ItemCount()) SetCurParaStyleNo(GetDisplayedItemParaNo(itemNo));
}

void TRVEditRVData::ChangeTextStyles(const TRVIntegerList* TextMapList, const TRVIntegerList* NewIndices,
                                     TRVIntegerList* OldIndices, Integer& Index) {
  RUrozEzadRVData::ChangeTextStyles(TextMapList, NewIndices, OldIndices, Index);
  if (TextMapList) {
    if (FCurTextStyleNo >= 0 && FCurTextStyleNo < TextMapList->Count())
      SetCurTextStyleNo(TextMapList->Get(FCurTextStyleNo));
    return;
  }
  const Integer itemNo = GetCurItemNo();
  if (itemNo < 0 || itemNo >= ItemCount()) return;
  TCustomRVItemInfo* item = GetItem(itemNo);
  Integer styleNo = item->StyleNo >= 0 ? item->StyleNo : item->AssociatedTextStyleNo();
  if (styleNo < 0 || styleNo == MaxInt) styleNo = 0;
  TRVStyle* style = GetRVStyle();
  if (style && styleNo < style->TextStyles()->Count() &&
      style->TextStyles()->GetItem(styleNo)->Protection().Contains(rvprDoNotAutoSwitch))
    styleNo = 0;
  SetCurTextStyleNo(styleNo);
}
