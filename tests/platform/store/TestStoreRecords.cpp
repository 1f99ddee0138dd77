/*
 * Exercises the record classes from their declared schema down to the bytes in the store file.
 * Every test function, and every data row of one, starts with an empty store in its own temporary
 * directory. Some tests look only at records in memory, with or without a context. The coding
 * tests write and save, close the container, open the same file again and compare what comes back,
 * so the values must have passed through the file. The notification tests attach spies and a
 * tracker before the write they watch, because what happened earlier is not replayed to them.
 */
#include "tests/platform/store/StoreTestRecords.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace store;

// Record declaration, initial values, notification and the coding of attribute values.
class TestStoreRecords : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    // Qt Test calls this before each test function and again before each data row, so rows never
    // see one another's records.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_container = Container::open({m_dir->filePath("Test.store")}, testSchema());
    }
    void cleanup()
    {
        // The container goes first so that the store file is no longer held when the directory is
        // deleted with its contents.
        m_container.reset();
        m_dir.reset();
    }

    void declarationDescribesPropertiesInOrder()
    {
        const auto& entity = *Journal::entityDescription();
        QCOMPARE(entity.name, QStringLiteral("Journal"));
        QStringList names;
        for (const auto& p : entity.properties)
            names << p.name;
        QCOMPARE(names, QStringList({"id", "day", "title", "isReviewed", "rating", "photoIDs", "tomorrows",
                                     "pinned", "scoresStore", "sessionsStore"}));
        // The positions follow the name list above: 4 is rating, 6 is tomorrows and 8 is
        // scoresStore. Inserting a property ahead of them shifts these numbers.
        QCOMPARE(entity.properties[4].optional, true);
        QCOMPARE(entity.properties[6].type, AttributeType::ValueList);
        QCOMPARE(entity.properties[8].kind, PropertyKind::ToMany);
        QCOMPARE(entity.properties[8].deleteRule, DeleteRule::Cascade);
        QCOMPARE(entity.properties[8].inverse, QStringLiteral("entry"));
        // The stored name may differ from the property name: scoresStore in code is scores in the
        // store.
        QCOMPARE(entity.properties[8].storedName, QStringLiteral("scores"));
        QCOMPARE(Session::entityDescription()->properties[2].defaultValue, QVariant(true));
        // The schema's UUID default is made once, with the list.
        QVERIFY(!entity.properties[0].defaultValue.toUuid().isNull());
    }

    void newRecordsHoldInitialValues()
    {
        Journal a;
        Journal b;
        QVERIFY(!a.id().isNull());
        // Each new record gets an id of its own, unlike the schema default, which is one UUID
        // shared by the whole entity.
        QVERIFY(a.id() != b.id());
        // The initial date is checked as a calendar date and as milliseconds, so the constant and
        // the date cannot drift apart.
        QCOMPARE(a.day(), QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(a.day().toMSecsSinceEpoch(), kDistantPastMSecs);
        // QString treats null and empty as equal, so either passes here.
        QCOMPARE(a.title(), QString());
        QCOMPARE(a.isReviewed(), false);
        QCOMPARE(a.rating(), std::nullopt);
        QVERIFY(a.photoIDs().isEmpty());
        QVERIFY(a.tomorrows().isEmpty());
        QCOMPARE(a.pinned(), std::nullopt);
        QVERIFY(a.scoresStore().isEmpty());
        Session s;
        QCOMPARE(s.isConfirmed(), true);
        QCOMPARE(s.entry(), nullptr);
        QCOMPARE(s.endedAt(), std::nullopt);
        Score score;
        QCOMPARE(score.value(), 0);
        QCOMPARE(score.weight(), 0.0);
        QCOMPARE(score.vector(), QByteArray());
    }

    void everyWriteNotifiesEvenWithTheSameValue()
    {
        auto* journal = new Journal;
        m_container->mainContext().insert(journal);
        // This write comes before the spies are attached, so the second "Tuesday" below is the
        // first write they hear and it changes nothing in value.
        journal->setTitle("Tuesday");

        QSignalSpy spy(&m_container->mainContext(), &Context::propertyChanged);
        ObservationTracker tracker;
        QSignalSpy fired(&tracker, &ObservationTracker::changed);
        // track() runs the function, returns its result and remembers which properties were read
        // while it ran.
        QCOMPARE(tracker.track([&] { return journal->title(); }), QStringLiteral("Tuesday"));

        journal->setTitle("Tuesday");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].value<Record*>(), journal);
        QCOMPARE(spy[0][1].toInt(), int(Journal::titleIndex));
        QCOMPARE(fired.count(), 1);
        // A tracker fires once, then the owner tracks again.
        journal->setTitle("Wednesday");
        // The tracker was not armed again after its first report, so it stays at 1, while the
        // context signal counts both writes.
        QCOMPARE(fired.count(), 1);
        QCOMPARE(spy.count(), 2);
    }

    void observersHearBeforeAndAfterEveryWrite_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("attribute") << "attribute";
        // Setting a score's entry also adds the score to the journal's scoresStore. The observer
        // reads only that list, so this row passes only if the inverse side notifies too.
        QTest::newRow("to-one, and the list it joins") << "to-one";
        QTest::newRow("to-many") << "to-many";
    }
    void observersHearBeforeAndAfterEveryWrite()
    {
        QFETCH(QString, write);
        Context& context = m_container->mainContext();
        auto* journal = new Journal;
        journal->setTitle("before");
        context.insert(journal);
        auto* score = new Score;
        context.insert(score);

        // What each observer saw, in order: "will:<value read>" and "did:<value read>".
        QStringList heard;
        // The same function is tracked and then called inside both handlers, which shows the value
        // that is visible at the moment of each signal.
        auto read = [&] {
            return write == "attribute" ? journal->title() : QString::number(journal->scoresStore().size());
        };
        ObservationTracker tracker;
        connect(&tracker, &ObservationTracker::willChange, this, [&] { heard << "will:" + read(); });
        connect(&tracker, &ObservationTracker::changed, this, [&] { heard << "did:" + read(); });
        tracker.track(read);
        // The context spies start after the inserts and after title's first value, so they hold
        // signals from the single write below only.
        QSignalSpy willSpy(&context, &Context::propertyWillChange);
        QSignalSpy didSpy(&context, &Context::propertyChanged);

        if (write == "attribute")
            journal->setTitle("after");
        else if (write == "to-one")
            score->setEntry(journal);
        else
            journal->setScoresStore({score});

        // Exactly one pair is expected. For the to-one row that is "will:0" then "did:1": the old
        // size is still readable in the first signal and the new one in the second.
        QCOMPARE(heard, (QStringList{"will:" + QString(write == "attribute" ? "before" : "0"),
                                     "did:" + QString(write == "attribute" ? "after" : "1")}));
        // Every property told of the change was told beforehand too.
        auto told = [](const QSignalSpy& spy) {
            // Each signal becomes the entity name, a dot and the property index. Sorting drops the
            // order between properties, but a property reported twice still counts twice.
            QStringList list;
            for (const auto& args : spy)
                list << args[0].value<Record*>()->entity().name + "." + args[1].toString();
            list.sort();
            return list;
        };
        // Without this check two empty lists would compare equal and the test would pass with no
        // signals at all.
        QVERIFY(!didSpy.isEmpty());
        QCOMPARE(told(willSpy), told(didSpy));
    }

    void trackerIgnoresPropertiesItDidNotRead()
    {
        // The record is never inserted, so tracking has to work without a context.
        Journal journal;
        ObservationTracker tracker;
        QSignalSpy fired(&tracker, &ObservationTracker::changed);
        tracker.track([&] { return journal.title(); });
        journal.setIsReviewed(true);
        QCOMPARE(fired.count(), 0);
        journal.setTitle("x");
        QCOMPARE(fired.count(), 1);
    }

    void creationNotifiesOnlyTheCreatorsAssignments()
    {
        // Initial values are written without telling anyone: a tracker reading the property that
        // the creator then sets sees exactly one change.
        auto* journal = new Journal;
        ObservationTracker tracker;
        QSignalSpy fired(&tracker, &ObservationTracker::changed);
        tracker.track([&] { return journal->title(); });
        QCOMPARE(fired.count(), 0);
        journal->setTitle("made");
        QCOMPARE(fired.count(), 1);
        // This record never joined a context, so the test deletes it itself.
        delete journal;
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QDateTime>("day");
        QTest::newRow("milliseconds") << QDateTime::fromMSecsSinceEpoch(1718000000123, Qt::UTC);
        // One millisecond more than a day before the epoch, which is 1969-12-30 23:59:59.999 UTC.
        // Rounding towards zero or dropping the milliseconds would change it.
        QTest::newRow("before 1970") << QDateTime::fromMSecsSinceEpoch(-86400001, Qt::UTC);
        QTest::newRow("distant past") << distantPast();
        // The offset is 3600 seconds, so this is 01:30:00.007 UTC. Central European local time
        // skips 02:30 on that date, so a detour through local time could move the value.
        QTest::newRow("other offset")
            << QDateTime(QDate(2024, 3, 31), QTime(2, 30, 0, 7), Qt::OffsetFromUTC, 3600);
    }
    void valuesRoundTrip()
    {
        QFETCH(QDateTime, day);
        const QUuid related = QUuid::createUuid();
        {
            auto* journal = new Journal;
            journal->setDay(day);
            journal->setTitle(QStringLiteral("Ünïcode ✓"));
            journal->setRating(7);
            journal->setPhotoIDs({"a", "b"});
            journal->setTomorrows({{"one", false}, {"two", true}});
            journal->setPinned(Item{"pin", true});
            auto* score = new Score;
            score->setWeight(0.1);
            score->setShare(0.3f);
            // The length is given because the data starts with a zero byte, where a plain C string
            // would end.
            score->setVector(QByteArray("\0\1\2", 3));
            score->setEntry(journal);
            auto* session = new Session;
            session->setRelatedIDs({related});
            session->setEndedAt(day);
            session->setEntry(journal);
            // Only the journal is inserted by hand. The score and the session are linked to it and
            // must be saved along with it, since both are read back below.
            m_container->mainContext().insert(journal);
            m_container->mainContext().save();
        }
        // A new container starts with a new context, so nothing below can be answered by the
        // records made above.
        reopen();
        const auto journals = m_container->mainContext().fetch<Journal>();
        QCOMPARE(journals.size(), 1);
        Journal* journal = journals[0];
        QCOMPARE(journal->day().toMSecsSinceEpoch(), day.toMSecsSinceEpoch());
        // QDateTime compares instants, so the row with another offset passes whether or not the
        // offset itself is kept.
        QCOMPARE(journal->day(), day);
        QCOMPARE(journal->title(), QStringLiteral("Ünïcode ✓"));
        QCOMPARE(journal->rating(), 7);
        QCOMPARE(journal->photoIDs(), QStringList({"a", "b"}));
        QCOMPARE(journal->tomorrows(), (QList<Item>{{"one", false}, {"two", true}}));
        QCOMPARE(journal->pinned(), (Item{"pin", true}));
        QCOMPARE(journal->scoresStore().size(), 1);
        Score* score = journal->scoresStore()[0];
        // QCOMPARE compares floating-point numbers with a small relative tolerance, so this and
        // the next check do not demand identical bits.
        QCOMPARE(score->weight(), 0.1);
        QCOMPARE(score->share(), 0.3f);
        QCOMPARE(score->vector(), QByteArray("\0\1\2", 3));
        QCOMPARE(journal->sessionsStore()[0]->relatedIDs(), QList<QUuid>{related});
        QCOMPARE(journal->sessionsStore()[0]->endedAt(), day);
    }

    void undecodableValuesReadAsDefaultAndLogOnce_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sql");
        // Rows run in order within one process, so the flag belongs to the first row of each
        // column. A new tomorrows row placed ahead of the first one would have to take the flag
        // over, or the expected message would never arrive and the test would fail.
        QTest::addColumn<bool>("firstOfProperty"); // the log line comes once per property and process
        QTest::addColumn<QString>("failedAt");     // the key the log names, if any
        // The first element is valid and the second lacks text, hence the key "[1].text". The
        // whole list still reads as empty: the good element is not kept.
        QTest::newRow("one bad list element") << "tomorrows"
                                              << R"([{"text":"ok"},{"done":true}])" << true << "[1].text";
        QTest::newRow("not json") << "tomorrows"
                                  << "[{" << false << "";
        QTest::newRow("object for a list") << "tomorrows"
                                           << R"({"text":"x"})" << false << "";
        QTest::newRow("bad value type") << "pinned"
                                        << R"({"done":1})" << true << "text";
        QTest::newRow("bad uuid") << "id"
                                  << "not-a-uuid" << true << "";
        QTest::newRow("text for a date") << "day"
                                         << "yesterday" << true << "";
        QTest::newRow("string list of numbers") << "photoIDs"
                                                << "[1,2]" << true << "";
    }
    void undecodableValuesReadAsDefaultAndLogOnce()
    {
        QFETCH(QString, column);
        QFETCH(QString, sql);
        QFETCH(bool, firstOfProperty);
        QFETCH(QString, failedAt);
        {
            auto* journal = new Journal;
            // Real values are saved first, so an empty result later shows the default being used
            // and not a property that was never set.
            journal->setTomorrows({{"keep", false}});
            journal->setPinned(Item{"keep", false});
            m_container->mainContext().insert(journal);
            m_container->mainContext().save();
        }
        // The container is closed while the file is edited from outside, and a new one is opened
        // afterwards so that the read starts from the altered row.
        m_container.reset();
        // There is no WHERE clause because the store holds a single journal. Quotes are doubled
        // for the SQL literal, and both placeholders are filled in one call, so a percent sign in
        // the value is not expanded again.
        corrupt(
            QStringLiteral("UPDATE Journal SET \"%1\" = '%2'").arg(column, QString(sql).replace("'", "''")));
        m_container = Container::open({m_dir->filePath("Test.store")}, testSchema());
        Journal* journal = m_container->mainContext().fetch<Journal>().at(0);
        // The expectation must be set before the first read, which is what logs. With no key, the
        // pattern wants "; " directly after "decoded", so a message naming a key would not match.
        // The key is escaped because its brackets and dot are regular expression syntax.
        if (firstOfProperty)
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression("Journal." + column + " cannot be decoded" +
                                   (failedAt.isEmpty()
                                        ? QString("; ")
                                        : " at key \"" + QRegularExpression::escape(failedAt) + "\"")));
        // Lists of items are reduced to their size and the optional item to whether it is there,
        // so all columns can be compared as a QVariant.
        auto read = [&]() -> QVariant {
            if (column == "tomorrows")
                return QVariant(journal->tomorrows().size());
            if (column == "pinned")
                return QVariant(journal->pinned().has_value());
            if (column == "id")
                return journal->id();
            if (column == "day")
                return journal->day();
            return journal->photoIDs();
        };
        const QVariant first = read();
        // Set only after the first read, whose warning is allowed. From here on a repeated warning
        // fails the test.
        QTest::failOnWarning(QRegularExpression("cannot be decoded"));
        const QVariant second = read(); // logged once only
        QCOMPARE(first, second);
        if (column == "tomorrows")
            QCOMPARE(first.toInt(), 0);
        else if (column == "pinned")
            QCOMPARE(first.toBool(), false);
        else if (column == "id")
            QCOMPARE(first.toUuid(), Journal::entityDescription()->properties[0].defaultValue.toUuid());
        else if (column == "day")
            QCOMPARE(first.toDateTime(), distantPast());
        else
            QCOMPARE(first.toStringList(), QStringList());
    }

    void genericAccessChecksNamesAndTypes()
    {
        Journal journal;
        journal.setValue("title", QStringLiteral("generic"));
        QCOMPARE(journal.title(), QStringLiteral("generic"));
        // An optional attribute without a value comes back as an invalid QVariant.
        QCOMPARE(journal.value("rating"), QVariant());
        journal.setValue("rating", 3);
        QCOMPARE(journal.value("rating"), QVariant(qint64(3)));
        // A number is refused for a string property and not converted to text.
        QVERIFY_THROWS_EXCEPTION(StoreError, journal.setValue("title", 5));
        QVERIFY_THROWS_EXCEPTION(StoreError, journal.setValue("nope", 5));
        // An invalid QVariant does not clear title; it is refused.
        QVERIFY_THROWS_EXCEPTION(StoreError, journal.setValue("title", QVariant()));
        // To-many relationships cannot be read through value().
        QVERIFY_THROWS_EXCEPTION(StoreError, journal.value("scoresStore"));
    }

private:
    void reopen()
    {
        // Closing first matters: assigning directly would open the second container while the
        // first still had the file.
        m_container.reset();
        m_container = Container::open({m_dir->filePath("Test.store")}, testSchema());
    }

    // A failed QVERIFY records the failure and returns from this helper only, so the calling test
    // carries on.
    void corrupt(const QString& sql) { QVERIFY(execSql(m_dir->filePath("Test.store"), sql)); }

    // Members are destroyed in reverse order, so the container, declared second, also goes before
    // the directory here.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Container> m_container;
};

QTEST_GUILESS_MAIN(TestStoreRecords)
#include "TestStoreRecords.moc"
