// quorvel-fetch: sends one GET request and writes the status line and the body to standard output,
// or the transport error's code and detail to standard error (exit status 3). Usage:
//   quorvel-fetch [--timeout-ms N] [--total-timeout-ms N] [--max-body N] [--header "Name: value"]... -- URL
#include "platform/http/CurlTransport.h"
#include "platform/http/ProcessTransport.h"

#include <cstdio>
#include <cstring>

namespace {

// Status 2 marks a wrong command line, apart from 1 for output that could not be flushed.
int usage()
{
    std::fputs("usage: quorvel-fetch [--timeout-ms N] [--total-timeout-ms N] [--max-body N] [--header "
               "\"Name: value\"]... -- URL\n",
               stderr);
    return 2;
}

// Writes by length, so NUL bytes in a body do not end it.
void writeAll(const QByteArray& bytes, FILE* to)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

} // namespace

int main(int argc, char** argv)
{
    HttpRequest request;
    int i = 1;
    // Each pass takes an option and its value, the second ++i stepping over the value. A "--" in
    // the value's place is therefore read as a value and does not end the options.
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (i + 1 >= argc)
            return usage();
        const QByteArray value = argv[i + 1];
        bool ok = true;
        if (std::strcmp(argv[i], "--timeout-ms") == 0) {
            request.timeout = std::chrono::milliseconds(value.toLongLong(&ok));
        } else if (std::strcmp(argv[i], "--total-timeout-ms") == 0) {
            request.totalTimeout = std::chrono::milliseconds(value.toLongLong(&ok));
        } else if (std::strcmp(argv[i], "--max-body") == 0) {
            request.maxBodySize = value.toLongLong(&ok);
        } else if (std::strcmp(argv[i], "--header") == 0) {
            // "Accept: text/html" has its colon at 6 and splits into "Accept" and "text/html"; an
            // empty name is refused. Appending lets a repeated name send several fields.
            const qsizetype colon = value.indexOf(':');
            ok = colon > 0;
            request.headers.append(value.left(colon), value.mid(colon + 1).trimmed());
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
        ++i;
    }
    // Exactly one argument must follow "--": with only "--" and a URL, i is 1 and argc is 3.
    // Without "--", i has reached argc and this fails too.
    if (i + 2 != argc)
        return usage();
    // A URL that strict parsing rejects comes out invalid, and data then throws BadURL before any
    // transfer starts.
    request.url = QUrl::fromEncoded(argv[i + 1], QUrl::StrictMode);

    try {
        const HttpResponse response = CurlTransport().data(request);
        writeAll(QByteArray::number(response.status) + '\n', stdout);
        writeAll(response.body, stdout);
        // Standard output is buffered, so a write error may show only at the flush.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const TransportError& error) {
        writeAll(QByteArray::number(int(error.code())) + '\n' + error.detail().toUtf8(), stderr);
        return ProcessTransport::kTransportFailed;
    }
}
