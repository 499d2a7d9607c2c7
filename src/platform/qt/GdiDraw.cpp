// Drawing of the GDI layer on a context's painter, reproducing GDI's raster rules: shapes exclusive
// at right and bottom, lines without their last pixel, the cosmetic dash patterns, hatch brushes
// with their origin, binary raster operations on raster targets, a null pen shrinking filled
// shapes by one pixel. Shapes drawn between BeginPath and EndPath are recorded instead.
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "DCInternal.h"
#include "WinPictures.h"

namespace {

// A raster operation computed on whole pixel values (the blits below).
void RopPixels(TDC* dst, QPainter* p, const QRect& area, const QImage* source, uint8_t code);

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QTransform ToQTransform(const TDCMatrix& m) { return QTransform(m.M11, m.M12, m.M21, m.M22, m.Dx, m.Dy); }

QPainter::CompositionMode RopMode(int rop2) {
  switch (rop2) {
    case R2_BLACK: return QPainter::RasterOp_ClearDestination;
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_WHITE: return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// Everything one drawing call needs: the painter with its raster operation chosen, or nothing
// when the context does not draw (measuring) or the operation leaves the target alone.
struct TDrawScope {
  TDC* Dc = nullptr;
  QPainter* P = nullptr;
  TDrawScope(TDC* dc, int rop2) : Dc(dc) {
    P = DCPreparePainter(dc);
    if (!P) return;
    if (rop2 == R2_NOP) {
      P = nullptr;
      return;
    }
    // Targets without bitwise operations (PDF pages) draw plainly; XOR feedback is a screen
    // matter and has no meaning on paper.
    if (dc->Backend->SupportsRasterOps()) {
      P->setCompositionMode(RopMode(rop2));
    } else {
      P->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }
  ~TDrawScope() {
    if (P) P->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
};

// The pen as it draws on the device.
struct TPenInfo {
  bool Null = true;
  int Width = 1;  // device pixels
  int Style = PS_SOLID;
  QColor Color;
  bool Cosmetic() const { return Width <= 1; }
};

TPenInfo PenOf(const TDC& dc) {
  TPenInfo pi;
  const TGdiPen* pen = dc.State.Pen;
  if (!pen || pen->Style == PS_NULL) return pi;
  pi.Null = false;
  pi.Style = pen->Style;
  pi.Width = dc.DevicePenWidth(pen->Width);
  pi.Color = ToQColor(pen->DCColor ? dc.State.DCPenColor : pen->Color);
  // Styled pens exist only one pixel wide; wider ones draw solid.
  if (pi.Width > 1 && pi.Style != PS_INSIDEFRAME) pi.Style = PS_SOLID;
  return pi;
}

QVector<qreal> DashPattern(int style) {
  switch (style) {
    case PS_DOT: return {3, 3};
    case PS_DASH: return {18, 6};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

bool Styled(int style) { return style >= PS_DASH && style <= PS_DASHDOTDOT; }

QPen MakeQPen(const TPenInfo& pi, const QColor& color, bool dashes) {
  QPen qp(color);
  if (pi.Cosmetic()) {
    qp.setWidth(1);
    qp.setCosmetic(true);
    qp.setCapStyle(Qt::FlatCap);
    qp.setJoinStyle(Qt::MiterJoin);
    if (dashes && Styled(pi.Style)) qp.setDashPattern(DashPattern(pi.Style));
  } else {
    qp.setWidth(pi.Width);
    qp.setCapStyle(Qt::RoundCap);
    qp.setJoinStyle(Qt::RoundJoin);
  }
  return qp;
}

QImage HatchImage(int hatch, const QColor& fg, const QColor* bg) {
  QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
  img.fill(bg ? bg->rgba() : 0u);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      // GDI's 8 x 8 cells: the horizontal line in row 3, the vertical one in column 4, the
      // diagonals through the corners.
      switch (hatch) {
        case HS_HORIZONTAL: on = y == 3; break;
        case HS_VERTICAL: on = x == 4; break;
        case HS_FDIAGONAL: on = x == y; break;
        case HS_BDIAGONAL: on = x + y == 7; break;
        case HS_CROSS: on = x == 4 || y == 3; break;
        case HS_DIAGCROSS: on = x == y || x + y == 7; break;
      }
      if (on) img.setPixel(x, y, fg.rgba());
    }
  return img;
}

// The brush as a Qt brush; false for a null brush. The origin is the context's brush origin in
// device space.
bool QBrushOf(const TDC& dc, const TGdiBrush* b, QBrush& out) {
  if (!b || b->Style == BS_NULL) return false;
  switch (b->Style) {
    case BS_HATCHED: {
      QColor fg = ToQColor(b->Color);
      QColor bg = ToQColor(dc.State.BkColor);
      out = QBrush(HatchImage(b->Hatch, fg, dc.State.BkMode == OPAQUE ? &bg : nullptr));
      break;
    }
    case BS_PATTERN:
      if (!b->Pattern) return false;
      if (b->Mono) {
        // Black (0) bits take the text colour, white (1) bits the background colour.
        QImage pattern = b->Pattern->convertToFormat(QImage::Format_RGB32);
        const QRgb fg = ToQColor(dc.State.TextColor).rgb(), bg = ToQColor(dc.State.BkColor).rgb();
        for (int y = 0; y < pattern.height(); ++y) {
          auto* row = reinterpret_cast<QRgb*>(pattern.scanLine(y));
          for (int x = 0; x < pattern.width(); ++x) row[x] = qGray(row[x]) >= 128 ? bg : fg;
        }
        out = QBrush(pattern);
      } else {
        out = QBrush(*b->Pattern);
      }
      break;
    default: out = QBrush(ToQColor(b->DCColor ? dc.State.DCBrushColor : b->Color)); break;
  }
  out.setTransform(QTransform::fromTranslate(dc.State.BrushOrg.x, dc.State.BrushOrg.y));
  return true;
}

// System-colour brushes: GDI accepts the colour index plus one in place of a brush handle.
bool BrushFromArg(const TDC& dc, HBRUSH h, QBrush& out) {
  auto v = reinterpret_cast<uintptr_t>(h);
  if (v >= 1 && v <= COLOR_MENUBAR + 1) {
    out = QBrush(ToQColor(GetSysColor(int(v - 1))));
    return true;
  }
  TGdiBrush* b = BrushFromHandle(h);
  return b && QBrushOf(dc, b, out);
}

void FillDeviceRect(QPainter* p, const QRect& r, const QBrush& br) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p->fillRect(r, br);
}

// ---- path recording -------------------------------------------------------------------------

void RecordPath(TDC* dc, const QPainterPath& devicePath, bool closed) {
  for (const QPolygonF& poly : devicePath.toSubpathPolygons()) {
    TPathFigure f;
    for (const QPointF& pt : poly) f.Points.push_back({pt.x(), pt.y()});
    f.Closed = closed;
    if (!f.Points.empty()) dc->Path.push_back(std::move(f));
  }
  dc->FigureOpen = false;
}

QPainterPath PathFromFigures(const std::vector<TPathFigure>& figs, bool closeAll, int fillMode) {
  QPainterPath path;
  path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  for (const auto& f : figs) {
    if (f.Points.empty()) continue;
    path.moveTo(f.Points[0].X, f.Points[0].Y);
    for (size_t i = 1; i < f.Points.size(); ++i) path.lineTo(f.Points[i].X, f.Points[i].Y);
    if (f.Closed || closeAll) path.closeSubpath();
  }
  return path;
}

// ---- general shapes -------------------------------------------------------------------------

bool StrokeDashedRectanglePath(QPainter* p, const QPainterPath& Path, const TPenInfo& Pen, const QColor& Color,
                               bool Solid);

// Fills and outlines a closed device path (ellipses, pies, polygons; any shape under rotation).
// The null pen shrinks the filled area by one pixel at the right and bottom, as GDI does.
void DrawClosedPath(TDC* dc, const QPainterPath& outline, const QPainterPath& fillPath, bool fill) {
  TDrawScope s(dc, dc->State.Rop2);
  if (!s.P) return;
  TPenInfo pi = PenOf(*dc);
  QBrush br;
  if (fill && QBrushOf(*dc, dc->State.Brush, br)) {
    s.P->setPen(Qt::NoPen);
    s.P->setBrush(br);
    s.P->drawPath(pi.Null ? fillPath : outline);
    s.P->setBrush(Qt::NoBrush);
  }
  if (!pi.Null) {
    s.P->setBrush(Qt::NoBrush);
    const bool styled = pi.Cosmetic() && Styled(pi.Style);
    // (A styled rectangle in a world turned by quarter turns is drawn by the pattern's own rules.)
    auto ownRules = [&](const QColor& color, bool solid) {
      return styled && StrokeDashedRectanglePath(s.P, outline, pi, color, solid);
    };
    if (styled && dc->State.BkMode == OPAQUE) {
      s.P->setPen(MakeQPen(pi, ToQColor(dc->State.BkColor), false));
      if (!ownRules(ToQColor(dc->State.BkColor), true)) s.P->drawPath(outline);
    }
    s.P->setPen(MakeQPen(pi, pi.Color, true));
    if (!ownRules(pi.Color, false)) s.P->drawPath(outline);
  }
  s.P->setPen(Qt::NoPen);
}

// The box of an ellipse-like shape in device space: its outline runs through the centres of
// the outermost pixels of [l, r) x [t, b). Wide pens are centred on it, inside-frame pens are
// kept inside the box.
QRectF OutlineBox(const RECT& d, const TPenInfo& pi) {
  QRectF box(d.left + 0.5, d.top + 0.5, d.right - d.left - 1, d.bottom - d.top - 1);
  if (!pi.Null && pi.Style == PS_INSIDEFRAME && pi.Width > 1) {
    double in = (pi.Width - 1) / 2.0;
    box.adjust(in, in, -in, -in);
  }
  return box;
}

bool NormalizedDeviceRect(TDC* dc, int l, int t, int r, int b, RECT& d) { return dc->MapRect(l, t, r, b, d); }

QPainterPath LogicalRectPath(double l, double t, double r, double b) {
  QPainterPath p;
  p.addRect(QRectF(QPointF(l, t), QPointF(r, b)).normalized());
  return p;
}

QPainterPath MapPath(TDC* dc, const QPainterPath& logical) { return ToQTransform(dc->LogicalToDevice()).map(logical); }

// Where the ray from the centre through a radial point meets the ellipse, as the angle that
// QPainterPath::arcTo takes (degrees, counter-clockwise). arcTo counts its angle on the circle
// that is then stretched into the box, so on a flat ellipse the ray's own angle would land
// elsewhere; scaling the ray by the radii first puts the end exactly on the ray.
double RadialAngle(const QRectF& box, double cx, double cy, double x, double y) {
  if (x == cx && y == cy) return 0;
  double rx = box.width() / 2, ry = box.height() / 2;
  double dx = x - cx, dy = -(y - cy);
  if (rx > 0 && ry > 0) {
    dx /= rx;
    dy /= ry;
  }
  return std::atan2(dy, dx) * 180.0 / M_PI;
}

enum class TArcKind { Arc, Pie, Chord, ArcTo };

// The arc, pie or chord of the ellipse in the box, counter-clockwise from the first radial
// point to the second (clockwise with AD_CLOCKWISE); equal directions give the whole ellipse.
QPainterPath ArcPath(const QRectF& box, double cx, double cy, double xs, double ys, double xe, double ye, int dir,
                     TArcKind kind) {
  double a1 = RadialAngle(box, cx, cy, xs, ys), a2 = RadialAngle(box, cx, cy, xe, ye);
  double sweep = a2 - a1;
  if (dir == AD_CLOCKWISE) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  QPainterPath path;
  if (kind == TArcKind::Pie) {
    path.moveTo(box.center());
    path.arcTo(box, a1, sweep);
    path.closeSubpath();
  } else {
    path.arcMoveTo(box, a1);
    path.arcTo(box, a1, sweep);
    if (kind == TArcKind::Chord) path.closeSubpath();
  }
  return path;
}

// Lines from a device point on through pts (device points): in a path they continue the open
// figure (or start one at from), elsewhere they are stroked with the pen.
void StrokePolyline(TDC* dc, const QPolygonF& pts);
QPointF DevicePoint(TDC* dc, int x, int y);
// An open line of device points: a figure of its own in a path, else stroked with the pen.
void DrawOpenLine(TDC* dc, const QPolygonF& line) {
  if (dc->InPath) {
    QPainterPath p;
    p.addPolygon(line);
    RecordPath(dc, p, false);
    return;
  }
  StrokePolyline(dc, line);
}

void ContinueFigure(TDC* dc, const QPointF& from, const QPolygonF& pts) {
  if (dc->InPath) {
    if (!dc->FigureOpen || dc->Path.empty()) {
      dc->Path.push_back(TPathFigure{{{from.x(), from.y()}}, false});
      dc->FigureOpen = true;
    }
    for (const QPointF& p : pts) dc->Path.back().Points.push_back({p.x(), p.y()});
    return;
  }
  QPolygonF line;
  line << from << pts;
  StrokePolyline(dc, line);
}

BOOL ArcShape(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye, TArcKind kind) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return FALSE;
  const DWORD type = kind == TArcKind::Arc    ? EMR_ARC
                     : kind == TArcKind::Pie  ? EMR_PIE
                     : kind == TArcKind::ArcTo ? EMR_ARCTO
                                               : EMR_CHORD;
  dc->Backend->RecordShape(*dc, type, RECT{l, t, r, b}, {l, t, r, b, xs, ys, xe, ye});
  // Radial points are logical; the arc is built in logical space and mapped.
  TPenInfo pi = PenOf(*dc);
  QRectF lbox = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
  double cx = (double(l) + r) / 2.0, cy = (double(t) + b) / 2.0;
  QTransform m = ToQTransform(dc->LogicalToDevice());
  QPainterPath devicePath, fillPath;
  RECT d;
  if (dc->MapRect(l, t, r, b, d)) {
    // Device box through pixel centres; map radial points to device too.
    QPointF ps = m.map(QPointF(xs, ys)), pe = m.map(QPointF(xe, ye));
    QPointF c = m.map(QPointF(cx, cy));
    // A mirrored mapping (y upwards) turns the direction round.
    int dir = dc->State.ArcDirection;
    if ((m.m11() < 0) != (m.m22() < 0)) dir = dir == AD_CLOCKWISE ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE;
    auto inBox = [&](const QRectF& box) {
      QPointF bc = box.center();
      return ArcPath(box, bc.x(), bc.y(), ps.x() - c.x() + bc.x(), ps.y() - c.y() + bc.y(), pe.x() - c.x() + bc.x(),
                     pe.y() - c.y() + bc.y(), dir, kind);
    };
    devicePath = inBox(OutlineBox(d, pi));
    // Without a pen the filled area is one pixel smaller, as for ellipses.
    fillPath = inBox(QRectF(d.left, d.top, d.right - d.left - 1, d.bottom - d.top - 1));
  } else {
    devicePath = fillPath = m.map(ArcPath(lbox, cx, cy, xs, ys, xe, ye, dc->State.ArcDirection, kind));
  }
  if (kind == TArcKind::ArcTo) {
    // A line from the current position to the arc's start, then the arc; the position ends
    // where the ray to the second radial point meets the ellipse.
    const QPointF from = DevicePoint(dc, dc->State.CurPos.x, dc->State.CurPos.y);
    const QList<QPolygonF> parts = devicePath.toSubpathPolygons();
    QPolygonF arc = parts.isEmpty() ? QPolygonF() : parts.first();
    const double rx = (double(r) - l) / 2, ry = (double(b) - t) / 2, ex = xe - cx, ey = ye - cy;
    const double k = std::hypot(rx != 0 ? ex / rx : 0, ry != 0 ? ey / ry : 0);
    const double endX = k > 0 ? cx + ex / k : cx + std::abs(rx), endY = k > 0 ? cy + ey / k : cy;
    dc->State.CurPos = {LONG(std::clamp(std::round(endX), -2147483648.0, 2147483647.0)),
                        LONG(std::clamp(std::round(endY), -2147483648.0, 2147483647.0))};
    ContinueFigure(dc, from, arc);
    return TRUE;
  }
  if (dc->InPath) {
    RecordPath(dc, devicePath, kind != TArcKind::Arc);
    return TRUE;
  }
  if (kind == TArcKind::Arc) {
    TDrawScope s(dc, dc->State.Rop2);
    if (!s.P || pi.Null) return TRUE;
    s.P->setBrush(Qt::NoBrush);
    s.P->setPen(MakeQPen(pi, pi.Color, true));
    s.P->drawPath(devicePath);
    s.P->setPen(Qt::NoPen);
    return TRUE;
  }
  DrawClosedPath(dc, devicePath, fillPath, true);
  return TRUE;
}

// ---- styled lines and frames
//
// The raster painter starts a line's dash pattern afresh where the device's edge cuts the line,
// and the part cut away does not move the pattern on for the sides after it: the phase of a
// dotted line would follow where the device ends, and a band painted into a bitmap of its own
// size after a scroll would not meet the pixels scrolled in beside it. GDI runs the pattern along
// the figure from its first point. So level and plumb lines and rectangles with a styled pen that
// the device or the clip's bounds come near, and those of a turned world, are drawn here on
// raster devices, pixel for pixel as the painter draws a line, and a rectangle from its top left
// corner clockwise, when nothing cuts them: each side is a run of pixels from a first pixel in
// one direction, and the pattern moves on by the pixels a side draws. Only what the device and
// the clip show of a run is filled.

// A side of a figure: Count pixels from (X, Y), each (DX, DY) from the one before; the pattern
// then moves on by Advance pixels (-1: by Count).
struct TDashRun {
  int64_t X, Y;
  int DX, DY;
  int64_t Count;
  int64_t Advance = -1;
};

// Whether the painter draws on raster pixels without a transform of its own, where the runs
// below land on the pixels they name.
bool DrawsDashRuns(QPainter* p) {
  const QPaintEngine* engine = p->paintEngine();
  return engine && engine->type() == QPaintEngine::Raster && p->device() && p->transform().isIdentity();
}

// Whether the painter draws a level or plumb figure within these device bounds as the runs
// below do: where neither the device nor the clip's bounds come near it, nothing cuts it and its
// pattern runs from its first point. (Drawn whole, the painter is much the cheaper.)
bool PainterDrawsItWhole(QPainter* p, int64_t L, int64_t T, int64_t R, int64_t B) {
  QRect shown(0, 0, p->device()->width(), p->device()->height());
  if (p->hasClipping()) shown &= p->clipBoundingRect().toAlignedRect();
  constexpr int64_t kMargin = 2;
  return L >= shown.left() + kMargin && T >= shown.top() + kMargin && R <= int64_t(shown.right()) - kMargin &&
         B <= int64_t(shown.bottom()) - kMargin;
}

bool WholePixel(double v) { return std::abs(v) < 1e12 && v == std::floor(v); }

// The pen's dashes (Solid: the background under them, every pixel) along the runs, one after
// another from the pattern's start, on the device's pixels.
void FillDashRuns(QPainter* p, const std::vector<TDashRun>& Runs, const TPenInfo& Pen, const QColor& Color,
                  bool Solid) {
  std::vector<int64_t> ends;  // where each dash ends, from the pattern's start
  int64_t period = 0;
  for (qreal len : Solid ? QVector<qreal>{1} : DashPattern(Pen.Style))
    ends.push_back(period += std::max<int64_t>(1, static_cast<int64_t>(len)));
  if (period <= 0) return;
  QRect shown(0, 0, p->device()->width(), p->device()->height());
  if (p->hasClipping()) shown &= p->clipBoundingRect().toAlignedRect();
  // The dashes go to the painter together: one by one, each rectangle's setting up cost more than
  // filling its few pixels.
  std::vector<QRect> dashes;
  int64_t pos = 0;
  for (const TDashRun& run : Runs) {
    // The indices of the run's pixels that lie in what is shown.
    int64_t lo = 0, hi = run.Count;
    auto keep = [&](int64_t start, int d, int64_t first, int64_t end) {
      if (d == 0) {
        if (start < first || start >= end) hi = lo;
      } else if (d > 0) {
        lo = std::max(lo, first - start);
        hi = std::min(hi, end - start);
      } else {
        lo = std::max(lo, start - end + 1);
        hi = std::min(hi, start - first + 1);
      }
    };
    keep(run.X, run.DX, shown.left(), int64_t(shown.left()) + shown.width());
    keep(run.Y, run.DY, shown.top(), int64_t(shown.top()) + shown.height());
    // Where the first shown pixel falls in the pattern; from there the dashes follow one another.
    int64_t phase = lo < hi ? (pos + lo) % period : 0;
    size_t dash = 0;
    while (lo < hi && ends[dash] <= phase) ++dash;
    for (int64_t k = lo; k < hi;) {
      const int64_t upto = std::min(hi, k + ends[dash] - phase);
      const bool inked = dash % 2 == 0;
      phase = ends[dash];
      if (++dash == ends.size()) dash = 0, phase = 0;
      if (inked) {
        const int64_t x0 = run.X + k * run.DX, y0 = run.Y + k * run.DY;
        const int64_t x1 = run.X + (upto - 1) * run.DX, y1 = run.Y + (upto - 1) * run.DY;
        dashes.emplace_back(static_cast<int>(std::min(x0, x1)), static_cast<int>(std::min(y0, y1)),
                            static_cast<int>(std::abs(x1 - x0) + 1), static_cast<int>(std::abs(y1 - y0) + 1));
      }
      k = upto;
    }
    pos = (pos + (run.Advance < 0 ? run.Count : run.Advance)) % period;
  }
  if (dashes.empty()) return;
  p->save();
  p->setPen(Qt::NoPen);
  p->setBrush(QBrush(Color));
  p->setRenderHint(QPainter::Antialiasing, false);
  p->drawRects(dashes.data(), static_cast<int>(dashes.size()));
  p->restore();
}

// A styled line from A to B in Color, its dashes or (Solid) the background under them; false
// leaves it to the painter.
bool StrokeDashedLine(QPainter* p, const QPointF& A, const QPointF& B, const TPenInfo& Pen, const QColor& Color,
                      bool Solid) {
  if (!WholePixel(A.x()) || !WholePixel(A.y()) || !WholePixel(B.x()) || !WholePixel(B.y())) return false;
  if ((A.x() != B.x()) == (A.y() != B.y())) return false;  // slanted, or no length
  if (!DrawsDashRuns(p)) return false;
  const int64_t ax = static_cast<int64_t>(A.x()), ay = static_cast<int64_t>(A.y());
  const int64_t bx = static_cast<int64_t>(B.x()), by = static_cast<int64_t>(B.y());
  if (PainterDrawsItWhole(p, std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by))) return false;
  // Forwards the line has its first pixel and not its last; backwards the painter draws the same
  // span of pixels as forwards (its last but not its first), the pattern running from the start.
  TDashRun run{ax, ay, 0, 0, 0};
  if (ax != bx) {
    run.DX = bx > ax ? 1 : -1;
    run.Count = std::abs(bx - ax);
    if (bx < ax) run.X = ax - 1;
  } else {
    run.DY = by > ay ? 1 : -1;
    run.Count = std::abs(by - ay);
    if (by < ay) run.Y = ay - 1;
  }
  FillDashRuns(p, {run}, Pen, Color, Solid);
  return true;
}

// The corners of a rectangle's frame on device pixels, in the order the figure goes round.
struct TDashCorner {
  int64_t X, Y;
};

// The frame through the four corners C, the first where the figure starts, as the painter draws a
// rectangle from its top left corner clockwise: each side from the pixel after its first corner
// to its last corner, so that the pattern starts a pixel past the figure's first corner and ends
// on it.
void FillDashRing(QPainter* p, const TDashCorner* C, const TPenInfo& Pen, const QColor& Color, bool Solid) {
  std::vector<TDashRun> runs;
  for (int i = 0; i < 4; ++i) {
    const TDashCorner a = C[i], b = C[(i + 1) % 4];
    const int dx = (b.X > a.X) - (b.X < a.X), dy = (b.Y > a.Y) - (b.Y < a.Y);
    runs.push_back({a.X + dx, a.Y + dy, dx, dy, std::abs(b.X - a.X) + std::abs(b.Y - a.Y)});
  }
  FillDashRuns(p, runs, Pen, Color, Solid);
}

// The frame of a styled rectangle, corners (L, T) and (R, B), as the painter draws it. A frame
// one pixel wide is two sides over each other, the second a pixel longer; one pixel high, it has
// no right and left sides.
bool StrokeDashedFrame(QPainter* p, int64_t L, int64_t T, int64_t R, int64_t B, const TPenInfo& Pen,
                       const QColor& Color, bool Solid) {
  if (R < L || B < T || (R == L && B == T) || !DrawsDashRuns(p) || PainterDrawsItWhole(p, L, T, R, B)) return false;
  if (R > L && B > T) {
    const TDashCorner corners[4] = {{L, T}, {R, T}, {R, B}, {L, B}};
    FillDashRing(p, corners, Pen, Color, Solid);
    return true;
  }
  std::vector<TDashRun> runs;
  if (R == L) {
    if (B - T >= 2)
      runs.push_back({L, T + 1, 0, 1, B - T - 1});
    else
      runs.push_back({L, B, 0, 1, 1, 0});  // the side that cannot start past the corner still inks it
    runs.push_back({L, B, 0, -1, B - T + 1});
  } else {
    if (R - L >= 2)
      runs.push_back({L + 1, T, 1, 0, R - L - 1});
    else
      runs.push_back({R, T, 1, 0, 1, 0});
    runs.push_back({R, B, -1, 0, R - L + 1});
  }
  FillDashRuns(p, runs, Pen, Color, Solid);
  return true;
}

// A closed device path that goes round a rectangle along the device's axes (a rectangle in a
// world turned by quarter turns) with a styled pen, on the pixels the painter puts its corners
// on (it floors them), from the path's first point the way the path goes; false leaves any
// other path to the painter.
bool StrokeDashedRectanglePath(QPainter* p, const QPainterPath& Path, const TPenInfo& Pen, const QColor& Color,
                               bool Solid) {
  if (Path.elementCount() != 5 || !DrawsDashRuns(p)) return false;
  TDashCorner corners[5];
  for (int i = 0; i < 5; ++i) {
    const QPainterPath::Element e = Path.elementAt(i);
    if (e.isMoveTo() != (i == 0) || (i > 0 && !e.isLineTo()) || !(std::abs(e.x) < 1e12 && std::abs(e.y) < 1e12))
      return false;
    corners[i] = {static_cast<int64_t>(std::floor(e.x)), static_cast<int64_t>(std::floor(e.y))};
  }
  // Back at the start, by level and plumb sides in turn, none without length.
  if (corners[4].X != corners[0].X || corners[4].Y != corners[0].Y) return false;
  const bool firstLevel = corners[0].Y == corners[1].Y;
  for (int i = 0; i < 4; ++i) {
    const bool level = corners[i].Y == corners[i + 1].Y, plumb = corners[i].X == corners[i + 1].X;
    if (level == plumb || level != (firstLevel == (i % 2 == 0))) return false;
  }
  FillDashRing(p, corners, Pen, Color, Solid);
  return true;
}

// A line of device points with the pen; the last point itself is not drawn.
void StrokePolyline(TDC* dc, const QPolygonF& pts) {
  TDrawScope s(dc, dc->State.Rop2);
  if (!s.P || pts.size() < 2) return;
  TPenInfo pi = PenOf(*dc);
  if (pi.Null) return;
  s.P->setBrush(Qt::NoBrush);
  const bool styled = pi.Cosmetic() && Styled(pi.Style);
  // (A single level or plumb styled line is drawn by the pattern's own rules.)
  auto ownRules = [&](const QColor& color, bool solid) {
    return styled && pts.size() == 2 && StrokeDashedLine(s.P, pts[0], pts[1], pi, color, solid);
  };
  if (styled && dc->State.BkMode == OPAQUE) {
    s.P->setPen(MakeQPen(pi, ToQColor(dc->State.BkColor), false));
    if (!ownRules(ToQColor(dc->State.BkColor), true)) s.P->drawPolyline(pts);
  }
  s.P->setPen(MakeQPen(pi, pi.Color, true));
  if (!ownRules(pi.Color, false)) s.P->drawPolyline(pts);
  s.P->setPen(Qt::NoPen);
}

// Far corners of boxes given by origin and size, kept in range (sizes come from callers' data).
int Far(int origin, int size) {
  return static_cast<int>(std::clamp<int64_t>(int64_t(origin) + size, INT32_MIN, INT32_MAX));
}

QPointF DevicePoint(TDC* dc, int x, int y) {
  POINT p = dc->MapPointRound(x, y);
  return QPointF(p.x, p.y);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

BOOL MoveToEx(HDC h, int x, int y, LPPOINT old) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return FALSE;
  dc->Backend->RecordState(*dc, EMR_MOVETOEX, {x, y});
  if (old) *old = dc->State.CurPos;
  dc->State.CurPos = {x, y};
  dc->FigureOpen = false;
  return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return FALSE;
  const POINT cur = dc->State.CurPos;
  dc->Backend->RecordShape(*dc, EMR_LINETO, RECT{std::min<LONG>(cur.x, x), std::min<LONG>(cur.y, y),
                                                 Far(std::max<LONG>(cur.x, x), 1), Far(std::max<LONG>(cur.y, y), 1)},
                           {x, y});
  QPointF a = DevicePoint(dc, cur.x, cur.y), b = DevicePoint(dc, x, y);
  dc->State.CurPos = {x, y};
  ContinueFigure(dc, a, QPolygonF({b}));
  return TRUE;
}

BOOL Polyline(HDC h, const POINT* pts, int count) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !pts || count < 2) return FALSE;
  dc->Backend->RecordPoly(*dc, EMR_POLYLINE, pts, &count, 1);
  QPolygonF poly;
  for (int i = 0; i < count; ++i) poly << DevicePoint(dc, pts[i].x, pts[i].y);
  DrawOpenLine(dc, poly);
  return TRUE;
}

namespace {
// Bezier curves through device points, from a start point, flattened into a line.
QPolygonF BezierLine(TDC* dc, const QPointF& start, const POINT* pts, size_t count) {
  QPainterPath path(start);
  for (size_t i = 0; i + 2 < count; i += 3)
    path.cubicTo(DevicePoint(dc, pts[i].x, pts[i].y), DevicePoint(dc, pts[i + 1].x, pts[i + 1].y),
                 DevicePoint(dc, pts[i + 2].x, pts[i + 2].y));
  const QList<QPolygonF> parts = path.toSubpathPolygons();
  return parts.isEmpty() ? QPolygonF({start}) : parts.first();
}
}  // namespace

BOOL PolyBezier(HDC h, const POINT* pts, DWORD count) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !pts || count == 0 || (count - 1) % 3 != 0 || count > 0x7FFFFFFF) return FALSE;
  int n = int(count);
  dc->Backend->RecordPoly(*dc, EMR_POLYBEZIER, pts, &n, 1);
  if (count < 4) return TRUE;
  DrawOpenLine(dc, BezierLine(dc, DevicePoint(dc, pts[0].x, pts[0].y), pts + 1, count - 1));
  return TRUE;
}

