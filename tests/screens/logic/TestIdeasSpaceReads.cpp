#include "model/Idea.h"
#include "screens/logic/IdeasSpace.h"
#include "screens/logic/IdeasSpaceReads.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/model/UnsavedChange.h"
#include "tests/support/TestSupport.h"

#include <QTest>

namespace {

const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// "title|summary|body|status|hours after the start|combined" in the store's order; equal hours tie.
const QStringList kStored{
    "Garden|shed by the fence|Keep it dry.|new|5|",
    "Bread|Sourdough on Sundays||developing|9|",
    "my idea|||parked|5|",
    "Old boat|A boat on the canal||archived|12|",
    "Merged garden|Two ideas in one||developing|20|merged",
    "Odd|Status from a newer build||someday|1|",
    "Kiln|garden pottery|fire it|developing|5|",
    "Loft|||new|30|",
};

Idea* addIdea(store::Context& context, const QString& line)
{
    const QStringList parts = line.split(QLatin1Char('|'));
    const QDateTime touched = kStart.addSecs(3600 * parts.value(4).toInt());
    auto* idea = new Idea(QUuid::createUuid(), parts.value(0), parts.value(2), IdeaCapture::Typed, touched);
    idea->setSummary(parts.value(1));
    idea->setStatusRaw(parts.value(3));
    idea->setLastTouchedAt(touched);
    if (!parts.value(5).isEmpty())
        idea->setCombinedIntoID(QUuid::createUuid());
    context.insert(idea);
    return idea;
}

Idea* ideaTitled(store::Context& context, const QString& title)
{
    for (Idea* idea : context.fetch<Idea>()) {
        if (idea->title() == title)
            return idea;
    }
    return nullptr;
}

void apply(store::Context& context, UnsavedChange change)
{
    switch (change) {
    case UnsavedChange::None:
        return;
    case UnsavedChange::Held:
        // A fetch of one status brings those ideas into memory and no others.
        context.fetch<Idea>(
            store::FetchDescriptor().where(QStringLiteral("statusRaw"), QStringLiteral("developing")));
        return;
    case UnsavedChange::Inserted:
        // A new idea first, one tied with a stored one, one archived, one combined.
        addIdea(context, QStringLiteral("Fresh|a garden bench||new|40|"));
        addIdea(context, QStringLiteral("Twin|||developing|5|"));
        addIdea(context, QStringLiteral("Shelved|||archived|50|"));
        addIdea(context, QStringLiteral("Folded in|||new|60|merged"));
        return;
    case UnsavedChange::Edited: {
        // Statuses, a title the search finds, times that move ideas, a combined mark on and off.
        ideaTitled(context, QStringLiteral("Bread"))->setStatusRaw(QStringLiteral("archived"));
        ideaTitled(context, QStringLiteral("Old boat"))->setStatusRaw(QStringLiteral("parked"));
        ideaTitled(context, QStringLiteral("my idea"))->setTitle(QStringLiteral("my garden idea"));
        ideaTitled(context, QStringLiteral("Odd"))->setLastTouchedAt(kStart.addSecs(3600 * 99));
        ideaTitled(context, QStringLiteral("Garden"))->setLastTouchedAt(kStart.addSecs(3600 * 9));
        ideaTitled(context, QStringLiteral("Merged garden"))->setCombinedIntoID(std::nullopt);
        ideaTitled(context, QStringLiteral("Loft"))->setCombinedIntoID(QUuid::createUuid());
        return;
    }
    case UnsavedChange::Deleted:
        // The newest idea and one of two tied ones deleted.
        context.remove(ideaTitled(context, QStringLiteral("Loft")));
        context.remove(ideaTitled(context, QStringLiteral("my idea")));
        return;
    }
}

QList<qint64> keysOf(const QList<Idea*>& ideas)
{
    QList<qint64> keys;
    for (const Idea* idea : ideas)
        keys.append(idea->persistentIdentifier().key);
    return keys;
}

} // namespace

// The Ideas space's list read from the store's rows gives what the old way gave: every idea made as a
// record, newest touched first, then chosen in memory.
class TestIdeasSpaceReads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void listedAsEveryIdeaGives_data() { addUnsavedChangeRows(); }

    void listedAsEveryIdeaGives()
    {
        QFETCH(UnsavedChange, change);
        JournalStoreFixture fixture;
        for (const QString& line : kStored)
            addIdea(fixture.context(), line);
        store::Context& context = fixture.saveAndReopen();
        apply(context, change);

        QList<std::optional<IdeaStatus>> filters{std::nullopt};
        for (IdeaStatus status : allCases<IdeaStatus>())
            filters.append(status);
        const QStringList searches{QString(),
                                   QStringLiteral("garden"),
                                   QStringLiteral("GARDEN"),
                                   QStringLiteral("dry. "),
                                   QStringLiteral("fence keep"),
                                   QStringLiteral(" "),
                                   QStringLiteral("nothing like it")};
        // Every read first, while only what the change made is in memory; then the old way.
        QList<IdeasSpaceReads::Listed> read;
        for (const auto& filter : filters) {
            for (const QString& search : searches)
                read.append(IdeasSpaceReads::listed(context, filter, search));
        }
        const QList<Idea*> every =
            context.fetch<Idea>(store::FetchDescriptor().sortedBy(QStringLiteral("lastTouchedAt"), false));
        const QList<qint64> everyKey = keysOf(every);
        qsizetype at = 0;
        for (const auto& filter : filters) {
            for (const QString& search : searches) {
                const IdeasSpaceReads::Listed& listed = read[at++];
                QCOMPARE(listed.shown, keysOf(IdeasSpace::visibleIdeas(every, filter, search)));
                QCOMPARE(listed.all, QSet<qint64>(everyKey.begin(), everyKey.end()));
            }
        }
        QVERIFY(!read.first().shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestIdeasSpaceReads)
#include "TestIdeasSpaceReads.moc"
