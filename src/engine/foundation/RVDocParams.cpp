/*
 * Keeps a document's page layout, zoom and three texts in plain fields and turns them into RVF
 * lines, RTF control words or DocX fragments. The eight lengths are bare numbers measured in
 * FUnits, so units and lengths have to stay in step; the RTF and section writers pass them through
 * ToTwips on the way out. SaveToRVF leaves out default values and ReadProperyFromString applies
 * one line at a time, so missing lines mean defaults only for an object that was reset first. The
 * collection at the end finds a document object by class and can create it on demand.
 */
#include "RVDocParams.h"

#include <cmath>

#include "Classes.h"
#include "CodePage.h"
#include "RVDocXSaveFuncs.h"
#include "RVFMisc.h"
#include "RVFuncs.h"
#include "RVRTFSave.h"
#include "RVStrFuncs.h"
#include "RVStyle.h"
#include "SysUtils.h"

// The factory of TRVDocObject takes the TCollection* that GetFirstObject passes to Create; a
// descendant that is to be created on demand has to be registered with the same kind of argument.
RV_IMPLEMENT_CLASS_CREATABLE(TRVDocParameters, TPersistent)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVDocObject, TCollectionItem, TCollection*)
RV_IMPLEMENT_CLASS(TRVDocObjectCollection, TOwnedCollection)

RV_PUBLISHED(TRVDocParameters,
             Prop("PageWidth", &TRVDocParameters::PageWidth, &TRVDocParameters::SetPageWidth)
                 .Stored(&TRVDocParameters::IsPageWidthStored),
             Prop("PageHeight", &TRVDocParameters::PageHeight, &TRVDocParameters::SetPageHeight)
                 .Stored(&TRVDocParameters::IsPageHeightStored),
             Prop("Units", &TRVDocParameters::Units, &TRVDocParameters::SetUnits).Default(rvuInches),
             Prop("Orientation", &TRVDocParameters::Orientation, &TRVDocParameters::SetOrientation)
                 .Default(poPortrait),
             Prop("LeftMargin", &TRVDocParameters::LeftMargin, &TRVDocParameters::SetLeftMargin)
                 .Stored(&TRVDocParameters::IsLeftMarginStored),
             Prop("RightMargin", &TRVDocParameters::RightMargin, &TRVDocParameters::SetRightMargin)
                 .Stored(&TRVDocParameters::IsRightMarginStored),
             Prop("TopMargin", &TRVDocParameters::TopMargin, &TRVDocParameters::SetTopMargin)
                 .Stored(&TRVDocParameters::IsTopMarginStored),
             Prop("BottomMargin", &TRVDocParameters::BottomMargin, &TRVDocParameters::SetBottomMargin)
                 .Stored(&TRVDocParameters::IsBottomMarginStored),
             Prop("HeaderY", &TRVDocParameters::HeaderY, &TRVDocParameters::SetHeaderY)
                 .Stored(&TRVDocParameters::IsHeaderYStored),
             Prop("FooterY", &TRVDocParameters::FooterY, &TRVDocParameters::SetFooterY)
                 .Stored(&TRVDocParameters::IsFooterYStored),
             Prop("ZoomPercent", &TRVDocParameters::ZoomPercent, &TRVDocParameters::SetZoomPercent).Default(100),
             Prop("ZoomMode", &TRVDocParameters::ZoomMode, &TRVDocParameters::SetZoomMode).Default(rvzmCustom),
             Prop("MirrorMargins", &TRVDocParameters::MirrorMargins, &TRVDocParameters::SetMirrorMargins)
                 .Default(false),
             Prop("Author", &TRVDocParameters::Author, &TRVDocParameters::SetAuthor),
             Prop("Title", &TRVDocParameters::Title, &TRVDocParameters::SetTitle),
             Prop("Comments", &TRVDocParameters::Comments, &TRVDocParameters::SetComments),
             Prop("FacingPages", &TRVDocParameters::FacingPages, &TRVDocParameters::SetFacingPages).Default(false),
             Prop("TitlePage", &TRVDocParameters::TitlePage, &TRVDocParameters::SetTitlePage).Default(false))

