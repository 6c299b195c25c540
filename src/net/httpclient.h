#pragma once

#include "apiresponse.h"
#include "formdata.h"
#include "interceptor.h"

#include <QCoroTask>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class PersistentCookieJar;

/** Query parameters in the order they are written into the query string. */
using QueryParams = QList<std::pair<QString, QString>>;

/** Extra request headers (name, value), sent after the interceptors ran. */
using RequestHeaders = QList<std::pair<QByteArray, QByteArray>>;

/**
 * The one HTTP client of the process: base URL, time-outs, the interceptor
 * chain and the persistent cookie jar. Every request runs on the event loop and
 * ends as an ApiResponse; nothing here throws.
 */
class HttpClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpClient)

public:
    struct Options
    {
        QUrl origin;
        QString basePath = QStringLiteral("/api/v1");
        std::chrono::milliseconds connectTimeout{5000};
        std::chrono::milliseconds receiveTimeout{50000};
        /** Where the persistent cookie jar keeps its files. */
        QString cookieDirectory;
        /** Answer bodies of at least this many bytes are parsed on a worker thread. */
        qsizetype largeBodyThreshold = 256 * 1024;
        /**
         * Shows a server's error message, or the text saying the server cannot be
         * reached, to the user (the error interceptor's sink).
         */
        std::function<void(const QString &)> showError;
    };

    explicit HttpClient(Options options, QObject *parent = nullptr);
    ~HttpClient() override;

    [[nodiscard]] const Options &options() const { return m_options; }
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive);
    void setLargeBodyThreshold(qsizetype bytes) { m_options.largeBodyThreshold = bytes; }

    [[nodiscard]] QUrl origin() const { return m_options.origin; }
    /** origin + "/api/v1" as text, without a trailing slash. */
    [[nodiscard]] QString baseUrl() const;

    /** The persistent jar, opened on first use. */
    PersistentCookieJar &cookieJar();

    void clearInterceptors();
    void addInterceptor(std::shared_ptr<Interceptor> interceptor);
    [[nodiscard]] const std::vector<std::shared_ptr<Interceptor>> &interceptors() const
    {
        return m_interceptors;
    }

    /**
     * Who is waiting for a request: the user (a failure to reach the server is
     * said in a snackbar) or nobody in particular (polling, loads whose screen
     * shows the failure in place: nothing is said). A Silent request reports
     * nothing at all, not even the server's own message (automatic refreshes
     * that run every few seconds).
     */
    enum class Reporting { UserStarted, Background, Silent };

    /**
     * What becomes of a successful answer's body: decoded into `ApiResponse::body`
     * (Json), or only kept as bytes in `rawBody` for a caller with its own fast
     * parser (Raw; very large answers such as reports). Failed answers are
     * always decoded: the error interceptor reads their "message".
     */
    enum class BodyMode { Json, Raw };
    /**
     * Where a successful answer's body goes as it arrives, piece by piece, with
     * BodyMode::Raw (`rawBody` then stays empty): a very large answer is then
     * never held whole. Failed answers are still decoded.
     */
    struct BodySink
    {
        /** Takes the next piece. */
        std::function<void(QByteArray)> take;
        /**
         * True while the receiver holds enough for now (may be empty: never):
         * the answer then waits in the network's buffer, which stops reading
         * the socket when it is full, until the receiver has caught up.
         */
        std::function<bool()> full;

        explicit operator bool() const { return bool(take); }
    };

    /** Set on every request; the error interceptor reads it back from the reply. */
    static constexpr auto reportingAttribute =
        QNetworkRequest::Attribute(QNetworkRequest::User + 1);
    /** How the request behind `reply` was sent; UserStarted when unknown. */
    [[nodiscard]] static Reporting reportingOf(const QNetworkReply *reply);

    /**
     * Sends one request to base URL + `path`. A query written into `path` by the
     * caller is sent as written; `query` is appended URL-encoded. `headers` are
     * set on the request as given.
     */
    QCoro::Task<ApiResponse> send(QByteArray method, QString path, QueryParams query,
                                  std::optional<tavlo::Json> json,
                                  std::optional<FormData> form = std::nullopt,
                                  RequestHeaders headers = {},
                                  Reporting reporting = Reporting::UserStarted,
                                  BodyMode bodyMode = BodyMode::Json, BodySink sink = {});

    [[nodiscard]] QUrl urlFor(const QString &path, const QueryParams &query) const;

private:
    Options m_options;
    QNetworkAccessManager *m_nam = nullptr;
    std::unique_ptr<PersistentCookieJar> m_jar;
    std::vector<std::shared_ptr<Interceptor>> m_interceptors;
};
