#pragma once

#include "assistant/ClaudeError.h"

#include <QString>
#include <exception>
#include <optional>

// Why an assistant request failed, as the screens show it: the assistant client's ClaudeError, or any
// other failure passed on with its own sentence (the keychain error of saving a refreshed session), or,
// for the decoding error of an unreadable refresh reply, a plain sentence instead of the decoder's.
class RequestFailure {
public:
    RequestFailure(const ClaudeError& error) : m_claude(error), m_description(error.description()) {}
    static RequestFailure other(const QString& description) { return RequestFailure(description); }

    // The client's error; nothing for a failure of another kind.
    const std::optional<ClaudeError>& claudeError() const { return m_claude; }
    QString description() const { return m_description; }

    friend bool operator==(const RequestFailure&, const RequestFailure&) = default;

    // The failure `error` stands for; nothing for a cancellation.
    static std::optional<RequestFailure> of(std::exception_ptr error);

private:
    explicit RequestFailure(const QString& description) : m_description(description) {}

    std::optional<ClaudeError> m_claude;
    QString m_description;
};
