// Positions on screen: the world transform that draws a rotated document on a canvas, the
// coordinates of items and caret places, the box of the selection on the screen, and scrolling a
// rectangle into view.
#include <algorithm>
#include <climits>

#include "CRVFData.h"
#include "RVFormattingState.h"
#include "RVFloatingBox.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVScroll.h"
#include "RVStyle.h"
#include "RVUni.h"

// ---------------------------------------------------------------------------------------------
// The canvas transform

void TCustomRVFormattedData::PrepareTransform(TCanvas* Canvas, TRVStoreDocTransform& OldState, Integer ExtraX,
                                              Integer ExtraY, TRVTransformBase Base, Integer DocHeight) {
  if (DocHeight < 0) DocHeight = DocumentHeight;
  Integer hOffs = GetHOffs(), vOffs = GetVOffs();
  TTextLayout align = GetVerticalAlign();
  // For this base the text counts as top-aligned. The scroll offsets are kept only when the
  // absolute parent exists and is also the absolute root; otherwise both become 0.
  if (Base == rvtrbInplaceBackground) {
    align = tlTop;
    TCustomRVData* parent = GetAbsoluteParentData();
    if (!parent || parent != GetAbsoluteRootData()) hOffs = vOffs = 0;
  }
  DoPrepareTransform(Canvas, OldState, ExtraX, ExtraY, hOffs, vOffs, GetWidth(), GetHeight(), DocHeight, align, Base);
}

// With rvtrbRecursive the parent prepares the canvas first and this level then combines its own
// transform with the result. OldState describes the canvas before the outermost change, so a
// single RestoreTransform undoes the whole chain.
void TCustomRVFormattedData::DoPrepareTransform(TCanvas* Canvas, TRVStoreDocTransform& OldState, Integer ExtraX,
                                                Integer ExtraY, Integer HOffs, Integer VOffs, Integer Width,
                                                Integer Height, Integer DocHeight, TTextLayout VAlign,
                                                TRVTransformBase Base) {
  auto* parent = dynamic_cast<TCustomRVFormattedData*>(GetParentData());
  if (Base == rvtrbRecursive && parent) {
    // The -1 makes the parent use its own height. The extra shift is handed to the parent and
    // zeroed here, because adding it at both levels would move the drawing twice.
    parent->PrepareTransform(Canvas, OldState, ExtraX, ExtraY, rvtrbRecursive, -1);
    ExtraX = ExtraY = 0;
  }
  // A parent that turned the canvas already owns the state to put back.
  const bool ownsState = !(Base == rvtrbRecursive && parent && OldState.Used);
  TRVDocRotation rotation;
  switch (Base) {
    case rvtrbLocal:
      rotation = GetRotation();
      break;
    case rvtrbAbsRoot:
      rotation = GetRealRotation(true);
      break;
    case rvtrbInplaceBackground: {
      TCustomRVData* absParent = GetAbsoluteParentData();
      rotation = absParent ? absParent->GetRealRotation(true) : rvrotNone;
      break;
    }
    default:
      rotation = GetRealRotation(false);
  }
  const bool isRoot = GetParentData() == nullptr;
  // Used is set by the same test that lets the code below touch the canvas, so without rotation
  // RestoreTransform does nothing. A state owned by a parent is kept, since overwriting it would
  // lose the canvas as it was before.
  if (ownsState) {
    OldState = TRVStoreDocTransform();
    OldState.Used = rotation != rvrotNone || (isRoot && GetRotation() != rvrotNone);
  }
  if (rotation == rvrotNone && (!isRoot || GetRotation() == rvrotNone)) return;
  TRVGraphicInterface* gi = GetRVStyle()->GraphicInterface();
  const bool wasAdvanced = gi->SetGraphicsMode(Canvas, true);
  // The old matrix is read only if advanced mode was already on; otherwise restoring just switches
  // that mode off.
  if (ownsState) {
    OldState.AdvancedMode = wasAdvanced;
    if (wasAdvanced) gi->GetWorldTransform(Canvas, OldState.XForm);
  }
  XFORM xf;
  const Integer mode = VAlign == tlCenter ? 1 : VAlign == tlBottom ? 2 : 0;
  RVGetRotationTransform(xf, rotation, HOffs + ExtraX, VOffs + ExtraY, Width, Height, DocHeight, mode);
  // An advanced canvas may already carry a matrix, from the caller or from a parent's step, so the
  // new one is combined with it. Otherwise the new matrix is set outright.
  if (wasAdvanced)
    gi->ModifyWorldTransform(Canvas, xf);
  else
    gi->SetWorldTransform(Canvas, xf);
}