BOOL PolyBezierTo(HDC h, const POINT* pts, DWORD count) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !pts || count == 0 || count % 3 != 0 || count > 0x7FFFFFFF) return FALSE;
  int n = int(count);
  dc->Backend->RecordPoly(*dc, EMR_POLYBEZIERTO, pts, &n, 1);
  const QPointF from = DevicePoint(dc, dc->State.CurPos.x, dc->State.CurPos.y);
  QPolygonF line = BezierLine(dc, from, pts, count);
  line.removeFirst();
  dc->State.CurPos = pts[count - 1];
  ContinueFigure(dc, from, line);
  return TRUE;
}

BOOL ArcTo(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcShape(h, l, t, r, b, xs, ys, xe, ye, TArcKind::ArcTo);
}

BOOL Polygon(HDC h, const POINT* pts, int count) { return PolyPolygon(h, pts, &count, 1); }

BOOL PolyPolygon(HDC h, const POINT* pts, const int* counts, int polys) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !pts || !counts || polys <= 0) return FALSE;
  QPainterPath path;
  path.setFillRule(dc->State.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  int at = 0;
  for (int k = 0; k < polys; ++k) {
    if (counts[k] < 2) return FALSE;
    QPolygonF poly;
    for (int i = 0; i < counts[k]; ++i, ++at) poly << DevicePoint(dc, pts[at].x, pts[at].y);
    poly << poly.first();
    path.addPolygon(poly);
    path.closeSubpath();
  }
  dc->Backend->RecordPoly(*dc, polys == 1 ? EMR_POLYGON : EMR_POLYPOLYGON, pts, counts, polys);
  if (dc->InPath) {
    RecordPath(dc, path, true);
    return TRUE;
  }
  DrawClosedPath(dc, path, path, true);
  return TRUE;
}

