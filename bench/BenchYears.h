#pragma once

#include <QList>
#include <QStringList>

// The journal sizes a benchmark measures, from `--years 1,5,20,50` (or `--years=1,5`) among its
// arguments; `fallback` when there is none. A size that is not a positive number is left out.
inline QList<int> yearsArgument(const QStringList& arguments, const QList<int>& fallback)
{
    QString list;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--years") && i + 1 < arguments.size())
            list = arguments[i + 1];
        else if (arguments[i].startsWith(QLatin1String("--years=")))
            list = arguments[i].mid(8);
    }
    QList<int> years;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (ok && value > 0)
            years.append(value);
    }
    return years.isEmpty() ? fallback : years;
}
