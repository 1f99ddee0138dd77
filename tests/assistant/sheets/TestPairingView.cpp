/*
 * Runs the pairing sheet against a fake server and keychain, from the request for a code through
 * polling to the stored session and account role. A test scripts the server's replies, shows the
 * view, waits for a phase, and then compares what is on screen with what reached the server,
 * MacAppState, UserDefaults and the keychain. Environment and state are rebuilt for each row, and
 * the views are local to their test, so they are gone before cleanup waits for the workers and
 * takes the rest down.
 */
#include "assistant/ServerError.h"
#include "assistant/ServerSession.h"
#include "assistant/sheets/PairingCodeImage.h"
#include "assistant/sheets/PairingSteps.h"
#include "assistant/sheets/PairingView.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/KeychainError.h"
#include "platform/tasks/Task.h"
#include "state/MacAppState.h"
#include "tests/assistant/sheets/QrDecode.h"
#include "tests/assistant/sheets/SheetTestSupport.h"
#include "tests/fakes/AssistantTestEnvironment.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace std::chrono_literals;
using Phase = PairingView::Phase;

namespace {

// The defaults key under which pairing records the account's role. init removes it, since a value
// left by one row would otherwise be seen by the next.
const QString kAccountRole = QStringLiteral("accountRole");
// Short enough that a wrong extra poll shows up within the 300 ms some tests wait for it.
constexpr auto kFastPolls = 50ms;

// A body that is not a JSON object gives an empty object, so a malformed request shows up as a
// failed comparison.
QJsonObject jsonObject(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

// Keeps the event loop turning while it waits, so the view's timers and queued deliveries still
// run. A plain sleep would hold back the very polls the tests look for.
void waitFor(std::chrono::milliseconds duration)
{
    QTest::qWait(int(duration.count()));
}

} // namespace

// Has to stand at global scope, because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Phase)

class TestPairingView : public QObject {
    Q_OBJECT

private:
    // Declared before m_state so that it is destroyed after it, the same order cleanup follows.
    std::unique_ptr<AssistantTestEnvironment> m_environment;
    std::unique_ptr<MacAppState> m_state;

    // Counts polls the server has received, so one that is still on its way is not included yet.
    int polls() const { return int(m_environment->server().requests("/pair/poll").size()); }

private slots:
    void initTestCase() { enterTestMode(); }

    void init()
    {
        // The environment comes first, so that isStored asks its fresh keychain and the state
        // starts out unpaired.
        m_environment = std::make_unique<AssistantTestEnvironment>();
        m_state = std::make_unique<MacAppState>(ServerSession::isStored());
        UserDefaults::standard().remove(kAccountRole);
    }

    void cleanup()
    {
        // Workers may still be using the server or the keychain, so they have to finish before
        // either is taken down.
        QVERIFY(Task::waitForAll(10s));
        QCoreApplication::processEvents(); // deliveries queued by the last workers
        m_state.reset();
        m_environment.reset();
    }

