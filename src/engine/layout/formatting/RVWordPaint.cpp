/*
 * Draws a zigzag along the bottom of a rectangle for painters of the misspelling class and nothing
 * for other painters. The points are computed first; the canvas pen is then changed for the
 * polyline and put back afterwards.
 */
#include "RVWordPaint.h"

#include "CRVFData.h"
#include "Graphics.h"
#include "RVGrIn.h"
#include "RVItem.h"
#include "RVStyle.h"

void RVGetMisspellZigZag(const TRect& r, std::vector<TPoint>& Points) {
  Points.clear();
  bool up = true;
  for (Integer x = r.Left; x < r.Right && static_cast<int>(Points.size()) < RVMaxZigZagPoints; x += 2) {
    Points.push_back(TPoint(x, up ? r.Bottom - 2 : r.Bottom));
    up = !up;
  }
  // A rectangle at most 2 wide yields fewer than two points, which make no line.
  if (Points.size() < 2) {
    Points.clear();
    return;
  }
  // Stretches the end to the right edge: Left 0, Right 5, Bottom 10 give (0,8), (2,10), (5,8).
  Points.back().X = r.Right;
}

namespace {

// Puts the pen's colour, width and style back when it goes.
struct TPenKeeper {
  explicit TPenKeeper(TPen* APen) : Pen(APen), Color(APen->GetColor()), Width(APen->GetWidth()), Style(APen->GetStyle()) {}
  ~TPenKeeper() {
    Pen->SetColor(Color);
    Pen->SetWidth(Width);
    Pen->SetStyle(Style);
  }
  TPen* Pen;
  TColor Color;
  Integer Width;
  TPenStyle Style;
};

void DrawMisspelling(TCanvas* Canvas, TCustomRVFormattedData* RVData, const TRect& r) {
  std::vector<TPoint> points;
  RVGetMisspellZigZag(r, points);
  TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
  if (points.empty() || !style || !Canvas) return;
  // Must follow the Canvas test above, as it reads the pen at once.
  TPenKeeper keep(Canvas->Pen());
  Canvas->Pen()->SetColor(style->LiveSpellingColor());
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(psSolid);
  style->GraphicInterface()->Polyline(Canvas, points.data(), static_cast<Integer>(points.size()));
}

}  // namespace

void RVDrawWordPainter(TRVWordPainter& Painter, TCanvas* Canvas, TRVDrawLineInfo* ditem,
                       TCustomRVFormattedData* RVData, const TRect& r, int Index) {
  if (Painter.ClassType()->InheritsFrom(TRVWordMisspellPainter::StaticClass())) DrawMisspelling(Canvas, RVData, r);
}
