// Drawing positioned glyphs with QPainter::drawGlyphRun at our own positions, never with Qt's
// text layout, so that the pixels follow the advances the text units measured.
#include <QGlyphRun>
#include <QFont>
#include <QFontDatabase>
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "DCInternal.h"
#include "FontEngine.h"
#include "GdiRegion.h"
#include "GlyphBlit.h"
#include "GuiApplication.h"
#include "TextDraw.h"

namespace {

QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Whether Qt's raw font, asked for by Family and Style, is this very face: same names, same
// head table (revision, dates, whole-file checksum) and the same glyph numbers.
bool IsFace(const QRawFont& raw, const QString& family, const QString& style, TFontFace* face) {
  if (!raw.isValid() || raw.familyName() != family || raw.styleName() != style ||
      std::abs(raw.unitsPerEm() - face->UnitsPerEm()) > 0.5)
    return false;
  const std::string head = face->TableData("head");
  if (raw.fontTable("head") != QByteArray(head.data(), static_cast<qsizetype>(head.size()))) return false;
  for (char16_t probe : {u'A', u'g', u'0', u'\u05D0', u'\u0627'}) {
    uint32_t mine = face->GlyphOf(probe);
    if (mine == 0) continue;
    QList<quint32> theirs = raw.glyphIndexesForString(QString(QChar(probe)));
    if (theirs.size() != 1 || theirs[0] != mine) return false;
  }
  return true;
}

QRawFont RawFontOfFamily(const QString& family, const QString& style, int ppem, bool antialiased) {
  QFont f(family);
  f.setStyleName(style);
  f.setPixelSize(ppem);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline |
                                          (antialiased ? 0 : QFont::NoAntialias)));
  return QRawFont::fromFont(f);
}

// The family under which Qt's font database holds this very face, found once per face: its own
// when the database holds this file for it; else a family of its own, under which the face is
// added to the database (the database keeps one file per family and style, which need not be the
// one fontconfig gave the engine when two versions of a family are installed side by side, and
// adding the engine's file under its own names does not displace that choice); empty when neither
// holds. Called under RawFont's lock.
QString QtFamilyOf(TFontFace* face, const QString& style, int ppem, bool antialiased) {
  static auto* families = new std::map<TFontFace*, QString>();
  static int added = 0;
  auto it = families->find(face);
  if (it != families->end()) return it->second;
  QString family = QString::fromStdU16String(face->FamilyName);
  if (!IsFace(RawFontOfFamily(family, style, ppem, antialiased), family, style, face)) {
    family = QStringLiteral("RV face %1").arg(++added);
    const std::string data = face->DataUnderFamily(family.toStdU16String());
    if (data.empty() ||
        QFontDatabase::addApplicationFontFromData(QByteArray(data.data(), static_cast<qsizetype>(data.size()))) < 0 ||
        !IsFace(RawFontOfFamily(family, style, ppem, antialiased), family, style, face))
      family.clear();
  }
  families->emplace(face, family);
  return family;
}

// The raw font of a face at a size. Taken from Qt's font database, so that PDF output can embed
// the font file (see QtFamilyOf). A raw font loaded from the file's bytes draws the same glyphs,
// but the PDF engine cannot embed a font that has no file and fills every glyph's outline instead:
// it is the last resort. Returned as a (shared) copy, since entries may go once the lock is left.
// A font asked for without antialiasing (its quality says so) renders its glyphs in one colour:
// the raster engine takes that from the font's engine, not from the painter's hints.
QRawFont RawFont(TFontFace* face, int ppem, bool antialiased) {
  RVEnsureGuiApplication();
  // Never destroyed: raw fonts must not outlive the application's font engines at exit.
  static auto* cache = new std::map<std::tuple<TFontFace*, int, bool>, QRawFont>();
  // Image contexts may draw on other threads than the screen's.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  auto key = std::make_tuple(face, ppem, antialiased);
  auto it = cache->find(key);
  if (it == cache->end()) {
    // Every size zoomed or printed through keeps a font engine with its own glyph cache: the
    // cache starts afresh past a bound instead of growing for ever. Runs copy their raw font,
    // so no caller holds an entry across calls.
    constexpr size_t kMaxRawFonts = 256;
    if (cache->size() >= kMaxRawFonts) cache->clear();
    const QString style = QString::fromStdU16String(face->StyleName);
    const QString family = QtFamilyOf(face, style, ppem, antialiased);
    QRawFont raw = family.isEmpty()
                       ? QRawFont(QString::fromStdString(face->FileName()), ppem, QFont::PreferNoHinting)
                       : RawFontOfFamily(family, style, ppem, antialiased);
    it = cache->emplace(key, raw).first;
  }
  return it->second;
}