BOOL Rectangle(HDC h, int l, int t, int r, int b) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return FALSE;
  dc->Backend->RecordShape(*dc, EMR_RECTANGLE, RECT{l, t, r, b}, {l, t, r, b});
  RECT d;
  if (!NormalizedDeviceRect(dc, l, t, r, b, d)) {
    QPainterPath p = MapPath(dc, LogicalRectPath(l, t, r, b));
    if (dc->InPath) {
      RecordPath(dc, p, true);
      return TRUE;
    }
    DrawClosedPath(dc, p, p, true);
    return TRUE;
  }
  if (dc->InPath) {
    // In the compatible mode the path runs through the outermost pixels, so that stroking it
    // inks what Rectangle itself inks, and stroking and filling it covers the same pixels.
    int inset = dc->State.GraphicsMode == GM_COMPATIBLE ? 1 : 0;
    QPainterPath p;
    p.addRect(QRectF(d.left, d.top, std::max(0, d.right - d.left - inset), std::max(0, d.bottom - d.top - inset)));
    RecordPath(dc, p, true);
    return TRUE;
  }
  TDrawScope s(dc, dc->State.Rop2);
  if (!s.P) return TRUE;
  TPenInfo pi = PenOf(*dc);
  QBrush br;
  bool hasBrush = QBrushOf(*dc, dc->State.Brush, br);
  if (pi.Null) {
    if (hasBrush) FillDeviceRect(s.P, QRect(d.left, d.top, d.right - d.left - 1, d.bottom - d.top - 1), br);
    return TRUE;
  }
  int w = pi.Width;
  QRect outer;
  if (pi.Style == PS_INSIDEFRAME || w == 1)
    outer = QRect(QPoint(d.left, d.top), QPoint(d.right - 1, d.bottom - 1));
  else
    outer = QRect(QPoint(d.left - (w - 1) / 2, d.top - (w - 1) / 2), QPoint(d.right - 1 + w / 2, d.bottom - 1 + w / 2));
  if (outer.width() <= 0 || outer.height() <= 0) return TRUE;
  QRect inner = outer.adjusted(w, w, -w, -w);
  if (hasBrush && inner.width() > 0 && inner.height() > 0) FillDeviceRect(s.P, inner, br);
  if (pi.Cosmetic() && Styled(pi.Style)) {
    QRect frame(outer.left(), outer.top(), outer.width() - 1, outer.height() - 1);
    // (A raster device gets the pattern's own rules.)
    auto ownRules = [&](const QColor& color, bool solid) {
      return StrokeDashedFrame(s.P, frame.left(), frame.top(), int64_t(frame.left()) + frame.width(),
                               int64_t(frame.top()) + frame.height(), pi, color, solid);
    };
    s.P->setBrush(Qt::NoBrush);
    if (dc->State.BkMode == OPAQUE) {
      s.P->setPen(MakeQPen(pi, ToQColor(dc->State.BkColor), false));
      if (!ownRules(ToQColor(dc->State.BkColor), true)) s.P->drawRect(frame);
    }
    s.P->setPen(MakeQPen(pi, pi.Color, true));
    if (!ownRules(pi.Color, false)) s.P->drawRect(frame);
    s.P->setPen(Qt::NoPen);
    return TRUE;
  }
  QBrush pb(pi.Color);
  if (outer.width() <= 2 * w || outer.height() <= 2 * w) {
    FillDeviceRect(s.P, outer, pb);
    return TRUE;
  }
  FillDeviceRect(s.P, QRect(outer.left(), outer.top(), outer.width(), w), pb);
  FillDeviceRect(s.P, QRect(outer.left(), outer.bottom() - w + 1, outer.width(), w), pb);
  FillDeviceRect(s.P, QRect(outer.left(), outer.top() + w, w, outer.height() - 2 * w), pb);
  FillDeviceRect(s.P, QRect(outer.right() - w + 1, outer.top() + w, w, outer.height() - 2 * w), pb);
  return TRUE;
}

