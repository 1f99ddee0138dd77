/*
 * Collects which entries the search index must redo and keeps that list in the user defaults
 * across runs. The context's signals reach recordTouched(), which adds to the pending set; take()
 * moves that set into a batch, and the batch ends in either caughtUp() or giveBack(). Each save of
 * the context calls saved(), which writes through persist() only when one of two flags asks for
 * it: m_persisted is false when the pending work has grown, m_countsChanged is true when the
 * journal's mark may be out of date.
 */
#include "features/SearchChanges.h"

#include "model/Entry.h"
#include "model/SearchChunk.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/store/Context.h"

#include <QVariantMap>
#include <algorithm>
#include <utility>

const QString SearchChanges::kDefaultsKey = QStringLiteral("search.index");

namespace {

struct Watched {
    int entryId, entryDay, entryTitle, entryText, entrySessions, entryNotes;
    int sessionId, sessionTranscript, sessionSegments, sessionEntry;
    int noteId, noteTitle, noteBody, noteEntry;
};

const Watched& watched()
{
    static const Watched properties = [] {
        const store::EntityDescription& entry = *Entry::entityDescription();
        const store::EntityDescription& session = *Session::entityDescription();
        const store::EntityDescription& note = *ImportedNote::entityDescription();
        // The values fill Watched by position and are all ints, so this order must match the order
        // of its fields: a swapped pair would still compile and watch the wrong property.
        return Watched{entry.indexOf(QStringLiteral("id")),
                       entry.indexOf(QStringLiteral("day")),
                       entry.indexOf(QStringLiteral("title")),
                       entry.indexOf(QStringLiteral("text")),
                       entry.indexOf(QStringLiteral("sessionsStore")),
                       entry.indexOf(QStringLiteral("importedNotesStore")),
                       session.indexOf(QStringLiteral("id")),
                       session.indexOf(QStringLiteral("transcript")),
                       session.indexOf(QStringLiteral("segments")),
                       session.indexOf(QStringLiteral("entry")),
                       note.indexOf(QStringLiteral("id")),
                       note.indexOf(QStringLiteral("title")),
                       note.indexOf(QStringLiteral("body")),
                       note.indexOf(QStringLiteral("entry"))};
    }();
    return properties;
}

} // namespace

SearchChanges::SearchChanges(store::Context& context) : QObject(&context), m_context(context)
{
    connect(&context, &store::Context::propertyChanged, this, &SearchChanges::recordTouched);
    connect(&context, &store::Context::recordInserted, this,
            [this](store::Record* record) { recordTouched(record, -1); });
    connect(&context, &store::Context::recordRemoved, this,
            [this](store::Record* record) { recordTouched(record, -1); });
    connect(&context, &store::Context::saved, this, &SearchChanges::saved);
    const QVariantMap state = UserDefaults::standard().value(kDefaultsKey).toMap();
    // The defaults already hold what is restored here, so m_persisted stays true and the next save
    // need not write it again.
    for (const QString& id : state.value(QStringLiteral("pending")).toStringList())
        m_entries.insert(QUuid::fromString(id));
    m_everything = state.value(QStringLiteral("everything")).toBool();
    m_startedEmpty = context.largestKey(SearchChunk::entityDescription()->name) == 0;
}

SearchChanges& SearchChanges::of(store::Context& context)
{
    // The constructor makes the context its parent, which is how a later call finds the same
    // object and why the one created below is not leaked.
    if (auto* changes = context.findChild<SearchChanges*>(QString(), Qt::FindDirectChildrenOnly))
        return *changes;
    return *new SearchChanges(context);
}

void SearchChanges::mark(const QUuid& entry)
{
    // An entry already pending leaves m_persisted alone, so further edits to it cause no new
    // write. One that a pass has taken is no longer in m_entries and is marked again, for the next
    // pass.
    if (!m_entries.contains(entry)) {
        m_entries.insert(entry);
        m_persisted = false;
    }
}

// -1 stands for the whole record: inserted or removed.
void SearchChanges::recordTouched(store::Record* record, int property)
{
    const Watched& w = watched();
    // Only insertions and removals can move the largest keys that journalMark() reads, so plain
    // edits don't ask for a new mark. A chunk counts here but marks no entry, or the index's own
    // writes would make work for it.
    if (property < 0 && (dynamic_cast<Entry*>(record) || dynamic_cast<Session*>(record) ||
                         dynamic_cast<ImportedNote*>(record) || dynamic_cast<SearchChunk*>(record)))
        m_countsChanged = true;
    if (auto* entry = dynamic_cast<Entry*>(record)) {
        if (property == w.entryId) {
            m_everything = true;
            m_persisted = false;
        } else if (property < 0 || property == w.entryDay || property == w.entryTitle ||
                   property == w.entryText || property == w.entrySessions || property == w.entryNotes) {
            mark(entry->id());
        }
    } else if (auto* session = dynamic_cast<Session*>(record)) {
        // A session moved between entries is seen by both entries' lists.
        if (property < 0 || property == w.sessionId || property == w.sessionTranscript ||
            property == w.sessionSegments || property == w.sessionEntry) {
            // This is the owner after the change; a session without one marks nothing.
            if (Entry* owner = session->entry())
                mark(owner->id());
        }
    } else if (auto* note = dynamic_cast<ImportedNote*>(record)) {
        if (property < 0 || property == w.noteId || property == w.noteTitle || property == w.noteBody ||
            property == w.noteEntry) {
            if (Entry* owner = note->entry())
                mark(owner->id());
        }
    }
}

