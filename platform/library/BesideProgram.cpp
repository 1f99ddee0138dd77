/*
 * Prefers an existing file in the program's folder; the fallback path is returned without checking
 * that anything is there.
 */
#include "platform/library/BesideProgram.h"

#include <QCoreApplication>
#include <QFileInfo>

QString besideProgram(const QString& file, const QString& buildFolder)
{
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + file;
        if (QFileInfo::exists(beside))
            return beside;
    }
    return buildFolder + QLatin1Char('/') + file;
}
