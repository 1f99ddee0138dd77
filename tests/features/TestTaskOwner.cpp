/*
 * Checks how a to-do's owner is chosen: by a verdict stored in the cache, or by keywords in the
 * title when no usable verdict is there. The two steps are tested apart, fromKeywords on titles
 * and fromRawValue on stored strings, and then together through TaskOwner::of, which finds the
 * verdict under the key made from the to-do's id.
 */
#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "features/TaskOwner.h"
#include "model/TodoItem.h"
#include "tests/support/TestSupport.h"

#include <QTest>

// Needed for the owner columns. Rows write TaskOwner(TaskOwner::claude) in full because a row
// takes the value's type from the argument, and that type has to match the column's.
Q_DECLARE_METATYPE(TaskOwner)

// Who a to-do belongs to: the keyword rule on its title, and a cached verdict over it.
class TestTaskOwner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void keywords_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<TaskOwner>("owner");
        QTest::newRow("summar in any case") << "SUMMARISE the notes" << TaskOwner(TaskOwner::claude);
        QTest::newRow("assistant words are tested first")
            << "Send the brief to Sam" << TaskOwner(TaskOwner::claude);
        QTest::newRow("text with its blank") << "Text Sam about Friday" << TaskOwner(TaskOwner::assist);
        // "Texting" lacks the blank that the keyword "text " needs, so "plan" decides. "Texts" in
        // the next row fails for the same reason and has no other keyword.
        QTest::newRow("plan inside") << "Texting plan" << TaskOwner(TaskOwner::claude);
        QTest::newRow("no blank after text") << "Texts" << TaskOwner(TaskOwner::you);
        // Keywords match inside words too: "Playlist" contains "list".
        QTest::newRow("list inside a word") << "Playlist for the party" << TaskOwner(TaskOwner::claude);
        QTest::newRow("two-word entry") << "Build a Case Study" << TaskOwner(TaskOwner::claude);
        QTest::newRow("assist word") << "Organize the garage" << TaskOwner(TaskOwner::assist);
        QTest::newRow("nothing matches") << "Book the dentist" << TaskOwner(TaskOwner::you);
        QTest::newRow("empty title") << "" << TaskOwner(TaskOwner::you);
        QTest::newRow("keyword at the very end")
            << "Book the dentist and WRITE" << TaskOwner(TaskOwner::claude);
        // One letter short of the row above. A search near the end of the title must neither read
        // past it nor accept part of a keyword.
        QTest::newRow("keyword cut by the end") << "Book the dentist and writ" << TaskOwner(TaskOwner::you);
        QTest::newRow("one letter") << "w" << TaskOwner(TaskOwner::you);
        QTest::newRow("after other scripts")
            << "\u6f22\u5b57 \U0001F600 reply" << TaskOwner(TaskOwner::assist);
        const QString megabyte(1 << 20, QLatin1Char('x'));
        // "reply" alone gives assist, as the row on other scripts shows. Here "research" comes a
        // megabyte later and still wins, so an assist word must not settle the matter before the
        // rest of the title is searched.
        QTest::newRow("assistant word after a megabyte")
            << "reply " + megabyte + "research" << TaskOwner(TaskOwner::claude);
        QTest::newRow("assist word after a megabyte") << megabyte + "invoice" << TaskOwner(TaskOwner::assist);
        QTest::newRow("a megabyte of nothing") << megabyte << TaskOwner(TaskOwner::you);
        QTest::newRow("capitals early in a megabyte") << "WRITE " + megabyte << TaskOwner(TaskOwner::claude);
        // Case has to be ignored at the far end of a long title as well as at its start.
        QTest::newRow("capitals late in a megabyte") << megabyte + "INVOICE" << TaskOwner(TaskOwner::assist);
        // U+0130 is a letter of its own and must not be folded to a plain i; the "NVOICE" left
        // over matches nothing.
        QTest::newRow("capital dotted I is no i") << "\u0130NVOICE" << TaskOwner(TaskOwner::you);
    }

    void keywords()
    {
        QFETCH(QString, title);
        QFETCH(TaskOwner, owner);
        QCOMPARE(TaskOwner::fromKeywords(title).rawValue(), owner.rawValue());
    }

    void rawValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("tag");
        QTest::newRow("claude") << "CLAUDE"
                                << "[CLAUDE]";
        QTest::newRow("assist") << "ASSIST"
                                << "[ASSIST]";
        QTest::newRow("you") << "YOU"
                             << "[YOU]";
        // Raw values match exactly: another case or a trailing blank gives no owner instead of
        // being folded or trimmed.
        QTest::newRow("lower case is none") << "claude"
                                            << "";
        QTest::newRow("padded is none") << "YOU "
                                        << "";
    }

    void rawValues()
    {
        QFETCH(QString, raw);
        QFETCH(QString, tag);
        const std::optional<TaskOwner> owner = TaskOwner::fromRawValue(raw);
        QCOMPARE(owner ? owner->tag() : QString(), tag);
    }

    void cachedVerdict_data()
    {
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<TaskOwner>("owner");
        // The title used below, "Research flights", gives claude by keyword, so this row and the
        // next can pass only through the cached verdict.
        QTest::newRow("verdict wins over the title") << "YOU" << TaskOwner(TaskOwner::you);
        QTest::newRow("assist verdict") << "ASSIST" << TaskOwner(TaskOwner::assist);
        QTest::newRow("lower case falls back to keywords") << "claude" << TaskOwner(TaskOwner::claude);
        QTest::newRow("no verdict") << "" << TaskOwner(TaskOwner::claude);
    }

    void cachedVerdict()
    {
        QFETCH(QString, verdict);
        QFETCH(TaskOwner, owner);
        TodoItem todo(QUuid::createUuid(), QStringLiteral("Research flights"), TodoSource::Typed,
                      QDateTime::currentDateTime(), QDateTime::currentDateTime(), 0);
        // This class has no init, so each row empties the shared cache itself. It must happen
        // before setOwner, or the verdict under test would be dropped.
        MacAICache::shared().setOwners({});
        if (!verdict.isEmpty())
            MacAICache::shared().setOwner(MacAI::todoKey(todo.id()), verdict);
        QCOMPARE(TaskOwner::of(todo).rawValue(), owner.rawValue());
    }
};

QTEST_GUILESS_MAIN(TestTaskOwner)
#include "TestTaskOwner.moc"
