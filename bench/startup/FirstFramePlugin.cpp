// Loaded into a Qt application by the start-up benchmark (QT_QPA_GENERIC_PLUGINS): prints the
// monotonic time, in nanoseconds, at which the first frame of a top-level window had been painted,
// as "first-frame <ns>" on standard output, then, once the window has had time to boot, the longest
// the main thread went without turning its event loop since that frame, as "longest-stall <ms>"; and
// quits the application the ordinary way when a line arrives on standard input (so the next start is
// not one after a crash).
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Longer than the boot sequence and its fade.
constexpr qint64 kWatchNs = 6'000'000'000;
constexpr int kTickMs = 5;

qint64 firstFramePluginMonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Ticks on the main thread from the first frame on: the longest gap between two ticks is the longest
// the program kept the person waiting for a frame.
class StallWatch : public QObject {
public:
    explicit StallWatch(QObject* parent) : QObject(parent)
    {
        m_start = m_last = firstFramePluginMonotonicNs();
        m_timer.setInterval(kTickMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }

private:
    void tick()
    {
        const qint64 now = firstFramePluginMonotonicNs();
        m_longest = std::max(m_longest, now - m_last - qint64(kTickMs) * 1000000);
        m_last = now;
        if (now - m_start < kWatchNs)
            return;
        m_timer.stop();
        std::printf("longest-stall %.1f\n", double(std::max<qint64>(m_longest, 0)) / 1e6);
        std::fflush(stdout);
    }

    QTimer m_timer;
    qint64 m_start = 0;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

class FirstFrameFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_stamped)
            return false;
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            m_painted = true;
            // Painted outside an exposure: the frame is flushed in this same turn, so stamp when it is
            // over.
            if (!m_delivering) {
                m_stamped = true;
                QTimer::singleShot(0, this, [this] { stamp(); });
            }
        }
        // An exposure is painted and flushed while it is delivered: deliver it here, so that the stamp
        // is taken the moment that is over, before anything the program queued while it was painted.
        if (event->type() == QEvent::Expose && watched->isWindowType() && !m_delivering) {
            m_delivering = true;
            QCoreApplication::sendEvent(watched, event);
            m_delivering = false;
            if (m_painted && !m_stamped) {
                m_stamped = true;
                stamp();
            }
            return true;
        }
        return false;
    }

private:
    void stamp()
    {
        std::printf("first-frame %lld\n", (long long)firstFramePluginMonotonicNs());
        std::fflush(stdout);
        new StallWatch(this);
    }

    bool m_stamped = false;
    bool m_painted = false;
    bool m_delivering = false;
};

} // namespace

class FirstFramePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "firstframe.json")
public:
    QObject* create(const QString&, const QString&) override
    {
        auto* filter = new FirstFrameFilter;
        QCoreApplication::instance()->installEventFilter(filter);
        auto* input = new QSocketNotifier(0, QSocketNotifier::Read, filter);
        QObject::connect(input, &QSocketNotifier::activated, filter, [input] {
            input->setEnabled(false);
            QCoreApplication::quit();
        });
        return filter;
    }
};

#include "FirstFramePlugin.moc"
