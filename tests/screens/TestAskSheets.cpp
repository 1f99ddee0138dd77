/*
 * Runs the ask and dig-in sheets against a store fixture and a local server, then checks labels by
 * object name, the requests received and the state left behind. For every row, init sets up an
 * account key, one saved entry for 14 March 2025 and fresh state. Tests queue the replies first,
 * build the view with makeAsk or makeDigIn next, and then wait with the QTRY macros, because
 * answers arrive through the event loop. The tests about saving reopen the store at the end to
 * read what was really written.
 */
#include "kit/HUDButton.h"
#include "kit/SheetLayer.h"
#include "model/Entry.h"
#include "platform/store/StoreFaults.h"
#include "platform/tasks/Task.h"
#include "screens/AskView.h"
#include "screens/DigInView.h"
#include "screens/NotPairedNote.h"
#include "state/MacAppState.h"
#include "tests/fakes/AssistantTestEnvironment.h"
#include "tests/fakes/TestAccount.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kMessages = "/v1/messages";

// Cites only the day of the entry made in init, so the sheet shows one cited day and opening it
// finds that entry.
const QString kRiverAnswer = QStringLiteral(
    R"({"headline":"You ran by the river.","sections":[{"heading":"When","body":"Friday morning."}],)"
    R"("sourceDates":["2025-03-14"]})");
const QString kQuestions = QStringLiteral(R"({"questions":["Q1","Q2","Q3"]})");

// Searches the whole widget tree, hidden labels included, so an empty list means that no such
// label exists rather than that it is out of sight.
QStringList texts(const QWidget& widget, const char* name)
{
    QStringList list;
    for (const QLabel* label : widget.findChildren<QLabel*>(QLatin1String(name)))
        list << label->text();
    return list;
}

} // namespace

// The ask and dig-in sheets against a store and the loopback provider: what they send, what they
// show for each outcome, and what the dig-in sheet writes.
class TestAskSheets : public QObject {
    Q_OBJECT

    std::unique_ptr<AssistantTestEnvironment> m_environment;
    std::unique_ptr<JournalStoreFixture> m_store;
    std::unique_ptr<MacAppState> m_state;
    Entry* m_entry = nullptr;
    // Counts calls of the dismiss callback given to the dig-in sheet; init sets it back to 0.
    int m_dismissed = 0;

    std::unique_ptr<AskView> makeAsk()
    {
        auto view = std::make_unique<AskView>(m_store->context(), *m_state);
        view->show();
        return view;
    }

    std::unique_ptr<DigInView> makeDigIn()
    {
        auto view =
            std::make_unique<DigInView>(*m_entry, m_store->context(), *m_state, [this] { ++m_dismissed; });
        view->show();
        return view;
    }

    void askAndWait(AskView& view, const QString& question)
    {
        const qsizetype before = view.session().turns().size();
        view.questionField()->setText(question);
        view.ask();
        // The turn has to be there as soon as ask() returns. Were the question refused, asking()
        // would be false and the wait below would pass at once. A failure here returns from this
        // helper only, and the calling test goes on.
        QCOMPARE(view.session().turns().size(), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!view.session().asking(), 10000);
    }

    QJsonArray sentMessages(int index) const
    {
        // An index past the end yields an empty request and so an empty array; the size check in
        // the test then fails instead of reading out of bounds.
        return QJsonDocument::fromJson(m_environment->server().requests(kMessages).value(index).body)
            .object()
            .value(QStringLiteral("messages"))
            .toArray();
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
        // Lets the sheets send: without an account they show the pairing note instead. Tests of
        // the unpaired case call TestAccount::forget() afterwards.
        TestAccount::useOwnKey();
        m_store = std::make_unique<JournalStoreFixture>();
        m_state = std::make_unique<MacAppState>();
        m_dismissed = 0;
        m_entry = new Entry;
        m_entry->setId(QUuid::createUuid());
        m_entry->setDay(QDate(2025, 3, 14).startOfDay());
        m_entry->setTitle(QStringLiteral("Long run"));
        m_entry->setText(QStringLiteral("Went running by the river."));
        m_store->context().insert(m_entry);
        // Saved here so that the entry already has its row when a test changes it: the test of a
        // failed save relies on that change being an UPDATE.
        m_store->context().save();
    }