    // At the real pace: the code (QR and text) is up, the first poll comes two seconds later, and a
    // claim seen by it completes the pairing.
    void showsTheCodeThenPollsAndPairs()
    {
        m_environment->server().setDefault("/pair/start",
                                           FakeServer::pairStartReply("ABCDEFGH", "secret-1", 600));
        m_environment->server().setDefault("/me", FakeServer::meReply("admin"));
        // The claim is in place before the first poll, so a single poll is enough to pair; the
        // count below relies on that.
        m_environment->server().claimPairing();

        PairingView view(*m_state);
        // Keeps the time of the first codeShown only; a repeated signal must not move the start of
        // the measurement.
        std::optional<FakeServer::Clock::time_point> codeShownAt;
        // Connected before show, so that no phase change can go by unseen.
        connect(&view, &PairingView::phaseChanged, this, [&] {
            if (view.phase() == Phase::codeShown && !codeShownAt)
                codeShownAt = FakeServer::Clock::now();
        });
        view.show();
        QTRY_VERIFY(codeShownAt.has_value());

        const QImage shown = view.grab().toImage();
        shown.save(testOutputPath("pairing-sheet-code.png"));
        // Decoded from a picture of the whole sheet, so the code has to be readable at the size
        // and in the colours it is really drawn with.
        QCOMPARE(decodeQrCodes(shown), QStringList{"quorvel://pair/ABCDEFGH"});
        const QStringList texts = visibleTexts(&view);
        QVERIFY2(texts.contains("ABCD EFGH"), qPrintable(texts.join(" | ")));
        QVERIFY(texts.contains("PAIR WITH IPHONE"));
        QVERIFY(texts.contains("WAITING FOR YOUR IPHONE"));
        QVERIFY(texts.contains(
            "On your iPhone: Quorvel \u203A Settings \u203A Pair a Mac. Scan this, or type the code."));

        // The default wait of QTRY_COMPARE is five seconds, which leaves little room after the two
        // seconds before the first poll.
        QTRY_COMPARE_WITH_TIMEOUT(view.phase(), Phase::paired, 10000);
        const QList<FakeServer::Request> sent = m_environment->server().requests("/pair/poll");
        QCOMPARE(sent.size(), 1);
        const auto firstPoll = sent.first().receivedAt - *codeShownAt;
        // The lower bound allows 100 ms because the two times are taken at different places: the
        // view's signal and the server's receipt. The upper one fails a view that lets its first
        // turn pass and polls only at the second, after four seconds.
        QVERIFY2(firstPoll >= 1900ms && firstPoll < 4s,
                 qPrintable(QString::number(
                     std::chrono::duration_cast<std::chrono::milliseconds>(firstPoll).count())));
        // Compares the whole object, so an additional field in the poll fails as well as a wrong
        // one.
        QCOMPARE(jsonObject(sent.first().body),
                 QJsonObject({{"code", "ABCDEFGH"}, {"pollSecret", "secret-1"}}));

        // A host name that is empty or only blanks is replaced by "Mac", so the server receives a
        // usable device name either way.
        const QString host = QSysInfo::machineHostName().trimmed();
        QCOMPARE(jsonObject(m_environment->server().requests("/pair/start").first().body)
                     .value("deviceName")
                     .toString(),
                 host.isEmpty() ? QStringLiteral("Mac") : host);
        // The account is fetched with the token from the claimed poll, which shows that the new
        // session is already in use.
        QCOMPARE(m_environment->server().requests("/me").first().header("authorization"),
                 QByteArray("Bearer access-1"));
        QVERIFY(m_state->paired());
        QCOMPARE(UserDefaults::standard().string(kAccountRole), QStringLiteral("admin"));
        QVERIFY(ServerSession::isStored());

        const QStringList done = visibleTexts(&view);
        QVERIFY(done.contains("PAIRED"));
        QVERIFY(done.contains("This computer is now using your Quorvel account."));
        QVERIFY(done.contains("Done"));
        QVERIFY(!done.contains("Cancel"));
        view.grab().save(testOutputPath("pairing-sheet-paired.png"));

        QSignalSpy dismissed(&view, &PairingView::dismissed);
        clickButton(view.findChild<HUDButton*>("doneButton"));
        QCOMPARE(dismissed.size(), 1);
    }

    void hostileStartReplyShowsAPlainSentence_data()
    {
        QTest::addColumn<FakeServer::Reply>("reply");
        QTest::addColumn<QString>("sentence");
        const QString unreadable =
            QString::fromUtf16(u"Quorvel’s server sent a reply that couldn’t be read.");
        // 1048376 is 200 short of 1 MiB (1048576). That leaves room for the other fields, so the
        // reply is turned down for its code and not for its length.
        QTest::newRow("a megabyte of code under the reply cap")
            << FakeServer::pairStartReply(QString(1048376, 'A'), "secret-1", 600) << unreadable;
        QTest::newRow("markup for a code")
            << FakeServer::pairStartReply("<img src=x>", "secret-1", 600) << unreadable;
        QTest::newRow("reply cut short") << FakeServer::Reply::json(200, "{\"code\":\"ABCD") << unreadable;
        // The expected sentence comes from the same ServerError, so this row shows that the sheet
        // repeats it unchanged; the size check in the test shows that a million characters do not
        // end up in it.
        QTest::newRow("error code of a megabyte")
            << FakeServer::serverError(502, QString(1000000, 'e'))
            << ServerError::http(502, QString(1000000, 'e')).description();
    }

