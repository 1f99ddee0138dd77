/*
 * Maps words to coarse times of the week and day through fixed tables and the few words standing
 * before them. Two independent steps work on one word list: the first rewrites relative days in
 * place, the second reads the times named at one index. The rewriting has to come first to count,
 * since the second step knows nothing of relative days: "day after friday" gives "weekday" as it
 * stands, but "weekend" once its last word has become "saturday". Both compare exact lower-case
 * words, and the list keeps its length, so indexes into it stay valid.
 */
#include "platform/embedding/TimeWords.h"

#include <QHash>

namespace TimeWords {
namespace {

// Monday must stay first and the order unbroken, because the day arithmetic below uses the
// position in this list.
const QStringList& weekdays()
{
    static const QStringList days = {
        QStringLiteral("monday"),   QStringLiteral("tuesday"), QStringLiteral("wednesday"),
        QStringLiteral("thursday"), QStringLiteral("friday"),  QStringLiteral("saturday"),
        QStringLiteral("sunday"),
    };
    return days;
}

// The word's time of its own; plurals ("evenings", "sundays") mean the same.
QByteArray timeOfWord(QString word)
{
    static const QHash<QString, QByteArray> times = [] {
        QHash<QString, QByteArray> table;
        const auto add = [&table](const QByteArray& time, std::initializer_list<const char*> words) {
            for (const char* each : words)
                table.insert(QString::fromLatin1(each), time);
        };
        add("weekend", {"weekend", "saturday", "sunday"});
        add("weekday", {"weekday", "weeknight", "monday", "tuesday", "wednesday", "thursday", "friday"});
        add("morning", {"morning", "breakfast", "dawn", "sunrise", "daybreak", "forenoon"});
        add("afternoon", {"afternoon", "lunch", "lunchtime", "midday", "noon"});
        add("evening", {"evening", "night", "tonight", "dinner", "supper", "dusk", "sunset", "bedtime",
                        "overnight", "nighttime"});
        return table;
    }();
    if (const auto found = times.constFind(word); found != times.cend())
        return *found;
    // Tried only after the exact word has failed; a single "s" is dropped, and a word still not in
    // the table gives an empty array, which means no time.
    if (word.endsWith(QLatin1Char('s'))) {
        word.chop(1);
        return times.value(word);
    }
    return {};
}

} // namespace

QStringList withDaysMeant(QStringList words)
{
    // "The end of the weekend" is Sunday, "the start of the week" Monday.
    for (qsizetype i = 2; i < words.size(); ++i) {
        const QString& edge = words[i - 2];
        const bool start = edge == QLatin1String("start") || edge == QLatin1String("beginning");
        const bool end = edge == QLatin1String("end");
        if ((!start && !end) || words[i - 1] != QLatin1String("of"))
            continue;
        // The article is optional: in "end of the weekend" the period is one word further on than
        // in "end of weekend". A list that ends in "the" stays on it and matches nothing.
        qsizetype period = i;
        if (words[period] == QLatin1String("the") && period + 1 < words.size())
            ++period;
        // "End of the week" is left unchanged; only its start names a day.
        if (words[period] == QLatin1String("weekend"))
            words[period] = start ? QStringLiteral("saturday") : QStringLiteral("sunday");
        else if (words[period] == QLatin1String("week") && start)
            words[period] = QStringLiteral("monday");
    }
    for (qsizetype i = 2; i < words.size(); ++i) {
        const qsizetype day = weekdays().indexOf(words[i]);
        if (day < 0 || words[i - 2] != QLatin1String("day"))
            continue;
        int shift = 0;
        if (words[i - 1] == QLatin1String("after"))
            shift = 1;
        else if (words[i - 1] == QLatin1String("before"))
            shift = -1;
        // Adding 7 keeps the remainder from going negative: the day before Monday is (0 - 1 + 7) %
        // 7 = 6, Sunday, and the day after Sunday is (6 + 1 + 7) % 7 = 0, Monday.
        if (shift != 0)
            words[i] = weekdays().at((day + shift + 7) % 7);
    }
    return words;
}

// The index must lie within the list.
QList<QByteArray> timesNamed(const QStringList& words, qsizetype index)
{
    QList<QByteArray> times;
    const QString& word = words.at(index);
    if (const QByteArray own = timeOfWord(word); !own.isEmpty())
        times.append(own);
    // Before or after work, one's job or shift ("ahead of my job"): the morning or the evening.
    if (word != QLatin1String("work") && word != QLatin1String("job") && word != QLatin1String("shift"))
        return times;
    // Steps back over at most one "my" or "the": for "ahead of my job" with index 3, it goes from
    // 2 to 1, the "of" that needs "ahead" before it.
    qsizetype before = index - 1;
    if (before >= 0 && (words.at(before) == QLatin1String("my") || words.at(before) == QLatin1String("the")))
        --before;
    if (before < 0)
        return times;
    const QString& relation = words.at(before);
    const bool ahead =
        relation == QLatin1String("of") && before > 0 && words.at(before - 1) == QLatin1String("ahead");
    if (relation == QLatin1String("before") || ahead)
        times.append(QByteArrayLiteral("morning"));
    else if (relation == QLatin1String("after"))
        times.append(QByteArrayLiteral("evening"));
    return times;
}

} // namespace TimeWords
