// A document's page setup and document information (page size, margins, header and footer
// positions, orientation, zoom, mirrored margins, facing pages, a distinct title page, author,
// title, comments), kept with the document in RVF and written into RTF and DocX; and the
// collection of document-level objects kept with a document.
//
// Lengths are TRVLength numbers in Units. Whether a length is stored (streamed, and written to
// RVF) depends only on the number: the defaults are those of an A4 page in inches, whatever the
// units. Numbers are read and written with "." as the decimal separator whatever the locale.
#pragma once

#include <string>

#include "Persistent.h"
#include "Printers.h"
#include "RVStyleUnits.h"
#include "System.h"
#include "TypInfo.h"

class TStream;
class TRVStyle;

using TRVUnicodeString = UnicodeString;
using TRVRawByteString = std::string;
using TRVCodePage = Cardinal;

enum TRVZoomMode : int32_t { rvzmFullPage, rvzmPageWidth, rvzmCustom };
RV_ENUM_NAMES(TRVZoomMode, "rvzmFullPage", "rvzmPageWidth", "rvzmCustom")
RV_ENUM_NAMES(TRVUnits, "rvuInches", "rvuCentimeters", "rvuMillimeters", "rvuPicas", "rvuPixels", "rvuPoints")
RV_ENUM_NAMES(TPrinterOrientation, "poPortrait", "poLandscape")

class TRVDocParameters : public TPersistent {
  RV_DECLARE_CLASS(TRVDocParameters)
  RV_DECLARE_PUBLISHED
 public:
  // Default lengths in inches: A4 (210 x 297 mm).
  static constexpr TRVLength DefPageWidth = 8.2677165354L;
  static constexpr TRVLength DefPageHeight = 11.692913386L;
  static constexpr TRVLength DefLeftMargin = 1.25L;
  static constexpr TRVLength DefRightMargin = 1.25L;
  static constexpr TRVLength DefTopMargin = 1;
  static constexpr TRVLength DefBottomMargin = 1;
  static constexpr TRVLength DefHeaderY = 0.5L;
  static constexpr TRVLength DefFooterY = 0.5L;

  // Keeps the style sheet (not owned; the source of pixels per inch for rvuPixels) and resets.
  explicit TRVDocParameters(TRVStyle* ARVStyle = nullptr);

  void Assign(TPersistent* Source) override;
  // Every field to its default (units inches).
  void Reset();
  // Keeps Units, zoom and the texts; the page back to the default layout in the current units.
  void ResetLayout();
  // Converts the eight lengths into AUnits and makes them the units.
  void ConvertToUnits(TRVUnits AUnits);
  TRVLength UnitsPerInch(TRVUnits AUnits) const;
  // A length in the current units to twips (rounded) and back.
  Integer ToTwips(TRVLength Value) const;
  TRVLength FromTwips(Integer Value) const;
  bool AreAllValuesDefault() const;

  // RVF: one "name=value" line per value that is not default.
  Integer GetRVFLineCount() const;
  void SaveToRVF(TStream& Stream) const;
  // Applies one RVF line; a line without "=" or with an unknown name is ignored. A number that
  // does not parse raises EConvertError; an enumerated value out of range leaves the value.
  void ReadProperyFromString(const TRVRawByteString& s, bool UTF8, TRVCodePage CodePage);

  // RTF page setup and the {\info} group, then CR LF.
  void SaveToRTF(TStream& Stream, bool SaveAnsi) const;
  // DocX: w:pgSz, w:pgMar (and w:titlePg) of the section properties.
  void SaveOOXMLSectionProperties(TStream& Stream) const;
  // DocX settings: w:zoom, w:mirrorMargins, w:evenAndOddHeaders.
  void SaveOOXMLDocumentSettings(TStream& Stream) const;
  bool HasOOXMLCoreProperties() const;
  // DocX core properties: dc:creator, dc:title, dc:description.
  void SaveOOXMLCoreProperties(TStream& Stream) const;

  TRVStyle* RVStyle() const { return FRVStyle; }
  // The owner's style sheet changed (or was freed: nullptr); lengths keep their values.
  void SetRVStyle(TRVStyle* Value) { FRVStyle = Value; }

