#pragma once

#include <QCoroTask>
#include <QString>

/**
 * The device camera as a barcode scanner. `scanBarcode` opens the scanning
 * page over the current screen (viewfinder, a black scan line, "Cancel", no
 * flash button) and waits until it closes: with the first code the camera
 * reads, or with an empty text when the user cancelled. Without a camera the
 * page says so and "Cancel" gives the empty text.
 *
 * Reads EAN-13, EAN-8, UPC-A, UPC-E, Code 128, Code 39 and QR codes, one per
 * call. The page is the window's "barcode-scanner" sheet
 * (qml/controls/BarcodeScannerSheet.qml with `BarcodeScannerPage`).
 */
class CameraScanner
{
public:
    /** The navigator sheet that shows the scanning page. */
    static inline const QString sheetName = QStringLiteral("barcode-scanner");

    virtual ~CameraScanner() = default;

    /** One code; empty when cancelled or when no screen is shown to scan over. */
    virtual QCoro::Task<QString> scanBarcode();
};
