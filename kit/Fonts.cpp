#include "kit/Fonts.h"

#include "resources/ResourceAssets.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <cmath>

namespace {

FontFamilyCheck& familyCheck()
{
    static FontFamilyCheck check;
    return check;
}

bool hasFamily(const QString& family)
{
    registerShippedFonts();
    if (familyCheck())
        return familyCheck()(family);
    // The database resolves family aliases through fontconfig on every call, which made asking the
    // costliest part of building a screen; the installed families do not change while it runs.
    static QHash<QString, bool> known;
    auto it = known.constFind(family);
    if (it == known.constEnd())
        it = known.insert(family, QFontDatabase::hasFamily(family));
    return *it;
}

qreal logicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// Fonts here are sized in logical pixels (the interface's points). Qt takes whole pixel sizes only, so a
// fractional size goes in as the point size that Qt turns back into it; SizedText draws it exactly.
void setLogicalSize(QFont& font, qreal size)
{
    size = qMax<qreal>(1, size);
    if (size == std::round(size))
        font.setPixelSize(int(size));
    else
        font.setPointSizeF(size * 72.0 / logicalDpi());
}

// Qt cannot set a variable font's weight axis, so the family's static weights stand for it.
int nearestInstalledWeight(const QString& family, int weight)
{
    static QHash<QString, QList<int>> weightsByFamily;
    auto it = weightsByFamily.find(family);
    if (it == weightsByFamily.end()) {
        QList<int> weights;
        for (const QString& style : QFontDatabase::styles(family)) {
            if (!QFontDatabase::italic(family, style))
                weights.append(QFontDatabase::weight(family, style));
        }
        it = weightsByFamily.insert(family, weights);
    }
    int best = weight;
    int bestDistance = INT_MAX;
    for (int candidate : *it) {
        const int distance = std::abs(candidate - weight);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

void registerShippedFonts()
{
    static const bool registered = [] {
        // Suffixes are compared here rather than given as name filters: those are wildcard patterns,
        // and compiling them loads the regular-expression engine (half a MiB) for the rest of the run.
        QDirIterator files(resourcePath(QStringLiteral("fonts")), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const bool font = path.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive) ||
                              path.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive) ||
                              path.endsWith(QLatin1String(".woff"), Qt::CaseInsensitive);
            if (font && QFontDatabase::addApplicationFont(path) < 0)
                qWarning("Could not load the shipped font %s", qPrintable(path));
        }
        // The list of installed fonts is read here too, rather than by the first text the window
        // measures on the main thread.
        QFontDatabase::families();
        return true;
    }();
    Q_UNUSED(registered);
}

void setFontFamilyCheck(FontFamilyCheck check)
{
    familyCheck() = std::move(check);
}

QFont monoFont(qreal size, int weight)
{
    static const QString family = QStringLiteral("JetBrains Mono");
    QFont font;
    if (hasFamily(family)) {
        font = QFont(family);
        font.setWeight(QFont::Weight(nearestInstalledWeight(family, qBound(100, weight, 900))));
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setWeight(QFont::Normal);
    }
    font.setStyleHint(QFont::Monospace);
    setLogicalSize(font, size);
    return font;
}

QFont displayFont(const QString& name, qreal size)
{
    // A face name is the family and its style joined by a hyphen, as in "Rajdhani-SemiBold".
    const qsizetype hyphen = name.lastIndexOf(QLatin1Char('-'));
    const QString family = hyphen > 0 ? name.left(hyphen) : name;
    const QString style = hyphen > 0 ? name.mid(hyphen + 1) : QString();
    const QFont::Weight weight =
        style.compare(QLatin1String("SemiBold"), Qt::CaseInsensitive) == 0 ? QFont::DemiBold : QFont::Bold;
    // A static face of one weight registers as a family of its own ("Rajdhani SemiBold", style Regular):
    // asking the base family for that weight would give a synthesised bold instead.
    const QString faceFamily = family + QLatin1Char(' ') + style;
    QFont font;
    if (!style.isEmpty() && hasFamily(faceFamily)) {
        font = QFont(faceFamily);
        font.setWeight(QFont::Normal);
    } else {
        font = hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setWeight(weight);
    }
    setLogicalSize(font, size);
    return font;
}

qreal logicalFontSize(const QFont& font)
{
    return font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF() * logicalDpi() / 72.0;
}

QFont withTracking(QFont font, qreal tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}
