// Antialiased shape drawing on the context's painter.
#include "GdiPlus.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>

#include "DCInternal.h"

// Draws rectangles, ellipses, pies, arcs, polygons, lines and recorded paths through QPainter. A
// drawing call checks its numbers where it takes them directly, opens a TScope that borrows the
// context's painter and sets its transform, then builds a QPainterPath where one is needed and
// fills or strokes it with a converted brush or pen. Figures with two ends go through StrokeOpen,
// closed ones through StrokeClosed, and both rely on Stroke. TGPGraphicsPath only records items in
// order; ToQPath replays them when the path is filled or drawn, so their order decides which lines
// and arcs join up.
TGPBrush::~TGPBrush() = default;

TGPPen::TGPPen(ARGB Color, float Width) : FColor(Color), FWidth(Width) {}

// Nothing is checked while recording: a box with bad numbers is stored and dropped later, in
// ToQPath.
void TGPGraphicsPath::AddEllipse(float X, float Y, float W, float H) { FItems.push_back({TOp::Ellipse, X, Y, W, H}); }
void TGPGraphicsPath::AddRectangle(float X, float Y, float W, float H) { FItems.push_back({TOp::Rect, X, Y, W, H}); }
void TGPGraphicsPath::AddArc(float X, float Y, float W, float H, float StartAngle, float SweepAngle) {
  FItems.push_back({TOp::Arc, X, Y, W, H, StartAngle, SweepAngle});
}
void TGPGraphicsPath::AddLine(float X1, float Y1, float X2, float Y2) { FItems.push_back({TOp::Line, X1, Y1, X2, Y2}); }
// Takes its own copy of the points, so the caller may change or free its vector before the path is
// drawn.
void TGPGraphicsPath::AddPolygon(const std::vector<TGPPointF>& Points) {
  TItem item{TOp::Polygon};
  item.Points = Points;
  FItems.push_back(std::move(item));
}
void TGPGraphicsPath::CloseFigure() { FItems.push_back({TOp::Close}); }

// Keeps just the handle. The painter is looked up again by the TScope of each drawing call, so no
// painter state is held between calls.
TGPGraphics::TGPGraphics(HDC DC) : FDC(DC) {}
TGPGraphics::~TGPGraphics() = default;

namespace {

// Alpha sits in the top byte and goes last into QColor: 0x80FF0000 becomes red 255, green 0, blue
// 0, alpha 128.
QColor ArgbToQColor(ARGB c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24); }

// Picks the conversion by the brush's dynamic type. A kind that is neither solid nor linear
// gradient gives an empty QBrush, which paints nothing.
QBrush ToQBrush(const TGPBrush& b) {
  if (auto* s = dynamic_cast<const TGPSolidBrush*>(&b)) return QBrush(ArgbToQColor(s->GetColor()));
  if (auto* g = dynamic_cast<const TGPLinearGradientBrush*>(&b)) {
    const TGPRectF& r = g->Rect;
    // Any mode other than vertical runs left to right. Only the end point differs; both start at
    // the top left corner of the rectangle.
    QPointF end = g->Mode == LinearGradientModeVertical ? QPointF(r.X, r.Y + r.Height) : QPointF(r.X + r.Width, r.Y);
    QLinearGradient lg(QPointF(r.X, r.Y), end);
    lg.setColorAt(0, ArgbToQColor(g->Color1));
    lg.setColorAt(1, ArgbToQColor(g->Color2));
    // The shape may reach beyond the gradient's rectangle, so the ramp starts again there. With X
    // 10 and Width 20, a point at x 35 gets the colour of x 15.
    lg.setSpread(QGradient::RepeatSpread);
    return QBrush(lg);
  }
  return QBrush();
}

Qt::PenCapStyle ToQtCap(TGPLineCap c) {
  switch (c) {
    case LineCapSquare: return Qt::SquareCap;
    case LineCapRound: return Qt::RoundCap;
    default: return Qt::FlatCap;
  }
}

