/*
 * Forms the brief panel's texts, writes a brief to disk as Markdown and builds a chat link that
 * carries its prompt. The functions keep no state between calls. writeExport takes its bytes from
 * exportContents, while the suggested name and path are formed separately and reach it only
 * through the caller.
 */
#include "screens/logic/BriefLogic.h"

#include "features/TaskBrief.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace BriefLogic {

QString subtitle(TaskOwner owner, bool builtByAssistant)
{
    QString text = QStringLiteral("// ") + owner.rawValue().toLower();
    if (builtByAssistant)
        text += QStringLiteral(" \u00B7 built by claude");
    return text;
}

QString stepLine(const QString& prefix, const QStringList& steps)
{
    return prefix + steps.join(QStringLiteral(" \u00B7 "));
}

QString buildLabel(bool building, bool isAI)
{
    if (building)
        return QStringLiteral("Building\u2026");
    return isAI ? QStringLiteral("Rebuild") : QStringLiteral("Build with Claude");
}

QString exportSuggestedPath(const QString& fileName)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty path needs its own test: QDir reads it as the current directory, which would pass
    // exists().
    const QString folder = !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
    return QDir(folder).filePath(fileName);
}

QString exportFileName(const QString& title)
{
    QString name = title;
    // A slash left in the title would be read as a folder separator once the name is joined to a
    // path: "Q1/Q2" becomes "Q1-Q2.md".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name + QStringLiteral(".md");
}

QByteArray exportContents(const TaskBrief& brief)
{
    return (QStringLiteral("# ") + brief.title + QStringLiteral("\n\n") + brief.prompt).toUtf8();
}

bool writeExport(const QString& path, const TaskBrief& brief)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray contents = exportContents(brief);
    // A short write counts as a failure too. Until commit() the data sits in a temporary file, so
    // cancelling leaves the target as it was.
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QUrl> webChatLink(const QUrl& chat, const QString& prompt)
{
    if (!chat.isValid() || chat.scheme() != QLatin1String("https") || chat.host().isEmpty())
        return std::nullopt;
    // Scheme, host and path are kept from the chat address; a query it already had is replaced.
    QUrl link = chat;
    // Query-item encoding leaves "+", which form decoding reads as a space: encode every reserved
    // character so the chat receives the prompt exactly as written.
    link.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(prompt)),
                  QUrl::StrictMode);
    if (!link.isValid())
        return std::nullopt;
    return link;
}

} // namespace BriefLogic
