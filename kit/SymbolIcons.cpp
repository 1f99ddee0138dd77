#include "kit/SymbolIcons.h"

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
         {"view-statistics-symbolic", "network-cellular-signal-excellent-symbolic",
          "x-office-spreadsheet-symbolic"}},
        {"mic.fill", {"audio-input-microphone-symbolic"}},
        {"gearshape", {"emblem-system-symbolic", "preferences-system-symbolic"}},
        {"magnifyingglass", {"system-search-symbolic", "edit-find-symbolic"}},
    };
    return mappings;
}

} // namespace

namespace SymbolIcons {

void ensureIconTheme()
{
    static const bool done = [] {
        // Platforms without a desktop theme (offscreen, minimal) look for icons nowhere on disk.
        QStringList paths = QIcon::themeSearchPaths();
        QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
        if (dataDirs.isEmpty())
            dataDirs = QStringLiteral("/usr/local/share:/usr/share");
        for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
            const QString icons = dir + QStringLiteral("/icons");
            if (!paths.contains(icons))
                paths << icons;
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        if (QIcon::fallbackThemeName().isEmpty())
            QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
        return true;
    }();
    Q_UNUSED(done);
}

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
        const int pixels = qRound(size * devicePixelRatio);
        QImage image = themed.pixmap(QSize(pixels, pixels))
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.size() != QSize(pixels, pixels))
            image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
        painter.end();
        tinted = QPixmap::fromImage(image);
        tinted.setDevicePixelRatio(devicePixelRatio);
    }
    cache.insert(key, tinted);
    return tinted;
}

} // namespace SymbolIcons
