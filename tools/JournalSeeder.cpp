/*
 * Lets SeedWriter fill a context, then saves it, counting the inserted records by class through
 * the context's signal.
 */
#include "tools/JournalSeeder.h"

#include "tools/SeedWriter.h"

int SeedSummary::total() const
{
    int sum = 0;
    for (const int count : counts)
        sum += count;
    return sum;
}

SeedSummary JournalSeeder::seed(store::Context& context, const SeedOptions& options)
{
    SeedSummary summary;
    for (const auto& entity : context.schema().entities)
        summary.counts.insert(entity->name, 0);
    const QMetaObject::Connection counting =
        QObject::connect(&context, &store::Context::recordInserted,
                         [&summary](store::Record* record) { ++summary.counts[record->entity().name]; });
    try {
        SeedWriter(context, options).write();
        context.save();
    } catch (...) {
        // The lambda refers to the local summary, so it must be disconnected before the exception
        // leaves and the summary is gone.
        QObject::disconnect(counting);
        throw;
    }
    QObject::disconnect(counting);
    return summary;
}
