// The pieces of HTML export that both HTML writers, the items and the tables share: checkpoint
// anchors, hyperlink tags, the HTML of a text item, the notes after the document, the background
// picture and the id attribute of pictures. Nothing taken from a document or from the
// application's hooks' locations is written without being escaped for where it stands; only
// what is meant as markup (HTML-code text styles, extra code, the save-item and hyperlink hooks'
// extras) goes out as it is.
#include <algorithm>
#include <functional>

#include "CRVData.h"
#include "Classes.h"
#include "RVDataRootProps.h"
#include "RVDocXSaveFuncs.h"
#include "RVFileNames.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVHtmlSave.h"
#include "RVNote.h"
#include "RVSeqItem.h"
#include "RVStyle.h"
#include "SysUtils.h"

namespace {

// A target that a browser would run as a script: javascript: or vbscript:, in any letter case,
// with blanks and control characters (which browsers drop) anywhere before the colon.
bool HtmlIsScriptTarget(const UnicodeString& Target) {
  UnicodeString scheme;
  for (Char c : Target) {
    if (c <= 0x20) continue;
    if (c == u':') break;
    if (scheme.size() >= 10) return false;
    scheme += (c >= u'A' && c <= u'Z') ? static_cast<Char>(c + 32) : c;
  }
  return scheme == u"javascript" || scheme == u"vbscript";
}

}  // namespace

namespace {

// The page built in memory by Write, then put in the file's place: an earlier file stays when
// the export fails. The saving data's Path becomes the file's folder.
bool HtmlSaveToFile(const UnicodeString& FileName, TRVHTMLSavingData* SavingData,
                    const std::function<bool(TStream&)>& Write) {
  try {
    SavingData->Path = ExtractFilePath(FileName);
    TRVMemoryStream ms;
    if (!Write(ms)) return false;
    return RVReplaceFileWith(FileName, ms);
  } catch (...) {
    return false;
  }
}

}  // namespace

bool TCustomRVData::SaveHTML(const UnicodeString& FileName, TColor Color, IRVBackgroundInfo* Background,
                             TRVHTMLSavingData* SavingData) {
  return HtmlSaveToFile(FileName, SavingData,
                        [&](TStream& s) { return SaveHTMLToStream(s, Color, Background, SavingData); });
}

bool TCustomRVData::SaveHTMLEx(const UnicodeString& FileName, TColor Color, IRVBackgroundInfo* Background,
                               TRVHTMLSavingData* SavingData) {
  return HtmlSaveToFile(FileName, SavingData,
                        [&](TStream& s) { return SaveHTMLToStreamEx(s, Color, Background, SavingData); });
}

void TCustomRVData::SaveHTMLCheckpoint(TStream& Stream, TRVCPInfo* Checkpoint, TRVHTMLSavingData* SavingData,
                                       Integer& Counter) {
  if (!Checkpoint) return;
  UnicodeString name;
  if (SavingData->SaveOptions.Contains(rvsoUseCheckpointsNames) && !Checkpoint->Name.empty())
    name = Checkpoint->Name;
  else
    name = SavingData->CPPrefix + IntToStr(Counter);
  Stream.WriteString("<a name=\"" + RVStringToHTMLString(RVMakeXMLStrW(name), SavingData->SaveOptions, GetRVStyle()) +
                     "\"></a>");
  ++Counter;
}

TRVAnsiString TCustomRVData::GetHTMLHyperlinkOpenTag(Integer ItemNo, const TRVAnsiString& ClassAttr,
                                                     TRVSaveOptions SaveOptions) {
  UnicodeString target, extras;
  if (TRVDataRootEvents* events = GetRootEvents()) {
    try {
      events->WriteHyperlink(GetItem(ItemNo)->JumpID + FirstJumpNo(), this, ItemNo, rvsfHTML, target, extras);
    } catch (const EAbstractError&) {
      target.clear();  // no application answers: a link without target
      extras.clear();
    }
  }
  if (target.empty() && extras.empty()) return {};
  TRVStyle* style = GetRVStyle();
  TRVAnsiString extraAttr = extras.empty() ? "" : " " + RVStringToHTMLString(extras, SaveOptions, style);
  TRVAnsiString classAttr = ClassAttr.empty() ? "" : " " + ClassAttr;
  if (HtmlIsScriptTarget(target)) target.clear();
  if (target.empty()) return "<a" + classAttr + extraAttr + ">";
  target = RVMakeXMLStrW(target);
  if (!GetOptions().Contains(rvoPercentEncodedURL)) target = RVEncodeURL(target);
  return "<a" + classAttr + " href=\"" + RVStringToHTMLString(target, SaveOptions, style) + "\"" + extraAttr + ">";
}

TRVAnsiString TCustomRVData::GetTextItemHTML(Integer ItemNo, TRVHTMLSavingData* SavingData) {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  TRVDataRootEvents* events = GetRootEvents();
  if (events && events->IsOnSaveItemToFileAssigned()) {
    TRVUnicodeString text = GetItemTextW(ItemNo);
    bool taken = false;
    try {
      taken = events->SaveItemToFile(SavingData->Path, this, ItemNo, rvsfHTML, text);
    } catch (const EAbstractError&) {
    }
    if (taken) return RVStringToHTMLStringCP(text, SavingData->SaveOptions, GetItemCodePage(ItemNo));
  }
  const TRVUnicodeString& text = GetItemTextW(ItemNo);
  if (text.empty() && IsFromNewLine(ItemNo) && (ItemNo + 1 == ItemCount() || IsParaStart(ItemNo + 1)))
    return "<br" + SavingData->GetEndingSlash() + ">";
  TRVStyle* style = GetRVStyle();
  TFontInfo* font = style->TextStyles()->GetItem(GetActualStyle(item));
  return RVMakeHTMLText(text, font->Options().Contains(rvteoHTMLCode), NextItemFromSpace(ItemNo), font->FontName(),
                        SavingData->SaveOptions.Contains(rvsoUTF8), false, true);
}

