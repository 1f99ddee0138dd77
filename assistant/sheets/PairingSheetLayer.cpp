/*
 * Covers a host widget with a dimming layer and keeps the pairing view in its middle. An event
 * filter on the host reports resizes to follow(), which does the placing. When the view is
 * dismissed, the layer hides itself and emits closed(), but does not delete itself.
 */
#include "assistant/sheets/PairingSheetLayer.h"

#include "app/kit/Theme.h"
#include "assistant/sheets/PairingView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

// `host` must not be null. It becomes the parent and so owns the layer, which in turn owns the
// view.
PairingSheetLayer::PairingSheetLayer(MacAppState& state, QWidget* host)
    : QWidget(host), m_host(host), m_view(new PairingView(state, this))
{
    setAttribute(Qt::WA_NoMousePropagation);
    host->installEventFilter(this);
    connect(m_view, &PairingView::dismissed, this, [this] {
        // Hidden before the signal, and nothing is touched after it, because a slot may delete the
        // layer.
        hide();
        emit closed();
    });
    // The filter sees only later resizes, so the first placement is made here.
    follow();
}

PairingSheetLayer::~PairingSheetLayer()
{
    // m_host turns null when the host is destroyed, so the filter is removed only while there is a
    // host.
    if (m_host)
        m_host->removeEventFilter(this);
}

void PairingSheetLayer::follow()
{
    if (!m_host)
        return;
    setGeometry(m_host->rect());
    const QSize panel = m_view->size();
    m_view->move((width() - panel.width()) / 2, (height() - panel.height()) / 2);
    raise();
}

bool PairingSheetLayer::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the event still goes on to the host.
    if (watched == m_host && event->type() == QEvent::Resize)
        follow();
    return QWidget::eventFilter(watched, event);
}

void PairingSheetLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 150));
    // A faint rim sets the sheet off from the dimmed window, which wears the same backdrop.
    painter.setPen(QPen(Theme::withOpacity(Theme::cyan(), 0.25), 1));
    // Half a pixel outside the view, since the view, being a child, would paint over a line inside
    // its own area.
    painter.drawRect(QRectF(m_view->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5));
}

void PairingSheetLayer::mousePressEvent(QMouseEvent* event)
{
    // The window beneath is out of reach while the sheet is up.
    event->accept();
}

void PairingSheetLayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Raises the layer again, above siblings created since it was constructed.
    follow();
    m_view->setFocus();
}
