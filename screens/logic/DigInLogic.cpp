/*
 * Pairs questions with answers by index to form the entry's extra block; canAdd runs the same
 * pairing, so the button and the block agree.
 */
#include "screens/logic/DigInLogic.h"

namespace DigInLogic {

std::optional<QString> digInBlock(const QStringList& questions, const QStringList& answers)
{
    QStringList pairs;
    // The shorter list sets the limit; three questions with two answers give at most two pairs.
    const qsizetype count = qMin(questions.size(), answers.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString answer = answers[i].trimmed();
        if (!answer.isEmpty())
            pairs << questions[i] + QLatin1Char('\n') + answer;
    }
    if (pairs.isEmpty())
        return std::nullopt;
    return QStringLiteral("\n\nDig in\n") + pairs.join(QStringLiteral("\n\n"));
}

bool canAdd(const QStringList& questions, const QStringList& answers, bool saved)
{
    return !saved && digInBlock(questions, answers).has_value();
}

QString questionLabel(int index, const QString& question)
{
    // Index 0 gives "01", 99 gives "100".
    return QString::asprintf("%02d", index + 1) + QStringLiteral("  ") + question;
}

} // namespace DigInLogic
