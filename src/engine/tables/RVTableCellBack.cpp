// What lies behind an item of a cell, so that the item can be drawn on its true background. The
// layers from the bottom: the main document, the background of the table's paragraph, the table
// (colour and picture), the cell (colour, picture, extra background), the item's paragraph
// background. A colour is opaque when it is set and its opacity is 100000.
#include "Graphics.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "RVTable.h"

namespace {

// How far the cell covers what lies under it. Opaque means one plain colour is the whole answer;
// SolidWithLayers means a bitmap is needed but nothing below the cell has to be asked; Translucent
// and None send the search on to the table.
enum TRVCellLayer { rvclNone, rvclOpaque, rvclTranslucent, rvclSolidWithLayers };
// The same question for the table. The two opaque values end the search at the table, while None
// and Translucent let it go on to the main document.
enum TRVTableLayer { rvtlNone, rvtlTranslucent, rvtlOpaqueColor, rvtlOpaquePicture };

bool RVCellBackOpaque(TColor Color, TRVOpacity Opacity) { return Color != clNone && Opacity >= 100000; }

// The bitmap takes the rectangle's size, filled with Color unless it is none.
void RVCellBackPrepare(TBitmap*& bmp, bool& UseBitmap, const TRect& R, TColor Color, TRVGraphicInterface* GI) {
  UseBitmap = true;
  if (!bmp) bmp = new TBitmap();
  // An inverted rectangle gives size 0 instead of a negative one.
  bmp->SetSize(std::max<Integer>(R.Width(), 0), std::max<Integer>(R.Height(), 0));
  if (Color != clNone) GI->FillColorRect(bmp->Canvas(), TRect(0, 0, bmp->GetWidth(), bmp->GetHeight()), ColorToRGB(Color));
}

// The table's own picture over the bitmap, laid out for the whole table.
void RVCellBackDrawTablePicture(TRVTableItemInfo* Table, TRVTableCellData* Cell, TBitmap* bmp, const TRect& R,
                                TColor Color, TRVGraphicInterface* GI, bool AllowThumbnails, TRVStyle* Style,
                                Integer PixelsPerInch) {
  TRVTableItemFormattingInfo* fmt = Table->GetFormattingInfo();
  // R is in cell coordinates, so the table's origin is given as the negated cell position. For a
  // cell at left 100 and top 40, the table's picture starts at (-100, -40), which keeps it
  // continuous from cell to cell.
  Table->FBackground->Draw(bmp->Canvas(), R, 0, 0, -Cell->FLeft, -Cell->Top(), fmt->FWidth, fmt->FHeight, Color,
                           Table->FOpacity, false, false, GI, Table->Rows()->MainRVData(), Table, AllowThumbnails,
                           Style, PixelsPerInch);
}

}  // namespace

// Turns a rectangle of the item's document into cell coordinates. With MakeImageRect the passed R
// is replaced by the image's own area inside its borders, but only if the item has a valid drawing
// item; otherwise R is used as it came.
TRect TRVTableCellData::ItemBackgroundRect(Integer ItemNo, const TRect& R, bool MakeImageRect) {
  TCustomRVData* data = GetRVData();
  auto* fdata = dynamic_cast<TCustomRVFormattedData*>(data);
  TRVStyle* style = GetRVStyle();
  TRect r = R;
  if (MakeImageRect && fdata && style) {
    const Integer ppi = GetPixelsPerInch();
    TCustomRVItemInfo* item = data->GetItem(ItemNo);
    const Integer d = item->DrawItemNo;
    if (fdata->IsValidDrawItemNo(d))
      r = Bounds(fdata->DrawItems[d]->Left + style->GetAsPixels(item->GetBorderWidth(), ppi, 0),
                 fdata->GetTransformedDItemTop(d) + style->GetAsPixels(item->GetBorderHeight(), ppi, 0),
                 item->GetImageWidth(style, ppi), item->GetImageHeight(style, ppi));
  }
  // The editor's document lies inside the paddings already, with the vertical alignment's offset.
  const bool editor = data != this;
  if (editor) r.Offset(0, GetExtraVOffs());
  // The margin is added before the rotation and stays in the result: a 20 by 10 rectangle becomes
  // 22 by 12 here, and the bitmap made from it has the larger size too.
  if (Rotation() != rvrotNone) r.Inflate(1, 1);
  if (fdata) fdata->RotateRectFromDocToScreen(r, rvtrbLocal);
  // The paddings are added after the rotation, so they are not rotated with the document.
  if (!editor) r.Offset(GetCellHPadding(), GetCellVPadding());
  return r;
}