// The glyphs of one face in a request, which go to the painter as one run: how many, and the
// box of their origins (X divided by the font's horizontal scale, as the run is drawn).
struct TGlyphRunOfFace {
  TFontFace* Face;
  qsizetype Count = 0;
  double Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// Where drawing can leave pixels, in device pixels: an image's surface within the context's
// clip; everywhere on other surfaces (a page keeps what lies beyond its edge).
QRectF VisibleArea(TDC& dc) {
  const TDCKind kind = dc.Backend->Kind();
  if (kind != TDCKind::Memory && kind != TDCKind::Screen && kind != TDCKind::Window)
    return QRectF(-1e12, -1e12, 2e12, 2e12);
  QRectF area(0, 0, dc.Backend->Width(), dc.Backend->Height());
  if (dc.State.HasClip) {
    const TRegionRect b = dc.State.Clip.Bounds();
    area &= QRectF(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
  }
  return area;
}

// A box in device pixels that holds every pixel the glyphs of Run can touch at transform T: the
// face's bounding box at each glyph's origin, the synthetic bold's second pass, and a margin for
// antialiasing and rounding. Glyphs wholly outside what can show are not handed to the painter,
// which costs nearly as much for a clipped glyph as for a drawn one.
QRectF RunInk(const QTransform& T, const TFontInstance& Font, const TGlyphRunOfFace& Run, double BoldShift) {
  // A face without a sound bounding box gets a wide one.
  const TFontFace::THead& h = Run.Face->Head;
  const double em = std::max(Run.Face->UnitsPerEm(), 1);
  const bool sound = h.xMax > h.xMin && h.yMax > h.yMin;
  const double xMin = sound ? std::min<double>(h.xMin, 0) : -em, xMax = sound ? std::max<double>(h.xMax, 0) : 2 * em;
  const double yMin = sound ? std::min<double>(h.yMin, 0) : -em, yMax = sound ? std::max<double>(h.yMax, 0) : 2 * em;
  const double k = Font.PixelsPerEm() / em;
  const QRectF box(QPointF(Run.Left + xMin * k, Run.Top - yMax * k),
                   QPointF(Run.Right + xMax * k + BoldShift, Run.Bottom - yMin * k));
  return T.mapRect(box).adjusted(-2, -2, 2, 2);
}

// Whether V is a whole number of pixels within what rounding leaves; Whole is then that number.
bool IsWhole(double v, int& whole) {
  if (!(std::abs(v) < 1e6)) return false;
  whole = static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
  return std::abs(v - whole) < 1e-6;
}
bool IsWhole(double v) {
  int whole;
  return IsWhole(v, whole);
}

// Blends a run's glyphs (origins in device pixels) into Image, twice for a synthetic bold; false,
// having drawn nothing, when the painter must draw them.
bool BlendGlyphs(QImage& image, const std::vector<QRect>& clip, TFontFace* face, int ppem, double boldShift,
                 const std::vector<uint32_t>& glyphs, std::vector<QPoint>& origins, QRgb rgb) {
  auto qtFont = [&] { return RawFont(face, ppem, true); };
  const int n = static_cast<int>(glyphs.size());
  if (!RVBlendGlyphs(face, ppem, qtFont, image, clip.data(), static_cast<int>(clip.size()), glyphs.data(),
                     origins.data(), n, rgb))
    return false;
  if (int dx; boldShift != 0 && IsWhole(boldShift, dx)) {
    for (QPoint& o : origins) o.rx() += dx;
    RVBlendGlyphs(face, ppem, qtFont, image, clip.data(), static_cast<int>(clip.size()), glyphs.data(),
                  origins.data(), n, rgb);
  }
  return true;
}

}  // namespace

void RVEnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "ZVTranslator";
  static char* argv[] = {name, nullptr};
  // A widget application, so that controls can make their widgets; it lives as long as the process.
  new QApplication(argc, argv);
}

