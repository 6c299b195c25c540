#include "httpclient.h"

#include "bodydecoder.h"
#include "core/logging.h"
#include "core/urlencoding.h"
#include "persistentcookiejar.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <limits>

namespace {

// What the network thread may read ahead of this one. Without a bound it reads
// a large answer as fast as the socket gives it and queues every piece for a
// GUI thread that is busy drawing: a 100 MB report then sat in memory twice.
constexpr qint64 readBufferSize = 1024 * 1024;

// QNetworkAccessManager keeps cookies on its own unless given a jar; cookies
// are the interceptors' business here, so its jar holds nothing.
class NoCookieJar final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

QHttpMultiPart *buildMultipart(const FormData &form, QObject *parent)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType, parent);
    auto quoted = [](const QString &text) {
        QString escaped = text;
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""));
        escaped.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        return QLatin1Char('"') + escaped + QLatin1Char('"');
    };
    for (const auto &field : form.fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=%1").arg(quoted(field.name)));
        part.setBody(field.value.toUtf8());
        multipart->append(part);
    }
    for (const auto &file : form.files) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=%1; filename=%2")
                           .arg(quoted(file.name), quoted(file.fileName)));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
        part.setBody(file.data);
        multipart->append(part);
    }
    return multipart;
}

} // namespace

HttpClient::HttpClient(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_nam(new QNetworkAccessManager(this))
{
    m_nam->setCookieJar(new NoCookieJar(m_nam));
    m_nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    if (m_options.cookieDirectory.isEmpty()) {
        m_options.cookieDirectory = PersistentCookieJar::defaultDirectory();
        // A jar an earlier version kept in the temporary directory comes along once.
        PersistentCookieJar::moveJar(PersistentCookieJar::legacyDirectory(),
                                     m_options.cookieDirectory);
    }
}

HttpClient::~HttpClient() = default;

void HttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive)
{
    m_options.connectTimeout = connect;
    m_options.receiveTimeout = receive;
}

QString HttpClient::baseUrl() const
{
    QString origin = m_options.origin.toString(QUrl::RemovePath | QUrl::RemoveQuery |
                                               QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    return origin + m_options.basePath;
}

PersistentCookieJar &HttpClient::cookieJar()
{
    if (!m_jar)
        m_jar = std::make_unique<PersistentCookieJar>(m_options.cookieDirectory);
    return *m_jar;
}

void HttpClient::clearInterceptors()
{
    m_interceptors.clear();
}

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor)
{
    m_interceptors.push_back(std::move(interceptor));
}

QUrl HttpClient::urlFor(const QString &path, const QueryParams &query) const
{
    QString text = baseUrl() + path;
    if (!query.isEmpty()) {
        QStringList pairs;
        for (const auto &[key, value] : query)
            pairs.append(tavlo::encodeQueryComponent(key) + QLatin1Char('=') +
                         tavlo::encodeQueryComponent(value));
        text += (path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
                pairs.join(QLatin1Char('&'));
    }
    return QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode);
}

HttpClient::Reporting HttpClient::reportingOf(const QNetworkReply *reply)
{
    if (!reply)
        return Reporting::UserStarted;
    const int reporting = reply->request().attribute(reportingAttribute).toInt();
    if (reporting == static_cast<int>(Reporting::Background))
        return Reporting::Background;
    if (reporting == static_cast<int>(Reporting::Silent))
        return Reporting::Silent;
    return Reporting::UserStarted;
}

