// Loading and saving the viewer's document: RVF with the viewer's colour, background and layout,
// plain text (a selection from the document the user works in), RTF through the installed reader
// and writer (with the headers and footers brought into the viewer's style sheet), DocX through the
// installed writer, and the recognition of a stream's format.
#include <memory>

#include "Graphics.h"
#include "RVErrors.h"
#include "RVFReader.h"
#include "RVHtmlSave.h"
#include "RVIOServices.h"
#include "RVLayoutInfo.h"
#include "RVNote.h"
#include "RVRTFProps.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "RVUni.h"
#include "SysUtils.h"
#include "VazeVeda.h"

namespace {

// What the RVF reader gives the viewer's background: its placement and picture. The picture goes
// into the background's own bitmap when it can be drawn into one, else the background takes it.
class TViewerBackgroundTarget : public IRVFBackgroundTarget {
 public:
  explicit TViewerBackgroundTarget(TCustomVazeVeda* Viewer) : FViewer(Viewer) {}
  void SetStyleOrdinal(Integer Value) override {
    // An ordinal outside the known styles is ignored and the viewer keeps the style it has;
    // casting it would make a value that the enumeration does not name.
    if (Value >= 0 && Value < RVBackgroundStyleCount) FViewer->SetBackgroundStyle(static_cast<TBackgroundStyle>(Value));
  }
  void SetImage(std::unique_ptr<TGraphic> Value) override {
    // A null picture also goes this way, to reach the background bitmap as null. Value keeps
    // ownership during the attempt, so after an exception the picture is still there for the
    // second way, and after a success it is freed on return.
    if (!Value || FViewer->BackgroundBitmap()) {
      try {
        FViewer->SetBackgroundBitmap(Value.get());
        return;
      } catch (const Exception&) {
        // A picture that no bitmap can hold stays a picture of its own class.
      }
    }
    if (Value) {
      // Ownership passes to the background with release. This path does not go through
      // SetBackgroundBitmap, so the change is announced by hand.
      FViewer->Background->AssignImage(Value.release(), FViewer->RVData, false, FViewer);
      FViewer->DoOnBackBitmapChange(FViewer);
    }
  }