BOOL RoundRect(HDC h, int l, int t, int r, int b, int ew, int eh) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return FALSE;
  dc->Backend->RecordShape(*dc, EMR_ROUNDRECT, RECT{l, t, r, b}, {l, t, r, b, ew, eh});
  QPainterPath lp;
  lp.addRoundedRect(QRectF(QPointF(l, t), QPointF(r - 1, b - 1)).normalized(), ew / 2.0, eh / 2.0);
  QPainterPath fill = MapPath(dc, lp);
  // The outline runs through pixel centres; without a pen the fill keeps to the pixels inside
  // it, one pixel smaller at the right and bottom, as for rectangles.
  QPainterPath p = fill.translated(0.5, 0.5);
  if (dc->InPath) {
    RecordPath(dc, p, true);
    return TRUE;
  }
  DrawClosedPath(dc, p, fill, true);
  return TRUE;
}

BOOL Ellipse(HDC h, int l, int t, int r, int b) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return FALSE;
  dc->Backend->RecordShape(*dc, EMR_ELLIPSE, RECT{l, t, r, b}, {l, t, r, b});
  RECT d;
  QPainterPath outline, fill;
  if (dc->MapRect(l, t, r, b, d)) {
    TPenInfo pi = PenOf(*dc);
    outline.addEllipse(OutlineBox(d, pi));
    // Without a pen the filled area is one pixel smaller, as for rectangles.
    fill.addEllipse(QRectF(d.left, d.top, d.right - d.left - 1, d.bottom - d.top - 1));
  } else {
    QPainterPath lp;
    lp.addEllipse(QRectF(QPointF(l, t), QPointF(r, b)).normalized());
    outline = fill = MapPath(dc, lp);
  }
  if (dc->InPath) {
    RecordPath(dc, outline, true);
    return TRUE;
  }
  DrawClosedPath(dc, outline, fill, true);
  return TRUE;
}

BOOL Arc(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcShape(h, l, t, r, b, xs, ys, xe, ye, TArcKind::Arc);
}
BOOL Pie(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcShape(h, l, t, r, b, xs, ys, xe, ye, TArcKind::Pie);
}
BOOL Chord(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcShape(h, l, t, r, b, xs, ys, xe, ye, TArcKind::Chord);
}

// ---- rectangles with a brush ----------------------------------------------------------------

namespace {
// The device region of a logical rectangle, for the fills that ignore the pen.
bool DeviceFillPath(TDC* dc, const RECT* r, QRect& rect, QPainterPath& path) {
  RECT d;
  if (dc->MapRect(r->left, r->top, r->right, r->bottom, d)) {
    rect = QRect(d.left, d.top, d.right - d.left, d.bottom - d.top);
    return true;
  }
  path = MapPath(dc, LogicalRectPath(r->left, r->top, r->right, r->bottom));
  return false;
}
}  // namespace

int FillRect(HDC h, const RECT* r, HBRUSH brush) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !r) return FALSE;
  QBrush br;
  if (!BrushFromArg(*dc, brush, br)) return FALSE;
  dc->Backend->RecordFill(*dc, *r, brush, PATCOPY);
  TDrawScope s(dc, R2_COPYPEN);
  if (!s.P) return TRUE;
  QRect rect;
  QPainterPath path;
  if (DeviceFillPath(dc, r, rect, path))
    FillDeviceRect(s.P, rect, br);
  else
    s.P->fillPath(path, br);
  return TRUE;
}

int FrameRect(HDC h, const RECT* r, HBRUSH brush) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !r) return FALSE;
  QBrush br;
  if (!BrushFromArg(*dc, brush, br)) return FALSE;
  RECT d;
  if (!dc->MapRect(r->left, r->top, r->right, r->bottom, d)) return FALSE;
  // Recorded as its four sides.
  for (const RECT& side : {RECT{r->left, r->top, r->right, Far(r->top, 1)}, RECT{r->left, Far(r->bottom, -1), r->right, r->bottom},
                           RECT{r->left, r->top, Far(r->left, 1), r->bottom}, RECT{Far(r->right, -1), r->top, r->right, r->bottom}})
    if (side.right > side.left && side.bottom > side.top) dc->Backend->RecordFill(*dc, side, brush, PATCOPY);
  TDrawScope s(dc, R2_COPYPEN);
  if (!s.P) return TRUE;
  int w = d.right - d.left, hh = d.bottom - d.top;
  if (w <= 0 || hh <= 0) return TRUE;
  FillDeviceRect(s.P, QRect(d.left, d.top, w, 1), br);
  FillDeviceRect(s.P, QRect(d.left, d.bottom - 1, w, 1), br);
  FillDeviceRect(s.P, QRect(d.left, d.top, 1, hh), br);
  FillDeviceRect(s.P, QRect(d.right - 1, d.top, 1, hh), br);
  return TRUE;
}

