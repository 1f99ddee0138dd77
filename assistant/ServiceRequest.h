#pragma once

#include "platform/http/HttpTransport.h"

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <optional>

// A request to one of the remote services, the account server or the assistant provider: both take a
// JSON body and read replies up to a limit, so both clients build their requests here.
struct ServiceRequest {
    QByteArray method = "POST";
    QUrl url;
    std::optional<QByteArray> body;       // sent as "content-type: application/json"
    HttpHeaders headers;                  // set last, so they may replace the content type
    std::chrono::milliseconds timeout{0}; // both the idle and the whole-exchange time-out
    qint64 replyLimit = 0;

    HttpRequest http() const;
};
