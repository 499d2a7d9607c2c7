// The editor's style application: paragraph and text styles by number, the application's own
// conversions, style templates and the replacement of the template collection. The editor
// decides whether a change may happen, which undo step it is and which converter the document
// calls back for every style it meets; the document walks the selection.
#include "RVEdit.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "WinUser.h"

namespace {

// The editor's member converter as the document's callback.
using TEditConverter = void (TCustomVazeVedaEdit::*)(TObject*, Integer, Integer, Integer, bool, Integer&);

// Binds a member converter to the editor it will run on, so that the document can call it as a
// plain callback. The lambda holds the bare editor pointer and owns nothing, so the callback must
// not be called once that editor is gone; the callers in this file pass this and keep the result
// in their own FCurStyleConversion.
TRVStyleConversionEvent_ EditConverter(TCustomVazeVedaEdit* Editor, TEditConverter Converter) {
  return [Editor, Converter](TObject* Sender, Integer StyleNo, Integer ParaStyleNo, Integer UserData,
                             bool AppliedToText, Integer& NewStyleNo) {
    (Editor->*Converter)(Sender, StyleNo, ParaStyleNo, UserData, AppliedToText, NewStyleNo);
  };
}

// Template TemplateNo of the style sheet, nullptr for a number it does not have.
TRVStyleTemplate* TemplateAt(TRVStyle* Style, Integer TemplateNo) {
  // A missing style sheet and a missing collection both end as nullptr. With 3 templates the
  // numbers 0 to 2 are found, while -1 and 3 give nullptr. Callers that read a negative number as
  // "take the template away" therefore have to test the number itself, not just the pointer.
  TRVStyleTemplateCollection* templates = Style ? Style->StyleTemplates() : nullptr;
  if (!templates || TemplateNo < 0 || TemplateNo >= templates->Count()) return nullptr;
  return templates->GetItem(TemplateNo);
}

// The name must match exactly, including case; nullptr counts as not Normal.
bool IsNormalTemplate(const TRVStyleTemplate* Template) { return Template && Template->Name() == u"Normal"; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Styles by number and the application's conversions

void TCustomVazeVedaEdit::ApplyParaStyle(Integer ParaStyleNo) {
  // While a cell is being edited the command belongs to the cell's editor. The inner call makes
  // the same test again, so with nested cell editors it ends in the innermost one, which does its
  // own asking and its own undo step.
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->ApplyParaStyle(ParaStyleNo);
  if (!BeforeChange(false)) return;
  // The undo step is opened only after BeforeChange has agreed, so a refused change opens no step.
  EditData()->BeginUndoSequence(rvutPara, true);
  EditData()->ApplyParaStyle(ParaStyleNo, rvscParaStyle, true, true);
}

// Unlike ApplyParaStyle, this opens no undo sequence itself and works through a callback:
// TextStyleNo travels as the user data and comes back to TextStyleApplier, which decides for each
// style whether it is replaced.
void TCustomVazeVedaEdit::ApplyTextStyle(Integer TextStyleNo) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->ApplyTextStyle(TextStyleNo);
  if (!BeforeChange(false)) return;
  // The callback has to be in place before the document starts its walk, since the walk calls it.
  FCurStyleConversion = EditConverter(this, &TCustomVazeVedaEdit::TextStyleApplier);
  EditData()->ApplyStyleConversion_(TextStyleNo, rvscTextStyle, true);
}

// Lets the application's OnStyleConversion handler choose the new style for each style met.
// UserData is passed through to the handler untouched. With no handler assigned the method ends
// before BeforeChange is asked.
void TCustomVazeVedaEdit::ApplyStyleConversion(Integer UserData, bool Recursive) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->ApplyStyleConversion(UserData, Recursive);
  if (!FOnStyleConversion) return;
  // Without a selection only the style of what is typed next changes: nothing to ask about.
  if (EditData()->SelectionExists(false, false) && !BeforeChange(false)) return;
  FCurStyleConversion = EditConverter(this, &TCustomVazeVedaEdit::StyleConversionRelay);
  EditData()->ApplyStyleConversion_(UserData, rvscTextStyleConversion, Recursive);
}

// The paragraph counterpart of ApplyStyleConversion. Here BeforeChange is asked whether or not
// there is a selection, because a paragraph style changes the paragraph at the caret too.
void TCustomVazeVedaEdit::ApplyParaStyleConversion(Integer UserData, bool Recursive) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->ApplyParaStyleConversion(UserData, Recursive);
  // The handler is tested first: with none assigned, BeforeChange is not called at all.
  if (!FOnParaStyleConversion || !BeforeChange(false)) return;
  EditData()->BeginUndoSequence(rvutPara, true);
  FCurStyleConversion = EditConverter(this, &TCustomVazeVedaEdit::ParaStyleConversionRelay);
  EditData()->ApplyParaStyle(UserData, rvscParaStyleConversion, Recursive, true);
}

