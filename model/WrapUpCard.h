#pragma once

#include "platform/core/RawEnum.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// One card of a period's wrap-up, kept in WrapUp.cards. A card made without an id gets a new random one.
struct WrapUpCard {
    enum class Kind {
        Intro,
        Words,
        Time,
        TopProject,
        Todos,
        BestDay,
        Mover,
        Word,
        Gratitude,
        Streak,
        Insight,
        Summary
    };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::Intro;
    QString label{};
    std::optional<double> value{};
    // Decimal places to show value with.
    qint64 decimals = 0;
    QString prefix{};
    QString suffix{};
    std::optional<QString> heroText{};
    QString caption{};
    // A ProjectColor name; read it through namedProjectColor().
    std::optional<QString> colorKey{};

    QJsonObject toJson() const;
    static std::optional<WrapUpCard> fromJson(const QJsonObject& json);

    bool operator==(const WrapUpCard&) const = default;
};

template <> struct RawEnum<WrapUpCard::Kind> {
    using Kind = WrapUpCard::Kind;
    static constexpr RawCases<Kind, 12> cases{{
        {Kind::Intro, "intro"},
        {Kind::Words, "words"},
        {Kind::Time, "time"},
        {Kind::TopProject, "topProject"},
        {Kind::Todos, "todos"},
        {Kind::BestDay, "bestDay"},
        {Kind::Mover, "mover"},
        {Kind::Word, "word"},
        {Kind::Gratitude, "gratitude"},
        {Kind::Streak, "streak"},
        {Kind::Insight, "insight"},
        {Kind::Summary, "summary"},
    }};
};

size_t qHash(const WrapUpCard& value, size_t seed = 0);
