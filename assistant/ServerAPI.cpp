#include "assistant/ServerAPI.h"

#include "assistant/CurlTransport.h"

struct ServerAPI::Private {
    QUrl baseURL;
    std::shared_ptr<const HttpTransport> transport;
    SessionStore store;
    Clock now;
};

ServerAPI::SessionStore ServerAPI::SessionStore::keychain()
{
    return {&ServerSession::load, &ServerSession::save};
}

ServerAPI::ServerAPI(QUrl baseURL, std::shared_ptr<const HttpTransport> transport, SessionStore store,
                     Clock now)
    : d(std::make_shared<Private>(
          Private{std::move(baseURL), std::move(transport), std::move(store), std::move(now)}))
{
}

ServerAPI::~ServerAPI() = default;

ServerAPI& ServerAPI::shared()
{
    static ServerAPI* instance = new ServerAPI(QUrl(), CurlTransport::shared(), SessionStore::keychain());
    return *instance;
}

HttpResponse ServerAPI::request(const QString&, const QByteArray&, const std::optional<QByteArray>&,
                                std::chrono::milliseconds, const HttpHeaders&, std::stop_token) const
{
    throw ServerError::network(QStringLiteral("Not ready."));
}

QString ServerAPI::accessToken(bool, std::stop_token)
{
    throw ServerError::signedOut();
}

ServerSession ServerAPI::refresh(const ServerSession&, std::stop_token)
{
    throw ServerError::signedOut();
}

HttpResponse ServerAPI::claude(const QByteArray&, const HttpHeaders&, std::chrono::milliseconds,
                               std::stop_token)
{
    throw ServerError::signedOut();
}

ServerAPI::PairingStart ServerAPI::startPairing(const QString&, std::stop_token)
{
    throw ServerError::signedOut();
}

bool ServerAPI::pollPairing(const QString&, const QString&, std::stop_token)
{
    throw ServerError::signedOut();
}

ServerAPI::Me ServerAPI::me(std::stop_token)
{
    throw ServerError::signedOut();
}

std::optional<QString> ServerAPI::errorCode(const QByteArray&)
{
    return std::nullopt;
}
