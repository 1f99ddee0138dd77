/*
 * Drives a question session without any view or network. submit() adds a waiting turn and returns
 * its index, the trimmed question and the earlier turns, or returns nothing if it refuses;
 * complete() then fills the turn at that index with an answer or an error. Only one question can
 * wait at a time, so a turn must be completed before the next submit() is accepted.
 */
#include "screens/logic/AskSession.h"

#include <QtTest>

// Which questions a conversation takes, what each is sent with, and how the sheet lists the turns.
class TestAskSession : public QObject {
    Q_OBJECT

    static AskAnswer answer(const QString& headline) { return AskAnswer{headline, {}, {}}; }

private slots:
    void refusedSubmissionsAddNoTurn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("whileAsking");
        QTest::newRow("empty") << "" << true << false;
        QTest::newRow("spaces and newlines") << " \n\t \n" << true << false;
        QTest::newRow("while another is answered") << "And now?" << true << true;
        QTest::newRow("assistant unavailable") << "What now?" << false << false;
    }

    void refusedSubmissionsAddNoTurn()
    {
        QFETCH(QString, text);
        QFETCH(bool, available);
        QFETCH(bool, whileAsking);
        AskSession session;
        // The open question is the only ground for refusal in that row, as its text and
        // availability are both fine.
        if (whileAsking)
            QVERIFY(session.submit(QStringLiteral("First?"), true));
        const qsizetype before = session.turns().size();
        QVERIFY(!session.submit(text, available));
        QCOMPARE(session.turns().size(), before);
        // A refusal neither ends the question that is waiting nor starts a new one.
        QCOMPARE(session.asking(), whileAsking);
    }

    void questionIsTrimmedAndWaits()
    {
        AskSession session;
        const auto submission = session.submit(QStringLiteral("  \n When was I happiest? \n"), true);
        QVERIFY(submission);
        QCOMPARE(submission->index, 0);
        QCOMPARE(submission->question, QStringLiteral("When was I happiest?"));
        // A question is not listed among its own earlier turns.
        QVERIFY(submission->earlier.isEmpty());
        QVERIFY(session.asking());
        QCOMPARE(session.turns().size(), 1);
        QCOMPARE(session.turns()[0].question, QStringLiteral("When was I happiest?"));
        // A turn with neither answer nor error is one that still waits.
        QVERIFY(!session.turns()[0].answer && !session.turns()[0].error);
        QVERIFY(!session.showsSuggestions());
    }

    // The second question carries the first turn however it ended.
    void secondQuestionCarriesTheFirstTurn_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << true;
        QTest::newRow("failed") << false;
    }

    void secondQuestionCarriesTheFirstTurn()
    {
        QFETCH(bool, answered);
        AskSession session;
        QVERIFY(session.showsSuggestions());
        const auto first = session.submit(QStringLiteral("First?"), true);
        // Just one of the two results is passed, and either of them ends the waiting.
        if (answered)
            session.complete(first->index, answer(QStringLiteral("Yes.")), std::nullopt);
        else
            session.complete(first->index, std::nullopt, QStringLiteral("Claude declined this request."));
        QVERIFY(!session.asking());

        const auto second = session.submit(QStringLiteral("Second?"), true);
        QVERIFY(second);
        QCOMPARE(second->index, 1);
        // The session holds two turns by now, but only the one before this question is carried.
        QCOMPARE(second->earlier.size(), 1);
        QCOMPARE(second->earlier[0], session.turns()[0]);
        QCOMPARE(second->earlier[0].answer.has_value(), answered);
        QCOMPARE(second->earlier[0].error.has_value(), !answered);
        QVERIFY(!session.showsSuggestions());
    }

    void turnsReadNewestFirst()
    {
        AskSession session;
        for (const QString& question :
             {QStringLiteral("One?"), QStringLiteral("Two?"), QStringLiteral("Three?")}) {
            const auto submission = session.submit(question, true);
            QVERIFY(submission);
            // Without this the next submit() in the loop would be refused. The upper-case headline
            // ties each answer to its question.
            session.complete(submission->index, answer(question.toUpper()), std::nullopt);
        }
        QStringList listed;
        for (const AskTurn& turn : session.newestFirst())
            listed << turn.question;
        QCOMPARE(listed, QStringList({"Three?", "Two?", "One?"}));
        // turns() stays in the order asked, so index 1 is still the second question although the
        // list above is reversed.
        QCOMPARE(session.turns()[1].answer->headline, QStringLiteral("TWO?"));
    }

    void unknownIndexChangesNothing()
    {
        AskSession session;
        session.submit(QStringLiteral("One?"), true);
        // Index 0 is the only turn, so 5 is out of range: the call is ignored and the question
        // goes on waiting.
        session.complete(5, answer(QStringLiteral("No.")), std::nullopt);
        QVERIFY(session.asking());
        QVERIFY(!session.turns()[0].answer);
    }
};

QTEST_GUILESS_MAIN(TestAskSession)
#include "TestAskSession.moc"
