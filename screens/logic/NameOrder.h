#pragma once

#include <QList>

class Entity;

// People and projects in the order a person reads a list of names: by name, ignoring letter case
// ("anchor" before "Zed", where the store's own order puts "Zed" first), and names that compare
// equal in the order the store keeps their records (by key), so the order is the same at every run.
namespace NameOrder {

QList<Entity*> sorted(QList<Entity*> entities);

} // namespace NameOrder
