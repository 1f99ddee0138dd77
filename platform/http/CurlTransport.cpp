#include "platform/http/CurlTransport.h"

#include "platform/http/CurlLibrary.h"

#include <BuildInfo.h>
#include <algorithm>
#include <curl/curl.h>

namespace {

using Clock = std::chrono::steady_clock;

// CURLE_TOO_LARGE, which the libcurl headers this builds with may not name yet.
constexpr CURLcode kTooLarge = CURLcode(100);

// libcurl's functions, opened on the first request.
const CurlLibrary& curl()
{
    return CurlLibrary::get();
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl().multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};

// Everything the callbacks touch. They run on the calling thread, inside curl_multi_perform.
struct Exchange {
    HttpResponse response;
    std::optional<qint64> maxBodySize;
    bool tooLarge = false;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t downloaded = 0;
    curl_off_t uploaded = 0;
};

size_t onBody(char* data, size_t size, size_t count, void* context)
{
    auto* exchange = static_cast<Exchange*>(context);
    const size_t length = size * count;
    exchange->lastActivity = Clock::now();
    if (exchange->maxBodySize && exchange->response.body.size() + qint64(length) > *exchange->maxBodySize) {
        exchange->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    exchange->response.body.append(data, qsizetype(length));
    return length;
}

size_t onHeader(char* data, size_t size, size_t count, void* context)
{
    auto* exchange = static_cast<Exchange*>(context);
    const size_t length = size * count;
    exchange->lastActivity = Clock::now();
    const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
    if (line.startsWith("HTTP/")) {
        // An interim (1xx) response or a new response: only the last one's fields count.
        exchange->response.headers.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        exchange->response.headers.append(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return length;
}

int onProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* exchange = static_cast<Exchange*>(context);
    if (downloaded != exchange->downloaded || uploaded != exchange->uploaded) {
        exchange->downloaded = downloaded;
        exchange->uploaded = uploaded;
        exchange->lastActivity = Clock::now();
    }
    return 0;
}

TransportError errorFor(CURLcode code, const Exchange& exchange, const char* message)
{
    using Code = TransportError::Code;
    const QString detail = QString::fromUtf8(message && *message ? message : curl().easy_strerror(code));
    if (code == kTooLarge)
        return TransportError(Code::DataLengthExceedsMaximum, detail);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return TransportError(Code::TimedOut, detail);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransportError(Code::CannotFindHost, detail);
    case CURLE_COULDNT_CONNECT:
        return TransportError(Code::CannotConnectToHost, detail);
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return TransportError(Code::NetworkConnectionLost, detail);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: // also "Received HTTP/0.9 when not allowed"
        return TransportError(Code::BadServerResponse, detail);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return TransportError(Code::SecureConnectionFailed, detail);
    case CURLE_WRITE_ERROR:
        if (exchange.tooLarge)
            return TransportError(Code::DataLengthExceedsMaximum, detail);
        break;
    // What libcurl itself refuses to hold: a header line past its limit ("out of memory" before
    // curl 8.6, kTooLarge since), a body past a size it was told.
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FILESIZE_EXCEEDED:
        return TransportError(Code::DataLengthExceedsMaximum, detail);
    case CURLE_URL_MALFORMAT:
        return TransportError(Code::BadURL, detail);
    default:
        break;
    }
    return TransportError(Code::Unknown, detail);
}

curl_slist* headerList(const HttpRequest& request)
{
    curl_slist* list = nullptr;
    for (const HttpHeaders::Field& field : request.headers.fields()) {
        // "Name;" is curl's way of sending a header with an empty value.
        const QByteArray line =
            field.second.isEmpty() ? field.first + ';' : field.first + ": " + field.second;
        list = curl().slist_append(list, line.constData());
    }
    if (!request.headers.contains("Expect"))
        list = curl().slist_append(list, "Expect:"); // no 100-continue round trip for small bodies
    return list;
}

// A request the transport cannot send fails before any transfer starts.
void checkSendable(const HttpRequest& request, const std::stop_token& stop)
{
    const QString scheme = request.url.scheme();
    if (!request.url.isValid() || request.url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw TransportError(TransportError::Code::BadURL, request.url.toString());
    // A line break in a field would end it and start another of the sender's choosing; NUL would cut
    // it short. Whatever put it there, it never reaches the wire.
    for (const HttpHeaders::Field& field : request.headers.fields()) {
        const auto breaks = [](const QByteArray& text) {
            return text.contains('\r') || text.contains('\n') || text.contains('\0');
        };
        if (breaks(field.first) || breaks(field.second))
            throw TransportError(TransportError::Code::Unknown,
                                 QStringLiteral("A header field holds a line break."));
    }
    if (stop.stop_requested())
        throw TransportError(TransportError::Code::Cancelled);
}

// The options every transfer shares: TLS checks on, no redirects, any encoding, our callbacks.
// curl copies the texts it is given; `errorText` and `headers` must outlive the transfer.
void setCommonOptions(CURL* handle, Exchange& exchange, curl_slist* headers, char* errorText)
{
    static const QByteArray userAgent = QByteArray("Quorvel/") + BuildInfo::version;
    curl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl().easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl().easy_setopt(handle, CURLOPT_USERAGENT, userAgent.constData());
    curl().easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl().easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl().easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    curl().easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl().easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl().easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
    curl().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

// The request's own options: address, connect time-out, method and body. curl does not copy the
// body: `request` must outlive the transfer.
void setRequestOptions(CURL* handle, const HttpRequest& request)
{
    curl().easy_setopt(handle, CURLOPT_URL, request.url.toEncoded().constData());
    if (request.timeout.count() > 0)
        curl().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeout.count()));

    const QByteArray method = request.method.toUpper();
    const bool sendsBody =
        !request.body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH";
    if (method == "HEAD") {
        curl().easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
        curl().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl().easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.constData());
        if (method != "POST")
            curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method != "GET") {
        curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.constData());
    }
}

