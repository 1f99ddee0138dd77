#include "kit/FilledLight.h"

#include "kit/AddedLight.h"
#include "kit/CoveredArea.h"

#include <QPainter>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

void fillLight(QPainter& painter, QImage& target, const QPointF* points, int count, const QColor& color)
{
    if (count < 3 || color.alpha() == 0)
        return;
    const double ratio = target.devicePixelRatio();
    // The corners on the painter's grid of 64ths of a pixel.
    QVarLengthArray<QPointF, 32> corners(count);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    bool finite = true;
    for (int i = 0; i < count; ++i) {
        const QPointF p = points[i] * ratio;
        finite = finite && std::abs(p.x()) < 1e6 && std::abs(p.y()) < 1e6;
        if (!finite)
            break;
        corners[i] = QPointF(qRound(p.x() * 64) / 64.0, qRound(p.y() * 64) / 64.0);
        left = std::min(left, corners[i].x());
        right = std::max(right, corners[i].x());
        top = std::min(top, corners[i].y());
        bottom = std::max(bottom, corners[i].y());
    }
    if (!finite || target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied || left < 0 ||
        top < 0 || right >= target.width() - 1 || bottom >= target.height() - 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(points, count, Qt::WindingFill);
        return;
    }
    const int x0 = CoveredArea::floorOf(left), y0 = CoveredArea::floorOf(top);
    CoveredArea coverage(x0, y0, CoveredArea::ceilOf(right) - x0 + 1, CoveredArea::ceilOf(bottom) - y0 + 1);
    for (int i = 0; i < count; ++i)
        coverage.addEdge(corners[i], corners[(i + 1) % count]);
    const AddedLight light(target, color, 256);
    coverage.sweep([&](int x, int y, int length, double share) {
        // In 256ths and capped at full, as the painter's antialiasing counts it: rounded towards the
        // polygon's inside where its edges run one way, away from it where they run the other (never
        // below nothing, where truncating is the floor).
        const double amount = std::min(256.0, std::abs(share) * 256);
        light.addRun(x, y, length, std::min(255, share < 0 ? CoveredArea::ceilOf(amount) : int(amount)));
    });
}
