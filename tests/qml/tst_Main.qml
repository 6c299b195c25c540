import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The window: the stack follows the navigator; snackbars and the loader show over it.
TestCase {
    id: testCase
    name: "Main"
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

    function stack() { return findChild(window.contentItem, "stackView") }

    function test_stack_follows_the_navigator() {
        const nav = Core.GlobalServices.navigator
        tryCompare(stack(), "depth", 1)
        compare(stack().currentItem.screenName, "SplashScreen")

        nav.pushNamed("/pdf-preview")
        tryCompare(stack(), "depth", 2)
        compare(stack().currentItem.objectName, "notBuiltPage")
        compare(findChild(stack().currentItem, "notBuiltText").text, "PdfPreviewPage is not built yet.")

        nav.pushNamed("/no-such-screen")
        tryCompare(stack(), "depth", 3)
        compare(stack().currentItem.objectName, "splashScreen")

        nav.pop()
        nav.pushReplacementNamed("/expense")
        tryCompare(stack(), "depth", 2)
        compare(stack().currentItem.routeName, "/expense")

        nav.pushNamedAndRemoveAll("/sign-in")
        tryCompare(stack(), "depth", 1)
        compare(stack().currentItem.routeName, "/sign-in")
    }

    function test_snackbar_shows_the_message_in_colour() {
        Core.GlobalServices.errorSnackBar("Product not found")
        const bar = findChild(window.snackBarHost, "snackBar")
        tryCompare(bar, "visible", true)
        compare(findChild(bar, "snackBarText").text, "Product not found")
        compare(findChild(bar, "snackBarText").color, Qt.color("white"))
        verify(bar.color.r > 0.9 && bar.color.g < 0.4)
        Core.GlobalServices.infoSnackBar("Quantity not available")
        mouseClick(bar) // a tap moves on to the next one
        compare(findChild(bar, "snackBarText").text, "Quantity not available")
        verify(Qt.colorEqual(bar.color, "#F57C00"))
    }

    function test_snackbar_shows_above_dialogs() {
        Core.GlobalServices.navigator.pushNamed("/home")
        window.pinDialog.open()
        tryCompare(window.pinDialog, "opened", true)
        Core.GlobalServices.errorSnackBar("Too many attempts, try again later")
        const bar = findChild(window.snackBarHost, "snackBar")
        tryCompare(bar, "visible", true)
        // Same layer as the dialog and its dimming, stacked above both.
        compare(window.snackBarHost.parent, window.pinDialog.parent)
        verify(window.snackBarHost.z > window.pinDialog.z)
        const overlay = window.snackBarHost.parent
        const centre = bar.mapToItem(overlay, bar.width / 2, bar.height / 2)
        let top = null
        for (let i = 0; i < overlay.children.length; ++i) {
            const child = overlay.children[i]
            if (child.visible && child.contains(child.mapFromItem(overlay, centre.x, centre.y))
                    && (top === null || child.z >= top.z))
                top = child
        }
        compare(top, window.snackBarHost)
        window.pinDialog.close()
    }

    function test_window_has_a_minimum_size() {
        verify(window.minimumWidth >= 320 && window.minimumWidth <= 360)
        verify(window.minimumHeight >= 480 && window.minimumHeight <= 640)
    }

    function test_loader_is_modal_until_popped() {
        Core.GlobalServices.showBottomSheetLoader()
        const sheet = window.loaderSheet
        verify(sheet)
        tryCompare(sheet, "opened", true)
        keyClick(Qt.Key_Escape)
        mouseClick(window.contentItem, 10, 10)
        verify(sheet.opened)
        Core.GlobalServices.navigator.pop()
        tryCompare(sheet, "visible", false)
        compare(stack().depth, 1)
    }
}
