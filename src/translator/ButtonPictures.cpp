#include "ButtonPictures.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

constexpr int kSize = 32;

// A sheet of paper with a folded top-right corner.
void DrawPage(QPainter& p, const QRectF& r) {
  const qreal fold = 7;
  QPainterPath page;
  page.moveTo(r.left(), r.top());
  page.lineTo(r.right() - fold, r.top());
  page.lineTo(r.right(), r.top() + fold);
  page.lineTo(r.right(), r.bottom());
  page.lineTo(r.left(), r.bottom());
  page.closeSubpath();
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(Qt::white);
  p.drawPath(page);
  QPainterPath corner;
  corner.moveTo(r.right() - fold, r.top());
  corner.lineTo(r.right() - fold, r.top() + fold);
  corner.lineTo(r.right(), r.top() + fold);
  p.setBrush(QColor(220, 220, 220));
  p.drawPath(corner);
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
  QPainterPath star;
  const QPointF c(23, 23);
  for (int i = 0; i < 10; ++i) {
    const qreal radius = i % 2 ? 3 : 8;
    const qreal angle = -M_PI / 2 + i * M_PI / 5;
    QPointF pt = c + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    if (i == 0) star.moveTo(pt); else star.lineTo(pt);
  }
  star.closeSubpath();
  p.drawPath(star);
}

void DrawOpen(QPainter& p) {
  p.setPen(QPen(QColor(150, 110, 20), 1));
  p.setBrush(QColor(235, 190, 80));
  // Back of the folder with its tab.
  QPainterPath back;
  back.moveTo(2.5, 7.5);
  back.lineTo(11.5, 7.5);
  back.lineTo(14.5, 10.5);
  back.lineTo(27.5, 10.5);
  back.lineTo(27.5, 27.5);
  back.lineTo(2.5, 27.5);
  back.closeSubpath();
  p.drawPath(back);
  // The open front flap.
  p.setBrush(QColor(250, 215, 120));
  QPainterPath front;
  front.moveTo(2.5, 27.5);
  front.lineTo(7.5, 15.5);
  front.lineTo(30.5, 15.5);
  front.lineTo(27.5, 27.5);
  front.closeSubpath();
  p.drawPath(front);
}

void DrawSave(QPainter& p) {
  // A diskette: body, label and shutter.
  p.setPen(QPen(QColor(20, 40, 90), 1));
  p.setBrush(QColor(50, 90, 170));
  QPainterPath body;
  body.moveTo(3.5, 3.5);
  body.lineTo(25.5, 3.5);
  body.lineTo(28.5, 6.5);
  body.lineTo(28.5, 28.5);
  body.lineTo(3.5, 28.5);
  body.closeSubpath();
  p.drawPath(body);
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
  QPainterPath arrow;
  arrow.moveTo(13, 18);
  arrow.lineTo(22, 18);
  arrow.lineTo(22, 13);
  arrow.lineTo(31, 21.5);
  arrow.lineTo(22, 30);
  arrow.lineTo(22, 25);
  arrow.lineTo(13, 25);
  arrow.closeSubpath();
  p.drawPath(arrow);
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
