#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <algorithm>

// An application that times every event it hands out from the event loop (nested ones count within
// the outer one): the longest (and what it was) and their sum since the figures were last cleared.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const int type = event->type();
        const char* name = receiver->metaObject()->className();
        const bool handled = QApplication::notify(receiver, event);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (ms > longest) {
            longest = ms;
            longestWhat = QStringLiteral("%1 event %2").arg(QLatin1String(name)).arg(type);
        }
        busy += ms;
        --m_depth;
        return handled;
    }

    double longest = 0;
    QString longestWhat;
    double busy = 0;

private:
    int m_depth = 0;
};
