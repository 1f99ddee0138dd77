/*
 * Compares date and time wording from several screen helpers with fixed strings, once per locale.
 * Each data row carries a short key; followTheLocale sets the default locale and passes the key to
 * written, which calls the matching helper. The locale reaches the helpers through QLocale's
 * process-wide default, not as an argument, so it has to be set before written runs. cleanup then
 * puts the British default back, which keeps one row from affecting the next.
 */
#include "model/Entry.h"
#include "model/Idea.h"
#include "screens/logic/IdeaBuildOut.h"
#include "screens/logic/IdeaCardText.h"
#include "screens/logic/JournalSpace.h"
#include "screens/logic/LifeCoreTexts.h"
#include "screens/logic/MorningSummary.h"
#include "screens/logic/TodoSpace.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <QTest>

namespace {

// Tuesday 15 December 2026, 07:42 local time.
const QDateTime kMoment(QDate(2026, 12, 15), QTime(7, 42));

} // namespace

// The dates and times the screens write in the person's locale, under a British and an American one.
class TestLocaleTexts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }
    // Qt Test runs this after each data row, also after a failed one. A row that passes ends on
    // the American locale, which would otherwise stay the default for whatever runs next.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void followTheLocale_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("british");
        QTest::addColumn<QString>("american");
        QTest::newRow("journal row day") << "row"
                                         << "TUE 15 DEC"
                                         << "TUE DEC 15";
        QTest::newRow("journal page date") << "page"
                                           << "TUESDAY 15 DECEMBER 2026"
                                           << "TUESDAY DECEMBER 15 2026";
        // The British form uses the 24-hour clock with a leading zero, the American one the
        // 12-hour clock without it and with AM.
        QTest::newRow("this morning's time") << "morning"
                                             << "// 07:42"
                                             << "// 7:42 AM";
        QTest::newRow("life core since") << "since"
                                         << "Since 15 Dec · day 3"
                                         << "Since Dec 15 · day 3";
        QTest::newRow("idea card day") << "idea"
                                       << "15 Dec"
                                       << "Dec 15";
        QTest::newRow("build-out note day") << "note"
                                            << "\n\nBuilt out 15 Dec\nNext steps:\n"
                                            << "\n\nBuilt out Dec 15\nNext steps:\n";
        // With no month in the text there is no day and month order to swap, so both locales
        // expect the same string.
        QTest::newRow("upcoming to-do day") << "upcoming"
                                            << "TUE 15"
                                            << "TUE 15";
        QTest::newRow("week bar weekday") << "weekday"
                                          << "T"
                                          << "T";
    }

    void followTheLocale()
    {
        QFETCH(QString, text);
        QFETCH(QString, british);
        QFETCH(QString, american);
        const std::pair<QLocale, QString> locales[] = {
            {QLocale(QLocale::English, QLocale::UnitedKingdom), british},
            {QLocale(QLocale::English, QLocale::UnitedStates), american}};
        for (const auto& [locale, expected] : locales) {
            QLocale::setDefault(locale);
            QCOMPARE(written(text), expected);
        }
    }

private:
    static QString written(const QString& text)
    {
        JournalStoreFixture fixture;
        if (text == QLatin1String("row"))
            return JournalSpace::rowDate(kMoment);
        if (text == QLatin1String("page"))
            return JournalSpace::pageDate(kMoment);
        if (text == QLatin1String("morning")) {
            auto* entry = new Entry;
            entry->setCreatedAt(kMoment);
            fixture.context().insert(entry);
            return morningSummary(entry).meta;
        }
        if (text == QLatin1String("since")) {
            CoreStats stats;
            stats.since = kMoment;
            // The day number is given here, not worked out from since, so the expected "day 3"
            // doesn't depend on today's date.
            stats.dayNumber = 3;
            return lifeCoreTexts(stats).since;
        }
        if (text == QLatin1String("idea")) {
            auto* idea =
                new Idea(QUuid::createUuid(), QStringLiteral("Shed"), {}, IdeaCapture::Typed, kMoment);
            fixture.context().insert(idea);
            return IdeaCardText::of(*idea, false).date;
        }
        if (text == QLatin1String("note"))
            return IdeaBuildOut::buildOutNote({}, kMoment);
        if (text == QLatin1String("upcoming"))
            return TodoSpace::upcomingDay(kMoment);
        // This line serves the weekday key and any key not matched above, so a new row needs its
        // own branch before it. The last bar is read, and its T fits the Tuesday of kMoment.
        return TodoSpace::weekBars({}, kMoment).last().weekday;
    }
};

QTEST_MAIN(TestLocaleTexts)
#include "TestLocaleTexts.moc"
