#pragma once

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QString>

/**
 * The cookie jar that carries the login. Cookies are kept per host in JSON
 * files of one directory (readable by the owner only) and survive restarts;
 * session cookies are kept too. Matching by domain, path, secure flag and expiry
 * is QNetworkCookieJar's.
 */
class PersistentCookieJar final : public QNetworkCookieJar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersistentCookieJar)

public:
    /** Opens the jar over `directory`, creating it (mode 0700) when missing. */
    explicit PersistentCookieJar(const QString &directory, QObject *parent = nullptr);

    /** The jar's place: "cookies" in the application's own data directory. */
    [[nodiscard]] static QString defaultDirectory();
    /**
     * Where earlier versions kept the jar: the temporary directory, which the
     * system empties at boot.
     */
    [[nodiscard]] static QString legacyDirectory();
    /**
     * Moves the cookie files of an earlier jar from `from` to `to` and removes
     * `from`. Only a directory of this user is read; files already at `to` win
     * (the old ones are then only removed). Returns how many files moved.
     */
    static int moveJar(const QString &from, const QString &to);

    [[nodiscard]] QString directory() const { return m_directory; }
    /** False when the directory could not be used safely; the jar then lives in memory only. */
    [[nodiscard]] bool isPersistent() const { return m_persistent; }

    /** Cookies to send with a request to `url`. */
    [[nodiscard]] QList<QNetworkCookie> loadForRequest(const QUrl &url) const;
    /** Stores cookies set by an answer from `url` (or by the client itself for that origin). */
    void saveFromResponse(const QUrl &url, const QList<QNetworkCookie> &cookies);
    /** Removes every cookie of every origin, in memory and on disk. */
    void deleteAll();
    /** Re-reads the files (another jar over the same directory may have written them). */
    void reload();

    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

private:
    void persist();

    QString m_directory;
    bool m_persistent = false;
};
