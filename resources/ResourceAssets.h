#pragma once

#include <QColor>
#include <QString>

// A named colour asset: resources/colors/<name>.color holds one line "#RRGGBB" or "#AARRGGBB".
// Returns an invalid QColor when the asset is missing or unreadable.
QColor colorAsset(const QString& name);

// Resource path of a shipped file, e.g. resourcePath("prompts/ask_system.md") -> ":/prompts/ask_system.md".
QString resourcePath(const QString& relative);
