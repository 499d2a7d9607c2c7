/*
 * Keeps the options for reading RTF and passes the reads themselves to hooks installed by the
 * import layer. An option setter stores a value and calls OptionsChanged only when the value
 * differs from the stored one. ReadFromFile opens a stream and goes through ReadFromStream, while
 * InsertFromStreamEd calls a hook of its own; all three leave their outcome in ErrorCode. The
 * header and footer methods climb from a document to its absolute root and work on the properties
 * object found there.
 */
#include "RVRTFProps.h"

#include <memory>

#include "CRVData.h"
#include "Classes.h"
#include "RVFileNames.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVRTFReaderProperties, TPersistent)
RV_IMPLEMENT_CLASS(TRVRTFStyleComparer, TObject)

TRVRTFReaderProperties::TRVRTFReaderProperties(TCustomRVData* ARVData) : FRVData(ARVData) {}

TRVRTFReaderProperties::~TRVRTFReaderProperties() = default;

void TRVRTFReaderProperties::TranslateKeyword(TRVRTFReader*, const TRVAnsiString&, Integer, bool, TRVAnsiString&,
                                              bool&) {}

// The class is looked up by name at each call, so a reader registered later is still found and the
// forward declaration of TRVRTFReader is enough here.
TClass TRVRTFReaderProperties::GetRVRTFReaderClass() { return GetClass(u"TRVRTFReader"); }

// Takes ownership by moving the pointer in; a null Value just removes the comparer. OptionsChanged
// is not called for this change.
void TRVRTFReaderProperties::SetStyleComparer(std::unique_ptr<TRVRTFStyleComparer> Value) {
  FStyleComparer = std::move(Value);
}

// Copying goes through the setters, so OptionsChanged runs once for each option that differs, not
// once for the whole copy: two differing options give two calls, with the object half copied at
// the first. The document, the comparer, the event handlers and the results of the last read stay
// as they are.
void TRVRTFReaderProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TRVRTFReaderProperties*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  SetTextStyleMode(source->FTextStyleMode);
  SetParaStyleMode(source->FParaStyleMode);
  SetSkipHiddenText(source->FSkipHiddenText);
  SetParaStyleNo(source->FParaStyleNo);
  SetTextStyleNo(source->FTextStyleNo);
  SetLineBreaksAsParagraphs(source->FLineBreaksAsParagraphs);
  SetUseHypertextStyles(source->FUseHypertextStyles);
  SetIgnorePictures(source->FIgnorePictures);
  SetIgnoreNotes(source->FIgnoreNotes);
  SetIgnoreSequences(source->FIgnoreSequences);
  SetIgnoreTables(source->FIgnoreTables);
  SetIgnoreFields(source->FIgnoreFields);
  SetExtractMetafileBitmaps(source->FExtractMetafileBitmaps);
  SetConvertHighlight(source->FConvertHighlight);
}

namespace {
// Throws before the caller touches its field, so the setters must call it ahead of their equality
// test and assignment.
void RVRTFPropsCheckNotNegative(Integer Value) {
  if (Value < 0) throw Exception(u"Value must not be negative");
}
}  // namespace

void TRVRTFReaderProperties::SetTextStyleNo(Integer Value) {
  RVRTFPropsCheckNotNegative(Value);
  if (FTextStyleNo == Value) return;
  FTextStyleNo = Value;
  OptionsChanged();
}

void TRVRTFReaderProperties::SetParaStyleNo(Integer Value) {
  RVRTFPropsCheckNotNegative(Value);
  if (FParaStyleNo == Value) return;
  FParaStyleNo = Value;
  OptionsChanged();
}

void TRVRTFReaderProperties::SetSkipHiddenText(bool Value) {
  if (FSkipHiddenText == Value) return;
  FSkipHiddenText = Value;
  OptionsChanged();
}

void TRVRTFReaderProperties::SetLineBreaksAsParagraphs(bool Value) {
  if (FLineBreaksAsParagraphs == Value) return;
  FLineBreaksAsParagraphs = Value;
  OptionsChanged();
}

void TRVRTFReaderProperties::SetTextStyleMode(TRVReaderStyleMode Value) {
  if (FTextStyleMode == Value) return;
  FTextStyleMode = Value;
  OptionsChanged();
}

void TRVRTFReaderProperties::SetParaStyleMode(TRVReaderStyleMode Value) {
  if (FParaStyleMode == Value) return;
  FParaStyleMode = Value;
  OptionsChanged();
}

// Every exception of the hook ends here as an error code, and ReadFromFile relies on that.
// Whatever the hook put into ARVData before it failed is not rolled back here.
TRVRTFErrorCode TRVRTFReaderProperties::ReadFromStream(TStream& AStream, TCustomRVData* ARVData, bool InsertMode) {
  const TRVRTFReadingHooks& hooks = RVGetRTFReadingHooks();
  if (!hooks.ReadFromStream) {
    ErrorCode = rtf_ec_Assertion;
  } else {
    try {
      ErrorCode = hooks.ReadFromStream(this, AStream, ARVData, InsertMode);
    } catch (...) {
      ErrorCode = rtf_ec_Exception;
    }
  }
  return ErrorCode;
}

