/*
 * Turns symbol names into tinted pixmaps. A name is looked up in a fixed table of candidate theme
 * icons, the first candidate the theme has is rendered, and its alpha serves as a stencil for the
 * requested colour. Finished pixmaps are kept in a process-wide cache. The icon theme is set up on
 * the first icon lookup, so callers need not do it beforehand.
 */
#include "kit/SymbolIcons.h"

#include <QHash>
#include <QPainter>

namespace {

// One symbol and its candidate icon names in order of preference. The symbol pointer is not owned;
// the table fills it with string literals, which live as long as the program.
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
        {"stop.fill", {"media-playback-stop-symbolic", "process-stop-symbolic"}},
        {"checkmark.circle", {"emblem-ok-symbolic", "object-select-symbolic"}},
        {"gearshape", {"emblem-system-symbolic", "preferences-system-symbolic"}},
        {"magnifyingglass", {"system-search-symbolic", "edit-find-symbolic"}},
        {"sparkles", {"star-new-symbolic", "starred-symbolic"}},
        {"arrow.up.right", {"send-to-symbolic", "mail-send-symbolic"}},
        {"arrow.down.to.line", {"go-bottom-symbolic", "document-save-symbolic"}},
        {"doc.on.doc", {"edit-copy-symbolic"}},
        {"viewfinder", {"zoom-fit-best-symbolic", "view-fullscreen-symbolic"}},
        {"plus", {"list-add-symbolic"}},
        {"square", {"checkbox-symbolic"}},
        {"checkmark.square.fill", {"checkbox-checked-symbolic", "object-select-symbolic"}},
        {"iphone.and.arrow.forward", {"phone-apple-iphone-symbolic", "phone-symbolic"}},
    };
    return mappings;
}

// Some themes draw a symbol faint by design (an empty checkbox at a third of full strength). The
// caller's colour decides how strongly a symbol shows, so the strongest pixel is made opaque and the
// others scaled with it, which keeps the edges smooth.
void strengthen(QImage& image)
{
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            strongest = qMax(strongest, qAlpha(line[x]));
    }
    // A fully transparent image would mean dividing by zero below, and one that already reaches
    // 255 has nothing to gain.
    if (strongest == 0 || strongest == 255)
        return;
    // With a strongest alpha of 85, a pixel at 85 becomes 255 and one at 40 becomes 120. Only
    // alpha changes, which is right for unpremultiplied pixels; premultiplied ones would need
    // their colour channels scaled too.
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] =
                qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]) * 255 / strongest);
    }
}

} // namespace

namespace SymbolIcons {

void ensureIconTheme()
{
    // The initialiser of a static local runs once, so later calls cost nothing and do not override
    // a theme set afterwards.
    static const bool done = [] {
        // Platforms without a desktop theme (offscreen, minimal) look for icons nowhere on disk.
        QStringList paths = QIcon::themeSearchPaths();
        QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
        if (dataDirs.isEmpty())
            dataDirs = QStringLiteral("/usr/local/share:/usr/share");
        // Paths already known keep their place and come first; only new ones are appended. The
        // default list adds /usr/local/share/icons and then /usr/share/icons.
        for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
            const QString icons = dir + QStringLiteral("/icons");
            if (!paths.contains(icons))
                paths << icons;
        }
        QIcon::setThemeSearchPaths(paths);
        // hicolor is the base theme that others fall back to, so having it as the current theme
        // counts here as having none.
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
    // The match is exact and case-sensitive, and the first matching row wins.
    for (const Mapping& mapping : table()) {
        if (symbol == QLatin1String(mapping.symbol))
            return mapping.themeNames;
    }
    return {};
}

QIcon icon(const QString& symbol)
{
    // This must come before hasThemeIcon(), which answers for the current theme and search paths.
    ensureIconTheme();
    for (const QString& name : themeNames(symbol)) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    // The key holds every argument that affects the pixels. The colour is written with its alpha,
    // so two opacities of one colour get separate entries.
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
        // The size is in device pixels: 16 at a ratio of 1.5 asks for 24. The format is
        // unpremultiplied because strengthen() relies on it.
        QImage image = themed.pixmap(QSize(pixels, pixels)).toImage().convertToFormat(QImage::Format_ARGB32);
        // The icon may come back at another size. Scaling keeps its proportions, so a 20 by 10
        // image asked for at 40 becomes 40 by 20, not a square.
        if (image.size() != QSize(pixels, pixels))
            image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        strengthen(image);
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // SourceIn replaces the icon's own colour and multiplies the fill's alpha by the icon's,
        // so a half-transparent colour gives a half-transparent symbol.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
        painter.end();
        tinted = QPixmap::fromImage(image);
        tinted.setDevicePixelRatio(devicePixelRatio);
    }
    // A null pixmap is stored too, so a symbol without an icon is searched for only once per key.
    cache.insert(key, tinted);
    return tinted;
}

} // namespace SymbolIcons
