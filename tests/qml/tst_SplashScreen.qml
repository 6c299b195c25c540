import QtQuick
import QtTest
import TavloPOS
import TavloPOS.Test
import TavloPOS.Core as Core

// The splash view: logo, and the update prompt with its "Update" action.
TestCase {
    id: testCase
    name: "SplashScreen"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component {
        id: splashComponent
        SplashScreen {
            width: 800
            height: 600
        }
    }

    function init() {
        TestContext.reset()
    }

    function test_logo_is_shown() {
        TestContext.onJson("GET", "/api/v1/version/latest/tavloPos", 500, "{}")
        const page = createTemporaryObject(splashComponent, testCase)
        const logo = findChild(page, "splashLogo")
        verify(logo)
        tryCompare(logo, "status", Image.Ready)
        verify(logo.width <= 700)
        verify(logo.paintedWidth > 0 && logo.paintedHeight > 0)
    }

    function test_update_prompt_for_another_version() {
        TestContext.onJson("GET", "/api/v1/version/latest/tavloPos", 200, '{"data": {"version": "1.0.2"}}')
        const page = createTemporaryObject(splashComponent, testCase)
        const dialog = findChild(page, "updateDialog")
        tryCompare(dialog, "visible", true)
        compare(dialog.title, "Update Available")
        compare(findChild(page, "updateDialogText").text,
                "A new version of TavloPOS is available.\nPlease update to the latest version.")
        const button = findChild(page, "updateButton")
        mouseClick(button)
        compare(TestContext.launchedUrls().length, 1)
        // The prompt stays; it cannot be dismissed.
        keyClick(Qt.Key_Escape)
        verify(dialog.visible)
    }

    function test_no_prompt_when_the_query_fails() {
        TestContext.onJson("GET", "/api/v1/version/latest/tavloPos", 404, '{"message": "gone"}')
        const page = createTemporaryObject(splashComponent, testCase)
        tryCompare(page.logic, "phase", Core.SplashScreen.Idle)
        verify(!findChild(page, "updateDialog").visible)
        compare(TestContext.routes(), ["/"])
    }
}
