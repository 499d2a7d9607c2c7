/*
 * Turns the values of a floating text box into markup: an RTF shape, or a DocX run holding a
 * DrawingML anchor and a VML picture of the same box. The three forms share tables indexed by the
 * box enumerations, which give each format's word or number, and predicates that decide whether a
 * size is relative and whether a border shows. Nothing is stored between calls; the box content
 * comes in finished and is pasted between the tags. Of the XML prefixes only a: is declared here,
 * so the enclosing document must declare the others.
 */
#include "RVBoxExport.h"

#include <string>

#include "Graphics.h"
#include "RVHTMLFuncs.h"

namespace {

using std::to_string;

// The standard's fixed identifiers of the DrawingML main namespace and of the shapes of word
// processing documents.
constexpr const char* DrawingMLMainURI = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* WordprocessingShapeURI = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";

// One test for the layer, which RTF and DrawingML write as a flag and VML as the sign of the
// z-index.
bool IsBelowText(const TRVBoxPosition& Pos) { return Pos.PositionInText() == rvpitBelowText; }

// A frame that shows: a line style, a width and a colour.
bool HasVisibleBorder(const TRVBoxProperties& Box) {
  const TRVBorder* b = Box.Border();
  // A box that fails one of the three gets an explicit no-line form from its callers, as VML, for
  // one, strokes a shape unless told not to.
  return b->Style() != rvbNone && b->Width() != 0 && b->Color() != clNone;
}

// When true, Width holds a share in thousandths of a percent instead of a length, so it must not
// go through the unit conversions.
bool IsRelativeWidth(const TRVBoxProperties& Box) { return Box.WidthType() != rvbwtAbsolute; }
bool IsRelativeHeight(const TRVBoxProperties& Box) {
  // Automatic height is a third case, neither a length nor a share; let through here, its height
  // value would be written as a percentage.
  return Box.HeightType() != rvbhtAbsolute && Box.HeightType() != rvbhtAuto;
}

// The box width and height in a target's unit: the length when absolute, else 100 standard
// pixels (the target sizes a relative box itself).
template <typename TLen, typename TStd>
Integer BoxWidthIn(const TRVBoxProperties& Box, TLen Len, TStd Std) {
  return Box.WidthType() == rvbwtAbsolute ? Len(Box.Width()) : Std(100);
}
template <typename TLen, typename TStd>
Integer BoxHeightIn(const TRVBoxProperties& Box, TLen Len, TStd Std) {
  // Automatic height takes the 100 pixels too, as a starting size for the reader's fit to the
  // text.
  return Box.HeightType() == rvbhtAbsolute ? Len(Box.Height()) : Std(100);
}

TRVAnsiString SP(const char* Name, Integer Value) {
  // SP("posh", 2) gives {\sp{\sn posh}{\sv 2}}. A bool argument converts to 0 or 1, which flags
  // such as fBehindDocument rely on.
  return TRVAnsiString("{\\sp{\\sn ") + Name + "}{\\sv " + to_string(Value) + "}}";
}

// An entry of a table indexed by an enumeration; the first for a value outside the type (set by
// a cast rather than by the checked setters).
template <typename T, size_t N>
T At(const T (&Table)[N], Integer Index) {
  // The sign is tested before the cast, as a negative index would become a huge size_t. A new
  // enumeration value needs an entry in each table of its type, or it silently takes the first
  // one.
  return Index >= 0 && static_cast<size_t>(Index) < N ? Table[Index] : Table[0];
}

// Tables indexed by the enumerations.
constexpr Integer RTFSizeRelH[] = {0, 1, 0, 2, 3, 4, 5};         // by TRVBoxWidthType
constexpr Integer RTFSizeRelV[] = {0, 1, 0, 2, 3, 0};            // by TRVBoxHeightType
constexpr Integer RTFPosRelH[] = {3, 1, 0, 4, 5, 6, 7};          // by TRVHorizontalAnchor
constexpr Integer RTFPosRelV[] = {3, 2, 1, 0, 4, 5};             // by TRVVerticalAnchor
constexpr Integer RTFLineStyle[] = {0, 0, 1, 4, 3, 2};           // by TRVBorderStyle
constexpr const char* OOXMLWidthRel[] = {"", "page", "margin", "leftMargin", "rightMargin", "insideMargin",
                                         "outsideMargin"};
// The empty words are for sizes that are not relative, which IsRelativeHeight filters out before
// the lookup.
constexpr const char* OOXMLHeightRel[] = {"", "page", "margin", "topMargin", "bottomMargin", ""};
constexpr const char* OOXMLHAnchor[] = {"character", "page", "margin", "leftMargin", "rightMargin",
                                        "insideMargin", "outsideMargin"};
constexpr const char* OOXMLVAnchor[] = {"line", "paragraph", "page", "margin", "topMargin", "bottomMargin"};
constexpr const char* OOXMLHAlign[] = {"left", "center", "right"};
constexpr const char* OOXMLVAlign[] = {"top", "center", "bottom"};
// One border style has three spellings: index 3 is tri here, thickBetweenThin in VML and 4 in RTF.
constexpr const char* OOXMLCompound[] = {"sng", "sng", "dbl", "tri", "thinThick", "thickThin"};
constexpr const char* VMLWidthRel[] = {"", "page", "margin", "left-margin-area", "right-margin-area",
                                       "inner-margin-area", "outer-margin-area"};
constexpr const char* VMLHeightRel[] = {"", "page", "margin", "top-margin-area", "bottom-margin-area", ""};
constexpr const char* VMLHAnchor[] = {"char", "page", "margin", "left-margin-area", "right-margin-area",
                                      "inner-margin-area", "outer-margin-area"};
constexpr const char* VMLVAnchor[] = {"line", "text", "page", "margin", "top-margin-area", "bottom-margin-area"};
constexpr const char* VMLLineStyle[] = {"", "", "thinThin", "thickBetweenThin", "thinThick", "thickThin"};

// ---- DocX position elements

TRVAnsiString OOXMLPositionElement(const char* Axis, const char* RelativeFrom, const TRVAnsiString& Content,
                                   bool Wrapped) {
  // The tags are built apart because the fallback uses them again around a zero offset.
  const TRVAnsiString open = TRVAnsiString("<wp:position") + Axis + " relativeFrom=\"" + RelativeFrom + "\">";
  const TRVAnsiString close = TRVAnsiString("</wp:position") + Axis + ">";
  const TRVAnsiString element = open + Content + close;
  if (!Wrapped) return element;
  // A share is an element of the wp14 namespace, so a reader without it takes the fallback and
  // puts the box at the start of the same reference.
  return "<mc:AlternateContent><mc:Choice Requires=\"wp14\">" + element + "</mc:Choice><mc:Fallback>" + open +
         "<wp:posOffset>0</wp:posOffset>" + close + "</mc:Fallback></mc:AlternateContent>";
}

// One axis of the place: Axis "H" or "V", the kind, the alignment word, the offset, the word of
// the reference and whether a share is written as such (a reference other than the anchoring
// character or line).
TRVAnsiString OOXMLAxisPosition(const char* Axis, TRVFloatPositionKind Kind, const char* AlignWord, Integer Offset,
                                const char* RelativeFrom, bool ShareAllowed, const TRVStyleUnitsConverter& Units) {
  // Only a share that is really written needs the wrapper; one that is not allowed becomes a plain
  // zero offset below.
  const bool pct = Kind == rvfpkPercentPosition && ShareAllowed;
  TRVAnsiString content;
  switch (Kind) {
    case rvfpkAlignment: content = TRVAnsiString("<wp:align>") + AlignWord + "</wp:align>"; break;
    case rvfpkAbsPosition:
      // Offset is a length in style units here but thousandths of a percent in the share case, so
      // only this branch converts it.
      content = "<wp:posOffset>" + to_string(Units.GetAsEMU(Offset)) + "</wp:posOffset>";
      break;
    case rvfpkPercentPosition:
      // The share goes out unscaled: a quarter of the reference is 25000 inside wp14:pctPosHOffset
      // for axis H.
      content = pct ? TRVAnsiString("<wp14:pctPos") + Axis + "Offset>" + to_string(Offset) + "</wp14:pctPos" + Axis +
                          "Offset>"
                    : TRVAnsiString("<wp:posOffset>0</wp:posOffset>");
      break;
  }
  return OOXMLPositionElement(Axis, RelativeFrom, content, pct);
}

TRVAnsiString OOXMLHorizontalPosition(const TRVBoxPosition& Pos, const TRVStyleUnitsConverter& Units) {
  // The alignment word and the offset are both passed whatever the kind; OOXMLAxisPosition uses
  // the one its kind needs.
  return OOXMLAxisPosition("H", Pos.HorizontalPositionKind(), At(OOXMLHAlign, Pos.HorizontalAlignment()),
                           Pos.HorizontalOffset(), At(OOXMLHAnchor, Pos.HorizontalAnchor()),
                           Pos.HorizontalAnchor() != rvhanCharacter, Units);
}

TRVAnsiString OOXMLVerticalPosition(const TRVBoxPosition& Pos, const TRVStyleUnitsConverter& Units) {
  // Alignment against a paragraph is written as alignment against the line. The RTF and VML forms
  // make the same swap, and the three must stay alike.
  const char* from = (Pos.VerticalAnchor() == rvvanParagraph && Pos.VerticalPositionKind() == rvfpkAlignment)
                         ? "line"
                         : At(OOXMLVAnchor, Pos.VerticalAnchor());
  // The comparison relies on the enumeration order: line and paragraph come first, and the
  // references after them are areas whose height can be shared out.
  return OOXMLAxisPosition("V", Pos.VerticalPositionKind(), At(OOXMLVAlign, Pos.VerticalAlignment()),
                           Pos.VerticalOffset(), from, Pos.VerticalAnchor() > rvvanParagraph, Units);
}

// ---- VML style

TRVAnsiString VMLStyle(const TRVBoxProperties& Box, const TRVBoxPosition& Pos, const TRVStyleUnitsConverter& Units) {
  auto pt = [&](TRVStyleLength v) { return Units.GetCSSSizeInPoints(v); };
  const TRVStyleLength stdBox = Units.StandardPixelsToUnits(100);
  TRVAnsiString s = "position:absolute;margin-left:";
  // The margins carry the place only for an absolute position; otherwise they stay 0 and the
  // mso-position and percent properties further down decide.
  s += Pos.HorizontalPositionKind() == rvfpkAbsPosition ? pt(Pos.HorizontalOffset()) : "0";
  s += ";margin-top:";
  s += Pos.VerticalPositionKind() == rvfpkAbsPosition ? pt(Pos.VerticalOffset()) : "0";
  // A relative size still gets a length here, 100 standard pixels, beside the percent properties
  // that override it.
  s += ";width:" + pt(Box.WidthType() == rvbwtAbsolute ? Box.Width() : stdBox);
  s += ";height:" + pt(Box.HeightType() == rvbhtAbsolute ? Box.Height() : stdBox);
  // The sign puts the box behind or in front of the text; the number itself equals relativeHeight
  // in the DrawingML form.
  s += IsBelowText(Pos) ? ";z-index:-251659264" : ";z-index:251659264";
  s += ";visibility:visible;mso-wrap-style:square;mso-width-percent:";
  // VML wants tenths of a percent: a stored 50000, which is 50%, becomes 500. A 0 leaves the
  // length above in force.
  s += IsRelativeWidth(Box) ? to_string(RVBoxShareToTenths(Box.Width())) : "0";
  s += ";mso-height-percent:";
  s += IsRelativeHeight(Box) ? to_string(RVBoxShareToTenths(Box.Height())) : "0";
  s += ";";
  if (IsRelativeWidth(Box)) s += TRVAnsiString("mso-width-relative:") + At(VMLWidthRel, Box.WidthType()) + ";";
  if (IsRelativeHeight(Box)) s += TRVAnsiString("mso-height-relative:") + At(VMLHeightRel, Box.HeightType()) + ";";
  s += "mso-wrap-distance-left:9pt;mso-wrap-distance-top:3.75pt;mso-wrap-distance-right:9pt;"
       "mso-wrap-distance-bottom:3.75pt;";
  switch (Pos.HorizontalPositionKind()) {
    case rvfpkAlignment:
      s += TRVAnsiString("mso-position-horizontal:") + At(OOXMLHAlign, Pos.HorizontalAlignment()) + ";";
      break;
    case rvfpkPercentPosition:
      // A share against a character cannot be expressed, so it falls through to absolute placing
      // with the margin-left of 0 written above.
      if (Pos.HorizontalAnchor() != rvhanCharacter) {
        s += "mso-left-percent:" + to_string(RVBoxShareToTenths(Pos.HorizontalOffset())) + ";";
        break;
      }
      [[fallthrough]];
    default: s += "mso-position-horizontal:absolute;";
  }
  s += TRVAnsiString("mso-position-horizontal-relative:") + At(VMLHAnchor, Pos.HorizontalAnchor()) + ";";
  switch (Pos.VerticalPositionKind()) {
    case rvfpkAlignment:
      s += TRVAnsiString("mso-position-vertical:") + At(OOXMLVAlign, Pos.VerticalAlignment()) + ";";
      break;
    case rvfpkPercentPosition:
      // The same fall-through serves line and paragraph, the values up to rvvanParagraph.
      if (Pos.VerticalAnchor() > rvvanParagraph) {
        s += "mso-top-percent:" + to_string(RVBoxShareToTenths(Pos.VerticalOffset())) + ";";
        break;
      }
      [[fallthrough]];
    default: s += "mso-position-vertical:absolute;";
  }
  const char* vrel = (Pos.VerticalAnchor() == rvvanParagraph && Pos.VerticalPositionKind() == rvfpkAlignment)
                         ? "line"
                         : At(VMLVAnchor, Pos.VerticalAnchor());
  s += TRVAnsiString("mso-position-vertical-relative:") + vrel + ";v-text-anchor:";
  // Anything but centre and bottom counts as top.
  s += Box.VAlign() == tlCenter ? "middle" : Box.VAlign() == tlBottom ? "bottom" : "top";
  return s;
}

}  // namespace