namespace {

// Lengths count as changed only when they leave their default number, so that a value read
// back from text is not taken for a change.
bool DiffersFrom(TRVLength value, TRVLength def) { return std::fabs(value - def) > 1e-20L; }

// The names of the RVF lines.
const char* const kUnits = "Units";
// SaveToRVF and ReadProperyFromString share these constants. Changing a text makes lines already
// saved under the old name unknown to the reader, which skips them.
const char* const kOrientation = "Orientation";
const char* const kPageHeight = "PageHeight";
const char* const kPageWidth = "PageWidth";
const char* const kLeftMargin = "LeftMargin";
const char* const kRightMargin = "RightMargin";
const char* const kTopMargin = "TopMargin";
const char* const kBottomMargin = "BottomMargin";
const char* const kHeaderY = "HeaderY";
const char* const kFooterY = "FooterY";
const char* const kZoomPercent = "ZoomPercent";
const char* const kZoomMode = "ZoomMode";
const char* const kMirrorMargins = "MirrorMargins";
const char* const kFacingPages = "FacingPages";
const char* const kTitlePage = "TitlePage";
const char* const kAuthor = "Author";
const char* const kTitle = "Title";
const char* const kComments = "Comments";

// A length as the general float form (15 significant digits, "." whatever the locale).
TRVAnsiString LengthToStr(TRVLength value) { return UnicodeToUTF8(FloatToStr(value)); }

// The reader splits at the first "=", so a name must not contain one, while a value may.
void WriteLine(TStream& stream, const char* name, const TRVAnsiString& value) {
  RVFWriteLine(stream, TRVAnsiString(name) + "=" + value);
}

void WriteStr(TStream& stream, const TRVAnsiString& s) { RVFWrite(stream, s); }

}  // namespace

TRVDocParameters::TRVDocParameters(TRVStyle* ARVStyle) : FRVStyle(ARVStyle) { Reset(); }

// The defaults are inch numbers, so FUnits has to go back to inches in the same call. FRVStyle is
// left as it is.
void TRVDocParameters::Reset() {
  FPageWidth = DefPageWidth;
  FPageHeight = DefPageHeight;
  FLeftMargin = DefLeftMargin;
  FRightMargin = DefRightMargin;
  FTopMargin = DefTopMargin;
  FBottomMargin = DefBottomMargin;
  FHeaderY = DefHeaderY;
  FFooterY = DefFooterY;
  FUnits = rvuInches;
  FOrientation = poPortrait;
  FZoomPercent = 100;
  FZoomMode = rvzmCustom;
  FMirrorMargins = false;
  FFacingPages = false;
  FTitlePage = false;
  FAuthor.clear();
  FTitle.clear();
  FComments.clear();
}

void TRVDocParameters::ResetLayout() {
  // The current units stay, so each inch default is scaled by k. With points, 72 to the inch, the
  // left margin becomes 1.25 * 72 = 90; its number then differs from 1.25 and IsLeftMarginStored
  // reports true.
  const TRVLength k = UnitsPerInch(FUnits);
  FOrientation = poPortrait;
  FPageWidth = DefPageWidth * k;
  FPageHeight = DefPageHeight * k;
  FLeftMargin = DefLeftMargin * k;
  FRightMargin = DefRightMargin * k;
  FTopMargin = DefTopMargin * k;
  FBottomMargin = DefBottomMargin * k;
  FHeaderY = DefHeaderY * k;
  FFooterY = DefFooterY * k;
  FMirrorMargins = false;
  FTitlePage = false;
  FFacingPages = false;
}

void TRVDocParameters::ConvertToUnits(TRVUnits AUnits) {
  // Leaving early keeps the lengths exact instead of sending them through a needless multiply and
  // divide.
  if (AUnits == FUnits) return;
  const TRVLength to = UnitsPerInch(AUnits), from = UnitsPerInch(FUnits);
  // Both factors are taken before FUnits changes, and every length must be in this list, or it
  // would keep its old number under the new units. From inches to points, a top margin of 1
  // becomes 1 * 72 / 1 = 72.
  for (TRVLength* v : {&FPageWidth, &FPageHeight, &FLeftMargin, &FRightMargin, &FTopMargin, &FBottomMargin,
                       &FHeaderY, &FFooterY})
    *v = *v * to / from;
  FUnits = AUnits;
}

TRVLength TRVDocParameters::UnitsPerInch(TRVUnits AUnits) const {
  // Without a style sheet a pixel counts as 1/96 inch, the same fallback as in ToTwips, so that
  // conversions in both directions agree.
  return RVUnitsPerInch(AUnits, FRVStyle ? FRVStyle->UnitsPixelsPerInch() : 96);
}

Integer TRVDocParameters::ToTwips(TRVLength Value) const {
  return RVUnitsToTwips(FUnits, FRVStyle ? FRVStyle->UnitsPixelsPerInch() : 96, Value);
}

