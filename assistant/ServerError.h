#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A failure of the account server client. description() is the sentence the pairing sheet shows
// as it stands (curly apostrophes); the assistant client turns these into its own errors.
class ServerError : public std::exception {
public:
    enum class Kind {
        limitReached, // resets(), reason(): the month's allowance is used up
        http,         // status(), code(): a status the operation does not expect
        network,      // message(): no HTTP response at all
        signedOut,    // no usable session: none stored, or the server rejected it
        paused,       // the account is paused
    };

    static ServerError limitReached(const QString& resets, const QString& reason);
    static ServerError http(int status, const QString& code);
    static ServerError network(const QString& message);
    static ServerError signedOut();
    static ServerError paused();

    Kind kind() const { return m_kind; }
    QString resets() const { return m_resets; }   // limitReached
    QString reason() const { return m_reason; }   // limitReached
    int status() const { return m_status; }       // http
    QString code() const { return m_code; }       // http
    QString message() const { return m_message; } // network

    QString description() const;
    const char* what() const noexcept override { return m_what.constData(); }

    // Same kind with equal payloads.
    friend bool operator==(const ServerError& a, const ServerError& b);

private:
    explicit ServerError(Kind kind);

    Kind m_kind;
    QString m_resets;
    QString m_reason;
    int m_status = 0;
    QString m_code;
    QString m_message;
    QByteArray m_what;
};
