#pragma once

#include "platform/core/DescribedError.h"

#include <QString>

// The one failure of every assistant feature. description() is the sentence the screens show as it
// stands; some kinds append a detail (the status and the server's message, the transport's words).
// A server's message is kept cleaned and cut (ShownText). The decoder's words stay in detail() for
// the log: a person is told in a plain sentence that the reply could not be read.
class ClaudeError : public DescribedError {
public:
    enum class Kind {
        limitReached, // resets(): the day the allowance renews
        http,         // status(), message()
        decoding,     // detail()
        network,      // detail()
        signedOut,
        paused,
        refused,       // the assistant declined (stop reason "refusal")
        truncated,     // stop reason "max_tokens"
        emptyResponse, // no text in the reply
        tooLarge,      // the reply was larger than the client reads: final, never retried
    };

    static ClaudeError limitReached(const QString& resets);
    static ClaudeError http(int status, const QString& message);
    static ClaudeError decoding(const QString& detail);
    static ClaudeError network(const QString& detail);
    static ClaudeError signedOut();
    static ClaudeError paused();
    static ClaudeError refused();
    static ClaudeError truncated();
    static ClaudeError emptyResponse();
    static ClaudeError tooLarge();

    Kind kind() const { return m_kind; }
    QString resets() const { return m_kind == Kind::limitReached ? m_text : QString(); }
    int status() const { return m_status; } // 0 unless Http
    QString message() const { return m_kind == Kind::http ? m_text : QString(); }
    QString detail() const
    {
        return m_kind == Kind::decoding || m_kind == Kind::network ? m_text : QString();
    }

    friend bool operator==(const ClaudeError& a, const ClaudeError& b)
    {
        return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_text == b.m_text;
    }

private:
    ClaudeError(Kind kind, int status = 0, QString text = {});
    static QString describe(Kind kind, int status, const QString& text);

    Kind m_kind;
    int m_status;
    QString m_text;
};
