#include "admin/shell/widgets/images.h"

#include <QPainter>
#include <QPixmap>

#include <map>

namespace quarim {

namespace {

constexpr int kPictureSize = 16;

// Servers are boxes, databases drums; green when open, grey when closed.
QPixmap draw(int index)
{
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool open = index == kPicConnectionOpen || index == kPicDatabaseActive;
    const QColor fill = open ? QColor(0x3c, 0xa0, 0x3c) : QColor(0xa0, 0xa0, 0xa0);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill);
    if (index == kPicConnectionOpen || index == kPicConnectionClosed) {
        painter.drawRect(3, 1, 10, 14);
        painter.drawLine(5, 5, 11, 5);
        painter.drawLine(5, 9, 11, 9);
    } else if (index == kPicDatabaseActive || index == kPicDatabaseInactive) {
        painter.drawRect(2, 4, 12, 9);
        painter.drawEllipse(2, 1, 12, 6);
    } else {
        painter.drawRoundedRect(2, 2, 12, 12, 3, 3);
    }
    return pixmap;
}

} // namespace

QIcon picture(int index)
{
    static std::map<int, QIcon> cache;
    auto at = cache.find(index);
    if (at == cache.end())
        at = cache.emplace(index, QIcon(draw(index))).first;
    return at->second;
}

} // namespace quarim