QPen ToQPen(const TGPPen& pen, Qt::PenCapStyle cap) {
  QPen p(ArgbToQColor(pen.GetColor()));
  // Qt treats width 0 as a cosmetic pen, one device pixel wide at any scale. The floor of 0.01
  // keeps the pen geometric, so it scales with the transform.
  p.setWidthF(std::max(pen.GetWidth(), 0.01f));
  p.setJoinStyle(Qt::MiterJoin);
  // setDashPattern below also turns the pen's style into a custom dash, which is what Stroke tests
  // to tell dashed pens from solid ones. With width 2, the pattern {3, 1} draws 6 units and skips
  // 2.
  p.setCapStyle(cap);
  // Dash lengths in pen widths, as the antialiased service defines them.
  switch (pen.GetDashStyle()) {
    case DashStyleDash: p.setDashPattern({3, 1}); break;
    case DashStyleDot: p.setDashPattern({1, 1}); break;
    case DashStyleDashDot: p.setDashPattern({3, 1, 1, 1}); break;
    case DashStyleDashDotDot: p.setDashPattern({3, 1, 1, 1, 1, 1}); break;
    default: break;
  }
  return p;
}

// Rejects NaN, infinities and magnitudes of 1e7 or more before they reach the painter's geometry.
bool Finite(float v) { return std::isfinite(v) && std::fabs(v) < 1e7f; }
// Zero width or height passes; a negative size is refused, not flipped.
bool GoodBox(float x, float y, float w, float h) {
  return Finite(x) && Finite(y) && Finite(w) && Finite(h) && w >= 0 && h >= 0;
}

