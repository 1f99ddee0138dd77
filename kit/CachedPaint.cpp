/*
 * Answers a widget's paint events from a stored pixmap through an event filter. When the pixmap no
 * longer fits, the widget paints itself and one take() is queued on the event loop to render a new
 * one for later paints.
 */
#include "kit/CachedPaint.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

CachedPaint* CachedPaint::install(QWidget* widget)
{
    return new CachedPaint(widget);
}

CachedPaint::CachedPaint(QWidget* widget) : QObject(widget), m_widget(widget)
{
    widget->installEventFilter(this);
}

void CachedPaint::invalidate()
{
    m_picture = QPixmap();
    if (m_widget)
        m_widget->update();
}

bool CachedPaint::holdsPicture() const
{
    return m_widget && pictureFits();
}

bool CachedPaint::pictureFits() const
{
    // The logical size is kept separately because the pixmap's is in rounded device pixels: 101
    // wide at ratio 1.25 gives 126.
    return !m_picture.isNull() && m_size == m_widget->size() &&
           m_picture.devicePixelRatio() == m_widget->devicePixelRatioF();
}

bool CachedPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_widget || event->type() != QEvent::Paint || m_taking)
        return false;
    if (!pictureFits()) {
        // Taken outside a paint: rendering a widget while it paints on screen would end its paint.
        if (!m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, &CachedPaint::take);
        }
        return false;
    }
    QPainter painter(m_widget);
    painter.drawPixmap(0, 0, m_picture);
    return true;
}

void CachedPaint::take()
{
    m_pending = false;
    if (!m_widget || m_widget->size().isEmpty() || !m_widget->isVisible()) {
        m_picture = QPixmap();
        return;
    }
    const qreal ratio = m_widget->devicePixelRatioF();
    QPixmap picture(m_widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // render() sends a paint event through this same filter; the flag lets it reach the widget
    // instead of queuing another take().
    m_taking = true;
    m_widget->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    m_taking = false;
    m_picture = std::move(picture);
    m_size = m_widget->size();
}
