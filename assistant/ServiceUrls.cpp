/*
 * Resolves the service addresses from the environment or the build's settings, and joins endpoint
 * paths to them. Nothing is cached, so a changed variable takes effect at the next call.
 */
#include "assistant/ServiceUrls.h"

#include <BuildInfo.h>
#include <QByteArray>

namespace {

QUrl resolve(const char* variable, const char* builtIn)
{
    // Trimmed before the test, so a variable holding only spaces counts as unset.
    const QByteArray overridden = qgetenv(variable).trimmed();
    return QUrl(QString::fromUtf8(overridden.isEmpty() ? QByteArray(builtIn) : overridden));
}

} // namespace

QUrl ServiceUrls::serverUrl()
{
    return resolve("QUORVEL_SERVER_URL", BuildInfo::serverUrl);
}

QUrl ServiceUrls::assistantUrl()
{
    return resolve("QUORVEL_ASSISTANT_URL", BuildInfo::assistantUrl);
}

QUrl ServiceUrls::updateUrl()
{
    return resolve("QUORVEL_UPDATE_URL", BuildInfo::updateUrl);
}

QUrl ServiceUrls::webChatUrl()
{
    return resolve("QUORVEL_WEBCHAT_URL", BuildInfo::webChatUrl);
}

QUrl ServiceUrls::endpoint(const QUrl& base, const QString& path)
{
    // Slashes are stripped from both sides so that exactly one joins them: "/api/" and "//me" give
    // "/api/me", and a base path of "/" gives "/me". The rest of the base, such as host and port,
    // is kept by the copy.
    QString basePath = base.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    QString tail = path;
    while (tail.startsWith(u'/'))
        tail.remove(0, 1);
    QUrl url = base;
    url.setPath(basePath + u'/' + tail);
    return url;
}
