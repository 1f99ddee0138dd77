#include "kit/FocusRing.h"

#include "kit/HUDButton.h"
#include "kit/ReadingOrder.h"
#include "kit/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

namespace {

// Between the control's edge and the ring, and the ring's width.
constexpr int kFocusRingGap = 2;
constexpr qreal kFocusRingWidth = 1.5;

// A widget that holds the keyboard only for what it contains, or covers its parent as a layer does.
bool isHolder(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    return widget->isWindow() || (parent && widget->geometry().contains(parent->rect())) ||
           !ReadingOrder::focusables(widget).isEmpty();
}

} // namespace

FocusRing::FocusRing(QWidget& area) : QWidget(&area)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // The reason a control got the keyboard shows only in its focus event.
    qApp->installEventFilter(this);
}

QRect FocusRing::ringAround(const QWidget& control)
{
    const auto* button = qobject_cast<const HUDButton*>(&control);
    const QRect body = button ? button->bodyRect() : control.rect();
    const int out = kFocusRingGap + 2;
    return body.adjusted(-out, -out, out, out);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && parentWidget()->isAncestorOf(widget)) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // The window coming back gives the focus back where it was, marked as it was.
            const bool byKeyboard = reason == Qt::ActiveWindowFocusReason
                                        ? widget == m_target
                                        : reason != Qt::MouseFocusReason && !m_byMouse;
            follow(widget, byKeyboard);
        }
        break;
    case QEvent::KeyPress:
        m_byMouse = false;
        break;
    case QEvent::MouseButtonPress:
        m_byMouse = true;
        if (m_target && watched->isWidgetType() &&
            parentWidget()->isAncestorOf(static_cast<QWidget*>(watched)))
            follow(nullptr, false);
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (m_target && m_watched.contains(qobject_cast<QWidget*>(watched)))
            place();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::follow(QWidget* focused, bool byKeyboard)
{
    if (m_target)
        disconnect(m_target, &QObject::destroyed, this, &QWidget::hide);
    m_target = byKeyboard && focused && !isHolder(focused) ? focused : nullptr;
    m_watched.clear();
    if (m_target) {
        // A control deleted with its space gets no hide or move of its own before it goes.
        connect(m_target, &QObject::destroyed, this, &QWidget::hide);
        for (QWidget* w = m_target; w && w != parentWidget(); w = w->parentWidget())
            m_watched.append(w);
    }
    place();
}

void FocusRing::place()
{
    QWidget* target = m_target;
    if (!target || !target->isVisible() || !target->hasFocus()) {
        hide();
        return;
    }
    QWidget* top = parentWidget();
    const QRect ring(target->mapTo(top, ringAround(*target).topLeft()), ringAround(*target).size());
    // What shows of the control: the window, cut by every scroll area it sits in.
    QRect shown = top->rect();
    for (QWidget* w = target->parentWidget(); w && w != top; w = w->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
        if (area && area->viewport() == w)
            shown &= QRect(w->mapTo(top, QPoint()), w->size());
    }
    const QRect visible = ring & shown;
    if (visible.isEmpty()) {
        hide();
        return;
    }
    m_ring = ring.translated(-visible.topLeft());
    setGeometry(visible);
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::cyan(), kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = kFocusRingWidth / 2;
    painter.drawRoundedRect(QRectF(m_ring).adjusted(inset, inset, -inset, -inset), 4, 4);
}
