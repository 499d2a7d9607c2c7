// The tables of an RTF export as a document builds them: the fonts and colours of its style
// sheet, of its style templates and list levels, and what its items add. They need only the
// style sheet and the items, so the document builds them itself; the RTF writer (engine_io)
// calls them in export order and writes the tables, and the DocX writer calls them without
// tables to count list overrides.
#include "CRVData.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVListInfo.h"
#include "RVParaInfo.h"
#include "RVRTFSave.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"

namespace {

bool RootUsesStyleTemplates(TCustomRVData* RVData) {
  TRVDataRootProperties* props = RVData->GetRootProperties();
  return props && props->UseStyleTemplates;
}

}  // namespace

void TCustomRVData::MakeFontTable(TCustomRVRTFTables* RTFTables, TRVIntegerList* StyleToFont,
                                  std::unique_ptr<TRVIntegerList>& StyleTemplateToFont) {
  StyleTemplateToFont.reset();
  if (StyleToFont) StyleToFont->Clear();
  TRVStyle* style = GetRVStyle();
  if (!RTFTables || !style) return;
  RTFTables->ClearFonts();
  TFontInfos* texts = style->TextStyles();
  for (Integer i = 0; i < texts->Count(); ++i) {
    const Integer fontNo = RTFTables->AddFontFromStyle(texts->GetItem(i));
    if (StyleToFont) StyleToFont->Add(fontNo);
  }
  if (RootUsesStyleTemplates(this)) {
    StyleTemplateToFont = std::make_unique<TRVIntegerList>();
    TRVStyleTemplateCollection* templates = style->StyleTemplates();
    for (Integer i = 0; templates && i < templates->Count(); ++i) {
      TRVStyleTemplate* t = templates->GetItem(i);
      // A root template that is not only a character style stands for the document's default
      // font, so it gets a font entry even when it names none.
      const bool root = !t->Parent() && t->Kind() != rvstkText;
      // A template that takes its font from the template it is based on still names it: readers
      // take a style without a font for one in the document's default font.
      TRVFontInfoProperties chain;
      for (const TRVStyleTemplate* c = t; c; c = c->Parent()) chain += c->ValidTextProperties();
      TFontInfo text(nullptr);
      TRVStyleTemplate::ApplyToTextStyle(t, &text, nullptr);
      StyleTemplateToFont->Add(RTFTables->AddFontFromStyleEx(&text, chain, root));
    }
  }
  TRVListInfos* lists = style->ListStyles();
  for (Integer i = 0; i < lists->Count(); ++i) {
    TRVListLevelCollection* levels = lists->GetItem(i)->Levels();
    for (Integer j = 0; j < levels->Count(); ++j) {
      TRVListLevel* level = levels->GetItem(j);
      if (level->UsesFont()) RTFTables->AddFont(level->Font());
    }
  }
}

void TCustomRVData::MakeRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                                  bool AddDefaultColor) {
  if (ListOverrideCountList) ListOverrideCountList->Clear();
  TRVStyle* style = GetRVStyle();
  if (!style) return;
  if (RTFTables) {
    RTFTables->ClearColors();
    if (AddDefaultColor) RTFTables->AddColor(clWindowText);
    TFontInfos* texts = style->TextStyles();
    for (Integer i = 0; i < texts->Count(); ++i) {
      TFontInfo* t = texts->GetItem(i);
      RTFTables->AddColor(t->Color());
      RTFTables->AddColor(t->BackColor());
      RTFTables->AddColor(t->HoverColor());
      RTFTables->AddColor(t->HoverBackColor());
      RTFTables->AddColor(t->UnderlineColor());
      RTFTables->AddColor(t->HoverUnderlineColor());
    }
    TParaInfos* paras = style->ParaStyles();
    for (Integer i = 0; i < paras->Count(); ++i) {
      TParaInfo* p = paras->GetItem(i);
      if (p->Border()->Style() != rvbNone) RTFTables->AddColor(p->Border()->Color());
      RTFTables->AddColor(p->Background()->Color());
    }
    TRVStyleTemplateCollection* templates = RootUsesStyleTemplates(this) ? style->StyleTemplates() : nullptr;
    for (Integer i = 0; templates && i < templates->Count(); ++i) {
      TRVStyleTemplate* t = templates->GetItem(i);
      const TRVFontInfoProperties valid = t->ValidTextProperties();
      const TRVSTFontInfo* f = t->TextStyle();
      if (valid.Contains(rvfiColor)) RTFTables->AddColor(f->Color());
      if (valid.Contains(rvfiBackColor)) RTFTables->AddColor(f->BackColor());
      if (valid.Contains(rvfiHoverColor)) RTFTables->AddColor(f->HoverColor());
      if (valid.Contains(rvfiHoverBackColor)) RTFTables->AddColor(f->HoverBackColor());
      if (valid.Contains(rvfiUnderlineColor)) RTFTables->AddColor(f->UnderlineColor());
      if (valid.Contains(rvfiHoverUnderlineColor)) RTFTables->AddColor(f->HoverUnderlineColor());
      const TRVParaInfoProperties validPara = t->ValidParaProperties();
      if (validPara.Contains(rvpiBorder_Color)) RTFTables->AddColor(t->ParaStyle()->Border()->Color());
      if (validPara.Contains(rvpiBackground_Color)) RTFTables->AddColor(t->ParaStyle()->Background()->Color());
    }
  }
  TRVListInfos* lists = style->ListStyles();
  for (Integer i = 0; i < lists->Count(); ++i) {
    if (ListOverrideCountList) ListOverrideCountList->Add(1);
    if (!RTFTables) continue;
    TRVListLevelCollection* levels = lists->GetItem(i)->Levels();
    for (Integer j = 0; j < levels->Count(); ++j) {
      TRVListLevel* level = levels->GetItem(j);
      if (level->UsesFont()) RTFTables->AddColor(level->Font()->GetColor());
    }
  }
}

void TCustomRVData::FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList) {
  for (Integer i = 0; i < ItemCount(); ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    if (item->StyleNo < 0) item->FillRTFTables(RTFTables, ListOverrideCountList, this);
  }
}