void TCustomRVData::SaveHTMLNotes(TStream& Stream, TClass NoteClass, TRVHTMLSavingData* SavingData, TColor Color,
                                  Integer StyleNo) {
  if (GetAbsoluteRootData() != this) return;
  TRVSeqList* list = GetSeqList(false);
  if (!list) return;
  auto wanted = [&](TCustomRVNoteItemInfo* note) { return StyleNo == 0 || note->StyleNo == StyleNo; };
  TCustomRVNoteItemInfo* note = RVGetNextNoteOfClass(this, nullptr, NoteClass, true);
  while (note && !wanted(note)) note = RVGetNextNoteOfClass(this, note, NoteClass, true);
  if (!note) return;
  // A page of the strict document type has no presentational attributes and no inline element
  // directly in its body: the rule is said in CSS and each anchor stands in a block.
  const bool strict = SavingData->CSSVersion && SavingData->SaveOptions.Contains(rvsoMarkersAsText);
  TRVAnsiString style;
  if (strict) {
    const TRVAnsiString grey = RVGetHTMLColorStrA(0xC0C0C0, false);
    RVWriteAnsiStrLn(&Stream, "<hr style=\"width: 30%; height: 2px; margin-left: 0; color: " + grey +
                                  "; background-color: " + grey + "; border-width: 0px\"" +
                                  SavingData->GetEndingSlash() + ">");
  } else {
    // XHTML has no colour attribute on a rule.
    if (SavingData->UseCSS || SavingData->SaveOptions.Contains(rvsoXHTML))
      style = "style= \"color: " + RVGetHTMLColorStrA(0xC0C0C0, false) + "; border-width: 0px\"";
    else
      style = "color=" + RVGetHTMLColorStrA(0xC0C0C0, true);
    RVWriteAnsiStrLn(&Stream, "<hr " + SavingData->GetNoValueAttribute("noshade") + " " + style +
                                  " width=\"30%\" align=\"left\" size=\"2\" " + SavingData->GetEndingSlash() + ">");
  }
  TRVHTMLSubDocScope scope(SavingData, false);
  for (; note; note = RVGetNextNoteOfClass(this, note, NoteClass, true)) {
    if (!wanted(note)) continue;
    note->GetIndexInList(list);
    const TRVAnsiString anchor = "<a name=\"" + note->GetHTMLAnchorName() + "\"></a>";
    Stream.WriteString(strict ? "<div>" + anchor + "</div>" : anchor);
    TCustomRVData* doc = note->Document();
    if (!doc) continue;
    const bool ok = SavingData->CSSVersion ? doc->SaveHTMLToStreamEx(Stream, Color, nullptr, SavingData)
                                           : doc->SaveHTMLToStream(Stream, Color, nullptr, SavingData);
    if (!ok) throw Exception(u"The note could not be written");
  }
}

UnicodeString TCustomRVData::SaveBackgroundToHTML(TGraphic* bmp, TColor Color, TRVHTMLSavingData* SavingData) {
  UnicodeString location;
  if (!RVHTMLAskSaveImage(this, -1, SavingData, Color, location)) return location;
  return RVBackslashesToSlashes(DoSavePicture(rvsfHTML, this, -1, SavingData->imgSavePrefix, SavingData->Path,
                                              SavingData->ImgSaveNo,
                                              SavingData->SaveOptions.Contains(rvsoOverrideImages), Color, bmp));
}

bool TCustomRVData::NextItemFromSpace(Integer ItemNo) {
  if (ItemNo + 1 >= ItemCount()) return false;
  TCustomRVItemInfo* next = GetItem(ItemNo + 1);
  if (IsFromNewLine(ItemNo + 1) || next->StyleNo < 0) return false;
  const TRVUnicodeString& text = GetItemTextW(ItemNo + 1);
  return !text.empty() && text[0] == u' ';
}

TRVAnsiString TCustomRVData::GetHTMLImgIdAttr(Integer ItemNo, bool CSSVersion, TRVSaveOptions SaveOptions) {
  TRVObjectExportProperties props;
  GetItem(ItemNo)->InitAdditionalHTMLProperties(this, ItemNo, CSSVersion, SaveOptions, props);
  GetObjectPropertiesForSaving(ItemNo, rvsfHTML, props);
  if (props.Id.empty()) return {};
  return " id=\"" + RVStringToHTMLString(RVMakeXMLStrW(props.Id), SaveOptions, GetRVStyle()) + "\"";
}

bool TCustomRVData::ShouldSaveTextToHTML(Integer StyleNo) {
  TRVStyle* style = GetRVStyle();
  if (!style || StyleNo < 0 || StyleNo >= style->TextStyles()->Count()) return true;
  const TRVTextOptions o = style->TextStyles()->GetItem(StyleNo)->Options();
  return !o.Contains(rvteoRTFCode) && !o.Contains(rvteoDocXCode) && !o.Contains(rvteoDocXInRunCode);
}
