/*
 * Writes the styles, the font table and the numbering definitions of a DocX package as
 * WordprocessingML text sent to a stream. The styles come from the document's style templates when
 * these are in use, otherwise from one fixed paragraph style. Numbering is made by a writer object
 * run in three steps: it stores bullet pictures and remembers their numbers, writes an abstract
 * definition for each list style that refers to those numbers, then writes the instances that
 * paragraphs point to. The instance numbers end up in the two offset lists of the shared saving
 * data, so the numbering part has to be written before code that reads those lists.
 */
#include "RVDocXStyles.h"

#include <map>
#include <memory>
#include <vector>

#include "CRVData.h"
#include "Graphics.h"
#include "ImgList.h"
#include "Picture.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVDocX.h"
#include "RVDocXBody.h"
#include "RVDocXSaveFuncs.h"
#include "RVFontInfo.h"
#include "RVGrHandler.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVRTFTables.h"
#include "RVStrFuncs.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"

namespace {

// SaveOOXMLStylesToStream relies on this test when it uses the style and its template collection
// without null checks, so all the conditions have to stay together here.
bool UsesStyleTemplates(TCustomRVData* RVData) {
  TRVDataRootProperties* props = RVData->GetRootProperties();
  TRVStyle* style = RVData->GetRVStyle();
  return props && props->UseStyleTemplates && style && style->StyleTemplates();
}

TRVAnsiString StyleValProp(const char* Name, const TRVAnsiString& Value) { return RVGetOOXMLStrProp(Name, Value); }

// The name, base, next, link and flags of template N in its paragraph or character form.
TRVAnsiString StyleCommonElements(TCustomRVData* RVData, TRVStyleTemplateCollection* Templates, TRVStyleTemplate* T,
                                  Integer N, bool CharForm) {
  const TRVStyleTemplateKind kind = T->Kind();
  TRVStyleTemplate* normal = Templates->NormalStyleTemplate();
  TRVUnicodeString name = T->Name();
  // A template of both kinds is written as two styles. The character form takes a changed name,
  // such as "Quote Text" for "Quote", so that the two do not share one.
  if (CharForm && kind == rvstkParaText) name = Templates->MakeNameUnique(name + u" Text");
  TRVAnsiString s = StyleValProp("name", RVMakeOOXMLAttrStr(name));
  TRVStyleTemplate* parent = T->Parent();
  // A paragraph-only template has no character form to be based on.
  const auto charBase = [&] {
    // Character style ids are the template index with a "c" in front, so parent 3 gives "c3".
    // Without a usable parent the base is "def", the default character style that
    // SaveOOXMLStylesToStream writes.
    return !parent || parent->Kind() == rvstkPara ? TRVAnsiString("def") : "c" + std::to_string(parent->Index());
  };
  if (!CharForm) {
    if (parent) s += StyleValProp("basedOn", std::to_string(parent->Index()));
  } else if (kind == rvstkText) {
    s += StyleValProp("basedOn", charBase());
  } else {
    // For a template of both kinds, a parent that is the Normal template also counts as "def". The
    // character-only branch above makes no such exception and refers to Normal's own character
    // form if it has one.
    s += StyleValProp("basedOn", parent == normal ? TRVAnsiString("def") : charBase());
  }
  // The next style of a paragraph style is a paragraph style: a character-only one has none.
  if (!CharForm && T->Next() && T->Next()->Kind() != rvstkText)
    s += StyleValProp("next", std::to_string(T->Next()->Index()));
  // The two forms of one template point at each other: for template 5, paragraph style "5" links
  // to "c5" and character style "c5" links to "5".
  if (kind == rvstkParaText) s += StyleValProp("link", CharForm ? std::to_string(N) : "c" + std::to_string(N));
  if (T->QuickAccess()) s += "<w:qFormat/>";
  return s + RVGetExtraDocXCode(RVData, rv_docxs_StyleTemplate, T, N, -1);
}

// Gives the run properties element of template N, or an empty string when there is nothing to put
// in it. The application's extra code is appended after the reordering, so it stays last, in the
// order it was supplied.
TRVAnsiString StyleRunProps(TCustomRVData* RVData, TRVStyle* Style, TRVStyleTemplate* T, Integer N) {
  TRVAnsiString s = RVOrderOOXMLRunProps(T->TextStyle()->GetOOXMLStr(Style, T->ValidTextProperties()));
  s += RVGetExtraDocXCode(RVData, rv_docxs_StyleTemplateText, T, N, -1);
  return s.empty() ? s : "<w:rPr>" + s + "</w:rPr>";
}

// Works like StyleRunProps for the paragraph side. The tabs of the parent template are handed over
// as well, or null when the template has no parent.
TRVAnsiString StyleParaProps(TCustomRVData* RVData, TRVStyle* Style, TRVStyleTemplate* T, Integer N) {
  const TRVTabInfos* parentTabs = T->Parent() ? TRVStyleTemplate::GetTabs(T->Parent()) : nullptr;
  TRVAnsiString s =
      RVOrderOOXMLParaProps(T->ParaStyle()->GetOOXMLStr(Style, 0, parentTabs, T->ValidParaProperties()));
  s += RVGetExtraDocXCode(RVData, rv_docxs_StyleTemplatePara, T, N, -1);
  return s.empty() ? s : "<w:pPr>" + s + "</w:pPr>";
}

}  // namespace