// The division is done in floating point so that Round sees the half: 12250 is 122.5 and gives
// 122, while 12350 is 123.5 and gives 124. Integer division would cut the second to 123.
Integer RVBoxShareToTenths(Integer Value) { return Integer(Round(static_cast<long double>(Value) / 100)); }

// =============================================================================================
// RTF

TRVAnsiString RVGetBoxRTFShape(const TRVBoxProperties& Box, const TRVBoxPosition& Pos,
                               const TRVStyleUnitsConverter& Units, bool HeaderFooter,
                               const TRVAnsiString& DocumentRTF) {
  // L and T stay 0 unless the position is absolute; alignment and shares are given by the posh,
  // posv and percent properties below.
  const Int64 L = Pos.HorizontalPositionKind() == rvfpkAbsPosition ? Units.GetAsTwips(Pos.HorizontalOffset()) : 0;
  const Int64 T = Pos.VerticalPositionKind() == rvfpkAbsPosition ? Units.GetAsTwips(Pos.VerticalOffset()) : 0;
  // A W or H of 0 marks a size without a length: its edge keyword is left out and the percentage
  // gives the size.
  const Int64 W = Box.WidthType() == rvbwtAbsolute ? Units.GetAsTwips(Box.Width()) : 0;
  const Int64 H = Box.HeightType() == rvbhtAbsolute ? Units.GetAsTwips(Box.Height())
                  : Box.HeightType() == rvbhtAuto   ? Units.StandardPixelsToTwips(100)
                                                    : 0;
  TRVAnsiString s = "{\\shp{\\*\\shpinst\\shpleft" + to_string(L);
  // The keyword holds the edge, not the width: L 720 and W 2880 give shpright3600.
  if (W > 0) s += "\\shpright" + to_string(L + W);
  s += "\\shptop" + to_string(T);
  if (H > 0) s += "\\shpbottom" + to_string(T + H);
  s += HeaderFooter ? "\\shpfhdr1" : "\\shpfhdr0";
  // A coarse reference for readers that do not know posrelh; shpbxignore after it tells the others
  // to use the property instead.
  s += (Pos.HorizontalAnchor() == rvhanPage || Pos.HorizontalAnchor() == rvhanLeftMargin) ? "\\shpbxpage"
                                                                                           : "\\shpbxcolumn";
  s += "\\shpbxignore";
  // The vertical axis works the same way with posrelv; the top and bottom margin areas fall back
  // to the page.
  switch (Pos.VerticalAnchor()) {
    case rvvanLine:
    case rvvanParagraph: s += "\\shpbypara"; break;
    case rvvanMainTextArea: s += "\\shpbymargin"; break;
    default: s += "\\shpbypage";
  }
  // shpfblwtxt takes the digit appended by the next statement, so nothing may come between the
  // two.
  s += "\\shpbyignore\\shpwr3\\shpfblwtxt";
  s += IsBelowText(Pos) ? "1" : "0";
  // The same shape number as o:spt in the VML form.
  s += SP("shapeType", 202);

  const TRVRect* pad = Box.Background()->BorderOffsets();
  // Shape properties take EMU, while the edges above are in twips.
  s += SP("dxTextLeft", Units.GetAsEMU(pad->Left())) + SP("dyTextTop", Units.GetAsEMU(pad->Top())) +
       SP("dxTextRight", Units.GetAsEMU(pad->Right())) + SP("dyTextBottom", Units.GetAsEMU(pad->Bottom()));
  if (IsRelativeWidth(Box))
    s += SP("sizerelh", At(RTFSizeRelH, Box.WidthType())) + SP("pctHoriz", RVBoxShareToTenths(Box.Width()));
  // Fitting to the text and a percentage exclude each other. An absolute height writes neither, as
  // shpbottom already states it.
  if (Box.HeightType() == rvbhtAuto)
    s += SP("fFitShapeToText", 1);
  else if (IsRelativeHeight(Box))
    s += SP("sizerelv", At(RTFSizeRelV, Box.HeightType())) + SP("pctVert", RVBoxShareToTenths(Box.Height()));

  // 3 is the table's value for the line, so this is the swap the DocX forms make too.
  const Integer posrelv =
      (Pos.VerticalAnchor() == rvvanParagraph && Pos.VerticalPositionKind() == rvfpkAlignment)
          ? 3
          : At(RTFPosRelV, Pos.VerticalAnchor());
  s += SP("fLayoutInCell", Pos.RelativeToCell()) + SP("fBehindDocument", IsBelowText(Pos)) +
       SP("posrelh", At(RTFPosRelH, Pos.HorizontalAnchor())) + SP("posrelv", posrelv);
  switch (Pos.HorizontalPositionKind()) {
    case rvfpkAbsPosition: s += SP("posh", 0); break;
    // 0 is taken by the absolute position, so alignments count from 1: left, centre and right give
    // 1, 2 and 3.
    case rvfpkAlignment: s += SP("posh", Pos.HorizontalAlignment() + 1); break;
    case rvfpkPercentPosition:
      // Against a character nothing is written, and the box stays at the shpleft of 0.
      if (Pos.HorizontalAnchor() != rvhanCharacter)
        s += SP("pctHorizPos", RVBoxShareToTenths(Pos.HorizontalOffset()));
      break;
  }
  switch (Pos.VerticalPositionKind()) {
    case rvfpkAbsPosition: s += SP("posv", 0); break;
    case rvfpkAlignment: s += SP("posv", Pos.VerticalAlignment() + 1); break;
    case rvfpkPercentPosition:
      if (Pos.VerticalAnchor() > rvvanParagraph) s += SP("pctVertPos", RVBoxShareToTenths(Pos.VerticalOffset()));
      break;
  }

  const TColor fill = Box.Background()->Color();
  // ColorToRGB resolves a system colour first, since the property holds a plain colour number.
  if (fill == clNone)
    s += SP("fFilled", 0);
  else
    s += SP("fFilled", 1) + SP("fillColor", Integer(ColorToRGB(fill)));
  if (HasVisibleBorder(Box)) {
    const TRVBorder* b = Box.Border();
    // Width decides whether the border shows, but GetTotalWidth is what is written, here and in
    // the DocX forms.
    s += SP("fLine", 1) + SP("lineStyle", At(RTFLineStyle, b->Style())) + SP("lineColor", Integer(ColorToRGB(b->Color()))) +
         SP("lineWidth", Units.GetAsEMU(b->GetTotalWidth()));
  } else {
    s += SP("fLine", 0);
  }
  // Nothing separates DocumentRTF from shptxt, so it must begin with a backslash, brace or space.
  // The two braces after par close shptxt and shpinst; shprslt is left empty, and the last brace
  // closes shp.
  s += "{\\shptxt" + DocumentRTF + "\\par}}{\\shprslt}}";
  return s;
}

