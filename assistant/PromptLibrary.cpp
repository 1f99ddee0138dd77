#include "assistant/PromptLibrary.h"

#include "resources/ResourceAssets.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace PromptLibrary {

namespace {

QString describe(PromptError::Kind kind, const QString& name)
{
    switch (kind) {
    case PromptError::Kind::missing:
        return QStringLiteral("The prompt file ") + name + QStringLiteral(".md is missing.");
    case PromptError::Kind::unreadable:
        return QStringLiteral("The prompt file ") + name +
               QStringLiteral(".md couldn’t be read as UTF-8 text.");
    }
    return {};
}

} // namespace

PromptError::PromptError(Kind kind, const QString& name)
    : DescribedError(describe(kind, name)), m_kind(kind), m_name(name)
{
}

QString defaultFolder()
{
    return resourcePath(QStringLiteral("prompts"));
}

QString load(const QString& name, const QString& folder)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".md");
    if (!QFileInfo::exists(path))
        throw PromptError(PromptError::Kind::missing, name);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PromptError(PromptError::Kind::unreadable, name);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PromptError(PromptError::Kind::unreadable, name);

    // The text exactly as stored: a leading byte-order mark is kept, and bad UTF-8 is an error rather
    // than replacement characters in a prompt. Stateless, so a sequence cut off at the end counts too.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw PromptError(PromptError::Kind::unreadable, name);
    return text;
}

} // namespace PromptLibrary
