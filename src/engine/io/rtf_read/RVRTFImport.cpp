/*
 * Turns the events of an RTF reader into items, paragraph styles and text styles of a rich-text
 * document. Read hooks up the reader in InitReader, lets it parse the stream and tidies up in
 * DoneReader. In between, a text event passes through HandleRun, which picks a paragraph style,
 * then a text style that depends on it, and hands the finished item to InsertItem. CurrentRVData
 * says where items go at the moment (main text, header or footer, nested data), and InsertPoint is
 * the place of the next main-text item. Styles are a fixed number, the closest existing style, or
 * an equal one that is added when missing, with answers cached by a byte key. The code at the end
 * installs the two entry points during static initialization.
 */
#include "RVRTFImport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "CRVData.h"
#include "CRVFData.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVMarker.h"
#include "RVSimilarity.h"
#include "RVStrFuncs.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "RVTabItem.h"
#include "RVUni.h"
#include "SysUtils.h"

namespace {

// Thrown out of a text handler when the target refused the first item; the reader turns it into
// rtf_ec_Aborted.
struct TRVRTFImportRefused {};

// A font size within what a text style can hold (half points).
Integer RVRTFImportClampSize(Integer SizeDouble) {
  // Sizes are in half points, so 24 stands for 12 pt and the upper limit 3276 for 1638 pt. The
  // lower limit of 1 also keeps RVRTFImportVShift from dividing by zero, since its callers pass a
  // clamped size.
  if (SizeDouble < 1) return 1;
  return SizeDouble > 3276 ? 3276 : SizeDouble;
}

// The same clamp is used when a style is filled and when styles are compared. If the two differed,
// a scale of 700 would be stored as 600 and the exact search would miss the style made for it.
Integer RVRTFImportClampScale(Integer Scale) {
  if (Scale < 1) return 1;
  return Scale > 600 ? 600 : Scale;
}

// round(Shift x 100 / Size): the vertical shift as a percentage of the font size, halves to even.
Integer RVRTFImportVShift(Integer ShiftHalfPoints, Integer SizeDouble) {
  // A raise of 6 on a size of 24 gives 25. A shift of -3 on 24 is -12.5, which the default
  // rounding mode takes to -12.
  return static_cast<Integer>(std::nearbyint(static_cast<double>(ShiftHalfPoints) * 100.0 / SizeDouble));
}

// A style number of the options, within the sheet: one beyond it would leave items without a style.
Integer RVRTFImportWithin(Integer No, Integer Count) { return No < Count ? No : 0; }

// Lets the closest-style search tell raised, lowered and unshifted text apart before it looks at
// the distance.
Integer RVRTFImportSign(Integer v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// AssignTextStyleFromRTF and FindExactTextStyle both take the protection of a protected run from
// here, so a style made for such a run compares equal to the next one.
TRVProtectOptions RVRTFImportProtectedSet() {
  TRVProtectOptions r;
  r.Include(rvprStyleProtect).Include(rvprModifyProtect).Include(rvprDeleteProtect).Include(rvprDoNotAutoSwitch)
      .Include(rvprSticking);
  return r;
}

// The question goes to the absolute root, so a table cell gets the answer of the document around
// it. A root without properties counts as not using templates.
bool RVRTFImportUsesTemplates(TCustomRVData* RVData) {
  TRVDataRootProperties* props = RVData->GetAbsoluteRootData()->GetRootProperties();
  return props && props->UseStyleTemplates;
}

// The hashes by which the searches for an equal text or paragraph style pick the styles worth
// comparing. A search for an equal text style with style templates (the sheet's, which compares
// the templates too) buckets by the templates as well; without them (FindExact) it does not. A
// read searches one way only, so each collection is indexed by one of the two.
size_t RVRTFImportTextHash(TCollectionItem* Item) { return static_cast<TCustomRVFontInfo*>(Item)->EqualityHash(); }
size_t RVRTFImportTemplateTextHash(TCollectionItem* Item) {
  return static_cast<TFontInfo*>(Item)->TemplateEqualityHash();
}
size_t RVRTFImportParaHash(TCollectionItem* Item) { return static_cast<TCustomRVParaInfo*>(Item)->EqualityHash(); }

// A style of the sheet as Fill makes it. With style templates the sheet's own search compares
// every property of a scratch style and appends a copy when none is equal; without them
// FindExact compares what the file can describe and a new style is appended and filled when it
// finds none. Every style added is reported to Doc.
template <class TInfos, class TFill, class TFindInSheet, class TFindExact>
Integer RVRTFImportFindOrAddStyle(TCustomRVData* Doc, TInfos* Styles, TClass StyleClass, TRVStyle* Sheet,
                                  bool UseTemplates, TFill Fill, TFindInSheet FindInSheet, TFindExact FindExact) {
  if (UseTemplates) {
    TInfos scratch(StyleClass, Sheet);
    auto* tmp = scratch.Add();
    Fill(tmp);
    // The search returns just a number, so growth of the collection is how an added style is
    // recognised and reported.
    const Integer before = Styles->Count();
    const Integer no = FindInSheet(tmp);
    if (Styles->Count() > before) Doc->AfterAddStyle((*Styles)[no]);
    return no;
  }
  const Integer no = FindExact();
  if (no >= 0) return no;
  // The style is appended first and filled in place. The number returned below is the last one,
  // which is this style as long as AfterAddStyle appends none itself.
  auto* added = Styles->Add();
  Fill(added);
  Doc->AfterAddStyle(added);
  return Styles->Count() - 1;
}

}  // namespace

namespace {

// The reader of the class the properties ask for; a plain reader when that class is missing or
// is no reader.
std::unique_ptr<TRVRTFReader> RVRTFImportCreateReader(TRVRTFReaderProperties& Props) {
  if (TClass cls = Props.GetRVRTFReaderClass()) {
    std::unique_ptr<TObject> obj(cls->Create(nullptr));
    if (auto* reader = dynamic_cast<TRVRTFReader*>(obj.get())) {
      // The object is tested as a reader before obj lets go of it, so an object of another class
      // is still destroyed by obj and the plain reader below is used instead.
      obj.release();
      return std::unique_ptr<TRVRTFReader>(reader);
    }
  }
  return std::make_unique<TRVRTFReader>();
}

[[noreturn]] void RVRTFImportRaise(const UnicodeString& Message) { throw EVazeVedaError(Message); }

}  // namespace

// Reader is a reference to what FReaderOwner holds, so the class must declare FReaderOwner first:
// members are initialised in the order of their declaration. No callback is set yet; InitReader
// does that at the start of Read.
TRVRTFImport::TRVRTFImport(TRVRTFReaderProperties& AProps, TCustomRVData* ARVData, bool AEditFlag, bool AInsertFlag,
                           Integer AInsertPoint)
    : Props(AProps), RVData(ARVData), CurrentRVData(ARVData), FRVStyle(ARVData->GetRVStyle()),
      FReaderOwner(RVRTFImportCreateReader(AProps)), Reader(*FReaderOwner), EditFlag(AEditFlag),
      InsertFlag(AInsertFlag), InsertPoint(AInsertPoint) {}


// Runs one import. Besides the return code, results come back through Props: Index is the place of
// the first main-text item and stays -1 if none was recorded, NonFirstItemsAdded counts those
// after it, and FailedBecauseOfProtect marks a refusal. A refusal is answered with rtf_ec_Aborted,
// while other exceptions pass on to the caller after the cleanup.
TRVRTFErrorCode TRVRTFImport::Read(TStream& AStream) {
  Props.Index = -1;
  Props.EditFlag = EditFlag;
  Props.InsertFlag = InsertFlag;
  Props.RTFReader = &Reader;
  TRVRTFErrorCode ec = rtf_ec_OK;
  // The markers of the document (its tables' cells included) are counted once the read is over.
  TRVNumberingHold markers(*RVData);
  try {
    InitReader();
    ec = Reader.ReadFromStream(AStream);
    // Nested data still open when the input ends is closed here. This is skipped after a refusal,
    // because nothing more may go into the target then.
    if (Reader.InputEnded() && !Props.FailedBecauseOfProtect) EndOpenSubData();
  } catch (const TRVRTFImportRefused&) {
    // The target refused a table ended here as its first item.
  } catch (...) {
    // Props is only referenced here while the reader belongs to this object, so the pointer to it
    // has to be cleared on this path as well.
    DoneReader();
    Props.RTFReader = nullptr;
    throw;
  }
  DoneReader();
  Props.RTFReader = nullptr;
  // However the refused item was delivered, the read ends the same way.
  if (Props.FailedBecauseOfProtect) ec = rtf_ec_Aborted;
  return ec;
}

// Prepares the reader and the state for one read, and the order matters. The sheet comes first
// because units, tab handling and templates are taken from it, and headers and footers are checked
// and emptied before the first event can arrive. A missing sheet throws before a callback is set.
void TRVRTFImport::InitReader() {
  // 1. The style sheet and what the reader takes from the options.
  FRVStyle = RVData->GetRVStyle();
  if (!FRVStyle) throw Exception(u"The document has no style sheet");
  Reader.ProcessFinalPar = EditFlag;
  Reader.SkipHiddenText = Props.SkipHiddenText();
  Reader.PixelsPerInch = FRVStyle->UnitsPixelsPerInch();
  Reader.ConvertHighlight = static_cast<TRVRTFHighlightConvert>(Props.ConvertHighlight());
  Reader.BasePath = Props.BasePath;
  Reader.ExtractMetafileBitmaps = Props.ExtractMetafileBitmaps();
  TRVDataRootProperties* rootProps = RVData->GetAbsoluteRootData()->GetRootProperties();
  const bool useTemplates = rootProps && rootProps->UseStyleTemplates;
  // The fallback has no effect on the template setup below: without root properties useTemplates
  // is false, and no template map is made.
  FInsertMode = rootProps ? rootProps->StyleTemplateInsertMode : rvstimUseTargetFormatting;

  // 2. Lists: markers and list styles are made only where styles may be added.
  HFType = rtf_hf_MainText;
  ResetListState();
  FListTableMap97 = nullptr;
  if (Props.ParaStyleMode() == rvrsAddIfNeeded)
    Reader.OnUpdateMarker = [this](TRVRTFReader*) { ReaderUpdateMarker(); };
  else
    Reader.OnUpdateMarker = nullptr;

  // 3. The file's style sheet becomes style templates only when every style may be added.
  FStyleTemplateMap.reset();
  FStyleTemplateToTemplateMap.reset();
  FRTFStyleTemplates.reset();
  FRTFParaStyleTemplate = FParaStyleTemplate = nullptr;
  FStyleSheetRead = false;
  FStylesInUse = false;
  // The cache keys hold addresses of sheets and templates, and such an address may be used again
  // for another object later, so nothing may be carried over from an earlier read.
  ClearStyleCaches();
  if (useTemplates && Props.TextStyleMode() == rvrsAddIfNeeded && Props.ParaStyleMode() == rvrsAddIfNeeded &&
      FInsertMode != rvstimIgnoreSourceStyleTemplates) {
    // That this map exists is the sign that the file's templates take part; InitNewTextStyle and
    // InitNewParaStyle test it. FStyleTemplateToTemplateMap stays null here, and once it is set
    // those methods treat the read as an insertion.
    FStyleTemplateMap = std::make_unique<TRVIntegerList>();
    Reader.OnStyleSheet = [this](TRVRTFReader*) { ReaderStyleSheet(); };
  }

  // 4, 5. Notes, sequences, page fields and pictures; text always.
  if (!Props.IgnoreNotes())
    Reader.OnNote = [this](TRVRTFReader*, TRVRTFNoteEventType What, TRVRTFPosition Position) {
      ReaderNote(What, Position);
    };
  else
    Reader.OnNote = nullptr;
  if (!Props.IgnoreSequences())
    Reader.OnNewSeq = [this](TRVRTFReader*, TRVRTFPosition Position, const UnicodeString& SeqName,
                             TRVRTFSeqType NumberingType, bool Reset, Integer StartFrom) {
      ReaderNewSeq(Position, SeqName, NumberingType, Reset, StartFrom);
    };
  else
    Reader.OnNewSeq = nullptr;
  if (!Props.IgnoreFields()) {
    // Page number and page count share one handler; its last argument is false for the number and
    // true for the count.
    Reader.OnNewPageNumber = [this](TRVRTFReader*, TRVRTFPosition Position, TRVRTFPageNumberType Type) {
      ReaderNewPageField(Position, Type, false);
    };
    Reader.OnNewPageCount = [this](TRVRTFReader*, TRVRTFPosition Position, TRVRTFPageNumberType Type) {
      ReaderNewPageField(Position, Type, true);
    };
  } else {
    Reader.OnNewPageNumber = nullptr;
    Reader.OnNewPageCount = nullptr;
  }
  if (!Props.IgnorePictures()) {
    Reader.OnNewPicture = [this](TRVRTFReader*, TRVRTFPicture* RTFPicture, TGraphic* Graphic,
                                 TRVRTFPosition Position, const UnicodeString& FileName, bool& Inserted) {
      ReaderNewPicture(RTFPicture, Graphic, Position, FileName, Inserted);
    };
    Reader.OnImportPicture = [this](TRVRTFReader*, const UnicodeString& Location, TGraphic*& Graphic,
                                    bool& Invalid) { ReaderImportPicture(Location, Graphic, Invalid); };
  } else {
    Reader.OnNewPicture = nullptr;
    Reader.OnImportPicture = nullptr;
  }
  Reader.OnNewText = [this](TRVRTFReader*, const TRVAnsiString& Text, TRVRTFPosition Position) {
    ReaderNewText(Text, Position);
  };
  Reader.OnNewUnicodeText = [this](TRVRTFReader*, const UnicodeString& Text, TRVRTFPosition Position) {
    ReaderNewUnicodeText(Text, Position);
  };

  // 6. Progress only for a root that listens.
  TRVDataRootEvents* events = RVData->GetAbsoluteRootData()->GetRootEvents();
  if (events && events->IsOnProgressAssigned())
    Reader.OnProgress = [this](TRVRTFReader*, TRVRTFProgressStage Stage, Byte PercentDone) {
      ReaderProgress(Stage, PercentDone);
    };
  else
    Reader.OnProgress = nullptr;

  // 7. Keywords, code page, page breaks, tabs, the end of parsing (tables: their own import).
  // Only a descendant of the properties can translate keywords (theirs do nothing): without one
  // the reader is spared a call for every keyword.
  if (typeid(Props) != typeid(TRVRTFReaderProperties))
    Reader.OnTranslateKeyword = [this](TRVRTFReader* Sender, const TRVAnsiString& Keyword, Integer Param,
                                       bool fParam, TRVAnsiString& Text, bool& DoDefault) {
      Props.TranslateKeyword(Sender, Keyword, Param, fParam, Text, DoDefault);
    };
  else
    Reader.OnTranslateKeyword = nullptr;
  Reader.DefCodePage = RVData->GetDefaultCodePage();
  // A page break is no item of its own. It is remembered together with the data it was met in, and
  // InsertItem puts it on the next item of that same data, so a break met in a cell does not move
  // to text outside it.
  Reader.OnRequiredPageBreak = [this](TRVRTFReader*) {
    PageBreak = true;
    PageBreakRVData = CurrentRVData;
  };
  // With SpacesInTab at 0 a tab becomes an item of its own, so the reader has to deliver it as a
  // separate run. HandleRun counts on this when it compares the whole text with a single tab.
  Reader.TabAsSeparateChar = FRVStyle->SpacesInTab() == 0;
  Reader.OnEndParsing = [this](TRVRTFReader*) { ReaderEndParsing(); };
  if (!Props.IgnoreTables())
    Reader.OnTable = [this](TRVRTFReader*, TRVRTFTableEventKind WhatHappens, bool& Processed) {
      ReaderTable(WhatHappens, Processed);
    };

  // 8. The state of the read.
  CurrentRow = CurrentCol = -1;
  PageBreak = false;
  PageBreakRVData = nullptr;
  Props.NonFirstItemsAdded = 0;
  // Stays true until InsertItem finds its item in the main text; up to then items go through
  // InsertFirstRVFItem, which may refuse or absorb them.
  FirstTime = true;
  Props.FailedBecauseOfProtect = false;
  Props.FullReformat = false;
  CurrentRVData = RVData;
  FDataBeforeHF = nullptr;
  // -1 means that FindOrAddSimpleParaStyle has not yet looked up its plain style, the one aligned
  // left without an indent.
  FEmptyPara = -1;
  // Both distances stay at -1 unless ReaderHeaderFooter meets a header or footer of the plain kind
  // that the document can take.
  Props.HeaderYMM = -1;
  Props.FooterYMM = -1;

  // 9. A read that is not an insertion into an editor replaces the headers and footers, which
  // must agree with the main document on style templates (their content arrives through the
  // header and footer import, which hooks OnHeaderFooter).
  Reader.OnHeaderFooter = nullptr;
  if (!EditFlag) {
    bool anyHF = false;
    for (TRVRTFHeaderFooterType hf : {rtf_hf_Header, rtf_hf_Footer, rtf_hf_HeaderL, rtf_hf_FooterL, rtf_hf_HeaderF,
                                      rtf_hf_FooterF}) {
      TCustomRVData* hfData = TRVRTFReaderProperties::GetHFRVData(RVData, hf);
      if (!hfData) continue;
      // The check throws on a mismatch, so it comes before the clearing and the data that fails it
      // keeps its content. After the loop the existing headers and footers are empty, including
      // those for which the file has nothing.
      CheckHeaderFooterTemplates(hfData);
      hfData->Clear();
      anyHF = true;
    }
    if (anyHF)
      Reader.OnHeaderFooter = [this](TRVRTFReader*, TRVRTFHeaderFooterType AHFType, bool Starting, bool& Supported) {
        ReaderHeaderFooter(AHFType, Starting, Supported);
      };
  }

  // 10. Bookmarks.
  FPendingBookmark.clear();
  if (!Props.IgnoreBookmarks())
    Reader.OnBookmarkStart = [this](TRVRTFReader*, const UnicodeString& Name) { ReaderBookmarkStart(Name); };
  else
    Reader.OnBookmarkStart = nullptr;
}

// Throws unless the header or footer agrees with the main document. Both must use style templates
// or both must not, and if they do, they must share the collection and the insert mode. A single
// mapping from the file's styles to templates serves the whole read, which works only with one
// collection.
void TRVRTFImport::CheckHeaderFooterTemplates(TCustomRVData* HFData) {
  static const UnicodeString kMismatch =
      u"Headers/footers and main document have mismatched values of UseStyleTemplates and/or "
      u"StyleTemplateInsertMode";
  TRVDataRootProperties* rootProps = RVData->GetAbsoluteRootData()->GetRootProperties();
  TRVDataRootProperties* hfProps = HFData->GetAbsoluteRootData()->GetRootProperties();
  const bool rootTemplates = rootProps && rootProps->UseStyleTemplates;
  const bool hfTemplates = hfProps && hfProps->UseStyleTemplates;
  if (rootTemplates) {
    TRVStyle* hfStyle = HFData->GetRVStyle();
    // The collections are compared by address, not by content, so an equal copy is refused as
    // well.
    if (!hfStyle || hfStyle->StyleTemplates() != FRVStyle->StyleTemplates())
      RVRTFImportRaise(u"Headers/footers must use StyleTemplates of the main document");
    if (!hfProps || hfProps->StyleTemplateInsertMode != rootProps->StyleTemplateInsertMode)
      RVRTFImportRaise(kMismatch);
  }
  if (hfTemplates != rootTemplates) RVRTFImportRaise(kMismatch);
}

// Moves the target of items into a header or footer when its group starts and back when it ends.
// Supported becomes true only for a start whose data exists. After a start without data HFType is
// still the main text, so the matching end has nothing to close or restore.
void TRVRTFImport::ReaderHeaderFooter(TRVRTFHeaderFooterType AHFType, bool Starting, bool& Supported) {
  Supported = false;
  if (Starting) {
    if (TCustomRVData* hf = TRVRTFReaderProperties::GetHFRVData(RVData, AHFType)) {
      FDataBeforeHF = CurrentRVData;
      CurrentRVData = hf;
      // Emptied at each start, so if a file gives the same kind of header twice, the later one
      // stays.
      hf->Clear();
      FHFNumbering.emplace(*hf);
      Supported = true;
      HFType = AHFType;
      // The number of nested data already open around the group. Its end closes down to this
      // depth, so tables opened inside the group are finished and those of the main text around it
      // stay open.
      FHFSubDataDepth = SubDataList.size();
      // Distances from the page edge in millimetres (twips x 127 / 7200).
      const TRVRTFSectionProperties& sect = Reader.RTFState().SectProps();
      // For example, 720 twips, half an inch, are 12.7 mm and give 13. Only the plain header and
      // footer kinds set these distances, not those for left or first pages.
      if (AHFType == rtf_hf_Header) Props.HeaderYMM = static_cast<Integer>(std::lround(sect.HeaderYTw * 127.0 / 7200));
      if (AHFType == rtf_hf_Footer) Props.FooterYMM = static_cast<Integer>(std::lround(sect.FooterYTw * 127.0 / 7200));
    }
  } else if (HFType != rtf_hf_MainText) {
    // Comes first, while the header or footer is still the current target: its open tables have to
    // be finished before its items are joined and the main text takes over.
    EndTablesDownTo(FHFSubDataDepth);
    // Only the header's own items are joined: the main text's indices (the insertion point
    // among them) must stay as they are.
    if (TCustomRVData* hf = TRVRTFReaderProperties::GetHFRVData(RVData, HFType)) hf->MassSimpleConcateAll();
    FHFNumbering.reset();
    // The main text goes on where it stood, in the cell of a table left open around the group.
    CurrentRVData = FDataBeforeHF ? FDataBeforeHF : RVData;
    FDataBeforeHF = nullptr;
    HFType = rtf_hf_MainText;
  }
  // There is one list map for each part of the document, chosen by HFType, so this line must come
  // after HFType has changed.
  FListTableMap97 = ListTableMaps97[HFType].get();
  // The sheet of the header or footer, or the main text's (a cell of a table being read has none
  // of its own yet).
  TCustomRVData* styleData = HFType == rtf_hf_MainText ? RVData : CurrentRVData;
  // The sheet can change in the middle of a read, which is why both cache keys contain its
  // address: style 5 of one sheet is not style 5 of another.
  FRVStyle = styleData->GetRVStyle();
}

// Runs after success and after failure, so it has to cope with a read that stopped early, even
// inside InitReader. The last marker is finished before the list state is reset. The template
// pointers are set to null before the templates read from the file are freed, because
// FRTFParaStyleTemplate can point into them.
void TRVRTFImport::DoneReader() {
  FinishLastMarker();
  ResetListState();
  // A header or footer that the input's end left open.
  FHFNumbering.reset();
  FStyleTemplateMap.reset();
  FRTFParaStyleTemplate = FParaStyleTemplate = nullptr;
  FRTFStyleTemplates.reset();
  FStyleTemplateToTemplateMap.reset();
}

void TRVRTFImport::ReaderProgress(TRVRTFProgressStage Stage, Byte PercentDone) {
  TRVDataRootEvents* events = RVData->GetAbsoluteRootData()->GetRootEvents();
  if (!events) return;
  // A stage that is neither the start nor the end is reported as running.
  TRVProgressStage stage = rvpstgRunning;
  if (Stage == rvprtfprStarting) stage = rvpstgStarting;
  if (Stage == rvprtfprEnding) stage = rvpstgEnding;
  events->DoProgress(rvloRTFRead, stage, PercentDone);
}

// Only a plain load takes over settings of the whole document. EditFlag stands for insertion into
// an editor, and InsertFlag is set when insertion was asked for or the target was not an empty
// root. In both cases the target keeps its own page setup and footnote numbering.
void TRVRTFImport::ReaderEndParsing() {
  if (EditFlag || InsertFlag) return;
  if (Props.ReadDocParameters()) {
    if (TRVDocParameters* dp = RVData->GetAbsoluteRootData()->GetDocParameters(true)) {
      const TRVRTFDocProperties& doc = Reader.DocProps();
      dp->SetPageWidth(dp->FromTwips(doc.PaperWidthTw));
      dp->SetPageHeight(dp->FromTwips(doc.PaperHeightTw));
      dp->SetLeftMargin(dp->FromTwips(doc.LeftMarginTw));
      dp->SetRightMargin(dp->FromTwips(doc.RightMarginTw));
      dp->SetTopMargin(dp->FromTwips(doc.TopMarginTw));
      dp->SetBottomMargin(dp->FromTwips(doc.BottomMarginTw));
      dp->SetZoomPercent(doc.ViewScale);
      dp->SetFacingPages(doc.FacingPages);
      switch (doc.ZoomKind) {
        case rtf_zk_None: dp->SetZoomMode(rvzmCustom); break;
        case rtf_zk_FullPage: dp->SetZoomMode(rvzmFullPage); break;
        case rtf_zk_BestFit: dp->SetZoomMode(rvzmPageWidth); break;
      }
      dp->SetMirrorMargins(doc.MirrorMargins);
      dp->SetAuthor(doc.Author);
      dp->SetTitle(doc.Title);
      dp->SetComments(doc.Comments);
      dp->SetOrientation(doc.Landscape ? poLandscape : poPortrait);
      const TRVRTFSectionProperties& sect = Reader.RTFState().SectProps();
      // A distance of zero or less counts as not given and leaves the document's own value. The
      // section properties are taken as they stand when parsing ends.
      if (sect.FooterYTw > 0) dp->SetFooterY(dp->FromTwips(sect.FooterYTw));
      if (sect.HeaderYTw > 0) dp->SetHeaderY(dp->FromTwips(sect.HeaderYTw));
      dp->SetTitlePage(sect.HasTitlePage);
    }
  }
  // Depends on the notes option alone, so it is set even when the document parameters are not
  // read.
  if (!Props.IgnoreNotes()) FRVStyle->SetFootnotePageReset(Reader.DocProps().FootnotePageRestart);
}

// ---------------------------------------------------------------------------------------------
// Text runs

void TRVRTFImport::ReaderNewText(const TRVAnsiString& Text, TRVRTFPosition Position) {
  // A paragraph that only carries a page break gives no empty paragraph of its own.
  if (Text.empty() && Position == rtf_ts_NewPara && Reader.RTFState().ParaProps().PageBreakPara) return;
  // The paragraph end that closes a cell after a full-width item is the item's own; after a
  // nested table, only when the reader saw the mark after the table's last row (other writers
  // always give it; ours gives it to a table that ends its cell, and a paragraph after one is
  // the cell's own).
  if (Text.empty() && Reader.EndingCell() && CurrentRVData != RVData && CurrentRVData->ItemCount() > 0) {
    const TCustomRVItemInfo* last = CurrentRVData->GetItem(CurrentRVData->ItemCount() - 1);
    // Suppose the empty run would close a cell whose last item is full-width. If that item is no
    // table, the run is dropped. If it is a table, the run is dropped only for the very table kept
    // in MarkedNestedTable; after another table it becomes an empty paragraph.
    if (last->GetBoolValue(rvbpFullWidth) && (last->StyleNo != -60 /* a table */ || last == MarkedNestedTable)) return;
  }
  HandleRun(&Text, nullptr, Position);
}

// The filters for empty paragraph ends are in ReaderNewText; a Unicode run goes straight on.
void TRVRTFImport::ReaderNewUnicodeText(const UnicodeString& Text, TRVRTFPosition Position) {
  HandleRun(nullptr, &Text, Position);
}

// One of AnsiText and UnicodeText is null and the other is not; CreateTextItem uses AnsiText
// without a test when UnicodeText is null. The paragraph style has to be found before the text
// style: the search leaves the paragraph's templates in FRTFParaStyleTemplate and
// FParaStyleTemplate, and the paragraph's direction decides which direction the run needs.
void TRVRTFImport::HandleRun(const TRVAnsiString* AnsiText, const UnicodeString* UnicodeText,
                             TRVRTFPosition Position) {
  if (Props.SkipHiddenText() && Reader.RTFState().CharProps().Hidden) return;
  // Changed before the paragraph style is looked up, so the line gets the style of its own
  // paragraph properties and not the number of the item before it.
  if (Props.LineBreaksAsParagraphs() && Position == rtf_ts_NewLine) Position = rtf_ts_NewPara;
  const Integer paraNo = ParaNoForPosition(Position);
  const Integer styleNo = FindOrAddTextStyle(paraNo);
  const bool singleTab = UnicodeText ? *UnicodeText == u"\t" : (AnsiText && *AnsiText == "\t");
  TRVUnicodeString text;
  std::unique_ptr<TCustomRVItemInfo> item;
  if (FRVStyle->SpacesInTab() == 0 && singleTab) {
    auto tab = std::make_unique<TRVTabItemInfo>(CurrentRVData);
    // The text style goes into FTextStyleNo because the StyleNo of an item that is no text names
    // its kind, as -60 does for a table. The text passed to InsertItem stays empty for a tab.
    tab->FTextStyleNo = styleNo;
    tab->ParaNo = paraNo;
    item = std::move(tab);
  } else {
    item = CreateTextItem(AnsiText, UnicodeText, paraNo, styleNo, text);
  }
  InsertItem(text, std::move(item), Position);
}

// Only a new paragraph looks up a style. A run that goes on with a paragraph or starts a new line
// takes the number of the item before it, so the items of a paragraph agree. In the main text that
// is the item at InsertPoint - 1, for example item 3 for insertion point 4; elsewhere it is the
// last item, since items are appended there. With nothing before it the answer is 0.
Integer TRVRTFImport::ParaNoForPosition(TRVRTFPosition Position) {
  FStylesInUse = true;
  if (Position == rtf_ts_NewPara) return FindOrAddParaStyle();
  if (CurrentRVData == RVData)
    return InsertPoint > 0 && InsertPoint <= RVData->ItemCount() ? RVData->GetItemPara(InsertPoint - 1) : 0;
  const Integer n = CurrentRVData->ItemCount();
  return n > 0 ? CurrentRVData->GetItemPara(n - 1) : 0;
}

std::unique_ptr<TCustomRVItemInfo> TRVRTFImport::CreateTextItem(const TRVAnsiString* AnsiText,
                                                                const UnicodeString* UnicodeText, Integer ParaNo,
                                                                Integer StyleNo, TRVUnicodeString& ItemText) {
  // Created with style 0 for now. The final number is set at the end, because the hyperlink and
  // merge field handlers may still change it.
  std::unique_ptr<TCustomRVItemInfo> item = RVCreateItemByStyleNo(0, CurrentRVData);
  item->BeforeLoading(rvlfRTF);
  if (UnicodeText) {
    ItemText = *UnicodeText;
  } else {
    ItemText = RVAnsiToUnicode(Reader.GetTextCodePage(), *AnsiText);
  }
  // Most runs hold no tab; they need no second copy.
  if (ItemText.find(u'\t') != TRVUnicodeString::npos) ItemText = CurrentRVData->ReplaceTabs(ItemText);
  TRVTag tag;
  TRVUnicodeString hint;
  TRVDataRootEvents* events = CurrentRVData->GetAbsoluteRootData()->GetRootEvents();
  UnicodeString target, extras, screenTip;
  if (GetHyperlinkInfo(target, extras, screenTip)) {
    // The handler starts from the run's own style and may answer another one; a negative answer
    // leaves the run's style in place.
    Integer linkStyle = StyleNo;
    if (events) events->ReadHyperlink(CurrentRVData, target, extras, rvlfRTF, linkStyle, tag, ItemText);
    if (linkStyle >= 0) StyleNo = linkStyle;
    hint = screenTip;
  }
  UnicodeString fieldName;
  TRVDataRootEvents* rootEvents = RVData->GetAbsoluteRootData()->GetRootEvents();
  if (rootEvents && rootEvents->IsOnReadMergeFieldAssigned() && GetMergeFieldName(fieldName) && !fieldName.empty()) {
    // StyleNo may already be the hyperlink handler's choice here, so a merge field inside a link
    // starts from the style of the link.
    Integer fieldStyle = StyleNo;
    if (events) events->ReadMergeField(CurrentRVData, fieldName, UnicodeString(), rvlfRTF, fieldStyle, tag, ItemText);
    if (fieldStyle >= 0) StyleNo = fieldStyle;
  }
  // A handler may answer a style beyond the sheet; such an item would have no style.
  if (StyleNo >= FRVStyle->TextStyles()->Count()) StyleNo = 0;
  item->StyleNo = StyleNo;
  item->ParaNo = ParaNo;
  item->SetTag(tag);
  if (!hint.empty()) item->SetHint(hint);
  return item;
}

// First settles how the item begins, then puts it into nested data, in as the first main-text
// item, or in as a later one. It owns Item until the target has taken it. raw may be used after
// that only where the target is known to hold the object, which the first-item path has to check.
void TRVRTFImport::InsertItem(TRVUnicodeString& Text, std::unique_ptr<TCustomRVItemInfo> Item,
                              TRVRTFPosition Position) {
  TCustomRVItemInfo* raw = Item.get();
  // A paragraph that begins a page (\pagebb, as other programs write a page break) starts with a
  // page break, as after \page; in the main text only: a row of a table keeps it as its own.
  if (Position == rtf_ts_NewPara && Props.AllowNewPara && CurrentRVData == RVData &&
      Reader.RTFState().ParaProps().PageBreakBefore) {
    PageBreak = true;
    PageBreakRVData = CurrentRVData;
  }
  // rvioSameAsPrev goes on with the paragraph, rvioBR starts a new line in it, and neither of them
  // starts a new paragraph. With AllowNewPara off a new paragraph turns into a new line. When
  // InsertMarker puts a list marker in front, the item follows that marker in the same paragraph.
  // A marker itself is left out of this, so it cannot ask for another one.
  if (Position == rtf_ts_ContinuePara) {
    raw->IncludeOption(rvioSameAsPrev);
  } else if ((Position == rtf_ts_NewLine && !Props.LineBreaksAsParagraphs()) || !Props.AllowNewPara) {
    raw->IncludeOption(rvioBR);
  }
  else if (raw->StyleNo != -11 /* a list marker */ && !raw->GetBoolValue(rvbpFullWidth) && InsertMarker(raw->ParaNo))
    raw->IncludeOption(rvioSameAsPrev);
  // A table has its own hidden flag, from the rows it was read from.
  if (raw->StyleNo < 0 && raw->StyleNo != -60) {
    // A negative style number means an item that is no text. Text carries hidden and protected in
    // its text style instead, where AssignTextStyleFromRTF puts them.
    const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
    raw->SetExtraIntProperty(rvepHidden, cp.Hidden ? 1 : 0);
    raw->SetExtraIntProperty(rvepDeleteProtect, cp.IsProtected ? 1 : 0);
  }
  if (PageBreak && PageBreakRVData == CurrentRVData) {
    // A page break inside a paragraph splits it: only a paragraph's first item starts a page.
    raw->ExcludeOption(rvioSameAsPrev);
    raw->ExcludeOption(rvioBR);
    raw->IncludeOption(rvioPageBreakBefore);
    // Cleared once it is used, so one break marks one item. A break that belongs to other data
    // than the current one keeps waiting.
    PageBreak = false;
    PageBreakRVData = nullptr;
  }
  if (CurrentRVData != RVData) {
    // Remembered before the call, so that a pending bookmark goes to the data the item was sent
    // to, whatever is current afterwards. No item index is known here, hence the -1.
    TCustomRVData* target = CurrentRVData;
    InsertItemIntoSubData(Text, std::move(Item));
    TakePendingBookmark(target, raw, -1);
    return;
  }
  // True when nothing stands before At that a paragraph could go on from: the start of the
  // document, a place outside the list, or a full-width item. With three items, At = 3 looks at
  // item 2, while 0 and 4 answer true at once. An item at such a place must start a paragraph of
  // its own.
  auto fullWidthBefore = [this](Integer At) {
    return At <= 0 || At > RVData->ItemCount() || RVData->GetItem(At - 1)->GetBoolValue(rvbpFullWidth);
  };
  if (FirstTime) {
    // When inserting into an editor the flag stays as it is, so the first item may still go on
    // with the paragraph at the insertion point.
    if (!EditFlag && (InsertPoint == 0 || fullWidthBefore(InsertPoint))) raw->ExcludeOption(rvioSameAsPrev);
    Integer newListNo = -1;
    bool fullReformat = false;
    Integer at = InsertPoint;
    if (!RVData->InsertFirstRVFItem(at, Text, newListNo, fullReformat, EditFlag, Item)) {
      // Read decides by this flag and not by how the exception travelled, so it has to be set
      // before the throw.
      Props.FailedBecauseOfProtect = true;
      throw TRVRTFImportRefused{};
    }
    Props.FullReformat = fullReformat;
    // The target may absorb the item (merge it into one it has); then the next item is the first.
    if (at >= 0 && at < RVData->ItemCount() && RVData->GetItem(at) == raw) {
      raw->AfterLoading(rvlfRTF);
      TakePendingBookmark(RVData, raw, at);
      // The insertion hook hands this number back to its caller. The first item is not counted in
      // NonFirstItemsAdded.
      Props.Index = at;
      InsertPoint = at + 1;
      FirstTime = false;
    }
    return;
  }
  if (fullWidthBefore(InsertPoint)) raw->ExcludeOption(rvioSameAsPrev);
  raw->Inserting(RVData, Text, true);
  // The list owns the item only once it holds it: an insertion point it refuses frees the item.
  if (InsertPoint == RVData->ItemCount())
    RVData->Items()->AddObject(std::move(Text), raw);
  else
    RVData->Items()->InsertObject(InsertPoint, Text, raw);
  Item.release();
  // These calls are given the item's index, so they come after it is in the list and before
  // InsertPoint moves on. Moving the point keeps the following items in the order of the file.
  raw->Inserted(RVData, InsertPoint);
  raw->AfterLoading(rvlfRTF);
  RVData->DoOnAddSpecialItem(raw, InsertPoint);
  TakePendingBookmark(RVData, raw, InsertPoint);
  ++InsertPoint;
  ++Props.NonFirstItemsAdded;
}

// ---------------------------------------------------------------------------------------------
// Text styles

bool TRVRTFImport::AllowUseStyle(Integer StyleNo, bool TextStyle) const {
  // The closest-style searches ask this for each style. Without an event the answer is yes; with
  // one, the event may change it to no.
  bool allow = true;
  if (Props.OnAllowUseStyle) Props.OnAllowUseStyle(&Props, StyleNo, TextStyle, allow);
  return allow;
}

// Finds the font name and charset a run really gets. An index outside the font table falls back to
// text style 0, and a font name given on the run itself replaces either. If that name belongs to a
// symbol font, the charset becomes 2 and the method returns at once, so the charset option for
// Unicode text cannot replace it.
void TRVRTFImport::RunFont(const TRVRTFCharProperties& CharProps, UnicodeString& FontName, Byte& Charset) {
  const Integer fontIndex = CharProps.FontIndex;
  if (fontIndex >= 0 && fontIndex < Reader.FontTable().Count()) {
    const TRVRTFFont* font = Reader.FontTable().Get(fontIndex);
    FontName = font->Name;
    Charset = font->Charset;
  } else {
    TFontInfo* style0 = (*FRVStyle->TextStyles())[0];
    FontName = style0->FontName();
    Charset = style0->Charset();
  }
  Integer symbolIndex = 0;
  if (!CharProps.FontName.empty()) {
    FontName = CharProps.FontName;
    if (RVGetSymbolFontIndex(CharProps.FontName, symbolIndex)) {
      Charset = 2;
      return;
    }
  }
  if (Charset == 254 || Charset == 77) Charset = 0;
  if (Props.UseCharsetForUnicode()) Charset = Props.CharsetForUnicode();
}

// Writes the properties of a run into a style, converted to the units of the sheet. CurrentRunKey
// and FindExactTextStyle use the same clamps and the same font lookup. A property converted
// differently here would not be found again, and further equal styles would be added. The
// comparer, when there is one, comes last and so can override what was set before.
void TRVRTFImport::AssignTextStyleFromRTF(const TRVRTFCharProperties& RTFCharProps, TCustomRVFontInfo* TextStyle,
                                          Integer ParaNo) {
  const Integer size = RVRTFImportClampSize(RTFCharProps.SizeDouble);
  TextStyle->SetStyle(RTFCharProps.Style);
  TextStyle->SetSizeDouble(size);
  TextStyle->SetColor(RTFCharProps.Color);
  TextStyle->SetBackColor(RTFCharProps.BackColor);
  UnicodeString fontName;
  Byte charset = 1;
  RunFont(RTFCharProps, fontName, charset);
  TextStyle->SetFontName(fontName);
  TextStyle->SetCharset(charset);
  TextStyle->SetCharScale(RVRTFImportClampScale(RTFCharProps.CharScaleX));
  // A pixel sheet cannot show a spacing of a few twips; it would only make styles differ.
  if (std::abs(RTFCharProps.CharSpacingTw) <= 6 && FRVStyle->Units() == rvstuPixels)
    TextStyle->SetCharSpacing(0);
  else
    TextStyle->SetCharSpacing(FRVStyle->TwipsToUnits(RTFCharProps.CharSpacingTw));
  TextStyle->SetSubSuperScriptType(static_cast<TRVSubSuperScriptType>(RTFCharProps.SScriptType));
  TextStyle->SetVShift(RVRTFImportVShift(RTFCharProps.VShiftPt, size));
  TRVFontStyles styleEx;
  if (RTFCharProps.StyleEx.Contains(rtf_fs_AllCaps)) styleEx.Include(rvfsAllCaps);
  TextStyle->SetStyleEx(styleEx);
  TextStyle->SetUnderlineType(static_cast<TRVUnderlineType>(RTFCharProps.UnderlineType));
  TextStyle->SetUnderlineColor(RTFCharProps.UnderlineColor);
  // The options are read, changed and written back, so that those a file does not describe keep
  // their value.
  TRVTextOptions options = TextStyle->Options();
  if (RTFCharProps.Hidden)
    options.Include(rvteoHidden);
  else
    options.Exclude(rvteoHidden);
  TextStyle->SetOptions(options);
  if (CurrentRVData->GetBiDiMode() != rvbdUnspecified) TextStyle->SetBiDiMode(RunDirection(RTFCharProps, ParaNo));
  // Replaces the whole set, also with an empty one for a run without protection. InitNewTextStyle
  // replaces it once more for a note character, so it has to run this method first.
  TextStyle->SetProtection(RTFCharProps.IsProtected ? RVRTFImportProtectedSet() : TRVProtectOptions());
  if (TRVRTFStyleComparer* comparer = Props.StyleComparer()) comparer->AssignFromRTF(TextStyle, RTFCharProps);
}

// A direction that the paragraph style already has comes back as unspecified. A right-to-left run
// gives rvbdUnspecified in a right-to-left paragraph and rvbdRightToLeft in a left-to-right one. A
// document without a direction ignores the one in the file.
TRVBiDiMode TRVRTFImport::RunDirection(const TRVRTFCharProperties& CharProps, Integer ParaNo) {
  if (CurrentRVData->GetBiDiMode() == rvbdUnspecified) return rvbdUnspecified;
  TRVBiDiMode d = rvbdUnspecified;
  if (CharProps.BiDiMode == rtf_bidi_LTR) d = rvbdLeftToRight;
  if (CharProps.BiDiMode == rtf_bidi_RTL) d = rvbdRightToLeft;
  if (ParaNo >= 0 && ParaNo < FRVStyle->ParaStyles()->Count() && (*FRVStyle->ParaStyles())[ParaNo]->BiDiMode() == d)
    return rvbdUnspecified;
  return d;
}

// Fills a new style for the current run: first the properties from the file, then what the
// templates make of them. The order counts, because with target formatting the template calls work
// on a style that is already filled. It expects FRTFParaStyleTemplate and FParaStyleTemplate to
// belong to the paragraph of this run.
void TRVRTFImport::InitNewTextStyle(TFontInfo* TextStyle, bool IsHyperlink, bool NoteChar, Integer ParaNo) {
  TextStyle->SetStandard(false);
  TextStyle->SetJump(IsHyperlink);
  const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
  AssignTextStyleFromRTF(cp, TextStyle, ParaNo);
  if (NoteChar) TextStyle->SetProtection(TRVProtectOptions().Include(rvprDoNotAutoSwitch));
  TRVStyleTemplateCollection* target = FRVStyle->StyleTemplates();
  const bool useTemplates = RVRTFImportUsesTemplates(RVData);
  if (FStyleTemplateMap && target) {
    const bool inserting = FStyleTemplateToTemplateMap != nullptr;
    // The second argument picks the side: true gives the template in the target document, false
    // the one read from the file.
    TRVStyleTemplate* targetTemplate = MappedTemplate(cp.StyleSheetIndex, true);
    if (targetTemplate) {
      if (!inserting || FInsertMode == rvstimUseSourceFormatting) {
        TextStyle->SetStyleTemplateId(targetTemplate->Id());
      } else if (FInsertMode == rvstimUseTargetFormatting) {
        // With target formatting the style is first set against the file's template and after that
        // the target's template is applied. Swapping the two calls would compare the file's
        // template with properties that no longer come from the file.
        TRVStyleTemplate::UpdateModifiedTextStyleProperties(MappedTemplate(cp.StyleSheetIndex, false), TextStyle,
                                                            FRTFParaStyleTemplate);
        TRVStyleTemplate::ApplyToTextStyle(targetTemplate, TextStyle, FParaStyleTemplate);
      }
    } else if (inserting && FInsertMode == rvstimUseTargetFormatting) {
      // A run without a template of its own still takes part through its paragraph's templates, so
      // the same two steps run with null for the run's template.
      TRVStyleTemplate::UpdateModifiedTextStyleProperties(nullptr, TextStyle, FRTFParaStyleTemplate);
      TRVStyleTemplate::ApplyToTextStyle(nullptr, TextStyle, FParaStyleTemplate);
    }
  } else if (useTemplates && IsHyperlink && target) {
    if (TRVStyleTemplate* link = target->FindItemByName(u"Hyperlink")) TextStyle->SetStyleTemplateId(link->Id());
  }
  // The text style also records the template of its paragraph. With templates in use, equal runs
  // in paragraphs of different templates therefore get separate styles.
  if ((useTemplates || FStyleTemplateMap) && ParaNo >= 0 && ParaNo < FRVStyle->ParaStyles()->Count())
    TextStyle->SetParaStyleTemplateId((*FRVStyle->ParaStyles())[ParaNo]->StyleTemplateId());
}

// Gives the run's values as a new style would hold them: font resolved, size and scale clamped,
// shift in percent. The name is in lower case because names are compared without regard to case.
// SizeDouble has to be set before VShift, which divides by it.
TRVRTFImport::TRunKey TRVRTFImport::CurrentRunKey() {
  const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
  TRunKey key;
  UnicodeString fontName;
  RunFont(cp, fontName, key.Charset);
  key.LowerFontName = AnsiLowerCase(fontName);
  key.SizeDouble = RVRTFImportClampSize(cp.SizeDouble);
  key.Scale = RVRTFImportClampScale(cp.CharScaleX);
  key.VShift = RVRTFImportVShift(cp.VShiftPt, key.SizeDouble);
  key.AllCaps = cp.StyleEx.Contains(rtf_fs_AllCaps);
  return key;
}

// Looks for a style equal in what a file can describe and answers -1 if there is none. The hash
// only narrows the choice and matches decides, so two different styles with the same hash cost
// time but do not give a wrong answer.
Integer TRVRTFImport::FindExactTextStyle(bool IsHyperlink, bool NoteChar, Integer ParaNo) {
  const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
  const TRunKey key = CurrentRunKey();
  const UnicodeString& lowerName = key.LowerFontName;
  const Byte charset = key.Charset;
  const Integer size = key.SizeDouble, scale = key.Scale, vshift = key.VShift;
  const bool allCaps = key.AllCaps;
  // A style matches only with the protection a new style for this run would get.
  const TRVProtectOptions protection = NoteChar         ? TRVProtectOptions().Include(rvprDoNotAutoSwitch)
                                       : cp.IsProtected ? RVRTFImportProtectedSet()
                                                        : TRVProtectOptions();
  const TRVBiDiMode direction = RunDirection(cp, ParaNo);
  TRVRTFStyleComparer* comparer = Props.StyleComparer();
  TFontInfos* styles = FRVStyle->TextStyles();
  auto matches = [&](Integer i) {
    TFontInfo* s = (*styles)[i];
    if (AnsiLowerCase(s->FontName()) != lowerName || s->SizeDouble() != size || s->Color() != cp.Color ||
        s->BackColor() != cp.BackColor || s->Style() != cp.Style || s->CharScale() != scale || s->Charset() != charset)
      return false;
    if (s->BiDiMode() != direction) return false;
    // What a pixel sheet drops of a small spacing still matches.
    const Integer spacing = (std::abs(cp.CharSpacingTw) <= 6 && FRVStyle->Units() == rvstuPixels) ? 0 : cp.CharSpacingTw;
    if (FRVStyle->GetAsTwips(s->CharSpacing()) != spacing) return false;
    if (s->StyleEx().Contains(rvfsAllCaps) != allCaps) return false;
    if (s->SubSuperScriptType() != static_cast<TRVSubSuperScriptType>(cp.SScriptType) || s->VShift() != vshift)
      return false;
    if (s->UnderlineType() != static_cast<TRVUnderlineType>(cp.UnderlineType) || s->UnderlineColor() != cp.UnderlineColor ||
        s->Options().Contains(rvteoHidden) != cp.Hidden)
      return false;
    if (!s->StyleEx().Empty()) return false;
    // A link needs a style marked as a jump. Ordinary text passes such styles over unless
    // UseHypertextStyles allows them.
    if (IsHyperlink ? !s->Jump() : (s->Jump() && !Props.UseHypertextStyles())) return false;
    if (s->Protection() != protection) return false;
    return !comparer || comparer->AreMatched(s, cp);
  };
  // A style that matches has the run's font name, size, charset and colours.
  const size_t hash = TCustomRVFontInfo::EqualityHash(lowerName, size, charset, cp.Color, cp.BackColor);
  for (Integer i : IndexedStyles(styles, hash, RVRTFImportTextHash))
    if (matches(i)) return i;
  return -1;
}

// Rates each allowed style against the run and returns the best one; nothing is added to the
// sheet. Only a higher score replaces the best, so of two equal styles the lower number wins, and
// style 0 is the answer when no score is above 0.
Integer TRVRTFImport::FindClosestTextStyle(bool IsHyperlink, bool NoteChar, Integer ParaNo) {
  const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
  const TRunKey key = CurrentRunKey();
  const UnicodeString& lowerName = key.LowerFontName;
  const Byte charset = key.Charset;
  const Integer size = key.SizeDouble, scale = key.Scale, runShift = key.VShift;
  const bool allCaps = key.AllCaps;
  const bool docHasDirection = CurrentRVData->GetBiDiMode() != rvbdUnspecified;
  const TRVBiDiMode direction = RunDirection(cp, ParaNo);
  const TRVProtectOptions ownProtection =
      NoteChar ? TRVProtectOptions().Include(rvprDoNotAutoSwitch) : TRVProtectOptions();
  TRVRTFStyleComparer* comparer = Props.StyleComparer();
  TFontInfos* styles = FRVStyle->TextStyles();
  Integer best = 0;
  Integer bestScore = 0;
  for (Integer i = 0; i < styles->Count(); ++i) {
    TFontInfo* s = (*styles)[i];
    if (!AllowUseStyle(i, true)) continue;
    if (IsHyperlink ? !s->Jump() : (s->Jump() && !Props.UseHypertextStyles())) continue;
    Integer score = 0;
    if (AnsiLowerCase(s->FontName()) == lowerName) score += 10000;
    // An equal charset gives 50000, five times what an equal font name gives. Charset 1, the
    // default charset, on either side counts as a quarter of a match.
    if (s->Charset() == charset)
      score += 50000;
    else if (s->Charset() == 1 || charset == 1)
      score += 12500;
    if (docHasDirection && s->BiDiMode() == direction) score += 1000;
    if (s->Protection().Contains(rvprModifyProtect) == cp.IsProtected) score += 90000;
    score += RVIntSimilarityValue(size, s->SizeDouble(), 5000);
    score += RVColorSimilarityValue(s->Color(), cp.Color, 3333, 3000);
    score += RVColorSimilarityValue(s->BackColor(), cp.BackColor, 10000, 50000);
    score += RVColorSimilarityValue(s->UnderlineColor(), cp.UnderlineColor, 10000, 50000);
    if (s->StyleEx().Contains(rvfsAllCaps) == allCaps) score += 50000;
    for (TFontStyle fs : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
      if (s->Style().Contains(fs) == cp.Style.Contains(fs)) score += 50000;
    if (s->Style().Contains(fsUnderline) && cp.Style.Contains(fsUnderline) &&
        s->UnderlineType() != static_cast<TRVUnderlineType>(cp.UnderlineType))
      score -= 25000;
    if (s->Style().Empty() == cp.Style.Empty()) score += 50000;
    // Equal scales add 300 and scales 10 apart add 270. Beyond a difference of 100 the term turns
    // negative: 100 against 250 gives -150.
    score += static_cast<Integer>(std::nearbyint((1.0 - std::abs(s->CharScale() - scale) / 100.0) * 300.0));
    score += RVIntSimilarityValue(cp.CharSpacingTw, FRVStyle->GetAsTwips(s->CharSpacing()), 10000);
    if (s->Options().Contains(rvteoHidden) == cp.Hidden) score += 5000;
    if (s->SubSuperScriptType() == static_cast<TRVSubSuperScriptType>(cp.SScriptType)) score += 50000;
    // Shifts in the same direction are rated by how near they are. A raised run against a lowered
    // or unshifted style costs 50000.
    if (RVRTFImportSign(s->VShift()) == RVRTFImportSign(runShift))
      score += RVIntSimilarityValue(s->VShift(), runShift, 50000);
    else
      score -= 50000;
    if (!s->StyleEx().Empty()) score /= 4;
    // Added after the division above, so it counts in full where the rest was cut to a quarter. A
    // score of 400000 cut that way becomes 100000, and 200000 with this bonus.
    if (s->Protection() == ownProtection) score += 100000;
    if (comparer) score += comparer->SimilarityValue(s, cp);
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

// With a specified style the number is returned without a search or a cache. In the other two
// modes the answer is remembered for the read, so a run with the same properties costs one lookup
// in the map.
Integer TRVRTFImport::FindOrAddTextStyle(bool NoteChar, Integer ParaNo) {
  const bool isHyperlink = InsideHyperlink();
  if (Props.TextStyleMode() == rvrsUseSpecified)
    return RVRTFImportWithin(Props.TextStyleNo(), FRVStyle->TextStyles()->Count());
  const bool cached = StyleCachesUsable();
  std::string key;
  if (cached) {
    TextStyleKey(FTextKeyBuffer, isHyperlink, NoteChar, ParaNo);
    auto it = FTextStyleCache.find(FTextKeyBuffer);
    if (it != FTextStyleCache.end()) return it->second;
    // The buffer is a member that can keep its memory from run to run. A copy is needed only after
    // a miss, when the key goes into the map.
    key = FTextKeyBuffer;
  }
  Integer no;
  if (Props.TextStyleMode() == rvrsUseClosest)
    no = FindClosestTextStyle(isHyperlink, NoteChar, ParaNo);
  else
    no = AddTextStyleIfNeeded(isHyperlink, NoteChar, ParaNo);
  if (cached) FTextStyleCache.emplace(std::move(key), no);
  return no;
}

Integer TRVRTFImport::AddTextStyleIfNeeded(bool isHyperlink, bool NoteChar, Integer ParaNo) {
  TFontInfos* styles = FRVStyle->TextStyles();
  const bool templates = RVRTFImportUsesTemplates(RVData);
  return RVRTFImportFindOrAddStyle(
      CurrentRVData, styles, FRVStyle->GetTextStyleClass(), FRVStyle, templates,
      [&](TFontInfo* Style) {
        // With templates the style starts as a copy of style 0, so what a file does not describe
        // comes from there. Without them it keeps the values of a newly added style.
        if (templates) Style->Assign((*styles)[0]);
        InitNewTextStyle(Style, isHyperlink, NoteChar, ParaNo);
      },
      [this](TFontInfo* Style) { return FindTextStyleInSheet(Style); },
      [&] { return FindExactTextStyle(isHyperlink, NoteChar, ParaNo); });
}

// ---------------------------------------------------------------------------------------------
// Style caches

namespace {

// Keys are raw bytes, meant for comparing within one read and not for storing. The fixed width
// keeps neighbouring values apart: 1 followed by 23 cannot look like 12 followed by 3.
void RVRTFImportKeyAdd(std::string& Key, Int64 Value) {
  Key.append(reinterpret_cast<const char*>(&Value), sizeof Value);
}

template <size_t N>
void RVRTFImportKeyAdd(std::string& Key, const Int64 (&Values)[N]) {
  Key.append(reinterpret_cast<const char*>(Values), sizeof Values);
}

void RVRTFImportKeyAdd(std::string& Key, const UnicodeString& Value) {
  // The length goes first, so the end of the name is certain and the values after it cannot be
  // taken for part of it.
  RVRTFImportKeyAdd(Key, Int64(Value.size()));
  Key.append(reinterpret_cast<const char*>(Value.data()), Value.size() * sizeof(char16_t));
}

}  // namespace

bool TRVRTFImport::StyleCachesUsable() const {
  // An application's event or comparer may answer differently each time it is asked.
  return !Props.OnAllowUseStyle && !Props.StyleComparer();
}

void TRVRTFImport::ClearStyleCaches() {
  FTextStyleCache.clear();
  FParaStyleCache.clear();
  FStyleIndexes.clear();
}

// The index is brought up to date on each call, so that styles added since the last one are found.
// The result refers to memory inside the index, so a caller has to be done with the list before it
// adds a style and searches again. HashOf must be the same function for a collection during the
// whole read.
const std::vector<Integer>& TRVRTFImport::IndexedStyles(TCollection* Styles, size_t Hash,
                                                        size_t (*HashOf)(TCollectionItem*)) {
  TRVStyleHashIndex& index = FStyleIndexes[Styles];
  index.TakeIn(*Styles, [HashOf](TCollectionItem* Item, size_t& ItemHash) {
    ItemHash = HashOf(Item);
    return true;
  });
  return index.Bucket(Hash);
}

// Tests for the exact type: a class derived from TRVStyle answers false, and its own search is
// used then.
bool TRVRTFImport::SheetSearchesAreOwn() const { return typeid(*FRVStyle) == typeid(TRVStyle); }

Integer TRVRTFImport::FindTextStyleInSheet(TFontInfo* Style) {
  // A sheet or style class of the application's may compare in its own way.
  if (!SheetSearchesAreOwn() || typeid(*Style) != typeid(TFontInfo)) return FRVStyle->FindTextStyle(Style);
  TFontInfos* styles = FRVStyle->TextStyles();
  for (Integer i : IndexedStyles(styles, Style->TemplateEqualityHash(), RVRTFImportTemplateTextHash))
    if (Style->IsEqual((*styles)[i], TRVFontInfoProperties{})) return i;
  // No style is equal, so a copy goes to the end of the sheet. RVRTFImportFindOrAddStyle
  // recognises it by the larger count and reports it.
  return styles->AddCopy(Style)->Index();
}

// Answers -1 if no style is equal and adds nothing, so that the caller decides about adding. A
// style of a derived class is searched for by the collection itself, without the hash.
Integer TRVRTFImport::FindEqualParaStyle(TParaInfo* Style) {
  TParaInfos* styles = FRVStyle->ParaStyles();
  if (typeid(*Style) != typeid(TParaInfo)) return styles->FindSuchStyle(0, Style, RVAllParaInfoProperties);
  for (Integer i : IndexedStyles(styles, Style->EqualityHash(), RVRTFImportParaHash))
    if (Style->IsEqual((*styles)[i], TRVParaInfoProperties{})) return i;
  return -1;
}

Integer TRVRTFImport::FindParaStyleInSheet(TParaInfo* Style) {
  if (!SheetSearchesAreOwn()) return FRVStyle->FindParaStyle(Style);
  const Integer no = FindEqualParaStyle(Style);
  return no >= 0 ? no : FRVStyle->ParaStyles()->AddCopy(Style)->Index();
}

// Everything the text-style choice reads: the run's character properties, its font as resolved,
// the paragraph style, and the document and sheet it goes to.
void TRVRTFImport::TextStyleKey(std::string& k, bool IsHyperlink, bool NoteChar, Integer ParaNo) {
  const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
  k.clear();
  UnicodeString fontName;
  Byte charset = 1;
  RunFont(cp, fontName, charset);
  RVRTFImportKeyAdd(k, fontName);
  // A property that the choice of a text style comes to depend on must be added here too;
  // otherwise runs that differ only in it would share the style of the first one. The values are
  // taken before clamping, so two sizes above the limit have two entries that can lead to the same
  // style.
  const Int64 values[] = {Int64(charset), Int64(cp.SizeDouble), Int64(cp.Color), Int64(cp.BackColor),
                          Int64(cp.UnderlineColor), Int64(cp.Style.Bits()), Int64(cp.StyleEx.Contains(rtf_fs_AllCaps)),
                          Int64(cp.CharScaleX), Int64(cp.CharSpacingTw), Int64(cp.SScriptType), Int64(cp.VShiftPt),
                          Int64(cp.UnderlineType), Int64(cp.Hidden), Int64(cp.IsProtected), Int64(cp.BiDiMode),
                          Int64(cp.StyleSheetIndex), Int64(IsHyperlink), Int64(NoteChar), Int64(ParaNo),
                          Int64(CurrentRVData->GetBiDiMode()), Int64(reinterpret_cast<intptr_t>(FRVStyle)),
                          Int64(reinterpret_cast<intptr_t>(FRTFParaStyleTemplate)),
                          Int64(reinterpret_cast<intptr_t>(FParaStyleTemplate))};
  RVRTFImportKeyAdd(k, values);
}

// Everything the paragraph-style choice reads of the current paragraph.
void TRVRTFImport::ParaStyleKey(std::string& k) {
  const TRVRTFParaProperties& pp = Reader.RTFState().ParaProps();
  k.clear();
  // The same rule as for text runs holds here: what the paragraph searches read has to be in the
  // key, or two different paragraphs would share one style.
  const Int64 values[] = {Int64(pp.LeftIndentTw), Int64(pp.RightIndentTw), Int64(pp.FirstIndentTw),
                          Int64(pp.OutlineLevel), Int64(pp.SpaceBeforeTw), Int64(pp.SpaceAfterTw), Int64(pp.Alignment),
                          Int64(pp.BiDiMode), Int64(pp.LineSpacing), Int64(pp.LineSpacingMulti), Int64(pp.Color),
                          Int64(pp.StyleSheetIndex), Int64(pp.KeepLinesTogether), Int64(pp.KeepWithNext),
                          Int64(Reader.GetWidowOrphanControl(pp)), Int64(CurrentRVData->GetBiDiMode()),
                          Int64(reinterpret_cast<intptr_t>(FRVStyle))};
  RVRTFImportKeyAdd(k, values);
  const TRVRTFTabList* tabs = pp.TabsIfAny();
  // The number of tabs, and below it the flags for the border and its sides, go ahead of the parts
  // that may be absent. Without them the bytes of a tab could be read as those of a border, and
  // two different paragraphs could have the same key.
  RVRTFImportKeyAdd(k, tabs ? tabs->Count() : 0);
  for (Integer i = 0; tabs && i < tabs->Count(); ++i) {
    const TRVRTFTab* t = tabs->Get(i);
    for (Int64 v : {Int64(t->PositionTW), Int64(t->Align), Int64(t->Leader)}) RVRTFImportKeyAdd(k, v);
  }
  const TRVRTFParaBorder* border = pp.HasBorder() ? pp.BorderIfAny() : nullptr;
  RVRTFImportKeyAdd(k, border ? 1 : 0);
  for (TRVRTFSide side : {rtf_side_Left, rtf_side_Top, rtf_side_Right, rtf_side_Bottom}) {
    const TRVRTFBorderSide* s = border ? border->SideIfAny(side) : nullptr;
    RVRTFImportKeyAdd(k, s ? 1 : 0);
    if (s)
      for (Int64 v : {Int64(s->BorderType), Int64(s->WidthTw), Int64(s->Color), Int64(s->SpaceTw)})
        RVRTFImportKeyAdd(k, v);
  }
  // A pending list marker gives the paragraph its first-line indent.
  RVRTFImportKeyAdd(k, PendingMarker() ? Int64(LastMarkerFirstIndent) : -(Int64(1) << 40));
}

// ---------------------------------------------------------------------------------------------
// Paragraph styles

namespace {

// round(Value), halves to even.
Integer RVRTFImportRound(double Value) { return static_cast<Integer>(std::nearbyint(Value)); }

// The space that the lines of a converted border take.
TRVStyleLength RVRTFImportBorderThickness(TRVBorderStyle Style, TRVStyleLength Width, TRVStyleLength InternalWidth) {
  // With lines of 2 and a gap of 3, a double border takes 2 + 3 + 2 = 7 and a triple one 12. The
  // two lines of a thick and thin pair together count as three widths, which gives 9.
  switch (Style) {
    case rvbNone: return 0;
    case rvbSingle: return Width;
    case rvbDouble: return 2 * Width + InternalWidth;
    case rvbTriple: return 3 * Width + 2 * InternalWidth;
    case rvbThickInside:
    case rvbThickOutside: return 3 * Width + InternalWidth;
  }
  return Width;
}

// A border side without a colour of its own is drawn in the automatic (text) colour; a border of
// colour "none" would not be drawn at all.
TColor RVRTFImportBorderColor(TColor Color) { return Color == clNone ? clWindowText : Color; }

// A null border and an absent side both answer no, so callers need no test of their own.
bool RVRTFImportSideHasLines(const TRVRTFParaBorder* Border, TRVRTFSide Side) {
  const TRVRTFBorderSide* s = Border ? Border->SideIfAny(Side) : nullptr;
  return s && s->BorderType != rtf_brdr_None;
}

// The line spacing a paragraph of the file gets: a percentage, or a height in twips. The exact
// search compares with this very value, so a paragraph always finds the style made for it.
void RVRTFImportLineSpacing(const TRVRTFParaProperties& PP, const TRVStyle* RVStyle, TRVLineSpacingType& Type,
                            Integer& Value) {
  // Proportional spacing is counted in 240ths of a line, so 360 gives 150 percent. Otherwise the
  // sign decides: 300 means at least 300 twips, and -300 means exactly 300 twips as long as that
  // is more than three standard pixels.
  if (PP.LineSpacingMulti) {
    Type = rvlsPercent;
    Value = RVRTFImportRound(static_cast<double>(PP.LineSpacing) * 100.0 / 240.0);
    // \sl0 means single spacing; nothing sensible is below it.
    if (Value <= 0) Value = 100;
  } else if (PP.LineSpacing > 0) {
    Type = rvlsLineHeightAtLeast;
    Value = PP.LineSpacing;
  } else if (-static_cast<Int64>(PP.LineSpacing) > RVStyle->StandardPixelsToTwips(3)) {
    Type = rvlsLineHeightExact;
    Value = -PP.LineSpacing;
  } else {
    // An exact height of a few pixels would hide the text.
    Type = rvlsPercent;
    Value = 100;
  }
}

// Options that the import does not set from a file. FindExactParaStyle refuses a style that has
// one of them and FindClosestParaStyle takes 100000 off its score, so imported text does not
// become read-only by chance. The set is built once, on first use.
const TRVParaOptions& RVRTFImportParaProtection() {
  static const TRVParaOptions kOptions = [] {
    TRVParaOptions r;
    r.Include(rvpaoNoWrap).Include(rvpaoReadOnly).Include(rvpaoStyleProtect).Include(rvpaoDoNotWantReturns);
    return r;
  }();
  return kOptions;
}

// Looks only at the options listed here. One that is added to the protection set has to be added
// to this list too, or it is ignored.
bool RVRTFImportHasAnyOption(TRVParaOptions Options, const TRVParaOptions& Any) {
  for (TRVParaOption o : {rvpaoNoWrap, rvpaoReadOnly, rvpaoStyleProtect, rvpaoDoNotWantReturns, rvpaoKeepLinesTogether,
                          rvpaoKeepWithNext, rvpaoWidowOrphanControl})
    if (Any.Contains(o) && Options.Contains(o)) return true;
  return false;
}

TRVTabAlign RVRTFImportTabAlign(TRVRTFTabAlign Align) {
  switch (Align) {
    case rtf_tab_Left: return rvtaLeft;
    case rtf_tab_Center: return rvtaCenter;
    // Decimal tabs have no counterpart in the sheet and become right-aligned ones.
    case rtf_tab_Right:
    case rtf_tab_Decimal: return rvtaRight;
  }
  return rvtaLeft;
}

UnicodeString RVRTFImportTabLeader(TRVRTFTabLeader Leader) {
  switch (Leader) {
    case rtf_tl_None: return u"";
    case rtf_tl_Dot: return u".";
    case rtf_tl_MiddleDot: return u"\u00B7";
    case rtf_tl_Hyphen: return u"-";
    case rtf_tl_Underline: return u"_";
    case rtf_tl_EqualSign: return u"=";
  }
  return u"";
}

}  // namespace

// Turns one border side into a style, a line width and a gap, in the units of the sheet. The file
// names the lines of a thick and thin pair in a fixed order, while the sheet asks which of them is
// outside, so the answer depends on the side. Thick-thin is thick outside on the left and top, and
// thick inside on the right and bottom, where FarSide is true.
void TRVRTFImport::ConvertBorderSide(const TRVRTFBorderSide& Side, bool FarSide, TRVBorderStyle& Style,
                                     TRVStyleLength& Width, TRVStyleLength& InternalWidth) const {
  const Integer w = Side.WidthTw;
  auto units = [this](Integer Tw) { return FRVStyle->TwipsToUnits(Tw); };
  const TRVBorderStyle thickThin = FarSide ? rvbThickInside : rvbThickOutside;
  const TRVBorderStyle thinThick = FarSide ? rvbThickOutside : rvbThickInside;
  // This gap of one standard pixel remains for the kinds below that set none of their own, such as
  // single lines.
  InternalWidth = FRVStyle->StandardPixelsToUnits(1);
  switch (Side.BorderType) {
    case rtf_brdr_None:
      Style = rvbNone;
      Width = 0;
      break;
    case rtf_brdr_DoubleThickness:
      Style = rvbSingle;
      Width = units(2 * w);
      break;
    case rtf_brdr_Double:
    case rtf_brdr_DoubleWavy:
      Style = rvbDouble;
      Width = InternalWidth = units(w);
      break;
    case rtf_brdr_Hairline:
      Style = rvbSingle;
      // One unit of the sheet, whatever width the file gives.
      Width = 1;
      break;
    case rtf_brdr_Triple:
      Style = rvbTriple;
      Width = InternalWidth = units(w);
      break;
    case rtf_brdr_ThickThinSmall:
    case rtf_brdr_ThinThickSmall:
      Style = Side.BorderType == rtf_brdr_ThickThinSmall ? thickThin : thinThick;
      // A width of 45 gives lines of (45 + 15) / 3 = 20 twips with a gap of 15 between them.
      Width = units(RVRTFImportRound((w + 15) / 3.0));
      InternalWidth = units(15);
      break;
    case rtf_brdr_ThinThickThinSmall:
      Style = rvbTriple;
      Width = units(RVRTFImportRound((w + 30) / 3.0));
      InternalWidth = units(15);
      break;
    case rtf_brdr_ThickThinMed:
    case rtf_brdr_ThinThickMed:
      Style = Side.BorderType == rtf_brdr_ThickThinMed ? thickThin : thinThick;
      Width = InternalWidth = units(RVRTFImportRound(w / 2.0));
      break;
    case rtf_brdr_ThinThickThinMed:
      Style = rvbTriple;
      Width = units(RVRTFImportRound(2.0 * w / 3.0));
      InternalWidth = units(w);
      break;
    case rtf_brdr_ThickThinLarge:
    case rtf_brdr_ThinThickLarge:
    case rtf_brdr_ThinThickThinLarge:
      Style = Side.BorderType == rtf_brdr_ThickThinLarge  ? thickThin
              : Side.BorderType == rtf_brdr_ThinThickLarge ? thinThick
                                                           : rvbTriple;
      Width = units(15);
      InternalWidth = units(w);
      break;
    default:
      Style = rvbSingle;
      Width = units(w);
      break;
  }
}

// The sheet has one line style, width and colour for the whole box, while a file has them for each
// side. The first side with lines in the order top, left, bottom is therefore taken as the model,
// and the right side if none of these has lines. A double left side with a single bottom one gives
// a double border. Spacing is kept for each side on its own.
TRVRTFImport::TParaBorderInfo TRVRTFImport::ConvertParaBorder(const TRVRTFParaProperties& RTFParaProps) const {
  TParaBorderInfo r;
  if (!RTFParaProps.HasBorder()) return r;
  const TRVRTFParaBorder* border = RTFParaProps.BorderIfAny();
  auto spacing = [&](TRVRTFSide Side) {
    const TRVRTFBorderSide* s = border->SideIfAny(Side);
    return s ? FRVStyle->TwipsToUnits(s->SpaceTw) : 0;
  };
  r.HasBorder = true;
  r.OffsLeft = spacing(rtf_side_Left);
  r.OffsTop = spacing(rtf_side_Top);
  r.OffsRight = spacing(rtf_side_Right);
  r.OffsBottom = spacing(rtf_side_Bottom);
  TRVRTFSide ref = rtf_side_Right;
  for (TRVRTFSide side : {rtf_side_Top, rtf_side_Left, rtf_side_Bottom})
    if (RVRTFImportSideHasLines(border, side)) {
      ref = side;
      break;
    }
  const TRVRTFBorderSide* refSide = border->SideIfAny(ref);
  r.Color = RVRTFImportBorderColor(refSide->Color);
  ConvertBorderSide(*refSide, ref == rtf_side_Right || ref == rtf_side_Bottom, r.Style, r.Width, r.InternalWidth);
  return r;
}

// A document without a direction of its own ignores the one in the file, as RunDirection does for
// text.
TRVBiDiMode TRVRTFImport::ParaDirection(const TRVRTFParaProperties& RTFParaProps) {
  if (CurrentRVData->GetBiDiMode() == rvbdUnspecified) return rvbdUnspecified;
  switch (RTFParaProps.BiDiMode) {
    case rtf_bidi_LTR: return rvbdLeftToRight;
    case rtf_bidi_RTL: return rvbdRightToLeft;
    default: return rvbdUnspecified;
  }
}

// Fills a style for a new paragraph and also the scratch style that FindExactParaStyle compares
// with, so a change here reaches both and a paragraph still finds the style made for it. Border
// must be the converted border of these same properties.
void TRVRTFImport::AssignParaStyleFromRTF(const TRVRTFParaProperties& RTFParaProps, TCustomRVParaInfo* ParaStyle,
                                          const TParaBorderInfo& Border) {
  const TRVRTFParaProperties& pp = RTFParaProps;
  ParaStyle->SetAlignment(static_cast<TRVAlignment>(pp.Alignment));
  ParaStyle->SetLastLineAlignment(pp.Alignment == rtf_al_Distribute ? rvllaJustify : rvllaDefault);
  // A pending list marker gives its own first-line indent to the paragraph being read.
  TRVStyleLength first = FRVStyle->TwipsToUnits(pp.FirstIndentTw);
  // Compared by address, so that only the paragraph being read takes the marker's indent. That
  // indent replaces the converted one and is not converted itself.
  if (&RTFParaProps == &Reader.RTFState().ParaProps() && PendingMarker()) first = LastMarkerFirstIndent;
  TRVStyleLength left = FRVStyle->TwipsToUnits(pp.LeftIndentTw);
  TRVStyleLength right = FRVStyle->TwipsToUnits(pp.RightIndentTw);
  // The extra space of the top and bottom border sides is added in twips, before the conversion,
  // so that the sum is rounded once. FindClosestParaStyle forms the same sums.
  Integer beforeTw = pp.SpaceBeforeTw, afterTw = pp.SpaceAfterTw;
  const TRVRTFParaBorder* rtfBorder = pp.HasBorder() ? pp.BorderIfAny() : nullptr;
  if (rtfBorder) {
    if (const TRVRTFBorderSide* top = rtfBorder->SideIfAny(rtf_side_Top)) beforeTw += top->GetAdditionalSpaceTw();
    if (const TRVRTFBorderSide* bottom = rtfBorder->SideIfAny(rtf_side_Bottom))
      afterTw += bottom->GetAdditionalSpaceTw();
  }
  TRVStyleLength before = FRVStyle->TwipsToUnits(beforeTw), after = FRVStyle->TwipsToUnits(afterTw);
  if (Border.HasBorder) {
    // The text keeps clear of the lines drawn around it.
    const TRVStyleLength t = RVRTFImportBorderThickness(Border.Style, Border.Width, Border.InternalWidth) - 1;
    // An indent is raised to what the border needs and not added to it. For a single line of 15 at
    // an offset of 60, t is 14: an indent of 50 becomes 74, and one of 200 stays.
    left = std::max(left, Border.OffsLeft + t);
    before = std::max(before, Border.OffsTop + t);
    right = std::max(right, Border.OffsRight + t);
    after = std::max(after, Border.OffsBottom + t);
  }
  ParaStyle->SetFirstIndent(first);
  ParaStyle->SetLeftIndent(left);
  ParaStyle->SetRightIndent(right);
  ParaStyle->SetSpaceBefore(before);
  ParaStyle->SetSpaceAfter(after);
  ParaStyle->SetOutlineLevel(pp.OutlineLevel);
  if (CurrentRVData->GetBiDiMode() != rvbdUnspecified) ParaStyle->SetBiDiMode(ParaDirection(pp));
  TRVLineSpacingType lsType = rvlsPercent;
  Integer lsValue = 100;
  RVRTFImportLineSpacing(pp, FRVStyle, lsType, lsValue);
  ParaStyle->SetLineSpacingType(lsType);
  // A percentage has no unit; a height comes in twips and has to be converted.
  ParaStyle->SetLineSpacing(lsType == rvlsPercent ? lsValue : FRVStyle->TwipsToUnits(lsValue));
  ParaStyle->Background()->SetColor(pp.Color);
  TRVParaOptions options = ParaStyle->Options();
  auto setOption = [&options](TRVParaOption o, bool on) {
    if (on)
      options.Include(o);
    else
      options.Exclude(o);
  };
  setOption(rvpaoKeepLinesTogether, pp.KeepLinesTogether);
  setOption(rvpaoKeepWithNext, pp.KeepWithNext);
  setOption(rvpaoWidowOrphanControl, Reader.GetWidowOrphanControl(pp));
  ParaStyle->SetOptions(options);
  TRVTabInfos* tabs = ParaStyle->Tabs();
  tabs->Clear();
  if (const TRVRTFTabList* rtfTabs = pp.TabsIfAny())
    for (Integer i = 0; i < rtfTabs->Count(); ++i) {
      const TRVRTFTab* rtfTab = rtfTabs->Get(i);
      TRVTabInfo* tab = tabs->Add();
      tab->SetAlign(RVRTFImportTabAlign(rtfTab->Align));
      tab->SetLeader(RVRTFImportTabLeader(rtfTab->Leader));
      tab->SetPosition(FRVStyle->TwipsToUnits(rtfTab->PositionTW));
    }
  if (Border.HasBorder) {
    TRVBorder* b = ParaStyle->Border();
    b->SetStyle(Border.Style);
    b->SetWidth(Border.Width);
    b->SetInternalWidth(Border.InternalWidth);
    b->SetColor(Border.Color);
    b->VisibleBorders()->SetValues(RVRTFImportSideHasLines(rtfBorder, rtf_side_Left),
                                   RVRTFImportSideHasLines(rtfBorder, rtf_side_Top),
                                   RVRTFImportSideHasLines(rtfBorder, rtf_side_Right),
                                   RVRTFImportSideHasLines(rtfBorder, rtf_side_Bottom));
    // The border and the background get the same offsets, so the filled area ends where the lines
    // are. FindExactParaStyle asks for this agreement when a style has a background colour.
    for (TRVRect* offsets : {b->BorderOffsets(), ParaStyle->Background()->BorderOffsets()}) {
      offsets->SetLeft(Border.OffsLeft);
      offsets->SetTop(Border.OffsTop);
      offsets->SetRight(Border.OffsRight);
      offsets->SetBottom(Border.OffsBottom);
    }
  }
}

// Besides filling the style it sets FRTFParaStyleTemplate and FParaStyleTemplate, which
// InitNewTextStyle reads for the runs of this paragraph and FindOrAddParaStyle keeps in its cache.
// Both are set to null first, so a paragraph without a template does not pass on those of the one
// before.
void TRVRTFImport::InitNewParaStyle(TParaInfo* ParaStyle, const TParaBorderInfo& Border) {
  ParaStyle->SetStandard(false);
  const TRVRTFParaProperties& pp = Reader.RTFState().ParaProps();
  AssignParaStyleFromRTF(pp, ParaStyle, Border);
  FRTFParaStyleTemplate = FParaStyleTemplate = nullptr;
  TRVStyleTemplateCollection* target = FRVStyle->StyleTemplates();
  TRVStyleTemplate* targetNormal = target ? target->NormalStyleTemplate() : nullptr;
  if (FStyleTemplateMap && target) {
    const bool inserting = FStyleTemplateToTemplateMap != nullptr;
    if (TRVStyleTemplate* targetTemplate = MappedTemplate(pp.StyleSheetIndex, true)) {
      FParaStyleTemplate = targetTemplate;
      if (inserting) FRTFParaStyleTemplate = MappedTemplate(pp.StyleSheetIndex, false);
      // In a read that does not insert, or with source formatting, the style just gets the id of
      // the mapped template. With target formatting it is set against the file's template first,
      // and then the target's template is applied.
      if (!inserting || FInsertMode == rvstimUseSourceFormatting) {
        ParaStyle->SetStyleTemplateId(targetTemplate->Id());
      } else if (FInsertMode == rvstimUseTargetFormatting) {
        TRVStyleTemplate::UpdateModifiedParaStyleProperties(FRTFParaStyleTemplate, ParaStyle);
        TRVStyleTemplate::ApplyToParaStyle(targetTemplate, ParaStyle);
      }
    }
    // An id of 0 or less means that the style has no template yet, as when the file's style has no
    // counterpart in the target. The Normal templates of the file and of the target take part
    // instead.
    if (ParaStyle->StyleTemplateId() <= 0) {
      FRTFParaStyleTemplate = FRTFStyleTemplates ? FRTFStyleTemplates->NormalStyleTemplate() : nullptr;
      FParaStyleTemplate = targetNormal;
      if (inserting && FInsertMode == rvstimUseTargetFormatting) {
        TRVStyleTemplate::UpdateModifiedParaStyleProperties(FRTFParaStyleTemplate, ParaStyle);
        TRVStyleTemplate::ApplyToParaStyle(FParaStyleTemplate, ParaStyle);
      } else if (targetNormal) {
        ParaStyle->SetStyleTemplateId(targetNormal->Id());
      }
    }
  } else if (RVRTFImportUsesTemplates(RVData) && targetNormal) {
    // Without the file's templates a root that uses templates gets its paragraphs in Normal.
    ParaStyle->SetStyleTemplateId(targetNormal->Id());
    FParaStyleTemplate = targetNormal;
  }
}

// Answers the number of a style that holds what a new one would, or -1. Used when the document
// works without style templates; with them the whole styles are compared instead.
Integer TRVRTFImport::FindExactParaStyle(const TParaBorderInfo& Border) {
  const TRVRTFParaProperties& pp = Reader.RTFState().ParaProps();
  // What a new style for this paragraph would hold; a style matches where it holds the same.
  TParaInfos scratch(FRVStyle->GetParaStyleClass(), FRVStyle);
  TParaInfo* c = scratch.Add();
  AssignParaStyleFromRTF(pp, c, Border);
  TParaInfos* styles = FRVStyle->ParaStyles();
  auto matches = [&](Integer i) {
    TParaInfo* s = (*styles)[i];
    if (s->Alignment() != c->Alignment() || s->LeftIndent() != c->LeftIndent() ||
        s->RightIndent() != c->RightIndent() || s->FirstIndent() != c->FirstIndent() ||
        s->SpaceBefore() != c->SpaceBefore() || s->SpaceAfter() != c->SpaceAfter() ||
        s->OutlineLevel() != c->OutlineLevel())
      return false;
    if (s->Background()->Color() != c->Background()->Color() || s->Background()->Opacity() != 100000 ||
        s->BiDiMode() != ParaDirection(pp))
      return false;
    if (RVRTFImportHasAnyOption(s->Options(), RVRTFImportParaProtection())) return false;
    bool keepDiffers = false;
    for (TRVParaOption o : {rvpaoKeepLinesTogether, rvpaoKeepWithNext, rvpaoWidowOrphanControl})
      keepDiffers = keepDiffers || s->Options().Contains(o) != c->Options().Contains(o);
    if (keepDiffers) return false;
    if (s->LineSpacingType() != c->LineSpacingType() || s->LineSpacing() != c->LineSpacing()) return false;
    if (pp.Alignment == rtf_al_Justify && s->LastLineAlignment() != rvllaDefault) return false;
    if (pp.Alignment == rtf_al_Distribute && s->LastLineAlignment() != rvllaJustify) return false;
    // With a positive SpacesInTab tab stops are left out of the comparison, so paragraphs that
    // differ only in them share a style.
    if (FRVStyle->SpacesInTab() <= 0 && !s->Tabs()->IsEqual(c->Tabs())) return false;
    const TRVBorder* sb = s->Border();
    // For a paragraph without a border it is enough that the style draws none; its widths, colour
    // and offsets do not matter then.
    if (!Border.HasBorder) return sb->Style() == rvbNone;
    const TRVBorder* cb = c->Border();
    // The gap counts only between lines, so for a single line it may differ.
    if (sb->Style() != cb->Style() || sb->Width() != cb->Width() ||
        (sb->Style() != rvbSingle && sb->InternalWidth() != cb->InternalWidth()) || sb->Color() != cb->Color() ||
        !sb->VisibleBorders()->IsEqual(cb->VisibleBorders()) || !sb->BorderOffsets()->IsEqual(cb->BorderOffsets()))
      return false;
    return s->Background()->Color() == clNone || s->Background()->BorderOffsets()->IsEqual(sb->BorderOffsets());
  };
  // A style that matches has the alignment, indents, spacing and outline level of the new one.
  for (Integer i : IndexedStyles(styles, c->EqualityHash(), RVRTFImportParaHash))
    if (matches(i)) return i;
  return -1;
}

// Rates the allowed paragraph styles and returns the best without adding one. As for text styles,
// the lower number wins a tie and style 0 is the answer when no score is above 0. The sum is kept
// in 64 bits and cut to the Integer range when it is stored as the best.
Integer TRVRTFImport::FindClosestParaStyle() {
  const TRVRTFParaProperties& pp = Reader.RTFState().ParaProps();
  const bool docHasDirection = CurrentRVData->GetBiDiMode() != rvbdUnspecified;
  const TRVBiDiMode direction = ParaDirection(pp);
  const TRVRTFParaBorder* rtfBorder = pp.HasBorder() ? pp.BorderIfAny() : nullptr;
  Integer beforeTw = pp.SpaceBeforeTw, afterTw = pp.SpaceAfterTw;
  if (rtfBorder) {
    if (const TRVRTFBorderSide* top = rtfBorder->SideIfAny(rtf_side_Top)) beforeTw += top->GetAdditionalSpaceTw();
    if (const TRVRTFBorderSide* bottom = rtfBorder->SideIfAny(rtf_side_Bottom))
      afterTw += bottom->GetAdditionalSpaceTw();
  }
  const bool woc = Reader.GetWidowOrphanControl(pp);
  // A height keeps its sign here: positive means at least, negative means exactly.
  const Integer p =
      pp.LineSpacingMulti ? RVRTFImportRound(static_cast<double>(pp.LineSpacing) * 100.0 / 240.0) : pp.LineSpacing;
  const bool tabsCount = FRVStyle->SpacesInTab() <= 0;
  auto twips = [this](TRVStyleLength v) { return FRVStyle->GetAsTwips(v); };
  auto sideSpacing = [&](TRVRTFSide Side) {
    const TRVRTFBorderSide* s = rtfBorder ? rtfBorder->SideIfAny(Side) : nullptr;
    return s ? s->SpaceTw : 0;
  };

  TParaInfos* styles = FRVStyle->ParaStyles();
  Integer best = 0;
  Integer bestScore = 0;
  for (Integer i = 0; i < styles->Count(); ++i) {
    TParaInfo* s = (*styles)[i];
    if (!AllowUseStyle(i, false)) continue;
    Int64 score = 0;
    if (s->Alignment() == static_cast<TRVAlignment>(pp.Alignment)) {
      const bool lastLineFits = (pp.Alignment == rtf_al_Justify && s->LastLineAlignment() == rvllaDefault) ||
                                (pp.Alignment == rtf_al_Distribute && s->LastLineAlignment() == rvllaJustify);
      score += lastLineFits ? 66666 : 50000;
    }
    if (RVRTFImportHasAnyOption(s->Options(), RVRTFImportParaProtection())) score -= 100000;
    if (docHasDirection && s->BiDiMode() == direction) score += 10000;
    score += RVIntSimilarityValue(pp.LeftIndentTw, twips(s->LeftIndent()), 66);
    score += RVIntSimilarityValue(pp.RightIndentTw, twips(s->RightIndent()), 66);
    score += RVIntSimilarityValue(pp.FirstIndentTw, twips(s->FirstIndent()), 66);
    score += RVIntSimilarityValue(beforeTw, twips(s->SpaceBefore()), 66);
    score += RVIntSimilarityValue(afterTw, twips(s->SpaceAfter()), 66);
    if (s->OutlineLevel() == pp.OutlineLevel) score += 50000;
    score += RVColorSimilarityValue(s->Background()->Color(), pp.Color, 10000, 50000);
    if (s->Options().Contains(rvpaoKeepLinesTogether) == pp.KeepLinesTogether) score += 500;
    if (s->Options().Contains(rvpaoKeepWithNext) == pp.KeepWithNext) score += 500;
    if (s->Options().Contains(rvpaoWidowOrphanControl) == woc) score += 500;
    // A percentage against a height costs 20000 and a minimum height against an exact one 15000;
    // the same kind is rated by distance. For p = -300, an exact style is compared with 300 and an
    // at-least style loses 15000.
    switch (s->LineSpacingType()) {
      case rvlsPercent: score += pp.LineSpacingMulti ? RVIntSimilarityValue(p, s->LineSpacing(), 5000) : -20000; break;
      case rvlsLineHeightAtLeast:
        score += pp.LineSpacingMulti ? -20000 : p < 0 ? -15000 : RVIntSimilarityValue(p, twips(s->LineSpacing()), 333);
        break;
      case rvlsLineHeightExact:
        score += pp.LineSpacingMulti ? -20000 : p > 0 ? -15000 : RVIntSimilarityValue(-p, twips(s->LineSpacing()), 333);
        break;
      default: score -= 20000; break;
    }
    const TRVBorder* sb = s->Border();
    if (!rtfBorder) {
      if (sb->Style() == rvbNone) score += 20000;
    } else {
      const TRVRect* bo = sb->BorderOffsets();
      const TRVRect* go = s->Background()->BorderOffsets();
      // The offsets of the border and of the background are both rated, so the spacing of a side
      // counts twice.
      for (const TRVRect* r : {bo, go}) {
        score += RVIntSimilarityValue(sideSpacing(rtf_side_Left), twips(r->Left()), 66);
        score += RVIntSimilarityValue(sideSpacing(rtf_side_Top), twips(r->Top()), 66);
        score += RVIntSimilarityValue(sideSpacing(rtf_side_Right), twips(r->Right()), 66);
        score += RVIntSimilarityValue(sideSpacing(rtf_side_Bottom), twips(r->Bottom()), 66);
      }
      for (TRVRTFSide side : {rtf_side_Left, rtf_side_Top, rtf_side_Right, rtf_side_Bottom}) {
        bool shown = false;
        switch (side) {
          case rtf_side_Left: shown = sb->VisibleBorders()->Left(); break;
          case rtf_side_Top: shown = sb->VisibleBorders()->Top(); break;
          case rtf_side_Right: shown = sb->VisibleBorders()->Right(); break;
          default: shown = sb->VisibleBorders()->Bottom(); break;
        }
        shown = shown && sb->Style() != rvbNone;
        // If the file has no line on this side, a style that shows none gains 20000. If the file
        // has one and the style does not show it, the side adds nothing.
        if (!RVRTFImportSideHasLines(rtfBorder, side)) {
          if (!shown) score += 20000;
          continue;
        }
        if (!shown) continue;
        const TRVRTFBorderSide* rs = rtfBorder->SideIfAny(side);
        TRVBorderStyle style = rvbNone;
        TRVStyleLength width = 0, internalWidth = 0;
        // Here each side is converted for itself, while ConvertParaBorder takes one side as the
        // model for all four. In a mixed box the style that fits more of the sides therefore
        // scores higher.
        ConvertBorderSide(*rs, side == rtf_side_Right || side == rtf_side_Bottom, style, width, internalWidth);
        score += 5000 + RVIntSimilarityValue(width, sb->Width(), 66) +
                 RVIntSimilarityValue(internalWidth, sb->InternalWidth(), 1000) +
                 RVColorSimilarityValue(sb->Color(), RVRTFImportBorderColor(rs->Color), 3333, 3000);
        if (style == sb->Style()) score += 1000;
      }
      // Tab stops count here only, as they always have for this search.
      if (tabsCount) {
        const TRVRTFTabList* rtfTabs = pp.TabsIfAny();
        const Integer rtfCount = rtfTabs ? rtfTabs->Count() : 0;
        const Integer styleCount = s->Tabs()->Count();
        const Integer n = std::min(rtfCount, styleCount);
        for (Integer t = 0; t < n; ++t) {
          const TRVRTFTab* rt = rtfTabs->Get(t);
          const TRVTabInfo* st = s->Tabs()->GetItem(t);
          score += RVIntSimilarityValue(rt->PositionTW, twips(st->Position()), 13);
          if (RVRTFImportTabAlign(rt->Align) == st->Align()) score += 100;
          if (RVRTFImportTabLeader(rt->Leader) == st->Leader()) score += 50;
        }
        // Equal counts cancel out to 0, and a tab without a partner costs 400. With 3 tabs in the
        // file and 2 in the style the sum is 1600 - 800 - 1200 = -400.
        score += 800 * n - 400 * styleCount - 400 * rtfCount;
      }
    }
    if (score > bestScore) {
      bestScore = static_cast<Integer>(std::min<Int64>(score, MaxInt));
      best = i;
    }
  }
  return best;
}

Integer TRVRTFImport::FindOrAddParaStyle() {
  if (Props.ParaStyleMode() == rvrsUseSpecified)
    return RVRTFImportWithin(Props.ParaStyleNo(), FRVStyle->ParaStyles()->Count());
  const bool cached = StyleCachesUsable();
  std::string key;
  if (cached) {
    ParaStyleKey(FParaKeyBuffer);
    auto it = FParaStyleCache.find(FParaKeyBuffer);
    if (it != FParaStyleCache.end()) {
      // The choice of the text style that follows reads these two templates, so a cache hit has to
      // restore them along with the number. For the same reason a new entry is stored after the
      // search, when they have been set.
      FRTFParaStyleTemplate = it->second.RTFTemplate;
      FParaStyleTemplate = it->second.Template;
      return it->second.StyleNo;
    }
    key = FParaKeyBuffer;
  }
  const Integer no = Props.ParaStyleMode() == rvrsUseClosest ? FindClosestParaStyle() : AddParaStyleIfNeeded();
  if (cached) FParaStyleCache.emplace(std::move(key), TParaCacheEntry{no, FRTFParaStyleTemplate, FParaStyleTemplate});
  return no;
}

Integer TRVRTFImport::AddParaStyleIfNeeded() {
  const TParaBorderInfo border = ConvertParaBorder(Reader.RTFState().ParaProps());
  return RVRTFImportFindOrAddStyle(
      CurrentRVData, FRVStyle->ParaStyles(), FRVStyle->GetParaStyleClass(), FRVStyle, RVRTFImportUsesTemplates(RVData),
      [&](TParaInfo* Style) { InitNewParaStyle(Style, border); },
      [this](TParaInfo* Style) { return FindParaStyleInSheet(Style); },
      [&] { return FindExactParaStyle(border); });
}

// Finds or adds a paragraph style with the given alignment and left indent and no other indents;
// the rest follows style 0. The plain answer, aligned left without an indent, is kept in
// FEmptyPara for the rest of the read. When the closest style is wanted, style 0 is taken without
// a search.
Integer TRVRTFImport::FindOrAddSimpleParaStyle(TRVAlignment Alignment, Integer LeftIndentTw) {
  const bool plain = Alignment == rvaLeft && LeftIndentTw == 0;
  if (plain && FEmptyPara >= 0) return FEmptyPara;
  Integer no = 0;
  switch (Props.ParaStyleMode()) {
    case rvrsUseSpecified: no = RVRTFImportWithin(Props.ParaStyleNo(), FRVStyle->ParaStyles()->Count()); break;
    case rvrsUseClosest: no = 0; break;
    case rvrsAddIfNeeded: {
      TParaInfos* styles = FRVStyle->ParaStyles();
      TParaInfo* style0 = (*styles)[0];
      // Style 0 will do when it already has these indents and this alignment, and then nothing is
      // added.
      if (FRVStyle->GetAsTwips(style0->LeftIndent()) == LeftIndentTw && style0->RightIndent() == 0 &&
          style0->FirstIndent() == 0 && style0->Alignment() == Alignment)
        break;
      TParaInfos scratch(FRVStyle->GetParaStyleClass(), FRVStyle);
      TParaInfo* tmp = scratch.Add();
      tmp->Assign(style0);
      tmp->SetLeftIndent(FRVStyle->TwipsToUnits(LeftIndentTw));
      tmp->SetRightIndent(0);
      tmp->SetFirstIndent(0);
      tmp->SetAlignment(Alignment);
      tmp->SetStandard(false);
      if (RVRTFImportUsesTemplates(RVData)) {
        TRVStyleTemplateCollection* templates = FRVStyle->StyleTemplates();
        if (TRVStyleTemplate* normal = templates ? templates->NormalStyleTemplate() : nullptr)
          tmp->SetStyleTemplateId(normal->Id());
      }
      no = FindEqualParaStyle(tmp);
      if (no < 0) {
        // A copy goes into the sheet because tmp belongs to scratch and is destroyed with it.
        TParaInfo* added = styles->AddCopy(tmp);
        no = styles->Count() - 1;
        CurrentRVData->AfterAddStyle(added);
      }
      break;
    }
  }
  if (plain) FEmptyPara = no;
  return no;
}

// Answers style 0 unless the document uses templates and style 0 belongs to another paragraph
// template than ParaNo does. In that case a copy of style 0 tied to the paragraph's template is
// found or added. ParaNo must be a number of the current sheet.
Integer TRVRTFImport::DefaultTextStyleForPara(Integer ParaNo) {
  switch (Props.TextStyleMode()) {
    case rvrsUseSpecified: return RVRTFImportWithin(Props.TextStyleNo(), FRVStyle->TextStyles()->Count());
    case rvrsUseClosest: return 0;
    case rvrsAddIfNeeded: break;
  }
  if (!RVRTFImportUsesTemplates(RVData)) return 0;
  TFontInfos* styles = FRVStyle->TextStyles();
  const TRVStyleTemplateId paraTemplate = (*FRVStyle->ParaStyles())[ParaNo]->StyleTemplateId();
  if ((*styles)[0]->ParaStyleTemplateId() == paraTemplate) return 0;
  // Templates are in use here, so the last argument, the exact search, is not called and merely
  // fills its place.
  return RVRTFImportFindOrAddStyle(
      CurrentRVData, styles, FRVStyle->GetTextStyleClass(), FRVStyle, true,
      [&](TFontInfo* Style) {
        Style->Assign((*styles)[0]);
        Style->SetParaStyleTemplateId(paraTemplate);
      },
      [this](TFontInfo* Style) { return FindTextStyleInSheet(Style); }, [] { return -1; });
}

// ---------------------------------------------------------------------------------------------
// Entry points

namespace {

// A load needs an empty root document and no wish to insert. Reading into a cell or into a
// document with content counts as an insertion, so ReaderEndParsing leaves the page setup alone.
bool RVRTFImportIsLoad(TCustomRVData* RVData, bool InsertMode) {
  return !InsertMode && RVData->ItemCount() == 0 && RVData->GetFlags().Contains(rvflRoot);
}

// After a read, however it ended, the root refreshes what depends on its style templates when
// the read may have changed them.
void RVRTFImportStyleTemplatesChanged(TCustomRVData* RVData) {
  TRVDataRootProperties* props = RVData->GetAbsoluteRootData()->GetRootProperties();
  if (!props || !props->UseStyleTemplates || props->StyleTemplateInsertMode == rvstimIgnoreSourceStyleTemplates) return;
  // Data that is not of the formatted kind is passed over.
  if (auto* formatted = dynamic_cast<TCustomRVFormattedData*>(RVData)) formatted->DoStyleTemplatesChange();
}

}  // namespace

// Makes the reader class known by name and installs the two reading hooks. In both, the refresh
// after template changes also runs when an exception passes through, because styles added before
// it remain in the sheet.
void RVInstallRTFImport() {
  RegisterClass(TRVRTFReader::StaticClass());
  TRVRTFReadingHooks hooks;
  hooks.ReadFromStream = [](TRVRTFReaderProperties* Props, TStream& Stream, TCustomRVData* RVData,
                            bool InsertMode) -> TRVRTFErrorCode {
    TRVRTFErrorCode ec;
    try {
      // The insertion point is the current number of items, so this hook appends: an empty
      // document starts at 0, and one with five items goes on at 5.
      TRVRTFImport import(*Props, RVData, false, !RVRTFImportIsLoad(RVData, InsertMode), RVData->ItemCount());
      ec = import.Read(Stream);
    } catch (...) {
      RVRTFImportStyleTemplatesChanged(RVData);
      throw;
    }
    RVRTFImportStyleTemplatesChanged(RVData);
    return ec;
  };
  hooks.InsertFromStream = [](TRVRTFReaderProperties* Props, TStream& Stream, TCustomRVData* RVData,
                              Integer& Index) -> TRVRTFErrorCode {
    TRVRTFErrorCode ec;
    try {
      TRVRTFImport import(*Props, RVData, true, true, Index);
      ec = import.Read(Stream);
    } catch (...) {
      // Handed back on failure too, so the caller learns where the first item went, or gets -1
      // when none was recorded.
      Index = Props->Index;
      RVRTFImportStyleTemplatesChanged(RVData);
      throw;
    }
    Index = Props->Index;
    RVRTFImportStyleTemplatesChanged(RVData);
    return ec;
  };
  RVSetRTFReadingHooks(hooks);
}

namespace {
// Wherever this unit is part of the program, documents can read RTF.
[[maybe_unused]] const bool GRTFImportInstalled = [] {
  // Runs while static objects are initialised, before main. What it calls must therefore work at
  // that time, whatever order the other static objects are set up in. The constant exists just for
  // this call.
  RVInstallRTFImport();
  return true;
}();
}  // namespace
