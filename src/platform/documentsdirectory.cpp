/*
 * Joins a fixed folder name to the application's writable data location, without creating the
 * directory.
 */
#include "documentsdirectory.h"

#include <QDir>
#include <QStandardPaths>

namespace tavlo {

QString applicationDocumentsDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("documents"));
}

} // namespace tavlo
