#include "assistant/ServiceRequest.h"

HttpRequest ServiceRequest::http() const
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.timeout = timeout;
    request.maxBodySize = replyLimit;
    if (body) {
        request.body = *body;
        request.headers.set("content-type", "application/json");
    }
    for (const HttpHeaders::Field& field : headers.fields())
        request.headers.set(field.first, field.second);
    return request;
}