// An inch has 1440 twips: 720 twips with units of inches give 720 * 1 / 1440 = 0.5. The product is
// a TRVLength, so the division keeps the fraction.
TRVLength TRVDocParameters::FromTwips(Integer Value) const { return Value * UnitsPerInch(FUnits) / 1440; }

void TRVDocParameters::Assign(TPersistent* Source) {
  // The cast also yields null for a null Source, so both that and a foreign class are left to the
  // base class.
  auto* src = dynamic_cast<TRVDocParameters*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Lengths are copied as numbers together with FUnits, so no conversion is needed. FRVStyle is
  // not copied: lengths in pixels are from then on measured with this object's own style sheet.
  FPageWidth = src->FPageWidth;
  FPageHeight = src->FPageHeight;
  FLeftMargin = src->FLeftMargin;
  FRightMargin = src->FRightMargin;
  FTopMargin = src->FTopMargin;
  FBottomMargin = src->FBottomMargin;
  FHeaderY = src->FHeaderY;
  FFooterY = src->FFooterY;
  FUnits = src->FUnits;
  FOrientation = src->FOrientation;
  FZoomPercent = src->FZoomPercent;
  FZoomMode = src->FZoomMode;
  FMirrorMargins = src->FMirrorMargins;
  FFacingPages = src->FFacingPages;
  FTitlePage = src->FTitlePage;
  FAuthor = src->FAuthor;
  FTitle = src->FTitle;
  FComments = src->FComments;
}

// These tests decide both what the property system streams and which lines RVF gets. A top margin
// of 1 inch is not stored, but after ConvertToUnits to points it is 72 and is stored, although the
// page looks the same.
bool TRVDocParameters::IsPageWidthStored() const { return DiffersFrom(FPageWidth, DefPageWidth); }
bool TRVDocParameters::IsPageHeightStored() const { return DiffersFrom(FPageHeight, DefPageHeight); }
bool TRVDocParameters::IsLeftMarginStored() const { return DiffersFrom(FLeftMargin, DefLeftMargin); }
bool TRVDocParameters::IsRightMarginStored() const { return DiffersFrom(FRightMargin, DefRightMargin); }
bool TRVDocParameters::IsTopMarginStored() const { return DiffersFrom(FTopMargin, DefTopMargin); }
bool TRVDocParameters::IsBottomMarginStored() const { return DiffersFrom(FBottomMargin, DefBottomMargin); }
bool TRVDocParameters::IsHeaderYStored() const { return DiffersFrom(FHeaderY, DefHeaderY); }
bool TRVDocParameters::IsFooterYStored() const { return DiffersFrom(FFooterY, DefFooterY); }

bool TRVDocParameters::AreAllValuesDefault() const {
  // Covers the same values as GetRVFLineCount, so true here goes with a count of zero there. A new
  // field needs its test in both.
  return FUnits == rvuInches && FOrientation == poPortrait && FZoomPercent == 100 && FZoomMode == rvzmCustom &&
         !FMirrorMargins && !FFacingPages && !FTitlePage && !IsPageWidthStored() && !IsPageHeightStored() &&
         !IsLeftMarginStored() && !IsRightMarginStored() && !IsTopMarginStored() && !IsBottomMarginStored() &&
         !IsHeaderYStored() && !IsFooterYStored() && FAuthor.empty() && FTitle.empty() && FComments.empty();
}

// ---------------------------------------------------------------------------------------------
// RVF

Integer TRVDocParameters::GetRVFLineCount() const {
  Integer n = 0;
  // Each condition repeats one from SaveToRVF, and the two lists must change together, or the
  // count would not match the lines written. A landscape document with an author and otherwise
  // default values gives 2.
  for (bool b : {FUnits != rvuInches, FOrientation == poLandscape, IsPageHeightStored(), IsPageWidthStored(),
                 IsLeftMarginStored(), IsRightMarginStored(), IsTopMarginStored(), IsBottomMarginStored(),
                 IsHeaderYStored(), IsFooterYStored(), FZoomMode == rvzmCustom && FZoomPercent != 100,
                 FZoomMode != rvzmCustom, FMirrorMargins, FFacingPages, FTitlePage, !FAuthor.empty(),
                 !FTitle.empty(), !FComments.empty()})
    n += b ? 1 : 0;
  return n;
}

