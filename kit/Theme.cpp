/*
 * Defines the colour accessors through one macro and derives fainter variants from them. Each
 * accessor holds its own static colour, so a missing asset is warned about once, at first use.
 */
#include "kit/Theme.h"

#include "resources/ResourceAssets.h"

namespace {

QColor loadColor(const char* name)
{
    const QColor color = colorAsset(QString::fromLatin1(name));
    if (!color.isValid()) {
        qWarning("Theme colour asset \"%s\" is missing", name);
        return QColor(255, 0, 255);
    }
    return color;
}

} // namespace

// The name serves as both function name and asset name, so renaming an accessor also changes the
// asset it loads.
#define QUORVEL_THEME_COLOR(name)                                                                            \
    const QColor& Theme::name()                                                                              \
    {                                                                                                        \
        static const QColor color = loadColor(#name);                                                        \
        return color;                                                                                        \
    }

QUORVEL_THEME_COLOR(bg)
QUORVEL_THEME_COLOR(ink)
QUORVEL_THEME_COLOR(ink2)
QUORVEL_THEME_COLOR(ink3)
QUORVEL_THEME_COLOR(onInk)
QUORVEL_THEME_COLOR(accent)
QUORVEL_THEME_COLOR(cyan)
QUORVEL_THEME_COLOR(amber)

#undef QUORVEL_THEME_COLOR

QColor Theme::withOpacity(const QColor& color, qreal opacity)
{
    // Opacity multiplies the existing alpha: 0.5 at opacity 0.35 gives 0.175. The bounds keep an
    // opacity above 1 from exceeding full alpha.
    QColor result = color;
    result.setAlphaF(float(qBound(0.0, color.alphaF() * opacity, 1.0)));
    return result;
}