BOOL InvertRect(HDC h, const RECT* r) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !r) return FALSE;
  dc->Backend->RecordFill(*dc, *r, nullptr, DSTINVERT);
  TDrawScope s(dc, R2_NOT);
  if (!s.P) return TRUE;
  if (!dc->Backend->SupportsRasterOps()) return TRUE;
  QRect rect;
  QPainterPath path;
  if (DeviceFillPath(dc, r, rect, path))
    FillDeviceRect(s.P, rect, QBrush(Qt::black));
  else
    s.P->fillPath(path, QBrush(Qt::black));
  return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT* r) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !r) return FALSE;
  RECT d;
  if (!dc->MapRect(r->left, r->top, r->right, r->bottom, d)) return FALSE;
  if (d.right - d.left <= 0 || d.bottom - d.top <= 0) return TRUE;
  QImage* img = dc->Backend ? dc->Backend->Image() : nullptr;
  if (dc->Backend && dc->Backend->SupportsRasterOps() && img) {
    DCPreparePainter(dc);  // makes sure the image exists
    img = dc->Backend->Image();
    if (!img) return TRUE;
    dc->Backend->Flush();
    // Every other pixel of the one-pixel frame is inverted, so that a second call restores the
    // image exactly.
    auto invert = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= img->width() || y >= img->height()) return;
      if (((x + y) & 1) != 0) return;
      if (dc->State.HasClip && !dc->State.Clip.Contains(x, y)) return;
      QRgb px = img->pixel(x, y);
      img->setPixel(x, y, (px & 0xFF000000u) | (~px & 0x00FFFFFFu));
    };
    // Only the part of the frame on the image is walked (a frame from outside data may span
    // billions of pixels).
    for (int x = std::max<LONG>(d.left, 0), xe = std::min<LONG>(d.right, img->width()); x < xe; ++x) {
      invert(x, d.top);
      if (d.bottom - 1 != d.top) invert(x, d.bottom - 1);
    }
    for (int y = std::max<LONG>(d.top + 1, 0), ye = std::min<LONG>(d.bottom - 1, img->height()); y < ye; ++y) {
      invert(d.left, y);
      if (d.right - 1 != d.left) invert(d.right - 1, y);
    }
    return TRUE;
  }
  // Paper has no inversion: a dotted frame stands for it.
  TDrawScope s(dc, R2_COPYPEN);
  if (!s.P) return TRUE;
  QPen pen(Qt::black);
  pen.setCosmetic(true);
  pen.setDashPattern({1, 1});
  s.P->setPen(pen);
  s.P->setBrush(Qt::NoBrush);
  s.P->drawRect(QRect(d.left, d.top, d.right - d.left - 1, d.bottom - d.top - 1));
  s.P->setPen(Qt::NoPen);
  return TRUE;
}

namespace {
// The rectangles of a region in logical coordinates, filled with a brush (recorded as the given
// brush handle, nullptr for the selected one) or, with DSTINVERT, inverted.
BOOL FillRegionRects(TDC* dc, const TRegionData& rgn, const QBrush& br, HBRUSH recorded, DWORD rop) {
  const std::vector<TRegionRect> rects = rgn.Rects();
  for (const auto& rr : rects) dc->Backend->RecordFill(*dc, RECT{rr.Left, rr.Top, rr.Right, rr.Bottom}, recorded, rop);
  const bool invert = rop == DSTINVERT;
  TDrawScope s(dc, invert ? R2_NOT : R2_COPYPEN);
  if (!s.P || (invert && !dc->Backend->SupportsRasterOps())) return TRUE;
  const QBrush& ink = invert ? QBrush(Qt::black) : br;
  for (const auto& rr : rects) {
    RECT lr{rr.Left, rr.Top, rr.Right, rr.Bottom};
    QRect rect;
    QPainterPath path;
    if (DeviceFillPath(dc, &lr, rect, path))
      FillDeviceRect(s.P, rect, ink);
    else
      s.P->fillPath(path, ink);
  }
  return TRUE;
}
}  // namespace

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH brush) {
  TDC* dc = DCFromHandle(h);
  TGdiRegion* rg = RegionFromHandle(rgn);
  if (!dc || !rg) return FALSE;
  QBrush br;
  if (!BrushFromArg(*dc, brush, br)) return FALSE;
  return FillRegionRects(dc, rg->Data, br, brush, PATCOPY);
}

BOOL PaintRgn(HDC h, HRGN rgn) {
  TDC* dc = DCFromHandle(h);
  TGdiRegion* rg = RegionFromHandle(rgn);
  if (!dc || !rg) return FALSE;
  QBrush br;
  if (!QBrushOf(*dc, dc->State.Brush, br)) return TRUE;  // a null brush paints nothing
  return FillRegionRects(dc, rg->Data, br, nullptr, PATCOPY);
}

BOOL InvertRgn(HDC h, HRGN rgn) {
  TDC* dc = DCFromHandle(h);
  TGdiRegion* rg = RegionFromHandle(rgn);
  if (!dc || !rg) return FALSE;
  return FillRegionRects(dc, rg->Data, QBrush(), nullptr, DSTINVERT);
}

// The border is what the region loses when it is moved by w and by h each way and only the part
// common to all four moves is kept.
BOOL FrameRgn(HDC h, HRGN rgn, HBRUSH brush, int w, int hh) {
  TDC* dc = DCFromHandle(h);
  TGdiRegion* rg = RegionFromHandle(rgn);
  if (!dc || !rg) return FALSE;
  QBrush br;
  if (!BrushFromArg(*dc, brush, br)) return FALSE;
  const int32_t limit = TRegionData::Limit;
  const int32_t dx = std::clamp(w, -limit, limit), dy = std::clamp(hh, -limit, limit);
  TRegionData inner = rg->Data;
  for (auto [x, y] : {std::pair{-dx, 0}, std::pair{dx, 0}, std::pair{0, -dy}, std::pair{0, dy}}) {
    TRegionData moved = rg->Data;
    moved.Offset(x, y);
    inner = TRegionData::Combine(inner, moved, TRegionOp::And);
  }
  return FillRegionRects(dc, TRegionData::Combine(rg->Data, inner, TRegionOp::Diff), br, brush, PATCOPY);
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return CLR_INVALID;
  dc->Backend->RecordShape(*dc, EMR_SETPIXELV, RECT{x, y, Far(x, 1), Far(y, 1)}, {x, y, int32_t(c)});
  TDrawScope s(dc, R2_COPYPEN);
  if (!s.P) return CLR_INVALID;
  QPointF p = DevicePoint(dc, x, y);
  s.P->fillRect(QRect(int(p.x()), int(p.y()), 1, 1), ToQColor(c));
  return c & 0xFFFFFF;
}

COLORREF GetPixel(HDC h, int x, int y) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !dc->Backend) return CLR_INVALID;
  QImage* img = dc->Backend->Image();
  if (!img) return CLR_INVALID;
  POINT p = dc->MapPointRound(x, y);
  if (p.x < 0 || p.y < 0 || p.x >= img->width() || p.y >= img->height()) return CLR_INVALID;
  if (dc->State.HasClip && !dc->State.Clip.Contains(p.x, p.y)) return CLR_INVALID;
  QRgb px = img->pixel(p.x, p.y);
  return RGB(qRed(px), qGreen(px), qBlue(px));
}

BOOL PatBlt(HDC h, int x, int y, int w, int hh, DWORD rop) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return FALSE;
  int rop2;
  switch (rop) {
    case PATCOPY: rop2 = R2_COPYPEN; break;
    case PATINVERT: rop2 = R2_XORPEN; break;
    case DSTINVERT: rop2 = R2_NOT; break;
    case BLACKNESS: rop2 = R2_BLACK; break;
    case WHITENESS: rop2 = R2_WHITE; break;
    default: return FALSE;
  }
  RECT lr{x, y, Far(x, w), Far(y, hh)};
  dc->Backend->RecordFill(*dc, lr, nullptr, rop);
  TDrawScope s(dc, rop2);
  if (!s.P) return TRUE;
  // Inverting needs the pixels underneath; paper has none to invert (as InvertRect).
  if (rop == DSTINVERT && !dc->Backend->SupportsRasterOps()) return TRUE;
  QBrush br(Qt::black);
  if (rop == PATCOPY || rop == PATINVERT) {
    if (!QBrushOf(*dc, dc->State.Brush, br)) return TRUE;
  } else if (rop == WHITENESS && !dc->Backend->SupportsRasterOps()) {
    br = QBrush(Qt::white);
  }
  QRect rect;
  QPainterPath path;
  const bool isRect = DeviceFillPath(dc, &lr, rect, path);
  const QImage* target = dc->Backend->Image();
  if (isRect && target && target->format() == QImage::Format_ARGB32_Premultiplied &&
      dc->Backend->SupportsRasterOps()) {
    // On a 32-bit surface the operation works on whole pixel values, as GDI's does: the
    // pattern's fourth byte is zero, and inverting turns the fourth byte too.
    const QRect area = rect.normalized().intersected(QRect(QPoint(0, 0), target->size()));
    if (!area.isEmpty()) RopPixels(dc, s.P, area, nullptr, static_cast<uint8_t>(rop >> 16));
  } else if (isRect) {
    FillDeviceRect(s.P, rect.normalized(), br);
  } else {
    s.P->fillPath(path, br);
  }
  return TRUE;
}

// ---- paths ----------------------------------------------------------------------------------

BOOL BeginPath(HDC h) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return FALSE;
  dc->Backend->RecordState(*dc, EMR_BEGINPATH, {});
  dc->Path.clear();
  dc->InPath = true;
  dc->PathReady = false;
  dc->FigureOpen = false;
  return TRUE;
}

BOOL EndPath(HDC h) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !dc->InPath) return FALSE;
  dc->Backend->RecordState(*dc, EMR_ENDPATH, {});
  dc->InPath = false;
  dc->PathReady = true;
  return TRUE;
}

BOOL AbortPath(HDC h) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return FALSE;
  dc->Backend->RecordState(*dc, EMR_ABORTPATH, {});
  dc->Path.clear();
  dc->InPath = dc->PathReady = dc->FigureOpen = false;
  return TRUE;
}

BOOL CloseFigure(HDC h) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !dc->InPath) return FALSE;
  dc->Backend->RecordState(*dc, EMR_CLOSEFIGURE, {});
  if (!dc->Path.empty()) dc->Path.back().Closed = true;
  dc->FigureOpen = false;
  return TRUE;
}

