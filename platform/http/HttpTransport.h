#pragma once

#include "platform/http/HttpHeaders.h"
#include "platform/http/TransportError.h"

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <optional>
#include <stop_token>

struct HttpRequest {
    // The whole-exchange time-out of a request that sets none of its own.
    static constexpr std::chrono::milliseconds kLongestExchange{5 * 60'000};

    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body; // sent when not empty, and always (possibly empty) for POST, PUT and PATCH
    // Idle time-out: the exchange fails when nothing at all moves for this long (connecting,
    // sending or receiving). Zero: none.
    std::chrono::milliseconds timeout{60'000};
    // Whole-exchange time-out: the exchange fails once it has taken this long, however steadily a
    // reply trickles in (one byte a second would otherwise hold it open for ever). Zero: none.
    // Clients set their own; the default bounds a request that sets none.
    std::chrono::milliseconds totalTimeout{kLongestExchange};
    // Fails with DataLengthExceedsMaximum as soon as the (decoded) body grows past this.
    std::optional<qint64> maxBodySize;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers; // of the final response
    QByteArray body;
};

// Sends one HTTP request and waits for the whole reply. Blocking: call it from a worker thread
// (Task::run). Thread-safe: one transport serves several threads at once.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    // Returns the response whatever its status. Throws TransportError when there is no HTTP
    // response; Cancelled within a few milliseconds of `stop` being requested.
    virtual HttpResponse data(const HttpRequest& request, std::stop_token stop = {}) const = 0;
};