// Draws over what the bitmap already holds, so the lower layers must be in place first. A picture
// and a plain colour are alternatives: with a picture, the colour and opacity are handed to its
// Draw. The extra background follows in both cases.
void TRVTableCellData::PaintCellLayer(TBitmap* bmp, const TRect& R, TColor CellColor,
                                      TRVGraphicInterface* GraphicInterface, bool AllowThumbnails, bool Printing) {
  TRVStyle* style = GetRVStyle();
  const TRVOpacity opacity = Opacity();
  if (TRVBackground* background = Background(); background && background->GraphicHolder) {
    TRVTableItemInfo* table = GetTable();
    background->Draw(bmp->Canvas(), R, 0, 0, 0, 0, FWidth, FHeight, CellColor, opacity, false, false,
                      GraphicInterface, table ? table->Rows()->MainRVData() : nullptr, this, AllowThumbnails, style,
                      GetPixelsPerInch());
  } else if (CellColor != clNone && opacity > 0) {
    // The fill uses the bitmap's own coordinates from (0, 0), because the bitmap stands for just
    // the rectangle R.
    GraphicInterface->FillRectAlpha(bmp->Canvas(), TRect(0, 0, bmp->GetWidth(), bmp->GetHeight()),
                                    ColorToRGB(CellColor), RVOpacityToAlpha(opacity));
  }
  DrawExtraBackground(bmp->Canvas(), R, Printing, false, nullptr, GetPixelsPerInch(), nullptr, false, -1);
}

