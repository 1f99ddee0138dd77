#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Why an HTTP exchange produced no HTTP response. Statuses are never errors here: a 500 is a
// response like any other.
class TransportError : public std::exception {
public:
    enum class Code {
        Cancelled, // the caller's stop token was triggered
        TimedOut,  // nothing arrived for the request's time-out
        CannotFindHost,
        CannotConnectToHost,
        NetworkConnectionLost,    // the connection dropped before the reply was complete
        SecureConnectionFailed,   // TLS handshake or certificate check failed
        BadServerResponse,        // the peer did not answer in HTTP
        DataLengthExceedsMaximum, // the body grew past the request's maxBodySize
        BadURL,
        Unknown,
    };

    explicit TransportError(Code code, QString detail = {});

    Code code() const { return m_code; }
    bool isCancellation() const { return m_code == Code::Cancelled; }
    // A short sentence for people, e.g. "The request timed out."; the clients append it to their own.
    QString description() const;
    // The library's own words, for the log; may be empty.
    QString detail() const { return m_detail; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    Code m_code;
    QString m_detail;
    QByteArray m_what;
};