// The context's painter for one operation: logical coordinates, pixel centres on integers.
struct TScope {
  QPainter* P = nullptr;
  TScope(HDC dc, TGPSmoothingMode mode) {
    TDC* d = DCFromHandle(dc);
    if (!d) return;
    P = DCPreparePainter(d);
    if (!P) return;
    P->save();
    TDCMatrix m = d->LogicalToDevice();
    // Replaces the painter's current transform instead of adding to it. The half pixel is added
    // after scaling, in device units: with an identity matrix, logical (3, 4) lands on device
    // (3.5, 4.5), the centre of that pixel.
    P->setTransform(QTransform(m.M11, m.M12, m.M21, m.M22, m.Dx + 0.5, m.Dy + 0.5));
    P->setRenderHint(QPainter::Antialiasing, mode == SmoothingModeHighQuality);
    P->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  ~TScope() {
    // P is set without a save only when it is null, so this restore always has a matching save.
    if (P) P->restore();
  }
  // A copy would restore the same painter twice and upset its stack of saved states.
  TScope(const TScope&) = delete;
  TScope& operator=(const TScope&) = delete;
};

// Strokes a path as one filled outline: the painter's own thin-line path leaves the corners of
// closed figures a quarter covered instead of joining them.
void Stroke(QPainter* p, const QPen& pen, const QPainterPath& path) {
  if (pen.style() != Qt::SolidLine) {
    p->strokePath(path, pen);  // dashes: the painter spaces them
    return;
  }
  QPainterPathStroker st(pen);
  QPainterPath shape = st.createStroke(path);
  // A stroke outline can overlap itself at joins and crossings. The winding rule keeps those
  // overlaps filled, where odd-even would punch holes in them.
  shape.setFillRule(Qt::WindingFill);
  p->fillPath(shape, pen.brush());
}

// The end shape of a cap at point p, the line arriving there in direction (dx, dy) (unit).
void AddCap(QPainterPath& out, TGPLineCap cap, QPointF p, double dx, double dy, double w) {
  double h = w / 2;
  if (cap == LineCapRound) {
    out.addEllipse(p, h, h);
  } else if (cap == LineCapSquare) {
    // n is half the width across the line, d half the width along it. For p (0, 0), direction (1,
    // 0) and w 4, the corners are (0, 2), (2, 2), (2, -2) and (0, -2).
    QPointF n(-dy * h, dx * h), d(dx * h, dy * h);
    QPolygonF poly({p + n, p + n + d, p - n + d, p - n, p + n});
    out.addPolygon(poly);
    out.closeSubpath();
  }
}

// Strokes one open figure whose two ends may have different caps.
void StrokeOpen(QPainter* p, const TGPPen& pen, const QPainterPath& path) {
  // A Qt pen has one cap style for both ends, so equal caps take the plain route. A path without
  // length goes there too, as it has no direction and would divide by zero below.
  if (pen.GetStartCap() == pen.GetEndCap() || path.length() <= 0) {
    Stroke(p, ToQPen(pen, ToQtCap(pen.GetEndCap())), path);
    return;
  }
  // The stroke with flat ends and the two cap shapes, filled as one shape.
  QPainterPathStroker st(ToQPen(pen, Qt::FlatCap));
  QPainterPath shape = st.createStroke(path);
  double len = path.length();
  // Fraction of the path used to measure direction at an end: half a unit, or half the path if
  // that is shorter. Length 10 gives 0.05; length 0.4 gives 0.5.
  double eps = std::min(0.5, len / 2) / len;
  auto dir = [&](double from, double to) {
    QPointF a = path.pointAtPercent(from), b = path.pointAtPercent(to);
    double dx = b.x() - a.x(), dy = b.y() - a.y(), l = std::hypot(dx, dy);
    // Coinciding sample points have no direction, so a horizontal one stands in rather than a
    // division by zero.
    return l > 0 ? QPointF(dx / l, dy / l) : QPointF(1, 0);
  };
  QPainterPath caps;
  // Both directions point outwards: the first runs from just inside the path back to its start,
  // the second from just before the end to the end.
  QPointF ds = dir(eps, 0), de = dir(1 - eps, 1);
  AddCap(caps, pen.GetStartCap(), path.pointAtPercent(0), ds.x(), ds.y(), pen.GetWidth());
  AddCap(caps, pen.GetEndCap(), path.pointAtPercent(1), de.x(), de.y(), pen.GetWidth());
  shape.setFillRule(Qt::WindingFill);
  // Uniting first makes one area, so a translucent colour isn't laid down twice where a cap
  // overlaps the stroke.
  p->fillPath(shape.united(caps), QBrush(ArgbToQColor(pen.GetColor())));
}

// Closed figures: the caps do not show, the end cap is taken.
void StrokeClosed(QPainter* p, const TGPPen& pen, const QPainterPath& path) {
  Stroke(p, ToQPen(pen, ToQtCap(pen.GetEndCap())), path);
}

QPainterPath EllipsePath(float x, float y, float w, float h) {
  QPainterPath path;
  path.addEllipse(QRectF(x, y, w, h));
  return path;
}

QPainterPath GPArcPath(float x, float y, float w, float h, float start, float sweep) {
  QPainterPath path;
  // Screen angles run clockwise; the painter's run counter-clockwise.
  path.arcMoveTo(QRectF(x, y, w, h), -start);
  path.arcTo(QRectF(x, y, w, h), -start, -sweep);
  return path;
}

// Starting at the centre makes arcTo add the first radius, and closing the subpath adds the
// second.
QPainterPath PiePath(float x, float y, float w, float h, float start, float sweep) {
  QPainterPath path;
  path.moveTo(QRectF(x, y, w, h).center());
  path.arcTo(QRectF(x, y, w, h), -start, -sweep);
  path.closeSubpath();
  return path;
}

// Replays the recorded items in order. A to D are x, y, width and height for boxes and arcs, but
// two end points for a line; E and F are an arc's start and sweep.
QPainterPath ToQPath(const TGPGraphicsPath& src) {
  QPainterPath path;
  path.setFillRule(src.GetFillMode() == FillModeAlternate ? Qt::OddEvenFill : Qt::WindingFill);
  bool open = false;  // lines and arcs continue an open figure
  for (const auto& it : src.Items()) {
    switch (it.Op) {
      case TGPGraphicsPath::TOp::Ellipse:
        if (GoodBox(it.A, it.B, it.C, it.D)) path.addEllipse(QRectF(it.A, it.B, it.C, it.D));
        // Ends the current figure even when the box was refused, so a following line or arc starts
        // a new one.
        open = false;
        break;
      case TGPGraphicsPath::TOp::Rect:
        if (GoodBox(it.A, it.B, it.C, it.D)) path.addRect(QRectF(it.A, it.B, it.C, it.D));
        open = false;
        break;
      case TGPGraphicsPath::TOp::Arc: {
        // A refused arc leaves the open flag as it was, so the next item still continues the
        // figure before it.
        if (!GoodBox(it.A, it.B, it.C, it.D) || !Finite(it.E) || !Finite(it.F)) break;
        QRectF r(it.A, it.B, it.C, it.D);
        // In an open figure the move is skipped and arcTo joins the current point to the arc's
        // start with a straight line.
        if (!open) path.arcMoveTo(r, -it.E);
        path.arcTo(r, -it.E, -it.F);
        open = true;
        break;
      }
      case TGPGraphicsPath::TOp::Line:
        if (!Finite(it.A) || !Finite(it.B) || !Finite(it.C) || !Finite(it.D)) break;
        // A continued figure gets a connecting line to the new start. Lines (0,0)-(10,0) and
        // (10,5)-(0,5) are joined by one from (10,0) to (10,5).
        if (!open)
          path.moveTo(it.A, it.B);
        else
          path.lineTo(it.A, it.B);
        path.lineTo(it.C, it.D);
        open = true;
        break;
      case TGPGraphicsPath::TOp::Polygon: {
        if (it.Points.size() < 2) break;
        QPolygonF poly;
        for (const TGPPointF& pt : it.Points) poly << QPointF(pt.X, pt.Y);
        path.addPolygon(poly);
        path.closeSubpath();
        open = false;
        break;
      }
      case TGPGraphicsPath::TOp::Close:
        // Only a figure made of lines or arcs is still open here; ellipses, rectangles and
        // polygons have already ended theirs.
        if (open) path.closeSubpath();
        open = false;
        break;
    }
  }
  return path;
}

// Points with bad coordinates are left out and their neighbours become adjacent, so callers must
// check the size of the result, not of the input.
QPolygonF ToQPolygon(const std::vector<TGPPointF>& pts) {
  QPolygonF poly;
  for (const TGPPointF& pt : pts)
    if (Finite(pt.X) && Finite(pt.Y)) poly << QPointF(pt.X, pt.Y);
  return poly;
}

}  // namespace