// ---------------------------------------------------------------------------------------------
// Style templates

void TCustomVazeVedaEdit::ApplyParaStyleTemplate(Integer TemplateNo, bool ResetAdditionalFormatting, bool Recursive) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor())
    return inner->ApplyParaStyleTemplate(TemplateNo, ResetAdditionalFormatting, Recursive);
  const TRVStyleTemplate* t = TemplateAt(Style(), TemplateNo);
  // A negative number removes the template and is allowed even when templates are switched off;
  // ApplyParaTemplateToStyle then answers style 0. Any other number needs templates switched on,
  // an existing template, and one that is not for text alone. With 3 templates, number 5 leaves t
  // null and ends in the beep.
  const bool allowed = TemplateNo < 0 || (UseStyleTemplates() && t && t->Kind() != rvstkText);
  if (!allowed) {
    MessageBeep(0);
    return;
  }
  if (!BeforeChange(false)) return;
  EditData()->BeginUndoSequence(rvutStyleTemplate, true);
  // The two converters differ in the Reset argument they pass to ApplyParaTemplateToStyle: one
  // drops formatting added on top of the template, the other carries it over.
  FCurStyleConversion = EditConverter(this, ResetAdditionalFormatting ? &TCustomVazeVedaEdit::ParaTemplateResetConverter
                                                                      : &TCustomVazeVedaEdit::ParaTemplateKeepConverter);
  EditData()->ApplyParaStyle(TemplateNo,
                             ResetAdditionalFormatting ? rvscParaStyleTemplateReset : rvscParaStyleTemplateNoReset,
                             Recursive, true);
}

void TCustomVazeVedaEdit::ApplyTextStyleTemplate(Integer TemplateNo, bool ResetAdditionalFormatting, bool Recursive) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor())
    return inner->ApplyTextStyleTemplate(TemplateNo, ResetAdditionalFormatting, Recursive);
  const TRVStyleTemplate* t = TemplateAt(Style(), TemplateNo);
  // A paragraph template does not fit text, with one exception: the collection's Normal template,
  // which ApplyTextTemplateToStyle treats specially. Style() can be dereferenced here because t is
  // non-null only if a style sheet was found.
  const bool fits = t && (t->Kind() != rvstkPara || t == Style()->StyleTemplates()->NormalStyleTemplate());
  const bool allowed = TemplateNo < 0 || (UseStyleTemplates() && fits);
  if (!allowed) {
    MessageBeep(0);
    return;
  }
  if (!BeforeChange(false)) return;
  EditData()->BeginUndoSequence(rvutStyleTemplate, true);
  FCurStyleConversion = EditConverter(this, ResetAdditionalFormatting ? &TCustomVazeVedaEdit::TextTemplateResetConverter
                                                                      : &TCustomVazeVedaEdit::TextTemplateKeepConverter);
  EditData()->ApplyStyleConversion_(
      TemplateNo, ResetAdditionalFormatting ? rvscTextStyleTemplateReset : rvscTextStyleTemplateNoReset, Recursive);
}

// Applies a template to paragraphs, to text or to both, depending on the template's kind and the
// selection. Formatting added on top of the old template is dropped in either case, as both passes
// use the reset converters.
void TCustomVazeVedaEdit::ApplyStyleTemplate(Integer TemplateNo, bool Recursive) {
  if (!UseStyleTemplates() && TemplateNo >= 0) {
    MessageBeep(0);
    return;
  }
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->ApplyStyleTemplate(TemplateNo, Recursive);
  const TRVStyleTemplate* t = TemplateNo < 0 ? nullptr : TemplateAt(Style(), TemplateNo);
  if (TemplateNo >= 0 && !t) {
    MessageBeep(0);
    return;
  }
  TRVEditRVData* data = EditData();
  const bool selection = data->SelectionExists(false, false);
  bool paraMode;
  // The template's kind decides first: a paragraph template other than "Normal" goes to
  // paragraphs, a text template to text. For "Normal", for the remaining kinds and for a removal
  // the selection decides: no selection, several paragraphs or one whole paragraph mean
  // paragraphs, while a part of one paragraph means text.
  if (t && t->Kind() == rvstkPara && !IsNormalTemplate(t))
    paraMode = true;
  else if (t && t->Kind() == rvstkText)
    paraMode = false;
  else
    paraMode = !selection || data->IsMultiParagraphSelection() || data->IsWholeParagraphSelection();
  if (!BeforeChange(false)) return;
  data->BeginUndoSequence(rvutStyleTemplate, true);
  // Both parts are one undo step.
  data->SetUndoGroupMode(true);
  // Group mode must be switched off on both ways out. If an exception left it on, later changes
  // would still be handled as part of this group.
  try {
    if (paraMode) {
      FCurStyleConversion = EditConverter(this, &TCustomVazeVedaEdit::ParaTemplateResetConverter);
      data->ApplyParaStyle(TemplateNo, rvscParaStyleTemplateReset, Recursive, true);
    }
    // A removal over a selection cleans the text as well. With -1 and whole paragraphs selected
    // both parts run; with -1 and one selected word just this part runs; with -1 and no selection
    // just the paragraph part runs.
    if (!paraMode || (TemplateNo < 0 && selection)) {
      // "Normal" applied to text takes the text templates away.
      const Integer no = IsNormalTemplate(t) ? -1 : TemplateNo;
      // Both passes share the one FCurStyleConversion field, so the paragraph converter set above
      // must be replaced before the text pass begins.
      FCurStyleConversion = EditConverter(this, &TCustomVazeVedaEdit::TextTemplateResetConverter);
      data->ApplyStyleConversion_(no, rvscTextStyleTemplateReset, Recursive);
    }
  } catch (...) {
    data->SetUndoGroupMode(false);
    throw;
  }
  data->SetUndoGroupMode(false);
}

