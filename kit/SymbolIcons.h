#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The interface names its icons by symbol name ("house", "mic.fill", "gearshape", …). This is the one
// table that turns those names into freedesktop theme icons; the icons are symbolic (one colour), so
// they are drawn tinted in the colour of the text beside them.
namespace SymbolIcons {

// Sets the icon theme once: the platform's when it names one, else Adwaita.
void ensureIconTheme();

// The theme icon names that stand for `symbol`, best first; empty for a symbol not in the table.
QStringList themeNames(const QString& symbol);

// The first theme icon of themeNames() the theme has; a null icon when none is there.
QIcon icon(const QString& symbol);

// The symbol at `size` logical pixels, every pixel in `color` (alpha kept), for `devicePixelRatio`.
// A null pixmap when the theme has no icon for it.
QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace SymbolIcons