// =============================================================================================
// DocX

TRVAnsiString RVGetBoxOOXMLDrawing(const TRVBoxProperties& Box, const TRVBoxPosition& Pos,
                                   const TRVStyleUnitsConverter& Units, Integer DrawingIndex,
                                   const TRVAnsiString& DocumentXML) {
  auto emu = [&](TRVStyleLength v) { return Units.GetAsEMU(v); };
  auto stdEmu = [&](TRVPixelLength v) { return Units.StandardPixelsToEMU(v); };
  // Kept as text because the size is written twice, in the anchor's extent and in the shape's
  // transform, and the two must agree.
  const TRVAnsiString cx = to_string(BoxWidthIn(Box, emu, stdEmu));
  const TRVAnsiString cy = to_string(BoxHeightIn(Box, emu, stdEmu));
  const TRVAnsiString d = to_string(DrawingIndex);

  // 114300 EMU is 9 points at 12700 to the point, the side distance that the VML style states as
  // well.
  TRVAnsiString s =
      "<w:drawing><wp:anchor distT=\"45720\" distB=\"45720\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" "
      "relativeHeight=\"251659264\" behindDoc=\"";
  s += IsBelowText(Pos) ? "1" : "0";
  s += "\" locked=\"0\" layoutInCell=\"";
  s += Pos.RelativeToCell() ? "1" : "0";
  s += "\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>";
  // The schema fixes the order of the anchor's children: positions, extent, effect extent,
  // wrapping, properties, graphic and last the relative sizes. Moving one makes the XML invalid.
  s += OOXMLHorizontalPosition(Pos, Units) + OOXMLVerticalPosition(Pos, Units);
  s += "<wp:extent cx=\"" + cx + "\" cy=\"" + cy +
       "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapNone/><wp:docPr id=\"" + d +
       "\" name=\"TextBox " + d + "\"/>";

  // Appended piece by piece: GCC 12 takes a chain of temporaries here for a copy out of bounds.
  s += "<a:graphic xmlns:a=\"";
  s += DrawingMLMainURI;
  s += "\"><a:graphicData uri=\"";
  s += WordprocessingShapeURI;
  s += "\"><wps:wsp><wps:cNvSpPr txBox=\"1\"><a:spLocks noChangeArrowheads=\"1\"/></wps:cNvSpPr>"
       "<wps:spPr bwMode=\"auto\"><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"";
  s += cx;
  s += "\" cy=\"";
  s += cy;
  s += "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>";
  const TColor fill = Box.Background()->Color();
  if (fill == clNone)
    s += "<a:noFill/>";
  else
    s += "<a:solidFill><a:srgbClr val=\"" + RVGetOOXMLColorStr(fill, false) + "\"/></a:solidFill>";
  if (HasVisibleBorder(Box)) {
    const TRVBorder* b = Box.Border();
    s += "<a:ln w=\"" + to_string(Units.GetAsEMU(b->GetTotalWidth())) + "\" cmpd=\"" + At(OOXMLCompound, b->Style()) +
         "\"><a:solidFill><a:srgbClr val=\"" + RVGetOOXMLColorStr(b->Color(), false) +
         "\"/></a:solidFill><a:miter lim=\"800000\"/><a:headEnd/><a:tailEnd/></a:ln>";
  } else {
    s += "<a:ln><a:noFill/></a:ln>";
  }
  s += "</wps:spPr><wps:txbx><w:txbxContent>";
  // Pasted without escaping, so it must already be well-formed block content.
  s += DocumentXML;
  const TRVRect* pad = Box.Background()->BorderOffsets();
  s += "</w:txbxContent></wps:txbx><wps:bodyPr rot=\"0\" vert=\"horz\" wrap=\"square\" lIns=\"" +
       to_string(emu(pad->Left())) + "\" tIns=\"" + to_string(emu(pad->Top())) + "\" rIns=\"" +
       to_string(emu(pad->Right())) + "\" bIns=\"" + to_string(emu(pad->Bottom())) + "\" anchor=\"";
  s += Box.VAlign() == tlCenter ? "ctr" : Box.VAlign() == tlBottom ? "b" : "t";
  s += "\" anchorCtr=\"0\">";
  // The extent is only a starting value in this case; the reader resizes the shape to its text.
  if (Box.HeightType() == rvbhtAuto) s += "<a:spAutoFit/>";
  s += "</wps:bodyPr></wps:wsp></a:graphicData></a:graphic>";
  // These elements take thousandths of a percent, so the stored share is written as it is: 50000
  // for 50%, where RTF and VML get 500.
  if (IsRelativeWidth(Box))
    s += TRVAnsiString("<wp14:sizeRelH relativeFrom=\"") + At(OOXMLWidthRel, Box.WidthType()) + "\"><wp14:pctWidth>" +
         to_string(Box.Width()) + "</wp14:pctWidth></wp14:sizeRelH>";
  if (IsRelativeHeight(Box))
    s += TRVAnsiString("<wp14:sizeRelV relativeFrom=\"") + At(OOXMLHeightRel, Box.HeightType()) +
         "\"><wp14:pctHeight>" + to_string(Box.Height()) + "</wp14:pctHeight></wp14:sizeRelV>";
  s += "</wp:anchor></w:drawing>";
  return s;
}