  // Properties.
  TRVLength PageWidth() const { return FPageWidth; }
  void SetPageWidth(TRVLength v) { FPageWidth = v; }
  TRVLength PageHeight() const { return FPageHeight; }
  void SetPageHeight(TRVLength v) { FPageHeight = v; }
  TRVUnits Units() const { return FUnits; }
  void SetUnits(TRVUnits v) { FUnits = v; }
  TPrinterOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation v) { FOrientation = v; }
  TRVLength LeftMargin() const { return FLeftMargin; }
  void SetLeftMargin(TRVLength v) { FLeftMargin = v; }
  TRVLength RightMargin() const { return FRightMargin; }
  void SetRightMargin(TRVLength v) { FRightMargin = v; }
  TRVLength TopMargin() const { return FTopMargin; }
  void SetTopMargin(TRVLength v) { FTopMargin = v; }
  TRVLength BottomMargin() const { return FBottomMargin; }
  void SetBottomMargin(TRVLength v) { FBottomMargin = v; }
  TRVLength HeaderY() const { return FHeaderY; }
  void SetHeaderY(TRVLength v) { FHeaderY = v; }
  TRVLength FooterY() const { return FFooterY; }
  void SetFooterY(TRVLength v) { FFooterY = v; }
  Integer ZoomPercent() const { return FZoomPercent; }
  void SetZoomPercent(Integer v) { FZoomPercent = v; }
  TRVZoomMode ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TRVZoomMode v) { FZoomMode = v; }
  bool MirrorMargins() const { return FMirrorMargins; }
  void SetMirrorMargins(bool v) { FMirrorMargins = v; }
  bool FacingPages() const { return FFacingPages; }
  void SetFacingPages(bool v) { FFacingPages = v; }
  bool TitlePage() const { return FTitlePage; }
  void SetTitlePage(bool v) { FTitlePage = v; }
  const TRVUnicodeString& Author() const { return FAuthor; }
  void SetAuthor(const TRVUnicodeString& v) { FAuthor = v; }
  const TRVUnicodeString& Title() const { return FTitle; }
  void SetTitle(const TRVUnicodeString& v) { FTitle = v; }
  const TRVUnicodeString& Comments() const { return FComments; }
  void SetComments(const TRVUnicodeString& v) { FComments = v; }

  // Whether each length differs from its default number (by more than 1e-20).
  bool IsPageWidthStored() const;
  bool IsPageHeightStored() const;
  bool IsLeftMarginStored() const;
  bool IsRightMarginStored() const;
  bool IsTopMarginStored() const;
  bool IsBottomMarginStored() const;
  bool IsHeaderYStored() const;
  bool IsFooterYStored() const;

 private:
  TRVStyle* FRVStyle = nullptr;
  TRVLength FPageWidth = DefPageWidth;
  TRVLength FPageHeight = DefPageHeight;
  TRVLength FLeftMargin = DefLeftMargin;
  TRVLength FRightMargin = DefRightMargin;
  TRVLength FTopMargin = DefTopMargin;
  TRVLength FBottomMargin = DefBottomMargin;
  TRVLength FHeaderY = DefHeaderY;
  TRVLength FFooterY = DefFooterY;
  TRVUnits FUnits = rvuInches;
  TPrinterOrientation FOrientation = poPortrait;
  Integer FZoomPercent = 100;
  TRVZoomMode FZoomMode = rvzmCustom;
  bool FMirrorMargins = false;
  bool FFacingPages = false;
  bool FTitlePage = false;
  TRVUnicodeString FAuthor, FTitle, FComments;
};

// A document-level object kept with the document; descendants add what they hold.
class TRVDocObject : public TCollectionItem {
  RV_DECLARE_CLASS(TRVDocObject)
 public:
  explicit TRVDocObject(TCollection* Collection) : TCollectionItem(Collection) {}
};
using TRVDocObjectClass = TClass;  // TRVDocObject or a descendant

class TRVDocObjectCollection : public TOwnedCollection {
  RV_DECLARE_CLASS(TRVDocObjectCollection)
 public:
  explicit TRVDocObjectCollection(TPersistent* AOwner);
  // The first object of AClassType or a descendant; when none, a new one of AClassType added to
  // the collection when AllowCreate (the class must be creatable by its factory), else nullptr.
  TRVDocObject* GetFirstObject(TRVDocObjectClass AClassType, bool AllowCreate);
};
