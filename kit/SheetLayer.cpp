#include "kit/SheetLayer.h"

#include "kit/ReadingOrder.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr int kMargin = 24;

} // namespace

SheetLayer::SheetLayer(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    hide();
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

bool SheetLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void SheetLayer::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        // A content of fixed size keeps it when the window is large enough again after shrinking.
        m_fixedSize = content->minimumSize() == content->maximumSize() ? content->minimumSize() : QSize();
        placeContent();
        content->show();
    }
}

void SheetLayer::close()
{
    hide();
    setContent(nullptr);
}

QRect SheetLayer::panelRect() const
{
    return m_content ? m_content->geometry() : QRect();
}

void SheetLayer::placeContent()
{
    if (!m_content)
        return;
    const QSize preferred =
        m_fixedSize.isValid() ? m_fixedSize : m_content->sizeHint().expandedTo(m_content->minimumSizeHint());
    const QSize available =
        rect().adjusted(kMargin, kMargin, -kMargin, -kMargin).size().expandedTo(QSize(1, 1));
    const QSize size = preferred.boundedTo(available);
    if (m_fixedSize.isValid())
        m_content->setFixedSize(size);
    m_content->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

bool SheetLayer::event(QEvent* event)
{
    if (event->type() == QEvent::Show) {
        placeContent();
        m_returningFocus.remember(this);
        focusFirst(Qt::PopupFocusReason);
    } else if (event->type() == QEvent::LayoutRequest) {
        placeContent();
    }
    return QWidget::event(event);
}

bool SheetLayer::focusNextPrevChild(bool next)
{
    // Asked while hiding with the focus inside: the focus goes back to where it was before.
    if (!isVisible())
        return m_returningFocus.restore(this);
    // Asked because the control with the keyboard is going (a button hidden as the sheet moved on, a
    // step replaced): the keyboard goes where it went when the sheet was shown, not to the sheet's
    // frame, so that Tab and Return keep reaching controls.
    const QWidget* focused = QApplication::focusWidget();
    if (focused && !focused->isVisible() && isAncestorOf(focused)) {
        focusFirst(Qt::OtherFocusReason);
        return true;
    }
    return focusNextWithin(this, next);
}

void SheetLayer::focusFirst(Qt::FocusReason reason)
{
    // The keyboard belongs to the sheet: its first control, or the layer itself for Escape.
    QWidget* first = m_content ? ReadingOrder::focusables(m_content).value(0) : nullptr;
    (first ? first : this)->setFocus(reason);
}

bool SheetLayer::focusNextWithin(QWidget* layer, bool next)
{
    return ReadingOrder::focusNext(layer, next);
}

void SheetLayer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit dismissRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SheetLayer::mousePressEvent(QMouseEvent* event)
{
    // A click beside the sheet goes nowhere, as with any modal sheet.
    event->accept();
}

void SheetLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 140));
    if (m_content) {
        painter.setPen(QPen(Theme::withOpacity(Theme::cyan(), 0.35), 1));
        painter.drawRect(QRectF(m_content->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5));
    }
}

void SheetLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeContent();
}
