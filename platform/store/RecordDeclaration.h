#pragma once

#include "platform/store/Record.h"

#include <type_traits>
#include <utility>

// Declaring a typed record class: one line per property gives its accessors, its entry in the
// class's schema description (in declaration order) and its slot in the backing data.
//
//   class TodoItem : public store::Record {
//       QUORVEL_RECORD(TodoItem)
//   public:
//       QUORVEL_ATTRIBUTE(QUuid, id, setId)
//       QUORVEL_ATTRIBUTE(QString, title, setTitle)
//       QUORVEL_ATTRIBUTE(std::optional<QDateTime>, completedAt, setCompletedAt)
//       QUORVEL_ATTRIBUTE(bool, isConfirmed, setIsConfirmed, store::Default(true))
//       QUORVEL_TO_ONE(Entity, project, setProject)
//   };
//   class Entity : public store::Record {
//       QUORVEL_RECORD(Entity)
//   public:
//       QUORVEL_TO_MANY(TodoItem, todos, setTodos, store::DeleteRule::Nullify, project)
//       QUORVEL_TO_MANY(Tag, tagsStore, setTagsStore, store::DeleteRule::Cascade, entry,
//       store::StoredName("tags"))
//   };
//
// Attribute types: QUuid, QDateTime, QString, qint64, double, float, bool, QByteArray, QStringList,
// QList<QUuid>, a value type (JsonValueType) or a QList of one, and std::optional of any of these.
// The entity name is the class name, and relationship targets name classes the same way. The record
// class lists its properties in this exact order in the schema; reordering lines reorders it.
namespace store {

struct Default {
    QVariant value;
    template <typename T> explicit Default(const T& v)
    {
        if constexpr (std::is_same_v<T, int>)
            value = qint64(v);
        else if constexpr (std::is_convertible_v<T, const char*>)
            value = QString::fromUtf8(v);
        else
            value = QVariant::fromValue(v);
    }
};

struct StoredName {
    QString name;
    explicit StoredName(const char* text) : name(QString::fromUtf8(text)) {}
};

struct UniqueAttribute {};
inline constexpr UniqueAttribute Unique{};

class EntityBuilder {
public:
    explicit EntityBuilder(EntityDescription& entity) : m_entity(entity) {}

    template <typename T, typename... Options> void attribute(const char* name, Options&&... options)
    {
        static_assert(!std::is_same_v<T, int>, "integer attributes are qint64");
        auto p = PropertyDescription::attribute(QString::fromUtf8(name), ValueTraits<T>::type,
                                                IsOptional<T>::value);
        if (p.type == AttributeType::Uuid && !p.optional)
            p.defaultValue = QUuid::createUuid(); // the schema's default: generated once, with the list
        (apply(p, std::forward<Options>(options)), ...);
        m_entity.properties.append(std::move(p));
    }

    void toOne(const char* name, const char* target)
    {
        m_entity.properties.append(
            PropertyDescription::toOne(QString::fromUtf8(name), QString::fromUtf8(target)));
    }

    template <typename... Options>
    void toMany(const char* name, const char* target, DeleteRule rule, const char* inverse,
                Options&&... options)
    {
        auto p = PropertyDescription::toMany(QString::fromUtf8(name), QString::fromUtf8(target), rule,
                                             QString::fromUtf8(inverse));
        (apply(p, std::forward<Options>(options)), ...);
        m_entity.properties.append(std::move(p));
    }

private:
    static void apply(PropertyDescription& p, const Default& option) { p.defaultValue = option.value; }
    static void apply(PropertyDescription& p, const StoredName& option) { p.storedName = option.name; }
    static void apply(PropertyDescription& p, UniqueAttribute) { p.unique = true; }

    EntityDescription& m_entity;
};

namespace detail {

template <int N> struct Rank : Rank<N - 1> {
};
template <> struct Rank<0> {
};
inline constexpr int kMaxProperties = 64;

template <typename Class, int... I> void describeAll(EntityBuilder& builder, std::integer_sequence<int, I...>)
{
    (Class::quorvelDescribe(std::integral_constant<int, I>{}, builder), ...);
}

template <typename Class> EntityPointer buildEntity(const char* name)
{
    auto entity = std::make_shared<EntityDescription>();
    entity->name = QString::fromUtf8(name);
    EntityBuilder builder(*entity);
    constexpr int count = decltype(Class::quorvelCounter(Rank<kMaxProperties>{}))::value;
    describeAll<Class>(builder, std::make_integer_sequence<int, count>{});
    entity->factory = [] { return static_cast<Record*>(new Class(Record::materializing)); };
    return entity;
}

// Relationship accessors are templates so that the target class may be declared after this one.
template <typename Target, typename Dummy> struct DeferredType {
    using type = Target;
};
template <typename Target, typename Dummy> using Deferred = typename DeferredType<Target, Dummy>::type;

template <typename Target> QList<Target*> castList(const QList<Record*>& records)
{
    QList<Target*> typed;
    typed.reserve(records.size());
    for (Record* record : records)
        typed.append(static_cast<Target*>(record));
    return typed;
}

template <typename Target> QList<Record*> uncastList(const QList<Target*>& records)
{
    return QList<Record*>(records.begin(), records.end());
}

} // namespace detail
} // namespace store

