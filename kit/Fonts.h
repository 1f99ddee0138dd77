#pragma once

#include <QFont>
#include <QString>
#include <functional>

// Sizes are logical pixels and may be fractional (10.5).
//
// The interface font: "JetBrains Mono" at `size` logical pixels and the installed weight nearest to
// `weight` (100-900). Without the family: the system monospaced font at regular weight, whatever weight
// was asked for.
QFont monoFont(qreal size, int weight = 400);

// The display faces "Rajdhani-Bold" and "Rajdhani-SemiBold" at `size` logical pixels. Without the
// family: the system font at bold or semibold weight.
QFont displayFont(const QString& name, qreal size);

// The size in logical pixels that `font` was made with, fractions included (Qt draws fonts at whole
// pixel sizes: SizedText draws a fractional one at its size).
qreal logicalFontSize(const QFont& font);

// `font` with `tracking` logical pixels of extra space between characters.
QFont withTracking(QFont font, qreal tracking);

// Registers the fonts shipped under resources/fonts/ with the font database. Runs once; monoFont and
// displayFont call it themselves.
void registerShippedFonts();

// Whether a font family can be had. Tests replace it to see the fallbacks; nullptr restores the real check.
using FontFamilyCheck = std::function<bool(const QString& family)>;
void setFontFamilyCheck(FontFamilyCheck check);
