/*
 * Turns symbol names into icons of the desktop's theme and into pixmaps of a single colour. A name
 * is looked up in a fixed table of candidate theme names, the first one the theme has is used, and
 * pixmap() then renders, tints and caches it. Where nothing matches, the icon or pixmap is null,
 * so callers test for that before drawing.
 */
#include "app/SymbolIcons.h"

#include <QHash>
#include <QPainter>

namespace {

struct Mapping {
    const char* symbol;
    QStringList themeNames;
};

// Newer themes carry closer matches; older ones fall through to the next name.
const QList<Mapping>& table()
{
    static const QList<Mapping> mappings = {
        {"house", {"go-home-symbolic", "user-home-symbolic"}},
        {"book.closed", {"accessories-dictionary-symbolic", "x-office-address-book-symbolic"}},
        {"checkmark.square", {"checkbox-checked-symbolic", "object-select-symbolic"}},
        {"lightbulb", {"lightbulb-symbolic", "display-brightness-symbolic"}},
        {"chart.bar.xaxis",
         {"view-statistics-symbolic", "org.gnome.Usage-symbolic", "x-office-spreadsheet-symbolic"}},
        {"mic.fill", {"audio-input-microphone-symbolic"}},
        {"gearshape", {"emblem-system-symbolic", "preferences-system-symbolic"}},
        {"magnifyingglass", {"system-search-symbolic", "edit-find-symbolic"}},
    };
    return mappings;
}

} // namespace

namespace SymbolIcons {

// The static initialiser runs once per process, so a theme set after the first call is left alone.
// Adwaita is chosen only when there is no theme or just hicolor, the bare fallback theme.
void ensureIconTheme()
{
    static const bool done = [] {
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(done);
}

// An exact, case-sensitive match; an unknown symbol gives an empty list, which icon() turns into a
// null icon.
QStringList themeNames(const QString& symbol)
{
    for (const Mapping& mapping : table()) {
        if (symbol == QLatin1String(mapping.symbol))
            return mapping.themeNames;
    }
    return {};
}

QIcon icon(const QString& symbol)
{
    ensureIconTheme();
    for (const QString& name : themeNames(symbol)) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    // Holds everything that changes the pixels. The colour is written with its alpha, and the
    // ratio keeps a pixmap made for one screen from being reused on a denser one.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(symbol)
                            .arg(size)
                            .arg(color.name(QColor::HexArgb))
                            .arg(devicePixelRatio);
    static QHash<QString, QPixmap> cache;
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    const QIcon themed = icon(symbol);
    QPixmap tinted;
    if (!themed.isNull()) {
        // Physical pixels: size 12 at a ratio of 1.5 gives 18.
        const int pixels = qRound(size * devicePixelRatio);
        QImage image = themed.pixmap(QSize(pixels, pixels))
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The icon engine may return another size than the one asked for.
        if (image.size() != QSize(pixels, pixels))
            image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&image);
        // SourceIn keeps the icon's alpha and replaces its colour, so the icon serves as a mask
        // for the fill.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
        painter.end();
        tinted = QPixmap::fromImage(image);
        // Makes the 18 pixels of the example draw as 12 logical ones again.
        tinted.setDevicePixelRatio(devicePixelRatio);
    }
    // A null result is stored too, so a missing icon isn't searched for again at each repaint.
    cache.insert(key, tinted);
    return tinted;
}

} // namespace SymbolIcons
