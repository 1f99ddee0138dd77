/*
 * Runs a BriefPanel over a temporary store and a fake provider, and checks what it shows and what
 * its actions leave behind. init builds one to-do and one entry for each test; a test then scripts
 * replies or installs hooks, makes the panel, drives it by clicks or direct calls, and reads back
 * widgets, clipboard, cache, defaults and recorded requests. The assistant cache, the defaults,
 * the web chat variable and the panel's static hooks outlive a single test, so init and cleanup
 * reset them. Builds run as background tasks, which is why cleanup waits for them before it takes
 * the fixtures down.
 */
#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "features/TaskBrief.h"
#include "kit/HUDButton.h"
#include "model/Entry.h"
#include "model/TodoItem.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/tasks/Task.h"
#include "screens/BriefField.h"
#include "screens/BriefPanel.h"
#include "screens/LineClampText.h"
#include "state/MacAppState.h"
#include "tests/fakes/AssistantTestEnvironment.h"
#include "tests/fakes/TestAccount.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {

// Replies are queued and requests counted under this path. Where no request of any kind may go
// out, a test reads the server's unfiltered list instead.
const QByteArray kMessages = "/v1/messages";

// The text of a good reply. Its goal and prompt differ from what the panel makes by itself for the
// to-do in init, so seeing them on screen proves that the reply was used.
const QString kAssistantBrief = QStringLiteral(
    R"({"goal":"Send the launch email by noon.","doneLooksLike":"A sent email.","claudeSteps":["Draft"],)"
    R"("youSteps":["Approve","Send"],"prompt":"Write the launch email."})");

// The fields go by position: goal, done, Claude's steps, the person's steps, prompt. The empty
// fourth field is what makes the person's row read "YOU: " with nothing after it.
const MacAI::Brief kEarlierBrief{QStringLiteral("Earlier goal"),
                                 QStringLiteral("Earlier done"),
                                 {QStringLiteral("Draft")},
                                 {},
                                 QStringLiteral("Earlier prompt")};

} // namespace

// The brief panel against a store, the shared assistant cache and the loopback provider: what it
// shows, and what each action hands over, writes or sends.
class TestBriefPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<AssistantTestEnvironment> m_environment;
    std::unique_ptr<JournalStoreFixture> m_store;
    std::unique_ptr<MacAppState> m_state;
    // This to-do and the entry below are inserted into the store's context and not deleted by any
    // test, so use them only while m_store is alive. init replaces both.
    TodoItem* m_todo = nullptr;
    Entry* m_entry = nullptr;
    // Ids as the panel reported them, in order and with repeats: copying the same to-do twice
    // gives two items.
    QList<QUuid> m_sent;

    // A null to-do gives the panel its empty state. The callback captures this test object and the
    // panel is given m_state, so a panel must not live on into cleanup; each test keeps it in a
    // local.
    std::unique_ptr<BriefPanel> makePanel(TodoItem* todo)
    {
        auto panel = std::make_unique<BriefPanel>(
            todo, m_entry,
            [this](const QUuid& id) {
                // The panel only reports the id. The callback both counts the call and stores the
                // hand-over, so m_sent and storedSent() can be checked separately.
                m_sent << id;
                TaskBrief::markSent(id);
            },
            *m_state);
        panel->resize(640, 420);
        panel->show();
        return panel;
    }

    // Tries the name as a button, then as a label, then as a clamped title, and takes the first
    // match. A missing widget gives a text such as "<no copyButton>", so the comparison fails with
    // the name in its message instead of following a null pointer.
    static QString text(const BriefPanel& panel, const char* name)
    {
        if (auto* button = panel.findChild<HUDButton*>(QLatin1String(name)))
            return button->text();
        if (auto* label = panel.findChild<QLabel*>(QLatin1String(name)))
            return label->text();
        if (auto* title = panel.findChild<LineClampText*>(QLatin1String(name)))
            return title->text();
        return QStringLiteral("<no %1>").arg(QLatin1String(name));
    }

    // Gives null when no button has the name, and callers use the result unchecked, so an object
    // name changed in the panel has to be changed here too.
    static HUDButton* button(const BriefPanel& panel, const char* name)
    {
        return panel.findChild<HUDButton*>(QLatin1String(name));
    }

    // Made from the id alone, so it stays valid when a test changes the title.
    QString key() const { return MacAI::todoKey(m_todo->id()); }

    QStringList storedSent() const { return UserDefaults::standard().stringList(TaskBrief::sentKey); }

