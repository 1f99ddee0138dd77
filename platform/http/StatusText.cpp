/*
 * Finds a short text that can stand for an error reply, either from the page the server sent or
 * from its status number alone. isMarkup() looks only at how the body begins, while pageTitle()
 * does the costlier work of searching, stripping tags, reading entities and dropping the status
 * number. reasonPhrase() needs no body and gives some text for any number. The functions keep no
 * state between calls apart from compiled patterns, and an empty title is a normal result that
 * callers must expect.
 */
#include "platform/http/StatusText.h"

#include <QRegularExpression>

namespace {

// A page's title sits in its head; a page larger than this is not read for one.
constexpr qsizetype kTitleSearchBytes = 64 * 1024;

// Goes over the text once from left to right and never rereads what it has written, so "&amp;lt;"
// becomes "&lt;" and not "<".
QString readEntities(const QString& text)
{
    // The digit limits keep toUInt() from overflowing: seven decimal digits reach 9999999 and six
    // hex digits 0xFFFFFF, so the range check below sees the true number.
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]+);"));
    QString read;
    qsizetype from = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        read += QStringView(text).mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QString name = match.captured(1);
        char32_t code = 0;
        if (name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive))
            code = name.mid(2).toUInt(nullptr, 16);
        else if (name.startsWith(QLatin1Char('#')))
            code = name.mid(1).toUInt();
        else if (name == QLatin1String("amp"))
            code = '&';
        else if (name == QLatin1String("lt"))
            code = '<';
        else if (name == QLatin1String("gt"))
            code = '>';
        else if (name == QLatin1String("quot"))
            code = '"';
        else if (name == QLatin1String("apos"))
            code = '\'';
        else if (name == QLatin1String("nbsp"))
            code = ' ';
        // An entity of no known name, or a number that is no character, stays as it was written.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            read += match.captured(0);
        else
            read += QString::fromUcs4(&code, 1);
    }
    read += QStringView(text).mid(from);
    return read;
}

} // namespace

QString StatusText::reasonPhrase(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Unauthorized");
    case 402:
        return QStringLiteral("Payment Required");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("Not Found");
    case 405:
        return QStringLiteral("Method Not Allowed");
    case 408:
        return QStringLiteral("Request Timeout");
    case 409:
        return QStringLiteral("Conflict");
    case 410:
        return QStringLiteral("Gone");
    case 413:
        return QStringLiteral("Content Too Large");
    case 422:
        return QStringLiteral("Unprocessable Content");
    case 429:
        return QStringLiteral("Too Many Requests");
    case 500:
        return QStringLiteral("Internal Server Error");
    case 501:
        return QStringLiteral("Not Implemented");
    case 502:
        return QStringLiteral("Bad Gateway");
    case 503:
        return QStringLiteral("Service Unavailable");
    case 504:
        return QStringLiteral("Gateway Timeout");
    case 529:
        return QStringLiteral("Overloaded");
    default:
        break;
    }
    // A status without words of its own falls back to its class: 418 gives "Client Error", 599
    // "Server Error".
    if (status >= 500 && status <= 599)
        return QStringLiteral("Server Error");
    if (status >= 400 && status <= 499)
        return QStringLiteral("Client Error");
    return QStringLiteral("Unexpected Reply");
}

bool StatusText::isMarkup(const QByteArray& body)
{
    QByteArrayView rest(body);
    // trimmed() takes off ASCII white space only, so a UTF-8 byte order mark left in place would
    // hide the "<" behind it.
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    return rest.trimmed().startsWith('<');
}

QString StatusText::pageTitle(const QByteArray& body, int status)
{
    static const QRegularExpression title(QStringLiteral("<title\\b[^>]*>(.*?)</title\\s*>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    // The cut counts bytes, so a title whose closing tag lies beyond it is not found and the
    // result is empty.
    const QRegularExpressionMatch match = title.match(QString::fromUtf8(body.left(kTitleSearchBytes)));
    if (!match.hasMatch())
        return {};
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Tags go before entities are read, so an escaped "&lt;b&gt;" survives as the text "<b>".
    // simplified() comes last to collapse the spaces that "&nbsp;" turned into.
    QString text = readEntities(match.captured(1).remove(tag)).simplified();
    const QString number = QString::number(status);
    // The digit test keeps a longer number whole: with status 502, "5020 items" is left alone,
    // while a bare "502" becomes empty.
    if (text.startsWith(number) && (text.size() == number.size() || !text.at(number.size()).isDigit())) {
        text = text.mid(number.size());
        // Separators after the number go too, in any mix: "502 - Bad Gateway" gives "Bad Gateway".
        while (!text.isEmpty() && (text.front().isSpace() || text.front() == QLatin1Char(':') ||
                                   text.front() == QLatin1Char('-') || text.front() == QChar(0x2013) ||
                                   text.front() == QChar(0x2014)))
            text.remove(0, 1);
    }
    return text;
}