void TGPGraphics::FillRectangle(const TGPBrush& Brush, float X, float Y, float W, float H) {
  // Checked before the scope is opened, so a refused shape never touches the context or its
  // painter.
  if (!GoodBox(X, Y, W, H)) return;
  TScope s(FDC, FSmoothing);
  if (s.P) s.P->fillRect(QRectF(X, Y, W, H), ToQBrush(Brush));
}

void TGPGraphics::DrawRectangle(const TGPPen& Pen, float X, float Y, float W, float H) {
  if (!GoodBox(X, Y, W, H)) return;
  TScope s(FDC, FSmoothing);
  if (!s.P) return;
  QPainterPath path;
  path.addRect(QRectF(X, Y, W, H));
  StrokeClosed(s.P, Pen, path);
}

void TGPGraphics::FillEllipse(const TGPBrush& Brush, float X, float Y, float W, float H) {
  if (!GoodBox(X, Y, W, H)) return;
  TScope s(FDC, FSmoothing);
  if (s.P) s.P->fillPath(EllipsePath(X, Y, W, H), ToQBrush(Brush));
}

void TGPGraphics::DrawEllipse(const TGPPen& Pen, float X, float Y, float W, float H) {
  if (!GoodBox(X, Y, W, H)) return;
  TScope s(FDC, FSmoothing);
  if (s.P) StrokeClosed(s.P, Pen, EllipsePath(X, Y, W, H));
}