    void cleanup()
    {
        // Ends running work before the store and server it may use are destroyed; the views are
        // already gone, being locals of the test.
        QVERIFY(Task::waitForAll(std::chrono::seconds(10)));
        m_store.reset();
        m_environment.reset();
    }

    // Raised on a window, the sheet gives the keyboard to the question field, not to Close, and
    // Escape there reaches the layer.
    void questionFieldTakesTheFocus()
    {
        QWidget window;
        window.resize(1200, 800);
        auto* layer = new SheetLayer(&window);
        layer->resize(window.size());
        auto* view = new AskView(m_store->context(), *m_state);
        layer->setContent(view);
        window.show();
        layer->show();
        // Asks the window for its own focus widget, which does not need the window to be the
        // active one.
        QTRY_COMPARE(window.focusWidget(), view->questionField());
        // Escape in the field still closes the sheet.
        QSignalSpy dismissed(layer, &SheetLayer::dismissRequested);
        QTest::keyClick(view->questionField(), Qt::Key_Escape);
        QCOMPARE(dismissed.size(), 1);
    }

    void secondQuestionIsSentWithTheFirstTurn()
    {
        m_environment->server().enqueue(kMessages, FakeServer::messagesReply(kRiverAnswer));
        m_environment->server().enqueue(
            kMessages, FakeServer::messagesReply(
                           QStringLiteral(R"({"headline":"Twice.","sections":[],"sourceDates":[]})")));
        const auto view = makeAsk();
        // The spaces and the newline are to be trimmed, and the label shows the question in
        // capitals.
        askAndWait(*view, QStringLiteral("  Did I run by the river?\n"));
        QCOMPARE(view->questionField()->text(), QString());
        QCOMPARE(texts(*view, "turnQuestion"), QStringList{"DID I RUN BY THE RIVER?"});
        QCOMPARE(texts(*view, "turnHeadline"), QStringList{"You ran by the river."});
        QCOMPARE(view->findChildren<HUDButton*>(QStringLiteral("citedDay")).size(), 1);
        QVERIFY(!view->findChild<QWidget*>(QStringLiteral("suggestions")));

        askAndWait(*view, QStringLiteral("How often?"));
        QCOMPARE(sentMessages(0).size(), 1); // the question alone
        QCOMPARE(sentMessages(1).size(), 3); // the first question, its answer, the question
        // The newest turn is shown first, although the session keeps the oldest first.
        QCOMPARE(texts(*view, "turnQuestion"), QStringList({"HOW OFTEN?", "DID I RUN BY THE RIVER?"}));
    }

