// Loaded into a Qt application by the start-up benchmark (QT_QPA_GENERIC_PLUGINS): prints the
// monotonic time, in nanoseconds, at which the first frame of a top-level window had been painted,
// as "first-frame <ns>" on standard output, and quits the application the ordinary way when a line
// arrives on standard input (so the next start is not one after a crash).
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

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
                QTimer::singleShot(0, [] { stamp(); });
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
    static void stamp()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-frame %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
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
