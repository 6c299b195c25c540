import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Test
import TavloPOS.Core as Core

// Every screen built so far, in a phone-sized window (360 x 640) and on a
// full-HD screen (1920 x 1080): what matters is inside the window, or can be
// scrolled to, and nothing sticks out sideways.
TestCase {
    id: testCase
    name: "WindowSizes"
    when: windowShown
    visible: true
    width: 1920
    height: 1080

    readonly property string user: '{"email": "shop@example.com", "businessName": "Sharma General Stores and Sons", "createdAt": "2024-01-05T10:00:00Z", "updatedAt": "2024-01-05T10:00:00Z"}'

    Component { id: splash; SplashScreen {} }
    Component { id: signIn; SignInPage {} }
    Component { id: switchAccount; SwitchAccountPage {} }
    Component { id: changePassword; ChangePassword {} }
    Component { id: setPin; SetPinPage {} }
    Component { id: preferences; DefaultPreferences {} }
    Component { id: home; HomePage {} }
    Component { id: about; AboutOptionPage {} }
    Component { id: forgotPassword; ForgotPasswordPage {} }

    function init() {
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/version/latest/tavloPos", 500, "{}")
        TestContext.onJson("GET", "/api/v1/me", 200, '{"user": ' + user + '}')
        TestContext.onJson("GET", "/api/v1/get-token", 200, '{"token": "t"}')
        TestContext.onJson("GET", "/api/v1/pinstatus", 200, '{"status": true}')
    }

    function test_fits_data() {
        const screens = [
            { name: "splash", component: splash, parts: ["splashLogo"] },
            { name: "sign-in", component: signIn,
              parts: ["signInHeading", "signInSubHeading", "emailField", "forgotPasswordLink", "passwordField", "rememberMeBox", "loginButton"] },
            { name: "switch account", component: switchAccount, parts: ["appBarTitle", "addAccountButton"] },
            { name: "change password", component: changePassword,
              parts: ["emailField", "currentPasswordField", "newPasswordField", "confirmPasswordField", "changeButton"] },
            { name: "set pin", component: setPin, argument: true,
              parts: ["oldPinRow", "newPinRow", "confirmPinRow", "submitPinButton", "deletePinButton"] },
            { name: "preferences", component: preferences,
              parts: ["shareSwitch", "barcodeSwitch", "pendingSwitch", "billSizeField", "kotSizeField", "pinLockButton"] },
            { name: "home", component: home, loaded: true,
              parts: ["appBarTitle", "tile_products", "tile_party", "tile_expense", "tile_reports",
                      "createInvoiceHeading", "purchaseCard", "saleCard"] },
            { name: "about", component: about, parts: ["appBarTitle", "aboutVersion", "termsEntry", "privacyEntry"] },
            { name: "forgot password", component: forgotPassword, parts: ["appBarTitle", "setPasswordCommand", "backToSignIn"] }
        ]
        const sizes = [{ w: 360, h: 640 }, { w: 1280, h: 800 }, { w: 1920, h: 1080 }]
        const rows = []
        for (const screen of screens)
            for (const size of sizes)
                rows.push({ tag: screen.name + " " + size.w + "x" + size.h, screen: screen, w: size.w, h: size.h })
        return rows
    }

    function scroller(item) {
        for (let p = item.parent; p; p = p.parent)
            if (p instanceof Flickable)
                return p
        return null
    }

    function checkInside(page, item, label) {
        verify(item.visible, label + " is visible")
        verify(item.width > 0 && item.height > 0, label + " has a size")
        const at = item.mapToItem(page, 0, 0)
        verify(at.x >= -0.5 && at.x + item.width <= page.width + 0.5,
               label + " sticks out sideways: x " + at.x + ", width " + item.width + " of " + page.width)
        if (at.y >= -0.5 && at.y + item.height <= page.height + 0.5)
            return
        // Below the fold: it must be reachable by scrolling.
        const flick = scroller(item)
        verify(flick, label + " is outside the window and nothing scrolls to it")
        const inContent = item.mapToItem(flick.contentItem, 0, 0)
        verify(inContent.y + item.height <= flick.contentHeight + 0.5, label + " is beyond the scrollable area")
    }

    function test_fits(data) {
        const props = { width: data.w, height: data.h }
        if (data.screen.argument !== undefined)
            props.routeArgument = data.screen.argument
        const page = createTemporaryObject(data.screen.component, testCase, props)
        verify(page)
        if (data.screen.loaded)
            tryCompare(page.logic, "loaded", true)
        waitForRendering(page, 50)
        for (const name of data.screen.parts) {
            const item = findChild(page, name)
            verify(item, name + " exists")
            checkInside(page, item, name)
            // What a control draws is inside too (a switch's track).
            if (item.indicator)
                checkInside(page, item.indicator, name + "/indicator")
            // Labels inside a part are inside too (a tile's name, a button's text).
            for (const inner of ["homeCardLabel", "customButtonLabel"]) {
                const label = findChild(item, inner)
                if (label && label.visible)
                    checkInside(page, label, name + "/" + inner)
            }
        }
    }

    // The home screen keeps its parts together: no wide empty band between the
    // tiles and "Create Invoice", however tall the window.
    function test_home_has_no_empty_band_data() {
        return [{ tag: "1280x800", w: 1280, h: 800 }, { tag: "1920x1080", w: 1920, h: 1080 }, { tag: "480x800", w: 480, h: 800 }]
    }

    function test_home_has_no_empty_band(data) {
        const page = createTemporaryObject(home, testCase, { width: data.w, height: data.h })
        tryCompare(page.logic, "loaded", true)
        const grid = findChild(page, "homeGrid")
        const heading = findChild(page, "createInvoiceHeading")
        const gridBottom = grid.mapToItem(page, 0, grid.height).y
        const headingTop = heading.mapToItem(page, 0, 0).y
        verify(headingTop - gridBottom < 64, "gap " + (headingTop - gridBottom))
        // At 480 wide the sale card is whole (it was clipped once).
        const sale = findChild(page, "saleCard")
        const right = sale.mapToItem(page, sale.width, 0).x
        verify(right <= data.w, "sale card ends at " + right)
    }
}
