/*
 * Passes a local path to QDesktopServices as a file URL.
 */
#include "fileopener.h"

#include <QDesktopServices>
#include <QUrl>

bool FileOpener::open(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