void TRVDocParameters::SaveToRVF(TStream& Stream) const {
  // Enumerations are written as their ordinals, so reordering an enumeration would change the
  // meaning of saved documents.
  if (FUnits != rvuInches) WriteLine(Stream, kUnits, RVIntToStrA(FUnits));
  if (FOrientation == poLandscape) WriteLine(Stream, kOrientation, "1");
  if (IsPageHeightStored()) WriteLine(Stream, kPageHeight, LengthToStr(FPageHeight));
  if (IsPageWidthStored()) WriteLine(Stream, kPageWidth, LengthToStr(FPageWidth));
  if (IsLeftMarginStored()) WriteLine(Stream, kLeftMargin, LengthToStr(FLeftMargin));
  if (IsRightMarginStored()) WriteLine(Stream, kRightMargin, LengthToStr(FRightMargin));
  if (IsTopMarginStored()) WriteLine(Stream, kTopMargin, LengthToStr(FTopMargin));
  if (IsBottomMarginStored()) WriteLine(Stream, kBottomMargin, LengthToStr(FBottomMargin));
  if (IsHeaderYStored()) WriteLine(Stream, kHeaderY, LengthToStr(FHeaderY));
  if (IsFooterYStored()) WriteLine(Stream, kFooterY, LengthToStr(FFooterY));
  // At most one of the two zoom lines is written. In a page-fitting mode the percentage is
  // dropped, so it does not come back when the document is read.
  if (FZoomMode == rvzmCustom && FZoomPercent != 100) WriteLine(Stream, kZoomPercent, RVIntToStrA(FZoomPercent));
  if (FZoomMode != rvzmCustom) WriteLine(Stream, kZoomMode, RVIntToStrA(FZoomMode));
  if (FMirrorMargins) WriteLine(Stream, kMirrorMargins, "1");
  if (FFacingPages) WriteLine(Stream, kFacingPages, "1");
  if (FTitlePage) WriteLine(Stream, kTitlePage, "1");
  if (!FAuthor.empty()) WriteLine(Stream, kAuthor, RVFEncodeString(FAuthor));
  if (!FTitle.empty()) WriteLine(Stream, kTitle, RVFEncodeString(FTitle));
  if (!FComments.empty()) WriteLine(Stream, kComments, RVFEncodeString(FComments));
}

void TRVDocParameters::ReadProperyFromString(const TRVRawByteString& s, bool UTF8, TRVCodePage CodePage) {
  // Splitting at the first "=" leaves later ones in the value: "Title=a=b" gives the name "Title"
  // and the value "a=b".
  const size_t eq = s.find('=');
  if (eq == TRVRawByteString::npos) return;
  const TRVRawByteString name = s.substr(0, eq), value = s.substr(eq + 1);
  // Integers and lengths are ASCII; reading them as UTF-8 keeps a stray byte from turning into a
  // digit of another code page.
  auto integer = [&]() { return StrToInt(UTF8ToUnicode(value)); };
  auto length = [&]() { return StrToFloat(UTF8ToUnicode(value)); };
  // An enumerated value outside its type would index the tables of units and names past their
  // end: such a line is skipped and the value keeps what it had.
  auto inRange = [](Integer v, Integer count) { return v >= 0 && v < count; };

  if (name == kUnits) {
    Integer v = integer();
    // Sets the units without converting anything, because the length lines hold numbers already in
    // the saved units. The lines may therefore come in any order.
    if (inRange(v, rvuPoints + 1)) FUnits = static_cast<TRVUnits>(v);
  } else if (name == kOrientation) {
    Integer v = integer();
    if (inRange(v, poLandscape + 1)) FOrientation = static_cast<TPrinterOrientation>(v);
  } else if (name == kZoomPercent) {
    FZoomPercent = integer();
  } else if (name == kZoomMode) {
    Integer v = integer();
    // rvzmCustom is the last mode, with the ordinal 2, so the count is 3: "2" is accepted, while
    // "3" and "-1" are skipped. A mode added after it needs this bound moved.
    if (inRange(v, rvzmCustom + 1)) FZoomMode = static_cast<TRVZoomMode>(v);
  } else if (name == kPageWidth) {
    FPageWidth = length();
  } else if (name == kPageHeight) {
    FPageHeight = length();
  } else if (name == kLeftMargin) {
    FLeftMargin = length();
  } else if (name == kRightMargin) {
    FRightMargin = length();
  } else if (name == kTopMargin) {
    FTopMargin = length();
  } else if (name == kBottomMargin) {
    FBottomMargin = length();
  } else if (name == kHeaderY) {
    FHeaderY = length();
  } else if (name == kFooterY) {
    FFooterY = length();
  } else if (name == kMirrorMargins) {
    // Whatever is not exactly "0" means true, even an empty value; the other two flags follow the
    // same rule.
    FMirrorMargins = value != "0";
  } else if (name == kFacingPages) {
    FFacingPages = value != "0";
  } else if (name == kTitlePage) {
    FTitlePage = value != "0";
  } else if (name == kAuthor) {
    // UTF8 and CodePage matter just for the three texts; RVFDecodeString undoes the
    // RVFEncodeString of SaveToRVF.
    FAuthor = RVFDecodeString(value, UTF8, CodePage);
  } else if (name == kTitle) {
    FTitle = RVFDecodeString(value, UTF8, CodePage);
  } else if (name == kComments) {
    FComments = RVFDecodeString(value, UTF8, CodePage);
  }
}

