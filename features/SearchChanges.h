#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

namespace store {
class Context;
class Record;
} // namespace store

// What the search index has to catch up with, learnt from the context's change signals: the ids of
// the entries whose text, title, day, sessions or notes changed (a session's or note's own text, id
// or entry included), or everything, when an entry's id changed and its old chunks can only be found
// by a whole pass. The ids reach the user defaults at every save, so that a question asked in a later
// run still finds what this run wrote. One per context, owned by it. Main thread only.
class SearchChanges : public QObject {
    Q_OBJECT
public:
    // The changes of the context, watched from the first call on, which starts with what an earlier
    // run left unindexed.
    static SearchChanges& of(store::Context& context);

    const QSet<QUuid>& entries() const { return m_entries; }
    bool everything() const { return m_everything; }
    bool isEmpty() const { return m_entries.isEmpty() && !m_everything; }

    // Whether this context has checked the stored index against the journal yet.
    bool checked() const { return m_checked; }
    void setChecked() { m_checked = true; }

    // The index caught up with everything seen so far (its save succeeded) in the given format, its
    // vectors made by the embedding of the given version.
    void caughtUp(int format, const QString& embedding);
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

    bool m_checked = false;
    bool m_everything = false;
    bool m_persisted = true; // nothing new since the defaults were written
    bool m_countsChanged = false;
    store::Context& m_context;
    QSet<QUuid> m_entries;
};
