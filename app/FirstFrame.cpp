#include "app/FirstFrame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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