// ---------------------------------------------------------------------------------------------
// RTF

namespace {

// One destination group of the information group: plain for ASCII text, else the 8-bit form
// and the Unicode form side by side, so that readers of either kind get the text.
TRVAnsiString RTFInfoGroup(const char* word, const UnicodeString& text, bool saveAnsi) {
  // A single character above 127 is enough to require both forms: in "Café" the last letter is
  // 233.
  bool ascii = true;
  for (Char c : text)
    if (c > 127) {
      ascii = false;
      break;
    }
  const TRVAnsiString u = RVMakeRTFUnicodeStrEx(text, CP_ACP, saveAnsi, false, false, false);
  if (ascii) return TRVAnsiString("{\\") + word + " " + u + "}";
  const TRVAnsiString a = RVMakeRTFStr(UnicodeToCodePage(text, CP_ACP), false, false, false, false);
  return TRVAnsiString("{\\upr{\\") + word + " " + a + "}{\\*\\ud\\" + word + " " + u + "}}";
}

}  // namespace

void TRVDocParameters::SaveToRTF(TStream& Stream, bool SaveAnsi) const {
  TRVAnsiString s;
  // Landscape adds a control word but does not swap the sides: width and height go out as stored,
  // so the caller has to set them to suit the orientation.
  if (FOrientation == poLandscape) s += "\\landscape";
  // The default page in inches gives
  // \paperw11906\paperh16838\margl1800\margr1800\margt1440\margb1440; the width is 8.2677165354 *
  // 1440 = 11905.51, rounded.
  s += RVFormatA("\\paperw%d\\paperh%d\\margl%d\\margr%d\\margt%d\\margb%d",
                 {ToTwips(FPageWidth), ToTwips(FPageHeight), ToTwips(FLeftMargin), ToTwips(FRightMargin),
                  ToTwips(FTopMargin), ToTwips(FBottomMargin)});
  if (IsHeaderYStored()) s += "\\headery" + RVIntToStrA(ToTwips(FHeaderY));
  if (IsFooterYStored()) s += "\\footery" + RVIntToStrA(ToTwips(FFooterY));
  switch (FZoomMode) {
    case rvzmFullPage: s += "\\viewzk1"; break;
    case rvzmPageWidth: s += "\\viewzk2"; break;
    // The percentage is written for the custom mode alone, since the other two modes fit the page
    // to the window.
    default: s += "\\viewscale" + RVIntToStrA(FZoomPercent) + "\\viewzk0"; break;
  }
  if (FFacingPages) s += "\\facingp";
  if (FTitlePage) s += "\\titlepg";
  if (FMirrorMargins) s += "\\margmirror";
  // The test keeps an empty {\info} group out of the output.
  if (!FAuthor.empty() || !FTitle.empty() || !FComments.empty()) {
    s += "{\\info";
    if (!FAuthor.empty()) s += RTFInfoGroup("author", FAuthor, SaveAnsi);
    if (!FTitle.empty()) s += RTFInfoGroup("title", FTitle, SaveAnsi);
    if (!FComments.empty()) s += RTFInfoGroup("doccomm", RVAdjustLineBreaksW(FComments), SaveAnsi);
    s += "}";
  }
  // The line end also closes the last control word, so letters or digits that follow are not read
  // as part of it.
  s += "\r\n";
  WriteStr(Stream, s);
}

// ---------------------------------------------------------------------------------------------
// DocX

