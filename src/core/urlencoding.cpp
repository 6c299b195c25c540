/*
 * Turns text into percent-encoded UTF-8 for use in a URL, with lone dot segments handled apart.
 */
#include "urlencoding.h"

#include <QByteArray>

namespace tavlo {

QString encodePathSegment(const QString &value)
{
    // The general encoding leaves dots as they are, so these two values need their own branches.
    if (value == QLatin1String("."))
        return QStringLiteral("%2E");
    if (value == QLatin1String(".."))
        return QStringLiteral("%2E%2E");
    // Unreserved characters (RFC 3986) pass; everything else is encoded.
    return QString::fromLatin1(value.toUtf8().toPercentEncoding("-._~"));
}

QString encodeQueryComponent(const QString &value)
{
    return QString::fromLatin1(value.toUtf8().toPercentEncoding("-._~"));
}

} // namespace tavlo
