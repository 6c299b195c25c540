import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The camera scanner's page over the window. There is no camera here: the
// page says so, and "Cancel" gives the empty text.
TestCase {
    id: testCase
    name: "BarcodeScanner"
    when: windowShown

    Component {
        id: mainComponent
        Main { visible: true }
    }

    property var window

    function init() {
        TestContext.onJson("GET", "/api/v1/version/latest/tavloPos", 500, "{}")
        window = createTemporaryObject(mainComponent, testCase)
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/version/latest/tavloPos", 500, "{}")
    }

    function openScanner() {
        TestContext.startCameraScan()
        const sheet = window.scannerSheet
        tryCompare(sheet, "opened", true)
        tryVerify(() => sheet.logic !== null)
        return sheet
    }

    function test_no_camera_page_and_cancel() {
        const loaderId = Core.GlobalServices.showBottomSheetLoader()
        const sheet = openScanner()
        // Over the loader, as the scan-to-line operation opens it.
        verify(window.loaderSheet.opened)
        verify(sheet.z > window.loaderSheet.z)

        compare(sheet.logic.cameraAvailable, false)
        const error = findChild(sheet.contentItem, "scannerError")
        verify(error.visible)
        compare(error.text, "No camera found on this device")
        compare(findChild(sheet.contentItem, "scanLine").visible, false)
        compare(findChild(sheet.contentItem, "scannerFlash"), null)
        const cancel = findChild(sheet.contentItem, "scannerCancel")
        compare(cancel.text, "Cancel")

        mouseClick(cancel)
        tryCompare(TestContext, "scanFinished", true)
        compare(TestContext.lastScan, "")
        tryCompare(sheet, "visible", false)
        // The scanner closes only itself.
        verify(window.loaderSheet.opened)
        Core.GlobalServices.closeLoader(loaderId)
        tryCompare(window.loaderSheet, "visible", false)
        compare(Core.GlobalServices.navigator.depth, 1)
    }

    function test_scan_line_is_black() {
        const sheet = openScanner()
        verify(Qt.colorEqual(findChild(sheet.contentItem, "scanLine").color, "#000000"))
        sheet.logic.cancel()
        tryCompare(TestContext, "scanFinished", true)
    }
}
