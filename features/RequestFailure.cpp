#include "features/RequestFailure.h"

#include "assistant/ServerError.h"
#include "platform/http/TransportError.h"
#include "platform/json/JsonCoding.h"
#include "platform/keychain/KeychainError.h"

std::optional<RequestFailure> RequestFailure::of(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ClaudeError& claude) {
        return RequestFailure(claude);
    } catch (const TransportError& transport) {
        if (transport.code() == TransportError::Code::Cancelled)
            return std::nullopt;
        return RequestFailure(ClaudeError::network(transport.description()));
    } catch (const KeychainError& keychain) {
        return other(keychain.description());
    } catch (const JsonDecodingError& decoding) {
        return other(decoding.description());
    } catch (const JsonEncodingError& encoding) {
        return other(encoding.description());
    } catch (const ServerError& server) {
        return other(server.description());
    } catch (const std::exception& unexpected) {
        return other(QString::fromUtf8(unexpected.what()));
    } catch (...) {
        return other(QStringLiteral("The request failed unexpectedly."));
    }
}
