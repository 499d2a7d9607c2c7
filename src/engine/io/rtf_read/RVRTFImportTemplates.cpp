// The RTF style sheet of a read as style templates: a load makes them into the target's
// collection and starts the text and paragraph styles afresh (only while no item of the read
// holds a style); an insertion makes them into a collection of its own and merges that into the
// target's by name.
#include <memory>
#include <vector>

#include "CRVData.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVRTFImport.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"

TRVStyleTemplate* TRVRTFImport::MappedTemplate(Integer StyleSheetIndex, bool TargetSide) {
  if (!FStyleTemplateMap || StyleSheetIndex < 0 || StyleSheetIndex >= FStyleTemplateMap->Count()) return nullptr;
  const Integer t = (*FStyleTemplateMap)[StyleSheetIndex];
  if (t < 0) return nullptr;
  TRVStyleTemplateCollection* target = FRVStyle->StyleTemplates();
  if (!FStyleTemplateToTemplateMap) return target && t < target->Count() ? target->GetItem(t) : nullptr;
  if (!TargetSide) return FRTFStyleTemplates && t < FRTFStyleTemplates->Count() ? FRTFStyleTemplates->GetItem(t) : nullptr;
  if (t >= FStyleTemplateToTemplateMap->Count()) return nullptr;
  const Integer tt = (*FStyleTemplateToTemplateMap)[t];
  return target && tt >= 0 && tt < target->Count() ? target->GetItem(tt) : nullptr;
}

void TRVRTFImport::MakeStyleTemplates(TRVStyleTemplateCollection* Templates) {
  TRVRTFStyleSheet& sheet = Reader.StyleSheet();
  const Integer n = sheet.Count();
  Templates->Clear();
  FStyleTemplateMap->Clear();
  for (Integer i = 0; i < n; ++i) FStyleTemplateMap->Add(-1);
  auto linkedParaEntry = [&](const TRVRTFStyleSheetEntry* e) -> Integer {
    const Integer l = e->LinkIndex;
    return e->StyleType == rtf_sst_Char && l >= 0 && l < n && sheet[l]->StyleType == rtf_sst_Par ? l : -1;
  };

  // 1. A template for each paragraph style and each character style of its own.
  std::vector<bool> sizeGiven;  // by template
  for (Integer i = 0; i < n; ++i) {
    const TRVRTFStyleSheetEntry* e = sheet[i];
    const bool make = e->StyleType == rtf_sst_Par ||
                      (e->StyleType == rtf_sst_Char && linkedParaEntry(e) < 0 && e->Name != u"Default Paragraph Font");
    if (!make) continue;
    TRVStyleTemplate* t = Templates->Add();
    FStyleTemplateMap->Put(i, t->Index());
    sizeGiven.resize(static_cast<size_t>(t->Index()) + 1);
    sizeGiven[static_cast<size_t>(t->Index())] = e->SizeGiven;
    // A file may leave a style unnamed or name two alike; template names stay unique.
    if (!e->Name.empty()) t->SetName(Templates->FindByName(e->Name) >= 0 ? Templates->MakeNameUnique(e->Name) : e->Name);
    t->SetQuickAccess(e->QuickAccess);
    if (e->StyleType == rtf_sst_Char)
      t->SetKind(rvstkText);
    else
      t->SetKind(e->LinkIndex >= 0 && e->LinkIndex < n ? rvstkParaText : rvstkPara);
    AssignTextStyleFromRTF(e->CharProps(), t->TextStyle(), -1);
    AssignParaStyleFromRTF(e->ParaProps(), t->ParaStyle(), ConvertParaBorder(e->ParaProps()));
  }

  // 2. Linked character styles share their paragraph style's template; parents and next styles.
  for (Integer i = 0; i < n; ++i) {
    const Integer l = linkedParaEntry(sheet[i]);
    if (l >= 0 && (*FStyleTemplateMap)[i] < 0) FStyleTemplateMap->Put(i, (*FStyleTemplateMap)[l]);
  }
  for (Integer i = 0; i < n; ++i) {
    const TRVRTFStyleSheetEntry* e = sheet[i];
    const Integer own = (*FStyleTemplateMap)[i];
    if (own < 0 || linkedParaEntry(e) >= 0) continue;
    TRVStyleTemplate* t = Templates->GetItem(own);
    const Integer b = e->BasedOnIndex;
    const Integer parentNo = b >= 0 && b < n ? (*FStyleTemplateMap)[b] : -1;
    if (parentNo >= 0 && parentNo != own) {
      TRVStyleTemplate* parent = Templates->GetItem(parentNo);
      if (t->Kind() == rvstkText && parent->Kind() != rvstkText) t->SetKind(rvstkParaText);
      // A chain that comes back to this template is cut here; a paragraph style based on a
      // character style has no parent the templates could hold.
      if (!t->IsAncestorFor(parent) && (t->Kind() == rvstkText) == (parent->Kind() == rvstkText))
        t->SetParentId(parent->Id());
    }
    const Integer x = e->NextIndex;
    const Integer nextNo = x >= 0 && x < n ? (*FStyleTemplateMap)[x] : -1;
    if (nextNo >= 0 && nextNo != own) t->SetNextId(Templates->GetItem(nextNo)->Id());
  }

  // 3. What each template defines: what differs from its parent, or from a new style.
  for (Integer i = 0; i < Templates->Count(); ++i) {
    TRVStyleTemplate* t = Templates->GetItem(i);
    const TRVStyleTemplate* parent = t->Parent();
    if (t->Kind() == rvstkText)
      t->SetValidParaProperties({});
    else
      t->SetValidParaProperties(
          parent ? t->ParaStyle()->CalculateModifiedProperties(parent->ParaStyle(), RVAllParaInfoProperties)
                 : t->ParaStyle()->CalculateModifiedProperties2(RVAllParaInfoProperties));
    TRVFontInfoProperties text =
        parent ? t->TextStyle()->CalculateModifiedProperties(parent->TextStyle(), RVAllFontInfoProperties)
               : t->TextStyle()->CalculateModifiedProperties2(RVAllFontInfoProperties);
    // A character style without a parent would otherwise fix the defaults of the file's writer;
    // a size the style gives itself (\fs) is its own, RTF's default of 12 points and the
    // engine's default included.
    if (t->Kind() == rvstkText && !parent) {
      const bool given = static_cast<size_t>(i) < sizeGiven.size() && sizeGiven[static_cast<size_t>(i)];
      if (given || t->TextStyle()->SizeDouble() != 24)
        text.Include(rvfiSize);
      else
        text.Exclude(rvfiSize);
      if (t->TextStyle()->FontName() == u"Times New Roman") text.Exclude(rvfiFontName);
    }
    t->SetValidTextProperties(text);
  }
}

