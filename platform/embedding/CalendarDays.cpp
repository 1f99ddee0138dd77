/*
 * Turns a calendar day, or the words of a question, into named and weighted features, and maps
 * those names to fixed component indices. ofDay() describes a date and namedIn() finds days and
 * periods in words; both spell a feature alike, such as "on:2024-05-01" or "dm:may", and that
 * shared spelling is what lets a question meet an entry. componentsOf() then reads the name back:
 * it looks the index up in a table, or works it out from the year or date in the name. All three
 * draw on the same lists of weekdays, months and holidays, so a change to a list reaches both
 * sides at once.
 */
#include "platform/embedding/CalendarDays.h"

#include "platform/embedding/FeatureHash.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <optional>

namespace CalendarDays {
namespace {

// Monday comes first, so QDate::dayOfWeek() minus 1 is the index: a Wednesday is 3 and reads entry
// 2. The names are in lower case because namedIn() looks lower-cased words up here.
const QStringList& calendarWeekdays()
{
    static const QStringList days = {
        QStringLiteral("monday"),   QStringLiteral("tuesday"), QStringLiteral("wednesday"),
        QStringLiteral("thursday"), QStringLiteral("friday"),  QStringLiteral("saturday"),
        QStringLiteral("sunday"),
    };
    return days;
}

const QStringList& months()
{
    static const QStringList names = {
        QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),
        QStringLiteral("april"),   QStringLiteral("may"),      QStringLiteral("june"),
        QStringLiteral("july"),    QStringLiteral("august"),   QStringLiteral("september"),
        QStringLiteral("october"), QStringLiteral("november"), QStringLiteral("december"),
    };
    return names;
}

// Holidays on the same date every year.
struct Holiday {
    // Follows "dh:" in the feature's name and is the key holidayAt() searches by. A name changed
    // here alone would make that search give a null pointer, which namedIn() dereferences
    // untested.
    const char* name;
    int month;
    int day;
};
// A new entry needs kOwnComponents raised by one, which moves the components of the years and
// dates. None of these is 29 February, so lastHoliday() gets a valid date in any year.
constexpr Holiday kHolidays[] = {
    {"new-years-day", 1, 1},   {"valentines-day", 2, 14}, {"halloween", 10, 31},
    {"christmas-eve", 12, 24}, {"christmas-day", 12, 25}, {"boxing-day", 12, 26},
    {"new-years-eve", 12, 31},
};

QByteArray seasonOf(int month)
{
    static const char* const seasons[] = {"winter", "winter", "spring", "spring", "spring", "summer",
                                          "summer", "summer", "autumn", "autumn", "autumn", "winter"};
    // Read without a range check, so `month` must be 1 to 12; ofDay() has refused invalid dates
    // before it asks.
    return seasons[month - 1];
}

// The colder months are November to March, the warmer May to September.
QByteArray warmthOf(int month)
{
    // An "or", since the cold months run across the year's end: 12 passes the first test, 2 the
    // second.
    if (month >= 11 || month <= 3)
        return "cold";
    if (month >= 5 && month <= 9)
        return "warm";
    // April and October are neither, and ofDay() then adds no "dc:" feature.
    return {};
}

QByteArray dateName(const QDate& day)
{
    // The prefix earns a date its full weight in namedIn(), and componentsOf() parses the rest
    // back into a date, so both must change together with this format.
    return "on:" + day.toString(Qt::ISODate).toLatin1();
}

QByteArray yearName(int year)
{
    return "yr:" + QByteArray::number(year);
}

// The holiday's date in the year of `today`, or the year before when it is still to come.
QDate lastHoliday(const Holiday& holiday, const QDate& today)
{
    const QDate thisYear(today.year(), holiday.month, holiday.day);
    // On 10 March 2024 Christmas Day is still to come, so 2023-12-25 is meant, while Valentine's
    // Day is 2024-02-14. A holiday falling today counts as this year's.
    return thisYear <= today ? thisYear : QDate(today.year() - 1, holiday.month, holiday.day);
}

// Words before a month or season name that make it one ("in may", "last spring"), since "may",
// "march", "spring" and "fall" are also other words.
bool namesPeriod(const QString& before)
{
    static const QSet<QString> words = {
        QStringLiteral("in"),     QStringLiteral("last"),  QStringLiteral("this"),    QStringLiteral("early"),
        QStringLiteral("late"),   QStringLiteral("mid"),   QStringLiteral("during"),  QStringLiteral("since"),
        QStringLiteral("until"),  QStringLiteral("of"),    QStringLiteral("through"), QStringLiteral("that"),
        QStringLiteral("the"),    QStringLiteral("every"), QStringLiteral("each"),    QStringLiteral("next"),
        QStringLiteral("before"), QStringLiteral("after"),
    };
    // The first word of a text has an empty `before`, which is not in the set: "march was cold"
    // names no month, "in march" does.
    return words.contains(before);
}

std::optional<int> count(const QString& word)
{
    static const QHash<QString, int> numbers = {
        {QStringLiteral("a"), 1},       {QStringLiteral("an"), 1},      {QStringLiteral("one"), 1},
        {QStringLiteral("two"), 2},     {QStringLiteral("three"), 3},   {QStringLiteral("four"), 4},
        {QStringLiteral("five"), 5},    {QStringLiteral("six"), 6},     {QStringLiteral("seven"), 7},
        {QStringLiteral("eight"), 8},   {QStringLiteral("nine"), 9},    {QStringLiteral("ten"), 10},
        {QStringLiteral("eleven"), 11}, {QStringLiteral("twelve"), 12},
    };
    if (const auto found = numbers.constFind(word); found != numbers.cend())
        return *found;
    bool ok = false;
    const int value = word.toInt(&ok);
    // Zero is refused, so "0 days ago" names no day, and the upper limit keeps the sums in
    // namedIn() small: 1000 fortnights are 14000 days.
    if (ok && value >= 1 && value <= 1000)
        return value;
    return std::nullopt;
}

QString singular(const QString& word)
{
    // Does not ask whether the word is a plural ("christmas" becomes "christma"), so the result is
    // fit only for comparing with known names.
    return word.endsWith(QLatin1Char('s')) ? word.chopped(1) : word;
}

// The holiday the words from `index` name, and how many words name it.
std::optional<std::pair<const Holiday*, int>> holidayAt(const QStringList& words, qsizetype index)
{
    // Past the end this gives an empty text, which equals no name, so the looks ahead below need
    // no bounds of their own.
    const auto at = [&](qsizetype i) { return i < words.size() ? words[i] : QString(); };
    const auto find = [](const char* name) {
        for (const Holiday& holiday : kHolidays) {
            if (qstrcmp(holiday.name, name) == 0)
                return &holiday;
        }
        return static_cast<const Holiday*>(nullptr);
    };
    const QString& word = words[index];
    if (word == QLatin1String("christmas") || word == QLatin1String("xmas")) {
        // Tested before the plain holiday, or "christmas eve" would be taken for Christmas Day.
        if (at(index + 1) == QLatin1String("eve"))
            return std::pair{find("christmas-eve"), 2};
        return std::pair{find("christmas-day"), at(index + 1) == QLatin1String("day") ? 2 : 1};
    }
    if (word == QLatin1String("boxing") && at(index + 1) == QLatin1String("day"))
        return std::pair{find("boxing-day"), 2};
    if (word == QLatin1String("halloween"))
        return std::pair{find("halloween"), 1};
    if (word == QLatin1String("hogmanay"))
        return std::pair{find("new-years-eve"), 1};
    if (word == QLatin1String("valentine") || word == QLatin1String("valentines")) {
        // SentenceEmbedding::words() splits at the apostrophe, so "valentine's day" arrives as
        // "valentine", "s", "day" and three words are taken; "valentines day" takes two.
        qsizetype next = index + 1;
        if (at(next) == QLatin1String("s"))
            ++next;
        if (at(next) == QLatin1String("day"))
            ++next;
        return std::pair{find("valentines-day"), int(next - index)};
    }
    if (word == QLatin1String("new")) {
        // "year" with a following "s" is tried before the bare "year", which would stop at the "s"
        // and miss an "eve" after it. For "new year's eve", `next` comes to rest 3 past `index`
        // and four words are taken. "New" before another word, as in "new shoes", is no holiday.
        qsizetype next = index + 1;
        if (at(next) == QLatin1String("years"))
            ++next;
        else if (at(next) == QLatin1String("year") && at(next + 1) == QLatin1String("s"))
            next += 2;
        else if (at(next) == QLatin1String("year"))
            ++next;
        else
            return std::nullopt;
        if (at(next) == QLatin1String("eve"))
            return std::pair{find("new-years-eve"), int(next + 1 - index)};
        return std::pair{find("new-years-day"),
                         int(next + (at(next) == QLatin1String("day") ? 1 : 0) - index)};
    }
    return std::nullopt;
}

// The last `weekday` (1 Monday … 7 Sunday) before `today`, or on it with `orToday`.
QDate lastWeekday(const QDate& today, int weekday, bool orToday)
{
    // Adding 7 keeps the left side of % positive. On a Wednesday (3), Sunday (7) gives (3 - 7 + 7)
    // % 7 = 3 days back.
    int back = (today.dayOfWeek() - weekday + 7) % 7;
    // Zero means today is that weekday, and "last sunday" asked on a Sunday is a week ago.
    if (back == 0 && !orToday)
        back = 7;
    return today.addDays(-back);
}

} // namespace