    void failedQuestionShowsItsSentence_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("400") << "400"
                             << "Claude returned an error (400): Bad request";
        QTest::newRow("refusal") << "refusal"
                                 << "Claude declined this request.";
        // A 401 gets a fixed sentence about the key, so the server's own "Bad request" does not
        // appear as it does for the 400.
        QTest::newRow("own key refused") << "401"
                                         << "Your Claude API key wasn\u2019t accepted. Check it in Settings.";
    }

    void failedQuestionShowsItsSentence()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sentence);
        // A refusal comes as a normal reply with a full answer in it; the marker alone must turn
        // it into an error, with no headline shown.
        if (kind == QLatin1String("refusal"))
            m_environment->server().enqueue(
                kMessages, FakeServer::messagesReply(kRiverAnswer, QStringLiteral("refusal")));
        else
            m_environment->server().enqueue(
                kMessages, FakeServer::providerError(kind.toInt(), "invalid_request_error", "Bad request"));
        const auto view = makeAsk();
        askAndWait(*view, QStringLiteral("Did I run?"));
        QCOMPARE(texts(*view, "turnError"), QStringList{sentence});
        QVERIFY(texts(*view, "turnHeadline").isEmpty());
        QCOMPARE(view->questionField()->text(), QString());
    }

    // While the client waits to try again, the line under the question says so and counts down, then
    // says it asks again; the answer replaces it.
    void waitToTryAgainIsShown()
    {
        m_environment->server().enqueue(
            kMessages,
            FakeServer::providerError(429, "rate_limit_error", "Slow down").header("retry-after", "30"));
        auto view = makeAsk();
        view->questionField()->setText(QStringLiteral("Did I run?"));
        view->ask();
        QCOMPARE(texts(*view, "turnWaiting"), QStringList{"READING YOUR JOURNAL\u2026"});
        QTRY_VERIFY(texts(*view, "turnWaiting").value(0).startsWith("CLAUDE IS BUSY: TRYING AGAIN IN "));
        const QString counted = texts(*view, "turnWaiting").value(0);
        // The count starts at the header's 30 and may have ticked once before the poll sees it, so
        // 29 is accepted too.
        QVERIFY2(counted.endsWith(" 30 S") || counted.endsWith(" 29 S"), qPrintable(counted));
        view.reset(); // closing the sheet ends the wait

        // With a retry-after of 0 the line goes straight on to asking again. The 3 s delay of the
        // next reply keeps that line up long enough to be polled, and is shorter than the 5 s that
        // QTRY_COMPARE waits by default.
        m_environment->server().enqueue(
            kMessages, FakeServer::providerError(503, "overloaded_error", "Busy").header("retry-after", "0"));
        m_environment->server().enqueue(
            kMessages, FakeServer::messagesReply(kRiverAnswer).delayed(std::chrono::seconds(3)));
        view = makeAsk();
        view->questionField()->setText(QStringLiteral("Did I run?"));
        view->ask();
        QTRY_COMPARE(texts(*view, "turnWaiting"), QStringList{"ASKING CLAUDE AGAIN\u2026"});
        QTRY_VERIFY_WITH_TIMEOUT(!view->session().asking(), 10000);
        QCOMPARE(texts(*view, "turnHeadline"), QStringList{"You ran by the river."});
        QVERIFY(texts(*view, "turnWaiting").isEmpty());
    }

    // Signed out by the server while asking: the sentence says what this computer can do, pair again,
    // and the note's button beside it leads there.
    void signedOutByTheServerOffersPairingAgain()
    {
        // The key set up by init is removed first, so that the question goes through the paired
        // account and its own path on the server.
        TestAccount::forget();
        TestAccount::pair();
        m_state->setPaired(true);
        // A default answers every request to its path, so repeated tries fail too. The refresh is
        // refused as well, which leaves no way to renew the session and ends in being signed out.
        m_environment->server().setDefault("/v1/claude", FakeServer::serverError(401, "unauthorized"));
        m_environment->server().setDefault("/auth/refresh", FakeServer::serverError(401, "unauthorized"));
        const auto view = makeAsk();
        QVERIFY(!view->findChild<NotPairedNote*>());
        askAndWait(*view, QStringLiteral("Did I run?"));

        QCOMPARE(texts(*view, "turnError"),
                 QStringList{"This computer was signed out. Pair it with your iPhone again to continue."});
        QTRY_VERIFY(view->findChild<NotPairedNote*>());
        auto* note = view->findChild<NotPairedNote*>();
        QTRY_VERIFY(note->isVisible());
        QVERIFY(!m_state->paired());
        note->pairButton()->click();
        QVERIFY(m_state->showSettings());
    }

    void citedDayOpensItsEntryOrSaysThereIsNone_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("note");
        QTest::newRow("entry that day") << "2025-03-14" << true << "";
        QTest::newRow("no entry that day") << "2025-03-15" << false << "No entry for 2025-03-15.";
        // Not in ISO form, so it names no day: nothing opens and, unlike for a day without an
        // entry, no note appears.
        QTest::newRow("not a day") << "14/03/2025" << false << "";
    }

    void citedDayOpensItsEntryOrSaysThereIsNone()
    {
        QFETCH(QString, day);
        QFETCH(bool, opens);
        QFETCH(QString, note);
        m_environment->server().enqueue(kMessages, FakeServer::messagesReply(kRiverAnswer));
        // Starts as true so that a citation that opens an entry can be seen to close the sheet.
        m_state->setShowAsk(true);
        const auto view = makeAsk();
        askAndWait(*view, QStringLiteral("Did I run by the river?"));
        // The day is passed directly, so it need not be one that the answer of turn 0 cites; that
        // is how 2025-03-15 can be tried.
        view->openCitation(0, day);
        QCOMPARE(m_state->showAsk(), !opens);
        QCOMPARE(m_state->selectedEntryID(), opens ? std::optional<QUuid>(m_entry->id()) : std::nullopt);
        QCOMPARE(m_state->space(), opens ? MacSpace::journal : MacSpace::home);
        QCOMPARE(texts(*view, "citationNote"), note.isEmpty() ? QStringList() : QStringList{note});
    }

    void refusedQuestionsKeepTheField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("paired");
        QTest::newRow("blank") << "  \n " << true;
        QTest::newRow("unavailable") << "Did I run?" << false;
    }

    void refusedQuestionsKeepTheField()
    {
        QFETCH(QString, text);
        QFETCH(bool, paired);
        if (!paired)
            TestAccount::forget();
        const auto view = makeAsk();
        view->questionField()->setText(text);
        QTest::keyClick(view->questionField(), Qt::Key_Return);
        QVERIFY(view->session().turns().isEmpty());
        QCOMPARE(view->questionField()->text(), text);
        // A request would arrive later through the event loop, so the count of 0 means something
        // only after a short wait.
        QTest::qWait(100);
        QCOMPARE(m_environment->server().requests().size(), 0);
    }

    void whileAskingReturnAddsNoTurn()
    {
        // The delay keeps the first question pending while the second is typed and Return is
        // pressed.
        m_environment->server().enqueue(
            kMessages, FakeServer::messagesReply(kRiverAnswer).delayed(std::chrono::milliseconds(400)));
        const auto view = makeAsk();
        view->questionField()->setText(QStringLiteral("First?"));
        view->ask();
        QCOMPARE(texts(*view, "turnWaiting"), QStringList{"READING YOUR JOURNAL\u2026"});
        view->questionField()->setText(QStringLiteral("Second?"));
        QTest::keyClick(view->questionField(), Qt::Key_Return);
        QCOMPARE(view->session().turns().size(), 1);
        QCOMPARE(view->questionField()->text(), QStringLiteral("Second?"));
        QTRY_VERIFY_WITH_TIMEOUT(!view->session().asking(), 10000);
        QCOMPARE(m_environment->server().requests(kMessages).size(), 1);
    }

    // Without an account both sheets say so, send nothing, and "Pair" only asks for the settings.
    void unpairedSheetsShowTheNote_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("ask")
            << "ask"
            << "Ask uses Claude through your Quorvel account. Pair this computer with your iPhone first.";
        QTest::newRow("dig in") << "digIn"
                                << "Dig in uses Claude through your Quorvel account. Pair this computer with "
                                   "your iPhone first.";
    }

    void unpairedSheetsShowTheNote()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, sentence);
        TestAccount::forget();
        std::unique_ptr<QWidget> view;
        if (sheet == QLatin1String("ask"))
            view = makeAsk();
        else
            view = makeDigIn();
        auto* note = view->findChild<NotPairedNote*>();
        QVERIFY(note);
        QCOMPARE(note->textLabel()->text(), sentence);
        QVERIFY(!view->findChild<QWidget*>(QStringLiteral("suggestions")));
        QVERIFY(!view->findChild<QLabel*>(QStringLiteral("digInLoading")));

        QSignalSpy settings(m_state.get(), &MacAppState::showSettingsChanged);
        note->pairButton()->click();
        note->pairButton()->click();
        // Both clicks set the same flag, and the signal comes on a change only: false to true
        // counts once, true to true not at all.
        QCOMPARE(settings.size(), 1);
        QVERIFY(m_state->showSettings());
        QCOMPARE(view->findChild<NotPairedNote*>(), note);
        QVERIFY(note->isVisible());
        QCOMPARE(m_dismissed, 0);
        QTest::qWait(100);
        QCOMPARE(m_environment->server().requests().size(), 0);
    }

    // Paired from the settings sheet while the dig-in sheet waited: its questions come once the
    // settings sheet closes.
    void digInLoadsOncePaired()
    {
        TestAccount::forget();
        m_environment->server().enqueue(kMessages, FakeServer::messagesReply(kQuestions));
        const auto view = makeDigIn();
        QVERIFY(view->findChild<NotPairedNote*>());
        // Opened first because closing it is what makes the sheet look at the account again; if
        // the flag were false already, setting it to false would be no change and give no signal.
        m_state->setShowSettings(true);
        TestAccount::useOwnKey();
        m_state->setShowSettings(false);
        QVERIFY(!view->findChild<NotPairedNote*>());
        QTRY_COMPARE_WITH_TIMEOUT(view->questions().size(), 3, 10000);
        QCOMPARE(m_environment->server().requests(kMessages).size(), 1);
    }

    void digInFailureOffersTryAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("refused") << "refusal"
                                 << "Claude declined this request.";
        // A well-formed reply with no questions counts as a failure, not as an empty list to show.
        QTest::newRow("no question") << "empty"
                                     << "Claude sent an empty reply.";
        QTest::newRow("500") << "400"
                             << "Claude returned an error (400): Bad request";
    }

    void digInFailureOffersTryAgain()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sentence);
        if (kind == QLatin1String("refusal"))
            m_environment->server().enqueue(kMessages,
                                            FakeServer::messagesReply(kQuestions, QStringLiteral("refusal")));
        else if (kind == QLatin1String("empty"))
            m_environment->server().enqueue(kMessages,
                                            FakeServer::messagesReply(QStringLiteral(R"({"questions":[]})")));
        else
            m_environment->server().enqueue(
                kMessages, FakeServer::providerError(400, "invalid_request_error", "Bad request"));
        // Second in the queue, so it answers the retry; the delay leaves the loading line up for a
        // while after the click.
        m_environment->server().enqueue(
            kMessages, FakeServer::messagesReply(kQuestions).delayed(std::chrono::milliseconds(400)));
        const auto view = makeDigIn();
        QCOMPARE(texts(*view, "digInLoading"), QStringList{"READING YOUR ENTRY"});
        QTRY_COMPARE_WITH_TIMEOUT(texts(*view, "digInError"), QStringList{sentence}, 10000);
        QVERIFY(view->questions().isEmpty());

        view->findChild<HUDButton*>(QStringLiteral("retryButton"))->click();
        QVERIFY(texts(*view, "digInError").isEmpty());
        QCOMPARE(texts(*view, "digInLoading"), QStringList{"READING YOUR ENTRY"});
        // Each label has a two-digit number counted from 1, two spaces and the question: index 0
        // with Q1 gives "01  Q1".
        QTRY_COMPARE_WITH_TIMEOUT(texts(*view, "questionLabel"), QStringList({"01  Q1", "02  Q2", "03  Q3"}),
                                  10000);
        QVERIFY(texts(*view, "digInLoading").isEmpty());
        // One request for the failure and one for the click: none of these failures is tried again
        // by itself.
        QCOMPARE(m_environment->server().requests(kMessages).size(), 2);
    }

    void addToEntryAppendsOnce()
    {
        m_environment->server().enqueue(kMessages, FakeServer::messagesReply(kQuestions));
        const auto view = makeDigIn();
        QTRY_COMPARE_WITH_TIMEOUT(view->questions().size(), 3, 10000);
        auto* add = view->findChild<HUDButton*>(QStringLiteral("addButton"));
        QVERIFY(!add->isEnabled());
        const QList<QPlainTextEdit*> fields =
            view->findChildren<QPlainTextEdit*>(QStringLiteral("answerField"));
        QCOMPARE(fields.size(), 3);
        // Answers to Q1 and Q3 with stray white space, none to Q2: the entry gets both answers
        // trimmed and leaves Q2 out.
        fields[0]->setPlainText(QStringLiteral("A1\n"));
        fields[2]->setPlainText(QStringLiteral("  A3  "));
        QVERIFY(add->isEnabled());
        add->click();
        // The second click must change nothing; otherwise the same answers would be appended
        // twice.
        add->click();
        QCOMPARE(add->text(), QStringLiteral("Added to entry"));
        QVERIFY(!add->isEnabled());
        fields[1]->setPlainText(QStringLiteral("later"));
        QVERIFY(!add->isEnabled());

        // Copied before the reopen, because the entry is then fetched anew by its id and m_entry
        // is no longer used.
        const QUuid id = m_entry->id();
        m_store->reopen();
        const QList<Entry*> read = m_store->context().fetch<Entry>(
            store::FetchDescriptor().where(QStringLiteral("id"), QVariant::fromValue(id)));
        QCOMPARE(read.size(), 1);
        // The old text comes first, then a blank line and the heading; each question stands above
        // its answer, with a blank line between pairs.
        QCOMPARE(read[0]->text(), QStringLiteral("Went running by the river.\n\nDig in\nQ1\nA1\n\nQ3\nA3"));
    }

    void failedSaveLeavesTheEntryAsItWas()
    {
        m_environment->server().enqueue(kMessages, FakeServer::messagesReply(kQuestions));
        const auto view = makeDigIn();
        QTRY_COMPARE_WITH_TIMEOUT(view->questions().size(), 3, 10000);
        view->findChildren<QPlainTextEdit*>(QStringLiteral("answerField"))[1]->setPlainText(
            QStringLiteral("A2"));
        auto* add = view->findChild<HUDButton*>(QStringLiteral("addButton"));
        {
            // Statements that start with UPDATE fail while this object exists. The block ends it
            // right after the click, so the later steps run on a working store.
            store::ScopedStatementFault fault(QStringLiteral("^UPDATE"), 13 /* SQLITE_FULL */);
            add->click();
        }
        QCOMPARE(add->text(), QStringLiteral("Add to entry"));
        // The button keeps its first caption and stays enabled, so the user can try the save
        // again.
        QVERIFY(add->isEnabled());
        // The object in memory has to match the stored entry again, or a later save would write
        // the answer that was reported as not saved.
        QCOMPARE(m_entry->text(), QStringLiteral("Went running by the river."));
        QCOMPARE(texts(*view, "saveFailure").size(), 1);
        QVERIFY(texts(*view, "saveFailure")[0].startsWith(QStringLiteral("Couldn't save: ")));

        const QUuid id = m_entry->id();
        m_store->reopen();
        const QList<Entry*> read = m_store->context().fetch<Entry>(
            store::FetchDescriptor().where(QStringLiteral("id"), QVariant::fromValue(id)));
        QCOMPARE(read[0]->text(), QStringLiteral("Went running by the river."));
    }
};

QTEST_MAIN(TestAskSheets)
#include "TestAskSheets.moc"