void TRVRTFImport::ResetStylesForTemplates() {
  TFontInfos* textStyles = FRVStyle->TextStyles();
  TParaInfos* paraStyles = FRVStyle->ParaStyles();
  textStyles->Clear();
  paraStyles->Clear();
  TFontInfo* text0 = textStyles->Add();
  TParaInfo* para0 = paraStyles->Add();
  if (TRVStyleTemplate* normal = FRVStyle->StyleTemplates()->NormalStyleTemplate()) {
    TRVStyleTemplate::ApplyToParaStyle(normal, para0);
    TRVStyleTemplate::ApplyToTextStyle(nullptr, text0, normal);
    text0->SetParaStyleTemplateId(normal->Id());
  }
  RVData->AfterAddStyle(text0);
  RVData->AfterAddStyle(para0);
  // Headers and footers with style sheets of their own start from the same two styles.
  for (TRVRTFHeaderFooterType hf :
       {rtf_hf_Header, rtf_hf_Footer, rtf_hf_HeaderL, rtf_hf_FooterL, rtf_hf_HeaderF, rtf_hf_FooterF}) {
    TCustomRVData* hfData = TRVRTFReaderProperties::GetHFRVData(RVData, hf);
    TRVStyle* hfStyle = hfData ? hfData->GetRVStyle() : nullptr;
    if (!hfStyle || hfStyle == FRVStyle) continue;
    hfStyle->TextStyles()->Clear();
    hfStyle->ParaStyles()->Clear();
    TFontInfo* t = hfStyle->TextStyles()->Add();
    t->Assign(text0);
    TParaInfo* p = hfStyle->ParaStyles()->Add();
    p->Assign(para0);
    hfData->AfterAddStyle(t);
    hfData->AfterAddStyle(p);
  }
}

void TRVRTFImport::ReaderStyleSheet() {
  FParaStyleTemplate = FRTFParaStyleTemplate = nullptr;
  ClearStyleCaches();
  TRVStyleTemplateCollection* target = FRVStyle->StyleTemplates();
  if (!target || !FStyleTemplateMap) return;
  if (InsertFlag) {
    if (FRTFStyleTemplates) throw EVazeVedaError(u"RTF must have a single style sheet");
    FRTFStyleTemplates = std::make_unique<TRVStyleTemplateCollection>(FRVStyle);
    FStyleTemplateToTemplateMap = std::make_unique<TRVIntegerList>();
    MakeStyleTemplates(FRTFStyleTemplates.get());
    target->MergeWith(FRTFStyleTemplates.get(), FStyleTemplateToTemplateMap.get());
    return;
  }
  // Replacing the styles is only sound before any item holds one: a style sheet that comes after
  // an item was made anywhere (the body, a cell of a table still open, a note, a header or
  // footer), or a second one, is left out of a load, and the items keep the styles they were
  // read with.
  if (!FirstTime || FStylesInUse || FStyleSheetRead) return;
  FStyleSheetRead = true;
  MakeStyleTemplates(target);
  ResetStylesForTemplates();
}