void RVDrawTextRequest(TDC* dc, const TTextDrawRequest& req) {
  if (!dc || !dc->Backend || !req.Font) return;
  QPainter* p = dc->Backend->Painter();
  if (!p) return;
  const TFontInstance& font = *req.Font;
  // The transforms: the mapping (the opaque rectangle and the clip rectangle), the text's own
  // (the cell), and the glyphs' (from the text's origin on the baseline).
  const TDCMatrix m = dc->LogicalToDevice();
  const QTransform mapping(m.M11, m.M12, m.M21, m.M22, m.Dx, m.Dy);
  QTransform text = mapping;
  if (dc->State.GraphicsMode == GM_COMPATIBLE && m.AxisAligned() && (m.M11 < 0 || m.M22 < 0)) {
    // The compatible mode keeps text upright and running left to right whichever way the mapping
    // turns the axes: the reference point goes where the mapping puts it, and the text is laid
    // out from there at the mapping's scale.
    double rx = 0, ry = 0;
    m.Map(req.RefX, req.RefY, rx, ry);
    const double sx = std::abs(m.M11), sy = std::abs(m.M22);
    text = QTransform(sx, 0, 0, sy, rx - sx * req.RefX, ry - sy * req.RefY);
  }
  if (req.Escapement != 0) {
    // Turned text: everything from here on turns around the reference point.
    text.translate(req.RefX, req.RefY);
    text.rotate(-req.Escapement / 10.0);
    text.translate(-req.RefX, -req.RefY);
  }
  QTransform origin = text;
  origin.translate(req.OriginX, req.BaselineY);
  const double xs = font.XScale();

  // Glyphs of one face go together into one run (most text has one face: a short list).
  std::vector<TGlyphRunOfFace> runs;
  TGlyphRunOfFace* run = nullptr;
  for (const TGlyphPlacement& g : req.Glyphs) {
    if (!g.Face) continue;
    if (!run || run->Face != g.Face) {
      auto it = std::find_if(runs.begin(), runs.end(), [&](const TGlyphRunOfFace& r) { return r.Face == g.Face; });
      if (it == runs.end()) it = runs.insert(it, {g.Face, 0, g.X, g.X, g.Y, g.Y});
      run = &*it;
    }
    ++run->Count;
    run->Left = std::min(run->Left, g.X);
    run->Right = std::max(run->Right, g.X);
    run->Top = std::min(run->Top, g.Y);
    run->Bottom = std::max(run->Bottom, g.Y);
  }
  // Each run's transform and the glyphs of it that can show; lines under or through the text.
  const QRectF visible = VisibleArea(*dc);
  // Where the clip is no rectangle (separate lines repainted), a glyph is tested against its parts.
  const TRegionData* parts = dc->State.HasClip && !dc->State.Clip.IsRect() ? &dc->State.Clip : nullptr;
  struct TDrawnRun {
    QTransform Transform;
    double BoldShift = 0;
    QList<quint32> Glyphs;
    QList<QPointF> Positions;
    // Glyphs to blend into the image: their origins in device pixels (then Glyphs and Positions
    // are made only if the blend is refused).
    bool Direct = false;
    std::vector<uint32_t> DirectGlyphs;
    std::vector<QPoint> DirectOrigins;
  };
  std::vector<TDrawnRun> drawn(runs.size());
  // Glyphs that go onto a raster image at whole pixels, moved but not scaled or turned, are
  // blended into its pixels directly: for the few lines of a repaint the painter's work per glyph
  // is most of the cost. The clip is the context's, within the image and the text's own rectangle.
  const bool antialiased = font.LogFont().lfQuality != NONANTIALIASED_QUALITY;
  QImage* image = nullptr;
  thread_local std::vector<QRect> clip;
  clip.clear();
  if (antialiased && mapping.type() <= QTransform::TxTranslate && IsWhole(mapping.dx()) && IsWhole(mapping.dy()))
    if (QImage* i = dc->Backend->Image(); i && RVCanBlendGlyphsInto(*i)) {
      image = i;
      QRect own = i->rect();
      if (req.ClipToRect) {
        const RECT& c = req.ClipRect;
        own &= QRect(c.left, c.top, c.right - c.left, c.bottom - c.top).translated(int(mapping.dx()), int(mapping.dy()));
      }
      if (!dc->State.HasClip) {
        if (!own.isEmpty()) clip.push_back(own);
      } else {
        for (const TRegionRect& r : dc->State.Clip.Rects())
          if (const QRect part = QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top) & own; !part.isEmpty())
            clip.push_back(part);
      }
    }
  bool anything = req.FillBack;
  for (size_t k = 0; k < runs.size(); ++k) {
    TGlyphRunOfFace& r = runs[k];
    r.Left /= xs;
    r.Right /= xs;
    QTransform t = origin;
    if (xs != 1.0) t.scale(xs, 1.0);
    if (font.SyntheticItalicOf(r.Face)) t.shear(-0.2, 0);
    const double boldShift = font.SyntheticBoldOf(r.Face) ? std::max(1.0, font.PixelsPerEm() / 32.0) / xs : 0;
    TDrawnRun& run = drawn[k];
    run.Transform = t;
    run.BoldShift = boldShift;
    const QRectF runInk = RunInk(t, font, r, boldShift);
    if (!visible.intersects(runInk)) continue;  // nothing of it can show
    if (image && t.type() <= QTransform::TxTranslate && IsWhole(boldShift)) {
      // Each glyph is clipped as it is blended, at less than testing its box costs.
      run.Direct = true;
      run.DirectGlyphs.reserve(r.Count);
      run.DirectOrigins.reserve(r.Count);
      for (const TGlyphPlacement& g : req.Glyphs) {
        if (g.Face != r.Face) continue;
        int x, y;
        if (!IsWhole(g.X + t.dx(), x) || !IsWhole(g.Y + t.dy(), y)) {
          run.Direct = false;
          break;
        }
        run.DirectGlyphs.push_back(g.Glyph);
        run.DirectOrigins.emplace_back(x, y);
      }
      if (run.Direct) {
        if (clip.empty()) r.Count = 0;
        if (r.Count > 0) anything = true;
        continue;
      }
      run.DirectGlyphs.clear();
      run.DirectOrigins.clear();
    }
    // A run that reaches out of what can show hands the painter only the glyphs that can show:
    // the painter looks up every glyph it is given, also one it then clips away whole. (Under a
    // transform that only scales and moves; others go whole.)
    const bool cull = t.type() <= QTransform::TxScale && (parts || !visible.contains(runInk));
    // A glyph's box in device pixels: its outline's box (font units, y up) scaled to the run's
    // units, moved to its origin, scaled and moved by t, with a margin for antialiasing and
    // hinting.
    const double scale = font.PixelsPerEm() / double(std::max(r.Face->UnitsPerEm(), 1));
    const double sx = t.m11(), sy = t.m22();
    run.Glyphs.resize(r.Count);
    run.Positions.resize(r.Count);
    quint32* glyph = run.Glyphs.data();
    QPointF* position = run.Positions.data();
    for (const TGlyphPlacement& g : req.Glyphs) {
      if (g.Face != r.Face) continue;
      const double x = xs == 1.0 ? g.X : g.X / xs;
      if (cull) {
        const TFontFace::TGlyphBox box = r.Face->GlyphBox(g.Glyph);
        const double inkLeft = x + box.xMin * scale, inkRight = x + box.xMax * scale + boldShift;
        const double inkTop = g.Y - box.yMax * scale, inkBottom = g.Y - box.yMin * scale;
        const double l = std::min(sx * inkLeft, sx * inkRight) + t.dx() - 2;
        const double rr = std::max(sx * inkLeft, sx * inkRight) + t.dx() + 2;
        const double tt = std::min(sy * inkTop, sy * inkBottom) + t.dy() - 2;
        const double b = std::max(sy * inkTop, sy * inkBottom) + t.dy() + 2;
        if (rr <= visible.left() || l >= visible.right() || b <= visible.top() || tt >= visible.bottom()) continue;
        if (parts && !parts->Intersects(static_cast<int32_t>(std::floor(l)), static_cast<int32_t>(std::floor(tt)),
                                        static_cast<int32_t>(std::ceil(rr)), static_cast<int32_t>(std::ceil(b))))
          continue;
      }
      *glyph++ = g.Glyph;
      *position++ = QPointF(x, g.Y);
    }
    run.Glyphs.resize(glyph - run.Glyphs.data());
    run.Positions.resize(position - run.Positions.data());
    r.Count = run.Glyphs.size();
    if (r.Count > 0) anything = true;
  }
  const TFontFace& f = *font.Face();
  auto lineRect = [&](int32_t x0, int32_t x1, int pos, int size) {
    int thick = std::max(1, font.ScaleY(size));
    int y = -font.ScaleY(pos);
    if (font.ScaleY(pos) >= 0 && pos < 0) y = 1;
    return QRect(x0, y, x1 - x0, thick);
  };
  std::vector<QRect> lines;
  if (font.LogFont().lfUnderline) lines.push_back(lineRect(0, req.Width, f.Post.underlinePosition, f.Post.underlineThickness));
  if (font.LogFont().lfStrikeOut) lines.push_back(lineRect(0, req.Width, f.OS2.yStrikeoutPosition, f.OS2.yStrikeoutSize));
  for (auto [a, b] : req.Underlines) lines.push_back(lineRect(a, b, f.Post.underlinePosition, f.Post.underlineThickness));
  for (const QRect& l : lines) anything = anything || visible.intersects(origin.mapRect(QRectF(l)).adjusted(-1, -1, 1, 1));
  // Text of which nothing can show costs no painter state (a repaint of a few lines draws the
  // lines around them too).
  if (!anything) return;

  // A direct run is blended; one the blend refuses goes to the painter after all.
  auto blend = [&](size_t k) {
    TDrawnRun& run = drawn[k];
    if (!run.Direct) return false;
    if (BlendGlyphs(*image, clip, runs[k].Face, font.PixelsPerEm(), run.BoldShift, run.DirectGlyphs,
                    run.DirectOrigins, ColorOf(req.Color).rgb()))
      return true;
    run.Direct = false;
    run.Glyphs = QList<quint32>(run.DirectGlyphs.begin(), run.DirectGlyphs.end());
    run.Positions.clear();
    for (const QPoint& o : run.DirectOrigins)
      run.Positions.push_back(QPointF(o.x() - run.Transform.dx(), o.y() - run.Transform.dy()));
    return false;
  };
  // Without a background to fill first, the runs that can be blended go before the painter is set
  // up, in their order; text with neither lines nor other runs needs no painter state at all.
  size_t k = 0;
  if (!req.FillBack) {
    while (k < runs.size() && (runs[k].Count == 0 || blend(k))) ++k;
    if (k == runs.size() && lines.empty()) return;
  }

  // The painter takes the DC's state (its clip above all) only if it does not hold it yet, and
  // gets it back whole from the restore below: a clip of several rectangles is not made again
  // for every piece of text and for whatever is drawn after it.
  DCPreparePainter(dc);
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setOpacity(1.0);
  p->setTransform(mapping);
  if (req.ClipToRect) {
    const RECT& r = req.ClipRect;
    p->setClipRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), Qt::IntersectClip);
  }
  auto fillBack = [&] {
    const RECT& r = req.BackRect;
    p->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), ColorOf(req.BackColor));
  };
  if (req.FillBack && !req.BackIsCell) fillBack();
  p->setTransform(text);
  if (req.FillBack && req.BackIsCell) fillBack();
  p->setRenderHint(QPainter::Antialiasing, antialiased);
  p->setRenderHint(QPainter::TextAntialiasing, antialiased);
  p->setPen(ColorOf(req.Color));
  for (; k < runs.size(); ++k) {
    const TGlyphRunOfFace& r = runs[k];
    if (r.Count == 0 || blend(k)) continue;
    QGlyphRun gr;
    gr.setRawFont(RawFont(r.Face, font.PixelsPerEm(), antialiased));
    gr.setGlyphIndexes(drawn[k].Glyphs);
    gr.setPositions(drawn[k].Positions);
    p->setTransform(drawn[k].Transform);
    p->drawGlyphRun(QPointF(0, 0), gr);
    if (drawn[k].BoldShift != 0) p->drawGlyphRun(QPointF(drawn[k].BoldShift, 0), gr);
  }
  p->setTransform(origin);
  for (const QRect& l : lines) p->fillRect(l, ColorOf(req.Color));
  p->restore();
}