namespace {
BOOL UsePath(HDC h, bool stroke, bool fill) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !dc->PathReady) return FALSE;
  dc->Backend->RecordState(*dc, stroke && fill ? EMR_STROKEANDFILLPATH : fill ? EMR_FILLPATH : EMR_STROKEPATH, {});
  QPainterPath path = PathFromFigures(dc->Path, fill, dc->State.PolyFillMode);
  dc->Path.clear();
  dc->PathReady = false;
  TDrawScope s(dc, dc->State.Rop2);
  if (!s.P) return TRUE;
  QBrush br;
  if (fill && QBrushOf(*dc, dc->State.Brush, br)) {
    s.P->setPen(Qt::NoPen);
    s.P->fillPath(path, br);
  }
  TPenInfo pi = PenOf(*dc);
  if (stroke && !pi.Null) {
    s.P->setBrush(Qt::NoBrush);
    s.P->setPen(MakeQPen(pi, pi.Color, true));
    s.P->drawPath(path);
    s.P->setPen(Qt::NoPen);
  }
  return TRUE;
}

TRegionData PathRegion(TDC* dc) {
  std::vector<std::vector<TRegionPointF>> contours;
  for (const auto& f : dc->Path) contours.push_back(f.Points);
  return TRegionData::FromPolygons(contours, dc->State.PolyFillMode == WINDING);
}
}  // namespace

BOOL StrokePath(HDC h) { return UsePath(h, true, false); }
BOOL FillPath(HDC h) { return UsePath(h, false, true); }
BOOL StrokeAndFillPath(HDC h) { return UsePath(h, true, true); }

// An empty path gives no region (and is used up all the same).
HRGN PathToRegion(HDC h) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !dc->PathReady) return nullptr;
  bool empty = dc->Path.empty();
  HRGN rgn = empty ? nullptr : CreateRectRgn(0, 0, 0, 0);
  if (rgn) RegionFromHandle(rgn)->Data = PathRegion(dc);
  dc->Path.clear();
  dc->PathReady = false;
  return rgn;
}

BOOL SelectClipPath(HDC h, int mode) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !dc->PathReady || mode < RGN_AND || mode > RGN_COPY) return FALSE;
  if (dc->Path.empty()) {  // the clip stays as it was; the path is used up
    dc->PathReady = false;
    return FALSE;
  }
  dc->Backend->RecordState(*dc, EMR_SELECTCLIPPATH, {mode});
  const TRegionData rgn = PathRegion(dc);
  dc->Path.clear();
  dc->PathReady = false;
  return DCSelectClip(dc, &rgn, mode) != ERROR;
}

// ---- blits ----------------------------------------------------------------------------------

namespace {

// The pixels of a 32-bit image as a view of the same memory, read in Format. Not a copy of the
// image: that copies every pixel while a painter holds it, as it holds a paint buffer.
QImage PixelsView(const QImage& img, QImage::Format Format) {
  return QImage(img.constBits(), img.width(), img.height(), img.bytesPerLine(), Format);
}

// The source pixels as GDI reads them for a plain copy: the alpha byte of 32-bit bitmaps is
// ignored (a view, not a copy).
QImage OpaqueView(const QImage& img) {
  if (img.format() == QImage::Format_ARGB32_Premultiplied || img.format() == QImage::Format_ARGB32 ||
      img.format() == QImage::Format_RGB32)
    return PixelsView(img, QImage::Format_RGB32);
  return img;
}

bool BlitRop(DWORD rop, QPainter::CompositionMode& mode) {
  switch (rop) {
    case SRCCOPY: mode = QPainter::CompositionMode_Source; return true;
    case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; return true;
    case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; return true;
    case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; return true;
    case SRCERASE: mode = QPainter::RasterOp_SourceAndNotDestination; return true;
    case NOTSRCCOPY: mode = QPainter::RasterOp_NotSource; return true;
    case NOTSRCERASE: mode = QPainter::RasterOp_NotSourceAndNotDestination; return true;
    case MERGEPAINT: mode = QPainter::RasterOp_NotSourceOrDestination; return true;
    default: return false;
  }
}

// Source and destination rectangles in device pixels; a negative size mirrors.
struct TBlitRects {
  QRect Dst, Src;
  bool MirrorX = false, MirrorY = false;        // the source turns over on its way
  bool DstMirrorX = false, DstMirrorY = false;  // ... because the destination runs backwards
};

// One logical axis of a blit: a negative extent covers x + w + 1 to x, as GDI does, and mirrors.
// (A mapping that turns the axis mirrors too, and keeps the area between the mapped corners.)
void BlitAxis(int origin, int size, int& from, int& to, bool& reversed) {
  reversed = size < 0;
  from = reversed ? Far(origin, size + 1) : origin;
  to = reversed ? Far(origin, 1) : Far(origin, size);
}

bool BlitRects(TDC* dst, int x, int y, int w, int h, TDC* src, int sx, int sy, int sw, int sh, TBlitRects& out) {
  int x0, x1, y0, y1, sx0, sx1, sy0, sy1;
  bool rx, ry, rsx, rsy;
  BlitAxis(x, w, x0, x1, rx);
  BlitAxis(y, h, y0, y1, ry);
  BlitAxis(sx, sw, sx0, sx1, rsx);
  BlitAxis(sy, sh, sy0, sy1, rsy);
  RECT d, s;
  if (!dst->MapRect(x0, y0, x1, y1, d) || !src->MapRect(sx0, sy0, sx1, sy1, s)) return false;
  POINT d0 = dst->MapPointRound(x0, y0), d1 = dst->MapPointRound(x1, y1);
  POINT s0 = src->MapPointRound(sx0, sy0), s1 = src->MapPointRound(sx1, sy1);
  out.DstMirrorX = rx != (d1.x < d0.x);
  out.DstMirrorY = ry != (d1.y < d0.y);
  out.MirrorX = out.DstMirrorX != (rsx != (s1.x < s0.x));
  out.MirrorY = out.DstMirrorY != (rsy != (s1.y < s0.y));
  out.Dst = QRect(d.left, d.top, d.right - d.left, d.bottom - d.top);
  out.Src = QRect(s.left, s.top, s.right - s.left, s.bottom - s.top);
  return out.Dst.width() > 0 && out.Dst.height() > 0 && out.Src.width() > 0 && out.Src.height() > 0;
}

// Keeps only the part of the destination that lies on the target, and the matching part of the
// source, so that no copy is ever larger than the target itself. False when nothing is left.
bool ClipBlit(TBlitRects& r, const QSize& target) {
  QRect d = r.Dst.intersected(QRect(QPoint(0, 0), target));
  if (d.isEmpty()) return false;
  if (d == r.Dst) return true;
  double kx = double(r.Src.width()) / r.Dst.width(), ky = double(r.Src.height()) / r.Dst.height();
  double l = r.MirrorX ? r.Dst.right() + 1 - (d.right() + 1) : d.left() - r.Dst.left();
  double t = r.MirrorY ? r.Dst.bottom() + 1 - (d.bottom() + 1) : d.top() - r.Dst.top();
  double sl = r.Src.left() + l * kx, st = r.Src.top() + t * ky;
  int x0 = int(std::floor(sl)), y0 = int(std::floor(st));
  int x1 = int(std::ceil(sl + d.width() * kx)), y1 = int(std::ceil(st + d.height() * ky));
  r.Src = QRect(QPoint(x0, y0), QPoint(std::max(x0, x1 - 1), std::max(y0, y1 - 1)));
  r.Dst = d;
  return true;
}

// Nearest-pixel scaling as GDI steps through the source: destination pixel i takes source pixel
// i * source size / destination size, the first of the pixels that fall together (so that a
// one-pixel destination shows the source's first pixel, not its middle one). 32-bit pixels are
// copied whole.
QImage ScaleNearest(const QImage& src, const QSize& size) {
  QImage in = src.depth() == 32 ? src : src.convertToFormat(QImage::Format_RGB32);
  QImage out(size, in.format());
  const int sw = in.width(), sh = in.height(), dw = size.width(), dh = size.height();
  std::vector<int> xs(static_cast<size_t>(dw));
  for (int dx = 0; dx < dw; ++dx) xs[dx] = std::min(sw - 1, int(int64_t(dx) * sw / dw));
  for (int dy = 0; dy < dh; ++dy) {
    int sy = std::min(sh - 1, int(int64_t(dy) * sh / dh));
    const auto* srcLine = reinterpret_cast<const uint32_t*>(in.constScanLine(sy));
    auto* line = reinterpret_cast<uint32_t*>(out.scanLine(dy));
    for (int dx = 0; dx < dw; ++dx) line[dx] = srcLine[xs[dx]];
  }
  return out;
}

// The source cut to a clipped blit (ClipBlit), mirrored and scaled: smoothly in the halftone
// mode, else to the nearest pixel.
QImage PrepareSource(const QImage& srcImg, const TBlitRects& r, int stretchMode) {
  QImage part = srcImg.copy(r.Src);
  if (r.MirrorX || r.MirrorY) part = part.mirrored(r.MirrorX, r.MirrorY);
  if (part.size() == r.Dst.size()) return part;
  if (stretchMode == HALFTONE) return part.scaled(r.Dst.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return ScaleNearest(part, r.Dst.size());
}

// The source pixels that visible destination pixels take along one axis, [From, To) each, worked
// out over the whole blit so that cutting it to the target never changes which source pixels
// meet where. Both sides are stepped from their own start (the far end of a side that runs
// backwards): the d-th destination pixel takes the source pixel d * source size / destination
// size and, when merging, the pixels after it up to the next destination pixel's.
struct TAxisSpans {
  std::vector<int> From, To;
};
TAxisSpans AxisSpans(int dstStart, int dstLen, bool dstMirror, int srcStart, int srcLen, bool srcMirror, int visStart,
                     int visLen, bool merge) {
  TAxisSpans a;
  a.From.resize(static_cast<size_t>(visLen));
  a.To.resize(static_cast<size_t>(visLen));
  for (int v = 0; v < visLen; ++v) {
    int64_t d = int64_t(visStart) - dstStart + v;
    if (dstMirror) d = dstLen - 1 - d;
    int lo = int(d * srcLen / dstLen), hi = lo + 1;
    if (merge) hi = std::max(hi, int((d + 1) * srcLen / dstLen));
    if (srcMirror) std::tie(lo, hi) = std::pair(srcLen - hi, srcLen - lo);
    a.From[v] = srcStart + lo;
    a.To[v] = srcStart + hi;
  }
  return a;
}

// The source as the visible part vis of the destination shows it. Shrinking in the
// black-on-white (white-on-black) mode merges the pixels that fall together by AND (OR) of
// their whole values, so that thin black (white) lines survive; other modes take the nearest
// pixel. 32-bit pixels travel as they are, the fourth byte with the colour and never as alpha.
// Source pixels outside the source read as zero.
QImage MapSource(const QImage& srcImg, const TBlitRects& r, const QRect& vis, int stretchMode) {
  const QImage in = srcImg.depth() == 32 ? srcImg : srcImg.convertToFormat(QImage::Format_RGB32);
  const bool shrinks = r.Dst.width() < r.Src.width() || r.Dst.height() < r.Src.height();
  const bool merge = shrinks && (stretchMode == BLACKONWHITE || stretchMode == WHITEONBLACK);
  const bool andMode = stretchMode == BLACKONWHITE;
  const TAxisSpans xs = AxisSpans(r.Dst.left(), r.Dst.width(), r.DstMirrorX, r.Src.left(), r.Src.width(),
                                  r.MirrorX != r.DstMirrorX, vis.left(), vis.width(), merge);
  const TAxisSpans ys = AxisSpans(r.Dst.top(), r.Dst.height(), r.DstMirrorY, r.Src.top(), r.Src.height(),
                                  r.MirrorY != r.DstMirrorY, vis.top(), vis.height(), merge);
  QImage out(vis.size(), in.format());
  const int sw = in.width(), sh = in.height();
  auto at = [&](int x, int y) -> uint32_t {
    if (x < 0 || y < 0 || x >= sw || y >= sh) return 0;
    return reinterpret_cast<const uint32_t*>(in.constScanLine(y))[x];
  };
  for (int vy = 0; vy < vis.height(); ++vy) {
    auto* line = reinterpret_cast<uint32_t*>(out.scanLine(vy));
    for (int vx = 0; vx < vis.width(); ++vx) {
      if (!merge) {
        line[vx] = at(xs.From[vx], ys.From[vy]);
        continue;
      }
      uint32_t acc = andMode ? 0xFFFFFFFFu : 0u;
      for (int y = ys.From[vy]; y < ys.To[vy]; ++y)
        for (int x = xs.From[vx]; x < xs.To[vx]; ++x) acc = andMode ? (acc & at(x, y)) : (acc | at(x, y));
      line[vx] = acc;
    }
  }
  return out;
}

// GDI's ternary raster operation on whole 32-bit pixels: bit k of the operation's index byte is
// the result for pattern bit P, source bit S and destination bit D with k = 4P + 2S + D.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int k = 0; k < 8; ++k)
    if ((code >> k) & 1) r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
  return r;
}

// The pattern pixels of the context's brush over a device rectangle, as GDI lays them into a
// 32-bit surface (colour bytes, alpha byte zero); black for a null brush.
QImage PatternPixels(const TDC& dc, const QRect& area) {
  QImage img(area.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(0xFF000000u);
  QBrush br;
  if (QBrushOf(dc, dc.State.Brush, br)) {
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.translate(-area.left(), -area.top());
    p.fillRect(area, br);
  }
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) line[x] &= 0x00FFFFFFu;
  }
  return img;
}

