#include "app/FirstFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef QUORVEL_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace {

class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* widget, std::function<void()> then) : QObject(widget), m_then(std::move(then)) {}

    void watch(QWindow* handle)
    {
        m_handle = handle;
        handle->installEventFilter(this);
    }

    void fire()
    {
        if (!m_then)
            return;
        if (m_handle)
            m_handle->removeEventFilter(this);
        const std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        deleteLater();
        then();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The exposure is painted while this event is handled: the queued call comes after the frame.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, &FirstFrameWatch::fire);
        }
        return false;
    }

private:
    std::function<void()> m_then;
    QPointer<QWindow> m_handle;
};

} // namespace

void whenFirstFramePainted(QWidget* widget, std::function<void()> then, std::chrono::milliseconds atTheLatest)
{
    auto* watch = new FirstFrameWatch(widget, std::move(then));
    QWindow* handle = widget->window()->windowHandle();
    if (handle && !handle->isExposed())
        watch->watch(handle);
    else
        QTimer::singleShot(0, watch, &FirstFrameWatch::fire);
    QTimer::singleShot(atTheLatest, watch, &FirstFrameWatch::fire);
}

void fillUnpaintedWithWindowColour(QWidget* window)
{
#ifdef QUORVEL_HAS_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window || !window->isWindow())
        return;
    // A true-colour window's pixel is its red, green and blue in the low three bytes; the top byte is
    // the alpha of a window with one, and ignored by one without.
    const uint32_t pixel = 0xff000000u | window->palette().color(QPalette::Window).rgb();
    xcb_change_window_attributes(x11->connection(), xcb_window_t(window->winId()), XCB_CW_BACK_PIXEL, &pixel);
#else
    Q_UNUSED(window);
#endif
}