void SaveOOXMLStylesToStream(TCustomRVData* RVData, TStream& Stream) {
  Stream.WriteString(RVOOXMLDeclaration);
  Stream.WriteString("<w:styles " + RVGetOOXMLNamespaces({"r", "w"}) + ">");
  // The defaults hold for whatever a style leaves unset. Font size is counted in half-points, so
  // 20 means 10 points, and a line value of 240 with the "auto" rule means single spacing.
  Stream.WriteString(
      "<w:docDefaults><w:pPrDefault><w:pPr><w:widowControl w:val=\"0\"/><w:spacing w:after=\"0\" w:before=\"0\" "
      "w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault><w:rPrDefault><w:rPr>" +
      RVGetOOXMLFontsProp(u"Arial") + "<w:sz w:val=\"20\"/></w:rPr></w:rPrDefault></w:docDefaults>");
  // Without templates the part still needs a default paragraph style, so a single "Normal" with id
  // "0" is written.
  if (!UsesStyleTemplates(RVData)) {
    Stream.WriteString(
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"0\"><w:name w:val=\"Normal\"/><w:qFormat/>"
        "</w:style>");
  } else {
    TRVStyle* style = RVData->GetRVStyle();
    TRVStyleTemplateCollection* templates = style->StyleTemplates();
    bool defWritten = false;
    for (Integer n = 0; n < templates->Count(); ++n) {
      TRVStyleTemplate* t = templates->GetItem(n);
      const TRVStyleTemplateKind kind = t->Kind();
      // The default character style goes out once, just before the first template that has a
      // character form, because those forms may name "def" as their base. If all templates are
      // paragraph-only, it is not written.
      if (kind != rvstkPara && !defWritten) {
        Stream.WriteString(
            "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"def\"><w:name w:val=\"Default Paragraph "
            "Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>");
        defWritten = true;
      }
      // Made once and used in both forms, so the paragraph style and its linked character style
      // carry the same run properties, and the extra code for the template's text is requested
      // once.
      const TRVAnsiString runProps = StyleRunProps(RVData, style, t, n);
      // Template 2 gives style "2" if it is paragraph-only, "c2" if it is character-only, and both
      // if it is of both kinds. The ids are collection indexes, which is what the references in
      // StyleCommonElements rely on.
      if (kind != rvstkText)
        Stream.WriteString(TRVAnsiString("<w:style w:type=\"paragraph\"") +
                           (t == templates->NormalStyleTemplate() ? " w:default=\"1\"" : "") + " w:styleId=\"" +
                           std::to_string(n) + "\">" + StyleCommonElements(RVData, templates, t, n, false) +
                           StyleParaProps(RVData, style, t, n) + runProps + "</w:style>");
      if (kind != rvstkPara)
        Stream.WriteString("<w:style w:type=\"character\" w:styleId=\"c" + std::to_string(n) + "\">" +
                           StyleCommonElements(RVData, templates, t, n, true) + runProps + "</w:style>");
    }
  }
  Stream.WriteString("</w:styles>");
}