// Opens a record class body: entity name, constructors, and the property counter. The class's schema
// description is entityDescription(); the tag constructor is the store's, for materialising.
#define QUORVEL_RECORD(Class)                                                                                \
public:                                                                                                      \
    Class() : ::store::Record(Class::entityDescription()) {}                                                 \
    explicit Class(::store::Record::MaterializeTag tag)                                                      \
        : ::store::Record(Class::entityDescription().get(), tag)                                             \
    {                                                                                                        \
    }                                                                                                        \
    static const ::store::EntityPointer& entityDescription()                                                 \
    {                                                                                                        \
        static const ::store::EntityPointer description = ::store::detail::buildEntity<Class>(#Class);       \
        return description;                                                                                  \
    }                                                                                                        \
    static std::integral_constant<int, 0> quorvelCounter(::store::detail::Rank<0>);

#define QUORVEL_DETAIL_NEXT_INDEX                                                                            \
    decltype(quorvelCounter(::store::detail::Rank<::store::detail::kMaxProperties>{}))::value

#define QUORVEL_DETAIL_PROPERTY(name)                                                                        \
    static constexpr int name##Index = QUORVEL_DETAIL_NEXT_INDEX;                                            \
    static std::integral_constant<int, name##Index + 1> quorvelCounter(                                      \
        ::store::detail::Rank<name##Index + 1>);

// An attribute: Type name() const; void setter(const Type&). Options: store::Default(v),
// store::StoredName("old"), store::Unique.
#define QUORVEL_ATTRIBUTE(Type, name, setter, ...)                                                           \
    QUORVEL_DETAIL_PROPERTY(name)                                                                            \
    Type name() const                                                                                        \
    {                                                                                                        \
        return this->template attributeValue<Type>(name##Index);                                             \
    }                                                                                                        \
    void setter(const Type& value)                                                                           \
    {                                                                                                        \
        this->template setAttributeValue<Type>(name##Index, value);                                          \
    }                                                                                                        \
    static void quorvelDescribe(std::integral_constant<int, name##Index>, ::store::EntityBuilder& builder)   \
    {                                                                                                        \
        builder.attribute<Type>(#name __VA_OPT__(, ) __VA_ARGS__);                                           \
    }

// An optional reference to one record of Target: Target* name() const (nullptr for none);
// void setter(Target*). Setting it updates the list that names it as inverse.
#define QUORVEL_TO_ONE(Target, name, setter)                                                                 \
    QUORVEL_DETAIL_PROPERTY(name)                                                                            \
    template <typename T = void>::store::detail::Deferred<Target, T>* name() const                           \
    {                                                                                                        \
        return static_cast<::store::detail::Deferred<Target, T>*>(this->toOneAt(name##Index));               \
    }                                                                                                        \
    template <typename T = void> void setter(::store::detail::Deferred<Target, T>* value)                    \
    {                                                                                                        \
        this->setToOneAt(name##Index, value);                                                                \
    }                                                                                                        \
    static void quorvelDescribe(std::integral_constant<int, name##Index>, ::store::EntityBuilder& builder)   \
    {                                                                                                        \
        builder.toOne(#name, #Target);                                                                       \
    }

// A list of Target records, derived from Target's to-one `inverse`: QList<Target*> name() const
// (in insertion order); void setter(const QList<Target*>&). Options: store::StoredName("old").
#define QUORVEL_TO_MANY(Target, name, setter, rule, inverse, ...)                                            \
    QUORVEL_DETAIL_PROPERTY(name)                                                                            \
    template <typename T = void> QList<::store::detail::Deferred<Target, T>*> name() const                   \
    {                                                                                                        \
        return ::store::detail::castList<::store::detail::Deferred<Target, T>>(this->toManyAt(name##Index)); \
    }                                                                                                        \
    template <typename T = void> void setter(const QList<::store::detail::Deferred<Target, T>*>& records)    \
    {                                                                                                        \
        this->setToManyAt(name##Index, ::store::detail::uncastList(records));                                \
    }                                                                                                        \
    static void quorvelDescribe(std::integral_constant<int, name##Index>, ::store::EntityBuilder& builder)   \
    {                                                                                                        \
        builder.toMany(#name, #Target, rule, #inverse __VA_OPT__(, ) __VA_ARGS__);                           \
    }