    void hostileStartReplyShowsAPlainSentence()
    {
        QFETCH(FakeServer::Reply, reply);
        QFETCH(QString, sentence);
        m_environment->server().setDefault("/pair/start", reply);
        PairingView view(*m_state);
        // Far longer than the test needs, so no poll can mix in if a bad reply were taken for a
        // code.
        view.setPollInterval(10s);

        // The longest the main thread went without turning its event loop: a hang guard, not a target.
        QElapsedTimer sinceTick;
        // Each tick records the time since the one before and starts the count again. If the main
        // thread is blocked for 500 ms, the tick after it reports about 500 and not the usual 10.
        qint64 longestStall = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
        sinceTick.start();
        ticker.start(10);
        view.show();
        QTRY_COMPARE(view.phase(), Phase::failed);
        // A block in the very turn that set the failed phase is only measured by the next tick, so
        // the ticker needs a little longer.
        QTest::qWait(50);
        ticker.stop();

        const QStringList texts = visibleTexts(&view);
        // The message is cut to 500 characters, because a failure here could mean a megabyte of
        // text on the sheet.
        QVERIFY2(texts.contains(sentence), qPrintable(texts.join(" | ").left(500)));
        QVERIFY(sentence.size() < 400);
        QVERIFY(texts.contains("Try again"));
        QVERIFY2(longestStall < 3000, qPrintable(QString::number(longestStall)));
        QVERIFY(!ServerSession::isStored());
    }

    void failedAttemptsShowTheirSentence_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("sentence");
        // A refused start never reaches polling, and a lifetime of zero ends the attempt before
        // its first poll, although the code has been shown. The other two rows fail on the answer
        // to their first poll or on storing what it brought, hence one.
        QTest::addColumn<int>("expectedPolls");
        QTest::addColumn<bool>("codeWasShown");

        QTest::newRow("start refused")
            << "start refused" << ServerError::http(503, "unavailable").description() << 0 << false;
        QTest::newRow("code expired at once") << "expired"
                                              << "The code expired. Try again." << 0 << true;
        QTest::newRow("poll answers 410")
            << "poll 410" << ServerError::http(410, "expired").description() << 1 << true;
        QTest::newRow("claimed session not stored")
            << "keychain refuses"
            << KeychainError(KeychainError::Operation::save, "no keyring in this test").description() << 1
            << true;
    }

