#pragma once

#include "model/IdeaStatus.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace store {
class Context;
}

// What the Ideas space reads from the store to list its ideas: the few fields the choice and the order
// need, from every idea's row, without making a record per idea; the grid then makes the records of
// the cards it shows.
namespace IdeasSpaceReads {

struct Listed {
    // The keys of the ideas IdeasSpace::visibleIdeas() gives over every idea fetched newest touched
    // first (equal times in the store's order), in that order.
    QList<qint64> shown;
    // The key of every idea in the store.
    QSet<qint64> all;
};

// Pending inserts, deletes and changes included. The title, summary and body are read only while
// `search` is not empty. Throws store::StoreError.
Listed listed(store::Context& context, std::optional<IdeaStatus> filter, const QString& search);

} // namespace IdeasSpaceReads
