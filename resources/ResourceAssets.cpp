/*
 * Turns relative names into Qt resource paths and reads small text files there as colours.
 */
#include "resources/ResourceAssets.h"

#include <QFile>

QColor colorAsset(const QString& name)
{
    QFile file(resourcePath(QStringLiteral("colors/") + name + QStringLiteral(".color")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimming drops a final newline, which would otherwise make the colour invalid.
    return QColor::fromString(QString::fromUtf8(file.readAll()).trimmed());
}

QString resourcePath(const QString& relative)
{
    return QStringLiteral(":/") + relative;
}