QList<Feature> ofDay(const QDate& day)
{
    // An invalid date has weekday and month 0, which would read the name tables at -1.
    if (!day.isValid())
        return {};
    const int weekday = day.dayOfWeek();
    QList<Feature> features = {
        {dateName(day)},
        {yearName(day.year()), kPeriodWeight},
        {"dw:" + calendarWeekdays().at(weekday - 1).toLatin1(), kPeriodWeight},
        {weekday >= 6 ? QByteArrayLiteral("dd:weekend") : QByteArrayLiteral("dd:weekday"), kPeriodWeight},
        {"dm:" + months().at(day.month() - 1).toLatin1(), kPeriodWeight},
        {"ds:" + seasonOf(day.month()), kPeriodWeight},
    };
    if (const QByteArray warmth = warmthOf(day.month()); !warmth.isEmpty())
        features.append({"dc:" + warmth, kPeriodWeight});
    for (const Holiday& holiday : kHolidays) {
        if (day.month() == holiday.month && day.day() == holiday.day)
            features.append({QByteArray("dh:") + holiday.name});
    }
    return features;
}

// Walks the words once, from left to right, judging each by its neighbours, up to three back
// ("couple of months ago"). Tests that can do without `today` come before the check of `relative`,
// the others after it. A word that no test knows adds nothing.
QList<Feature> namedIn(const QStringList& words, const QDate& today)
{
    QList<Feature> features;
    const bool relative = today.isValid();
    const auto at = [&](qsizetype i) { return i >= 0 && i < words.size() ? words[i] : QString(); };
    // A date weighs more than a period, which many days share and which should not outweigh what
    // the question asks about those days.
    const auto add = [&features](const QByteArray& name, double weight = -1) {
        // A negative weight means "choose by kind": 1 for a date, kAskedPeriodWeight for the
        // others, holidays included.
        if (weight < 0)
            weight = name.startsWith("on:") ? 1 : kAskedPeriodWeight;
        // A feature named twice counts once, with the weight it got first.
        for (const Feature& feature : std::as_const(features)) {
            if (feature.name == name)
                return;
        }
        features.append({name, weight});
    };
    // A week is its seven days, a month of a year its month and year.
    const auto addWeek = [&](const QDate& day) {
        // The week runs from Monday to Sunday: a Thursday (4) goes back 3 days. Seven weights of
        // 1/√7 have squares that sum to 1, so a whole week weighs as much as one date.
        const QDate monday = day.addDays(1 - day.dayOfWeek());
        for (int i = 0; i < 7; ++i)
            add(dateName(monday.addDays(i)), 1 / std::sqrt(7.0));
    };
    const auto addMonth = [&](const QDate& day) {
        add("dm:" + months().at(day.month() - 1).toLatin1());
        add(yearName(day.year()));
    };
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        const QString& before = at(i - 1);
        const bool last = before == QLatin1String("last") || before == QLatin1String("past");
        const bool current = before == QLatin1String("this");

        if (const auto holiday = holidayAt(words, i)) {
            // "The day after Christmas" is Boxing Day, "the day before New Year's Eve" the 30th.
            int shift = 0;
            if (at(i - 2) == QLatin1String("day") && before == QLatin1String("after"))
                shift = 1;
            else if (at(i - 2) == QLatin1String("day") && before == QLatin1String("before"))
                shift = -1;
            const Holiday& named = *holiday->first;
            // Only month and day are compared, so the year just carries the shift over a month's
            // end: the day after New Year's Eve becomes 1 January 2002 and matches New Year's Day.
            // 30 December matches no entry and is left with its date alone.
            const QDate meant = QDate(2001, named.month, named.day).addDays(shift);
            for (const Holiday& other : kHolidays) {
                if (other.month == meant.month() && other.day == meant.day())
                    add(QByteArray("dh:") + other.name);
            }
            if (relative) {
                QDate day = lastHoliday(named, today).addDays(shift);
                // The shift can pass today: on 25 December 2024 "the day after christmas" gives
                // the 26th, still to come, so 2023-12-26 is taken.
                if (day > today)
                    day = day.addYears(-1);
                add(dateName(day));
            }
            // Passes over the holiday's other words; the loop's own ++i accounts for the 1 taken
            // off.
            i += holiday->second - 1;
            continue;
        }
        if (const qsizetype weekday = calendarWeekdays().indexOf(singular(word)); weekday >= 0) {
            add("dw:" + calendarWeekdays().at(weekday).toLatin1());
            // Both forms look back: on a Wednesday "this sunday" and "last sunday" are the same
            // day, three days ago. They differ on a Sunday, when "this" means today.
            if (relative && (last || current))
                add(dateName(lastWeekday(today, int(weekday) + 1, current)));
            continue;
        }
        if (const qsizetype month = months().indexOf(word);
            month >= 0 &&
            ((word != QLatin1String("may") && word != QLatin1String("march")) || namesPeriod(before))) {
            add("dm:" + word.toLatin1());
            if (relative && (last || current)) {
                QDate first(today.year(), int(month) + 1, 1);
                // In May 2024 "last may" is 2023 and "last april" 2024, while "this may" is 2024
                // and "this june" 2023, as that June has not begun.
                if (last ? first >= QDate(today.year(), today.month(), 1) : first > today)
                    first = first.addYears(-1);
                add(yearName(first.year()));
            }
            continue;
        }
        if (word == QLatin1String("weekend") || word == QLatin1String("weekends")) {
            add("dd:weekend");
            // After "last" or "this" the word goes on to the code below, which adds the Saturday
            // and Sunday meant.
            if (!relative || (!last && !current))
                continue;
        } else if (word == QLatin1String("weekday") || word == QLatin1String("weekdays") ||
                   word == QLatin1String("weeknight") || word == QLatin1String("weeknights")) {
            add("dd:weekday");
            continue;
        }
        const QString season = singular(word);
        if (season == QLatin1String("winter") || season == QLatin1String("summer") ||
            season == QLatin1String("autumn") || season == QLatin1String("wintertime") ||
            season == QLatin1String("summertime") ||
            ((season == QLatin1String("spring") || season == QLatin1String("springtime") ||
              word == QLatin1String("fall")) &&
             namesPeriod(before))) {
            QByteArray name = season.toLatin1();
            // "summertime" must give the same name as "summer", and "fall" that of autumn, since
            // componentsOf() finds nothing for a season seasonOf() does not use.
            if (name.endsWith("time"))
                name.chop(4);
            add("ds:" + (name == "fall" ? QByteArrayLiteral("autumn") : name));
            continue;
        }
        static const QSet<QString> periodWords = {QStringLiteral("months"),  QStringLiteral("month"),
                                                  QStringLiteral("season"),  QStringLiteral("seasons"),
                                                  QStringLiteral("weather"), QStringLiteral("days")};
        // A bare "cold" or "dark" need not mean a time of year, so these words count only right
        // before a period: "colder months", but not "cold drink".
        if (periodWords.contains(at(i + 1))) {
            static const QSet<QString> cold = {
                QStringLiteral("cold"),   QStringLiteral("colder"),   QStringLiteral("coldest"),
                QStringLiteral("chilly"), QStringLiteral("chillier"), QStringLiteral("freezing"),
                QStringLiteral("wintry"), QStringLiteral("dark"),     QStringLiteral("darker")};
            static const QSet<QString> warm = {QStringLiteral("warm"),    QStringLiteral("warmer"),
                                               QStringLiteral("warmest"), QStringLiteral("hot"),
                                               QStringLiteral("hotter"),  QStringLiteral("hottest"),
                                               QStringLiteral("sunny"),   QStringLiteral("sunnier"),
                                               QStringLiteral("summery"), QStringLiteral("lighter")};
            if (cold.contains(word)) {
                add("dc:cold");
                continue;
            }
            if (warm.contains(word)) {
                add("dc:warm");
                continue;
            }
        }
        if (!relative)
            continue;
        if (word == QLatin1String("today") || word == QLatin1String("tonight") ||
            (current && (word == QLatin1String("morning") || word == QLatin1String("afternoon") ||
                         word == QLatin1String("evening")))) {
            add(dateName(today));
        } else if (word == QLatin1String("yesterday")) {
            const bool dayBefore = before == QLatin1String("before") && at(i - 2) == QLatin1String("day");
            add(dateName(today.addDays(dayBefore ? -2 : -1)));
        } else if (word == QLatin1String("ago") && i >= 2) {
            // "Two days ago", "a week ago", "a couple of months ago".
            std::optional<int> n = count(at(i - 2));
            // In "a couple of months ago" the word two back is "of", which is no number, so
            // "couple" is sought one further back.
            if (at(i - 2) == QLatin1String("of") && at(i - 3) == QLatin1String("couple"))
                n = 2;
            if (n) {
                // The larger the unit, the coarser the answer. On Wednesday 2024-05-15 "two days
                // ago" adds 2024-05-13, "two weeks ago" the seven days from 2024-04-29 to
                // 2024-05-05, "two months ago" March and 2024, and "two years ago" only 2022.
                const QString unit = singular(at(i - 1));
                if (unit == QLatin1String("day"))
                    add(dateName(today.addDays(-*n)));
                else if (unit == QLatin1String("week"))
                    addWeek(today.addDays(-7 * *n));
                else if (unit == QLatin1String("fortnight"))
                    addWeek(today.addDays(-14 * *n));
                else if (unit == QLatin1String("month"))
                    addMonth(today.addMonths(-*n));
                else if (unit == QLatin1String("year"))
                    add(yearName(today.year() - *n));
            }
        } else if (last || current) {
            const int back = last ? 1 : 0;
            if (word == QLatin1String("week")) {
                addWeek(today.addDays(-7 * back));
            } else if (word == QLatin1String("weekend")) {
                // "This weekend" is the one under way or the last one ended, "last weekend" the last
                // one ended: on a Sunday, the one before.
                const QDate saturday = current && today.dayOfWeek() >= 6
                                           ? today.addDays(6 - today.dayOfWeek())
                                           : lastWeekday(today, 7, false).addDays(-1);
                // On a Wednesday the last Sunday is 3 days back, so this is the Saturday 4 days
                // back. On a Sunday "this weekend" began yesterday, "last weekend" 8 days ago.
                add(dateName(saturday));
                add(dateName(saturday.addDays(1)));
            } else if (word == QLatin1String("night")) {
                // Last night is yesterday's, written in yesterday's entry.
                add(dateName(today.addDays(-back)));
            } else if (word == QLatin1String("month")) {
                // addMonths() stops at the end of a shorter month, so a month back from 31 March
                // is in February and never spills into March.
                addMonth(today.addMonths(-back));
            } else if (word == QLatin1String("year")) {
                add(yearName(today.year() - back));
            }
        }
    }
    return features;
}

