/*
 * Turns a caught exception into a value the screens can show, by rethrowing it and letting the
 * type of the handler choose the wording.
 */
#include "features/RequestFailure.h"

#include "assistant/ServerError.h"
#include "platform/core/DescribedError.h"
#include "platform/http/TransportError.h"
#include "platform/json/JsonCoding.h"

std::optional<RequestFailure> RequestFailure::of(std::exception_ptr error)
{
    try {
        // `error` must hold an exception, since rethrowing a null pointer is undefined. The first
        // matching handler wins, so the general DescribedError and std::exception come last.
        std::rethrow_exception(error);
    } catch (const ClaudeError& claude) {
        return RequestFailure(claude);
    } catch (const TransportError& transport) {
        if (transport.code() == TransportError::Code::Cancelled)
            return std::nullopt;
        // Wrapped as a ClaudeError, so claudeError() is set here too, unlike for the failures made
        // with other().
        return RequestFailure(ClaudeError::network(transport.description()));
    } catch (const JsonDecodingError&) {
        return other(ServerError::unreadableReply()); // an account reply (the token refresh's)
    } catch (const DescribedError& described) {
        return other(described.description());
    } catch (const std::exception& unexpected) {
        return other(QString::fromUtf8(unexpected.what()));
    } catch (...) {
        return other(QStringLiteral("The request failed unexpectedly."));
    }
}