// Replaces the template collection in the editor that is active, which may be a cell editor rather
// than this one. A cell editor sharing this style sheet gets a beep and no change; one with a
// different style sheet carries out the change on its own document.
void TCustomVazeVedaEdit::ChangeStyleTemplates(TRVStyleTemplateCollection* NewStyleTemplates) {
  auto* active = dynamic_cast<TCustomVazeVedaEdit*>(SRVGetActiveEditor(true));
  if (!active) active = this;
  if (active != this) {
    // A cell editor's document takes its templates from the root editor's style sheet: the
    // change is the root editor's.
    if (active->Style() == Style())
      EditData()->Beep();
    else
      active->ChangeStyleTemplates(NewStyleTemplates);
    return;
  }
  TRVEditRVData* data = EditData();
  if (!UseStyleTemplates()) {
    // The document refuses with its beep; nothing changed, so nothing is reported.
    data->ChangeStyleTemplates(NewStyleTemplates);
    return;
  }
  if (!BeforeChange(false)) return;
  // The step is opened, filled and closed before Change reports it, so whoever hears of the change
  // finds the undo step complete.
  data->BeginUndoSequence(rvutStyleTemplate, true);
  data->ChangeStyleTemplates(NewStyleTemplates);
  data->EndUndoSequence();
  Change();
  // (No page-layout host can be attached to hear of the new templates.)
  ReformatAll();
}

// ---------------------------------------------------------------------------------------------
// Styles derived from templates

Integer TCustomVazeVedaEdit::ApplyParaTemplateToStyle(Integer Index, bool Reset, Integer TemplateNo) {
  // Works out which paragraph style a paragraph of style Index should have once the template is
  // applied. The work is done on a temporary copy, so the style at Index, which other paragraphs
  // may share, is left as it was. An index out of range, a protected style or an unknown template
  // gives Index back, meaning no change.
  TRVStyle* style = Style();
  if (!style || Index < 0 || Index >= style->ParaStyles()->Count()) return Index;
  TParaInfo* source = style->ParaStyles()->GetItem(Index);
  // Protection is tested before the removal case below, so a protected style keeps its number even
  // when templates are off and other styles turn into style 0.
  if (source->Options().Contains(rvpaoStyleProtect)) return Index;
  if (TemplateNo < 0 && !UseStyleTemplates()) return 0;
  TRVStyleTemplateCollection* templates = style->StyleTemplates();
  const TRVStyleTemplate* t = TemplateAt(style, TemplateNo);
  if (TemplateNo >= 0 && !t) return Index;
  TParaInfo temp(nullptr);
  temp.Assign(source);
  if (TemplateNo < 0) {
    templates->ClearParaFormat(&temp);
  } else {
    // Resetting empties the set of modified properties, so nothing counts as the paragraph's own.
    // Keeping works the set out against the old template instead, and must come before
    // ApplyToParaStyle, while temp still has the template id copied from the source.
    if (Reset)
      temp.SetModifiedProperties({});
    else
      TRVStyleTemplate::UpdateModifiedParaStyleProperties(templates->FindItemById(temp.StyleTemplateId()), &temp);
    TRVStyleTemplate::ApplyToParaStyle(t, &temp);
  }
  // The edited copy becomes a style number again, which is what the converters have to answer.
  return EditData()->GetOrAddParaStyle(&temp);
}

