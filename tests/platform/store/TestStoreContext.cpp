/*
 * Drives a context through inserting, linking, deleting, fetching, scanning, saving and releasing
 * records. Every test starts on an empty Test.store, and reopen() replaces the container so that
 * later reads come from the file and not from objects in memory; tests then fetch their records
 * anew. Signal spies show who is told of a change, while injected statement faults make matching
 * SQL fail and count its attempts, which also proves that a statement was not tried. The last
 * tests count what trim() releases and what a holder, a live query, a tracker or unsaved work
 * keeps in memory.
 */
#include "platform/store/Held.h"
#include "platform/store/LiveQuery.h"
#include "platform/store/ObservationTracker.h"
#include "platform/store/StoreFaults.h"
#include "tests/platform/store/StoreTestRecords.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace store;

// Identity, relationships, delete rules, fetches, saves and live queries of a context.
class TestStoreContext : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void init()
    {
        // The directory comes first because reopen() builds the store's path from it.
        m_dir = std::make_unique<QTemporaryDir>();
        reopen();
    }
    void cleanup()
    {
        StoreFaults::clear();
        // The container closes its file before the directory is deleted.
        m_container.reset();
        m_dir.reset();
    }

    void fetchedRecordsShowStoredValuesAndNotifyNobody()
    {
        QUuid id;
        {
            auto* journal = new Journal;
            journal->setTitle("stored");
            journal->setIsReviewed(true);
            id = journal->id();
            // The tests delete no record that was inserted; delete is used only for records that
            // stayed outside a context.
            context().insert(journal);
            context().save();
        }
        reopen();
        // The spy is in place before the fetch, so a signal sent while stored values are loaded
        // would be counted.
        QSignalSpy spy(&context(), &Context::propertyChanged);
        const auto journals = context().fetch<Journal>();
        QCOMPARE(journals.size(), 1);
        QCOMPARE(journals[0]->id(), id);
        QCOMPARE(journals[0]->title(), QStringLiteral("stored"));
        QCOMPARE(journals[0]->isReviewed(), true);
        QCOMPARE(spy.count(), 0);
    }

    void twoFetchesGiveTheSameObject()
    {
        auto* a = new Journal;
        auto* b = new Journal;
        b->setId(a->id()); // same values, still two records
        context().insert(a);
        context().insert(b);
        context().save();
        reopen();
        const auto first = context().fetch<Journal>();
        // The second fetch looks for the shared id and so reaches the same two rows by another
        // way.
        const auto second = context().fetch<Journal>(FetchDescriptor().where("id", first[0]->id()));
        QCOMPARE(first.size(), 2);
        QCOMPARE(second.size(), 2); // duplicate ids are both kept
        // These compare pointers: one context gives one object for a stored record, however often
        // it is fetched. Records are told apart by their persistent identifier, not by the id
        // attribute, which is equal here.
        QCOMPARE(second[0], first[0]);
        QCOMPARE(second[1], first[1]);
        QVERIFY(first[0] != first[1]);
        QVERIFY(first[0]->persistentIdentifier() != first[1]->persistentIdentifier());
        QCOMPARE(first[0]->scoresStore().isEmpty(), true);
    }

    void insertedRecordsShowInFetchesAtOnce()
    {
        auto* journal = new Journal;
        // A key of 0 means that the record has not joined a context yet.
        QCOMPARE(journal->persistentIdentifier().key, 0);
        context().insert(journal);
        // The key is given out on insert, before anything is written, and the save has to keep it.
        // Code may therefore remember the key of an unsaved record.
        const qint64 key = journal->persistentIdentifier().key;
        QVERIFY(key > 0);
        QCOMPARE(context().fetch<Journal>(), QList<Journal*>{journal});
        context().save();
        QCOMPARE(journal->persistentIdentifier().key, key);
        QCOMPARE(context().fetch<Journal>(), QList<Journal*>{journal});
    }

    void keysAreNeverReused()
    {
        auto* first = new Journal;
        context().insert(first);
        context().save();
        const qint64 key = first->persistentIdentifier().key;
        context().remove(first);
        context().save();
        // The only row is gone and the container is new, so a key worked out from the rows present
        // would start over. The highest key used has to be remembered in the file itself.
        reopen();
        auto* second = new Journal;
        context().insert(second);
        QVERIFY(second->persistentIdentifier().key > key);
    }

    void inverseIsKeptInStepBothWays()
    {
        auto* journal = new Journal;
        auto* other = new Journal;
        auto* score = new Score;
        context().insert(journal);
        context().insert(other);

        QSignalSpy spy(&context(), &Context::propertyChanged);
        score->setEntry(journal); // links an uninserted score: it joins the context
        QCOMPARE(score->context(), &context());
        QCOMPARE(journal->scoresStore(), QList<Score*>{score});
        // The list was changed from the other side, through the score, and the journal still has
        // to report it.
        QVERIFY(changed(spy, journal, Journal::scoresStoreIndex));

        score->setEntry(nullptr);
        QVERIFY(journal->scoresStore().isEmpty());

        auto* second = new Score;
        context().insert(second);
        // Assigning the list sets the to-one link of its items, and the list keeps the order it
        // was given.
        journal->setScoresStore({score, second});
        QCOMPARE(score->entry(), journal);
        QCOMPARE(second->entry(), journal);
        QCOMPARE(journal->scoresStore(), (QList<Score*>{score, second}));

        // A score has one entry, so joining another journal's list takes it out of the first
        // without a call on that journal.
        other->setScoresStore({second}); // moves it
        QCOMPARE(journal->scoresStore(), QList<Score*>{score});
        QCOMPARE(second->entry(), other);

        context().save();
        reopen();
        // Both titles are equal, so the sort falls back on insertion order: journals[0] is journal
        // with score, and journals[1] is other with second.
        const auto journals = context().fetch<Journal>(FetchDescriptor().sortedBy("title"));
        QCOMPARE(journals[0]->scoresStore().size(), 1);
        QCOMPARE(journals[1]->scoresStore().size(), 1);
        QCOMPARE(journals[1]->scoresStore()[0]->entry(), journals[1]);
        // The list changes its items' links also for stored records that were never read.
        journals[0]->setScoresStore({});
        // Only the first journal's score has lost its link; the second one is still linked, which
        // makes the count 1. Nothing has been saved since, so the fetch has to take the pending
        // change into account.
        QVERIFY(context().fetch<Score>(FetchDescriptor().whereLinked("entry", nullptr)).size() == 1);
    }

    void linksBetweenUninsertedRecords()
    {
        auto* journal = new Journal;
        auto* score = new Score;
        // Neither record has a context here, so the inverse has to be kept by the records
        // themselves.
        score->setEntry(journal);
        QCOMPARE(journal->scoresStore(), QList<Score*>{score});
        // Insert follows the links, so the score needs no insert of its own and is saved together
        // with the journal.
        context().insert(journal); // brings its score
        QCOMPARE(score->context(), &context());
        context().save();
        reopen();
        QCOMPARE(context().fetch<Score>()[0]->entry(), context().fetch<Journal>()[0]);

        // Destroying an uninserted record leaves no link behind.
        auto* lone = new Journal;
        auto* loneScore = new Score;
        loneScore->setEntry(lone);
        delete lone;
        QCOMPARE(loneScore->entry(), nullptr);
        // This score never joined a context, so the test still owns it.
        delete loneScore;
    }

    void deleteRules()
    {
        auto* journal = new Journal;
        context().insert(journal);
        auto* score = new Score;
        auto* session = new Session;
        // The journal is already inserted, so linking also brings the score and the session into
        // the context.
        score->setEntry(journal);
        session->setEntry(journal);
        // Linked to no journal, so it shows that the cascade takes only the journal's own scores.
        auto* keptScore = new Score;
        context().insert(keptScore);
        context().save();
        reopen(); // the rules also reach stored records that were never read

        Journal* stored = context().fetch<Journal>()[0];
        QSignalSpy removed(&context(), &Context::recordRemoved);
        context().remove(stored);
        // The session is unlinked and not deleted, so it does not count here.
        QCOMPARE(removed.count(), 2); // the journal and its score
        // The deletion shows in fetches before it is saved; the same counts are checked again from
        // the file after the save.
        QCOMPARE(context().fetch<Journal>().size(), 0);
        QCOMPARE(context().fetch<Score>().size(), 1); // cascade
        const auto sessions = context().fetch<Session>();
        QCOMPARE(sessions.size(), 1); // nullify
        QCOMPARE(sessions[0]->entry(), nullptr);
        context().save();
        // Repeats the checks on a new container, as the ones above could pass on the context's
        // memory alone.
        reopen();
        QCOMPARE(context().fetch<Journal>().size(), 0);
        QCOMPARE(context().fetch<Score>().size(), 1);
        QCOMPARE(context().fetch<Session>()[0]->entry(), nullptr);
    }

    void deletingTheToOneSideLeavesTheList()
    {
        auto* journal = new Journal;
        context().insert(journal);
        auto* session = new Session;
        session->setEntry(journal);
        QSignalSpy spy(&context(), &Context::propertyChanged);
        // Nothing has been saved yet, so this removes a record that has no row in the store.
        context().remove(session);
        QVERIFY(journal->sessionsStore().isEmpty());
        QVERIFY(changed(spy, journal, Journal::sessionsStoreIndex));
        // Inserting and removing cancel out: the save must not leave a row for the session.
        context().save();
        QCOMPARE(context().fetch<Session>().size(), 0);
    }

    void absentAndEmptyListsReadAlike()
    {
        auto* journal = new Journal;
        context().insert(journal);
        journal->setPhotoIDs({});
        journal->setTomorrows({});
        context().save();
        // Sets the columns to NULL directly in the file, a state that the setters above need not
        // produce. The reopen afterwards makes sure that the lists are read from these rows.
        QVERIFY(
            execSql(m_dir->filePath("Test.store"), "UPDATE Journal SET photoIDs = NULL, tomorrows = NULL"));
        reopen();
        Journal* stored = context().fetch<Journal>()[0];
        QCOMPARE(stored->photoIDs(), QStringList());
        QCOMPARE(stored->tomorrows(), QList<Item>());
        QCOMPARE(stored->scoresStore(), QList<Score*>());
    }

    void fetchFiltersAndSortsStably()
    {
        const QDateTime early = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
        const QDateTime late = QDateTime::fromMSecsSinceEpoch(2000, Qt::UTC);
        QList<Journal*> made;
        // The list positions are used below: made[0] is "b", made[1] is "a" early and not
        // reviewed, made[2] is "c", made[3] is "B" early, and made[4] is "a" late.
        const QList<std::tuple<QString, QDateTime, bool>> rows = {
            {"b", late, true}, {"a", early, false}, {"c", late, true}, {"B", early, true}, {"a", late, true}};
        for (const auto& [title, day, reviewed] : rows) {
            auto* journal = new Journal;
            journal->setTitle(title);
            journal->setDay(day);
            journal->setIsReviewed(reviewed);
            context().insert(journal);
            made.append(journal);
        }
        context().save();
        auto* pending = new Journal; // unsaved: merged into the same fetch
        pending->setTitle("a");
        pending->setDay(early);
        pending->setIsReviewed(true);
        context().insert(pending);
        // The row in the file still says true, so a filter applied only in SQL would wrongly
        // return this journal.
        made[2]->setIsReviewed(false); // a pending change the store does not know yet

        const auto byDayThenTitle = context().fetch<Journal>(
            FetchDescriptor().where("isReviewed", true).sortedBy("day", false).sortedBy("title"));
        // made[1] and made[2] fail the filter. The day sorts descending, so the late "a" and "b"
        // come first, then the early "B" and "a"; the title decides only within a day.
        QCOMPARE(byDayThenTitle, (QList<Journal*>{made[4], made[0], made[3], pending}));
        // Ties keep insertion order; strings compare by code unit, so "B" < "a".
        const auto byTitle = context().fetch<Journal>(FetchDescriptor().sortedBy("title"));
        QCOMPARE(byTitle, (QList<Journal*>{made[3], made[1], made[4], pending, made[0], made[2]}));
        // A null value in a filter matches records without a value. No journal here was given a
        // rating, so all six match, the pending one included.
        const auto optional = context().fetch<Journal>(FetchDescriptor().where("rating", QVariant()));
        QCOMPARE(optional.size(), 6);
        // An unknown property, a value of the wrong type and a sort by a list are errors; none of
        // them gives an empty result.
        QVERIFY_THROWS_EXCEPTION(StoreError, context().fetch<Journal>(FetchDescriptor().where("nope", 1)));
        QVERIFY_THROWS_EXCEPTION(StoreError, context().fetch<Journal>(FetchDescriptor().where("title", 1)));
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 context().fetch<Journal>(FetchDescriptor().sortedBy("scoresStore")));
    }

    // Long texts stay in the store until read: they read whole, compare and sort as texts, and stay
    // whole through saves of other changes, with nobody told of the read.
    void longTextsReadWholeAndStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        // Repeats the piece as often as it fits into the byte count. The piece used below takes 18
        // bytes in UTF-8, so 1 << 20 bytes give 58254 repeats, or 1048572 bytes.
        const auto repeated = [](const QString& piece, qsizetype bytes) {
            return piece.repeated(int(bytes / piece.toUtf8().size()));
        };
        QTest::newRow("short") << QStringLiteral("a short title");
        // This row and the next lie on the two sides of the limit, 8191 and 8192 characters, where
        // a mistake by one would show.
        QTest::newRow("just under the long size") << QString(8 * 1024 - 1, QLatin1Char('x'));
        QTest::newRow("at the long size") << QString(8 * 1024, QLatin1Char('x'));
        QTest::newRow("a megabyte of multibyte characters")
            << repeated(QStringLiteral("caf\u00e9 \u6f22\u5b57 \U0001F600 "), 1 << 20);
    }

    void longTextsReadWholeAndStayWhole()
    {
        QFETCH(QString, text);
        // The text goes in first, so it is journals[0] in an unsorted fetch. The second title,
        // "b", gives the filter something to leave out and the sort something to compare with.
        for (const QString& title : {text, QStringLiteral("b")}) {
            auto* journal = new Journal;
            journal->setTitle(title);
            context().insert(journal);
        }
        context().save();
        reopen();

        QSignalSpy changes(&context(), &Context::propertyChanged);
        QSignalSpy willChange(&context(), &Context::propertyWillChange);
        auto journals = context().fetch<Journal>();
        QCOMPARE(journals.size(), 2);
        // A change to another property is saved without the unread text.
        journals[0]->setIsReviewed(true);
        context().save();
        // Setting isReviewed sent signals of its own. Clearing the spies here leaves only what
        // reading the title might send.
        changes.clear();
        willChange.clear();
        QCOMPARE(journals[0]->value("title").toString(), text);
        QCOMPARE(*journals[0]->decodedValue("title"), QVariant(text));
        QCOMPARE(journals[0]->title(), text);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(willChange.count(), 0);
        // Loading the text fills the record in memory but must not count as an edit, or the next
        // save would write it back.
        QVERIFY(!context().hasChanges());

        reopen();
        // The filter has to compare the complete text, also when the row holds a long one.
        journals = context().fetch<Journal>(FetchDescriptor().where("title", text));
        QCOMPARE(journals.size(), 1);
        QCOMPARE(journals[0]->title(), text);
        QCOMPARE(journals[0]->isReviewed(), true);
        reopen();
        const auto byTitle = context().fetch<Journal>(FetchDescriptor().sortedBy("title", false));
        QCOMPARE(byTitle.size(), 2);
        // The sort is descending. "a short title" comes after "b" in this order, while the rows
        // that begin with x or c come before it.
        QCOMPARE(byTitle[0]->title(), text.compare(QStringLiteral("b")) > 0 ? text : QStringLiteral("b"));
        QStringList scanned;
        context().scan("Journal", {"title"},
                       [&](qint64, const QVariantList& values) { scanned.append(values[0].toString()); });
        // The scan asks for no order and so follows insertion, with the text first whatever the
        // sort above gave.
        QCOMPARE(scanned, (QStringList{text, QStringLiteral("b")}));
    }

    // Whether a property has a value answers as value() does, and never reads a long text to say so.
    void hasValueWithoutReadingLongTexts_data()
    {
        QTest::addColumn<QString>("title");
        // Below 0: no rating.
        QTest::addColumn<int>("rating");
        QTest::newRow("short title, no rating") << QStringLiteral("a short title") << -1;
        // Both values are easily mistaken for nothing: the test expects an empty title and a
        // rating of 0 to count as values.
        QTest::newRow("empty title, a rating of 0") << QString() << 0;
        QTest::newRow("a megabyte title") << QString(1 << 20, QLatin1Char('x')) << 3;
    }

    void hasValueWithoutReadingLongTexts()
    {
        QFETCH(QString, title);
        QFETCH(int, rating);
        auto* stored = new Journal;
        stored->setTitle(title);
        stored->setRating(rating < 0 ? std::nullopt : std::optional<qint64>(rating));
        Journal* journal = savedAndReopened(stored);
        QVERIFY(journal);
        {
            // The pattern fits the statement that reads the title by itself. Zero hits prove that
            // hasValue did not run it, which a correct answer alone would not show.
            ScopedStatementFault fault(QStringLiteral("^SELECT \"title\" FROM"));
            QVERIFY(journal->hasValue("title"));
            QCOMPARE(journal->hasValue("rating"), rating >= 0);
            QCOMPARE(fault.hits(), 0);
        }
        // Compared with value() once the fault is gone, so that the two ways of asking cannot
        // drift apart.
        QCOMPARE(journal->hasValue("rating"), !journal->value("rating").isNull());
        QCOMPARE(journal->title(), title);
        QVERIFY_THROWS_EXCEPTION(StoreError, journal->hasValue("nope"));
    }

    // A text's start reads as the whole text's start, from the row without the rest of a long text,
    // from memory for an unsaved edit, cut where asked also inside a character of several units.
    void textStartReadsAsTheWholeTextsStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        // Whether the record is edited after it was saved, the edit then unsaved.
        QTest::addColumn<bool>("edited");
        // 60'000 pieces of 11 UTF-16 units and 18 bytes make 660,000 units, or 1,080,000 bytes.
        // Lengths count units and not bytes, so a start cut by bytes would come out wrong here.
        const QString mixed = QStringLiteral("caf\u00e9 \u6f22\u5b57 \U0001F600 ").repeated(60'000);
        QTest::newRow("short") << QStringLiteral("a short title") << 5 << false;
        QTest::newRow("shorter than asked") << QStringLiteral("tea") << 100 << false;
        QTest::newRow("empty") << QString() << 10 << false;
        QTest::newRow("a megabyte, none asked") << QString(1 << 20, QLatin1Char('x')) << 0 << false;
        QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('x')) << 4096 << false;
        QTest::newRow("multibyte characters") << mixed << 4000 << false;
        // 11 units a piece, the face's first half the ninth.
        QTest::newRow("cut inside a surrogate pair") << mixed << 11 * 300 + 9 << false;
        QTest::newRow("an unsaved edit of a long text") << mixed << 3000 << true;
    }

    void textStartReadsAsTheWholeTextsStart()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(bool, edited);
        auto* stored = new Journal;
        // The edited row stores another long text first and sets the real one after the reopen, so
        // a start read from the row would begin with y.
        stored->setTitle(edited ? QString(100'000, QLatin1Char('y')) : text);
        context().insert(stored);
        // The record is not saved yet, so this start can only come from memory.
        QCOMPARE(stored->textStart("title", length), stored->title().left(length));
        context().save();
        reopen();
        Journal* journal = context().fetch<Journal>().value(0);
        QVERIFY(journal);
        if (edited)
            journal->setTitle(text);
        ObservationTracker tracker;
        QString start;
        {
            ScopedStatementFault whole(QStringLiteral("^SELECT \"title\" FROM"));
            // Runs the call under the tracker, so that the tracker notes the title as read even
            // though only its start was fetched.
            start = tracker.track([&] { return journal->textStart("title", length); });
            QCOMPARE(whole.hits(), 0);
        }
        QCOMPARE(start, text.left(length));
        // title() reads the whole text, so it is called only after the fault above has gone out of
        // scope and its hits were checked.
        QCOMPARE(start, journal->title().left(length));
        // Who shows the start hears of a change of the text.
        QSignalSpy changed(&tracker, &ObservationTracker::changed);
        journal->setTitle(QStringLiteral("new"));
        // The tracker may report the change only once the event loop runs; QTRY_VERIFY keeps the
        // loop turning while it waits.
        QTRY_VERIFY(changed.count() > 0);
        // A start exists only for texts, so asking a boolean property for one is an error.
        QVERIFY_THROWS_EXCEPTION(StoreError, journal->textStart("isReviewed", 3));
    }

    // A start that cannot be read alone is read with the whole text.
    void textStartFallsBackToTheWholeText()
    {
        const QString text = QStringLiteral("a long walk ").repeated(10'000);
        auto* stored = new Journal;
        stored->setTitle(text);
        Journal* journal = savedAndReopened(stored);
        QVERIFY(journal);
        // Makes the statement that reads only part of the text fail, while the one that reads the
        // whole text still works.
        ScopedStatementFault fault(QStringLiteral("^SELECT substr"));
        QCOMPARE(journal->textStart("title", 30), text.left(30));
        // Shows that the short read was really tried, and that the right answer above came from
        // the fallback.
        QVERIFY(fault.hits() > 0);
    }

    // A long text that cannot be read when it is first read reads as the default, is never written
    // back, and reads whole once the store answers again; a deleted record keeps reading it.
    void unreadableLongTextIsNeverWrittenBack()
    {
        const QString text(100'000, QLatin1Char('z'));
        auto* stored = new Journal;
        stored->setTitle(text);
        Journal* journal = savedAndReopened(stored);
        QVERIFY(journal);
        {
            ScopedStatementFault fault(QStringLiteral("^SELECT \"title\" FROM"));
            QCOMPARE(journal->title(), QString());
            // title() cannot tell an unreadable text from an empty one, but decodedValue() gives
            // no value at all for it.
            QVERIFY(!journal->decodedValue("title"));
            QVERIFY(fault.hits() > 0);
            // Saves another change while the title is unreadable. If the update wrote the title
            // too, the stored text would be replaced by the empty default.
            journal->setIsReviewed(true);
            context().save();
        }
        // The same object reads the text again, so the failed read was not remembered as its
        // value.
        QCOMPARE(journal->title(), text);
        reopen();
        journal = context().fetch<Journal>().value(0);
        QCOMPARE(journal->isReviewed(), true);
        // The title has not been read since the reopen, so the text still has to be available
        // after the save has deleted its row.
        context().remove(journal);
        context().save();
        QCOMPARE(journal->title(), text);
    }

    // A scan lists what a fetch lists, in the same order, with pending work merged in, and leaves
    // the rows it reads from the store without records.
    void scanReadsLikeAFetchWithoutMakingRecords()
    {
        for (const char* title : {"one", "two", "three", "four"}) {
            auto* journal = new Journal;
            journal->setTitle(title);
            context().insert(journal);
        }
        context().save();
        reopen();
        // Filtering by title brings only the matching journals into memory, so "two" and "four"
        // are still without objects when the scan runs.
        Journal* held = context().fetch<Journal>(FetchDescriptor().where("title", "three")).first();
        held->setTitle("three, changed");
        context().remove(context().fetch<Journal>(FetchDescriptor().where("title", "one")).first());
        auto* added = new Journal;
        added->setTitle("six");
        context().insert(added);

        QStringList titles;
        QList<qint64> keys;
        // The values arrive in the order in which the properties were named, together with the
        // record's key.
        context().scan("Journal", {"title", "isReviewed"}, [&](qint64 key, const QVariantList& values) {
            QCOMPARE(values.size(), 2);
            QCOMPARE(values[1], QVariant(false));
            titles.append(values[0].toString());
            keys.append(key);
        });
        // The removed "one" is left out, the changed title shows at its row's place, and the
        // pending insert comes last.
        QCOMPARE(titles, (QStringList{"two", "three, changed", "four", "six"}));
        QStringList fetchedTitles;
        QList<qint64> fetchedKeys;
        // The fetch comes after the scan; the other way round it would have loaded the records
        // first, and the scan could have read them from memory.
        for (Journal* journal : context().fetch<Journal>()) {
            fetchedTitles.append(journal->title());
            fetchedKeys.append(journal->persistentIdentifier().key);
        }
        QCOMPARE(titles, fetchedTitles);
        QCOMPARE(keys, fetchedKeys);

        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 context().scan("Journal", {"nope"}, [](qint64, const QVariantList&) {}));
        // A list has no single value per row, so a scan refuses it just as it refuses an unknown
        // name.
        QVERIFY_THROWS_EXCEPTION(
            StoreError, context().scan("Journal", {"scoresStore"}, [](qint64, const QVariantList&) {}));
        ScopedStatementFault fault("^SELECT .* FROM \"Journal\"", 11 /* SQLITE_CORRUPT */);
        // A read error has to reach the caller, who could otherwise take a partial scan for a
        // complete one.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 context().scan("Journal", {"title"}, [](qint64, const QVariantList&) {}));
    }

    // A to-one link scans as its target's key, whether the row is read from the store, from a held
    // record whose link is not yet followed or is, or from a pending insert, and as null without one.
    void scanReadsToOneLinksAsKeys()
    {
        auto* first = new Journal;
        auto* second = new Journal;
        context().insert(first);
        context().insert(second);
        // The dimension only labels the case that each score stands for, so that its link can be
        // looked up by that name below.
        for (const auto& [dimension, journal] :
             {std::pair{"stored", first}, {"held", second}, {"followed", first}, {"none", nullptr}}) {
            auto* score = new Score;
            score->setDimensionRaw(dimension);
            score->setEntry(journal);
            context().insert(score);
        }
        context().save();
        reopen();
        const auto byDimension = [&](const char* dimension) {
            return context().fetch<Score>(FetchDescriptor().where("dimensionRaw", dimension)).first();
        };
        // Unsorted fetches follow insertion, so first() and last() are the two journals made
        // above. The keys are taken again because the old objects went with the old container.
        const qint64 firstKey = context().fetch<Journal>().first()->persistentIdentifier().key;
        const qint64 secondKey = context().fetch<Journal>().last()->persistentIdentifier().key;
        // Fetched only for its effect: the score is now in memory, but its link has not been
        // followed. The "stored" score is not fetched at all.
        byDimension("held");
        Score* followed = byDimension("followed");
        // Calling entry() resolves the link to an object, which gives the scan a third kind of
        // state to read the key from.
        QCOMPARE(followed->entry()->persistentIdentifier().key, firstKey);
        auto* pendingJournal = new Journal;
        context().insert(pendingJournal);
        auto* pending = new Score;
        pending->setDimensionRaw("pending");
        pending->setEntry(pendingJournal);
        context().insert(pending);

        QHash<QString, QVariant> links;
        context().scan("Score", {"dimensionRaw", "entry"}, [&](qint64, const QVariantList& values) {
            links.insert(values[0].toString(), values[1]);
        });
        QCOMPARE(links.value("stored"), QVariant(firstKey));
        QCOMPARE(links.value("held"), QVariant(secondKey));
        QCOMPARE(links.value("followed"), QVariant(firstKey));
        // Asking for contains first matters, because value() also gives a null variant for a score
        // that the scan left out.
        QVERIFY(links.contains("none") && links.value("none").isNull());
        QCOMPARE(links.value("pending"), QVariant(pendingJournal->persistentIdentifier().key));
    }

    void failedFetchThrows()
    {
        ScopedStatementFault fault("^SELECT .* FROM \"Journal\"", 11 /* SQLITE_CORRUPT */);
        try {
            context().fetch<Journal>();
            QFAIL("the fetch should have thrown");
        } catch (const StoreError& error) {
            QCOMPARE(error.kind(), StoreError::Kind::Fetch);
            // The SQLite code given to the fault comes back in the error, so a caller can tell
            // damage from other failures.
            QCOMPARE(error.sqliteCode(), 11);
        }
    }

    void failedSaveRollsBackAndKeepsPendingChanges()
    {
        auto* kept = new Journal;
        kept->setTitle("before");
        context().insert(kept);
        context().save();

        // Gives the save two statements, an update of this row and the insert of the next journal,
        // of which only the insert is made to fail.
        kept->setTitle("after");
        auto* added = new Journal;
        context().insert(added);
        {
            // The update runs, the insert fails: nothing of the transaction may stay.
            ScopedStatementFault fault("^INSERT INTO \"Journal\"", 13 /* SQLITE_FULL */);
            try {
                context().save();
                QFAIL("the save should have thrown");
            } catch (const StoreError& error) {
                QCOMPARE(error.kind(), StoreError::Kind::Save);
                QCOMPARE(error.sqliteCode(), 13);
                // The message names the file, so the error is useful even where the path is not at
                // hand.
                QVERIFY(error.description().contains(m_dir->filePath("Test.store")));
            }
        }
        // The rollback concerns the file only; the context must still regard both changes as
        // unsaved.
        QVERIFY(context().hasChanges());
        {
            // A second container on the same file sees only what was committed: one journal with
            // its old title.
            auto other = Container::open({m_dir->filePath("Test.store")}, testSchema());
            const auto stored = other->mainContext().fetch<Journal>();
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored[0]->title(), QStringLiteral("before"));
        }
        context().save(); // the kept changes go through once the fault is gone
        QVERIFY(!context().hasChanges());
        reopen();
        const auto stored = context().fetch<Journal>();
        QCOMPARE(stored.size(), 2);
        // The kept journal was inserted first, so it is stored[0]; its update was repeated along
        // with the insert.
        QCOMPARE(stored[0]->title(), QStringLiteral("after"));
    }

    void liveQueryCoalescesWritesIntoOneNotification()
    {
        auto* journal = new Journal;
        journal->setIsReviewed(true);
        context().insert(journal);
        Query<Journal> query(context(), FetchDescriptor().where("isReviewed", true).sortedBy("title"));
        // The result is there as soon as the query is made, without a turn of the event loop.
        QCOMPARE(query.results(), QList<Journal*>{journal});
        QSignalSpy spy(&query, &LiveQuery::changed);

        for (int i = 0; i < 50; ++i)
            journal->setTitle(QString::number(i));
        auto* second = new Journal;
        second->setIsReviewed(true);
        second->setTitle("0");
        context().insert(second);
        QCOMPARE(spy.count(), 0); // nothing until the event loop turns
        // Until the refresh the query keeps its old result, even though a matching record has
        // already been inserted.
        QCOMPARE(query.results(), QList<Journal*>{journal});
        QVERIFY(spy.wait(1000));
        // Fifty title changes and an insert end in one signal.
        QCOMPARE(spy.count(), 1);
        // The loop left the first title at "49", and "0" sorts before it, so the newer journal
        // moves to the front.
        QCOMPARE(query.results(), (QList<Journal*>{second, journal}));

        journal->setIsReviewed(false); // leaves the result
        QVERIFY(spy.wait(1000));
        QCOMPARE(query.results(), QList<Journal*>{second});

        auto* score = new Score; // another entity: no refresh
        context().insert(score);
        // Gives an unwanted refresh time to happen. The count stays at 2: one signal for the batch
        // and one for the journal that left.
        QTest::qWait(20);
        QCOMPARE(spy.count(), 2);
    }

    void trimReleasesWhatNobodyUses()
    {
        {
            for (int i = 0; i < 10000; ++i) {
                auto* journal = new Journal;
                journal->setTitle(QString::number(i));
                context().insert(journal);
            }
            context().save();
        }
        // trim() returns how many records it released. The pointers from the loop are out of scope
        // by then, which matters because trimmed records are gone.
        QCOMPARE(context().trim(), 10000); // saved inserts are no longer pending
        QCOMPARE(context().registeredCount(), 0);

        QList<Journal*> all = context().fetch<Journal>();
        QCOMPARE(all.size(), 10000);
        // Unsorted fetches follow insertion, so position 1234 holds the title "1234", which the
        // fetch below asks for.
        Held<Journal> held(all[1234]);
        const QUuid heldId = held->id();
        // A plain pointer keeps no record in memory, so the list is emptied before trim() would
        // leave its pointers dangling.
        all.clear();
        QCOMPARE(context().trim(), 9999);
        QCOMPARE(context().registeredCount(), 1);

        const auto again = context().fetch<Journal>(FetchDescriptor().where("title", QStringLiteral("1234")));
        // The held object itself comes back, and no second one is made for the same row.
        QCOMPARE(again, QList<Journal*>{held.get()});
        QCOMPARE(held->id(), heldId);
        const auto other = context().fetch<Journal>(FetchDescriptor().where("title", QStringLiteral("7")));
        QCOMPARE(other.size(), 1);
        // This journal was released by the trim and is read from the store again.
        QCOMPARE(other[0]->title(), QStringLiteral("7"));

        held = Held<Journal>();
        // Two records are free now: the one just let go and the "7" fetched above.
        QCOMPARE(context().trim(), 2);
    }

    void recordsInUseSurviveTrim_data()
    {
        QTest::addColumn<QString>("use");
        QTest::newRow("held") << "held";
        QTest::newRow("in a live query") << "query";
        QTest::newRow("watched by a tracker") << "watched";
        QTest::newRow("changed, not saved") << "changed";
        QTest::newRow("deleted, not saved") << "deleted";
        QTest::newRow("inserted, not saved") << "inserted";
    }
    void recordsInUseSurviveTrim()
    {
        QFETCH(QString, use);
        for (const char* title : {"kept", "other"}) {
            auto* journal = new Journal;
            journal->setTitle(title);
            context().insert(journal);
        }
        context().save();
        // Empties the context, so that from here on only the chosen use can keep a record.
        context().trim();

        Journal* kept = nullptr;
        // The holder, the query and the tracker are declared outside the branches so that they are
        // still alive when trim() runs.
        Held<Journal> held;
        std::unique_ptr<Query<Journal>> query;
        ObservationTracker tracker;
        if (use == "query") {
            query = std::make_unique<Query<Journal>>(context(), FetchDescriptor().where("title", "kept"));
            // value(0) gives null for an empty result, which the check below catches before the
            // pointer is used.
            kept = query->results().value(0);
        } else if (use == "inserted") {
            kept = new Journal;
            context().insert(kept);
        } else {
            kept = context().fetch<Journal>(FetchDescriptor().where("title", "kept")).value(0);
        }
        QVERIFY(kept);
        if (use == "held")
            held = kept;
        else if (use == "watched")
            tracker.track([&] { return kept->title(); });
        else if (use == "changed")
            kept->setIsReviewed(true);
        else if (use == "deleted")
            context().remove(kept);
        context().fetch<Journal>(); // the stored records nobody uses come into memory

        // Normally only "other" is free. In the inserted case the record in use is a new third
        // one, so both stored journals go.
        QCOMPARE(context().trim(), use == "inserted" ? 2 : 1);
        QCOMPARE(context().registeredCount(), 1);
        // A deleted record is no longer found by its title, and the inserted one was never given
        // it, so the fetch below does not apply to them.
        if (use == "deleted" || use == "inserted") {
            QCOMPARE(kept->isDeleted(), use == "deleted");
            return;
        }
        QCOMPARE(context().fetch<Journal>(FetchDescriptor().where("title", "kept")), QList<Journal*>{kept});
        if (use == "changed") {
            context().save();
            // Only the unsaved change kept this record; a plain pointer such as kept does not
            // count as a use.
            QCOMPARE(context().trim(), 1); // saved: no longer pending
            QCOMPARE(context().registeredCount(), 0);
        }
    }

    void linksSurviveTheirTargetsRelease()
    {
        {
            auto* journal = new Journal;
            journal->setTitle("parent");
            auto* score = new Score;
            score->setEntry(journal);
            // The score is linked already, so inserting the journal brings it along and one save
            // stores both.
            context().insert(journal);
            context().save();
        }
        context().trim();
        // Holds the score but not its journal, so the trim below may release the link's target.
        Held<Score> score(context().fetch<Score>().value(0));
        QVERIFY(score);
        Journal* parent = score->entry(); // resolves the link to an object
        QCOMPARE(parent->title(), QStringLiteral("parent"));
        QCOMPARE(context().trim(), 1); // the journal nobody holds goes; the score's link stays
        // The pointer in parent is stale after the trim, so the test asks the link again, and the
        // journal is loaded anew.
        QCOMPARE(score->entry()->title(), QStringLiteral("parent"));
        QCOMPARE(score->entry(), context().fetch<Journal>().value(0));
        // The reloaded journal lists the held score itself, not a second object for the same row.
        QCOMPARE(score->entry()->scoresStore(), QList<Score*>{score.get()});
    }

private:
    // Looks up the current container on every call. The reference changes with reopen(), so spies
    // and queries have to be made after it.
    Context& context() { return m_container->mainContext(); }

    void reopen()
    {
        // Assigning alone would open the file a second time before the old container was
        // destroyed; the reset makes sure that it is closed first.
        m_container.reset();
        m_container = Container::open({m_dir->filePath("Test.store")}, testSchema());
    }

    // Saves `stored` as the store's one journal and reads it back from the store reopened, none of its
    // texts read yet.
    Journal* savedAndReopened(Journal* stored)
    {
        context().insert(stored);
        context().save();
        reopen();
        // Gives null when the store has no journal, which callers check before use. The pointer
        // passed in must not be used any more, as its container is gone.
        return context().fetch<Journal>().value(0);
    }

    static bool changed(const QSignalSpy& spy, Record* record, int property)
    {
        for (const auto& args : spy) {
            // The signal carries the record first and the property's index second. Other signals
            // in the spy are ignored, so a test can look for one change among several.
            if (args[0].value<Record*>() == record && args[1].toInt() == property)
                return true;
        }
        return false;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the directory and so destroyed before it, which keeps the order of cleanup
    // even when cleanup has not run.
    std::unique_ptr<Container> m_container;
};

QTEST_GUILESS_MAIN(TestStoreContext)
#include "TestStoreContext.moc"
