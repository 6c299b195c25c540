/*
 * Judges links by a fixed list of four schemes, without asking the platform, and opens them
 * through QDesktopServices.
 */
#include "urllauncher.h"

#include <QDesktopServices>

bool UrlLauncher::canLaunch(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
            scheme == QLatin1String("mailto") || scheme == QLatin1String("whatsapp"));
}

bool UrlLauncher::launch(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
