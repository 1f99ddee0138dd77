#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

namespace store {
class Context;
class Record;
} // namespace store

// What the search index has to catch up with, learnt from the context's change signals: the ids of
// the entries whose text, title, day, sessions or notes changed (a session's or note's own text, id
// or entry included), or everything, when an entry's id changed and its old chunks can only be found
// by a whole pass. A pass takes what is pending and gives it back when it fails; until it succeeds,
// what it took stays in the user defaults with what is pending, which reach them at every save, so
// that a question asked in a later run still finds what this run wrote. One per context, owned by
// it. Main thread only.
class SearchChanges : public QObject {
    Q_OBJECT
public:
    // The changes of the context, watched from the first call on, which starts with what an earlier
    // run left unindexed.
    static SearchChanges& of(store::Context& context);

    // What is pending and not taken by a pass.
    const QSet<QUuid>& entries() const { return m_entries; }
    bool everything() const { return m_everything; }
    bool isEmpty() const { return m_entries.isEmpty() && !m_everything; }

    // What one pass catches up with.
    struct Batch {
        int id = 0;
        QSet<QUuid> entries;
        bool everything = false;
        bool reembed = false; // every vector is made again
    };
    // Hands what is pending to a pass; what changes from now on is pending for the next one.
    Batch take(bool reembed);
    // Whether a pass that makes every vector again is under way.
    bool reembedding() const;
    // Whether the store had never held a chunk when this context was first watched: every chunk
    // stored since was made in this run, by this run's embedding.
    bool startedEmpty() const { return m_startedEmpty; }
    // The pass that took `batch` failed: what it took is pending again.
    void giveBack(const Batch& batch);

    // Whether this context has checked the stored index against the journal yet.
    bool checked() const { return m_checked; }
    void setChecked() { m_checked = true; }

    // The index caught up with what `batch` held (its save succeeded) in the given format, its vectors
    // made by the embedding of the given version.
    void caughtUp(const Batch& batch, int format, const QString& embedding);
    // Whether the stored vectors were all made by the embedding of this version.
    bool storedEmbeddingIs(const QString& embedding) const;
    // Whether the stored index was written in `format` over the journal as the store holds it now,
    // with nothing written by another program since; the index is then brought up to date from the
    // changes alone. Throws store::StoreError when the store cannot be read.
    bool storedIndexIsCurrent(int format) const;

    // The defaults key of what is pending, and of the state of the index.
    static const QString kDefaultsKey;

private:
    explicit SearchChanges(store::Context& context);

    // The largest keys of the entries, sessions, notes and chunks: another program that added to the
    // journal raised one of them. (Its edits and deletions alone go unseen.)
    QString journalMark() const;
    void mark(const QUuid& entry);
    void recordTouched(store::Record* record, int property);
    void saved();
    // Writes what is pending, the journal's mark when it changed, and `indexState` to the defaults.
    void persist(const QVariantMap& indexState);

    bool m_checked = false;
    bool m_everything = false;
    bool m_persisted = true; // nothing new since the defaults were written
    bool m_countsChanged = false;
    bool m_startedEmpty = false;
    store::Context& m_context;
    QSet<QUuid> m_entries;
    QList<Batch> m_taken;
    int m_lastBatch = 0;
};
