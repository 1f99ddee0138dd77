/*
 * Checks what the top bar shows: the count of briefs, the sync and update states, the space title
 * and the clock. The widget tests each build a bar over a fresh fixture's context and state,
 * change the journal, the cache, the preferences or the state, and read the result from child
 * widgets found by object name. Where the bar follows a live query or a preference, the test waits
 * with QTRY_COMPARE; where it must follow at once, it uses a plain check. The clock tests call
 * static functions and need no bar.
 */
#include "app/StatusDot.h"
#include "app/TopBar.h"
#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "kit/Theme.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

// The top bar over a seeded journal, built on its own.
class TestTopBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }
    void init() { m_fixture = std::make_unique<RootWindowFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void countsTodaysOpenTodosTheAssistantCanTake_data()
    {
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<int>("secondsIntoDay");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("counted");
        QTest::newRow("open today, assistant's") << 0 << 0 << false << "Draft the launch plan" << 1;
        QTest::newRow("open today, the person's") << 0 << 0 << false << "Mine: call mum" << 0;
        QTest::newRow("done today") << 0 << 0 << true << "Draft the launch plan" << 0;
        QTest::newRow("open yesterday") << -1 << 0 << false << "Draft the launch plan" << 0;
        QTest::newRow("open tomorrow") << 1 << 0 << false << "Draft the launch plan" << 0;
        QTest::newRow("today, not at its start") << 0 << 3600 << false << "Draft the launch plan" << 0;
    }

    void countsTodaysOpenTodosTheAssistantCanTake()
    {
        QFETCH(int, dayOffset);
        QFETCH(int, secondsIntoDay);
        QFETCH(bool, done);
        QFETCH(QString, title);
        QFETCH(int, counted);
        RootContent::shared().assistantCanTake = [](const TodoItem& todo) {
            return !todo.title().startsWith(QLatin1String("Mine:"));
        };
        TopBar bar(m_fixture->context(), m_fixture->state);
        // The seeded journal may have briefs of its own, so the test compares with this starting
        // count rather than with zero.
        const int before = bar.briefsReadyCount();
        QCOMPARE(briefsText(bar), QString::number(before) + QStringLiteral(" briefs ready"));

        const QDateTime today = startOfLocalDay(QDateTime::currentDateTime());
        auto* todo = new TodoItem(QUuid::createUuid(), title, TodoSource::Typed, today.addDays(dayOffset),
                                  QDateTime::currentDateTime(), 99);
        // With 3600 the day becomes one hour after the start of today, still the same date, yet
        // the row expects no count: the day has to match the start exactly.
        todo->setDay(todo->day().addSecs(secondsIntoDay));
        if (done)
            todo->setCompletedAt(QDateTime::currentDateTime());
        m_fixture->context().insert(todo);

        // The live query catches up on the next turn of the event loop, and the dot with it.
        QTRY_COMPARE(bar.briefsReadyCount(), before + counted);
        // The count and the dot's text are waited for separately, as the count alone doesn't show
        // that the label was redrawn.
        QTRY_COMPARE(briefsText(bar), QString::number(before + counted) + QStringLiteral(" briefs ready"));
    }

    // The program's own rule: the assistant's verdict when there is one, else the keyword test.
    void countsWhatTheTaskOwnerGivesTheAssistant_data()
    {
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<int>("counted");
        QTest::newRow("assistant alone") << "CLAUDE" << 1;
        QTest::newRow("assistant with a final step") << "ASSIST" << 1;
        QTest::newRow("the person") << "YOU" << 0;
    }

    void countsWhatTheTaskOwnerGivesTheAssistant()
    {
        QFETCH(QString, verdict);
        QFETCH(int, counted);
        TopBar bar(m_fixture->context(), m_fixture->state); // the fixture restored the standard contents
        const int before = bar.briefsReadyCount();
        auto* todo =
            new TodoItem(QUuid::createUuid(), QStringLiteral("Draft the launch plan"), TodoSource::Typed,
                         QDateTime::currentDateTime(), QDateTime::currentDateTime(), 99);
        MacAICache::shared().setOwner(MacAI::todoKey(todo->id()), verdict);
        m_fixture->context().insert(todo);
        QTRY_COMPARE(bar.briefsReadyCount(), before + counted);
    }

    void briefsDotFollowsTheOwnerVerdictsAtOnce()
    {
        TopBar bar(m_fixture->context(), m_fixture->state);
        const int before = bar.briefsReadyCount();
        auto* todo =
            new TodoItem(QUuid::createUuid(), QStringLiteral("Draft the launch plan"), TodoSource::Typed,
                         QDateTime::currentDateTime(), QDateTime::currentDateTime(), 99);
        const QString key = MacAI::todoKey(todo->id());
        MacAICache::shared().setOwner(key, QStringLiteral("CLAUDE"));
        m_fixture->context().insert(todo);
        QTRY_COMPARE(briefsText(bar), QString::number(before + 1) + QStringLiteral(" briefs ready"));
        // No waiting for the next second: the verdict's change rebuilds the bar.
        MacAICache::shared().setOwner(key, QStringLiteral("YOU"));
        // A plain comparison on purpose: QTRY_COMPARE would let the event loop run and hide a bar
        // that updates late.
        QCOMPARE(briefsText(bar), QString::number(before) + QStringLiteral(" briefs ready"));
        MacAICache::shared().setOwner(key, QStringLiteral("ASSIST"));
        QCOMPARE(briefsText(bar), QString::number(before + 1) + QStringLiteral(" briefs ready"));
    }

    // The dot has two texts here, for the preference set and for the preference absent, and
    // neither speaks of a finished sync. Removing the key, rather than storing false, must bring
    // back the first text.
    void syncDotNeverClaimsASync()
    {
        TopBar bar(m_fixture->context(), m_fixture->state);
        auto* dot = bar.findChild<StatusDot*>(QStringLiteral("syncDot"));
        QCOMPARE(dot->text(), QStringLiteral("Local only"));
        UserDefaults::standard().setValue(QStringLiteral("sync.disabled"), true);
        QTRY_COMPARE(dot->text(), QStringLiteral("Sync off"));
        UserDefaults::standard().remove(QStringLiteral("sync.disabled"));
        QTRY_COMPARE(dot->text(), QStringLiteral("Local only"));
        QCOMPARE(dot->color(), Theme::cyan());
    }

    void updateButtonFollowsTheOffer()
    {
        TopBar bar(m_fixture->context(), m_fixture->state);
        bar.resize(1400, 60);
        // A child of a hidden window is never visible, so without this the check after the offer
        // would fail whatever the button did.
        bar.show();
        auto* button = bar.findChild<QAbstractButton*>(QStringLiteral("updateButton"));
        QVERIFY(!button->isVisible());
        m_fixture->state.setUpdate(UpdateCheck::Latest{QStringLiteral("2.0-beta 3"), 42,
                                                       QUrl(QStringLiteral("https://example.com/q.zip"))});
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Update 2.0-beta 3 ready"));
        QCOMPARE(button->toolTip(), QStringLiteral("Download the new version of Quorvel"));
        // Withdrawing the offer hides the button again; no waiting is needed in either direction.
        m_fixture->state.setUpdate(std::nullopt);
        QVERIFY(!button->isVisible());
    }

    void spaceTitleInCapitals()
    {
        TopBar bar(m_fixture->context(), m_fixture->state);
        auto* title = bar.findChild<QLabel*>(QStringLiteral("spaceTitle"));
        QCOMPARE(title->text(), QStringLiteral("// COMMAND CENTRE"));
        bar.setSpace(MacSpace::todo);
        QCOMPARE(title->text(), QStringLiteral("// TO-DO"));
    }

    // The expected texts are in capitals, and the order of day and month and the 12 or 24 hour
    // clock come from the locale.
    void clockText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("British") << "en_GB"
                                 << "TUE 15 DEC · 09:41";
        QTest::newRow("American") << "en_US"
                                  << "TUE DEC 15 · 9:41 AM";
        QTest::newRow("German") << "de_DE"
                                << "DI. 15 DEZ. · 09:41";
        QTest::newRow("no locale, seconds dropped") << "C"
                                                    << "TUE 15 DEC · 09:41";
    }

    void clockText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // The 27 seconds are there to be dropped: no expected text has them.
        const QDateTime date(QDate(2026, 12, 15), QTime(9, 41, 27));
        QCOMPARE(TopBar::clockText(date, QLocale(locale)), expected);
    }

    // Seconds and time zone go together with the separator that joins them to the rest, so
    // "HH:mm:ss tttt" loses both and ends as "HH:mm". A separator that belongs to neither stays,
    // as in "HH:mm.".
    void hourAndMinuteFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hour and minute") << "HH:mm"
                                         << "HH:mm";
        QTest::newRow("seconds after a colon") << "HH:mm:ss"
                                               << "HH:mm";
        QTest::newRow("seconds after a dot, one letter") << "H.mm.s"
                                                         << "H.mm";
        QTest::newRow("time zone after spaces") << "h:mm a  t"
                                                << "h:mm a";
        QTest::newRow("seconds and long time zone") << "HH:mm:ss tttt"
                                                    << "HH:mm";
        // Here the zone has nothing before it, so the space after it must go instead.
        QTest::newRow("time zone first") << "t HH:mm"
                                         << "HH:mm";
        QTest::newRow("separator without seconds kept") << "HH:mm."
                                                        << "HH:mm.";
        QTest::newRow("space before the meridiem kept") << "h:mm\u202Fa"
                                                        << "h:mm\u202Fa";
        QTest::newRow("empty") << ""
                               << "";
    }

    void hourAndMinuteFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(TopBar::hourAndMinuteFormat(format), expected);
    }

private:
    // Expects the bar to have a StatusDot named briefsDot, as the result of the search is used
    // without a check.
    static QString briefsText(const TopBar& bar)
    {
        return bar.findChild<StatusDot*>(QStringLiteral("briefsDot"))->text();
    }

    std::unique_ptr<RootWindowFixture> m_fixture;
};

QTEST_MAIN(TestTopBar)
#include "TestTopBar.moc"