// Any raster operation: the result is computed pixel by pixel from the pattern, the source (none
// for the pattern operations) and what the target holds, on whole 32-bit values, and copied in
// through the clip. On a 32-bit target the fourth byte takes part like the others (the pattern's
// is zero); elsewhere it means nothing. A target that keeps no pixels (a page) counts as white.
void RopPixels(TDC* dst, QPainter* p, const QRect& area, const QImage* source, uint8_t code) {
  QImage* target = dst->Backend->Image();
  bool keepAlpha = target && target->format() == QImage::Format_ARGB32_Premultiplied;
  QImage src;
  if (source) src = source->depth() == 32 ? *source : source->convertToFormat(QImage::Format_RGB32);
  QImage pat = PatternPixels(*dst, area);
  // What lies under the destination rectangle (which lies on the target) as 32-bit pixels.
  QImage under;
  if (target && dst->Backend->SupportsRasterOps()) {
    under = target->copy(area);
    if (under.depth() != 32) under = under.convertToFormat(QImage::Format_RGB32);
  }
  if (under.size() != area.size()) {
    under = QImage(area.size(), QImage::Format_RGB32);
    under.fill(0xFFFFFFFFu);
  }
  QImage out(area.size(), keepAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    const auto* sl = source ? reinterpret_cast<const uint32_t*>(src.constScanLine(y)) : nullptr;
    const auto* pl = reinterpret_cast<const uint32_t*>(pat.constScanLine(y));
    const auto* dl = reinterpret_cast<const uint32_t*>(under.constScanLine(y));
    auto* ol = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      uint32_t v = Rop3(code, pl[x], sl ? sl[x] : 0, dl[x]);
      ol[x] = keepAlpha ? v : (v | 0xFF000000u);
    }
  }
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->drawImage(area.topLeft(), out);
}

// A blit as a recording hears it: the source in its own device pixels.
void RecordBlend(TDC* dst, TDC* src, DWORD type, int x, int y, int w, int h, int sx, int sy, int sw, int sh, DWORD rop,
                 const QImage* srcImg) {
  TBitmapCall call;
  call.Type = type;
  call.X = x, call.Y = y, call.W = w, call.H = h;
  const POINT s0 = src->MapPointRound(sx, sy), s1 = src->MapPointRound(Far(sx, sw), Far(sy, sh));
  call.SrcX = s0.x, call.SrcY = s0.y, call.SrcW = s1.x - s0.x, call.SrcH = s1.y - s0.y;
  call.Rop = rop;
  call.Source = srcImg;
  dst->Backend->RecordBitmap(*dst, call);
}

}  // namespace

BOOL StretchBlt(HDC hd, int x, int y, int w, int h, HDC hs, int sx, int sy, int sw, int sh, DWORD rop) {
  TDC* dst = DCFromHandle(hd);
  if (!dst) return FALSE;
  if (rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS)
    return PatBlt(hd, x, y, w, h, rop);
  // Operations without a Qt mode of their own (those with the pattern, among others) are
  // computed pixel by pixel.
  QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
  bool qtMode = BlitRop(rop, mode);
  TDC* src = DCFromHandle(hs);
  if (!src || !src->Backend) return FALSE;
  if (src->Backend) src->Backend->Painter();  // the screen allocates its surface on demand
  QImage* srcImg = src->Backend->Image();
  if (!srcImg || srcImg->isNull()) return FALSE;
  RecordBlend(dst, src, EMR_BITBLT, x, y, w, h, sx, sy, sw, sh, rop, srcImg);
  bool rasterOps = dst->Backend && dst->Backend->SupportsRasterOps();
  RECT dr;
  if (w != 0 && h != 0 && !dst->MapRect(x, y, Far(x, w), Far(y, h), dr)) {
    // A rotated or sheared target: the picture goes through the transform (exact for quarter
    // turns with whole-pixel offsets).
    RECT s;
    if (!src->MapRect(sx, sy, Far(sx, sw), Far(sy, sh), s)) return FALSE;
    QPainter* p = DCPreparePainter(dst);
    if (!p) return TRUE;
    p->setCompositionMode(rasterOps ? mode : QPainter::CompositionMode_SourceOver);
    p->setTransform(ToQTransform(dst->LogicalToDevice()));
    // A picture turned onto its own image is read from a copy.
    QImage view = OpaqueView(*srcImg);
    if (srcImg == dst->Backend->Image()) view = view.copy();
    p->drawImage(QRectF(x, y, w, h), view, QRectF(s.left, s.top, s.right - s.left, s.bottom - s.top));
    p->resetTransform();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return TRUE;
  }
  TBlitRects r;
  if (!BlitRects(dst, x, y, w, h, src, sx, sy, sw, sh, r)) return w == 0 || h == 0;
  QPainter* p = DCPreparePainter(dst);
  if (!p) return dst->Backend && (dst->Backend->Kind() == TDCKind::Measure || dst->Backend->Kind() == TDCKind::Metafile);
  const QRect vis = r.Dst.intersected(QRect(0, 0, dst->Backend->Width(), dst->Backend->Height()));
  if (vis.isEmpty()) return TRUE;
  // Between 32-bit surfaces every byte of a pixel travels, the alpha byte too (per-pixel alpha
  // survives a copy); elsewhere the source's alpha byte means nothing.
  QImage* target = dst->Backend->Image();
  bool whole = srcImg->format() == QImage::Format_ARGB32_Premultiplied && target &&
               target->format() == QImage::Format_ARGB32_Premultiplied;
  QImage view = whole ? PixelsView(*srcImg, srcImg->format()) : OpaqueView(*srcImg);
  bool same = srcImg == target;
  bool direct = !same && !r.MirrorX && !r.MirrorY && r.Src.size() == r.Dst.size() &&
                QRect(QPoint(0, 0), view.size()).contains(r.Src);
  // The source pixels of the visible part: a plain rectangle of the source, or mapped over the
  // whole blit (smoothing works on the cut part).
  const QRect srcPart(r.Src.topLeft() + (vis.topLeft() - r.Dst.topLeft()), vis.size());
  QImage mapped;
  if (!direct) {
    TBlitRects cut = r;
    if (dst->State.StretchMode == HALFTONE && ClipBlit(cut, QSize(dst->Backend->Width(), dst->Backend->Height())))
      mapped = PrepareSource(view, cut, HALFTONE);
    else
      mapped = MapSource(view, r, vis, dst->State.StretchMode);
  }
  if (rop == SRCCOPY || (qtMode && !rasterOps)) {
    p->setCompositionMode(rasterOps || whole ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
    if (direct && dst->State.HasClip && !dst->State.Clip.IsRect()) {
      // Through a clip of several rectangles the painter takes a slow path pixel by pixel;
      // each rectangle copied on its own is a plain copy of rows.
      p->save();
      for (const auto& b : dst->State.Clip.Bands())
        for (const auto& sp : b.Spans) {
          const QRect part = vis.intersected(QRect(sp.Left, b.Top, sp.Right - sp.Left, b.Bottom - b.Top));
          if (part.isEmpty()) continue;
          p->setClipRect(part);
          p->drawImage(part.topLeft(), view, QRect(srcPart.topLeft() + (part.topLeft() - vis.topLeft()), part.size()));
        }
      p->restore();
    } else if (direct) {
      p->drawImage(vis.topLeft(), view, srcPart);
    } else
      p->drawImage(vis.topLeft(), mapped);
  } else {
    const QImage part = direct ? view.copy(srcPart) : mapped;
    RopPixels(dst, p, vis, &part, static_cast<uint8_t>(rop >> 16));
  }
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  return TRUE;
}

BOOL BitBlt(HDC hd, int x, int y, int w, int h, HDC hs, int sx, int sy, DWORD rop) {
  return StretchBlt(hd, x, y, w, h, hs, sx, sy, w, h, rop);
}

BOOL AlphaBlend(HDC hd, int x, int y, int w, int h, HDC hs, int sx, int sy, int sw, int sh, BLENDFUNCTION bf) {
  TDC* dst = DCFromHandle(hd);
  TDC* src = DCFromHandle(hs);
  if (!dst || !src || !src->Backend || bf.BlendOp != AC_SRC_OVER) return FALSE;
  if (w < 0 || h < 0 || sw < 0 || sh < 0) return FALSE;
  src->Backend->Painter();
  QImage* srcImg = src->Backend->Image();
  if (!srcImg || srcImg->isNull()) return FALSE;
  RecordBlend(dst, src, EMR_ALPHABLEND, x, y, w, h, sx, sy, sw, sh,
              DWORD(bf.BlendOp) | DWORD(bf.BlendFlags) << 8 | DWORD(bf.SourceConstantAlpha) << 16 | DWORD(bf.AlphaFormat) << 24,
              srcImg);
  TBlitRects r;
  if (!BlitRects(dst, x, y, w, h, src, sx, sy, sw, sh, r)) return w == 0 || h == 0 || sw == 0 || sh == 0;
  // The source rectangle must lie inside the source surface.
  if (!QRect(QPoint(0, 0), srcImg->size()).contains(r.Src)) return FALSE;
  QPainter* p = DCPreparePainter(dst);
  if (!p) return TRUE;
  if (!ClipBlit(r, QSize(dst->Backend->Width(), dst->Backend->Height()))) return TRUE;
  // With per-pixel alpha the source holds premultiplied 32-bit pixels; otherwise its alpha byte
  // means nothing.
  QImage view = (bf.AlphaFormat & AC_SRC_ALPHA) && srcImg->format() == QImage::Format_ARGB32_Premultiplied
                    ? *srcImg
                    : OpaqueView(*srcImg);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setOpacity(bf.SourceConstantAlpha / 255.0);
  p->drawImage(r.Dst.topLeft(), PrepareSource(view, r, COLORONCOLOR));
  p->setOpacity(1.0);
  return TRUE;
}

BOOL TransparentBlt(HDC hd, int x, int y, int w, int h, HDC hs, int sx, int sy, int sw, int sh, UINT transparent) {
  TDC* dst = DCFromHandle(hd);
  TDC* src = DCFromHandle(hs);
  if (!dst || !src || !src->Backend || w < 0 || h < 0 || sw < 0 || sh < 0) return FALSE;
  src->Backend->Painter();
  QImage* srcImg = src->Backend->Image();
  if (!srcImg || srcImg->isNull()) return FALSE;
  RecordBlend(dst, src, EMR_TRANSPARENTBLT, x, y, w, h, sx, sy, sw, sh, transparent & 0xFFFFFF, srcImg);
  TBlitRects r;
  if (!BlitRects(dst, x, y, w, h, src, sx, sy, sw, sh, r)) return w == 0 || h == 0;
  QPainter* p = DCPreparePainter(dst);
  if (!p) return TRUE;
  if (!ClipBlit(r, QSize(dst->Backend->Width(), dst->Backend->Height()))) return TRUE;
  QImage part = OpaqueView(*srcImg).copy(r.Src).convertToFormat(QImage::Format_ARGB32);
  QRgb key = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent)) & 0x00FFFFFF;
  for (int yy = 0; yy < part.height(); ++yy) {
    auto* line = reinterpret_cast<QRgb*>(part.scanLine(yy));
    for (int xx = 0; xx < part.width(); ++xx)
      if ((line[xx] & 0x00FFFFFF) == key) line[xx] = 0;
  }
  if (r.MirrorX || r.MirrorY) part = part.mirrored(r.MirrorX, r.MirrorY);
  if (part.size() != r.Dst.size()) part = part.scaled(r.Dst.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawImage(r.Dst.topLeft(), part);
  return TRUE;
}