void SaveOOXMLFontTableToStream(TCustomRVData* RVData, TStream& Stream) {
  TRVRTFTables tables;
  std::unique_ptr<TRVIntegerList> templateFonts;
  // The call fills the table and also takes a holder for template fonts. That holder is not read
  // here and is released on return.
  RVData->MakeFontTable(&tables, nullptr, templateFonts);
  Stream.WriteString(RVOOXMLDeclaration);
  Stream.WriteString("<w:fonts " + RVGetOOXMLNamespaces({"r", "w"}) + ">");
  const TRVRTFFontTable* fonts = tables.FontTable();
  // The charset is written as two hexadecimal digits, so charset 0 becomes "00".
  for (Integer i = 0; i < fonts->Count(); ++i)
    Stream.WriteString("<w:font w:name=\"" + RVMakeOOXMLAttrStr(fonts->Get(i)->FontName) +
                       "\"><w:charset w:val=\"" + RVIntToHexA(fonts->Get(i)->Charset, 2) + "\"/></w:font>");
  Stream.WriteString("</w:fonts>");
}

// ---------------------------------------------------------------------------------------------
// Numbering

namespace {

// Null when the level has no image list or has one of another class, so callers check the result
// or call HasPictureBullet first.
TCustomImageList* LevelImageList(const TRVListLevel* Level) {
  return dynamic_cast<TCustomImageList*>(Level->ImageList());
}

TGraphic* LevelGraphic(const TRVListLevel* Level) {
  TPicture* picture = Level->PictureIfAny();
  return picture ? picture->Graphic() : nullptr;
}

// Whether the level is drawn as a picture that the numbering part stores.
bool HasPictureBullet(const TRVListLevel* Level) {
  if (Level->ListType() == rvlstPicture) return LevelGraphic(Level) != nullptr;
  if (Level->ListType() == rvlstImageList) {
    TCustomImageList* list = LevelImageList(Level);
    // The index has to lie from 0 to Count - 1. A level outside that range is treated as having no
    // picture and is written as a text bullet with empty text.
    return list && Level->ImageIndex() >= 0 && Level->ImageIndex() < list->Count();
  }
  return false;
}

// An image list with a counter is written as plain decimal numbering, without its images. Types
// not named here, including pictures that could not be stored, fall to "bullet".
const char* NumberFormatOf(TRVListType Type) {
  switch (Type) {
    case rvlstDecimal:
    case rvlstImageListCounter: return "decimal";
    case rvlstLowerAlpha: return "lowerLetter";
    case rvlstUpperAlpha: return "upperLetter";
    case rvlstLowerRoman: return "lowerRoman";
    case rvlstUpperRoman: return "upperRoman";
    default: return "bullet";
  }
}

// The level text of a numbered level: its format with "%1" .. "%9" for the level numbers it may
// refer to and "???" for anything further. The format comes from a document: one that cannot be
// formatted is written as it stands.
TRVUnicodeString NumberedLevelText(const TRVListLevel* Level) {
  static const std::vector<TVarRec> args = [] {
    std::vector<TVarRec> a;
    for (Integer i = 1; i <= 9; ++i) {
      UnicodeString placeholder(1, u'%');
      placeholder += IntToStr(i);
      a.emplace_back(placeholder);
    }
    a.resize(256, TVarRec(UnicodeString(3, u'?')));
    return a;
  }();
  return Format(Level->FormatString(), args);
}

// Bullet texts are taken as they stand, while numbered formats go through NumberedLevelText.
// Picture types give an empty text, which matters when such a level has no stored picture and is
// written as an ordinary bullet.
TRVAnsiString LevelTextOf(const TRVListLevel* Level) {
  switch (Level->ListType()) {
    case rvlstBullet: return RVMakeOOXMLAttrStr(Level->FormatString());
    case rvlstUnicodeBullet: return RVMakeOOXMLAttrStr(Level->FormatStringW());
    case rvlstPicture:
    case rvlstImageList: return {};
    default: return RVMakeOOXMLAttrStr(NumberedLevelText(Level));
  }
}

const char* JustificationOf(const TRVListLevel* Level) {
  switch (Level->MarkerAlignment()) {
    case rvmaRight: return "right";
    case rvmaCenter: return "center";
    default: return "left";
  }
}

// Writes the contents of the numbering part. The three methods are to be called in the order
// declared: the abstract numberings look up picture numbers that WritePictureBullets records, and
// the schema wants pictures, abstract numberings and instances in that sequence. The document's
// style must not be null, since the methods use it unchecked. The data, stream and saving data are
// borrowed.
class TRVDocXNumberingWriter {
 public:
  TRVDocXNumberingWriter(TCustomRVData* RVData, TStream& Stream, TRVDocXSavingData* SavingData)
      : FData(RVData), FStream(Stream), FSaving(SavingData), FStyle(RVData->GetRVStyle()) {}
  void WritePictureBullets();
  void WriteAbstractNumberings();
  void WriteInstances(const TRVRTFHeadersFooters& HF);
  // The number of each list's own instance, then the number after the last instance.
  std::vector<Integer> OwnInstances;

