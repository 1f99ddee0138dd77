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
        if (!m_stamped && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            m_stamped = true;
            // The window paints its children and flushes in this same turn: stamp when it is over.
            QTimer::singleShot(0, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("first-frame %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    bool m_stamped = false;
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
