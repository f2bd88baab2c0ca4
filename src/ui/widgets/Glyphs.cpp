/*
 * Draws every icon in code with QPainter onto a transparent pixmap. Each glyph is a lambda handed
 * to Draw, which paints in logical coordinates: 20 × 20 for the buttons, 26 × 24 for the tabs, 16
 * × 16 for the small buttons and 9 × 6 for the arrows. Screen is a shared helper that draws a
 * monitor, used twice by the link tab.
 */
#include "ui/widgets/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>

namespace {

QIcon Draw(QSize size, const std::function<void(QPainter&)>& paint) {
  // The pixmap has twice the size in pixels, and a device pixel ratio of 2 lets the lambda keep
  // drawing in logical units. A 20 × 20 glyph is therefore painted into 40 × 40 pixels and stays
  // sharp on high-density screens.
  QPixmap pixmap(size * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(painter);
  painter.end();
  // The painter is ended before the pixmap goes into the icon, so the icon gets the finished
  // drawing.
  return QIcon(pixmap);
}

const QSize kButton(20, 20);
const QSize kTab(26, 24);

// Draws a monitor: a grey bezel, a blue screen inset by 1.5 on each side, and a stand 4 wide and 2
// high centred under the bottom edge.
void Screen(QPainter& p, QRectF r) {
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(r);
  p.setBrush(QColor(40, 110, 190));
  p.drawRect(r.adjusted(1.5, 1.5, -1.5, -1.5));
  p.setBrush(QColor(120, 120, 120));
  p.drawRect(QRectF(r.center().x() - 2, r.bottom(), 4, 2));
}

}  // namespace

namespace Glyphs {

QIcon Transfer() {
  return Draw(kButton, [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 140, 0));
    // A green arrow points right across the top half and a red arrow points left across the lower
    // half; each arrow is its shaft and head drawn as one polygon.
    p.drawPolygon(QPolygonF({{2, 6}, {12, 6}, {12, 2}, {18, 8}, {12, 14}, {12, 10}, {2, 10}}));
    p.setBrush(QColor(190, 30, 30));
    p.drawPolygon(QPolygonF({{18, 12}, {8, 12}, {8, 9}, {2, 14.5}, {8, 20}, {8, 17}, {18, 17}}));
  });
}

QIcon Config() {
  return Draw(kButton, [](QPainter& p) {
    // Moving the origin to the centre (10, 10) lets each tooth be rotated about the origin.
    p.translate(10, 10);
    p.setPen(QPen(QColor(50, 50, 50), 1));
    p.setBrush(QColor(150, 150, 160));
    QPainterPath cog;
    // There are eight teeth, one every 45 degrees (π/4). Each tooth is a 4 × 3 rectangle reaching
    // from radius 6 to radius 9, and all of them are joined to a disc of radius 7.
    for (int i = 0; i < 8; ++i) {
      const qreal a = i * M_PI / 4;
      QTransform t;
      t.rotateRadians(a);
      cog.addPolygon(t.map(QPolygonF({{-2, -9}, {2, -9}, {2, -6}, {-2, -6}, {-2, -9}})));
    }
    cog.addEllipse(QPointF(0, 0), 7, 7);
    // simplified merges the teeth and the disc into one outline, so no edges are drawn where they
    // overlap.
    p.drawPath(cog.simplified());
    p.setBrush(QColor(240, 240, 240));
    p.drawEllipse(QPointF(0, 0), 2.5, 2.5);
  });
}

QIcon NewConnect() {
  return Draw(kButton, [](QPainter& p) {
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(60, 60, 60));
    // The handset is a band: an outer curve from x = 2 to x = 14, then back along an inner curve
    // from 11 to 5. The two rounded rectangles are its ear and mouth pieces.
    QPainterPath handset;
    handset.moveTo(2, 12);
    handset.cubicTo(2, 4, 14, 4, 14, 12);
    handset.lineTo(11, 12);
    handset.cubicTo(11, 8, 5, 8, 5, 12);
    handset.closeSubpath();
    p.drawPath(handset);
    p.drawRoundedRect(QRectF(1, 11, 5, 4), 1, 1);
    p.drawRoundedRect(QRectF(10, 11, 5, 4), 1, 1);
    // A green plus centred at (15.5, 15.5) sits in the lower right corner.
    p.setPen(QPen(QColor(0, 150, 0), 2.5));
    p.drawLine(QPointF(15.5, 12), QPointF(15.5, 19));
    p.drawLine(QPointF(12, 15.5), QPointF(19, 15.5));
  });
}

