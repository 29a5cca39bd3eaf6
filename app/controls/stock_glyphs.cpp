#include "app/controls/stock_glyphs.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace stock_glyphs {

namespace {

// Drawn again for each common screen scale, so that a scaled window gets
// sharp glyphs rather than enlarged ones.
template <class Draw>
QIcon drawn(Draw draw)
{
    QIcon icon;
    for (const int scale : {1, 2, 3}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon tick()
{
    return drawn([](QPainter& p) {
        QPen pen(QColor(0, 128, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath path;
        path.moveTo(3, 9.5);
        path.lineTo(7, 13.5);
        path.lineTo(15, 4);
        p.drawPath(path);
    });
}

QIcon door()
{
    return drawn([](QPainter& p) {
        // Frame of the doorway, then the door standing half open into it.
        p.setPen(QPen(QColor(64, 64, 64), 1));
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(QRectF(3.5, 1.5, 10, 15));
        QPolygonF leaf;
        leaf << QPointF(3.5, 1.5) << QPointF(10.5, 3.5) << QPointF(10.5, 17.5) << QPointF(3.5, 16.5);
        p.setBrush(QColor(176, 112, 48));
        p.drawPolygon(leaf);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 220, 0));
        p.drawEllipse(QPointF(9, 10), 1, 1);
    });
}

QIcon cross()
{
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(208, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(14, 14));
        p.drawLine(QPointF(14, 4), QPointF(4, 14));
    });
}

}  // namespace stock_glyphs
