#pragma once

#include "model/QuorvelSchemaV7.h"
#include "platform/store/Container.h"

#include <QTemporaryDir>
#include <memory>

// A journal store in a folder of its own that can be closed and opened again, as the next start of
// the program would.
class JournalStoreFixture {
public:
    JournalStoreFixture() { reopen(); }

    store::Context& context() { return m_container->mainContext(); }
    QString path() const { return m_dir.filePath(QStringLiteral("Quorvel.store")); }

    store::Context& reopen()
    {
        m_container.reset();
        const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
        m_container = store::Container::open({path(), false}, schema, store::MigrationPlan{{schema}, {}});
        return context();
    }

    // Saves, then reopens: what a fresh container reads back.
    store::Context& saveAndReopen()
    {
        context().save();
        return reopen();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<store::Container> m_container;
};

inline store::Record* recordWithKey(store::Context& context, const QString& entity, qint64 key)
{
    const QList<store::Record*> records = context.fetch(entity);
    for (store::Record* record : records) {
        if (record->persistentIdentifier().key == key)
            return record;
    }
    return nullptr;
}
