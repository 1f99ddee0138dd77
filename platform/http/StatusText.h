#pragma once

#include <QByteArray>
#include <QString>

// Plain words for an unsuccessful reply that carries none a person could read: a proxy's or a load
// balancer's error page of markup, or nothing at all.
namespace StatusText {

// The standard's words for `status` ("Bad Gateway"); for a status without any, those of its class
// ("Server Error").
QString reasonPhrase(int status);

// Whether `body` is a page of markup (HTML, XML) rather than text or JSON.
bool isMarkup(const QByteArray& body);

// The title of a page of markup with its entities read, its white space simplified and a leading
// `status` number dropped ("502 Bad Gateway" gives "Bad Gateway"); empty when it has none.
QString pageTitle(const QByteArray& body, int status);

} // namespace StatusText
