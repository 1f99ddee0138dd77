#pragma once

#include "platform/core/RawEnum.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>
#include <optional>

class TodoItem;

// Who can do a to-do: the assistant alone, the assistant with a final step by the person, or only
// the person. The assistant's cached verdict decides when there is one, else keywords in the title.
class TaskOwner {
public:
    enum Value { claude, assist, you };

    constexpr TaskOwner(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "CLAUDE", "ASSIST" or "YOU": what the owner cache stores.
    QString rawValue() const;
    // Exact, case-sensitive match of a raw value; any other text gives nothing.
    static std::optional<TaskOwner> fromRawValue(const QString& raw);
    // The raw value in square brackets: "[CLAUDE]", "[ASSIST]", "[YOU]".
    QString tag() const { return QLatin1Char('[') + rawValue() + QLatin1Char(']'); }

    // Assistant words anywhere in the lower-cased title (also inside words) give claude, then assist
    // words give assist, else you.
    static TaskOwner fromKeywords(const QString& title);
    // The cached verdict when it is a raw value, else fromKeywords(title). Main thread.
    static TaskOwner of(const TodoItem& todo);
    // The same for the to-do of `id` and `title`, for to-dos read without their records.
    static TaskOwner of(const QUuid& id, const QString& title);

private:
    Value m_value;
};

template <> struct RawEnum<TaskOwner::Value> {
    static constexpr RawCases<TaskOwner::Value, 3> cases{{
        {TaskOwner::claude, "CLAUDE"},
        {TaskOwner::assist, "ASSIST"},
        {TaskOwner::you, "YOU"},
    }};
};

inline QString TaskOwner::rawValue() const
{
    return toRaw(m_value);
}

inline std::optional<TaskOwner> TaskOwner::fromRawValue(const QString& raw)
{
    if (const std::optional<Value> value = fromRaw<Value>(raw))
        return TaskOwner(*value);
    return std::nullopt;
}

inline size_t qHash(TaskOwner owner, size_t seed = 0) noexcept
{
    return qHash(owner.rawValue(), seed);
}