void TRVDocParameters::SaveOOXMLSectionProperties(TStream& Stream) const {
  // Writes the elements without an enclosing w:sectPr. Their order, w:pgSz, w:pgMar, then
  // w:titlePg, is the one the schema asks for, so anything added has to go in at its proper place.
  TRVAnsiString s = RVFormatA("<w:pgSz w:w=\"%d\" w:h=\"%d\"", {ToTwips(FPageWidth), ToTwips(FPageHeight)});
  if (FOrientation == poLandscape) s += " w:orient=\"landscape\"";
  s += "/>";
  // Header and footer distances are written here even at their defaults, unlike in SaveToRTF,
  // because w:pgMar requires all its attributes.
  s += RVFormatA(
      "<w:pgMar w:top=\"%d\" w:right=\"%d\" w:bottom=\"%d\" w:left=\"%d\" w:header=\"%d\" w:footer=\"%d\" "
      "w:gutter=\"0\"/>",
      {ToTwips(FTopMargin), ToTwips(FRightMargin), ToTwips(FBottomMargin), ToTwips(FLeftMargin), ToTwips(FHeaderY),
       ToTwips(FFooterY)});
  if (FTitlePage) s += "<w:titlePg/>";
  WriteStr(Stream, s);
}

void TRVDocParameters::SaveOOXMLDocumentSettings(TStream& Stream) const {
  TRVAnsiString s = "<w:zoom";
  if (FZoomMode == rvzmFullPage) s += " w:val=\"fullPage\"";
  else if (FZoomMode == rvzmPageWidth) s += " w:val=\"bestFit\"";
  // The percentage is written in every mode, also beside "fullPage" and "bestFit"; a default
  // object gives <w:zoom w:percent="100"/>.
  s += " w:percent=\"" + RVIntToStrA(FZoomPercent) + "\"/>";
  if (FMirrorMargins) s += "<w:mirrorMargins/>";
  if (FFacingPages) s += "<w:evenAndOddHeaders/>";
  WriteStr(Stream, s);
}

bool TRVDocParameters::HasOOXMLCoreProperties() const {
  // False exactly when SaveOOXMLCoreProperties would have no element to write.
  return !FAuthor.empty() || !FTitle.empty() || !FComments.empty();
}

void TRVDocParameters::SaveOOXMLCoreProperties(TStream& Stream) const {
  // The elements come without a root, so the enclosing element has to declare the "dc" prefix.
  TRVAnsiString s;
  if (!FAuthor.empty()) s += "<dc:creator>" + RVMakeOOXMLStr(FAuthor) + "</dc:creator>";
  if (!FTitle.empty()) s += "<dc:title>" + RVMakeOOXMLStr(FTitle) + "</dc:title>";
  if (!FComments.empty()) {
    // "_xHHHH_" is how the format escapes characters; an underscore of the text that a reader
    // could take for the start of one is itself written escaped.
    UnicodeString c = RVAdjustLineBreaksW(FComments), e;
    e.reserve(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
      e += c[i];
      // Adding "x005f_" after the underscore completes an escaped underscore: "_x0041_" becomes
      // "_x005f_x0041_", which a reader turns back into "_x0041_" instead of "A". An underscore at
      // the end, or before another character, stays as it is.
      if (c[i] == u'_' && i + 1 < c.size() && c[i + 1] == u'x') e += u"x005f_";
    }
    s += "<dc:description>" + RVMakeOOXMLMultilineStr(e) + "</dc:description>";
  }
  WriteStr(Stream, s);
}

// ---------------------------------------------------------------------------------------------

TRVDocObjectCollection::TRVDocObjectCollection(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TRVDocObject::StaticClass()) {}

TRVDocObject* TRVDocObjectCollection::GetFirstObject(TRVDocObjectClass AClassType, bool AllowCreate) {
  // The search goes in collection order, so of several matching objects the one with the lowest
  // index is returned.
  for (Integer i = 0; i < Count(); ++i) {
    TCollectionItem* item = Items(i);
    if (item->InheritsFrom(AClassType)) return static_cast<TRVDocObject*>(item);
  }
  // A null class, or one that does not descend from TRVDocObject, creates nothing.
  if (!AllowCreate || !AClassType || !AClassType->InheritsFrom(TRVDocObject::StaticClass())) return nullptr;
  TObject* obj = AClassType->Create(this);
  auto* item = dynamic_cast<TRVDocObject*>(obj);
  if (!item) {
    // Reached when the factory gave no object or one of another type; deleting a null pointer does
    // nothing.
    delete obj;
    return nullptr;
  }
  // The TRVDocObject constructor already hands the collection to its base. This attaches an object
  // whose constructor did not, and the test avoids attaching it a second time.
  if (item->Collection() != this) item->SetCollection(this);
  return item;
}
