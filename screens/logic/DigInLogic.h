#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the dig-in sheet shows and writes, apart from its widgets.
namespace DigInLogic {

// The block appended to the entry: an empty line, "Dig in", then each answered question (as asked)
// with its trimmed answer on the next line, the pairs an empty line apart. Questions and answers
// pair by position; a blank answer leaves its question out. Nothing when no answer is left.
std::optional<QString> digInBlock(const QStringList& questions, const QStringList& answers);

// Whether "Add to entry" can be pressed: not yet saved, and some answer is not blank.
bool canAdd(const QStringList& questions, const QStringList& answers, bool saved);

// The question as numbered on screen: "01", two spaces, the question.
QString questionLabel(int index, const QString& question);

} // namespace DigInLogic