 private:
  TCustomRVData* FData;
  TStream& FStream;
  TRVDocXSavingData* FSaving;
  TRVStyle* FStyle;
  // (list, level) -> its picture bullet's number.
  std::map<std::pair<Integer, Integer>, Integer> FBulletIds;

  TRVAnsiString StorePictureLevel(TRVListLevel* Level, Integer& Width, Integer& Height);
  TRVAnsiString LevelMarkup(TRVListInfo* List, Integer N, TRVListLevel* Level, Integer ILvl, Integer BulletId);
};

// Stores the picture of a picture level (bitmaps and icons as PNG) and gives its relationship.
TRVAnsiString TRVDocXNumberingWriter::StorePictureLevel(TRVListLevel* Level, Integer& Width, Integer& Height) {
  // The level must have passed HasPictureBullet, because the graphic is used below without a null
  // check.
  TGraphic* graphic = LevelGraphic(Level);
  TRVGraphicHandler* handler = RVGraphicHandler();
  std::unique_ptr<TGraphic> converted;
  const TRVGraphicType type = handler->GetGraphicType(graphic);
  if (type == rvgtBitmap) {
    converted.reset(handler->BitmapToPng(static_cast<TBitmap*>(graphic)));
  } else if (type == rvgtIcon) {
    // When the icon cannot be turned into a PNG directly, it is drawn to a bitmap first and that
    // is converted.
    converted.reset(handler->IconToPng(graphic));
    if (!converted) {
      std::unique_ptr<TBitmap> bitmap(handler->ToBitmap(graphic));
      if (bitmap) converted.reset(handler->BitmapToPng(bitmap.get()));
    }
  }
  // Graphics of other types, and those whose conversion gave nothing, are stored as they are. The
  // file extension is then taken from what is stored, not from the original.
  TGraphic* stored = converted ? converted.get() : graphic;
  // The size comes from the level's own graphic, whichever form is stored.
  Width = graphic->GetWidth();
  Height = graphic->GetHeight();
  // The counter lives in the saving data, not in this writer, so file names go on from the
  // pictures already counted there: after 4 comes "img5".
  ++FSaving->ImageIndex;
  const TRVAnsiString fileName =
      "img" + std::to_string(FSaving->ImageIndex) + "." + UnicodeToUTF8(handler->GetGraphicExt(stored));
  TRVStringList* images = FSaving->CurCatalog()->Images();
  images->Add(UTF8ToUnicode(fileName));
  FSaving->AddGraphic(stored, fileName);
  // The id is the position of the name just added to the current part's image list, counted from
  // 1, so the third image gets "prId3". Adding or removing entries elsewhere would break this
  // match.
  return "prId" + std::to_string(images->Count());
}

void TRVDocXNumberingWriter::WritePictureBullets() {
  // Counts the pictures written, not the levels seen, so skipped levels leave no gaps in the
  // numbers.
  Integer bulletNo = 0;
  TRVListInfos* lists = FStyle->ListStyles();
  for (Integer n = 0; n < lists->Count(); ++n) {
    TRVListLevelCollection* levels = lists->GetItem(n)->Levels();
    for (Integer l = 0; l < levels->Count(); ++l) {
      TRVListLevel* level = levels->GetItem(l);
      if (!HasPictureBullet(level)) continue;
      TRVAnsiString relId;
      Integer width = 0, height = 0;
      if (level->ListType() == rvlstPicture) {
        relId = StorePictureLevel(level, width, height);
        FSaving->HasNumPics = true;
      } else {
        TCustomImageList* list = LevelImageList(level);
        TRVAnsiString fileName;
        FSaving->AddImageListImage(list, level->ImageIndex(), fileName, relId);
        // Without a relationship there is nothing to refer to. The level gets no entry in
        // FBulletIds, and LevelMarkup later writes it as a text bullet.
        if (relId.empty()) continue;
        FSaving->HasNumPics = true;
        width = list->GetWidth();
        height = list->GetHeight();
      }
      const TRVAnsiString id = std::to_string(bulletNo);
      FStream.WriteString("<w:numPicBullet w:numPicBulletId=\"" + id + "\"><w:pict><v:shape id=\"numpic" + id +
                          "\" style=\"width:" + FStyle->GetCSSSize(FStyle->StandardPixelsToUnits(width)) +
                          ";height:" + FStyle->GetCSSSize(FStyle->StandardPixelsToUnits(height)) +
                          "\" o:bullet=\"t\"><v:imagedata r:id=\"" + relId + "\" o:title=\"numpic" + id +
                          "\"/></v:shape></w:pict></w:numPicBullet>");
      // Recorded after the picture is written, under the list and level indexes that
      // WriteAbstractNumberings searches with.
      FBulletIds[{n, l}] = bulletNo++;
    }
  }
}

// Writes one level of a list. ILvl is the level number in the file and may differ from the level's
// own index when the last level is repeated; BulletId is -1 when no picture was stored for the
// level.
TRVAnsiString TRVDocXNumberingWriter::LevelMarkup(TRVListInfo* List, Integer N, TRVListLevel* Level, Integer ILvl,
                                                  Integer BulletId) {
  const TRVAnsiString jc = TRVAnsiString("<w:lvlJc w:val=\"") + JustificationOf(Level) + "\"/>";
  TRVAnsiString s = "<w:lvl w:ilvl=\"" + std::to_string(ILvl) + "\">";
  if (BulletId >= 0) {
    s += "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"*\"/><w:lvlPicBulletId w:val=\"" +
         std::to_string(BulletId) + "\"/>" + jc;
  } else {
    // The schema's order: start, numFmt, lvlRestart, isLgl, lvlText, lvlJc.
    if (Level->HasNumbering()) s += RVGetOOXMLIntProp("start", Level->StartFrom());
    s += "<w:numFmt w:val=\"";
    s += NumberFormatOf(Level->ListType());
    s += "\"/>";
    // A restart value of 0 means that the level goes on counting whatever happens above it. When
    // the element is left out, the level starts again after a higher one, which is what the reset
    // option asks for.
    if (!Level->Options().Contains(rvloLevelReset)) s += RVGetOOXMLIntProp("lvlRestart", 0);
    if (Level->Options().Contains(rvloLegalStyleNumbering)) s += RVGetOOXMLBoolProp("isLgl", true);
    s += "<w:lvlText w:val=\"";
    s += LevelTextOf(Level);
    s += "\"/>";
    s += jc;
  }
  s += RVGetExtraDocXCode(FData, rv_docxs_ListStyle, List, N, ILvl);
  const Integer left = FStyle->GetAsTwips(Level->LeftIndent()), marker = FStyle->GetAsTwips(Level->MarkerIndent());
  // The marker's distance from the left indent is written as a positive number in one of two
  // attributes. With left 720 and marker 360 it is a hanging indent of 360; with left 720 and
  // marker 900 it is a first-line indent of 180.
  const bool hanging = marker < left;
  // The number's tab stands in w:tabs, which comes before w:ind.
  s += "<w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"" +
       std::to_string(FStyle->GetAsTwips(Level->FirstIndent() + Level->LeftIndent())) +
       "\"/></w:tabs><w:ind w:left=\"" + std::to_string(left) + "\" w:" + (hanging ? "hanging" : "firstLine") + "=\"" +
       std::to_string(hanging ? left - marker : marker - left) + "\"/></w:pPr>";
  if (Level->UsesFont()) {
    const TRVAnsiString font = RVGetOOXMLFontRunProps(Level->Font(), !UsesStyleTemplates(FData));
    if (!font.empty()) s += "<w:rPr>" + RVOrderOOXMLRunProps(font) + "</w:rPr>";
  }
  return s + "</w:lvl>";
}

void TRVDocXNumberingWriter::WriteAbstractNumberings() {
  TRVListInfos* lists = FStyle->ListStyles();
  for (Integer n = 0; n < lists->Count(); ++n) {
    TRVListInfo* list = lists->GetItem(n);
    TRVListLevelCollection* levels = list->Levels();
    const Integer count = levels->Count();
    bool numbered = false, unnumbered = false;
    // The conditional picks which of the two flags to set, so after the loop both are true only
    // for a list that mixes numbered and unnumbered levels.
    for (Integer l = 0; l < count; ++l) (levels->GetItem(l)->HasNumbering() ? numbered : unnumbered) = true;
    // One level gives "singleLevel". Several levels that are all numbered or all unnumbered give
    // "multilevel". A mixed list, or one with no levels, gives "hybridMultilevel".
    const char* type = count == 1 ? "singleLevel" : count > 0 && numbered != unnumbered ? "multilevel" : "hybridMultilevel";
    TRVAnsiString s = "<w:abstractNum w:abstractNumId=\"" + std::to_string(n) + "\">" +
                      RVGetOOXMLStrProp("multiLevelType", type) +
                      RVGetExtraDocXCode(FData, rv_docxs_ListStyle, list, n, -1);
    // Word's lists have nine levels: beyond its own, a list repeats its last level.
    const Integer written = count <= 1 ? count : 9;
    for (Integer i = 0; i < written; ++i) {
      // With three levels, file levels 0, 1 and 2 are the list's own and 3 to 8 repeat level 2.
      // The bullet is looked up by the source level, so the repeats share its picture.
      const Integer l = std::min(i, count - 1);
      const auto bullet = FBulletIds.find({n, l});
      s += LevelMarkup(list, n, levels->GetItem(l), i, bullet == FBulletIds.end() ? -1 : bullet->second);
    }
    FStream.WriteString(s + "</w:abstractNum>");
  }
}

void TRVDocXNumberingWriter::WriteInstances(const TRVRTFHeadersFooters& HF) {
  TCustomRVData* const docs[] = {HF.Header,          HF.Footer,          HF.FirstPageHeader, HF.FirstPageFooter,
                                 HF.EvenPagesHeader, HF.EvenPagesFooter, FData};
  // Numbering starts at 1 because a paragraph that refers to instance 0 is one without numbering.
  Integer numId = 1;
  const Integer listCount = FStyle->ListStyles()->Count();
  // One instance for each marker that restarts a numbered level, in the order in which the parts
  // are written (headers and footers first); the paragraphs take them in that order. The markers
  // are sorted to their lists in one pass (a pass over every marker for each list made many lists
  // quadratic).
  std::vector<std::vector<const TRVMarkerItemInfo*>> restarts(static_cast<size_t>(std::max<Integer>(listCount, 0)));
  for (TCustomRVData* doc : docs) {
    TRVMarkerList* markers = doc ? doc->GetMarkers(false) : nullptr;
    if (!markers) continue;
    for (Integer m = 0; m < markers->Count(); ++m) {
      TRVMarkerItemInfo* marker = markers->GetMarker(m);
      // The list number is checked before it is used as an index into the restart table. Markers
      // that do not restart continue an existing instance and need none of their own.
      if (marker->ListNo < 0 || marker->ListNo >= listCount || marker->Level < 0 || !marker->Reset) continue;
      TRVListLevel* level = marker->GetLevelInfo(FStyle);
      // A restart means nothing on a level without numbers, so bullets take no instance.
      if (!level || !level->HasNumbering()) continue;
      restarts[static_cast<size_t>(marker->ListNo)].push_back(marker);
    }
  }
  for (Integer n = 0; n < listCount; ++n) {
    const TRVAnsiString abstractId = "<w:abstractNumId w:val=\"" + std::to_string(n) + "\"/>";
    // Suppose list 0 has two restarting markers and list 1 has none. List 0 gets instance 1 and
    // its restarts 2 and 3, list 1 gets instance 4, and OwnInstances ends as 1, 4, 5.
    OwnInstances.push_back(numId);
    FStream.WriteString("<w:num w:numId=\"" + std::to_string(numId++) + "\">" + abstractId + "</w:num>");
    // A restart uses the same abstract definition as its list and overrides the start number on
    // the marker's level alone.
    for (const TRVMarkerItemInfo* marker : restarts[static_cast<size_t>(n)])
      FStream.WriteString("<w:num w:numId=\"" + std::to_string(numId++) + "\">" + abstractId +
                          "<w:lvlOverride w:ilvl=\"" + std::to_string(marker->Level) +
                          "\"><w:startOverride w:val=\"" + std::to_string(marker->StartFrom) +
                          "\"/></w:lvlOverride></w:num>");
  }
  // The closing number gives the last list an upper bound like the others. It also keeps
  // OwnInstances from being empty when there are no lists.
  OwnInstances.push_back(numId);
}

}  // namespace