 private:
  // Not owned. The viewer must outlive the target, also when the target was handed out by
  // CreateRVFBackgroundTarget.
  TCustomVazeVeda* FViewer;
};

// The bytes from the stream's position on, at most Count of them; the position is kept.
std::string PeekBytes(TStream& Stream, Int64 Start, Integer Count) {
  std::string bytes(static_cast<size_t>(Count), '\0');
  Stream.SetPosition(Start);
  const Integer read = Stream.Read(bytes.data(), Count);
  // A short read shortens the result and a negative count is taken as 0: with four bytes left and
  // a Count of 10 the string has four characters. Callers must not assume that Count bytes are
  // there.
  bytes.resize(static_cast<size_t>(std::max(read, 0)));
  Stream.SetPosition(Start);
  return bytes;
}

// An empty string passes too, so LoadFromStreamEx accepts a stream with nothing left in it as an
// empty text.
bool AllZero(const std::string& Bytes) {
  for (char c : Bytes)
    if (c != 0) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RVF

namespace {

// An RVF read into the viewer's document: the viewer's colour is the starting value the reader
// may replace, its background takes what is read, and a layout read (WithLayout) is applied
// without formatting.
template <typename TRead>
bool ReadRVF(TCustomVazeVeda* Viewer, bool WithLayout, TRead Read) {
  // The reader gets this copy by reference, so a document without a colour leaves the viewer's own
  // in place. The copy is written back after a failed read as well, but not when Read throws.
  TColor color = Viewer->Color();
  TViewerBackgroundTarget background(Viewer);
  std::unique_ptr<TRVLayoutInfo> layout(WithLayout ? new TRVLayoutInfo() : nullptr);
  const bool result = Read(color, &background, layout.get());
  // Without WithLayout there is no layout object and the reader is given null. With it, the layout
  // is applied just when the reader marked it as loaded, so a document that carries none leaves
  // the viewer's layout alone.
  if (layout && layout->Loaded) Viewer->ApplyLayoutInfo(layout.get());
  layout.reset();
  Viewer->SetColor(color);
  return result;
}

}  // namespace

bool TCustomVazeVeda::LoadRVFFromStream(TStream& Stream) {
  return ReadRVF(this, true, [&](TColor& Color, IRVFBackgroundTarget* Back, TRVLayoutInfo* Layout) {
    return RVData->LoadRVFFromStream(Stream, Color, Back, Layout);
  });
}

bool TCustomVazeVeda::LoadRVF(const UnicodeString& FileName) {
  return ReadRVF(this, true, [&](TColor& Color, IRVFBackgroundTarget* Back, TRVLayoutInfo* Layout) {
    return RVData->LoadRVF(FileName, Color, Back, Layout);
  });
}

std::unique_ptr<IRVFBackgroundTarget> TCustomVazeVeda::CreateRVFBackgroundTarget() {
  // The caller owns the target, which points back to this viewer and must be gone before the
  // viewer is.
  return std::make_unique<TViewerBackgroundTarget>(this);
}

bool TCustomVazeVeda::InsertRVFFromStream(TStream& Stream, Integer Index) {
  // ReadRVF is told to make no layout, so an inserted fragment cannot change the viewer's layout.
  // Its colour and background are still offered to the viewer, as in a full load;
  // AppendRVFFromStream does the same.
  return ReadRVF(this, false, [&](TColor& Color, IRVFBackgroundTarget* Back, TRVLayoutInfo*) {
    return RVData->InsertRVFFromStream(Stream, Index, Color, Back, nullptr, false);
  });
}

bool TCustomVazeVeda::AppendRVFFromStream(TStream& Stream, Integer ParaNo) {
  return ReadRVF(this, false, [&](TColor& Color, IRVFBackgroundTarget* Back, TRVLayoutInfo*) {
    return RVData->AppendRVFFromStream(Stream, ParaNo, Color, Back);
  });
}

bool TCustomVazeVeda::SaveRVFToStream(TStream& Stream, bool SelectionOnly) {
  // The layout is a snapshot made for this one save and freed on return; SaveRVF makes its own in
  // the same way.
  std::unique_ptr<TRVLayoutInfo> layout(CreateLayoutInfo());
  return RVData->SaveRVFToStream(Stream, SelectionOnly, Color(), Background.get(), layout.get(), true);
}

bool TCustomVazeVeda::SaveRVF(const UnicodeString& FileName, bool SelectionOnly) {
  std::unique_ptr<TRVLayoutInfo> layout(CreateLayoutInfo());
  return RVData->SaveRVF(FileName, SelectionOnly, Color(), Background.get(), layout.get(), true);
}

// ---------------------------------------------------------------------------------------------
// Plain text

bool TCustomVazeVeda::LoadText(const UnicodeString& FileName, Integer StyleNo, Integer ParaNo, bool AsSingleParagraph,
                               Cardinal CodePage) {
  return RVData->LoadText(FileName, StyleNo, ParaNo, AsSingleParagraph, CodePage);
}

bool TCustomVazeVeda::LoadTextFromStream(TStream& Stream, Integer StyleNo, Integer ParaNo, bool AsSingleParagraph,
                                         Cardinal CodePage) {
  return RVData->LoadTextFromStream(Stream, StyleNo, ParaNo, AsSingleParagraph, CodePage);
}

bool TCustomVazeVeda::LoadTextW(const UnicodeString& FileName, Integer StyleNo, Integer ParaNo,
                                bool DefAsSingleParagraph) {
  return RVData->LoadTextW(FileName, StyleNo, ParaNo, DefAsSingleParagraph);
}

bool TCustomVazeVeda::LoadTextFromStreamW(TStream& Stream, Integer StyleNo, Integer ParaNo,
                                          bool DefAsSingleParagraph) {
  return RVData->LoadTextFromStreamW(Stream, StyleNo, ParaNo, DefAsSingleParagraph);
}

bool TCustomVazeVeda::SaveText(const UnicodeString& FileName, Integer LineWidth, Cardinal CodePage) {
  return RVData->SaveText(FileName, LineWidth, false, CodePage);
}

bool TCustomVazeVeda::SaveTextW(const UnicodeString& FileName, Integer LineWidth) {
  // Both savers share one method of the document: the flag chooses Unicode, and the code page, of
  // no use then, is passed as 0.
  return RVData->SaveText(FileName, LineWidth, true, 0);
}

namespace {

// The document a selection is saved from: the innermost chosen one.
TCustomRVData* SelectionDocument(TCustomRVData* Root) {
  // Each step goes from a document to the one chosen inside it, for instance from the root to a
  // table cell and on to a cell of a table within that. Without a chosen document the root itself
  // is the answer.
  TCustomRVData* data = Root;
  // Chosen documents nest as items do; the bound keeps a broken chain from looping.
  for (Integer depth = 0; depth < RVFMaxNestingDepth; ++depth) {
    TCustomRVData* chosen = data->GetChosenRVData();
    // A cell being edited holds its items in its editor's document.
    if (chosen) chosen = chosen->GetRVData();
    // A document that names itself as chosen ends the walk, just as a missing one does.
    if (!chosen || chosen == data) break;
    data = chosen;
  }
  return data;
}

}  // namespace

bool TCustomVazeVeda::SaveTextToStream(const UnicodeString& Path, TStream& Stream, Integer LineWidth,
                                       bool SelectionOnly, bool TextOnly, Cardinal CodePage) {
  // A selection is looked up in the viewer that SelectionViewer names, which need not be this one,
  // while a whole document is saved from this viewer's own root. SaveTextToStreamW chooses in the
  // same way.
  TCustomRVData* data = SelectionOnly ? SelectionDocument(SelectionViewer()->RVData) : RVData;
  return data->SaveTextToStreamA(Path, Stream, LineWidth, SelectionOnly, TextOnly, CodePage, true);
}

bool TCustomVazeVeda::SaveTextToStreamW(const UnicodeString& Path, TStream& Stream, Integer LineWidth,
                                        bool SelectionOnly, bool TextOnly, bool WriteSignature) {
  TCustomRVData* data = SelectionOnly ? SelectionDocument(SelectionViewer()->RVData) : RVData;
  return data->SaveTextToStreamW(Path, Stream, LineWidth, SelectionOnly, TextOnly, false, WriteSignature, true);
}

// ---------------------------------------------------------------------------------------------
// RTF and recognition

bool TCustomVazeVeda::LoadRTFFromStream(TStream& Stream) {
  // The result is not used: the call is made for its effect and has to come before the load. Every
  // reader code other than rtf_ec_OK becomes false, so callers cannot tell the errors apart.
  RTFReadProperties();
  return RVData->LoadRTFFromStream(Stream) == rtf_ec_OK;
}

bool TCustomVazeVeda::LoadRTF(const UnicodeString& FileName) {
  RTFReadProperties();
  return RVData->LoadRTF(FileName) == rtf_ec_OK;
}

bool TCustomVazeVeda::LoadFromStream(TStream& Stream, TRVYesNoAuto IsTextUnicode) {
  bool unicode = false;
  TRVLoadFormat format = rvlfText;
  // All three formats are allowed and text is really loaded; what was recognised is dropped. A
  // caller that needs it uses LoadFromStreamEx.
  return LoadFromStreamEx(Stream, IsTextUnicode, TRVLoadFormats{rvlfText, rvlfRTF, rvlfRVF}, true, unicode, format);
}

bool TCustomVazeVeda::LoadFromStreamEx(TStream& Stream, TRVYesNoAuto IsTextUnicode, TRVLoadFormats AllowedFormats,
                                       bool AllowLoadText, bool& Unicode, TRVLoadFormat& LoadedFormat) {
  // The old document goes first, so a false result leaves the viewer empty rather than as it was.
  // The signatures of RTF and RVF are tried before plain text, which is the fallback. Unicode and
  // LoadedFormat may have been set even when the result is false.
  Clear();
  // Every test reads from where the stream stands; what lies before belongs to someone else.
  const Int64 start = Stream.Position();
  const Int64 available = Stream.Size() - start;
  // Ten bytes are enough for the longest signature tested, the five characters that open an RTF
  // written as two-byte units.
  const std::string head = PeekBytes(Stream, start, 10);
  Unicode = false;

  bool ansiRTF = false, unicodeRTF = false;
  if (AllowedFormats.Contains(rvlfRTF)) {
    // At least one byte must follow the signature. For the two-byte form the size must be even as
    // well, so the smallest stream that passes has 12 bytes, not 11.
    ansiRTF = available > 5 && head.compare(0, 5, "{\\rtf") == 0;
    unicodeRTF = !ansiRTF && available >= 11 && available % 2 == 0 && head == std::string("{\0\\\0r\0t\0f\0", 10);
  }

  // The signature must be followed by a digit from 2 to 9. Reading head[5] stays within the string
  // even after a short read: the comparison before it has proved five characters, and the index
  // after the last one yields a zero.
  if (!ansiRTF && !unicodeRTF && AllowedFormats.Contains(rvlfRVF) && available > 5 &&
      head.compare(0, 5, "-8 1 ") == 0 && head[5] >= '2' && head[5] <= '9') {
    Stream.SetPosition(start);
    if (LoadRVFFromStream(Stream)) {
      LoadedFormat = rvlfRVF;
      return true;
    }
  }

  // A failed RVF read may have moved the stream and left items behind, so both are reset before
  // the next attempt.
  Stream.SetPosition(start);
  Clear();
  if (ansiRTF) {
    // When the reader fails, control falls through to the text branch, so a broken RTF can still
    // be loaded as its plain source if text is allowed.
    if (LoadRTFFromStream(Stream)) {
      LoadedFormat = rvlfRTF;
      return true;
    }
  } else if (unicodeRTF) {
    const std::string bytes = Stream.ReadAll();
    std::string narrow;
    narrow.reserve(bytes.size() / 2);
    bool ascii = true;
    // The units are taken low byte first: the bytes 7B 00 give 7B, the opening brace. The first
    // unit above 127 ends the loop and rules out RTF, because the reader is given one byte for
    // each character and a wider unit would not fit without loss.
    for (size_t i = 0; i + 1 < bytes.size() && ascii; i += 2) {
      const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
      ascii = unit <= 127;
      narrow.push_back(static_cast<char>(unit));
    }
    if (ascii) {
      TBytesStream rtf(narrow);
      if (LoadRTFFromStream(rtf)) {
        Unicode = true;
        LoadedFormat = rvlfRTF;
        return true;
      }
    }
  }

  // This removes what a failed RTF read may have added, before text is put in or false is
  // returned.
  Clear();
  if (!AllowedFormats.Contains(rvlfText)) return false;
  LoadedFormat = rvlfText;
  Stream.SetPosition(start);
  const std::string bytes = Stream.ReadAll();
  // This must come before the test for control characters, which would refuse zero bytes. The
  // stream counts as an empty text: nothing is added and Unicode stays false.
  if (AllZero(bytes)) return true;
  // The bytes are examined just in automatic mode, and anything but a definite answer is treated
  // as single-byte text.
  const bool utf16 = IsTextUnicode == rvynaYes ||
                     (IsTextUnicode == rvynaAuto && RVTestStringUnicode(bytes) == rvutUnicode);
  if (!utf16) {
    // A byte below 9 marks the data as binary; tab (9), line feed (10) and carriage return (13)
    // pass. The cast matters where char is signed: without it a byte such as E9 would be negative
    // and be refused.
    for (char c : bytes)
      if (static_cast<unsigned char>(c) < 9) return false;
    // With AllowLoadText false the stream is just recognised: the result is true and LoadedFormat
    // says text, but the document stays empty.
    if (AllowLoadText) RVData->AddTextNLA(bytes, 0, 0, 0, false, {}, 0);
    return true;
  }
  Unicode = true;
  // Two-byte units cannot fill an odd number of bytes, so the data is refused before any
  // conversion.
  if (bytes.size() % 2 != 0) return false;
  TRVUnicodeString text = RVRawBytesToUnicode(bytes);
  // The byte-order mark is not text; a reversed one has the rest swapped to this byte order.
  const Char* first = RVSkipUnicodeBOM(text);
  // The pointer leads into text itself, so its distance from the start is the number of units to
  // remove, 0 when there is no mark. It must not be used after the erase.
  text.erase(0, static_cast<size_t>(first - text.data()));
  for (Char c : text)
    if (c < 9) return false;
  if (AllowLoadText) RVData->AddTextNLW(text, 0, 0, 0, false, {});
  return true;
}

// Made before any ordinary static initializer runs: the export unit installs its writer from one,
// in whatever order the program's units are initialised.
__attribute__((init_priority(101)))
std::function<bool(TCustomVazeVeda& Viewer, TStream& Stream, bool SelectionOnly)> RVDocXWriter;

namespace {

// The saving data of an HTML export of the viewer.
void InitViewerHTMLSavingData(TCustomVazeVeda& Viewer, TRVHTMLSavingData& Data, const UnicodeString& Path,
                              const UnicodeString& Title, const UnicodeString& ImagesPrefix,
                              TRVSaveOptions Options) {
  // These are the settings of the plain export. Every field set here has a fixed value or comes
  // from the viewer or the arguments, so InitViewerHTMLSavingDataEx can start from it and replace
  // what differs.
  Data.imgSavePrefix = ImagesPrefix;
  Data.CPPrefix = u"VazeVedaCheckpoint";
  Data.SaveOptions = Options;
  Data.ImgSaveNo = 0;
  Data.Path = Path;
  Data.Title = Title;
  Data.ExtraStyles.clear();
  Data.ExternalCSS.clear();
  Data.LeftMargin = Viewer.LeftMargin();
  Data.TopMargin = Viewer.TopMargin();
  Data.RightMargin = Viewer.RightMargin();
  Data.BottomMargin = Viewer.BottomMargin();
  Data.CSSVersion = false;
  // In the plain export style sheets are used just when the options force them; the export with a
  // style sheet turns this on regardless.
  Data.UseCSS = Options.Contains(rvsoForceNonTextCSS);
}

}  // namespace

bool TCustomVazeVeda::SaveHTML(const UnicodeString& FileName, const UnicodeString& Title,
                               const UnicodeString& ImagesPrefix, TRVSaveOptions Options) {
  TRVHTMLSavingData data;
  // The folder comes from the file name. SaveHTMLToStream has no file name to take it from, so
  // there the caller passes the path.
  InitViewerHTMLSavingData(*this, data, ExtractFilePath(FileName), Title, ImagesPrefix, Options);
  return RVData->SaveHTML(FileName, GetColor(), Background.get(), &data);
}

bool TCustomVazeVeda::SaveHTMLToStream(TStream& Stream, const UnicodeString& Path, const UnicodeString& Title,
                                       const UnicodeString& ImagesPrefix, TRVSaveOptions Options) {
  TRVHTMLSavingData data;
  InitViewerHTMLSavingData(*this, data, Path, Title, ImagesPrefix, Options);
  return RVData->SaveHTMLToStream(Stream, GetColor(), Background.get(), &data);
}

namespace {

// The saving data of an export with a style sheet.
void InitViewerHTMLSavingDataEx(TCustomVazeVeda& Viewer, TRVHTMLSavingData& Data, const UnicodeString& Path,
                                const UnicodeString& Title, const UnicodeString& ImagesPrefix,
                                const UnicodeString& ExtraStyles, const UnicodeString& ExternalCSS,
                                const UnicodeString& CPPrefix, TRVSaveOptions Options) {
  // The common settings must come first: run after the lines below, they would clear the extra
  // styles and the external sheet and turn CSSVersion off again.
  InitViewerHTMLSavingData(Viewer, Data, Path, Title, ImagesPrefix, Options);
  Data.CPPrefix = CPPrefix;
  Data.ExtraStyles = ExtraStyles;
  Data.ExternalCSS = ExternalCSS;
  Data.CSSVersion = true;
  Data.UseCSS = true;
}

}  // namespace

bool TCustomVazeVeda::SaveHTMLEx(const UnicodeString& FileName, const UnicodeString& Title,
                                 const UnicodeString& ImagesPrefix, const UnicodeString& ExtraStyles,
                                 const UnicodeString& ExternalCSS, const UnicodeString& CPPrefix,
                                 TRVSaveOptions Options) {
  TRVHTMLSavingData data;
  InitViewerHTMLSavingDataEx(*this, data, ExtractFilePath(FileName), Title, ImagesPrefix, ExtraStyles, ExternalCSS,
                             CPPrefix, Options);
  return RVData->SaveHTMLEx(FileName, GetColor(), Background.get(), &data);
}

bool TCustomVazeVeda::SaveHTMLToStreamEx(TStream& Stream, const UnicodeString& Path, const UnicodeString& Title,
                                         const UnicodeString& ImagesPrefix, const UnicodeString& ExtraStyles,
                                         const UnicodeString& ExternalCSS, const UnicodeString& CPPrefix,
                                         TRVSaveOptions Options) {
  TRVHTMLSavingData data;
  InitViewerHTMLSavingDataEx(*this, data, Path, Title, ImagesPrefix, ExtraStyles, ExternalCSS, CPPrefix, Options);
  return RVData->SaveHTMLToStreamEx(Stream, GetColor(), Background.get(), &data);
}

bool TCustomVazeVeda::SaveDocXToStream(TStream& Stream, bool SelectionOnly) {
  // Without an installed writer the answer is false; calling an empty std::function would throw.
  // Exceptions from the writer pass through here, but SaveDocX turns them into false.
  return RVDocXWriter && RVDocXWriter(*this, Stream, SelectionOnly);
}

bool TCustomVazeVeda::SaveDocX(const UnicodeString& FileName, bool SelectionOnly) {
  // The document is written to memory first, so a failed export returns before the target file is
  // touched.
  TRVMemoryStream ms;
  try {
    if (!SaveDocXToStream(ms, SelectionOnly)) return false;
  } catch (...) {
    return false;
  }
  return RVReplaceFileWith(FileName, ms);
}

// ---------------------------------------------------------------------------------------------
// RTF export

RV_IMPLEMENT_CLASS(TRVHFSavingData, TObject)

TRVHFSavingData::~TRVHFSavingData() = default;

// The order is header and footer, then the _1 pair, then the _E pair. It must stay the same in
// RVDataSlot and in the places array of SaveRTFWithHeadersFooters, since one index is used for all
// three. An index outside 0 to 5 gives null.
std::unique_ptr<TCustomVazeVeda>* TRVHFSavingData::RVSlot(Integer Index) {
  std::unique_ptr<TCustomVazeVeda>* slots[] = {&rvH, &rvF, &rvH_1, &rvF_1, &rvH_E, &rvF_E};
  return Index >= 0 && Index < 6 ? slots[Index] : nullptr;
}

// These pointers are borrowed. One may lead into the document of the viewer held under the same
// index in RVSlot, and is then good just as long as that viewer lives.
TCustomRVData** TRVHFSavingData::RVDataSlot(Integer Index) {
  TCustomRVData** slots[] = {&rvdH, &rvdF, &rvdH_1, &rvdF_1, &rvdH_E, &rvdF_E};
  return Index >= 0 && Index < 6 ? slots[Index] : nullptr;
}

bool TRVHFSavingData::GetRVByIndex(Integer Index, TCustomVazeVeda*& RV) const {
  // The cast lets a const method share the slot table; the slot is read and not changed. The
  // viewer stays owned by the slot, and RV is left alone when the index is out of range.
  auto* slot = const_cast<TRVHFSavingData*>(this)->RVSlot(Index);
  if (!slot) return false;
  RV = slot->get();
  return true;
}

// The slot takes ownership and destroys the viewer it held, so passing null empties it. With an
// index out of range the viewer passed in is destroyed on return.
bool TRVHFSavingData::SetRVByIndex(Integer Index, std::unique_ptr<TCustomVazeVeda> RV) {
  auto* slot = RVSlot(Index);
  if (!slot) return false;
  *slot = std::move(RV);
  return true;
}

bool TRVHFSavingData::GetRVDataByIndex(Integer Index, TCustomRVData*& RVData) const {
  TCustomRVData** slot = const_cast<TRVHFSavingData*>(this)->RVDataSlot(Index);
  if (!slot) return false;
  RVData = *slot;
  return true;
}

bool TRVHFSavingData::SetRVDataByIndex(Integer Index, TCustomRVData* RVData) {
  TCustomRVData** slot = RVDataSlot(Index);
  if (!slot) return false;
  *slot = RVData;
  return true;
}

void TRVHFSavingData::StoreStylesCount(TRVStyle* Style) {
  TextStylesCount = Style->TextStyles()->Count();
  ParaStylesCount = Style->ParaStyles()->Count();
  ListStylesCount = Style->ListStyles()->Count();
}

void TRVHFSavingData::RestoreStylesCount(TRVStyle* Style) {
  const auto trim = [](TCollection* Styles, Integer Count) {
    // Styles added since StoreStylesCount are expected at the end of the collection. With 12
    // stored and 15 present, the indexes 14, 13 and 12 go, in that order, so a deletion does not
    // shift those still to come. A negative count is treated as 0.
    for (Integer i = Styles->Count() - 1; i >= std::max(Count, 0); --i) Styles->Delete(i);
  };
  trim(Style->TextStyles(), TextStylesCount);
  trim(Style->ParaStyles(), ParaStylesCount);
  trim(Style->ListStyles(), ListStylesCount);
}

// A header or footer must agree with the main document in two things: whether style templates are
// used and, if so, which collection they come from. A mismatch raises an error, which
// SaveRTFWithHeadersFooters turns into a failed save. No document at all is accepted.
void TRVHFSavingData::CheckStyleTemplates(TCustomRVData* RVData, TCustomVazeVeda* MainRV) {
  if (!RVData) return;
  TRVStyle* style = RVData->GetRVStyle();
  const bool mainUses = MainRV->UseStyleTemplates();
  if (mainUses && style && MainRV->Style() && style->StyleTemplates() != MainRV->Style()->StyleTemplates())
    RaiseVazeVedaError(TRVErrorMessage::rverrHeaderStyleTemplates);
  TRVDataRootProperties* props = RVData->GetRootProperties();
  // A document without root properties counts as one that does not use style templates.
  if ((props && props->UseStyleTemplates) != mainUses)
    RaiseVazeVedaError(TRVErrorMessage::rverrHeaderStyleTemplateModes);
}

namespace {

// The export handlers of the copy: those of the viewer that shows the document.
void CopyExportHandlers(TCustomVazeVeda* Target, const TCustomVazeVeda* Source) {
  Target->FOnWriteHyperlink = Source->FOnWriteHyperlink;
  Target->FOnWriteObjectProperties = Source->FOnWriteObjectProperties;
  Target->FOnSaveItemToFile = Source->FOnSaveItemToFile;
  Target->FOnSaveComponentToFile = Source->FOnSaveComponentToFile;
  Target->FOnSaveRTFExtra = Source->FOnSaveRTFExtra;
  Target->FOnSaveDocXExtra = Source->FOnSaveDocXExtra;
  Target->FOnSaveImage2 = Source->FOnSaveImage2;
  // The RVF handlers must be in place before ProcessRVData inserts the stream into the copy,
  // because the insertion is what reads RVF.
  Target->FOnRVFPictureNeeded = Source->FOnRVFPictureNeeded;
  Target->FOnRVFControlNeeded = Source->FOnRVFControlNeeded;
  Target->FOnRVFImageListNeeded = Source->FOnRVFImageListNeeded;
}

}  // namespace

// A document that already uses the viewer's style sheet is exported as it stands, and a missing
// one is stored as null. Any other is copied through a memory stream into a hidden viewer with the
// main style sheet, so that its style numbers refer to the sheet the export writes.
void TRVHFSavingData::ProcessRVData(Integer Index, TCustomRVData* RVData, TCustomVazeVeda* MainRV) {
  CheckStyleTemplates(RVData, MainRV);
  if (!RVData || RVData->GetRVStyle() == MainRV->Style()) {
    SetRVDataByIndex(Index, RVData);
    return;
  }
  // The copy belongs to this pointer until the last line hands it to the slot, so an exception on
  // the way frees it. It is made invisible before it gets a parent, so that it does not show up in
  // the user's window.
  auto copy = std::make_unique<RUrozEzad>(nullptr);
  copy->SetVisible(false);
  copy->SetStyle(MainRV->Style());
  copy->SetParent(MainRV->Parent());
  copy->SetWidth(MainRV->Width());
  copy->SetRTFOptions(MainRV->RTFOptions());
  copy->SetUseStyleTemplates(MainRV->UseStyleTemplates());
  copy->SetOptions(RVData->Options());
  TRVDataRootProperties* props = RVData->GetRootProperties();
  TRVFOptions rvfOptions = props ? props->RVFOptions : copy->RVFOptions();
  copy->SetRVFOptions(rvfOptions);
  // The handlers come from the viewer that shows the header or footer, if there is one, otherwise
  // from the main viewer.
  auto* owner = dynamic_cast<TCustomVazeVeda*>(RVData->GetParentControl());
  CopyExportHandlers(copy.get(), owner ? owner : MainRV);
  // The document goes over as RVF with its styles, which the copy maps into the viewer's sheet.
  TRVMemoryStream ms;
  // The styles must travel in the stream for the mapping to work. The options belong to the source
  // document, so they are changed for this one save and put back both after an exception and after
  // a normal return.
  if (props) props->RVFOptions = rvfOptions + TRVFOptions{rvfoSaveTextStyles, rvfoSaveParaStyles};
  bool saved = false;
  try {
    saved = RVData->SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true);
  } catch (...) {
    if (props) props->RVFOptions = rvfOptions;
    throw;
  }
  // The options are restored before the result is looked at, so the throw for a failed save cannot
  // leave them changed.
  if (props) props->RVFOptions = rvfOptions;
  if (!saved) throw Exception(u"The header or footer cannot be prepared for saving");
  // Writing left the position at the end; without going back to 0 the insertion would find nothing
  // to read.
  ms.SetPosition(0);
  if (!copy->InsertRVFFromStream(ms, 0)) throw Exception(u"The header or footer cannot be prepared for saving");
  // The document's pointer must be taken first: after the move, copy is null. The document then
  // lives as long as the viewer in the slot.
  SetRVDataByIndex(Index, copy->RVData);
  SetRVByIndex(Index, std::move(copy));
}

namespace {

// Whether the export takes the header-and-footer saver.
bool WithHeadersFooters(TCustomVazeVeda* Viewer, bool SelectionOnly) {
  // Headers and footers go along just with a whole document, when the option asks for them and the
  // document has at least one. In all other cases the callers use the plain writer.
  if (SelectionOnly || !Viewer->RTFOptions().Contains(rvrtfSaveHeaderFooter)) return false;
  TRVDataRootProperties* props = Viewer->RVData->GetRootProperties();
  return props && props->HasHeaderOrFooter();
}

bool SaveRTFWithHeadersFooters(TCustomVazeVeda* Viewer, TStream& Stream, const UnicodeString& Path) {
  TRVStyle* style = Viewer->Style();
  if (!style) return false;
  TRVHFSavingData hf;
  // The counts are taken before the first ProcessRVData, because inserting a copy can add styles
  // to the viewer's sheet, and those must be gone after the export.
  hf.StoreStylesCount(style);
  bool result = false;
  try {
    const TRVFullHeaderFooterType places[] = {rvfhftNormalHeader,    rvfhftNormalFooter,    rvfhftFirstPageHeader,
                                              rvfhftFirstPageFooter, rvfhftEvenPagesHeader, rvfhftEvenPagesFooter};
    for (Integer i = 0; i < 6; ++i) hf.ProcessRVData(i, Viewer->GetHeaderFooterRVData(places[i]), Viewer);
    TRVRTFSavingData saving;
    saving.Path = Path;
    result = Viewer->RVData->SaveRTFToStream(Stream, false, 0, Viewer->GetColor(), Viewer->Background.get(), &saving,
                                             rvrtfdtMain, true, false, hf.rvdH, hf.rvdF, hf.rvdH_1, hf.rvdF_1,
                                             hf.rvdH_E, hf.rvdF_E);
  } catch (...) {
    // The exception stops here so that the clean-up below runs after a failure too; callers learn
    // of it just through the false result.
    result = false;
  }
  // The copies go before their styles do.
  for (Integer i = 0; i < 6; ++i) hf.SetRVByIndex(i, nullptr);
  // From here on the borrowed document pointers in hf may lead to destroyed copies, so nothing may
  // read them after the loop above.
  hf.RestoreStylesCount(style);
  return result;
}

}  // namespace

bool TCustomVazeVeda::SaveRTFToStream(TStream& Stream, bool SelectionOnly) {
  // A stream has no folder, so the path is empty; SaveRTF passes the folder of its file instead.
  if (WithHeadersFooters(this, SelectionOnly)) return SaveRTFWithHeadersFooters(this, Stream, UnicodeString());
  TRVRTFSavingData saving;
  return RVData->SaveRTFToStream(Stream, SelectionOnly, 0, GetColor(), Background.get(), &saving, rvrtfdtMain, true,
                                 false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool TCustomVazeVeda::SaveRTF(const UnicodeString& FileName, bool SelectionOnly) {
  if (!WithHeadersFooters(this, SelectionOnly))
    return RVData->SaveRTF(FileName, SelectionOnly, GetColor(), Background.get());
  // The export with headers and footers goes to memory first. The second operand runs just after a
  // successful export, so a failed one leaves the existing file as it was.
  TRVMemoryStream ms;
  return SaveRTFWithHeadersFooters(this, ms, ExtractFilePath(FileName)) && RVReplaceFileWith(FileName, ms);
}
