#include "kit/PaintAhead.h"

#include <QElapsedTimer>
#include <QTimer>

PaintAhead* PaintAhead::start(QWidget* root, QWidget* covering, std::chrono::milliseconds gap,
                              std::chrono::milliseconds budget)
{
    return new PaintAhead(root, covering, gap, budget);
}

PaintAhead::PaintAhead(QWidget* root, QWidget* covering, std::chrono::milliseconds gap,
                       std::chrono::milliseconds budget)
    : QObject(root), m_root(root), m_covering(covering), m_budget(budget), m_timer(new QTimer(this))
{
    m_timer->setInterval(gap);
    connect(m_timer, &QTimer::timeout, this, &PaintAhead::step);
    m_timer->start();
}

void PaintAhead::stop()
{
    m_timer->stop();
    deleteLater();
}

void PaintAhead::collect(QWidget* widget, QWidget* covering)
{
    if (widget == covering || !widget->isVisible())
        return;
    m_widgets.append(widget);
    // Children paint after their parent, in the order they are stacked.
    for (QObject* child : widget->children()) {
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
            collect(static_cast<QWidget*>(child), covering);
    }
}

void PaintAhead::step()
{
    QElapsedTimer spent;
    spent.start();
    // Widgets just added to a shown one show a turn later: they are looked for when the painting starts.
    if (!m_collected) {
        m_collected = true;
        if (m_root)
            collect(m_root, m_covering);
    }
    do {
        if (m_next >= m_widgets.size()) {
            stop();
            return;
        }
        paint(m_widgets[m_next++]);
    } while (spent.elapsed() < m_budget.count());
}

void PaintAhead::paint(QWidget* widget)
{
    // A widget gone or hidden since is painted when it shows, as any other.
    if (!widget || !widget->isVisible() || widget->size().isEmpty())
        return;
    const qreal ratio = widget->devicePixelRatioF();
    const QSize pixels = widget->size() * ratio;
    if (m_scratch.width() < pixels.width() || m_scratch.height() < pixels.height())
        m_scratch = QImage(pixels.expandedTo(m_scratch.size()), QImage::Format_ARGB32_Premultiplied);
    m_scratch.setDevicePixelRatio(ratio);
    widget->render(&m_scratch, QPoint(), QRegion(), QWidget::RenderFlags());
}