TRVAnsiString RVGetBoxOOXMLVML(const TRVBoxProperties& Box, const TRVBoxPosition& Pos,
                               const TRVStyleUnitsConverter& Units, Integer DrawingIndex,
                               const TRVAnsiString& DocumentXML) {
  // The shape type is repeated with each box, so the reference to its id in the shape resolves
  // within the same pict.
  TRVAnsiString s =
      "<w:pict><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
      "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" "
      "o:connecttype=\"rect\"/></v:shapetype>";
  s += "<v:shape id=\"TextBox " + to_string(DrawingIndex) + "\" type=\"#_x0000_t202\" style=\"" +
       VMLStyle(Box, Pos, Units) + "\"";
  if (!Pos.RelativeToCell()) s += " o:allowincell=\"f\"";
  const TColor fill = Box.Background()->Color();
  // No quotes are added round the colours here, so the true argument must yield them already
  // quoted.
  s += fill == clNone ? TRVAnsiString(" filled=\"f\"") : " fillcolor=" + RVGetHTMLColorStrA(fill, true);
  const TRVBorder* b = Box.Border();
  if (HasVisibleBorder(Box))
    s += " strokecolor=" + RVGetHTMLColorStrA(b->Color(), true) + " strokeweight=\"" +
         Units.GetCSSSizeInPoints(b->GetTotalWidth()) + "\"";
  else
    s += " stroked=\"f\"";
  s += ">";
  // The first two styles have an empty word and get no stroke element.
  if (*At(VMLLineStyle, b->Style())) s += TRVAnsiString("<v:stroke linestyle=\"") + At(VMLLineStyle, b->Style()) + "\"/>";
  s += "<v:textbox ";
  if (Box.HeightType() == rvbhtAuto) s += "style=\"mso-fit-shape-to-text:t\" ";
  const TRVRect* pad = Box.Background()->BorderOffsets();
  // The inset values go by position: left, top, right, bottom.
  s += "inset=\"" + Units.GetCSSSizeInPoints(pad->Left()) + "," + Units.GetCSSSizeInPoints(pad->Top()) + "," +
       Units.GetCSSSizeInPoints(pad->Right()) + "," + Units.GetCSSSizeInPoints(pad->Bottom()) +
       "\"><w:txbxContent>";
  s += DocumentXML;
  s += "</w:txbxContent></v:textbox></v:shape></w:pict>";
  return s;
}

TRVAnsiString RVGetBoxOOXMLRun(const TRVBoxProperties& Box, const TRVBoxPosition& Pos,
                               const TRVStyleUnitsConverter& Units, Integer DrawingIndex, bool Hidden,
                               const TRVAnsiString& DocumentXML) {
  TRVAnsiString s = "<w:r>";
  // Hides the run that carries both forms; the runs inside DocumentXML are not touched.
  if (Hidden) s += "<w:rPr><w:vanish/></w:rPr>";
  s += "<mc:AlternateContent><mc:Choice Requires=\"wps\">";
  // The content is written in full twice, once for each form. A reader takes only one of them, so
  // both calls must get the same values.
  s += RVGetBoxOOXMLDrawing(Box, Pos, Units, DrawingIndex, DocumentXML);
  s += "</mc:Choice><mc:Fallback>";
  s += RVGetBoxOOXMLVML(Box, Pos, Units, DrawingIndex, DocumentXML);
  s += "</mc:Fallback></mc:AlternateContent></w:r>";
  return s;
}
