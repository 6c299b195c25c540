/*
 * Mirrors Qt's in-memory cookie list in one JSON file per host. Loading fills the list from the
 * files; a change made through setCookiesFromUrl, deleteCookie or deleteAll writes the whole list
 * back. Both directions depend on m_persistent, which the constructor decides once, so with an
 * unusable directory the jar works in memory alone. moveJar touches files only: a jar already open
 * on the target sees the moved cookies after reload().
 */
#include "persistentcookiejar.h"

#include "core/logging.h"
#include "core/textforms.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Accepts the directory only when it is a real directory owned by this user;
// tightens its mode to 0700.
bool prepareDirectory(const QString &path)
{
    // The result of mkpath is not needed: a directory that could not be made fails the lstat
    // below.
    QDir().mkpath(path);
    struct stat info
    {};
    // lstat describes a symbolic link itself, so a link to a directory is refused, where stat
    // would have followed it.
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (info.st_uid != ::geteuid())
        return false;
    // A directory freshly made as 0755 is tightened here; one already at 0700 is left as it is.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

// ".Example.com" and "example.com" both give "example.com", so domain-wide and host-only cookies
// of one host share a file.
QString hostKey(const QNetworkCookie &cookie)
{
    QString domain = cookie.domain();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    return domain.toLower();
}

tavlo::Json toJson(const QNetworkCookie &cookie)
{
    tavlo::Json item = tavlo::Json::object();
    item["name"] = cookie.name().toStdString();
    item["value"] = cookie.value().toStdString();
    item["domain"] = cookie.domain().toStdString();
    item["path"] = cookie.path().toStdString();
    // A session cookie gets a null expiry. fromJson accepts integers only, so null leaves the date
    // unset and the cookie comes back as a session cookie.
    item["expires"] = cookie.isSessionCookie()
                          ? tavlo::Json(nullptr)
                          : tavlo::Json(cookie.expirationDate().toMSecsSinceEpoch());
    item["secure"] = cookie.isSecure();
    item["httpOnly"] = cookie.isHttpOnly();
    return item;
}

std::optional<QNetworkCookie> fromJson(const tavlo::Json &item)
{
    // Name and value are required; a domain, path or expiry that is absent or of another type is
    // left unset.
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
        !item.contains("value") || !item["value"].is_string())
        return std::nullopt;
    QNetworkCookie cookie(QByteArray::fromStdString(item["name"].get<std::string>()),
                          QByteArray::fromStdString(item["value"].get<std::string>()));
    if (item.contains("domain") && item["domain"].is_string())
        cookie.setDomain(QString::fromStdString(item["domain"].get<std::string>()));
    if (item.contains("path") && item["path"].is_string())
        cookie.setPath(QString::fromStdString(item["path"].get<std::string>()));
    if (item.contains("expires") && item["expires"].is_number_integer())
        cookie.setExpirationDate(
            QDateTime::fromMSecsSinceEpoch(item["expires"].get<qint64>(), Qt::UTC));
    cookie.setSecure(item.value("secure", false));
    cookie.setHttpOnly(item.value("httpOnly", false));
    return cookie;
}

} // namespace

PersistentCookieJar::PersistentCookieJar(const QString &directory, QObject *parent)
    : QNetworkCookieJar(parent), m_directory(directory)
{
    // Must be settled before reload(), which returns at once while m_persistent is false.
    m_persistent = prepareDirectory(m_directory);
    if (!m_persistent)
        qCWarning(lcNet) << "cookie directory" << m_directory
                         << "is not a private directory of this user; login kept in memory only";
    reload();
}

QString PersistentCookieJar::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/cookies");
}

QString PersistentCookieJar::legacyDirectory()
{
    // The user id keeps the jars of users sharing the temporary directory apart: id 1000 gives
    // "tavlopos-cookies-1000".
    return QDir::tempPath() + QStringLiteral("/tavlopos-cookies-%1").arg(::geteuid());
}

