#include "assistant/ServiceRequest.h"

HttpRequest ServiceRequest::http() const
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    // The service's time-out bounds the whole exchange, not only a silence: a reply that trickles in
    // ends when it would have ended had it stalled.
    request.timeout = timeout;
    request.totalTimeout = timeout;
    request.maxBodySize = replyLimit;
    if (body) {
        request.body = *body;
        request.headers.set("content-type", "application/json");
    }
    for (const HttpHeaders::Field& field : headers.fields())
        request.headers.set(field.first, field.second);
    return request;
}
