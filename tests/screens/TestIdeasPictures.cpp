/*
 * Boots the real root window over a seeded journal, brings it to a chosen state and saves a
 * picture of it through ScreenPicture, failing when the saved picture comes back null. Both tests
 * switch the fixture's state to the Ideas space and then take the view from the window's current
 * content, so the switch has to come first. The sheet test also needs its server and key in place
 * before the window boots, because booting already sends requests. Waits for layout, plan and
 * background tasks separate the steps, so a picture shows a finished screen.
 */
#include "app/MacRootView.h"
#include "platform/keychain/MemorySecretStore.h"
#include "platform/tasks/Task.h"
#include "screens/IdeaBuildOutSheet.h"
#include "screens/IdeaCard.h"
#include "screens/IdeaGrid.h"
#include "screens/IdeasSpaceView.h"
#include "screens/NewIdeaSheet.h"
#include "screens/SpaceSheet.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/fakes/TestAccount.h"
#include "tests/screens/ScreenPicture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// The adjacent raw strings join into one JSON object, so a piece may end in the middle of a
// sentence but has to keep its quotes and commas balanced across the joins.
const QString kPlan = QStringLiteral(
    R"({"pitch":"A small weekly ritual that turns loose notes into one page you can act on.",)"
    R"("why":"You already write the notes; what is missing is a fixed moment to read them back. Ten minutes )"
    R"(on a Sunday costs little and shows whether the habit sticks.",)"
    R"("steps":["Pick the Sunday slot and put it in the calendar","Draft a one-page template",)"
    R"("Try it for three weeks","Keep what you used, drop the rest"],)"
    R"("questions":["What would make you skip it?","Should it include the to-dos of the week?"]})");

// Null when the window shows another space, which is why callers check the result before using it.
IdeasSpaceView* ideasSpace(MacRootView& root)
{
    return qobject_cast<IdeasSpaceView*>(root.spaceContent());
}

// Keeps the event loop running while it waits, so pending timers and repaints are handled before
// the picture is taken: 50 ms on the offscreen platform, 600 ms on any other.
void settle()
{
    QTest::qWait(QGuiApplication::platformName() == QLatin1String("offscreen") ? 50 : 600);
}

} // namespace

// Pictures of the Ideas space in the real window over a seeded journal, at two window widths, and of
// its two sheets; offscreen and under Xvfb (test_IdeasPictures_xvfb).
class TestIdeasPictures : public QObject {
    Q_OBJECT

    MemorySecretStore m_keychain;

private slots:
    void initTestCase()
    {
        enterTestMode();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TestAccount::useKeychain(m_keychain);
    }

    // The shared pointer is cleared while m_keychain still exists, since that store is a member of
    // this object and goes away with it.
    void cleanupTestCase() { SecretStore::setShared(nullptr); }

    void grid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1440") << 1440 << 4;
        QTest::newRow("1024") << 1024 << 2;
    }

    void grid()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        root->resize(width, RootWindowFixture::kWindowSize.height());
        fixture.state.setSpace(MacSpace::ideas);
        IdeasSpaceView* space = ideasSpace(*root);
        QVERIFY(space);
        // Retried because the column count may follow the resize only after further events: 1440
        // pixels should settle at 4 columns, 1024 at 2.
        QTRY_COMPARE(space->grid()->columns(), columns);
        QVERIFY(!space->grid()->cardsInView().isEmpty());
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("ideas-space-%1").arg(width)).isNull());
    }

    void sheets()
    {
        // Declared before the fixture and the window, so it is destroyed after them and outlives
        // whatever they still send.
        FakeServer server;
        TestAccount::useServer(server);
        TestAccount::useOwnKey();
        // Home, shown first, sorts the to-dos over the same path: every request gets the plan.
        server.setDefault("/v1/messages", FakeServer::messagesReply(kPlan));
        RootWindowFixture fixture;
        auto root = fixture.bootedWindow();
        QVERIFY(root);
        fixture.state.setSpace(MacSpace::ideas);
        IdeasSpaceView* space = ideasSpace(*root);
        QVERIFY(space);

        space->openNewIdea();
        auto* newIdea = qobject_cast<NewIdeaSheet*>(space->sheet()->content());
        QVERIFY(newIdea);
        newIdea->titleField()->setText(QStringLiteral("Sunday review"));
        newIdea->bodyField()->setPlainText(
            QStringLiteral("Read the week's notes back once a week and keep one page of what matters."));
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("ideas-new-idea")).isNull());
        space->closeSheet();

        // value(0) yields null for an empty list, so a grid without cards fails the next check
        // instead of reading past the end.
        IdeaCard* card = space->grid()->cardsInView().value(0);
        QVERIFY(card);
        space->openBuildOut(*card->idea());
        auto* buildOut = qobject_cast<IdeaBuildOutSheet*>(space->sheet()->content());
        QVERIFY(buildOut);
        // The add button is null until the plan has arrived, so its presence marks the end of the
        // waiting state.
        QTRY_VERIFY_WITH_TIMEOUT(buildOut->addButton(), 10000);
        settle();
        QVERIFY(!ScreenPicture::save(*root, QStringLiteral("ideas-build-out")).isNull());
        space->closeSheet();
        // Background tasks have to end before the local server goes out of scope.
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
        TestAccount::forget();
    }
};

QTEST_MAIN(TestIdeasPictures)
#include "TestIdeasPictures.moc"
