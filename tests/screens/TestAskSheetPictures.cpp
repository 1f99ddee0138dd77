/*
 * Draws the ask and dig-in sheets in several states and saves one picture per data row. For each
 * row, init builds a fresh environment, store and state with two entries; the test then sets the
 * account, queues the server's replies, and only after that builds the view and raises it with
 * window(). Once the awaited state is reached, ScreenPicture::save writes the image and its size
 * is checked against the window. The replies come first because the dig-in sheet asks for its
 * questions by itself.
 */
#include "kit/SheetLayer.h"
#include "model/Entry.h"
#include "platform/tasks/Task.h"
#include "screens/AskView.h"
#include "screens/DigInView.h"
#include "state/MacAppState.h"
#include "tests/fakes/AssistantTestEnvironment.h"
#include "tests/fakes/TestAccount.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/screens/ScreenPicture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kMessages = "/v1/messages";

} // namespace

// The ask and dig-in sheets over a window, for people to judge; run under Xvfb as well as offscreen.
class TestAskSheetPictures : public QObject {
    Q_OBJECT

    std::unique_ptr<AssistantTestEnvironment> m_environment;
    std::unique_ptr<JournalStoreFixture> m_store;
    std::unique_ptr<MacAppState> m_state;
    // The later of the two entries, which the dig-in sheet is about; init sets it anew for each
    // row.
    Entry* m_entry = nullptr;

    // Inserts without saving, so that init can write both entries with one save.
    Entry* addEntry(const QDate& day, const QString& title, const QString& text)
    {
        auto* entry = new Entry;
        entry->setId(QUuid::createUuid());
        entry->setDay(day.startOfDay());
        entry->setTitle(title);
        entry->setText(text);
        m_store->context().insert(entry);
        return entry;
    }

    // A window-sized backdrop with the sheet raised on it, shown and exposed.
    static std::unique_ptr<HUDBackground> window(QWidget* sheet, SheetLayer*& layer)
    {
        auto backdrop = std::make_unique<HUDBackground>();
        backdrop->resize(1440, 900);
        // Handed back to the caller through the reference; the backdrop is its parent and deletes
        // it. No layout sizes the layer, hence the resize to the backdrop's 1440 by 900.
        layer = new SheetLayer(backdrop.get());
        layer->resize(backdrop->size());
        layer->setContent(sheet);
        backdrop->show();
        layer->show();
        // A null result makes the caller's QVERIFY fail before anything is captured.
        if (!QTest::qWaitForWindowExposed(backdrop.get()))
            return nullptr;
        QTest::qWait(50);
        return backdrop;
    }

private slots:
    void initTestCase()
    {
        enterTestMode();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void init()
    {
        m_environment = std::make_unique<AssistantTestEnvironment>();
        TestAccount::useOwnKey();
        m_store = std::make_unique<JournalStoreFixture>();
        m_state = std::make_unique<MacAppState>();
        // The two days used here are the ones the queued answer gives as sourceDates, so both
        // citations match an entry.
        addEntry(QDate(2025, 3, 11), QStringLiteral("Quiet Tuesday"),
                 QStringLiteral("Slept badly and skipped the run. The invoices are still waiting."));
        m_entry = addEntry(QDate(2025, 3, 14), QStringLiteral("Long run by the river"),
                           QStringLiteral("Went running by the river at dawn with Maya. Felt light and happy "
                                          "afterwards, then spent the afternoon on the invoices."));
        m_store->context().save();
    }

    void cleanup()
    {
        // Work still running could use the store or the server, so it has to end before either is
        // destroyed.
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
        m_store.reset();
        m_environment.reset();
    }

    void ask_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("suggestions") << "suggestions";
        QTest::newRow("answered") << "answered";
        QTest::newRow("unpaired") << "unpaired";
    }