void TCustomRVFormattedData::RestoreTransform(TCanvas* Canvas, const TRVStoreDocTransform& OldState) {
  if (!OldState.Used) return;
  TRVGraphicInterface* gi = GetRVStyle()->GraphicInterface();
  if (OldState.AdvancedMode)
    gi->SetWorldTransform(Canvas, OldState.XForm);
  else
    gi->SetGraphicsMode(Canvas, false);
}

// Ties the transform to a C++ scope, so early returns and exceptions still restore the canvas.
// Data and Canvas must outlive the object.
TRVDocTransformScope::TRVDocTransformScope(TCustomRVFormattedData* Data, TCanvas* Canvas, Integer ExtraX,
                                           Integer ExtraY, TRVTransformBase Base, Integer DocHeight)
    : FData(Data), FCanvas(Canvas) {
  // The destructor does not run for an object whose constructor throws, so the restore has to
  // happen here.
  try {
    FData->PrepareTransform(FCanvas, FState, ExtraX, ExtraY, Base, DocHeight);
  } catch (...) {
    // What was changed before the failure is put back.
    FData->RestoreTransform(FCanvas, FState);
    throw;
  }
}

TRVDocTransformScope::~TRVDocTransformScope() {
  // A destructor is noexcept by default: an exception leaving it would terminate the program, so
  // it is swallowed.
  try {
    FData->RestoreTransform(FCanvas, FState);
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------
// Coordinates of items and caret places

bool TCustomRVFormattedData::GetItemCoords(Integer ItemNo, Integer& Left, Integer& Top) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return false;
  // This is the item's first draw item. A number outside the current layout gives false, and Left
  // and Top keep their values.
  const Integer d = GetItem(ItemNo)->DrawItemNo;
  if (d < 0 || d >= DrawItems.Count()) return false;
  Left = DrawItems[d]->Left;
  Top = GetTransformedDItemTop(d);
  return true;
}

// Subtracts the scroll offsets to get a place relative to the view: Top 500 with a vertical offset
// of 450 gives 50.
bool TCustomRVFormattedData::GetItemClientCoords(Integer ItemNo, Integer& Left, Integer& Top) {
  if (!GetItemCoords(ItemNo, Left, Top)) return false;
  Left -= GetHOffs();
  Top -= GetVOffs();
  return true;
}

// Part counts the item's draw items from 0. The rectangle is built in document coordinates and
// rotated as the last step.
bool TCustomRVFormattedData::GetItemCoordsAbsRoot(Integer ItemNo, Integer Part, bool AllowFloating, TRect& R) {
  if (ItemNo < 0 || ItemNo >= ItemCount() || Part < 0) return false;
  const Integer first = GetItem(ItemNo)->DrawItemNo;
  // Part is subtracted from the count, not added to first, so a huge Part cannot overflow. With 10
  // draw items and first 7, Part 2 passes and Part 3 fails because 7 >= 7.
  if (first < 0 || first >= DrawItems.Count() - Part) return false;
  const Integer no = first + Part;
  const TRVDrawLineInfo* d = DrawItems[no];
  // A Part past the item's last draw item lands on another item and is refused.
  if (d->ItemNo != ItemNo) return false;
  // With AllowFloating the box is that of the object itself, which can lie elsewhere than its
  // place in the line.
  if (AllowFloating) {
    const Integer top = GetTransformedDItemObjectTop(no);
    R = TRect(d->GetObjectLeft(), top, d->GetObjectLeft() + d->GetObjectWidth(), top + d->GetObjectHeight());
  } else {
    const Integer top = GetTransformedDItemTop(no);
    R = TRect(d->Left, top, d->Left + d->Width, top + d->Height);
  }
  RotateRectFromDocToScreen(R, rvtrbAbsRoot);
  return true;
}

namespace {

// What measuring inside a text draw item needs: its text as shown, how many of its characters
// count, the style applied to the format canvas under the document's transform.
struct TDrawItemTextMeasure {
  TRVUnicodeString Shown;
  Integer Count = 0;
  bool BiDi = false, Symbol = false, Scaled = false;
  TRVBiDiMode ItemBiDi = rvbdUnspecified;
  Integer Extra = 0;  // the justification's extra width, on the format canvas
};

// Runs Measure with the canvas prepared for the text draw item; false (Measure not run) for an
// empty draw item or without a style sheet or a canvas.
template <typename F>
bool MeasureDrawItemText(TCustomRVFormattedData& Data, Integer DrawItemNo, F&& Measure,
                         TRVDisplayedParaWalks* Walks = nullptr) {
  if (DrawItemNo < 0 || DrawItemNo >= Data.DrawItems.Count()) return false;
  const TRVDrawLineInfo* d = Data.DrawItems[DrawItemNo];
  TRVStyle* style = Data.GetRVStyle();
  TCanvas* canvas = Data.GetFormatCanvas();
  if (d->TextLength <= 0 || !style || !canvas) return false;
  TCustomRVItemInfo* item = Data.GetItem(d->ItemNo);
  const Integer styleNo = Data.GetActualStyle(item);
  TFontInfo* font = style->TextStyles()->GetItem(styleNo);
  const TRVBiDiMode paraBiDi = Data.GetParaBiDiMode(Data.GetDisplayedItemParaNo(d->ItemNo, Walks));
  TDrawItemTextMeasure m;
  // The text style's own direction wins; an unspecified one falls back to the paragraph's.
  m.ItemBiDi = font->BiDiMode() != rvbdUnspecified ? font->BiDiMode() : paraBiDi;
  m.BiDi = m.ItemBiDi != rvbdUnspecified;
  m.Symbol = font->Charset() == SYMBOL_CHARSET;
  m.Scaled = canvas != Data.GetCanvas();
  // The characters that a wrap leaves at the end of a line are shown in their trailing form.
  const bool endsWrappedLine = DrawItemNo + 1 < Data.DrawItems.Count() && Data.DrawItems[DrawItemNo + 1]->FromNewLine &&
                               !Data.DrawItems[DrawItemNo + 1]->FromNewPara;
  RVGetDisplayText(Data.DrawItems.GetString(DrawItemNo, Data.Items()), font->StyleEx().Contains(rvfsAllCaps),
                   endsWrappedLine, Data.AreSpecialCharactersShown(), false, m.Symbol, m.Shown);
  // Should the shown text be shorter than the stored text, the smaller length keeps measuring
  // inside the buffer.
  m.Count = std::min<Integer>(d->TextLength, static_cast<Integer>(m.Shown.size()));
  TRVDocTransformScope transform(&Data, canvas, 0, 0, rvtrbRoot);
  const bool customPPI = Data.GetFlags().Contains(rvflCanUseCustomPPI);
  style->ApplyStyle(canvas, styleNo, paraBiDi, customPPI, customPPI, nullptr, false, m.Scaled, Data.UseVerticalFonts(),
                    nullptr, Data.GetPixelsPerInch());
  // What is left of the width after the space at the left and the text's own width: 200 - 10 - 170
  // gives 20, then converted to format canvas units.
  m.Extra = RVToFormatCanvas(d->Width - d->GetSpaceAtLeft() - d->GetTextWidth(), m.Scaled);
  Measure(*style->GraphicInterface(), canvas, *d, m);
  return true;
}

}  // namespace

// Gives one x for each place before, between and after the counted characters, so three characters
// have four stops. They are measured from the start of the text, in the document's units.
void TCustomRVFormattedData::GetDrawItemCaretPositions(Integer DrawItemNo, std::vector<Integer>& Positions,
                                                       TRVDisplayedParaWalks* Walks) {
  // (Without text to measure, one stop at 0; the measured stops are written once, into the
  // caller's buffer.)
  const bool measured = MeasureDrawItemText(*this, DrawItemNo, [&](TRVGraphicInterface& gi, TCanvas* canvas,
                                                                   const TRVDrawLineInfo& d, TDrawItemTextMeasure& m) {
    const Integer count = m.Count;
    // One entry more than the stops: implementations may write one past the last. Measured
    // straight into Positions.
    constexpr Integer kUnset = INT_MIN;
    std::vector<Integer>& stops = Positions;
    // INT_MIN marks stops the call below did not write. The spare last entry is not tested and is
    // cut off afterwards.
    stops.assign(static_cast<size_t>(count) + 2, kUnset);
    gi.GetCaretPositions(canvas, m.Shown.data(), count, d.GetSpaceCount(), m.Extra, m.BiDi, m.Symbol, stops.data(),
                         d.GetLeftNoExpandIndex(), d.GetRightNoExpandIndex());
    // Where the interface gives no stops (text it cannot analyse), the widths of the prefixes do.
    if (std::any_of(stops.begin(), stops.begin() + count + 1, [](Integer v) { return v == kUnset; })) {
      // Right-to-left text needs the total, because its first stop is at the right edge: with a
      // total of 30 and a prefix of 10 the stop is 20, and in left-to-right text it is 10.
      const Integer total = gi.TextSize(canvas, m.Shown.data(), count, m.BiDi, m.Symbol).cx;
      for (Integer k = 0; k <= count; ++k) {
        const Integer prefix = k == 0 ? 0 : gi.TextSize(canvas, m.Shown.data(), k, m.BiDi, m.Symbol).cx;
        stops[static_cast<size_t>(k)] = m.ItemBiDi == rvbdRightToLeft ? total - prefix : prefix;
      }
    }
    Positions.resize(static_cast<size_t>(count) + 1);
    if (m.Scaled)
      for (Integer& p : Positions) p = RVFromFormatCanvas(p, true);
  }, Walks);
  // Keeps Positions non-empty, which GetCoordsOfDrawItem relies on when it computes size() - 1.
  if (!measured) Positions.assign(1, 0);
}

bool TCustomRVFormattedData::GetDrawItemCharRangeCoords(Integer DrawItemNo, Integer FirstChar, Integer LastChar,
                                                        Integer& Left, Integer& Right) {
  bool found = false;
  MeasureDrawItemText(*this, DrawItemNo, [&](TRVGraphicInterface& gi, TCanvas* canvas, const TRVDrawLineInfo& d,
                                             TDrawItemTextMeasure& m) {
    // Both character numbers count from 0 and are included in the range. Returning here leaves
    // found false, so a bad range gives false and unchanged outputs.
    if (FirstChar < 0 || LastChar < FirstChar || LastChar >= m.Count) return;
    TRVCoordRangeRecord coords;
    gi.GetTextRangeCoords(canvas, m.Shown.data(), m.Count, d.GetSpaceCount(), m.Extra, m.BiDi, m.Symbol, FirstChar,
                          LastChar, coords, d.GetLeftNoExpandIndex(), d.GetRightNoExpandIndex());
    TRVGraphicInterface::FreeAdditionalCoordRangeRecords(coords);
    const Integer textLeft = d.Left + d.GetSpaceAtLeft();
    Left = textLeft + RVFromFormatCanvas(coords.Left, m.Scaled);
    Right = textLeft + RVFromFormatCanvas(coords.Right, m.Scaled);
    found = true;
  });
  return found;
}

void TCustomRVFormattedData::GetCoordsOfDrawItem(Integer DrawItemNo, Integer DrawItemOffs, Integer& X, Integer& Top,
                                                 Integer& Bottom) {
  // A number outside the list leaves X, Top and Bottom as the caller had them.
  if (DrawItemNo < 0 || DrawItemNo >= DrawItems.Count()) return;
  const TRVDrawLineInfo* d = DrawItems[DrawItemNo];
  Top = GetTransformedDItemTop(DrawItemNo);
  Bottom = Top + d->Height;
  // An object or an empty text has just two caret places, its left and its right edge.
  if (GetItem(d->ItemNo)->StyleNo < 0 || d->TextLength <= 0) {
    X = DrawItemOffs <= GetOffsBeforeDrawItem(DrawItemNo) ? d->Left : d->Left + d->Width;
    return;
  }
  // An offset from a caller or left from an older layout is held inside the draw item.
  const Integer offs = std::clamp(DrawItemOffs, 1, d->TextLength + 1);
  std::vector<Integer> positions;
  GetDrawItemCaretPositions(DrawItemNo, positions);
  // Needed when fewer stops exist than TextLength suggests, such as the single 0 given without a
  // style.
  const size_t index = std::min(static_cast<size_t>(offs - 1), positions.size() - 1);
  X = d->Left + d->GetSpaceAtLeft() + positions[index];
}

void TCustomRVFormattedData::GetCoordsOf(Integer ItemNo, Integer Offs, Integer& X, Integer& Top, Integer& Bottom) {
  Integer drawItemNo, drawItemOffs;
  Item2DrawItem(ItemNo, Offs, drawItemNo, drawItemOffs, rvdpBetterBelow);
  GetCoordsOfDrawItem(drawItemNo, drawItemOffs, X, Top, Bottom);
}

bool TCustomRVFormattedData::GetSelectionBoundsCoords(Integer& X1, Integer& Top1, Integer& Bottom1, Integer& X2,
                                                      Integer& Top2, Integer& Bottom2) {
  ResetSubCoords();
  Integer startNo, endNo, startOffs, endOffs;
  GetSelBounds(startNo, endNo, startOffs, endOffs, true);
  const Integer n = DrawItems.Count();
  if (startNo < 0 || endNo < 0 || startNo >= n || endNo >= n) return false;
  GetCoordsOfDrawItem(startNo, startOffs, X1, Top1, Bottom1);
  GetCoordsOfDrawItem(endNo, endOffs, X2, Top2, Bottom2);
  return true;
}

TRect TCustomRVFormattedData::GetSelectionRect() {
  // An inplace editor is asked first, then a chosen inner document. Their answer is already in
  // screen coordinates, so it is returned without another shift.
  if (auto* viewer = dynamic_cast<TCustomRVControl*>(GetInplaceEditor()))
    if (auto* data = dynamic_cast<TCustomRVFormattedData*>(viewer->GetViewerRVData())) return data->GetSelectionRect();
  if (auto* chosen = dynamic_cast<TCustomRVFormattedData*>(GetChosenRVData())) return chosen->GetSelectionRect();
  TRect r;
  Integer startNo, endNo, startOffs, endOffs;
  GetSelBounds(startNo, endNo, startOffs, endOffs, true);
  // Limits an end beyond the layout. With no draw items it becomes -1, which leads to the whole
  // view below.
  endNo = std::min(endNo, DrawItems.Count() - 1);
  if (startNo >= 0 && startNo <= endNo) {
    const Integer hOffs = GetHOffs(), vOffs = GetVOffs();
    for (Integer i = startNo; i <= endNo; ++i) {
      const TRVDrawLineInfo* d = DrawItems[i];
      const Integer left = d->Left - hOffs, top = GetTransformedDItemTop(i) - vOffs;
      const TRect box(left, top, left + d->Width, top + d->Height);
      // The first box replaces the initial rectangle; uniting with that would pull the result
      // towards 0, 0.
      r = i == startNo ? box
                       : TRect(std::min(r.Left, box.Left), std::min(r.Top, box.Top), std::max(r.Right, box.Right),
                               std::max(r.Bottom, box.Bottom));
    }
    const TRect view(0, 0, GetWidth(), GetHeight());
    r = TRect(std::max(r.Left, view.Left), std::max(r.Top, view.Top), std::min(r.Right, view.Right),
              std::min(r.Bottom, view.Bottom));
    // Nothing of the selection in view: an empty box where it was cut.
    if (r.Right < r.Left) r.Right = r.Left;
    // A selection from -30 to -10, above the view, is clipped to top 0 and bottom -10. Raising the
    // bottom to 0 avoids a negative height.
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    Integer x, y;
    GetOrigin(x, y);
    r.Offset(x, y);
  } else {
    Integer x, y;
    GetOriginEx(x, y);
    r = TRect(x, y, x + GetWidth(), y + GetHeight());
  }
  const TPoint origin = ClientToScreen(TPoint(0, 0));
  r.Offset(origin.X, origin.Y);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Scrolling into view

void TCustomRVFormattedData::ShowRectangle(Integer Left, Integer Top, Integer Width, Integer Height) {
  const Integer hOffs = GetHOffs();
  // The target leaves a quarter of the view to the left of the rectangle: Left 1000 with a view
  // width of 400 gives 900.
  if (Left < hOffs || Left + Width > hOffs + GetWidth()) HScrollTo(Left - GetWidth() / 4);
  const Integer bottom = Top + Height, step = GetVSmallStep(), vOffs = GetVOffs(), height = GetHeight();
  // A rectangle that already covers the view stays where it is.
  if (bottom > vOffs + height - 2 * step && Top < vOffs + step) return;
  // The bottom is placed one step above the view's lower edge: bottom 600, step 10 and height 300
  // give offset 310, a view ending at 610.
  if (bottom > vOffs + height)
    ScrollTo(bottom + step - height, true);
  else if (Top < vOffs)
    ScrollTo(Top, true);
}
