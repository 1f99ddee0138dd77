/*
 * Pins down the six frozen schema versions: their totals, how one grows out of another, the SQL a
 * fresh store is made with, and how stores behave on repeated values, deletes and defaults. Some
 * tests read the schema descriptions alone; others write through a FrozenStore and reopen it, so
 * that the final checks see what is on disk and not records left in memory. Totals and schema text
 * cover all six versions, while the behaviour tests cover versions 1 to 4, and one of them starts
 * from a version-1 file written in plain SQL.
 */
#include "model/QuorvelSchemaV7.h"
#include "platform/store/StoreError.h"
#include "tests/model/history/FrozenStore.h"
#include "tests/model/history/HistoryStoreFiles.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QTimeZone>

using store::DeleteRule;
using store::PropertyDescription;
using store::PropertyKind;

namespace {

// Compares everything a property description is checked for here, down to its stored name. A
// default declared for a UUID does not show, because defaultValue stays invalid for it; the
// declaredDefaults total in totals() covers that case.
bool sameProperty(const PropertyDescription& a, const PropertyDescription& b)
{
    return a.kind == b.kind && a.name == b.name && a.type == b.type && a.optional == b.optional &&
           a.unique == b.unique && a.defaultValue == b.defaultValue && a.target == b.target &&
           a.inverse == b.inverse && a.deleteRule == b.deleteRule && a.storedName == b.storedName;
}

// Keeps the order of schema.entities, which carriedOverClasses() relies on when it compares the
// start of two lists.
QStringList names(const store::SchemaVersion& schema)
{
    QStringList list;
    for (const auto& entity : schema.entities)
        list.append(entity->name);
    return list;
}

// A value of a unique property that differs for each `n`.
QVariant distinctValue(store::AttributeType type, int n)
{
    switch (type) {
    case store::AttributeType::Uuid:
        // Ignores n, since every call makes a new UUID.
        return QUuid::createUuid();
    case store::AttributeType::Date:
        // Steps by 86'400'000 ms, which is one day: n = 1 and n = 2 lie 24 hours apart, so they
        // differ even as calendar days.
        return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + n * 86'400'000LL, Qt::UTC);
    default:
        return QStringLiteral("value %1").arg(n);
    }
}

} // namespace

