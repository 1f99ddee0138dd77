#pragma once

#include "features/TaskOwner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

struct TaskBrief;

// What the brief panel shows and hands over, apart from its widgets.
namespace BriefLogic {

// The header's meta text: "// " and the owner's raw value in lower case ("// claude"), followed by
// " · built by claude" when the shown brief is the assistant's own.
QString subtitle(TaskOwner owner, bool builtByAssistant);

// "Claude: " and the steps joined with " · "; the prefix alone when there are none.
QString stepLine(const QString& prefix, const QStringList& steps);

// The build button's label.
QString buildLabel(bool building, bool isAI);

// The file name the export suggests: the title with every "/" made "-", then ".md".
QString exportFileName(const QString& title);
// Where the export's Save As dialog starts: `fileName` in the person's documents folder, or in the
// home folder when there is none (never the folder the program was started from).
QString exportSuggestedPath(const QString& fileName);
// The exported Markdown, UTF-8: "# ", the title, an empty line, the prompt; nothing added at the end.
QByteArray exportContents(const TaskBrief& brief);
// Writes the export to `path` in one step: either the whole new file is there afterwards or the old
// one (or none) is left untouched. False when it could not be written.
bool writeExport(const QString& path, const TaskBrief& brief);

// The web chat's new conversation prefilled with `prompt`: `chat` with one query item "q" whose
// value, percent-encoded in full ("+" included), decodes to the prompt exactly. Nothing unless
// `chat` is a valid https address with a host.
std::optional<QUrl> webChatLink(const QUrl& chat, const QString& prompt);

} // namespace BriefLogic
