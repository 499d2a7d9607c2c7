// The table in HTML: a table element with its attributes and inline style, rows and cells with
// their spans, the cells' documents written through the saving data's writer (classic, or with
// the style sheet), and the background pictures saved as files. The same code serves the
// classic writer (UseCSS off or on) and the writer with the style sheet (CSSVersion), which moves
// presentational attributes into CSS, and with rvsoMarkersAsText also sizes and spacing.
#include <algorithm>

#include "CRVData.h"
#include "Classes.h"
#include "RVBack.h"
#include "RVDocXSaveFuncs.h"
#include "RVFileNames.h"
#include "RVFuncs.h"
#include "RVGrCache.h"
#include "RVHTMLFuncs.h"
#include "RVHtmlSave.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "SysUtils.h"

namespace {

// A width or height as an attribute value: nothing for 0, a percentage quoted, else 96-dpi pixels.
TRVAnsiString TblHtmlLengthAttr(TRVStyle* Style, Integer Value) {
  if (Value == 0) return {};
  // Percentages are kept as negative numbers, so -50 gives "50%" in quotes. Widening to Int64
  // before the sign change keeps the lowest Integer from overflowing.
  if (Value < 0) return "\"" + std::to_string(-static_cast<Int64>(Value)) + "%\"";
  return std::to_string(Style->GetAsHTMLPixels(Value));
}

// The same as a CSS value.
TRVAnsiString TblHtmlLengthCSS(TRVStyle* Style, Integer Value) {
  if (Value == 0) return {};
  if (Value < 0) return std::to_string(-static_cast<Int64>(Value)) + "%";
  // Unlike the attribute form, which has whole 96-dpi pixels, this keeps the value as GetCSSSize
  // writes it. Callers compare the two to see where pixels are not exact enough.
  return Style->GetCSSSize(Value);
}

const char* TblHtmlVAlignName(TRVCellVAlign VAlign) {
  switch (VAlign) {
    case rvcTop: return "top";
    case rvcMiddle: return "middle";
    case rvcBottom: return "bottom";
    default: return "";
  }
}

// "border-top: none;" and so on for each hidden side, in the order top, right, bottom, left.
TRVAnsiString TblHtmlHiddenSides(const TRVBooleanRect* Sides) {
  // No rectangle means that no side is hidden. GetValues fills the sides in the order left, top,
  // right, bottom, which differs from the order they are written in.
  if (!Sides) return {};
  bool l, t, r, b;
  Sides->GetValues(l, t, r, b);
  TRVAnsiString s;
  if (!t) RVAppendWithSpaceA(s, "border-top: none;");
  if (!r) RVAppendWithSpaceA(s, "border-right: none;");
  if (!b) RVAppendWithSpaceA(s, "border-bottom: none;");
  if (!l) RVAppendWithSpaceA(s, "border-left: none;");
  return s;
}

// What writing one table needs at hand.
struct TTblHtmlContext {
  // The pointers are borrowed: SaveToHTML builds this context on its stack, and the helpers use it
  // only during that call.
  TRVTableItemInfo* Table;
  TCustomRVData* RVData;
  // The table's own place in RVData, used when its background picture is asked for or saved.
  // Pictures of cells pass the cell as the document and -1 instead.
  Integer ItemNo;
  TRVHTMLSavingData* SD;
  TRVStyle* Style;
  // When set, background pictures go into style attributes; otherwise SaveToHTML writes bgcolor
  // and background attributes for the table and its cells.
  bool CSSVersion;
  // Sizes and spacing go into CSS (the writer with the style sheet, markers as text).
  bool SizesAsCSS;
};

// The location of a background picture (not escaped, slashes only), or empty: the application
// is asked first; then the item's file name relative to the page's folder, or a file saved from
// the picture.
UnicodeString TblHtmlBackgroundLocation(const TTblHtmlContext& C, TRVBackground* Back,
                                        const TRVUnicodeString& FileName, TCustomRVData* Doc, Integer ItemNo,
                                        TColor Color) {
  if (!Back || !Back->Visible()) return {};
  // The picture is asked for and saved with the colour behind it, so a table or cell without a
  // colour of its own takes that of the surrounding file.
  if (Color == clNone) Color = C.SD->CurrentFileColor;
  UnicodeString location;
  // True means that the location still has to be found here. On false, whatever was put into
  // location is the answer and no file is written by this code.
  if (RVHTMLAskSaveImage(Doc, ItemNo, C.SD, Color, location)) {
    const TRVSaveOptions o = C.SD->SaveOptions;
    // With a known file name and this option the page refers to the existing file, so no copy of
    // the picture is saved.
    if (!FileName.empty() && o.Contains(rvsoUseItemImageFileNames)) {
      location = RVExtractRelativePath(C.SD->Path, FileName);
    } else {
      TRVTemporaryGraphic graphic(Back->GraphicHolder.get());
      if (graphic.Graphic)
        location = C.RVData->DoSavePicture(rvsfHTML, Doc, ItemNo, C.SD->imgSavePrefix, C.SD->Path, C.SD->ImgSaveNo,
                                           o.Contains(rvsoOverrideImages), Color, graphic.Graphic);
    }
  }
  return RVBackslashesToSlashes(location);
}

TRVAnsiString TblHtmlConv(const TTblHtmlContext& C, const UnicodeString& s) {
  return RVStringToHTMLString(s, C.SD->SaveOptions, C.Style);
}

// ' background="..."' for a location, escaped like every attribute value.
TRVAnsiString TblHtmlBackgroundAttr(const TTblHtmlContext& C, const UnicodeString& Location) {
  if (Location.empty()) return {};
  return " background=\"" + TblHtmlConv(C, RVMakeXMLStrW(Location)) + "\"";
}

// "url('...')" for a location inside a style attribute: the address cannot end the CSS string
// nor the attribute.
TRVAnsiString TblHtmlURL(const TTblHtmlContext& C, const UnicodeString& Location) {
  return "url('" + TblHtmlConv(C, RVMakeCSSURLSafe(Location)) + "')";
}

// The borders and padding of a cell (nil: the default of all cells).
TRVAnsiString TblHtmlCellBorderCSS(const TTblHtmlContext& C, TRVTableCellData* Cell) {
  if (!C.SD->UseCSS) return {};
  TRVTableItemInfo* t = C.Table;
  TColor color = t->GetColor(rvtcCellBorderColor), light = t->GetColor(rvtcCellBorderLightColor);
  // The two colours are replaced independently: a cell that sets only its light colour still takes
  // the other one from the table.
  if (Cell && Cell->BorderColor() != clNone) color = Cell->BorderColor();
  if (Cell && Cell->BorderLightColor() != clNone) light = Cell->BorderLightColor();
  const TRVStyleLength cbw = t->CellBorderWidth(), bw = t->BorderWidth();
  // With a table border of 3 pixels and cell borders of 1, the width is implied; so it is with 1
  // and 1, or 0 and 0. With 2 and 2 it is declared, because the border attribute would not give
  // cells 2 pixels. The conversion back to units also has to return the same value, or a width
  // that whole pixels cannot express would be lost.
  const Integer cbwPx = C.Style->GetAsHTMLPixels(cbw), bwPx = C.Style->GetAsHTMLPixels(bw);
  // Widths that the page's own border attribute already gives need no declaration.
  const bool implied = ((bwPx == cbwPx && bwPx <= 1) || (cbwPx == 1 && bwPx >= 2)) &&
                       C.Style->PixelsToUnits(cbwPx, 96) == cbw;
  TRVAnsiString s;
  if (!implied) s = "border-width : " + C.Style->GetCSSSize(cbw) + ";";
  if (cbw > 0) {
    const TRVAnsiString c = RVGetHTMLColorStrA(color, false), l = RVGetHTMLColorStrA(light, false);
    switch (t->CellBorderStyle()) {
      case rvtbRaised: RVAppendWithSpaceA(s, "border-style: outset;"); break;
      case rvtbLowered: RVAppendWithSpaceA(s, "border-style: inset;"); break;
      case rvtbColor: RVAppendWithSpaceA(s, "border-color: " + c + "; border-style: solid;"); break;
      // CSS takes the four colours as top, right, bottom, left. The light colour therefore falls
      // on the top and left sides here, which makes the cell look raised; the lowered case swaps
      // the two colours.
      case rvtbRaisedColor:
        RVAppendWithSpaceA(s, "border-color : " + l + " " + c + " " + c + " " + l + "; border-style: solid;");
        break;
      case rvtbLoweredColor:
        RVAppendWithSpaceA(s, "border-color : " + c + " " + l + " " + l + " " + c + "; border-style: solid;");
        break;
    }
  }
  // With two values CSS reads the vertical padding first and the horizontal one second. Equal
  // paddings are written as a single value.
  if (t->CellVPadding() == t->CellHPadding())
    RVAppendWithSpaceA(s, "padding: " + C.Style->GetCSSSize(t->GetCellPadding()) + ";");
  else
    RVAppendWithSpaceA(s, "padding: " + C.Style->GetCSSSize(t->CellVPadding()) + " " +
                              C.Style->GetCSSSize(t->CellHPadding()) + ";");
  return s;
}

TRVAnsiString TblHtmlCellStyleAttr(const TTblHtmlContext& C, Integer Row, Integer Col, TRVTableCellData* Cell,
                                   const TRVAnsiString& DefaultCellStyle) {
  if (!C.SD->UseCSS) return {};
  TRVTableItemInfo* t = C.Table;
  // Only a cell with border colours of its own needs its border text built again. The others share
  // the string that SaveToHTML made once for the whole table.
  TRVAnsiString s = Cell->BorderColor() == clNone && Cell->BorderLightColor() == clNone
                        ? DefaultCellStyle
                        : TblHtmlCellBorderCSS(C, Cell);
  TRVAnsiString images, positions, repeats;
  t->GetExtraCellBackgroundCSS(Row, Col, C.SD, images, positions);
  if (!positions.empty()) repeats = "no-repeat";
  TRVBackground* back = Cell->GetBackground();
  if (back && back->Visible()) {
    const char* position = "left top";
    const char* repeat = "repeat";
    switch (Cell->BackgroundStyle()) {
      case rvbsStretched: position = "100%", repeat = "no-repeat"; break;
      case rvbsCentered: position = "center center", repeat = "no-repeat"; break;
      default: break;
    }
    // The cell's own picture is added after the extra backgrounds. CSS matches the entries of
    // these lists by position and paints the first picture on top, so the order in which they are
    // appended matters.
    RVAppendWithSeparatorA(positions, position, ", ");
    RVAppendWithSeparatorA(repeats, repeat, ", ");
    // The classic writer names the picture in the cell's background attribute, so only its
    // position and repetition are given in the style there.
    if (C.CSSVersion) {
      const UnicodeString location = TblHtmlBackgroundLocation(C, back, Cell->BackgroundImageFileName(), Cell, -1,
                                                               t->GetCellColor(Row, Col, true, true));
      if (!location.empty()) RVAppendWithSeparatorA(images, TblHtmlURL(C, location), ", ");
    }
  }
  if (!images.empty()) RVAppendWithSpaceA(s, "background-image: " + images + ";");
  if (!positions.empty()) RVAppendWithSpaceA(s, "background-position: " + positions + ";");
  if (!repeats.empty()) RVAppendWithSpaceA(s, "background-repeat: " + repeats + ";");
  // This has to come after the border declarations: a border-style written later would set all
  // four sides again and bring the hidden ones back.
  if (t->CellBorderWidth() > 0) RVAppendWithSpaceA(s, TblHtmlHiddenSides(Cell->VisibleBorders()));
  const TColor color = t->GetCellColor(Row, Col, false, false);
  // A cell in the table's own colour needs no declaration while both opacities are 100000, since
  // the table's background shows through it.
  if (color != t->GetColor(rvtcColor) || t->Opacity() != 100000 || Cell->Opacity() != 100000) {
    if (color != clNone) RVAppendWithSpaceA(s, "background-color: " + RVGetHTMLColorStrA(color, false) + ";");
    // The colour is declared a second time with the opacity. By the CSS rules the later
    // declaration wins where it is understood, and a browser that rejects it keeps the plain
    // colour before it.
    if (color != clNone && Cell->Opacity() != 100000)
      RVAppendWithSpaceA(s, "background-color: " + RVGetCSSBackColorStrEx(color, Cell->Opacity()) + ";");
  }
  if (C.SizesAsCSS) {
    const TRVAnsiString width = TblHtmlLengthCSS(C.Style, Cell->BestWidth());
    if (!width.empty()) RVAppendWithSpaceA(s, "width: " + width + ";");
    // The height includes the padding above and below: a best height of 20 with a vertical padding
    // of 3 gives 26. The lower limit of 1 matters because TblHtmlLengthCSS drops 0 and reads
    // negative numbers as percentages. The width is passed without padding and may be a
    // percentage.
    if (Cell->BestHeight() > 0)
      RVAppendWithSpaceA(
          s, "height: " + TblHtmlLengthCSS(C.Style, std::max(Cell->BestHeight() + 2 * t->CellVPadding(), 1)) + ";");
  }
  return s.empty() ? "" : " style=\"" + RVMakeCSSAttrSafe(s) + "\"";
}

TRVAnsiString TblHtmlTableStyleAttr(const TTblHtmlContext& C, Integer Spacing) {
  if (!C.SD->UseCSS) return {};
  TRVTableItemInfo* t = C.Table;
  TRVAnsiString s;
  const TRVStyleLength bw = t->BorderWidth();
  // The explicit zero is needed because SaveToHTML may write a border attribute of 1 for the sake
  // of the cell borders, which would otherwise draw a frame around the table too.
  if (bw <= 0) {
    s = "border-width: 0px;";
  } else {
    const TRVAnsiString c = RVGetHTMLColorStrA(t->GetColor(rvtcBorderColor), false),
                        l = RVGetHTMLColorStrA(t->GetColor(rvtcBorderLightColor), false);
    switch (t->BorderStyle()) {
      case rvtbRaised: break;
      case rvtbLowered: s = "border-style: inset;"; break;
      case rvtbColor:
        // In the classic writer without XHTML the colour is given by the bordercolor attribute
        // from TblHtmlBorderColorAttrs instead.
        if (C.CSSVersion || C.SD->SaveOptions.Contains(rvsoXHTML)) s = "border-color: " + c + "; border-style: solid;";
        break;
      case rvtbRaisedColor: s = "border-color: " + l + " " + c + " " + c + " " + l + "; border-style: solid;"; break;
      case rvtbLoweredColor: s = "border-color: " + c + " " + l + " " + l + " " + c + "; border-style: solid;"; break;
    }
    // The border attribute holds whole pixels, so the exact width is added only when converting
    // those pixels back does not return it.
    if (C.Style->PixelsToUnits(C.Style->GetAsHTMLPixels(bw), 96) != bw)
      RVAppendWithSpaceA(s, "border-width: " + C.Style->GetCSSSize(bw) + ";");
  }
  switch (t->BackgroundStyle()) {
    case rvbsStretched: RVAppendWithSpaceA(s, "background-size: 100% 100%; background-repeat: no-repeat;"); break;
    case rvbsCentered:
      RVAppendWithSpaceA(s, "background-position: center center; background-repeat: no-repeat;");
      break;
    default: break;
  }
  const TColor color = t->GetColor(rvtcColor);
  if (C.CSSVersion) {
    const UnicodeString location =
        TblHtmlBackgroundLocation(C, t->FBackground.get(), t->BackgroundImageFileName(), C.RVData, C.ItemNo, color);
    if (!location.empty()) RVAppendWithSpaceA(s, "background-image: " + TblHtmlURL(C, location) + ";");
  }
  if (color != clNone) {
    RVAppendWithSpaceA(s, "background-color: " + RVGetHTMLColorStrA(color, false) + ";");
    if (t->Opacity() != 100000)
      RVAppendWithSpaceA(s, "background-color: " + RVGetCSSBackColorStrEx(color, t->Opacity()) + ";");
  }
  // Spacing is the rounded average of the vertical and horizontal cell spacing, so one negative
  // value alone need not collapse the borders. With 4 and -2 the average is 1: the borders stay
  // separate, and the negative value is raised to 0 below.
  if (Spacing < 0) {
    RVAppendWithSpaceA(s, "border-collapse: collapse;");
  } else {
    const TRVStyleLength h = std::max<TRVStyleLength>(t->CellHSpacing(), 0),
                         v = std::max<TRVStyleLength>(t->CellVSpacing(), 0);
    // Here CSS expects the horizontal value first, the reverse of the padding order used below.
    if (h == v)
      RVAppendWithSpaceA(s, "border-spacing: " + C.Style->GetCSSSize(h) + ";");
    else
      RVAppendWithSpaceA(s, "border-spacing: " + C.Style->GetCSSSize(h) + " " + C.Style->GetCSSSize(v) + ";");
    // CSS also puts border-spacing between the outer cells and the table's border, so only the
    // part still missing is added as padding. With a horizontal border spacing of 5 and a cell
    // spacing of 2, ph is 3. Padding cannot take space away, so a border spacing smaller than the
    // cell spacing adds nothing.
    if (h < t->BorderHSpacing() || v < t->BorderVSpacing()) {
      const TRVStyleLength ph = std::max<TRVStyleLength>(t->BorderHSpacing() - t->CellHSpacing(), 0),
                           pv = std::max<TRVStyleLength>(t->BorderVSpacing() - t->CellVSpacing(), 0);
      if (ph + pv > 0) {
        if (ph == pv)
          RVAppendWithSpaceA(s, "padding: " + C.Style->GetCSSSize(ph) + ";");
        else
          RVAppendWithSpaceA(s, "padding: " + C.Style->GetCSSSize(pv) + " " + C.Style->GetCSSSize(ph) + ";");
      }
    }
  }
  if (bw > 0) RVAppendWithSpaceA(s, TblHtmlHiddenSides(t->VisibleBorders()));
  // A table is placed by its margins, not by text alignment: an automatic left margin pushes it to
  // the right, and two automatic margins centre it. A paragraph number outside the list of styles
  // leaves the default placement.
  if (t->ParaNo >= 0 && t->ParaNo < C.Style->ParaStyles()->Count()) {
    switch (C.Style->ParaStyles()->GetItem(t->ParaNo)->Alignment()) {
      case rvaRight: RVAppendWithSpaceA(s, "margin: 0px 0px 0px auto;"); break;
      case rvaCenter: RVAppendWithSpaceA(s, "margin: 0px auto;"); break;
      default: break;
    }
  }
  return s.empty() ? "" : " style=\"" + RVMakeCSSAttrSafe(s) + "\"";
}

// The border colours as the attributes of older pages; XHTML has none of them, and takes them from
// the table's style (TblHtmlTableStyleAttr).
TRVAnsiString TblHtmlBorderColorAttrs(const TTblHtmlContext& C) {
  if (C.CSSVersion || C.SD->SaveOptions.Contains(rvsoXHTML)) return {};
  const TColor color = C.Table->GetColor(rvtcBorderColor), light = C.Table->GetColor(rvtcBorderLightColor);
  switch (C.Table->BorderStyle()) {
    case rvtbColor: return C.SD->AddColorAttribute("bordercolor", color);
    // The light and dark attributes follow the raised look; the lowered case below exchanges the
    // colours, as the style versions do.
    case rvtbRaisedColor:
      return C.SD->AddColorAttribute("bordercolorlight", light) + C.SD->AddColorAttribute("bordercolordark", color);
    case rvtbLoweredColor:
      return C.SD->AddColorAttribute("bordercolorlight", color) + C.SD->AddColorAttribute("bordercolordark", light);
    default: return {};
  }
}

void TblHtmlLine(TStream& Stream, const TRVAnsiString& s) { Stream.WriteString(s + "\r\n"); }

}  // namespace

void TRVTableItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                  const TRVUnicodeString& /*AText*/, TRVHTMLSavingData* SavingData) {
  TRVStyle* style = ARVData->GetRVStyle();
  // Without a style or saving data nothing is written, and the caller gets no error.
  if (!style || !SavingData) return;
  TRVHTMLSavingData& sd = *SavingData;
  const TTblHtmlContext c{this,  ARVData,        ItemNo,
                          &sd,   style,          sd.CSSVersion,
                          sd.CSSVersion && sd.SaveOptions.Contains(rvsoMarkersAsText)};
  const TRVAnsiString defaultCellStyle = TblHtmlCellBorderCSS(c, nullptr);
  // The cellspacing attribute has room for one number, so the two spacings are averaged: 2 and 4
  // give 3. The sum is made in floating point, where large values cannot overflow an Integer.
  const Integer spacing =
      static_cast<Integer>(Round((static_cast<long double>(FCellVSpacing) + FCellHSpacing) / 2));

  // The start tag.
  TRVAnsiString border;
  // A table without a border whose cells have one still gets a border attribute of 1.
  // TblHtmlTableStyleAttr then removes the outer frame with a zero border width, which is why this
  // is done only with CSS.
  if (sd.UseCSS && FBorderWidth <= 0 && FCellBorderWidth != 0)
    border = " border=" + sd.GetIntAttrVal(1);
  else
    border = " border=" + sd.GetIntAttrVal(style->GetAsHTMLPixels(FBorderWidth));
  TRVAnsiString spacingAttrs;
  // When sizes go into CSS, the same values come from the padding in each cell's style and the
  // border-spacing in the table's style.
  if (!c.SizesAsCSS)
    spacingAttrs = sd.AddAttribute("cellpadding", std::to_string(style->GetAsHTMLPixels(GetCellPadding())), "") +
                   sd.AddAttribute("cellspacing", std::to_string(style->GetAsHTMLPixels(spacing)), "");
  TRVAnsiString backAttrs;
  if (!c.CSSVersion)
    backAttrs = sd.AddColorAttributeDef("bgcolor", GetColor(rvtcColor), clNone) +
                TblHtmlBackgroundAttr(c, TblHtmlBackgroundLocation(c, FBackground.get(), FBackgroundImageFileName,
                                                                   ARVData, ItemNo, GetColor(rvtcColor)));
  TblHtmlLine(Stream, sd.Indent + "<table" + sd.AddAttribute("width", TblHtmlLengthAttr(style, FBestWidth), "") +
                          border + spacingAttrs + TblHtmlBorderColorAttrs(c) + backAttrs +
                          TblHtmlTableStyleAttr(c, spacing) + ">");
  {
    // The block limits the life of this object: it is destroyed before the closing table tag is
    // written with the indent of the saving data.
    TRVHTMLSubDocScope scope(&sd, true);
    for (Integer r = 0; r < RowCount(); ++r) {
      TRVTableRow* row = FRows->Get(r);
      TblHtmlLine(Stream, sd.Indent + "<tr" + sd.AddAttribute("valign", TblHtmlVAlignName(row->VAlign()), "") + ">");
      sd.IncIndent();
      for (Integer col = 0; col < row->Count(); ++col) {
        TRVTableCellData* cell = row->Get(col);
        if (!cell) continue;  // covered by a merged cell
        TRVAnsiString attrs = sd.AddIntAttribute("colspan", cell->ColSpan(), 1) +
                              sd.AddIntAttribute("rowspan", cell->RowSpan(), 1);
        if (!c.SizesAsCSS) {
          attrs += sd.AddAttribute("width", TblHtmlLengthAttr(style, cell->BestWidth()), "");
          if (cell->BestHeight() > 0)
            attrs += sd.AddAttribute(
                "height", TblHtmlLengthAttr(style, std::max(cell->BestHeight() + 2 * FCellVPadding, 1)), "");
        }
        attrs += sd.AddAttribute("valign", TblHtmlVAlignName(cell->VAlign()), "");
        if (!c.CSSVersion) {
          // The cell's colour is compared with the table's, so bgcolor marks cells that differ
          // from it.
          attrs += sd.AddColorAttributeDef("bgcolor", GetCellColor(r, col, false, false), GetColor(rvtcColor));
          attrs += TblHtmlBackgroundAttr(
              c, TblHtmlBackgroundLocation(c, cell->GetBackground(), cell->BackgroundImageFileName(), cell, -1,
                                           GetCellColor(r, col, true, true)));
        }
        attrs += TblHtmlCellStyleAttr(c, r, col, cell, defaultCellStyle);
        TblHtmlLine(Stream, sd.Indent + "<td" + attrs + ">");
        sd.IncIndent();
        // An empty cell gets a line break, so that it is not left without content and keeps the
        // height of a line.
        if (cell->HasData(true)) {
          TCustomRVData* doc = cell->GetRVData();
          const TColor color = GetCellColor(r, col, true, true);
          // The cell's document is written straight into the same stream with the same saving
          // data, so tables nested in it come out in place, between this cell's tags.
          const bool ok = c.CSSVersion ? doc->SaveHTMLToStreamEx(Stream, color, nullptr, &sd)
                                       : doc->SaveHTMLToStream(Stream, color, nullptr, &sd);
          // This method returns no result, so a cell that fails stops the whole table with an
          // exception. What was written before it stays in the stream.
          if (!ok) throw Exception(u"A table cell was not written");
        } else {
          TblHtmlLine(Stream, sd.Indent + "<br" + sd.GetEndingSlash() + ">");
        }
        sd.DecIndent();
        TblHtmlLine(Stream, sd.Indent + "</td>");
      }
      sd.DecIndent();
      TblHtmlLine(Stream, sd.Indent + "</tr>");
    }
  }
  TblHtmlLine(Stream, sd.Indent + "</table>");
}