    void failedAttemptsShowTheirSentence()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, sentence);
        QFETCH(int, expectedPolls);
        QFETCH(bool, codeWasShown);

        // The account record would be available in every row, so a missing role comes from the
        // failed attempt and not from a failed fetch.
        m_environment->server().setDefault("/me", FakeServer::meReply("admin"));
        if (scenario == "start refused")
            m_environment->server().enqueue("/pair/start", FakeServer::serverError(503, "unavailable"));
        else if (scenario == "expired")
            m_environment->server().enqueue("/pair/start",
                                            FakeServer::pairStartReply("ABCDEFGH", "secret-1", 0));
        else if (scenario == "poll 410")
            m_environment->server().enqueue("/pair/poll", FakeServer::serverError(410, "expired"));
        else if (scenario == "keychain refuses") {
            m_environment->server().claimPairing();
            // Switched off before the view is shown: the poll brings a valid session, and saving
            // it is the step that fails.
            m_environment->keychain().setAvailable(false);
        }

        PairingView view(*m_state);
        view.setPollInterval(kFastPolls);
        QList<Phase> phases;
        connect(&view, &PairingView::phaseChanged, this, [&] {
            // Signals that repeat a phase are dropped, so the list holds changes only.
            if (phases.isEmpty() || phases.last() != view.phase())
                phases << view.phase();
        });
        view.show();
        QTRY_COMPARE(view.phase(), Phase::failed);
        waitFor(300ms); // room for a poll that should not come

        QCOMPARE(*view.error(), sentence);
        // A failed attempt gives up its code, so nothing is left that could be polled or shown.
        QVERIFY(!view.start());
        QCOMPARE(phases.contains(Phase::codeShown), codeWasShown);
        QCOMPARE(polls(), expectedPolls);
        const QStringList texts = visibleTexts(&view);
        QVERIFY2(texts.contains(sentence), qPrintable(texts.join(" | ")));
        QVERIFY(texts.contains("Try again"));
        QVERIFY(texts.contains("Cancel"));
        QVERIFY(!texts.contains("PAIRED"));
        // From here on the checks are about leftovers. The keychain row matters most: the server
        // has handed out a session, yet neither the state, the role nor the keychain may look
        // paired.
        QVERIFY(!m_state->paired());
        QVERIFY(!UserDefaults::standard().contains(kAccountRole));
        QVERIFY(m_environment->keychain().accounts().isEmpty());
        if (scenario == "poll 410")
            view.grab().save(testOutputPath("pairing-sheet-failed.png"));
    }

    void tryAgainAsksForANewCode()
    {
        // Replies are used in the order they are queued. The first code has a lifetime of zero and
        // fails by itself, which brings up the button; the second answers the retry.
        m_environment->server().enqueue("/pair/start",
                                        FakeServer::pairStartReply("OLDCODE1", "old-secret", 0));
        m_environment->server().enqueue("/pair/start",
                                        FakeServer::pairStartReply("NEWCODE2", "new-secret", 600));
        PairingView view(*m_state);
        view.setPollInterval(kFastPolls);
        view.show();
        QTRY_COMPARE(view.phase(), Phase::failed);

        clickButton(view.findChild<HUDButton*>("tryAgainButton"));
        // Checked without waiting: the old sentence must go with the click, not when the new code
        // arrives.
        QVERIFY(!view.error());
        QTRY_COMPARE(view.phase(), Phase::codeShown);
        QCOMPARE(view.start()->code, QStringLiteral("NEWCODE2"));
        QVERIFY(m_environment->server().waitForRequests("/pair/poll", 1, 5s));
        // The secret has to change together with the code. With the old one, the retry would be
        // asking about the expired attempt.
        QCOMPARE(jsonObject(m_environment->server().requests("/pair/poll").first().body)
                     .value("pollSecret")
                     .toString(),
                 QStringLiteral("new-secret"));
        // The new code lasts 600 seconds and nobody claims it, so the attempt is ended here.
        view.stop();
    }

    // Closing the sheet ends the attempt for good, also one started by "Try again": a later claim of
    // the code can no longer pair this computer.
    void closingStopsPollingForGood_data()
    {
        QTest::addColumn<bool>("afterTryAgain");
        QTest::newRow("first attempt") << false;
        QTest::newRow("attempt of try again") << true;
    }

    void closingStopsPollingForGood()
    {
        QFETCH(bool, afterTryAgain);
        // Only the first request gets this expired code; the retry falls back to the server's
        // default reply, which lasts long enough to be polled.
        if (afterTryAgain)
            m_environment->server().enqueue("/pair/start",
                                            FakeServer::pairStartReply("ABCDEFGH", "secret-1", 0));
        m_environment->server().setDefault("/me", FakeServer::meReply("admin"));

        PairingView view(*m_state);
        view.setPollInterval(100ms);
        view.show();
        if (afterTryAgain) {
            QTRY_COMPARE(view.phase(), Phase::failed);
            clickButton(view.findChild<HUDButton*>("tryAgainButton"));
        }
        // Two polls show that the loop is repeating. After one alone, the silence checked below
        // might only mean that polling had not gone on.
        QTRY_VERIFY(polls() >= 2);

        QSignalSpy dismissed(&view, &PairingView::dismissed);
        clickButton(view.findChild<HUDButton*>("cancelButton"));
        QCOMPARE(dismissed.size(), 1);
        waitFor(200ms); // a poll already on the wire may still land
        // Taken after the late poll has had its time, so any increase from here is a new poll.
        const int pollsAtClose = polls();

        m_environment->server().claimPairing();
        // Eight intervals of 100 ms: a loop that was still running would poll and find the claim.
        waitFor(800ms);
        QCOMPARE(polls(), pollsAtClose);
        QVERIFY(!m_state->paired());
        QVERIFY(m_environment->keychain().accounts().isEmpty());
        QVERIFY(!view.error());
        // Closing is not a failure, so the phase stays where it was and there is no error to show.
        QCOMPARE(view.phase(), Phase::codeShown);
    }

    void destroyingTheSheetStopsPolling()
    {
        auto view = std::make_unique<PairingView>(*m_state);
        view->setPollInterval(100ms);
        view->show();
        QTRY_VERIFY(polls() >= 1);
        // No button and no dismiss: the destructor alone has to end the polling, and a reply still
        // under way must not reach the deleted view.
        view.reset();
        waitFor(200ms);
        const int pollsAtClose = polls();
        // Five intervals of 100 ms, counted after a poll already sent has had time to land.
        waitFor(500ms);
        QCOMPARE(polls(), pollsAtClose);
    }

    // After a claim the session is stored; the account record only adds the role.
    void claimCompletesWhateverTheAccountRecordDoes_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("role");
        QTest::newRow("fetched") << "fetched"
                                 << "admin";
        // An unknown role clears the one an earlier pairing left.
        QTest::newRow("server error") << "server error"
                                      << "";
        QTest::newRow("sheet closed while fetching") << "closed"
                                                     << "";
    }

    void claimCompletesWhateverTheAccountRecordDoes()
    {
        QFETCH(QString, record);
        QFETCH(QString, role);
        // Stands for the role of an earlier pairing. Without it, the rows that expect no role
        // would pass even if nothing were cleared.
        UserDefaults::standard().setValue(kAccountRole, QStringLiteral("member"));
        m_environment->server().claimPairing();
        if (record == "fetched")
            m_environment->server().setDefault("/me", FakeServer::meReply("admin"));
        else if (record == "server error")
            m_environment->server().setDefault("/me", FakeServer::serverError(500, "internal"));
        else
            m_environment->server().setDefault("/me", FakeServer::meReply("admin").delayed(3s));

        PairingView view(*m_state);
        view.setPollInterval(kFastPolls);
        view.show();
        if (record == "closed") {
            // The request for the account follows the claim, so once it is seen, the dismissal
            // falls between claim and answer.
            QTRY_VERIFY(!m_environment->server().requests("/me").isEmpty());
            view.dismiss();
            // Dismissing now must not undo the claim: the state still becomes paired, while the
            // phase of the closed sheet no longer moves.
            QTRY_VERIFY(m_state->paired());
            QCOMPARE(view.phase(), Phase::codeShown);
        } else {
            QTRY_COMPARE(view.phase(), Phase::paired);
            QVERIFY(m_state->paired());
        }
        QCOMPARE(UserDefaults::standard().string(kAccountRole), role);
        // Tells a removed key from one that holds an empty string; with no role, the key itself
        // has to be gone.
        QCOMPARE(UserDefaults::standard().contains(kAccountRole), !role.isEmpty());
        QVERIFY(ServerSession::isStored());
    }
};

// Widgets need a full QApplication, so the GUI-less main used for plain functions would not do
// here.
QTEST_MAIN(TestPairingView)
#include "TestPairingView.moc"
