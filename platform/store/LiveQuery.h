#pragma once

#include "platform/store/Context.h"

#include <QObject>
#include <QPointer>

namespace store {

// A fetch that stays current: an entity, an optional predicate and a sort over one context. Any
// insert, delete or property write touching a record of its entity marks it stale; it re-evaluates
// once on the next event-loop turn, however many writes happened, and then emits changed() once.
// Its results (and the record its predicate names) are held: they survive Context::trim().
class LiveQuery : public QObject {
    Q_OBJECT
public:
    LiveQuery(Context& context, QString entity, FetchDescriptor descriptor = {}, QObject* parent = nullptr);
    ~LiveQuery() override;

    const QList<Record*>& records() const { return m_records; }
    // Re-evaluates now (also what the coalesced refresh runs).
    void refresh();

signals:
    void changed();

private:
    void touch(Record* record);
    void evaluate();
    void setRecords(QList<Record*> records);
    void hold(const QList<Record*>& records, int delta);

    QPointer<Context> m_context;
    QString m_entity;
    FetchDescriptor m_descriptor;
    QList<Record*> m_records;
    Record* m_heldPredicate = nullptr;
    bool m_scheduled = false;
};

// The typed face of a live query over a record class.
template <typename T> class Query : public LiveQuery {
public:
    explicit Query(Context& context, FetchDescriptor descriptor = {}, QObject* parent = nullptr)
        : LiveQuery(context, T::entityDescription()->name, std::move(descriptor), parent)
    {
    }
    QList<T*> results() const
    {
        QList<T*> typed;
        typed.reserve(records().size());
        for (Record* record : records())
            typed.append(static_cast<T*>(record));
        return typed;
    }
};

} // namespace store
