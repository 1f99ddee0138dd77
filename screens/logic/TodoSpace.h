#pragma once

#include "features/TaskOwner.h"
#include "model/ProjectColor.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TodoItem;

// What the To-do space shows, apart from its widgets: today's table, the upcoming list, the week's
// bars and what the owner sorting is given. `today` is the start of the current local day; the
// to-dos come in the space's query order (sortOrder ascending).
namespace TodoSpace {

using TaskOwnerOf = std::function<TaskOwner(const TodoItem&)>;

// The colours the space draws its texts in, named as the theme names them.
enum class Tone { cyan, ink, ink2, ink3, accent, amber };

// How many upcoming to-dos the side panel lists; its count says how many there are in all.
inline constexpr int kUpcomingShown = 7;

// Today's to-dos in query order: those whose day is exactly `today` and, with a filter, whose owner
// (done ones included) is the filter's.
QList<TodoItem*> todayList(const QList<TodoItem*>& todos, const QDateTime& today,
                           std::optional<TaskOwner> filter, const TaskOwnerOf& ownerOf);

// "// 2 of 5 done" for the list shown.
QString todayMeta(const QList<TodoItem*>& today);

// "Nothing for today yet." without a filter, else "No assist tasks today." and the like.
QString emptyTodayText(std::optional<TaskOwner> filter);

// The open to-dos of later days, earliest day first; one day's keep their query order.
QList<TodoItem*> upcomingList(const QList<TodoItem*>& todos, const QDateTime& today);
// "// 9": every upcoming to-do, not only those listed.
QString upcomingMeta(qsizetype count);
// "SUN 20": the day as the upcoming row shows it.
QString upcomingDay(const QDateTime& day);

// The sortOrder a to-do added for today gets: one above the largest of all today's to-dos, whatever
// their owner, or 1 when today has none.
double nextTodaySortOrder(const QList<TodoItem*>& todos, const QDateTime& today);

// What the owner sorting sends: the open to-dos of today and later days, in query order.
QList<TodoItem*> classifyInput(const QList<TodoItem*>& todos, const QDateTime& today);

// The status column of a row: a text, or for the assistant's to-dos a button that opens the brief.
struct StatusCell {
    QString text; // as written; shown in capitals
    Tone tone = Tone::ink3;
    bool opensBrief = false;

    friend bool operator==(const StatusCell&, const StatusCell&) = default;
};
StatusCell statusCell(const TodoItem& todo, TaskOwner owner, bool hasBrief);

// One row of today's table, apart from its status.
struct TableRow {
    QString number;      // "01"
    bool tinted = false; // every second row is faintly lit
    QString title;
    bool done = false;
    std::optional<QString> projectName; // none: the row shows "—"
    ProjectColor projectColor = ProjectColor::White;
    QString tag; // "[CLAUDE]"
    Tone tagTone = Tone::cyan;
};
// `index` counts from 1.
TableRow tableRow(int index, const TodoItem& todo, TaskOwner owner);

// One day of the last seven: the to-dos completed on it (by completedAt's local day, whatever the
// to-do's own day) and its bar.
struct WeekBar {
    QDate day;
    QString weekday; // narrow: "M"
    int count = 0;
    double height = 0; // max(count × 90 / peak, 3), the busiest day (at least 1) giving 90
    bool today = false;

    friend bool operator==(const WeekBar&, const WeekBar&) = default;
};
inline constexpr double kBarPeak = 90;
inline constexpr double kBarStub = 3;
// Seven days, oldest first, today last.
QList<WeekBar> weekBars(const QList<TodoItem*>& todos, const QDateTime& today);
// The same from completion times alone; those outside the seven days are left out.
QList<WeekBar> weekBarsOf(const QList<QDateTime>& completions, const QDateTime& today);

} // namespace TodoSpace