// Returns true when the background is in bmp, and false when Color alone describes it, where
// clNone means no colour. The layers are examined from the top down to find the first that hides
// the rest, then painted from the bottom up.
bool TRVTableCellData::GetItemBackground(Integer ItemNo, const TRect& R, bool MakeImageRect, TColor& Color,
                                         TBitmap*& bmp, bool& UseBitmap, TRVGraphicInterface* GraphicInterface,
                                         bool AllowThumbnails, bool Printing, Integer LocalPageNo) {
  UseBitmap = false;
  Color = clNone;
  TRVStyle* style = GetRVStyle();
  TCustomRVData* data = GetRVData();
  if (!style || ItemNo < 0 || ItemNo >= data->ItemCount()) return false;
  if (!GraphicInterface) GraphicInterface = style->GraphicInterface();
  TRVTableItemInfo* table = GetTable();
  TCustomRVData* main = table ? table->Rows()->MainRVData() : nullptr;

  // 1. An opaque background of the item's paragraph hides everything under it.
  const TRVBackgroundRect* para = style->ParaStyles()->GetItem(data->GetItemPara(ItemNo))->Background();
  if (RVCellBackOpaque(para->Color(), para->Opacity())) {
    Color = GetActualColor(para->Color());
    return false;
  }
  const bool paraVisible = para->Color() != clNone && para->Opacity() >= 1;
  // Captures bmp by reference, so it sees a bitmap created later, but it must run only after
  // RVCellBackPrepare or the main document has supplied one.
  auto paintPara = [&]() {
    if (paraVisible)
      para->Draw(TRect(0, 0, bmp->GetWidth(), bmp->GetHeight()), bmp->Canvas(), Printing, rvcmColor, GraphicInterface,
                 true, nullptr);
  };

  // 2. A selected cell, or a selected table, shows the selection colour.
  if (!Printing) {
    bool selected = State.Contains(rvstCompletelySelected) || (main && main->State.Contains(rvstCompletelySelected));
    if (!selected && table && main) {
      if (auto* fmain = dynamic_cast<TCustomRVFormattedData*>(main); fmain && fmain->SelectionExists(false, false)) {
        const Integer itemNo = table->GetMyItemNo();
        Integer sn, so, en, eo;
        fmain->GetSelectionBounds(sn, so, en, eo, true);
        // The table counts as selected only when the selection spans it entirely. With the table
        // as item 5, a selection from item 3 to (5, 1) includes it, while one starting at (5, 1)
        // begins behind it and does not.
        selected = itemNo >= 0 && sn >= 0 && (sn < itemNo || (sn == itemNo && so <= 0)) &&
                   (en > itemNo || (en == itemNo && eo >= 1));
      }
    }
    if (selected) {
      Color = GetActualColor(style->SelColor());
      // If the selection colour resolves to none, the search goes on and Color is overwritten
      // below.
      if (Color != clNone) return false;
    }
  }

  // 3. The cell's colour, and the rectangle of the item in the cell.
  const TColor cellColor = GetActualColor(GetCellColor());
  Color = cellColor;
  const TRect r = ItemBackgroundRect(ItemNo, R, MakeImageRect);

  // 4. The cell's layer.
  TRVBackground* cellBackground = Background();
  const TRVOpacity opacity = Opacity();
  const bool cellPicture = BackgroundStyle() != rvbsColor && cellBackground && cellBackground->GraphicHolder;
  TRVCellLayer g;
  // With one plain colour at most, opacity alone decides: 0 gives None, 50000 Translucent, 100000
  // Opaque. A visible paragraph background always takes the other branch, so None guarantees that
  // there is no paragraph layer to paint.
  if (!cellPicture && !paraVisible && !HasExtraBackground()) {
    if (cellColor == clNone || opacity <= 0)
      g = rvclNone;
    else if (opacity >= 100000)
      g = rvclOpaque;
    else
      g = rvclTranslucent;
  } else {
    // The cell lets the table through only if neither its colour nor its background object blocks
    // it. An opaque colour under a translucent paragraph background gives SolidWithLayers; no
    // colour and no background object gives Translucent.
    g = (cellColor == clNone || opacity < 100000) && (!cellBackground || cellBackground->IsSemitransparent())
            ? rvclTranslucent
            : rvclSolidWithLayers;
  }

  // 5. Nothing under the cell shows through.
  if (g == rvclOpaque) return false;
  if (g == rvclSolidWithLayers) {
    RVCellBackPrepare(bmp, UseBitmap, r, Color, GraphicInterface);
    PaintCellLayer(bmp, r, cellColor, GraphicInterface, AllowThumbnails, Printing);
    paintPara();
    return UseBitmap;
  }

  // 6. The table's layer, with the background of the table's paragraph (Q).
  if (!table) return false;
  const TRVBackgroundRect* q = style->ParaStyles()->GetItem(table->ParaNo)->Background();
  const TColor tableColor = table->GetColor(rvtcColor);
  const TRVOpacity tableOpacity = table->FOpacity;
  const bool tablePicture =
      table->BackgroundStyle() != rvbsColor && table->FBackground && table->FBackground->GraphicHolder;
  TRVTableLayer t;
  if (tablePicture) {
    // One solid layer is enough to hide the main document: the table's colour, its paragraph's
    // background or a picture that is not semitransparent.
    t = (tableColor == clNone || tableOpacity < 100000) && (q->Color() == clNone || q->Opacity() < 100000) &&
                table->FBackground->IsSemitransparent()
            ? rvtlTranslucent
            : rvtlOpaquePicture;
  } else {
    const bool colorSet = (tableColor != clNone && tableOpacity > 0) || (q->Color() != clNone && q->Opacity() > 0);
    if (!colorSet)
      t = rvtlNone;
    else if (tableOpacity < 100000 || q->Opacity() < 100000)
      t = rvtlTranslucent;
    else
      t = rvtlOpaqueColor;
  }

  const Integer ppi = GetPixelsPerInch();
  // 7. and 8. An opaque table: its colour (or the paragraph's), and its picture.
  if (t == rvtlOpaqueColor || t == rvtlOpaquePicture) {
    // The table's colour lies above its paragraph's, so it takes precedence. Both may be none when
    // the picture alone is opaque; the bitmap then gets no fill before the picture.
    Color = GetActualColor(tableColor != clNone ? tableColor : q->Color());
    if (t == rvtlOpaquePicture) {
      RVCellBackPrepare(bmp, UseBitmap, r, Color, GraphicInterface);
      RVCellBackDrawTablePicture(table, this, bmp, r, Color, GraphicInterface, AllowThumbnails, style, ppi);
    } else if (g == rvclNone) {
      // Neither the cell nor the item's paragraph adds anything here, so the table's colour is the
      // complete answer.
      return false;
    } else {
      RVCellBackPrepare(bmp, UseBitmap, r, Color, GraphicInterface);
    }
    if (g != rvclNone) PaintCellLayer(bmp, r, cellColor, GraphicInterface, AllowThumbnails, Printing);
    paintPara();
    return UseBitmap;
  }

  // 9. The table lets the main document show through.
  auto* fmain = dynamic_cast<TCustomRVFormattedData*>(main);
  const Integer tableItemNo = table->GetMyItemNo();
  if (fmain && tableItemNo >= 0) {
    Integer x = 0, y = 0;
    fmain->GetItemCoords(tableItemNo, x, y);
    TRect behind = r;
    // Moves the rectangle from the cell to the table and then to the main document. With r at (5,
    // 3), the cell at (100, 40) and the table at (10, 200), it lands at (115, 243).
    behind.Offset(FLeft + x, Top() + y);
    // The answer replaces Color, bmp and UseBitmap together. MakeImageRect is false because the
    // rectangle is already the wanted one, not the whole table's.
    fmain->GetItemBackground(tableItemNo, behind, false, Color, bmp, UseBitmap, GraphicInterface, AllowThumbnails,
                             Printing, LocalPageNo);
    // Must come before the table and cell layers are added, since those are drawn for the bitmap
    // as it is after the turn.
    if (UseBitmap && fmain->GetRotation() != rvrotNone) RVRotateBitmap(bmp, fmain->GetRotation(), GraphicInterface);
  }
  if (t == rvtlTranslucent) {
    // The main document answered with a colour only, so that colour becomes the bottom of a new
    // bitmap for the translucent layers.
    if (!UseBitmap) RVCellBackPrepare(bmp, UseBitmap, r, Color, GraphicInterface);
    if (tablePicture)
      RVCellBackDrawTablePicture(table, this, bmp, r, Color, GraphicInterface, AllowThumbnails, style, ppi);
    else if (tableColor != clNone && tableOpacity > 0)
      GraphicInterface->FillRectAlpha(bmp->Canvas(), TRect(0, 0, bmp->GetWidth(), bmp->GetHeight()),
                                      ColorToRGB(GetActualColor(tableColor)), RVOpacityToAlpha(tableOpacity));
  }
  // SolidWithLayers and Opaque have returned earlier, so only Translucent still has something to
  // paint here.
  if (g == rvclTranslucent) {
    if (!UseBitmap) RVCellBackPrepare(bmp, UseBitmap, r, Color, GraphicInterface);
    PaintCellLayer(bmp, r, cellColor, GraphicInterface, AllowThumbnails, Printing);
    paintPara();
  }
  // If neither the table nor the cell had a layer, the main document's answer passes through
  // unchanged, as a colour or as a bitmap.
  return UseBitmap;
}
