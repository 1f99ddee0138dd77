#include "features/MacAICache.h"
#include "kit/SheetLayer.h"
#include "model/LocalDay.h"
#include "model/TodoItem.h"
#include "screens/BriefSheet.h"
#include "screens/FilterChip.h"
#include "screens/TodoSpaceView.h"
#include "screens/TodoTableRow.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/screens/ScreenPicture.h"

#include <QtTest>

namespace {

TodoSpaceView* todoSpace(MacRootView& root)
{
    return qobject_cast<TodoSpaceView*>(root.spaceContent());
}

// Lets the window settle before a picture: on a display server the screen shows a repaint only once
// it has been flushed, which takes longer than offscreen on a busy machine.
void settle()
{
    QTest::qWait(QGuiApplication::platformName() == QLatin1String("offscreen") ? 50 : 600);
}

// Today's to-dos of the seeded journal, and a few more so that every owner and status shows.
void addToday(store::Context& context)
{
    const QDateTime now = QDateTime::currentDateTime();
    double order = 100;
    const auto add = [&](const QString& title) {
        auto* todo = new TodoItem(QUuid::createUuid(), title, TodoSource::Typed, now, now, ++order);
        context.insert(todo);
        return todo;
    };
    add(QStringLiteral("Call the landlord about the boiler"))->setCarriedOverCount(2);
    add(QStringLiteral("Send the invoice for the March workshop"));
    add(QStringLiteral("Update the shared budget sheet"))->setCompletedAt(now);
    add(QStringLiteral("Prepare questions for the school visit"));
    context.save();
}

} // namespace

// The To-do space inside the real window over a seeded journal: the brief sheet covers the window
// and goes with the space; and the pictures, offscreen and under Xvfb (test_TodoScreens_xvfb).
class TestTodoScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        MacAICache::shared().setOwners({});
        MacAICache::shared().setBriefs({});
    }

    void leavingTheSpaceClosesTheSheet()
    {
        RootWindowFixture fixture;
        addToday(fixture.context());
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setSpace(MacSpace::todo);
        TodoSpaceView* space = todoSpace(*root);
        QVERIFY(space);
        QVERIFY(!space->rows().isEmpty());
        TodoTableRow* row = nullptr;
        for (TodoTableRow* candidate : space->rows()) {
            if (candidate->briefButton())
                row = candidate;
        }
        QVERIFY(row);
        QTest::mouseClick(row->briefButton(), Qt::LeftButton);
        BriefSheet* sheet = space->briefSheet();
        QVERIFY(sheet);
        // Over the whole window, not only the space.
        auto* layer = qobject_cast<SheetLayer*>(sheet->parentWidget());
        QVERIFY(layer);
        QCOMPARE(layer->parentWidget(), root.get());
        QCOMPARE(layer->geometry(), root->rect());

        QPointer<SheetLayer> gone(layer);
        fixture.state.setSpace(MacSpace::journal);
        QVERIFY(!gone);
        fixture.state.setSpace(MacSpace::todo);
        QVERIFY(todoSpace(*root));
        QVERIFY(!todoSpace(*root)->briefSheet());
        QVERIFY(!todoSpace(*root)->filter());
    }

    void pictures()
    {
        RootWindowFixture fixture;
        addToday(fixture.context());
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setSpace(MacSpace::todo);
        TodoSpaceView* space = todoSpace(*root);
        QVERIFY(space);
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("todo-space")).isNull());

        QTest::mouseClick(space->chips()[2], Qt::LeftButton);
        QVERIFY(!space->rows().isEmpty());
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("todo-space-assist")).isNull());

        QTest::mouseClick(space->rows().first()->briefButton(), Qt::LeftButton);
        QVERIFY(space->briefSheet());
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("todo-brief-sheet")).isNull());
    }
};

QTEST_MAIN(TestTodoScreens)
#include "TestTodoScreens.moc"