// Writes the whole numbering part and leaves the instance numbers in SavingData. Without a style
// or saving data it returns before writing anything, and the offset lists stay as they were.
void SaveOOXMLListTable(TCustomRVData* RVData, TStream& Stream, TRVDocXSavingData* SavingData,
                        const TRVRTFHeadersFooters& HeadersFooters) {
  TRVStyle* style = RVData->GetRVStyle();
  if (!style || !SavingData) return;
  // Has to be in place before the pictures are stored, since their relationship ids are counted in
  // the catalog of the current part.
  TRVDocXPartScope scope(SavingData, rvdocxpNumbering, SavingData->CurInTextBox);
  Stream.WriteString(RVOOXMLDeclaration);
  Stream.WriteString("<w:numbering " + RVGetOOXMLNamespaces({"ve", "o", "r", "m", "v", "wp", "w10", "w", "wne"}) +
                     ">");
  TRVDocXNumberingWriter writer(RVData, Stream, SavingData);
  writer.WritePictureBullets();
  writer.WriteAbstractNumberings();
  writer.WriteInstances(HeadersFooters);
  Stream.WriteString("</w:numbering>");
  // Each list's entry becomes the number of its own instance; restarting paragraphs count on
  // from there in List1 up to the next list's own instance, which List2 (a copy, with the number
  // after the last instance at the end) bounds. The instances are numbered as written rather than
  // from the counts on entry, so a count that differs from the markers found cannot shift the
  // numbers of the lists after it.
  auto& offsets = SavingData->ListOverrideOffsetsList1;
  if (!offsets) offsets = std::make_unique<TRVIntegerList>();
  // Entries from an earlier run are dropped, so the index in this list equals the list style's
  // index.
  offsets->Clear();
  // The condition leaves out the closing number. With OwnInstances of 1, 4, 5, this list receives
  // 1 and 4.
  for (size_t n = 0; n + 1 < writer.OwnInstances.size(); ++n) offsets->Add(writer.OwnInstances[n]);
  if (!SavingData->ListOverrideOffsetsList2) SavingData->ListOverrideOffsetsList2 = std::make_unique<TRVIntegerList>();
  SavingData->ListOverrideOffsetsList2->Assign(*offsets);
  // The second list becomes 1, 4, 5, so the restarts of list n lie above its own entry and below
  // entry n + 1: 2 and 3 for list 0, none for list 1.
  SavingData->ListOverrideOffsetsList2->Add(writer.OwnInstances.back());
}
