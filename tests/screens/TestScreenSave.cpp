/*
 * Checks what a screen's save does when the store refuses it and when it succeeds. The failing
 * case makes an edit, injects a fault into the database statements and passes an undo function
 * along with the save. It then compares the titles in the live context with those read after
 * reopening the store, since both must be back at the last good state.
 */
#include "model/TodoItem.h"
#include "platform/store/StoreFaults.h"
#include "screens/ScreenSave.h"
#include "state/MacAppState.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>

namespace {

// Sorted, so that comparisons do not depend on the order in which the store returns the rows.
QStringList titles(store::Context& context)
{
    QStringList titles;
    for (const TodoItem* todo : context.fetch<TodoItem>())
        titles << todo->title();
    titles.sort();
    return titles;
}

TodoItem* newTodo(const QString& title)
{
    return new TodoItem(QUuid::createUuid(), title, TodoSource::Typed, QDateTime::currentDateTime(),
                        QDateTime::currentDateTime(), 1);
}

} // namespace

// A screen's save after an edit: stored, or undone and said so; never reported as saved.
class TestScreenSave : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void failedSaveIsUndoneAndShown_data()
    {
        QTest::addColumn<bool>("insert"); // else a changed title
        QTest::newRow("changed title") << false;
        QTest::newRow("inserted to-do") << true;
    }

    void failedSaveIsUndoneAndShown()
    {
        QFETCH(bool, insert);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        TodoItem* tea = newTodo(QStringLiteral("Tea"));
        context.insert(tea);
        // Tea is stored before the fault is set, so there is a good state to fall back to.
        context.save();

        MacAppState state;
        bool saved = true;
        {
            // Statements that begin with INSERT or UPDATE fail until this block ends, so the
            // checks below run against a working store.
            store::ScopedStatementFault fault(QStringLiteral("^(INSERT|UPDATE)"));
            std::function<void()> undo;
            if (insert) {
                TodoItem* added = newTodo(QStringLiteral("Coffee"));
                context.insert(added);
                // The undo reverses exactly the edit made here: an insert is removed again, a
                // changed title is put back.
                undo = [&context, added] { context.remove(added); };
            } else {
                tea->setTitle(QStringLiteral("Coffee"));
                undo = [tea] { tea->setTitle(QStringLiteral("Tea")); };
            }
            saved = ScreenSave::saveOrFlash(context, state, undo);
            // Shows that the save really ran into the fault, so the failure is not due to
            // something else.
            QVERIFY(fault.hits() > 0);
        }
        QVERIFY(!saved);
        QVERIFY2(state.notice().value_or(QString()).startsWith(QStringLiteral("Couldn't save: ")),
                 qPrintable(state.notice().value_or(QStringLiteral("<none>"))));
        QCOMPARE(titles(context), QStringList{"Tea"});
        QCOMPARE(titles(fixture.reopen()), QStringList{"Tea"});
    }

    void successfulSaveSaysNothing()
    {
        JournalStoreFixture fixture;
        fixture.context().insert(newTodo(QStringLiteral("Tea")));
        bool undone = false;
        // nullopt means there is no error to show, and the undo must not have run.
        QCOMPARE(ScreenSave::save(fixture.context(), [&] { undone = true; }), std::nullopt);
        QVERIFY(!undone);
        QVERIFY(!fixture.context().hasChanges());
        QCOMPARE(titles(fixture.reopen()), QStringList{"Tea"});
    }
};

QTEST_MAIN(TestScreenSave)
#include "TestScreenSave.moc"
