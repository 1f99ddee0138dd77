/*
 * Checks the brief made for a to-do, either built by fixed rules or taken from the cache, the
 * stored list of briefs sent, and two JournalText helpers that write a date and cut a text by
 * visible characters. Before each test or data row, init empties the shared cache and makes a new
 * to-do; what a test then stores under the to-do's key decides which brief TaskBrief::make
 * returns. Cuts of long texts are compared with a plain search for cluster boundaries from the
 * text's beginning.
 */
#include "features/JournalText.h"
#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "features/TaskBrief.h"
#include "model/Entry.h"
#include "model/TodoItem.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QTextBoundaryFinder>
#include <memory>

namespace {

// Last paragraph of the prompt in each ruleBuiltBrief row. It is spelt out here, not taken from
// TaskBrief, so a change of wording there fails the test.
const QString closing = QStringLiteral(
    "Do as much of it as you can yourself. Where you need me, give me the shortest list of exact steps.");

} // namespace

// The ready-to-paste brief made by rule or taken from the cache, and the list of briefs handed over.
class TestTaskBrief : public QObject {
    Q_OBJECT

    std::unique_ptr<TodoItem> m_todo;
    // Shared by the tests, while m_todo is made anew for each. ruleBuiltBrief lends it to the
    // to-do by pointer and takes it back. It is declared after m_todo and so destroyed before it,
    // but cleanup has emptied m_todo by then.
    Entity m_project;

private slots:
    void initTestCase()
    {
        enterTestMode();
        // The expected prompts say "15 December", the British order. On a machine set to American
        // English the date would read "December 15", as the dayAndMonth rows show.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void init()
    {
        // The cache is one object for the whole process, so owners and briefs stored by an earlier
        // row are dropped before the new to-do is made.
        MacAICache::shared().setOwners({});
        MacAICache::shared().setBriefs({});
        m_todo =
            std::make_unique<TodoItem>(QUuid::createUuid(), QStringLiteral("Pay rent"), TodoSource::Typed,
                                       QDateTime::currentDateTime(), QDateTime::currentDateTime(), 0);
        m_project.setName(QStringLiteral("Home"));
    }

    // Qt Test runs this after each test or row, also after a failed one.
    void cleanup() { m_todo.reset(); }

    void ruleBuiltBrief_data()
    {
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<QString>("entryText");
        QTest::addColumn<QStringList>("paragraphs");
        const QString done = QStringLiteral(
            "Done looks like: The shortest list of exact steps, with anything Claude can prepare "
            "done for you.");
        // An entry is passed in this row too, but its text is empty, so no journal paragraph
        // appears.
        QTest::newRow("four paragraphs") << false << QString()
                                         << QStringList{"Help me get this done today: Pay rent.",
                                                        "Goal: Get \"Pay rent\" done today.", done, closing};
        // The project shows up twice: in a paragraph of its own and as "for Home" at the end of
        // the goal.
        QTest::newRow("project and entry make six")
            << true << "Landlord was late."
            << QStringList{"Help me get this done today: Pay rent.",
                           "It's part of my project \"Home\".",
                           "Goal: Get \"Pay rent\" done today for Home.",
                           done,
                           "Context from my journal (15 December):\nLandlord was late.",
                           closing};
        // The entry has 903 characters, 900 times "a" and then "bbb". The expected context ends
        // after the last "a", with no ellipsis to mark the cut.
        QTest::newRow("entry cut to 900 characters")
            << false << QString(900, QLatin1Char('a')) + QStringLiteral("bbb")
            << QStringList{"Help me get this done today: Pay rent.", "Goal: Get \"Pay rent\" done today.",
                           done, "Context from my journal (15 December):\n" + QString(900, QLatin1Char('a')),
                           closing};
    }

    void ruleBuiltBrief()
    {
        QFETCH(bool, withProject);
        QFETCH(QString, entryText);
        QFETCH(QStringList, paragraphs);
        if (withProject)
            m_todo->setProject(&m_project);
        Entry entry;
        entry.setText(entryText);
        // The day printed in the journal paragraph comes from here, which keeps the expected text
        // free of today's date.
        entry.setDay(QDateTime(QDate(2026, 12, 15), QTime(0, 0)));

        const TaskBrief brief = TaskBrief::make(*m_todo, &entry);
        // The link is undone before the checks because a failing QCOMPARE returns at once, and the
        // to-do would keep its pointer to the project.
        m_todo->setProject(nullptr);
        // Paragraphs are parted by a blank line. The single line break after "Context from my
        // journal (15 December):" lies inside one paragraph.
        QCOMPARE(brief.prompt, paragraphs.join(QStringLiteral("\n\n")));
        QCOMPARE(brief.title, QStringLiteral("Pay rent"));
        // No verdict is cached in this test, so these are the steps for a to-do that neither
        // ownerRows verdict applies to.
        QCOMPARE(brief.claudeSteps, QStringList{QStringLiteral("Prepare")});
        QCOMPARE(brief.youSteps, QStringList{QStringLiteral("Do it")});
        QVERIFY(!brief.isAI);
    }

    void ownerRows_data()
    {
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("doneLooksLike");
        QTest::addColumn<QStringList>("claudeSteps");
        QTest::addColumn<QStringList>("youSteps");
        // The title stays "Pay rent", which gives "Prepare" and "Do it" without a verdict, so the
        // other steps in these rows can come only from the cached owner.
        QTest::newRow("claude")
            << "CLAUDE"
            << "A finished draft or answer you can use straight away, plus the one decision "
               "you need to make."
            << QStringList{"Research", "Draft", "Recommend"} << QStringList{"Check", "Approve"};
        QTest::newRow("assist") << "ASSIST"
                                << "A ready-to-send version, and anything you need to fill in marked clearly."
                                << QStringList{"Draft", "Tidy"} << QStringList{"Fill gaps", "Send"};
    }

    void ownerRows()
    {
        QFETCH(QString, verdict);
        QFETCH(QString, doneLooksLike);
        QFETCH(QStringList, claudeSteps);
        QFETCH(QStringList, youSteps);
        // The verdict has to be stored before make is called, and under the key made from this
        // to-do's id. The null entry is allowed and means a brief without journal context.
        MacAICache::shared().setOwner(MacAI::todoKey(m_todo->id()), verdict);
        const TaskBrief brief = TaskBrief::make(*m_todo, nullptr);
        QCOMPARE(brief.doneLooksLike, doneLooksLike);
        QCOMPARE(brief.claudeSteps, claudeSteps);
        QCOMPARE(brief.youSteps, youSteps);
        QVERIFY(brief.prompt.contains(QStringLiteral("Done looks like: ") + doneLooksLike));
    }

    void cachedBriefWins()
    {
        const MacAI::Brief cached{QStringLiteral("Goal."),
                                  QStringLiteral("Done."),
                                  {QStringLiteral("Look")},
                                  {},
                                  QStringLiteral("Pasted as it stands.")};
        MacAICache::shared().setBrief(MacAI::todoKey(m_todo->id()), cached);
        // The title changes after the brief was cached. The key depends on the id, so the brief is
        // still found; the title is read from the to-do, while goal, steps and prompt stay as
        // cached.
        m_todo->setTitle(QStringLiteral("Pay the rent"));
        Entry entry;
        // If the brief were built by rule, this text would turn up in the prompt and the last
        // comparison would fail.
        entry.setText(QStringLiteral("ignored"));

        const TaskBrief brief = TaskBrief::make(*m_todo, &entry);
        QVERIFY(brief.isAI);
        QCOMPARE(brief.title, QStringLiteral("Pay the rent"));
        QCOMPARE(brief.goal, cached.goal);
        QCOMPARE(brief.claudeSteps, cached.claudeSteps);
        QCOMPARE(brief.prompt, cached.prompt);
    }

    void markSentKeepsOneCopy()
    {
        // init clears the cache but not the user defaults, so a list left by an earlier run has to
        // be removed here.
        UserDefaults::standard().remove(TaskBrief::sentKey);
        const QUuid first = QUuid::createUuid();
        TaskBrief::markSent(first);
        TaskBrief::markSent(first);
        // Given in lower case with braces, expected in upper case without them: that is the form
        // in which ids are stored.
        TaskBrief::markSent(QUuid("{0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9}"));
        QStringList sent = UserDefaults::standard().stringList(TaskBrief::sentKey);
        // The first id is random, so its place in sorted order differs between runs. Sorting both
        // lists keeps the test from depending on the stored order.
        sent.sort();
        QStringList expected{MacAI::todoKey(first), QStringLiteral("0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9")};
        expected.sort();
        QCOMPARE(sent, expected);
    }

    void dayAndMonth_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        // The rows use the same day and differ only in locale, which decides the order of day and
        // month, the dots, the blanks and the case of the month's name.
        QTest::newRow("British") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "15 December";
        QTest::newRow("American") << QLocale(QLocale::English, QLocale::UnitedStates) << "December 15";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "15. Dezember";
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << "12月15日";
        QTest::newRow("Korean") << QLocale(QLocale::Korean, QLocale::SouthKorea) << "12월 15일";
        QTest::newRow("Spanish") << QLocale(QLocale::Spanish, QLocale::Spain) << "15 de diciembre";
        QTest::newRow("Hungarian") << QLocale(QLocale::Hungarian, QLocale::Hungary) << "december 15.";
    }