QIcon Exit() {
  return Draw(kButton, [](QPainter& p) {
    p.setPen(QPen(QColor(60, 40, 20), 1));
    p.setBrush(QColor(150, 100, 50));
    // Draws the door frame, then the lighter open leaf as a slanted polygon on its left, then a
    // red arrow leaving to the right.
    p.drawRect(QRectF(3, 2, 9, 16));
    p.setBrush(QColor(200, 150, 90));
    p.drawPolygon(QPolygonF({{3, 2}, {8, 4}, {8, 19}, {3, 18}}));
    p.setPen(QPen(QColor(190, 30, 30), 2));
    p.drawLine(QPointF(11, 10), QPointF(18, 10));
    p.drawLine(QPointF(15, 7), QPointF(18, 10));
    p.drawLine(QPointF(15, 13), QPointF(18, 10));
  });
}

QIcon OpenFile() {
  return Draw(QSize(16, 16), [](QPainter& p) {
    p.setPen(QPen(QColor(120, 90, 0), 1));
    p.setBrush(QColor(230, 190, 60));
    // Draws the back of the folder with its tab, then the lighter front flap slanted over it.
    p.drawPolygon(QPolygonF({{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}));
    p.setBrush(QColor(250, 220, 110));
    p.drawPolygon(QPolygonF({{3, 7}, {15, 7}, {13, 13}, {1, 13}}));
  });
}

// A 9 × 6 triangle pointing up or down.
QIcon Arrow(bool up) {
  return Draw(QSize(9, 6), [up](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    if (up) {
      p.drawPolygon(QPolygonF({{1, 5}, {8, 5}, {4.5, 1}}));
    } else {
      p.drawPolygon(QPolygonF({{1, 1}, {8, 1}, {4.5, 5}}));
    }
  });
}

QIcon LinkTab() {
  return Draw(kTab, [](QPainter& p) {
    Screen(p, QRectF(1, 3, 10, 8));
    Screen(p, QRectF(15, 11, 10, 8));
    p.setPen(QPen(QColor(200, 60, 0), 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // Two dashed elbows join the screens: one runs from under the left screen to the right one,
    // the other from above the right screen back to the left one.
    p.drawLine(QPointF(6, 13), QPointF(6, 20));
    p.drawLine(QPointF(6, 20), QPointF(14, 20));
    p.drawLine(QPointF(20, 10), QPointF(20, 4));
    p.drawLine(QPointF(20, 4), QPointF(12, 4));
  });
}

QIcon ParamTab() {
  return Draw(kTab, [](QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2, 2, 15, 19));
    p.setPen(QPen(QColor(60, 60, 160), 1.5));
    // Four lines, at y = 6, 10, 14 and 18, stand for the listing.
    for (int y = 6; y <= 18; y += 4) p.drawLine(QPointF(5, y), QPointF(14, y));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(240, 200, 40));
    // The pencil slants up to the right, with its point at (13, 23) over the sheet's corner.
    p.drawPolygon(QPolygonF({{14, 20}, {23, 8}, {25, 10}, {16, 22}, {13, 23}}));
  });
}

QIcon SetLine() {
  return Draw(QSize(16, 16), [](QPainter& p) {
    p.setPen(QPen(QColor(0, 130, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Round caps and joins round the tick's ends and its corner.
    p.drawPolyline(QPolygonF({{2, 8}, {6, 12}, {14, 3}}));
  });
}

QIcon AddLine() {
  return Draw(QSize(16, 16), [](QPainter& p) {
    p.setPen(QPen(QColor(0, 90, 180), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 2), QPointF(8, 14));
    p.drawLine(QPointF(2, 8), QPointF(14, 8));
  });
}

QIcon DelLine() {
  return Draw(QSize(16, 16), [](QPainter& p) {
    p.setPen(QPen(QColor(190, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 3), QPointF(13, 13));
    p.drawLine(QPointF(13, 3), QPointF(3, 13));
  });
}

}  // namespace Glyphs
