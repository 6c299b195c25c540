#include "sharesheet.h"

#include "core/logging.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool ShareSheet::shareFile(const QString &path, const QString &mimeType)
{
    // A desktop has no share sheet: show the file where it was saved.
    const QString folder = QFileInfo(path).absolutePath();
    const bool shown = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    if (!shown)
        qCWarning(lcPlatform) << "no file manager showed" << folder << "for" << mimeType;
    return shown;
}