TRVRTFErrorCode TRVRTFReaderProperties::ReadFromFile(const UnicodeString& AFileName, TCustomRVData* ARVData,
                                                     bool InsertMode) {
  std::unique_ptr<TFileStream> stream;
  try {
    // Other programs may still read the file while it is open, but not write to it. Only the
    // opening is inside this try, so a failure here stays distinct from one in the reader, and
    // BasePath is not touched.
    stream = std::make_unique<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  } catch (...) {
    ErrorCode = rtf_ec_FileOpenError;
    return ErrorCode;
  }
  // Must be set before the read, which needs it for relative locations. ExtractFilePath keeps the
  // trailing delimiter: C:\docs\a.rtf gives C:\docs\.
  BasePath = ExtractFilePath(AFileName);
  ReadFromStream(*stream, ARVData, InsertMode);
  BasePath.clear();
  return ErrorCode;
}

// There is no try block, unlike in ReadFromStream: when the hook throws, the assignment to
// ErrorCode below is skipped, so callers must not take an old code for the result of this call.
TRVRTFErrorCode TRVRTFReaderProperties::InsertFromStreamEd(TStream& AStream, TCustomRVData* ARVData,
                                                           Integer& AIndex) {
  const TRVRTFReadingHooks& hooks = RVGetRTFReadingHooks();
  if (!hooks.InsertFromStream) {
    AIndex = -1;
    ErrorCode = rtf_ec_Assertion;
    return ErrorCode;
  }
  ErrorCode = hooks.InsertFromStream(this, AStream, ARVData, AIndex);
  return ErrorCode;
}

namespace {
// Gives null for a null document and also when the root has no properties object, so callers test
// the result before using it.
TRVDataRootProperties* RVRTFPropsRootProperties(TCustomRVData* RVData) {
  return RVData ? RVData->GetAbsoluteRootData()->GetRootProperties() : nullptr;
}
}  // namespace

TCustomRVData* TRVRTFReaderProperties::GetHFRVData(TCustomRVData* RVData, TRVRTFHeaderFooterType AHFType) {
  TRVDataRootProperties* rootProps = RVRTFPropsRootProperties(RVData);
  if (!rootProps) return nullptr;
  TRVFullHeaderFooterType slot;
  // The plain kinds go to the normal slots, the L kinds to the even pages and the F kinds to the
  // first page: rtf_hf_FooterL becomes rvfhftEvenPagesFooter. Any other kind has no slot and gives
  // null.
  switch (AHFType) {
    case rtf_hf_Header: slot = rvfhftNormalHeader; break;
    case rtf_hf_Footer: slot = rvfhftNormalFooter; break;
    case rtf_hf_HeaderL: slot = rvfhftEvenPagesHeader; break;
    case rtf_hf_FooterL: slot = rvfhftEvenPagesFooter; break;
    case rtf_hf_HeaderF: slot = rvfhftFirstPageHeader; break;
    case rtf_hf_FooterF: slot = rvfhftFirstPageFooter; break;
    default: return nullptr;
  }
  TCustomRVData* hf = dynamic_cast<TCustomRVData*>(rootProps->GetHeaderFooter(slot));
  // The root itself is no header of its own.
  return hf == RVData ? nullptr : hf;
}

void TRVRTFReaderProperties::SetHeader(TCustomRVData* Header, TRVHFType HeaderType) {
  if (TRVDataRootProperties* rootProps = RVRTFPropsRootProperties(FRVData)) rootProps->SetHeader(Header, HeaderType);
}

void TRVRTFReaderProperties::SetFooter(TCustomRVData* Footer, TRVHFType FooterType) {
  if (TRVDataRootProperties* rootProps = RVRTFPropsRootProperties(FRVData)) rootProps->SetFooter(Footer, FooterType);
}

void TRVRTFReaderProperties::SetUseHypertextStyles(bool Value) {
  if (FUseHypertextStyles == Value) return;
  FUseHypertextStyles = Value;
  OptionsChanged();
}

void TRVRTFReaderProperties::SetUseCharsetForUnicode(bool Value) {
  if (FUseCharsetForUnicode == Value) return;
  FUseCharsetForUnicode = Value;
  OptionsChanged();
}

void TRVRTFReaderProperties::SetCharsetForUnicode(TFontCharset Value) {
  if (FCharsetForUnicode == Value) return;
  FCharsetForUnicode = Value;
  OptionsChanged();
}

// Builds a setter from the option's name, so the field must be called F plus that name:
// IgnoreTables gives SetIgnoreTables, which works on FIgnoreTables. No range is checked, so an
// option that needs a check must have a handwritten setter like SetTextStyleNo.
#define RV_RTFPROPS_SETTER(Name, Type)                        \
  void TRVRTFReaderProperties::Set##Name(Type Value) {        \
    if (F##Name == Value) return;                             \
    F##Name = Value;                                          \
    OptionsChanged();                                         \
  }
RV_RTFPROPS_SETTER(IgnorePictures, bool)
RV_RTFPROPS_SETTER(IgnoreTables, bool)
RV_RTFPROPS_SETTER(IgnoreBookmarks, bool)
RV_RTFPROPS_SETTER(IgnoreNotes, bool)
RV_RTFPROPS_SETTER(IgnoreSequences, bool)
RV_RTFPROPS_SETTER(IgnoreFields, bool)
RV_RTFPROPS_SETTER(AutoHideTableGridLines, bool)
RV_RTFPROPS_SETTER(ReadDocParameters, bool)
RV_RTFPROPS_SETTER(UseSingleCellPadding, bool)
RV_RTFPROPS_SETTER(ExtractMetafileBitmaps, bool)
RV_RTFPROPS_SETTER(ConvertHighlight, TRVRTFHighlight)
RV_RTFPROPS_SETTER(BasePathLinks, bool)
#undef RV_RTFPROPS_SETTER