QCoro::Task<ApiResponse> HttpClient::send(QByteArray method, QString path, QueryParams query,
                                          std::optional<tavlo::Json> json,
                                          std::optional<FormData> form, RequestHeaders headers,
                                          Reporting reporting, BodyMode bodyMode, BodySink sink)
{
    const QUrl url = urlFor(path, query);
    // QUrl decodes "%2E" back to ".", and a "." or ".." segment would then walk the
    // path: such a request is refused before anything is sent.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    if (segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral(".."))) {
        ApiResponse refused;
        refused.failure = ApiResponse::Failure::Network;
        refused.errorText = QStringLiteral("A path segment is \".\" or \"..\"");
        qCWarning(lcNet) << method << "refused: a path segment is a dot segment";
        for (const auto &interceptor : m_interceptors)
            interceptor->onError(nullptr, refused);
        co_return refused;
    }
    QNetworkRequest request(url);
    request.setAttribute(reportingAttribute, static_cast<int>(reporting));
    request.setTransferTimeout(static_cast<int>(m_options.receiveTimeout.count()));
    QByteArray body;
    QHttpMultiPart *multipart = nullptr;
    if (form) {
        multipart = buildMultipart(*form, nullptr);
    } else if (json) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        body = QByteArray::fromStdString(json->dump());
    }
    // The chain may change while this request is in flight; it runs with the chain it started with.
    const auto chain = m_interceptors;
    for (const auto &interceptor : chain)
        interceptor->onRequest(request);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    qCDebug(lcNet) << method << request.url().toString(QUrl::RemoveQuery);

    QNetworkReply *reply = multipart ? m_nam->sendCustomRequest(request, method, multipart)
                                     : m_nam->sendCustomRequest(request, method, body);
    if (multipart)
        multipart->setParent(reply);

    // Qt has no connect time-out of its own: a timer that the sent request stops.
    bool connectTimedOut = false;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&connectTimedOut, reply] {
        connectTimedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, &QTimer::stop);
    connectTimer.start(m_options.connectTimeout);

    // The body is taken as it arrives: the reply's own buffer then holds only
    // the latest piece, instead of a whole large answer (a year's report is
    // about 100 MB) beside the copy made of it at the end.
    QByteArray received;
    reply->setReadBufferSize(readBufferSize);
    // A successful answer goes to the sink, if there is one; a failed one is decoded.
    const auto sinking = [&sink, bodyMode, reply] {
        if (!sink || bodyMode != BodyMode::Raw)
            return false;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status >= 200 && status <= 299;
    };
    // While the sink is full, the pieces wait in the reply; a timer looks again.
    QTimer waitForSink;
    waitForSink.setInterval(std::chrono::milliseconds(5));
    const auto pump = [reply, &received, &sink, &sinking, &waitForSink] {
        if (sinking()) {
            // In pieces of at most the read buffer's size, while the sink wants them.
            while (reply->bytesAvailable() > 0) {
                if (sink.full && sink.full()) {
                    waitForSink.start();
                    return;
                }
                sink.take(reply->read(readBufferSize));
            }
            waitForSink.stop();
            return;
        }
        if (received.isEmpty()) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > 0 &&
                length.toLongLong() < std::numeric_limits<int>::max())
                received.reserve(static_cast<qsizetype>(length.toLongLong()));
        }
        received += reply->readAll();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &connectTimer, pump);
    QObject::connect(&waitForSink, &QTimer::timeout, &connectTimer, pump);

    co_await qCoro(reply).waitForFinished();
    connectTimer.stop();

    ApiResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        response.statusCode = status.toInt();
    waitForSink.stop();
    if (sinking()) {
        if (reply->bytesAvailable() > 0)
            sink.take(reply->readAll());
    } else {
        received += reply->readAll();
    }
    response.rawBody = std::move(received);
    // A large body is parsed on a worker thread while the event loop goes on;
    // the reply goes away meanwhile only with the client.
    const QPointer<QNetworkReply> replyAlive(reply);
    const bool keepRaw = bodyMode == BodyMode::Raw && reply->error() == QNetworkReply::NoError &&
                         response.statusCode && *response.statusCode >= 200 &&
                         *response.statusCode <= 299;
    if (!keepRaw) {
        auto decoded =
            co_await BodyDecoder::decodeAsync(response.rawBody, m_options.largeBodyThreshold);
        response.body = std::move(decoded.body);
        response.bodyIsJson = decoded.isJson;
    }
    if (!replyAlive) {
        response.failure = ApiResponse::Failure::Network;
        response.errorText = QStringLiteral("The client was closed");
        co_return response;
    }

    const auto error = reply->error();
    if (connectTimedOut) {
        response.failure = ApiResponse::Failure::ConnectTimeout;
        response.errorText = QStringLiteral("Connection timed out");
    } else if (error == QNetworkReply::OperationCanceledError ||
               error == QNetworkReply::TimeoutError) {
        response.failure = ApiResponse::Failure::ReceiveTimeout;
        response.errorText = QStringLiteral("Receive timed out");
    } else if (response.statusCode && (*response.statusCode < 200 || *response.statusCode > 299)) {
        response.failure = ApiResponse::Failure::Http;
        response.errorText = QStringLiteral("HTTP %1").arg(*response.statusCode);
    } else if (error != QNetworkReply::NoError) {
        response.failure = ApiResponse::Failure::Network;
        response.errorText = reply->errorString();
    }
    if (response.failed())
        qCDebug(lcNet) << method << request.url().path() << "failed:" << response.errorText;

    if (response.failed()) {
        for (const auto &interceptor : chain)
            interceptor->onError(reply, response);
    } else {
        for (const auto &interceptor : chain)
            interceptor->onResponse(*reply, response);
    }
    reply->deleteLater();
    co_return response;
}