// The text counterpart of ApplyParaTemplateToStyle, with the same early answers. It also needs the
// paragraph's style, because the look of text depends on the paragraph's template as well as its
// own.
Integer TCustomVazeVedaEdit::ApplyTextTemplateToStyle(Integer Index, Integer ParaStyleNo, bool Reset,
                                                      Integer TemplateNo) {
  TRVStyle* style = Style();
  if (!style || Index < 0 || Index >= style->TextStyles()->Count()) return Index;
  TFontInfo* source = style->TextStyles()->GetItem(Index);
  if (source->Protection().Contains(rvprStyleProtect)) return Index;
  if (TemplateNo < 0 && !UseStyleTemplates()) return 0;
  TRVStyleTemplateCollection* templates = style->StyleTemplates();
  const TRVStyleTemplate* t = TemplateAt(style, TemplateNo);
  if (TemplateNo >= 0 && !t) return Index;
  TFontInfo temp(nullptr);
  temp.Assign(source);
  if (TemplateNo < 0) {
    templates->ClearTextFormat(&temp);
  } else {
    const TRVStyleTemplate* p = nullptr;
    // A paragraph style number out of range leaves p null; the text is then formatted without a
    // paragraph template, and "Normal" is applied as an ordinary template below.
    if (ParaStyleNo >= 0 && ParaStyleNo < style->ParaStyles()->Count())
      p = templates->FindItemById(style->ParaStyles()->GetItem(ParaStyleNo)->StyleTemplateId());
    if (Reset)
      temp.SetModifiedProperties({});
    else
      TRVStyleTemplate::UpdateModifiedTextStyleProperties(templates->FindItemById(temp.StyleTemplateId()), &temp, p);
    // The paragraph's own template or "Normal" applied to text leaves the text only what the
    // paragraph's template gives it.
    if (p && (t == p || t == templates->NormalStyleTemplate())) t = nullptr;
    // At this point t may be null on purpose. For example, applying template 2 to text in a
    // paragraph that itself uses template 2 clears t, and the text is formatted from p alone.
    TRVStyleTemplate::ApplyToTextStyle(t, &temp, p);
  }
  return EditData()->GetOrAddTextStyle(&temp);
}

// ---------------------------------------------------------------------------------------------
// The converters

void TCustomVazeVedaEdit::TextStyleApplier(TObject*, Integer StyleNo, Integer, Integer UserData, bool AppliedToText,
                                           Integer& NewStyleNo) {
  // Leaving without a write keeps the value the caller put in NewStyleNo, which is how protected
  // text escapes the new style. Protection counts only when AppliedToText is set and StyleNo is a
  // valid index.
  TRVStyle* style = Style();
  if (AppliedToText && style && StyleNo >= 0 && StyleNo < style->TextStyles()->Count() &&
      style->TextStyles()->GetItem(StyleNo)->Protection().Contains(rvprStyleProtect))
    return;
  NewStyleNo = UserData;
}

// Passes the question on to the application, without the paragraph style number, which the handler
// does not take. A handler that leaves NewStyleNo alone leaves the caller's value in force.
void TCustomVazeVedaEdit::StyleConversionRelay(TObject* Sender, Integer StyleNo, Integer, Integer UserData,
                                               bool AppliedToText, Integer& NewStyleNo) {
  if (FOnStyleConversion) FOnStyleConversion(Sender, StyleNo, UserData, AppliedToText, NewStyleNo);
}

void TCustomVazeVedaEdit::ParaStyleConversionRelay(TObject* Sender, Integer StyleNo, Integer, Integer UserData,
                                                   bool AppliedToText, Integer& NewStyleNo) {
  if (FOnParaStyleConversion) FOnParaStyleConversion(Sender, StyleNo, UserData, AppliedToText, NewStyleNo);
}

// In the four template converters UserData is the template number given to the Apply method, with
// a negative value for removal.
void TCustomVazeVedaEdit::ParaTemplateResetConverter(TObject*, Integer StyleNo, Integer, Integer UserData, bool,
                                                     Integer& NewStyleNo) {
  NewStyleNo = ApplyParaTemplateToStyle(StyleNo, true, UserData);
}

void TCustomVazeVedaEdit::ParaTemplateKeepConverter(TObject*, Integer StyleNo, Integer, Integer UserData, bool,
                                                    Integer& NewStyleNo) {
  NewStyleNo = ApplyParaTemplateToStyle(StyleNo, false, UserData);
}

// ParaStyleNo is used here, unlike in the paragraph converters: ApplyTextTemplateToStyle finds the
// paragraph's template through it.
void TCustomVazeVedaEdit::TextTemplateResetConverter(TObject*, Integer StyleNo, Integer ParaStyleNo, Integer UserData,
                                                     bool, Integer& NewStyleNo) {
  NewStyleNo = ApplyTextTemplateToStyle(StyleNo, ParaStyleNo, true, UserData);
}

void TCustomVazeVedaEdit::TextTemplateKeepConverter(TObject*, Integer StyleNo, Integer ParaStyleNo, Integer UserData,
                                                    bool, Integer& NewStyleNo) {
  NewStyleNo = ApplyTextTemplateToStyle(StyleNo, ParaStyleNo, false, UserData);
}