void TGPGraphics::FillPie(const TGPBrush& Brush, float X, float Y, float W, float H, float StartAngle,
                          float SweepAngle) {
  if (!GoodBox(X, Y, W, H) || !Finite(StartAngle) || !Finite(SweepAngle)) return;
  TScope s(FDC, FSmoothing);
  if (s.P) s.P->fillPath(PiePath(X, Y, W, H, StartAngle, SweepAngle), ToQBrush(Brush));
}

void TGPGraphics::DrawPie(const TGPPen& Pen, float X, float Y, float W, float H, float StartAngle, float SweepAngle) {
  if (!GoodBox(X, Y, W, H) || !Finite(StartAngle) || !Finite(SweepAngle)) return;
  TScope s(FDC, FSmoothing);
  if (s.P) StrokeClosed(s.P, Pen, PiePath(X, Y, W, H, StartAngle, SweepAngle));
}

void TGPGraphics::DrawArc(const TGPPen& Pen, float X, float Y, float W, float H, float StartAngle, float SweepAngle) {
  if (!GoodBox(X, Y, W, H) || !Finite(StartAngle) || !Finite(SweepAngle)) return;
  TScope s(FDC, FSmoothing);
  // An arc has two visible ends, so it needs the route that honours different start and end caps.
  if (s.P) StrokeOpen(s.P, Pen, GPArcPath(X, Y, W, H, StartAngle, SweepAngle));
}

void TGPGraphics::FillPolygon(const TGPBrush& Brush, const std::vector<TGPPointF>& Points) {
  QPolygonF poly = ToQPolygon(Points);
  // Counted after filtering: four points with two bad ones leave two, which enclose no area.
  if (poly.size() < 3) return;
  TScope s(FDC, FSmoothing);
  if (!s.P) return;
  QPainterPath path;
  // Where the outline crosses itself, areas enclosed an even number of times stay empty, such as
  // the middle of a five-pointed star.
  path.setFillRule(Qt::OddEvenFill);
  path.addPolygon(poly);
  path.closeSubpath();
  s.P->fillPath(path, ToQBrush(Brush));
}

void TGPGraphics::DrawPolygon(const TGPPen& Pen, const std::vector<TGPPointF>& Points) {
  QPolygonF poly = ToQPolygon(Points);
  // Two points are enough here, since an outline needs no area.
  if (poly.size() < 2) return;
  TScope s(FDC, FSmoothing);
  if (!s.P) return;
  QPainterPath path;
  path.addPolygon(poly);
  path.closeSubpath();
  StrokeClosed(s.P, Pen, path);
}

void TGPGraphics::DrawLine(const TGPPen& Pen, float X1, float Y1, float X2, float Y2) {
  if (!Finite(X1) || !Finite(Y1) || !Finite(X2) || !Finite(Y2)) return;
  TScope s(FDC, FSmoothing);
  if (!s.P) return;
  QPainterPath path;
  path.moveTo(X1, Y1);
  path.lineTo(X2, Y2);
  StrokeOpen(s.P, Pen, path);
}

void TGPGraphics::FillPath(const TGPBrush& Brush, const TGPGraphicsPath& Path) {
  TScope s(FDC, FSmoothing);
  // The fill mode travels inside the converted path as its fill rule, so the painter needs no
  // separate setting.
  if (s.P) s.P->fillPath(ToQPath(Path), ToQBrush(Brush));
}

void TGPGraphics::DrawPath(const TGPPen& Pen, const TGPGraphicsPath& Path) {
  TScope s(FDC, FSmoothing);
  if (s.P) StrokeClosed(s.P, Pen, ToQPath(Path));
}