// Drives the transfer until it ends. The multi interface lets a stop request wake the wait at once;
// the progress callback alone may run only once a second while a server stalls. Two clocks end it:
// the idle one, which every byte resets, and the whole exchange's, which nothing resets.
void transfer(CURLM* multi, const HttpRequest& request, Exchange& exchange, const std::stop_token& stop)
{
    using Code = TransportError::Code;
    using std::chrono::milliseconds;
    const std::stop_callback wake(stop, [multi] { curl().multi_wakeup(multi); });
    const Clock::time_point started = Clock::now();
    exchange.lastActivity = started;
    int running = 1;
    while (true) {
        const CURLMcode performed = curl().multi_perform(multi, &running);
        if (performed != CURLM_OK)
            throw TransportError(Code::Unknown, QString::fromUtf8(curl().multi_strerror(performed)));
        if (running == 0)
            break;
        if (stop.stop_requested())
            throw TransportError(Code::Cancelled);
        const Clock::time_point now = Clock::now();
        milliseconds wait{1000};
        if (request.timeout.count() > 0) {
            const auto idle = std::chrono::duration_cast<milliseconds>(now - exchange.lastActivity);
            if (idle >= request.timeout)
                throw TransportError(Code::TimedOut);
            wait = std::min(wait, request.timeout - idle);
        }
        if (request.totalTimeout.count() > 0) {
            const auto taken = std::chrono::duration_cast<milliseconds>(now - started);
            if (taken >= request.totalTimeout)
                throw TransportError(Code::TimedOut);
            wait = std::min(wait, request.totalTimeout - taken);
        }
        curl().multi_poll(multi, nullptr, 0, int(std::max<qint64>(1, wait.count())), nullptr);
    }
    if (stop.stop_requested())
        throw TransportError(Code::Cancelled);
}

// The response of a finished transfer, or the error it ended with.
HttpResponse outcome(CURLM* multi, CURL* handle, Exchange& exchange, const char* errorText)
{
    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl().multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            result = message->data.result;
    }
    if (result != CURLE_OK)
        throw errorFor(result, exchange, errorText);

    long status = 0;
    curl().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 100 || status > 999)
        throw TransportError(TransportError::Code::BadServerResponse);
    exchange.response.status = int(status);
    return std::move(exchange.response);
}

} // namespace

CurlTransport::CurlTransport() = default;

std::shared_ptr<const HttpTransport> CurlTransport::shared()
{
    static const auto instance = std::make_shared<const CurlTransport>();
    return instance;
}

HttpResponse CurlTransport::data(const HttpRequest& request, std::stop_token stop) const
{
    checkSendable(request, stop);

    const std::unique_ptr<CURL, EasyDeleter> easy(curl().easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl().multi_init());
    const std::unique_ptr<curl_slist, ListDeleter> headers(headerList(request));
    if (!easy || !multi)
        throw TransportError(TransportError::Code::Unknown,
                             QStringLiteral("libcurl could not start a transfer"));

    Exchange exchange;
    exchange.maxBodySize = request.maxBodySize;
    char errorText[CURL_ERROR_SIZE] = {};
    setCommonOptions(easy.get(), exchange, headers.get(), errorText);
    setRequestOptions(easy.get(), request);

    curl().multi_add_handle(multi.get(), easy.get());
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl().multi_remove_handle(multi, easy); }
    } detach{multi.get(), easy.get()};
    transfer(multi.get(), request, exchange, stop);
    return outcome(multi.get(), easy.get(), exchange, errorText);
}
