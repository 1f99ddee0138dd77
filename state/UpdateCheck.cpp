#include "state/UpdateCheck.h"

#include "assistant/ServiceUrls.h"
#include "platform/http/ProcessTransport.h"

#include <BuildInfo.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <charconv>
#include <cmath>

namespace {

std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number))
        return std::nullopt;
    // Integers beyond 64 bits arrive as doubles, which toInteger() refuses with the default.
    const qint64 integer = value.toInteger(0);
    if (integer == 0 && number != 0)
        return std::nullopt;
    return integer;
}

// The download address is opened in the browser as it stands, so only a secure web address will do.
std::optional<QUrl> downloadUrlOf(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// The version lands on a button as it stands: control and format characters (line breaks, NUL,
// direction overrides that reorder the text around them) are dropped and a long one is cut.
QString shownVersion(const QString& text)
{
    constexpr qsizetype kMaxCharacters = 32;
    QList<uint> kept;
    for (const uint c : text.toUcs4()) {
        switch (QChar::category(char32_t(c))) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            break;
        default:
            kept.append(c);
        }
    }
    const bool cut = kept.size() > kMaxCharacters;
    if (cut)
        kept.resize(kMaxCharacters - 1);
    QString shown = QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
    return cut ? shown.trimmed() + QChar(0x2026) : shown.trimmed();
}

std::optional<UpdateCheck::Latest> decode(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const std::optional<qint64> build = integerOf(object.value(QLatin1String("build")));
    const std::optional<QUrl> url = downloadUrlOf(object.value(QLatin1String("url")));
    if (!version.isString() || !build || !url)
        return std::nullopt;
    return UpdateCheck::Latest{shownVersion(version.toString()), *build, *url};
}

std::optional<QUrl> manifestUrl()
{
    const QUrl base = ServiceUrls::updateUrl();
    if (!base.isValid() || base.isRelative() || base.host().isEmpty())
        return std::nullopt;
    const QUrl url = ServiceUrls::endpoint(base, QStringLiteral("/latest.json"));
    return url.isValid() ? std::optional(url) : std::nullopt;
}

} // namespace

UpdateCheck::Result UpdateCheck::latest(std::stop_token stop)
{
    // Once a day at most: a child makes the request, so the TLS libraries are not kept resident.
    return latest(*ProcessTransport::shared(), runningBuild(), stop);
}

UpdateCheck::Result UpdateCheck::latest(const HttpTransport& transport, qint64 runningBuild,
                                        std::stop_token stop, std::chrono::milliseconds timeout)
{
    if (stop.stop_requested())
        return {std::nullopt, true};
    const std::optional<QUrl> url = manifestUrl();
    if (!url)
        return {};

    HttpRequest request;
    request.url = *url;
    request.headers.set("User-Agent", kUserAgent);
    request.timeout = timeout;
    request.totalTimeout = timeout;
    request.maxBodySize = kMaxManifestSize;

    HttpResponse response;
    try {
        response = transport.data(request, stop);
    } catch (const TransportError& error) {
        return {std::nullopt, error.isCancellation()};
    } catch (const std::exception&) {
        return {};
    }
    if (response.status != 200)
        return {};
    std::optional<Latest> manifest = decode(response.body);
    if (!manifest || manifest->build <= runningBuild)
        return {};
    return {std::move(manifest), false};
}

qint64 UpdateCheck::buildNumber(QStringView text)
{
    // One sign at most, then digits only: from_chars alone would take "-" after a "+" we drop.
    const bool negative = text.startsWith(u'-');
    const QStringView digits = text.startsWith(u'+') || negative ? text.mid(1) : text;
    if (digits.isEmpty())
        return 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    const QByteArray ascii = (negative ? QStringView(text) : digits).toLatin1();
    qint64 value = 0;
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (error != std::errc() || end != ascii.constData() + ascii.size())
        return 0;
    return value;
}

qint64 UpdateCheck::runningBuild()
{
    return buildNumber(QString::fromUtf8(BuildInfo::build));
}
