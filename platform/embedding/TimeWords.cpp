#include "platform/embedding/TimeWords.h"

#include <QHash>

namespace TimeWords {
namespace {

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
    if (word.endsWith(QLatin1Char('s'))) {
        word.chop(1);
        return times.value(word);
    }
    return {};
}

} // namespace

QStringList withDaysMeant(QStringList words)
{
    for (qsizetype i = 2; i < words.size(); ++i) {
        const qsizetype day = weekdays().indexOf(words[i]);
        if (day < 0 || words[i - 2] != QLatin1String("day"))
            continue;
        int shift = 0;
        if (words[i - 1] == QLatin1String("after"))
            shift = 1;
        else if (words[i - 1] == QLatin1String("before"))
            shift = -1;
        if (shift != 0)
            words[i] = weekdays().at((day + shift + 7) % 7);
    }
    return words;
}

QList<QByteArray> timesNamed(const QStringList& words, qsizetype index)
{
    QList<QByteArray> times;
    const QString& word = words.at(index);
    if (const QByteArray own = timeOfWord(word); !own.isEmpty())
        times.append(own);
    if (index > 0) {
        const QString& before = words.at(index - 1);
        if (before == QLatin1String("before") && word == QLatin1String("work"))
            times.append(QByteArrayLiteral("morning"));
        else if (before == QLatin1String("after") && word == QLatin1String("work"))
            times.append(QByteArrayLiteral("evening"));
    }
    return times;
}

} // namespace TimeWords
