#pragma once

#include "platform/http/HttpTransport.h"

#include <memory>

// HttpTransport over libcurl. TLS peer and host verification are always on; redirects are not
// followed (a 3xx comes back as it is, so credentials never travel to another origin); the
// transport keeps no cache. Requests carry "User-Agent: Quorvel/<version>" unless they set their own.
class CurlTransport final : public HttpTransport {
public:
    CurlTransport();
    HttpResponse data(const HttpRequest& request, std::stop_token stop = {}) const override;

    // The instance the clients share.
    static std::shared_ptr<const HttpTransport> shared();
};
