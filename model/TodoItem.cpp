/*
 * Fills a new to-do through its setters, cutting the day to its local start so that days compare
 * by equality.
 */
#include "model/TodoItem.h"

#include "model/LocalDay.h"

TodoItem::TodoItem(const QUuid& id, const QString& title, TodoSource source, const QDateTime& day,
                   const QDateTime& createdAt, double sortOrder)
    : TodoItem()
{
    setId(id);
    setTitle(title);
    setSourceRaw(toRaw(source));
    setDay(startOfLocalDay(day));
    setCreatedAt(createdAt);
    setCarriedOverCount(0);
    setSortOrder(sortOrder);
}
