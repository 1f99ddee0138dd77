#include "features/TaskOwner.h"

#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "model/TodoItem.h"

#include <QStringList>

namespace {

const QStringList assistantWords{
    QStringLiteral("write"),    QStringLiteral("draft"),  QStringLiteral("compare"),
    QStringLiteral("research"), QStringLiteral("plan"),   QStringLiteral("summar"),
    QStringLiteral("outline"),  QStringLiteral("design"), QStringLiteral("find"),
    QStringLiteral("list"),     QStringLiteral("menu"),   QStringLiteral("case study"),
    QStringLiteral("notes"),    QStringLiteral("brief"),  QStringLiteral("analyse"),
    QStringLiteral("analyze"),  QStringLiteral("copy"),   QStringLiteral("script"),
};

const QStringList assistWords{
    QStringLiteral("send"),     QStringLiteral("reply"),    QStringLiteral("email"),
    QStringLiteral("message"),  QStringLiteral("text "),    QStringLiteral("invoice"),
    QStringLiteral("update"),   QStringLiteral("prepare"),  QStringLiteral("review"),
    QStringLiteral("organise"), QStringLiteral("organize"),
};

bool containsAny(const QString& text, const QStringList& words)
{
    for (const QString& word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

} // namespace

TaskOwner TaskOwner::fromKeywords(const QString& title)
{
    const QString lowered = title.toLower();
    if (containsAny(lowered, assistantWords))
        return claude;
    if (containsAny(lowered, assistWords))
        return assist;
    return you;
}

TaskOwner TaskOwner::of(const TodoItem& todo)
{
    return of(todo.id(), todo.title());
}

TaskOwner TaskOwner::of(const QUuid& id, const QString& title)
{
    const MacAICache::Owners& owners = MacAICache::shared().owners();
    const auto verdict = owners.constFind(MacAI::todoKey(id));
    if (verdict != owners.cend()) {
        if (const std::optional<TaskOwner> owner = fromRawValue(*verdict))
            return *owner;
    }
    return fromKeywords(title);
}
