#pragma once

#include "screens/logic/CoreStats.h"

#include <QList>
#include <QLocale>
#include <QString>

// What the life core shows of the home statistics, worked out once when they change: the core
// repaints at the display's rate and must not format anything while it does.
struct LifeCoreTexts {
    enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };
    struct Tile {
        Corner corner;
        QString value; // a plain integer, or "done/total"; never grouped
        QString label;
        bool amber = false; // else cyan
        friend bool operator==(const Tile&, const Tile&) = default;
    };

    // "+N today"; empty (no line) while nothing was done today.
    QString increment;
    // Completions of all time, grouped as the locale groups them ("12,480"); empty until counted.
    QString lifetime;
    // "Since 3 Mar · day N"; empty (no line) without entries.
    QString since;
    // Top left, top right, bottom left, bottom right.
    QList<Tile> tiles;
};

LifeCoreTexts lifeCoreTexts(const CoreStats& stats, const QLocale& locale = QLocale());

// The caption under the lifetime figure.
inline QString lifetimeCaption()
{
    return QStringLiteral("Tasks completed · all time");
}
