// Loaded into the program by the idle benchmark (QT_QPA_GENERIC_PLUGINS): takes one command a line on
// standard input and answers one line on standard output, so the benchmark can walk the program through
// its spaces without synthetic input. Commands:
//   click NAME   clicks the shown button of that object name; answers "ok" or "missing"
//   core         answers "core W H", the size of the largest shown particle core ("core 0 0" when none)
//   resize W H  resizes the main window
//   minimise / restore   the main window
//   paints       answers "paints" and the widgets painted since the last time it was asked, by class
//   level on / level off   moves the energy of every shown particle core twenty times a second, as a
//                microphone's level does while the talk overlay records; answers "ok"
//   quit         quits the ordinary way
#include <QAbstractButton>
#include <QApplication>
#include <QGenericPlugin>
#include <QMap>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

QWidget* mainWindow()
{
    QWidget* largest = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() &&
            (!largest || window->width() * window->height() > largest->width() * largest->height()))
            largest = window;
    }
    return largest;
}

// Counts paint events by the class of the widget painted.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_counts[QByteArray(watched->metaObject()->className()) + '/' + watched->objectName().toUtf8()];
        return false;
    }
    QByteArray take()
    {
        QByteArray answer = "paints";
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            answer += ' ' + it.key() + '=' + QByteArray::number(it.value());
        m_counts.clear();
        return answer;
    }

private:
    QMap<QByteArray, int> m_counts;
};

QByteArray run(const QByteArray& line)
{
    const QList<QByteArray> words = line.trimmed().split(' ');
    const QByteArray& command = words.value(0);
    if (command == "click") {
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            if (button && button->isVisible() && button->objectName() == QString::fromUtf8(words.value(1))) {
                button->click();
                return "ok";
            }
        }
        return "missing";
    }
    if (command == "core") {
        QSize largest(0, 0);
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->isVisible() && qstrcmp(widget->metaObject()->className(), "HoloCore") == 0 &&
                widget->width() * widget->height() > largest.width() * largest.height())
                largest = widget->size();
        }
        return "core " + QByteArray::number(largest.width()) + ' ' + QByteArray::number(largest.height());
    }
    if (command == "minimise" || command == "restore") {
        QWidget* window = mainWindow();
        if (!window)
            return "missing";
        if (command == "minimise") {
            window->showMinimized();
        } else {
            window->showNormal();
            window->activateWindow();
        }
        return "ok";
    }
    if (command == "resize") {
        QWidget* window = mainWindow();
        if (!window)
            return "missing";
        window->resize(words.value(1).toInt(), words.value(2).toInt());
        return "ok";
    }
    if (command == "paints") {
        static PaintCounter* counter = [] {
            auto* created = new PaintCounter;
            QCoreApplication::instance()->installEventFilter(created);
            return created;
        }();
        return counter->take();
    }
    if (command == "level") {
        static QTimer* level = [] {
            auto* timer = new QTimer(QCoreApplication::instance());
            timer->setInterval(50);
            QObject::connect(timer, &QTimer::timeout, [] {
                static int step = 0;
                const double energy = 0.15 + 0.35 * std::abs(std::sin(0.7 * ++step));
                for (QWidget* widget : QApplication::allWidgets()) {
                    if (widget->isVisible() && qstrcmp(widget->metaObject()->className(), "HoloCore") == 0)
                        widget->setProperty("energy", energy);
                }
            });
            return timer;
        }();
        if (words.value(1) == "on")
            level->start();
        else
            level->stop();
        return "ok";
    }
    if (command == "quit") {
        QCoreApplication::quit();
        return "ok";
    }
    return "unknown";
}

class CommandReader : public QObject {
public:
    CommandReader()
    {
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input, &QSocketNotifier::activated, this, [this, input] {
            char buffer[512];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                input->setEnabled(false);
                return;
            }
            m_pending.append(buffer, got);
            qsizetype end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                const QByteArray answer = run(m_pending.left(end));
                m_pending.remove(0, end + 1);
                std::printf("%s\n", answer.constData());
                std::fflush(stdout);
            }
        });
    }

private:
    QByteArray m_pending;
};

} // namespace

class IdlePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "idle.json")
public:
    QObject* create(const QString&, const QString&) override { return new CommandReader; }
};

#include "IdlePlugin.moc"