private slots:
    void initTestCase()
    {
        enterTestMode();
        // Text formatted through the default locale then does not depend on the settings of the
        // machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void init()
    {
        m_environment = std::make_unique<AssistantTestEnvironment>();
        // The address for tests that do not care about it; the hand-over test replaces it from its
        // own rows.
        qputenv("QUORVEL_WEBCHAT_URL", "https://chat.example.org/new");
        TestAccount::useOwnKey();
        // The cache serves the whole process. An owner, brief or running build left by the
        // previous test would change the subtitle and the button label in this one.
        MacAICache::shared().setOwners({});
        MacAICache::shared().setBriefs({});
        MacAICache::shared().setBuilding({});
        UserDefaults::standard().remove(TaskBrief::sentKey);
        m_sent.clear();

        m_store = std::make_unique<JournalStoreFixture>();
        m_state = std::make_unique<MacAppState>();
        // The project is attached to the to-do below, and its name ends the goal the panel makes
        // by itself: "... done today for Launch."
        auto* project = new Entity;
        project->setName(QStringLiteral("Launch"));
        project->setKindRaw(QStringLiteral("project"));
        m_todo =
            new TodoItem(QUuid::createUuid(), QStringLiteral("Draft the launch email"), TodoSource::Typed,
                         QDateTime::currentDateTime(), QDateTime::currentDateTime(), 1);
        m_store->context().insert(m_todo);
        m_todo->setProject(project);
        m_entry = new Entry;
        // The day is fixed while the to-do is dated now. The panel is handed this entry directly,
        // so the two dates need not match; its text has to turn up in the prompt.
        m_entry->setDay(QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
        m_entry->setText(QStringLiteral("Nearly there with the launch."));
        m_store->context().insert(m_entry);
        m_store->context().save();
    }

    void cleanup()
    {
        // Comes before any teardown, since a build may outlive its panel and would otherwise
        // finish against a state, store or server that is gone.
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
        // The hooks are static, and the lambdas the tests install capture locals by reference, so
        // they must be taken out before another test could call them.
        BriefPanel::setUrlOpener(nullptr);
        BriefPanel::setSaveFileChooser(nullptr);
        qunsetenv("QUORVEL_WEBCHAT_URL");
        m_state.reset();
        m_store.reset();
        m_environment.reset();
    }

    void withoutTodoShowsTheInvitationOnly()
    {
        const auto panel = makePanel(nullptr);
        QVERIFY(panel->findChild<QLabel*>(QStringLiteral("emptyText"))->isVisible());
        QVERIFY(!button(*panel, "copyButton")->isVisible());
        QVERIFY(panel->subtitle().isEmpty());
        // Without a to-do both actions have to return without effect: no id reaches the callback,
        // and the settings stay closed.
        panel->copyBrief();
        panel->build();
        QVERIFY(m_sent.isEmpty());
        QVERIFY(!m_state->showSettings());
    }

    void showsTheBriefItIsMadeFrom()
    {
        const auto panel = makePanel(m_todo);
        QVERIFY(!panel->findChild<QLabel*>(QStringLiteral("emptyText"))->isVisible());
        QCOMPARE(panel->subtitle(), QStringLiteral("// claude"));
        QCOMPARE(text(*panel, "briefTitle"), QStringLiteral("Draft the launch email"));
        // No brief is cached yet, so this one is made locally from the to-do's title and the name
        // of its project. With no owner cached either, the subtitle above falls to claude.
        QCOMPARE(panel->findChild<BriefField*>(QStringLiteral("goalField"))->text(),
                 QStringLiteral("Get \"Draft the launch email\" done today for Launch."));
        QCOMPARE(text(*panel, "claudeSteps"),
                 QStringLiteral("CLAUDE: RESEARCH \u00B7 DRAFT \u00B7 RECOMMEND"));
        QCOMPARE(text(*panel, "buildButton"), QStringLiteral("Build with Claude"));
        QVERIFY(panel->brief().prompt.contains(QStringLiteral("Nearly there with the launch.")));

        // Each source of the brief brings a new one: the to-do, the owner verdict, the cached brief.
        m_todo->setTitle(QStringLiteral("Reply to the launch email"));
        // A changed title reaches the panel through the event loop, hence the retry. The cache
        // changes that follow must show by the time the setter returns, so they are compared
        // directly.
        QTRY_COMPARE(text(*panel, "briefTitle"), QStringLiteral("Reply to the launch email"));
        MacAICache::shared().setOwner(key(), QStringLiteral("YOU"));
        QCOMPARE(panel->subtitle(), QStringLiteral("// you"));
        QCOMPARE(text(*panel, "youSteps"), QStringLiteral("YOU: DO IT"));
        MacAICache::shared().setBrief(key(), kEarlierBrief);
        QCOMPARE(panel->subtitle(), QStringLiteral("// you \u00B7 built by claude"));
        QCOMPARE(panel->findChild<BriefField*>(QStringLiteral("doneField"))->text(),
                 QStringLiteral("Earlier done"));
        // The owner is still YOU, but the cached brief has no steps for the person, and the cached
        // brief takes the place of the local "DO IT".
        QCOMPARE(text(*panel, "youSteps"), QStringLiteral("YOU: "));
        QCOMPARE(text(*panel, "buildButton"), QStringLiteral("Rebuild"));

        // A build started elsewhere (the home screen's batch) shows here too.
        MacAICache::shared().insertBuilding(key());
        // No build runs here. The key in the shared set is by itself enough to relabel and disable
        // the button.
        QCOMPARE(text(*panel, "buildButton"), QStringLiteral("Building\u2026"));
        QVERIFY(!button(*panel, "buildButton")->isEnabled());
    }

    void copyHandsThePromptOverAndSaysSoForAMoment()
    {
        const auto panel = makePanel(m_todo);
        // Started before the click, so the measured time can be slightly longer than the time
        // since the copy but not shorter.
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        // A real mouse event aimed at the body of the button, so hit testing is covered as well;
        // the other tests use click(), which skips it.
        QTest::mouseClick(button(*panel, "copyButton"), Qt::LeftButton, {},
                          button(*panel, "copyButton")->bodyRect().center());
        QCOMPARE(QGuiApplication::clipboard()->text(), panel->brief().prompt);
        QCOMPARE(m_sent, QList<QUuid>{m_todo->id()});
        QCOMPARE(storedSent(), QStringList{key()});
        QCOMPARE(text(*panel, "copyButton"), QStringLiteral("Copied"));

        // Puts the second copy at about 1.0 s, while the first "Copied" still shows. With a reset
        // 1.5 s after a copy, the label must end near 1.5 s; if the second copy restarted the
        // wait, it would end near 2.5 s and the last check would fail.
        QTest::qWait(1000);
        panel->copyBrief();
        QCOMPARE(m_sent.size(), 2);
        QCOMPARE(text(*panel, "copyButton"), QStringLiteral("Copied"));
        // The first copy's reset ends the label; the second's would only come at 2.5 s.
        QTRY_COMPARE_WITH_TIMEOUT(text(*panel, "copyButton"), QStringLiteral("Copy brief"), 5000);
        QVERIFY2(sinceFirst.elapsed() < 2500, qPrintable(QString::number(sinceFirst.elapsed())));
    }

    void fieldsShowEveryLineAndCopyMovesNothing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("done");
        const QString sentence = QStringLiteral(
            "A ready-to-send version, and anything you need to fill in marked clearly for you.");
        const QString longer = QStringLiteral("Every booking confirmed in writing, the dates in the shared "
                                              "calendar, and the deposit paid before Friday so it is off "
                                              "your plate for good, thank you.");
        // Six widths with a short and a long text each give twelve rows, so the wrapping is
        // checked from narrow to wide.
        for (const int width : {300, 420, 520, 560, 640, 760}) {
            QTest::addRow("a sentence at %d", width) << width << sentence;
            QTest::addRow("a paragraph at %d", width) << width << longer;
        }
    }

    // Every line of a field is shown, and "Copied" taking the copy button's place reflows nothing.
    void fieldsShowEveryLineAndCopyMovesNothing()
    {
        QFETCH(int, width);
        QFETCH(QString, done);
        MacAICache::shared().setBrief(
            key(), MacAI::Brief{QStringLiteral("Get \"Renew the car insurance\" done today."),
                                done,
                                {QStringLiteral("Draft"), QStringLiteral("Tidy")},
                                {QStringLiteral("Fill gaps"), QStringLiteral("Send")},
                                QStringLiteral("Prompt")});
        const auto panel = makePanel(m_todo);
        // The panel gets exactly the height it asks for at this width. There is no spare room that
        // could hide a field which asked for too little.
        panel->resize(width, panel->heightForWidth(width));
        // Lets pending layout events run, so the heights read below are those of the new size.
        QCoreApplication::processEvents();
        for (const char* name : {"goalField", "doneField"}) {
            // Inside the loop this local hides the static helper text(); after the loop the name
            // means the helper again.
            const auto* text = panel->findChild<BriefField*>(QLatin1String(name))
                                   ->findChild<QLabel*>(QStringLiteral("fieldText"));
            // Compares the height the label got with the height its wrapped text needs at the
            // width it got. Less would cut off the last lines.
            QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                     qPrintable(QStringLiteral("%1: %2 high, needs %3 at %4")
                                    .arg(QLatin1String(name))
                                    .arg(text->height())
                                    .arg(text->heightForWidth(text->width()))
                                    .arg(text->width())));
        }
        // Height and button position are noted before the copy. "Copied" is shorter than "Copy
        // brief", so a button sized to its current label would shrink and shift or rewrap its
        // neighbours.
        const int height = panel->heightForWidth(width);
        const QRect build = button(*panel, "buildButton")->geometry();
        panel->copyBrief();
        QCOMPARE(text(*panel, "copyButton"), QStringLiteral("Copied"));
        QCoreApplication::processEvents();
        QCOMPARE(panel->heightForWidth(width), height);
        QCOMPARE(button(*panel, "buildButton")->geometry(), build);
    }

    void handOverCountsOnlyWhatReachedThePerson_data()
    {
        QTest::addColumn<QByteArray>("chat");
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<int>("opened");
        QTest::addColumn<bool>("sent");
        // A hand-over counts when the opener was called and returned true. In the last two rows
        // the opener would succeed, so zero calls show that the address was turned down before the
        // opener was asked.
        QTest::newRow("browser opened") << QByteArray("https://chat.example.org/new") << true << 1 << true;
        QTest::newRow("browser failed") << QByteArray("https://chat.example.org/new") << false << 1 << false;
        QTest::newRow("address not https") << QByteArray("http://chat.example.org/new") << true << 0 << false;
        QTest::newRow("address unusable") << QByteArray("::not a url") << true << 0 << false;
    }

    void handOverCountsOnlyWhatReachedThePerson()
    {
        QFETCH(QByteArray, chat);
        QFETCH(bool, browserOpens);
        QFETCH(int, opened);
        QFETCH(bool, sent);
        // Set before the panel is made and clicked, so the row's address holds whichever of the
        // two reads it.
        qputenv("QUORVEL_WEBCHAT_URL", chat);
        QList<QUrl> urls;
        BriefPanel::setUrlOpener([&](const QUrl& url) {
            urls << url;
            return browserOpens;
        });
        const auto panel = makePanel(m_todo);
        button(*panel, "openButton")->click();
        QCOMPARE(urls.size(), opened);
        // The list is empty in the rows that open nothing, so first() must be guarded. The q value
        // is decoded fully, since the prompt travels percent-encoded in the address.
        if (opened)
            QCOMPARE(QUrlQuery(urls.first()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                     panel->brief().prompt);
        QCOMPARE(m_sent.size(), sent ? 1 : 0);
        QCOMPARE(storedSent(), sent ? QStringList{key()} : QStringList{});
    }

    void exportWritesTheFileAndNeverCountsAsSent_data()
    {
        QTest::addColumn<QString>("chosen"); // relative to a fresh folder; empty: cancelled
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("notice");
        QTest::newRow("saved") << "Plan-Q3.md" << true << QString();
        QTest::newRow("cancelled") << "" << false << QString();
        // The folder "gone" is not created, so the file cannot be opened for writing and the
        // failure has to reach the person as a notice.
        QTest::newRow("missing folder") << "gone/Plan-Q3.md" << false << "Couldn't export the brief";
    }

    void exportWritesTheFileAndNeverCountsAsSent()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, written);
        QFETCH(QString, notice);
        // The slash cannot stay in a file name, so the suggestion becomes "Plan-Q3.md", while the
        // heading inside the file keeps "Plan/Q3".
        m_todo->setTitle(QStringLiteral("Plan/Q3"));
        QTemporaryDir dir;
        QString suggested;
        // A null path means the dialog was cancelled. The test for an empty name is needed because
        // dir.filePath("") gives the folder itself, not an empty path.
        BriefPanel::setSaveFileChooser([&](QWidget*, const QString& name) {
            suggested = name;
            return chosen.isEmpty() ? QString() : dir.filePath(chosen);
        });
        const auto panel = makePanel(m_todo);
        button(*panel, "exportButton")->click();
        QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("Plan-Q3.md"));
        QFile file(dir.filePath(chosen));
        // In the cancelled row the path is the existing folder, so the emptiness of the chosen
        // name has to decide first.
        QCOMPARE(!chosen.isEmpty() && file.exists(), written);
        if (written) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), ("# Plan/Q3\n\n" + panel->brief().prompt).toUtf8());
        }
        // The rows write "no notice" as an empty string, so an unset notice is folded into one
        // before the comparison.
        QCOMPARE(m_state->notice().value_or(QString()), notice);
        QVERIFY(m_sent.isEmpty());
        QCOMPARE(text(*panel, "copyButton"), QStringLiteral("Copy brief"));
    }

    // The Save As dialog starts in the person's documents folder, or at home without one; never in the
    // folder the program happened to be started from.
    void exportStartsInTheDocumentsFolder_data()
    {
        QTest::addColumn<bool>("hasDocuments");
        QTest::newRow("documents folder") << true;
        QTest::newRow("no documents folder") << false;
    }

    void exportStartsInTheDocumentsFolder()
    {
        QFETCH(bool, hasDocuments);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        // A null array means the variable was not set, which differs from set but empty; the
        // restoring code below depends on that.
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // A folder configuration found under this variable could name another documents folder, so
        // it is pointed into the temporary home as well.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
        const QString documents = home.filePath("Documents");
        if (hasDocuments)
            QVERIFY(QDir().mkpath(documents));
        QString suggested;
        // Answers as a cancelled dialog, so nothing is written; the suggested path is all this
        // test needs.
        BriefPanel::setSaveFileChooser([&](QWidget*, const QString& path) {
            suggested = path;
            return QString();
        });
        m_todo->setTitle(QStringLiteral("Plan"));
        const auto panel = makePanel(m_todo);
        button(*panel, "exportButton")->click();
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave later tests with a home that has been deleted.
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        QCOMPARE(suggested, QDir(hasDocuments ? documents : home.path()).filePath("Plan.md"));
    }

    void buildWhileUnavailableOpensSettings()
    {
        // Takes away the key that init set up, which makes the assistant unavailable.
        TestAccount::forget();
        const auto panel = makePanel(m_todo);
        button(*panel, "buildButton")->click();
        QVERIFY(m_state->showSettings());
        QCOMPARE(m_state->notice(), QStringLiteral("Pair with your iPhone to use Claude"));
        QVERIFY(MacAICache::shared().building().isEmpty());
        // Straight after the click the list would be empty in any case. The pause gives a request
        // sent by mistake time to arrive.
        QTest::qWait(100);
        QCOMPARE(m_environment->server().requests().size(), 0);
    }

    void buildShowsProgressThenTheAssistantsBrief()
    {
        // The delay holds the request open while the busy label, the disabled button and the
        // building set are checked.
        m_environment->server().enqueue(
            kMessages, FakeServer::messagesReply(kAssistantBrief).delayed(std::chrono::milliseconds(400)));
        const auto panel = makePanel(m_todo);
        button(*panel, "buildButton")->click();
        QCOMPARE(text(*panel, "buildButton"), QStringLiteral("Building\u2026"));
        QVERIFY(!button(*panel, "buildButton")->isEnabled());
        QVERIFY(MacAICache::shared().building().contains(key()));
        // A second click while building sends nothing more.
        panel->build();

        QTRY_COMPARE_WITH_TIMEOUT(text(*panel, "buildButton"), QStringLiteral("Rebuild"), 10000);
        QVERIFY(button(*panel, "buildButton")->isEnabled());
        QVERIFY(MacAICache::shared().building().isEmpty());
        QCOMPARE(panel->subtitle(), QStringLiteral("// claude \u00B7 built by claude"));
        QCOMPARE(panel->brief().prompt, QStringLiteral("Write the launch email."));
        QCOMPARE(panel->findChild<BriefField*>(QStringLiteral("goalField"))->text(),
                 QStringLiteral("Send the launch email by noon."));
        // Two starts, one request. The second start called build() directly, because a disabled
        // button would not have passed the click on.
        QCOMPARE(m_environment->server().requests(kMessages).size(), 1);
        QVERIFY(!m_state->notice());
    }

    void failedBuildKeepsTheEarlierBrief()
    {
        // The brief that must survive the failure; it is also why the button goes back to
        // "Rebuild" and not to "Build with Claude".
        MacAICache::shared().setBrief(key(), kEarlierBrief);
        m_environment->server().enqueue(
            kMessages, FakeServer::providerError(400, "invalid_request_error", "Bad request"));
        const auto panel = makePanel(m_todo);
        button(*panel, "buildButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_state->notice(), QStringLiteral("Couldn't build the brief"), 10000);
        // Checked without a retry, so the key must have left the set by the time the notice can be
        // seen.
        QVERIFY(MacAICache::shared().building().isEmpty());
        QCOMPARE(text(*panel, "buildButton"), QStringLiteral("Rebuild"));
        QCOMPARE(panel->brief().prompt, QStringLiteral("Earlier prompt"));
    }

    void buildOutlivesThePanel()
    {
        m_environment->server().enqueue(
            kMessages, FakeServer::messagesReply(kAssistantBrief).delayed(std::chrono::milliseconds(300)));
        auto panel = makePanel(m_todo);
        panel->build();
        // Makes sure the build is under way before the panel goes. The 300 ms delay leaves the
        // reply to arrive once the panel has been destroyed.
        QVERIFY(m_environment->server().waitForRequests(kMessages, 1, std::chrono::seconds(5)));
        panel.reset();
        // With the panel gone, the shared cache is where the result can be seen.
        QTRY_VERIFY_WITH_TIMEOUT(MacAI::cachedBrief(m_todo->id()).has_value(), 10000);
        QCOMPARE(MacAI::cachedBrief(m_todo->id())->prompt, QStringLiteral("Write the launch email."));
        // The build ends after the brief is kept, each arriving through the main thread's queue.
        QTRY_VERIFY_WITH_TIMEOUT(MacAICache::shared().building().isEmpty(), 10000);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class.
QTEST_MAIN(TestBriefPanel)
#include "TestBriefPanel.moc"