// Gives one component for a year or a name in the table, two for a date, and none for an unknown
// name or a date that does not parse.
QList<Component> componentsOf(const Feature& feature)
{
    // The features that stand for one of a few values have a component each, in this order.
    static const QHash<QByteArray, int> own = [] {
        QHash<QByteArray, int> table;
        // The size before the insertion becomes the index: "dw:monday" is 0, "dd:weekend" 7,
        // "dm:january" 9, "ds:winter" 21, "dc:cold" 25 and the holidays 27 to 33. Stored vectors
        // depend on this order, so changing it calls for a new SentenceEmbedding::version().
        const auto add = [&table](const QByteArray& name) { table.insert(name, int(table.size())); };
        for (const QString& day : calendarWeekdays())
            add("dw:" + day.toLatin1());
        add("dd:weekend");
        add("dd:weekday");
        for (const QString& month : months())
            add("dm:" + month.toLatin1());
        for (const char* season : {"winter", "spring", "summer", "autumn"})
            add(QByteArray("ds:") + season);
        add("dc:cold");
        add("dc:warm");
        for (const Holiday& holiday : kHolidays)
            add(QByteArray("dh:") + holiday.name);
        return table;
    }();
    // The years start at kOwnComponents, so a longer table would run into them. A new kind of
    // feature added above needs its own term here.
    static_assert(kOwnComponents == 7 + 2 + 12 + 4 + 2 + int(std::size(kHolidays)));
    if (const auto found = own.constFind(feature.name); found != own.cend())
        return {{*found, feature.weight}};
    // Years and dates share components, each by its number modulo a few primes, with a sign of its
    // own in each, so that two years or two dates alike in one modulus add as often as they cancel.
    const auto sign = [&feature](char salt) {
        // The sign is the top bit of a fixed hash, the same on every run; the salt lets a date's
        // two components differ in sign.
        return (fnv1a64(feature.name + salt) >> 63) != 0 ? -1.0 : 1.0;
    };
    if (feature.name.startsWith("yr:")) {
        const int year = feature.name.mid(3).toInt();
        // % keeps the sign of a negative year, so the modulus is added and taken again to stay
        // within 0 to 7. 2024 goes to 34 + 0 and 2025 to 34 + 1; 2032 shares the component of
        // 2024.
        return {{kOwnComponents + ((year % kYearModulus) + kYearModulus) % kYearModulus,
                 sign('y') * feature.weight}};
    }
    if (feature.name.startsWith("on:")) {
        const QDate day = QDate::fromString(QString::fromLatin1(feature.name.mid(3)), Qt::ISODate);
        if (!day.isValid())
            return {};
        const qint64 number = day.toJulianDay();
        const int dates = kOwnComponents + kYearModulus;
        // Split over two components, the date keeps its whole weight: the two squares sum to the
        // square of feature.weight.
        const double weight = feature.weight / std::sqrt(2.0);
        // 2024-01-01 is Julian day 2460311, which leaves 3 by 17 and 1 by 19: components 42 + 3 =
        // 45 and 59 + 1 = 60. The date 17 days later shares the first but has 59 + 18 = 77, the
        // last index, as its second.
        return {
            {dates + int(((number % kDateModuli[0]) + kDateModuli[0]) % kDateModuli[0]), sign('a') * weight},
            {dates + kDateModuli[0] + int(((number % kDateModuli[1]) + kDateModuli[1]) % kDateModuli[1]),
             sign('b') * weight}};
    }
    return {};
}

} // namespace CalendarDays
