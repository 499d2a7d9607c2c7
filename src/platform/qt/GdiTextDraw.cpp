// Drawing positioned glyphs with QPainter::drawGlyphRun at our own positions, never with Qt's
// text layout, so that the pixels follow the advances the text units measured.
#include <QGlyphRun>
#include <QFont>
#include <QFontDatabase>
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "DCInternal.h"
#include "FontEngine.h"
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
  p->save();
  p->resetTransform();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setOpacity(1.0);
  DCApplyClip(p, *dc);
  TDCMatrix m = dc->LogicalToDevice();
  p->setTransform(QTransform(m.M11, m.M12, m.M21, m.M22, m.Dx, m.Dy));
  if (req.ClipToRect) {
    const RECT& r = req.ClipRect;
    p->setClipRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), Qt::IntersectClip);
  }
  auto fillBack = [&] {
    const RECT& r = req.BackRect;
    p->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), ColorOf(req.BackColor));
  };
  if (req.FillBack && !req.BackIsCell) fillBack();
  if (dc->State.GraphicsMode == GM_COMPATIBLE && m.AxisAligned() && (m.M11 < 0 || m.M22 < 0)) {
    // The compatible mode keeps text upright and running left to right whichever way the mapping
    // turns the axes: the reference point goes where the mapping puts it, and the text is laid
    // out from there at the mapping's scale.
    double rx = 0, ry = 0;
    m.Map(req.RefX, req.RefY, rx, ry);
    const double sx = std::abs(m.M11), sy = std::abs(m.M22);
    p->setTransform(QTransform(sx, 0, 0, sy, rx - sx * req.RefX, ry - sy * req.RefY));
  }
  if (req.Escapement != 0) {
    // Turned text: everything from here on turns around the reference point.
    p->translate(req.RefX, req.RefY);
    p->rotate(-req.Escapement / 10.0);
    p->translate(-req.RefX, -req.RefY);
  }
  if (req.FillBack && req.BackIsCell) fillBack();
  p->setRenderHint(QPainter::Antialiasing, font.LogFont().lfQuality != NONANTIALIASED_QUALITY);
  p->setRenderHint(QPainter::TextAntialiasing, font.LogFont().lfQuality != NONANTIALIASED_QUALITY);
  p->setPen(ColorOf(req.Color));
  // Glyphs of one face go together into one run.
  std::map<TFontFace*, std::pair<QList<quint32>, QList<QPointF>>> runs;
  double xs = font.XScale();
  for (const TGlyphPlacement& g : req.Glyphs) {
    if (!g.Face) continue;
    auto& run = runs[g.Face];
    run.first.append(g.Glyph);
    run.second.append(QPointF(g.X / xs, g.Y));
  }
  p->translate(req.OriginX, req.BaselineY);
  if (xs != 1.0) p->scale(xs, 1.0);
  for (auto& [face, run] : runs) {
    QGlyphRun gr;
    gr.setRawFont(RawFont(face, font.PixelsPerEm(), font.LogFont().lfQuality != NONANTIALIASED_QUALITY));
    gr.setGlyphIndexes(run.first);
    gr.setPositions(run.second);
    bool italic = font.SyntheticItalicOf(face);
    if (italic) p->shear(-0.2, 0);
    p->drawGlyphRun(QPointF(0, 0), gr);
    if (font.SyntheticBoldOf(face))
      p->drawGlyphRun(QPointF(std::max(1.0, font.PixelsPerEm() / 32.0) / xs, 0), gr);
    if (italic) p->shear(0.2, 0);
  }
  if (xs != 1.0) p->scale(1.0 / xs, 1.0);
  const TFontFace& f = *font.Face();
  auto line = [&](int32_t x0, int32_t x1, int pos, int size) {
    int thick = std::max(1, font.ScaleY(size));
    int y = -font.ScaleY(pos);
    if (font.ScaleY(pos) >= 0 && pos < 0) y = 1;
    p->fillRect(QRect(x0, y, x1 - x0, thick), ColorOf(req.Color));
  };
  if (font.LogFont().lfUnderline) line(0, req.Width, f.Post.underlinePosition, f.Post.underlineThickness);
  if (font.LogFont().lfStrikeOut) line(0, req.Width, f.OS2.yStrikeoutPosition, f.OS2.yStrikeoutSize);
  for (auto [a, b] : req.Underlines) line(a, b, f.Post.underlinePosition, f.Post.underlineThickness);
  p->restore();
  dc->PainterDirty = true;
}
