#pragma once

#include "platform/core/DescribedError.h"

#include <QString>

// A failure of the account server client. description() is the sentence the pairing sheet shows
// as it stands (curly apostrophes); the assistant client turns these into its own errors. The texts
// a server sent (code, resets, reason) are kept cleaned and cut (ShownText), never whole.
class ServerError : public DescribedError {
public:
    enum class Kind {
        limitReached, // resets(), reason(): the month's allowance is used up
        http,         // status(), code(): a status the operation does not expect
        network,      // message(): no HTTP response at all
        signedOut,    // no usable session: none stored, or the server rejected it
        paused,       // the account is paused
        tooLarge,     // the reply was larger than the client reads: final, never worth repeating
    };

    static ServerError limitReached(const QString& resets, const QString& reason);
    static ServerError http(int status, const QString& code);
    static ServerError network(const QString& message);
    static ServerError signedOut();
    static ServerError paused();
    static ServerError tooLarge();

    // The sentence for a reply of the server that does not read as what was asked for; the decoder's
    // own words name offsets and paths, which tell a person nothing.
    static QString unreadableReply();

    Kind kind() const { return m_kind; }
    QString resets() const { return m_payload.resets; }   // limitReached
    QString reason() const { return m_payload.reason; }   // limitReached
    int status() const { return m_payload.status; }       // http
    QString code() const { return m_payload.code; }       // http
    QString message() const { return m_payload.message; } // network

    // Same kind with equal payloads.
    friend bool operator==(const ServerError& a, const ServerError& b);

private:
    // What a kind carries; the others stay empty.
    struct Payload {
        QString resets;
        QString reason;
        int status = 0;
        QString code;
        QString message;
    };

    ServerError(Kind kind, Payload payload);
    static QString describe(Kind kind, const Payload& payload);

    Kind m_kind;
    Payload m_payload;
};