// ---- gradients ------------------------------------------------------------------------------

namespace {

// A corner of a shaded shape: its device position and its colour's red, green and blue.
struct TShadeVertex {
  double X = 0, Y = 0;
  double C[3] = {0, 0, 0};
};

TShadeVertex ShadeVertex(TDC* dc, const TRIVERTEX& v) {
  TShadeVertex s;
  dc->MapPoint(v.x, v.y, s.X, s.Y);
  s.C[0] = v.Red >> 8;
  s.C[1] = v.Green >> 8;
  s.C[2] = v.Blue >> 8;
  return s;
}

QRgb Mix(const double* a, const double* b, double t) {
  auto ch = [&](int k) { return int(std::clamp(std::round(a[k] + (b[k] - a[k]) * t), 0.0, 255.0)); };
  return qRgb(ch(0), ch(1), ch(2));
}

// The pixels of [l, r) x [t, b) on the surface, shaded along x (or y) from colour c0 at the low
// edge to c1 at the high one: the first pixel has c0 exactly.
void ShadeRect(QPainter* p, const QRect& surface, const RECT& d, const double* c0, const double* c1, bool vertical) {
  const QRect area = QRect(QPoint(d.left, d.top), QPoint(d.right - 1, d.bottom - 1)).intersected(surface);
  if (area.isEmpty()) return;
  QImage img(area.size(), QImage::Format_RGB32);
  const double span = vertical ? double(d.bottom) - d.top : double(d.right) - d.left;
  for (int y = 0; y < area.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < area.width(); ++x) {
      const double pos = vertical ? double(area.top() + y) - d.top : double(area.left() + x) - d.left;
      row[x] = Mix(c0, c1, span > 0 ? pos / span : 0);
    }
  }
  p->drawImage(area.topLeft(), img);
}

// The pixels of the surface whose centres lie in the triangle, each of the colour its corners
// give it by their weights there.
void ShadeTriangle(QPainter* p, const QRect& surface, const TShadeVertex& a, const TShadeVertex& b,
                   const TShadeVertex& c) {
  const double det = (b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y);
  if (det == 0 || !std::isfinite(det)) return;
  auto lo = [](double u, double v, double w) { return std::floor(std::min({u, v, w})); };
  auto hi = [](double u, double v, double w) { return std::ceil(std::max({u, v, w})); };
  const double l = std::max(lo(a.X, b.X, c.X), double(surface.left()));
  const double t = std::max(lo(a.Y, b.Y, c.Y), double(surface.top()));
  const double r = std::min(hi(a.X, b.X, c.X), double(surface.right() + 1));
  const double bt = std::min(hi(a.Y, b.Y, c.Y), double(surface.bottom() + 1));
  if (r <= l || bt <= t) return;
  QImage img(int(r - l), int(bt - t), QImage::Format_ARGB32);
  img.fill(0);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    const double py = t + y + 0.5;
    for (int x = 0; x < img.width(); ++x) {
      const double px = l + x + 0.5;
      const double wb = ((px - a.X) * (c.Y - a.Y) - (c.X - a.X) * (py - a.Y)) / det;
      const double wc = ((b.X - a.X) * (py - a.Y) - (px - a.X) * (b.Y - a.Y)) / det;
      const double wa = 1 - wb - wc;
      constexpr double kEdge = -1e-9;
      if (wa < kEdge || wb < kEdge || wc < kEdge) continue;
      double mixed[3];
      for (int k = 0; k < 3; ++k) mixed[k] = wa * a.C[k] + wb * b.C[k] + wc * c.C[k];
      row[x] = Mix(mixed, mixed, 0);
    }
  }
  p->drawImage(QPointF(l, t), img);
}

}  // namespace

BOOL GradientFill(HDC h, const TRIVERTEX* v, ULONG nv, const void* mesh, ULONG count, ULONG mode) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !v || nv == 0 || (count > 0 && !mesh) || mode > GRADIENT_FILL_TRIANGLE) return FALSE;
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
  for (ULONG k = 0; k < count; ++k) {
    const bool named = mode == GRADIENT_FILL_TRIANGLE
                           ? tris[k].Vertex1 < nv && tris[k].Vertex2 < nv && tris[k].Vertex3 < nv
                           : rects[k].UpperLeft < nv && rects[k].LowerRight < nv;
    if (!named) return FALSE;
  }
  dc->Backend->RecordGradient(*dc, v, nv, mesh, count, mode);
  TDrawScope s(dc, R2_COPYPEN);
  if (!s.P || !dc->Backend || dc->Backend->Width() <= 0 || dc->Backend->Height() <= 0) return TRUE;
  const QRect surface(0, 0, dc->Backend->Width(), dc->Backend->Height());
  for (ULONG k = 0; k < count; ++k) {
    if (mode == GRADIENT_FILL_TRIANGLE) {
      ShadeTriangle(s.P, surface, ShadeVertex(dc, v[tris[k].Vertex1]), ShadeVertex(dc, v[tris[k].Vertex2]),
                    ShadeVertex(dc, v[tris[k].Vertex3]));
      continue;
    }
    const TRIVERTEX& ul = v[rects[k].UpperLeft];
    const TRIVERTEX& lr = v[rects[k].LowerRight];
    const bool vertical = mode == GRADIENT_FILL_RECT_V;
    const TShadeVertex a = ShadeVertex(dc, ul), b = ShadeVertex(dc, lr);
    RECT d;
    if (dc->MapRect(ul.x, ul.y, lr.x, lr.y, d)) {
      // The colours follow their corners when the mapping mirrors the rectangle.
      const bool swapped = vertical ? a.Y > b.Y : a.X > b.X;
      ShadeRect(s.P, surface, d, swapped ? b.C : a.C, swapped ? a.C : b.C, vertical);
      continue;
    }
    // Turned by the world transform: two triangles with the edge colours at their corners.
    TRIVERTEX ur = ul, ll = lr;
    ur.x = lr.x;
    ll.x = ul.x;
    if (!vertical) {  // left edge in the first colour, right edge in the second
      std::swap(ur.Red, ll.Red);
      std::swap(ur.Green, ll.Green);
      std::swap(ur.Blue, ll.Blue);
    }
    const TShadeVertex c = ShadeVertex(dc, ur), e = ShadeVertex(dc, ll);
    ShadeTriangle(s.P, surface, a, c, b);
    ShadeTriangle(s.P, surface, a, b, e);
  }
  return TRUE;
}