class TestFrozenSchemas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void totals_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("classes");
        QTest::addColumn<int>("properties");
        QTest::addColumn<int>("unique");
        QTest::addColumn<int>("relationships");
        QTest::addColumn<int>("declaredDefaults");
        QTest::newRow("1.0.0") << 1 << 10 << 82 << 7 << 7 << 9;
        QTest::newRow("2.0.0") << 2 << 14 << 133 << 11 << 10 << 13;
        QTest::newRow("3.0.0") << 3 << 15 << 145 << 12 << 11 << 14;
        QTest::newRow("4.0.0") << 4 << 19 << 193 << 16 << 11 << 19;
        // From version 4 to 5 the unique attributes fall from 16 to 0 while classes stay at 19 and
        // properties at 193: the step changes how properties are declared, not how many there are.
        QTest::newRow("5.0.0") << 5 << 19 << 193 << 0 << 11 << 126 + 11;
        QTest::newRow("6.0.0") << 6 << 19 << 195 << 0 << 12 << 126 + 12;
    }

    void totals()
    {
        QFETCH(int, major);
        // Binding the returned temporary to a const reference keeps it alive to the end of the
        // function.
        const store::SchemaVersion& schema = frozenVersion(major);
        QCOMPARE(schema.version, (store::Version{major, 0, 0}));
        int properties = 0, unique = 0, relationships = 0, declared = 0;
        for (const auto& entity : schema.entities) {
            properties += entity->properties.size();
            for (const auto& p : entity->properties) {
                // A bool adds 1 when true, here and in the two counts below.
                unique += p.unique;
                // Only the to-many end is counted, so Entry.sessions together with its inverse
                // Session.entry adds 1 and not 2.
                relationships += p.kind == PropertyKind::ToMany;
                // To-many lists become optional in version 5, where those of Entry and Idea take new
                // names and keep their old ones as stored names.
                if (p.kind == PropertyKind::ToMany)
                    QCOMPARE(p.optional, major >= 5);
                // The opposite is not demanded: from version 5 on, a list may or may not have a
                // stored name.
                if (p.kind == PropertyKind::ToMany && major < 5)
                    QVERIFY(p.storedName.isEmpty());
            }
        }
        // A second pass over the class declarations is needed because the schema's descriptions do
        // not tell a UUID with a declared default from one without.
        for (const auto& c : frozenClasses(major)) {
            for (const auto& p : c.properties) {
                declared += p.declaresDefault;
                // The store learns every declared value except a new UUID, which stays symbolic: each
                // record gets its own.
                if (p.description.kind == PropertyKind::Attribute &&
                    p.description.type != store::AttributeType::Uuid)
                    QCOMPARE(p.description.defaultValue.isValid(), p.declaresDefault);
                if (p.description.type == store::AttributeType::Uuid)
                    QVERIFY(!p.description.defaultValue.isValid());
                // From version 5 on, every property that is not optional declares a value.
                if (major >= 5 && !p.description.optional)
                    QVERIFY2(p.declaresDefault, qPrintable(c.name + '.' + p.description.name));
            }
        }
        // Totals come after the loops, so a single wrong property is reported by its own check
        // before it shows up as a wrong sum. QTEST takes the expected number from the column of
        // that name in the current row.
        QTEST(int(schema.entities.size()), "classes");
        QTEST(properties, "properties");
        QTEST(unique, "unique");
        QTEST(relationships, "relationships");
        QTEST(declared, "declaredDefaults");
    }

    // Each version's model list starts with the previous one's, in the same order; a class that did not
    // change is declared again exactly as before.
    void carriedOverClasses_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("2.0.0") << 2 << QStringList{"Entity", "Signal"};
        QTest::newRow("3.0.0") << 3 << QStringList{"Idea"};
        QTest::newRow("4.0.0") << 4 << QStringList{"Session", "TodoItem"};
        // Version 5 has no row. There, unique attributes disappear and to-many lists become
        // optional, so sameProperty() would fail for more than a short list of changed classes.
        QTest::newRow("6.0.0") << 6 << QStringList{"Entity", "Tag"};
    }

    void carriedOverClasses()
    {
        QFETCH(int, major);
        QFETCH(QStringList, changed);
        const store::SchemaVersion& before = frozenVersion(major - 1);
        const store::SchemaVersion& now = frozenVersion(major);
        // Compares only the start of the new list, so classes may be added at the end but not
        // moved or removed. For version 2, the first 10 of its 14 names must be those of version
        // 1.
        QCOMPARE(names(now).mid(0, before.entities.size()), names(before));
        for (const auto& was : before.entities) {
            // The lookup by name is sure to succeed, as the comparison above has shown that every
            // earlier name is still there.
            const store::EntityDescription* is = now.entity(was->name);
            QVERIFY(is != was.get()); // each version has its own classes
            if (changed.contains(was->name)) {
                // Changed classes keep every earlier property, in order, and only gain new ones.
                int at = 0;
                // Walks both lists once, and at does not move back, so an earlier property that
                // changed its place is not found and fails. With a, c before and a, b, c now, at
                // stays at 0 for a, then passes b and stops at 2 for c.
                for (const auto& p : was->properties) {
                    while (at < is->properties.size() && is->properties[at].name != p.name)
                        ++at;
                    QVERIFY2(at < is->properties.size() && sameProperty(is->properties[at], p),
                             qPrintable(was->name + '.' + p.name));
                }
                // A class named in the changed column must have gained at least one property;
                // otherwise it belongs with the unchanged ones.
                QVERIFY(is->properties.size() > was->properties.size());
                continue;
            }
            // Equal sizes are established first, so the loop can use one index for both lists.
            QCOMPARE(is->properties.size(), was->properties.size());
            for (int i = 0; i < was->properties.size(); ++i)
                QVERIFY2(sameProperty(is->properties[i], was->properties[i]),
                         qPrintable(was->name + '.' + was->properties[i].name));
        }
        if (major >= 3)
            QVERIFY(names(now).indexOf("CombineSuggestion") < names(now).indexOf("IdeaThought"));
    }

    // The statements a fresh store of each version is made with. A frozen version never changes: this
    // text was reviewed against the version's declaration once, and any later difference is a fault.
    void freshStoreMatchesItsSchemaText_data()
    {
        QTest::addColumn<int>("major");
        for (int major = 1; major <= 6; ++major)
            QTest::addRow("%d.0.0", major) << major;
    }

    void freshStoreMatchesItsSchemaText()
    {
        QFETCH(int, major);
        FrozenStore store(frozenVersion(major));
        store.open();
        // Ends the store's own connection before SQLite opens the file directly to read its
        // schema.
        store.close();
        const QString actual = SqliteFile(store.path()).schemaText();
        const QString name = QStringLiteral("schema-%1.sql").arg(major);
        // Written before the comparison, because QCOMPARE leaves the function when the texts
        // differ. Failing to open the output is let pass, as the file is only an aid to reading a
        // difference.
        QFile out(testOutputPath(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8()); // for review when it differs
        // fileBytes() returns an empty array for a file it cannot read, so a missing fixture fails
        // the comparison too.
        QCOMPARE(actual, QString::fromUtf8(fileBytes(historyFixture(name))));
    }

    // Version 6 is the current schema with the mention's first link beside the second.
    void version6IsTheCurrentSchemaWithTwoMentionLinks()
    {
        const store::SchemaVersion& current = QuorvelSchemaV7::schema();
        const store::SchemaVersion v6 = QuorvelSchemaV6::schema();
        QCOMPARE(names(v6), names(current));
        for (const auto& now : current.entities) {
            // A copy, since the older link is taken out before the rest is compared by position.
            QList<PropertyDescription> was = v6.entity(now->name)->properties;
            // Removes the two ends of one link, Entity.tags and Tag.entity. Classes other than
            // these two must match as they are.
            was.removeIf([&](const PropertyDescription& p) {
                return (now->name == "Entity" && p.name == "tags") ||
                       (now->name == "Tag" && p.name == "entity");
            });
            QCOMPARE(was.size(), now->properties.size());
            for (int i = 0; i < was.size(); ++i) {
                const PropertyDescription& a = was[i];
                const PropertyDescription& b = now->properties[i];
                // Looser than sameProperty(): default values are not compared, and the delete rule
                // counts only for to-many lists, where it has an effect. Uniqueness is not
                // compared either but must be absent from version 6.
                QVERIFY2(a.kind == b.kind && a.name == b.name && a.type == b.type &&
                             a.optional == b.optional && a.storedName == b.storedName &&
                             a.target == b.target && a.inverse == b.inverse &&
                             (a.kind != PropertyKind::ToMany || a.deleteRule == b.deleteRule) && !a.unique,
                         qPrintable(now->name + '.' + a.name));
            }
        }
    }

    // A version-1 store written by hand, not by our table code, opens under version 1 as it is.
    void handWrittenStoreOpens()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Quorvel.store");
        {
            // The enclosing block closes this connection before the store layer opens the same
            // file.
            SqliteFile file(path, true);
            // exec() returns an empty text on success, so a script that fails shows SQLite's own
            // message in the test output.
            QCOMPARE(file.exec(fileBytes(historyFixture("v1-hand.sql"))), QString());
        }
        // The plan names version 1 alone, so there is no later version the file could be moved to.
        const auto container = store::Container::open({path, false}, QuorvelSchemaV1::schema(),
                                                      store::MigrationPlan{{QuorvelSchemaV1::schema()}, {}});
        store::Context& context = container->mainContext();
        // Lists all ten classes of version 1, so a table that cannot be read is caught even if no
        // later check uses it.
        const QMap<QString, int> expected{
            {"Session", 2}, {"Entry", 2},  {"Score", 2},        {"Entity", 2}, {"Tag", 2},
            {"Emotion", 1}, {"Signal", 1}, {"ImportedNote", 1}, {"Metric", 1}, {"SearchChunk", 1}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(context.fetch(it.key()).size(), qsizetype(it.value()));

        // value(0) gives a null pointer when nothing matches, where plain indexing would run past
        // the end; the QVERIFY after it stops the test before the pointer is used.
        store::Record* entry =
            context.fetch("Entry", store::FetchDescriptor().where("title", QStringLiteral("A long walk")))
                .value(0);
        QVERIFY(entry);
        QCOMPARE(entry->value("isReviewed"), QVariant(true));
        // 1704153600000 is midnight UTC on 2 January 2024, so the expected day does not depend on
        // the machine's time zone.
        QCOMPARE(entry->value("day"), QVariant(QDateTime::fromMSecsSinceEpoch(1704153600000, Qt::UTC)));
        QCOMPARE(entry->toMany("sessions").size(), 2);
        QCOMPARE(entry->toMany("scores").size(), 2);
        QCOMPARE(entry->value("photoDescriptions"), QVariant(QStringList{"The pier at dusk"}));
        QCOMPARE(entry->value("tomorrowsThree").toJsonArray().size(), 1);
        store::Record* sam =
            context.fetch("Entity", store::FetchDescriptor().where("name", QStringLiteral("Sam"))).value(0);
        QVERIFY(sam);
        QCOMPARE(sam->value("aliases"), QVariant(QStringList{"Sammy"}));
        // A rank that is not set reads as an invalid QVariant, which is not the same as a rank of
        // 0.
        QCOMPARE(sam->value("priorityRank"), QVariant());
        QCOMPARE(sam->toMany("tags").size(), 2);

        // Both delete rules on hand-written rows: the entry takes its scores, tags and emotion with it;
        // its sessions, signal and note stay without it.
        context.remove(entry);
        context.save();
        QCOMPARE(context.fetch("Score").size(), 0);
        QCOMPARE(context.fetch("Emotion").size(), 0);
        // Both tags belong to Sam and one of them to the entry as well. Removing the entry
        // therefore takes one and leaves 1, and removing Sam below takes the other and leaves 0.
        QCOMPARE(context.fetch("Tag").size(), 1);
        QCOMPARE(context.fetch("Session").size(), 2);
        // A record that outlives its owner has its link cleared, so toOne() gives null rather than
        // a removed record.
        for (store::Record* session : context.fetch("Session"))
            QVERIFY(!session->toOne("entry"));
        QVERIFY(!context.fetch("Signal").value(0)->toOne("sourceEntry"));
        QVERIFY(!context.fetch("ImportedNote").value(0)->toOne("entry"));
        // Fetched before the first save and still usable, as saving the entry's removal does not
        // end records that stay in the store.
        context.remove(sam);
        context.save();
        QCOMPARE(context.fetch("Tag").size(), 0);
    }

    // Every unique attribute refuses a second record with its value at save, each by itself; the
    // store's Save error is the answer, never a silent merge.
    void uniqueAttributesRefuseRepeats_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("property");
        // The same numbers as the unique column of totals_data(), read as expected[major - 1].
        const int expected[] = {7, 11, 12, 16};
        // Versions 5 and 6 declare no unique attribute and would add no rows.
        for (int major = 1; major <= 4; ++major) {
            int count = 0;
            const store::SchemaVersion schema = frozenVersion(major);
            for (const auto& entity : schema.entities) {
                for (const auto& p : entity->properties) {
                    if (!p.unique)
                        continue;
                    ++count;
                    QTest::addRow("%d: %s.%s", major, qPrintable(entity->name), qPrintable(p.name))
                        << major << entity->name << p.name;
                }
            }
            // Without this check, an attribute that lost its uniqueness would just drop out of the
            // generated rows and no test would fail. qFatal stops the run instead.
            if (count != expected[major - 1])
                qFatal("version %d declares %d unique attributes", major, count);
        }
    }

    void uniqueAttributesRefuseRepeats()
    {
        QFETCH(int, major);
        QFETCH(QString, entity);
        QFETCH(QString, property);
        FrozenStore store(frozenVersion(major));
        store::Context& context = store.open();
        store::Record* first = context.create(entity);
        store::Record* second = context.create(entity);
        // Gives the two records different values in every unique property, not just the one under
        // test. The first save can then succeed, and the later one can clash only on the property
        // that is made equal on purpose.
        for (const auto& p : first->entity().properties) {
            if (p.unique) {
                first->setValue(p.name, distinctValue(p.type, 1));
                second->setValue(p.name, distinctValue(p.type, 2));
            }
        }
        context.save();
        // Kept as a value of its own because it is needed for the last query, when first no longer
        // exists.
        const QVariant repeated = first->value(property);
        second->setValue(property, repeated);
        try {
            // A save that succeeds runs into QFAIL, which leaves the function, so the checks after
            // the try block run only once a StoreError was caught. An exception of another type is
            // not caught here.
            context.save();
            QFAIL("a repeated unique value was saved");
        } catch (const store::StoreError& error) {
            QCOMPARE(error.kind(), store::StoreError::Kind::Save);
        }
        // Drops the context that still holds the refused change, along with first and second. What
        // follows reads the disk: both records from the first save are there, and just one has the
        // repeated value.
        store.open();
        QCOMPARE(store.context().fetch(entity).size(), 2);
        QCOMPARE(store.context().fetch(entity, store::FetchDescriptor().where(property, repeated)).size(), 1);
    }

    // Records without an identity of their own may repeat every value.
    void equalScoresAreTwoRecords_data()
    {
        QTest::addColumn<int>("major");
        for (int major = 1; major <= 4; ++major)
            QTest::addRow("%d.0.0", major) << major;
    }

    void equalScoresAreTwoRecords()
    {
        QFETCH(int, major);
        FrozenStore store(frozenVersion(major));
        store::Context& context = store.open();
        // Both scores get the same dimension and value and keep their initial values elsewhere, so
        // nothing set here tells them apart.
        for (int i = 0; i < 2; ++i) {
            store::Record* score = context.create("Score");
            score->setValue("dimensionRaw", QStringLiteral("mood"));
            score->setValue("proposedValue", qint64(7));
        }
        context.save();
        QCOMPARE(store.open().fetch("Score").size(), 2);
    }

    void deleteRules_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("cascades");
        struct Rule {
            const char* owner;
            const char* list;
            bool cascades;
            // The first version that has the list. Idea.thoughts has 3 here and so gets rows for
            // versions 3 and 4 only.
            int since;
        };
        const Rule rules[] = {
            {"Entry", "sessions", false, 1}, {"Entry", "scores", true, 1},
            {"Entry", "tags", true, 1},      {"Entry", "emotions", true, 1},
            {"Entry", "signals", false, 1},  {"Entry", "importedNotes", false, 1},
            {"Entity", "tags", true, 1},     {"Entity", "todos", false, 2},
            {"Entity", "ideas", false, 2},   {"Idea", "todos", false, 2},
            {"Idea", "thoughts", true, 3},
        };
        // The rows per version come to 7, 10, 11 and 11, matching the relationships column of
        // totals_data(), so a list added to a frozen version needs a rule in the table above.
        for (int major = 1; major <= 4; ++major) {
            for (const Rule& rule : rules) {
                if (rule.since <= major)
                    QTest::addRow("%d: %s.%s", major, rule.owner, rule.list)
                        << major << rule.owner << rule.list << rule.cascades;
            }
        }
    }

    void deleteRules()
    {
        QFETCH(int, major);
        QFETCH(QString, owner);
        QFETCH(QString, list);
        QFETCH(bool, cascades);
        FrozenStore store(frozenVersion(major));
        store::Context& context = store.open();
        const store::EntityDescription& description = *context.schema().entity(owner);
        // The child's class and the name of its link back are taken from the schema, so a rule
        // needs to name just the owner and the list. indexOf() has to find the list, which is what
        // the since column ensures.
        const PropertyDescription& relationship = description.properties[description.indexOf(list)];
        store::Record* parent = context.create(owner);
        store::Record* child = context.create(relationship.target);
        // Linked from the child's side alone; the owner's list is not touched.
        child->setToOne(relationship.inverse, parent);
        context.save();

        // Reopened before the delete, so the store has to find the child through the saved link
        // and not through records already in memory.
        store::Context& reopened = store.open();
        reopened.remove(reopened.fetch(owner).value(0));
        reopened.save();
        // Opened a third time, so the count shows what the delete left on disk. The records in
        // left belong to this container, which stays open until the function ends.
        const QList<store::Record*> left = store.open().fetch(relationship.target);
        if (cascades) {
            QCOMPARE(left.size(), 0);
        } else {
            QCOMPARE(left.size(), 1);
            QVERIFY(!left[0]->toOne(relationship.inverse));
        }
    }

    // A record made without values reads the declared initial values, before and after a save.
    void initialValues_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        for (int major = 1; major <= 4; ++major) {
            QTest::addRow("%d: entities are confirmed", major) << major << "Entity"
                                                               << "isConfirmed" << QVariant(true);
            QTest::addRow("%d: entries are not reviewed", major) << major << "Entry"
                                                                 << "isReviewed" << QVariant(false);
            // An invalid QVariant stands for no value at all, unlike the qint64(0) expected of
            // habitProgress below, which is a real number.
            QTest::addRow("%d: no priority rank", major) << major << "Entity"
                                                         << "priorityRank" << QVariant();
            QTest::addRow("%d: no confirmed value", major) << major << "Score"
                                                           << "confirmedValue" << QVariant();
        }
        // Starts at version 2, where Entity is among the changed classes in
        // carriedOverClasses_data().
        for (int major = 2; major <= 4; ++major)
            QTest::addRow("%d: entities are not personal", major) << major << "Entity"
                                                                  << "isPersonal" << QVariant(false);
        QTest::newRow("4: no habit progress") << 4 << "TodoItem"
                                              << "habitProgress" << QVariant(qint64(0));
        QTest::newRow("4: not confirmed by the user yet") << 4 << "BehaviourTag"
                                                          << "confirmedByUser" << QVariant();
        QTest::newRow("4: never marked not useful") << 4 << "Insight"
                                                    << "notUsefulCount" << QVariant(qint64(0));
    }

    void initialValues()
    {
        QFETCH(int, major);
        QFETCH(QString, entity);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        FrozenStore store(frozenVersion(major));
        store::Context& context = store.open();
        // Read before the save, so the value has to come from the declaration and not from a
        // stored row.
        QCOMPARE(context.create(entity)->value(property), expected);
        context.save();
        // Read again from a new container, so a default that was applied in memory but not stored
        // properly would show here.
        QCOMPARE(store.open().fetch(entity).value(0)->value(property), expected);
    }

    // The declared defaults never overwrite what the store holds.
    void storedValuesWinOverDefaults()
    {
        FrozenStore store(QuorvelSchemaV4::schema());
        store::Context& context = store.open();
        // Each value differs from its declared default: isReviewed goes from false to true,
        // isConfirmed from true to false, habitProgress from 0 to 3. A default applied again on
        // reading would undo the change. The false is the telling case, as it is easily mistaken
        // for a value that was not set.
        context.create("Entry")->setValue("isReviewed", true);
        context.create("Entity")->setValue("isConfirmed", false);
        context.create("TodoItem")->setValue("habitProgress", qint64(3));
        context.save();
        store::Context& reopened = store.open();
        QCOMPARE(reopened.fetch("Entry").value(0)->value("isReviewed"), QVariant(true));
        QCOMPARE(reopened.fetch("Entity").value(0)->value("isConfirmed"), QVariant(false));
        QCOMPARE(reopened.fetch("TodoItem").value(0)->value("habitProgress"), QVariant(qint64(3)));
    }
};

QTEST_GUILESS_MAIN(TestFrozenSchemas)
#include "TestFrozenSchemas.moc"