    void dayAndMonth()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        // At 23:30 a conversion to a zone further east would show up as the 16th.
        QCOMPARE(JournalText::dayAndMonth(QDateTime(QDate(2026, 12, 15), QTime(23, 30)), locale), expected);
    }

    void leadingCharactersKeepClustersWhole()
    {
        const QString flag = QStringLiteral("\U0001F1EC\U0001F1E7"); // one flag, four code units
        const QString accented = QStringLiteral("e\u0301");          // e and a combining accent
        // Two clusters here are eight code units; a cut after two units would leave half a flag.
        // In the accented case two clusters are three units: the e, its accent and the a.
        QCOMPARE(JournalText::leadingCharacters(flag + flag + QStringLiteral("x"), 2), flag + flag);
        QCOMPARE(JournalText::leadingCharacters(accented + QStringLiteral("ab"), 2),
                 accented + QStringLiteral("a"));
        // A text with fewer clusters than asked for comes back whole.
        QCOMPARE(JournalText::leadingCharacters(QStringLiteral("short"), 900), QStringLiteral("short"));
    }

    // A long text's start is cut where it is cut when the whole text is searched for clusters.
    void leadingCharactersOfLongTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        const QString flag = QStringLiteral("\U0001F1EC\U0001F1E7");
        const QString marks(5000, QChar(0x0301));
        QTest::newRow("a megabyte without spaces") << QString(1 << 20, QLatin1Char('x')) << 900;
        QTest::newRow("a megabyte of words") << QStringLiteral("tea by the river ").repeated(62000) << 900;
        // Flags are pairs of regional indicators counted from the start of the run, so a search
        // that begins at an odd one would pair them wrongly.
        QTest::newRow("flags across every start") << flag.repeated(300000) << 900;
        // Clusters of three code units: the first start ends between the two halves of a pair.
        QTest::newRow("a surrogate pair at the first start's end")
            << QStringLiteral("\U0001F600\u0301").repeated(100000) << 900;
        // The first cluster is 5001 units long, the e and its 5000 marks. With 899 letters after
        // it, the cut falls at unit 5900.
        QTest::newRow("a cluster longer than the first start")
            << QStringLiteral("e") + marks + QString(100000, QLatin1Char('b')) << 900;
        // The same total the other way round: 899 letters, then an e whose 5000 marks all belong
        // to the 900th cluster.
        QTest::newRow("combining marks at the cut") << QString(899, QLatin1Char('a')) + QStringLiteral("e") +
                                                           marks + QStringLiteral("z").repeated(9000)
                                                    << 900;
        // The whole text is a single cluster of 200001 units, so it must come back uncut.
        QTest::newRow("fewer clusters than asked, a long text")
            << QStringLiteral("e") + QString(200000, QChar(0x0301)) << 900;
    }

    void leadingCharactersOfLongTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
        int seen = 0;
        // The count is tested first, so the finder is not moved again once enough clusters are
        // seen and its position stays at the end of the last one counted.
        while (seen < count && whole.toNextBoundary() >= 0)
            ++seen;
        // If the boundaries ran out first, position() no longer marks a cut, and the whole text is
        // expected.
        const QString expected = seen < count ? text : text.left(whole.position());
        QCOMPARE(JournalText::leadingCharacters(text, count), expected);
    }
};

// Nothing here draws or measures text; finding boundaries and formatting dates need no GUI
// application.
QTEST_GUILESS_MAIN(TestTaskBrief)
#include "TestTaskBrief.moc"