    void ask()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("unpaired"))
            TestAccount::forget();
        // Replies are used in the order they are queued: the first question gets this 400 and the
        // second gets the answer below, so the picture shows a failed turn and an answered one.
        // The other two kinds ask nothing and leave both unused.
        m_environment->server().enqueue(
            kMessages, FakeServer::providerError(400, "invalid_request_error", "Bad request"));
        m_environment->server().enqueue(
            kMessages,
            FakeServer::messagesReply(QStringLiteral(
                R"({"headline":"Mostly on mornings when you ran before work.","sections":[)"
                R"({"heading":"What stands out","body":"The happiest entries start with a run by the river, )"
                R"(usually with Maya, and an afternoon that goes to plan."},)"
                R"({"heading":"What gets in the way","body":"Bad sleep: the run is the first thing to go."}],)"
                R"("sourceDates":["2025-03-14","2025-03-11"]})")));
        auto* view = new AskView(m_store->context(), *m_state);
        SheetLayer* layer = nullptr;
        const auto shown = window(view, layer);
        QVERIFY(shown);
        if (kind == QLatin1String("answered")) {
            for (const QString& question : {QStringLiteral("What do I keep putting off?"),
                                            QStringLiteral("When was I happiest this month?")}) {
                view->questionField()->setText(question);
                view->ask();
                QTRY_VERIFY_WITH_TIMEOUT(!view->session().asking(), 10000);
            }
            QCOMPARE(view->session().turns().size(), 2);
            // Turns are kept oldest first, so index 1 is the second question; its answer is
            // checked to exist before it is dereferenced.
            QVERIFY(view->session().turns()[1].answer);
            QCOMPARE(view->session().turns()[1].answer->sourceDates.size(), 2);
        }
        // The question field holds the keyboard focus (drawn with its cursor), not the Close button.
        if (kind == QLatin1String("suggestions"))
            QTRY_COMPARE(shown->focusWidget(), view->questionField());
        QTest::qWait(50);
        const QImage image = ScreenPicture::save(*shown, QStringLiteral("ask-sheet-") + kind);
        // A failed save gives a null image of size 0 by 0, which fails here. Dividing by the pixel
        // ratio allows for dense screens: 2880 by 1800 at ratio 2 is 1440 by 900.
        QCOMPARE(image.size() / image.devicePixelRatio(), shown->size());
    }

    void digIn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("questions") << "questions";
        QTest::newRow("failed") << "failed";
        QTest::newRow("unpaired") << "unpaired";
    }

    void digIn()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("unpaired"))
            TestAccount::forget();
        // Queued ahead of the good reply, so the sheet's first request meets the error.
        if (kind == QLatin1String("failed"))
            m_environment->server().enqueue(
                kMessages, FakeServer::providerError(400, "invalid_request_error", "Bad request"));
        m_environment->server().enqueue(
            kMessages, FakeServer::messagesReply(QStringLiteral(
                           R"({"questions":["What made the run with Maya feel so light?",)"
                           R"("Why do the invoices keep landing on your best days?",)"
                           R"("What would a morning like this need to happen again next week?"]})")));
        auto* view = new DigInView(*m_entry, m_store->context(), *m_state, [] {});
        SheetLayer* layer = nullptr;
        const auto shown = window(view, layer);
        QVERIFY(shown);
        if (kind == QLatin1String("questions")) {
            QTRY_COMPARE_WITH_TIMEOUT(view->questions().size(), 3, 10000);
            // Fills the first field only, so the picture shows an answered question together with
            // two empty ones.
            view->findChildren<QPlainTextEdit*>()[0]->setPlainText(
                QStringLiteral("We talked the whole way and I forgot about work."));
        } else if (kind == QLatin1String("failed")) {
            QTRY_VERIFY_WITH_TIMEOUT(view->error().has_value(), 10000);
        }
        QTest::qWait(50);
        const QImage image = ScreenPicture::save(*shown, QStringLiteral("digin-sheet-") + kind);
        QCOMPARE(image.size() / image.devicePixelRatio(), shown->size());
    }
};

QTEST_MAIN(TestAskSheetPictures)
#include "TestAskSheetPictures.moc"
