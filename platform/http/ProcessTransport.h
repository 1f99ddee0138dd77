#pragma once

#include "platform/http/HttpTransport.h"

#include <QString>
#include <memory>

// HttpTransport that makes each request in a short-lived child process (the fetch program, which
// sends it with CurlTransport and writes back the status and body). For the occasional request of a
// long-lived window: the TLS libraries and their state live and die with the child instead of staying
// resident in the window's process. Only requests without a body; the response carries no headers.
class ProcessTransport final : public HttpTransport {
public:
    explicit ProcessTransport(QString program = defaultProgram());

    // Throws TransportError like CurlTransport, with the child's code and detail; Unknown when the
    // child cannot be started or ends without an answer; Cancelled (the child is killed) soon after
    // `stop` is requested.
    HttpResponse data(const HttpRequest& request, std::stop_token stop = {}) const override;

    // The fetch program beside the running program, else the one this build made.
    static QString defaultProgram();
    static std::shared_ptr<const HttpTransport> shared();

    static constexpr char kProgramFile[] = "quorvel-fetch";
    // What the fetch program exits with after writing a transport error to its standard error.
    static constexpr int kTransportFailed = 3;

private:
    QString m_program;
};
