#pragma once

#include "state/MacSpace.h"

#include <QDateTime>
#include <QLocale>
#include <QTimer>
#include <QWidget>

class MacAppState;
class QAbstractButton;
class QLabel;
class StatusDot;
class TodoItem;

namespace store {
class Context;
template <typename T> class Query;
} // namespace store

// The strip across the top of the window: the wordmark and the current space's title, then on the
// right the store's sync status, how many of today's open to-dos the assistant can take on, the
// update on offer, a clock, the "Ask your journal" pill and the settings button. It rebuilds itself
// every second and whenever today's to-dos, the assistant's owner verdicts or the offer change. Its buttons
// only raise state flags.
class TopBar : public QWidget {
    Q_OBJECT

public:
    TopBar(store::Context& context, MacAppState& state, QWidget* parent = nullptr);
    ~TopBar() override;

    void setSpace(MacSpace space);
    MacSpace space() const { return m_space; }

    // Today's open to-dos whose owner is not the person, counted now.
    int briefsReadyCount() const;

    // Rebuilds every item from the current time, as the one-second timer does.
    void refresh();

    // "TUE 15 DEC · 09:41": weekday, day and month, then hour and minute, in `locale`'s order and
    // hour cycle, in capitals.
    static QString clockText(const QDateTime& date, const QLocale& locale = QLocale());
    // A time format without its seconds (and the separator before them) or time zone (and the space
    // before it): "HH:mm:ss t" gives "HH:mm".
    static QString hourAndMinuteFormat(const QString& timeFormat);
    // What the sync dot says. Nothing ever leaves this computer, so it never claims a sync.
    static QString syncText(bool cloudSyncDisabled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateOffer();
    // Keeps the to-do query on the current day.
    void followToday();

    store::Context& m_context;
    MacAppState& m_state;
    MacSpace m_space = MacSpace::home;
    QDateTime m_today;
    store::Query<TodoItem>* m_todos = nullptr;
    QTimer m_tick;
    QWidget* m_wordmark;
    QLabel* m_spaceTitle;
    StatusDot* m_syncDot;
    StatusDot* m_briefsDot;
    QAbstractButton* m_updateButton;
    QLabel* m_clock;
};
