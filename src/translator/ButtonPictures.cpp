#include "ButtonPictures.h"

#include <QIcon>
#include <QPainter>
#include <QPolygonF>
#include <QPixmap>

#include <cmath>
#include <initializer_list>

namespace {

constexpr int kSize = 32;

// Fills a closed outline through the points with the painter's pen and brush.
void DrawShape(QPainter& p, std::initializer_list<QPointF> points) {
  p.drawPolygon(points.begin(), static_cast<int>(points.size()));
}

// A sheet of paper with a folded top-right corner.
void DrawPage(QPainter& p, const QRectF& r) {
  const qreal fold = 7;
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(Qt::white);
  DrawShape(p, {r.topLeft(), {r.right() - fold, r.top()}, {r.right(), r.top() + fold}, r.bottomRight(), r.bottomLeft()});
  p.setBrush(QColor(220, 220, 220));
  DrawShape(p, {{r.right() - fold, r.top()}, {r.right() - fold, r.top() + fold}, {r.right(), r.top() + fold}});
}

// A few grey text lines on a page.
void DrawTextLines(QPainter& p, qreal left, qreal right, qreal top, int count) {
  p.setPen(QPen(QColor(150, 150, 150), 1.5));
  for (int i = 0; i < count; ++i) p.drawLine(QPointF(left, top + i * 4), QPointF(right - (i % 2) * 4, top + i * 4));
}

void DrawNew(QPainter& p) {
  DrawPage(p, QRectF(6.5, 2.5, 19, 26));
  // A star in the corner says "new".
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(245, 190, 20));
  QPolygonF star;
  const QPointF c(23, 23);
  for (int i = 0; i < 10; ++i) {
    const qreal radius = i % 2 ? 3 : 8;
    const qreal angle = -M_PI / 2 + i * M_PI / 5;
    star << c + QPointF(radius * std::cos(angle), radius * std::sin(angle));
  }
  p.drawPolygon(star);
}

void DrawOpen(QPainter& p) {
  // The back of a folder with its tab, and the open front flap.
  p.setPen(QPen(QColor(150, 110, 20), 1));
  p.setBrush(QColor(235, 190, 80));
  DrawShape(p, {{2.5, 7.5}, {11.5, 7.5}, {14.5, 10.5}, {27.5, 10.5}, {27.5, 27.5}, {2.5, 27.5}});
  p.setBrush(QColor(250, 215, 120));
  DrawShape(p, {{2.5, 27.5}, {7.5, 15.5}, {30.5, 15.5}, {27.5, 27.5}});
}

void DrawSave(QPainter& p) {
  // A diskette: body, label and shutter.
  p.setPen(QPen(QColor(20, 40, 90), 1));
  p.setBrush(QColor(50, 90, 170));
  DrawShape(p, {{3.5, 3.5}, {25.5, 3.5}, {28.5, 6.5}, {28.5, 28.5}, {3.5, 28.5}});
  p.setBrush(Qt::white);
  p.drawRect(QRectF(7.5, 3.5, 16, 11));
  DrawTextLines(p, 10, 21, 7, 2);
  p.setPen(QPen(QColor(20, 40, 90), 1));
  p.setBrush(QColor(200, 200, 210));
  p.drawRect(QRectF(9.5, 19.5, 13, 9));
  p.setBrush(QColor(50, 90, 170));
  p.drawRect(QRectF(17.5, 21.5, 3, 5));
}

void DrawExport(QPainter& p) {
  DrawPage(p, QRectF(3.5, 2.5, 18, 25));
  DrawTextLines(p, 6.5, 16.5, 10, 4);
  // A green arrow leaving the page.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 150, 60));
  DrawShape(p, {{13, 18}, {22, 18}, {22, 13}, {31, 21.5}, {22, 30}, {22, 25}, {13, 25}});
}

}  // namespace

QIcon ButtonPicture(TButtonPicture which) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  {
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
      case TButtonPicture::New: DrawNew(p); break;
      case TButtonPicture::Open: DrawOpen(p); break;
      case TButtonPicture::Save: DrawSave(p); break;
      case TButtonPicture::Export: DrawExport(p); break;
    }
  }
  return QIcon(pixmap);
}
