/*
 * Shows the scanner sheet over the current screen and suspends until the navigator delivers its
 * result, returned as text.
 */
#include "camerascanner.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "core/locator.h"

QCoro::Task<QString> CameraScanner::scanBarcode()
{
    Navigator *navigator = locator().get<GlobalServices>().navigator();
    if (!navigator || !navigator->hasScreen())
        co_return QString();
    const QVariant code = co_await navigator->pushSheetForResult(sheetName);
    co_return code.toString();
}