// Gives four numbers such as "12 30 4 210". The chunks' key must stay last, because
// storedIndexIsCurrent() looks for an ending of " 0"; the space keeps a key like 210 from
// matching.
QString SearchChanges::journalMark() const
{
    QStringList parts;
    for (const store::EntityPointer& entity :
         {Entry::entityDescription(), Session::entityDescription(), ImportedNote::entityDescription(),
          SearchChunk::entityDescription()})
        parts.append(QString::number(m_context.largestKey(entity->name)));
    return parts.join(QLatin1Char(' '));
}

bool SearchChanges::storedIndexIsCurrent(int format) const
{
    const QVariantMap state = UserDefaults::standard().value(kDefaultsKey).toMap();
    const QString mark = journalMark();
    // An index that never had a chunk costs nothing to build whole.
    return !mark.endsWith(QLatin1String(" 0")) && state.value(QStringLiteral("format")).toInt() == format &&
           state.value(QStringLiteral("journal")).toString() == mark;
}

bool SearchChanges::storedEmbeddingIs(const QString& embedding) const
{
    const QVariantMap state = UserDefaults::standard().value(kDefaultsKey).toMap();
    return state.value(QStringLiteral("embedding")).toString() == embedding;
}

SearchChanges::Batch SearchChanges::take(bool reembed)
{
    // Ids start at 1. Pending work only moves from m_entries to m_taken, and persist() writes
    // both, so the defaults stay right without a new write.
    Batch batch{++m_lastBatch, std::exchange(m_entries, {}), std::exchange(m_everything, false), reembed};
    m_taken.append(batch);
    return batch;
}

bool SearchChanges::reembedding() const
{
    return std::any_of(m_taken.cbegin(), m_taken.cend(), [](const Batch& batch) { return batch.reembed; });
}

void SearchChanges::giveBack(const Batch& batch)
{
    m_taken.removeIf([&](const Batch& taken) { return taken.id == batch.id; });
    // Uses the caller's batch and not the copy in m_taken, because plan() may have set
    // `everything` on it after take().
    m_entries.unite(batch.entries);
    m_everything = m_everything || batch.everything;
}

void SearchChanges::caughtUp(const Batch& batch, int format, const QString& embedding)
{
    // The batch must go before persist() runs, or its entries would be written as pending again.
    // An entry edited during the pass is back in m_entries and stays pending.
    m_taken.removeIf([&](const Batch& taken) { return taken.id == batch.id; });
    // A pass that had nothing to catch up with leaves the state of the index as it was.
    if (batch.entries.isEmpty() && !batch.everything && !batch.reembed)
        return;
    // Makes persist() compute a new mark even if this context saw no insertion or removal.
    m_countsChanged = true;
    // One write of the defaults, which the window waits for as a pass ends.
    persist({{QStringLiteral("format"), format}, {QStringLiteral("embedding"), embedding}});
}

void SearchChanges::saved()
{
    if (m_persisted && !m_countsChanged)
        return;
    persist({});
}

void SearchChanges::persist(const QVariantMap& indexState)
{
    UserDefaults& defaults = UserDefaults::standard();
    QVariantMap state = defaults.value(kDefaultsKey).toMap();
    // Replaces only the keys it is given: saved() passes none, so the format and embedding of the
    // last finished pass remain.
    state.insert(indexState);
    if (m_countsChanged) {
        QString mark;
        try {
            mark = journalMark();
        } catch (const store::StoreError&) {
            // Unknown: the next run checks the whole journal.
        }
        // A mark left empty by the failure above can't equal one from journalMark(), which has
        // three spaces.
        state.insert(QStringLiteral("journal"), mark);
        m_countsChanged = false;
    }
    // What passes took stays pending in the defaults until they succeed.
    QSet<QUuid> pending = m_entries;
    bool everything = m_everything;
    for (const Batch& batch : std::as_const(m_taken)) {
        // With B pending and A taken by a running pass, both are written, so a run that ends
        // before the pass does leaves A for the next one.
        pending.unite(batch.entries);
        everything = everything || batch.everything;
    }
    QStringList ids;
    for (const QUuid& id : std::as_const(pending))
        ids.append(id.toString(QUuid::WithoutBraces));
    // A set has no fixed order; sorting makes the same ids give the same stored list.
    ids.sort();
    state.insert(QStringLiteral("pending"), ids);
    state.insert(QStringLiteral("everything"), everything);
    defaults.setValue(kDefaultsKey, state);
    m_persisted = true;
}