int PersistentCookieJar::moveJar(const QString &from, const QString &to)
{
    struct stat info
    {};
    const QByteArray native = QFile::encodeName(from);
    // Not there, not a real directory, or someone else's: left alone, never read.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return 0;
    const QDir source(from);
    const QStringList names = source.entryList({QStringLiteral("*.json")}, QDir::Files);
    int moved = 0;
    if (prepareDirectory(to)) {
        const QDir target(to);
        // Taken before the loop: checked inside it, the first file moved would make the target
        // look occupied and block the rest.
        const bool targetHasJar =
            !target.entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty();
        for (const QString &name : names) {
            const QFileInfo file(source.filePath(name));
            // QDir::Files also lists links to files; following one would copy content from outside
            // the source directory.
            if (targetHasJar || file.isSymLink())
                continue;
            QFile in(file.filePath());
            if (!in.open(QIODevice::ReadOnly))
                continue;
            // QSaveFile writes a temporary file and renames it on commit, so a half-written cookie
            // file does not appear under the final name.
            QSaveFile out(target.filePath(name));
            if (!out.open(QIODevice::WriteOnly))
                continue;
            out.setPermissions(kOwnerOnlyFile);
            out.write(in.readAll());
            if (out.commit()) {
                QFile::setPermissions(target.filePath(name), kOwnerOnlyFile);
                ++moved;
            }
        }
    }
    // The login does not stay behind in the temporary directory.
    for (const QString &name : names)
        QFile::remove(source.filePath(name));
    // Only an empty directory can be removed this way, so anything besides the listed JSON files
    // keeps it in place.
    source.rmdir(from);
    if (moved > 0)
        qCInfo(lcNet) << "cookie jar moved to" << to;
    return moved;
}

QList<QNetworkCookie> PersistentCookieJar::loadForRequest(const QUrl &url) const
{
    return cookiesForUrl(url);
}

void PersistentCookieJar::saveFromResponse(const QUrl &url, const QList<QNetworkCookie> &cookies)
{
    setCookiesFromUrl(cookies, url);
}

bool PersistentCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url)
{
    const bool changed = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    if (changed)
        persist();
    return changed;
}

// QNetworkCookieJar also calls this virtual while inserting, to drop the cookie being replaced. An
// expired cookie in an answer is therefore removed from disk here, although setCookiesFromUrl then
// reports no change and writes nothing itself.
bool PersistentCookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    const bool removed = QNetworkCookieJar::deleteCookie(cookie);
    if (removed)
        persist();
    return removed;
}

void PersistentCookieJar::deleteAll()
{
    // setAllCookies goes past both overrides, hence the explicit persist(); with no cookies left,
    // its final sweep removes each JSON file.
    setAllCookies({});
    persist();
}

void PersistentCookieJar::reload()
{
    if (!m_persistent)
        return;
    QList<QNetworkCookie> loaded;
    const auto now = QDateTime::currentDateTimeUtc();
    const QDir dir(m_directory);
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // With exceptions off, text that does not parse gives a discarded value, which is no
        // array, so a damaged file is skipped and the others still load.
        const auto json = tavlo::Json::parse(file.readAll().toStdString(), nullptr, false);
        if (!json.is_array())
            continue;
        for (const auto &item : json) {
            auto cookie = fromJson(item);
            if (cookie && (cookie->isSessionCookie() || cookie->expirationDate() > now))
                loaded.append(*cookie);
        }
    }
    // Replaces the list rather than merging into it, so cookies held only in memory are dropped.
    // Expired ones skipped above leave the disk at the next persist().
    setAllCookies(loaded);
}

void PersistentCookieJar::persist()
{
    if (!m_persistent)
        return;
    std::map<QString, tavlo::Json> byHost;
    for (const QNetworkCookie &cookie : allCookies()) {
        auto &list = byHost[hostKey(cookie)];
        // operator[] creates a null entry for a new host, turned into an array on first use.
        if (list.is_null())
            list = tavlo::Json::array();
        list.push_back(toJson(cookie));
    }

    const QDir dir(m_directory);
    // File names are the hex of the host, never the host itself.
    QStringList kept;
    for (const auto &[host, list] : byHost) {
        // The host "a.b" becomes "612e62.json".
        const QString name = QString::fromLatin1(host.toUtf8().toHex()) + QStringLiteral(".json");
        // Noted before the write is tried: if writing fails, the host's previous file escapes the
        // sweep below.
        kept.append(name);
        QSaveFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) {
            qCWarning(lcNet) << "cannot write cookie file" << file.fileName();
            continue;
        }
        file.setPermissions(kOwnerOnlyFile);
        file.write(QByteArray::fromStdString(list.dump()));
        if (file.commit())
            QFile::setPermissions(dir.filePath(name), kOwnerOnlyFile);
    }
    // Removes the files of hosts that no longer have a cookie; otherwise reload() would bring
    // those cookies back.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        if (!kept.contains(name))
            QFile::remove(dir.filePath(name));
    }
}
