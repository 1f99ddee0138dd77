#pragma once

#include "platform/core/DescribedError.h"

#include <QString>

// Why an HTTP exchange produced no HTTP response. Statuses are never errors here: a 500 is a
// response like any other. description() is a short sentence for people, e.g. "The request timed
// out."; the clients append it to their own.
class TransportError : public DescribedError {
public:
    enum class Code {
        Cancelled, // the caller's stop token was triggered
        TimedOut,  // nothing moved for the idle time-out, or the whole exchange took too long
        CannotFindHost,
        CannotConnectToHost,
        NetworkConnectionLost,    // the connection dropped before the reply was complete
        SecureConnectionFailed,   // TLS handshake or certificate check failed
        BadServerResponse,        // the peer did not answer in HTTP
        DataLengthExceedsMaximum, // the body grew past maxBodySize, or a header past libcurl's limit
        BadURL,
        Unknown,
    };

    explicit TransportError(Code code, QString detail = {});

    Code code() const { return m_code; }
    bool isCancellation() const { return m_code == Code::Cancelled; }
    // The library's own words, for the log; may be empty.
    QString detail() const { return m_detail; }

private:
    static QString describe(Code code, const QString& detail);

    Code m_code;
    QString m_detail;
};
