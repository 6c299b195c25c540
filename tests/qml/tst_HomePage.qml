import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The home view: spinner until the shop loads, then tiles, cards and the drawer.
TestCase {
    id: testCase
    name: "HomePage"
    when: windowShown
    visible: true
    width: 1024
    height: 720

    Component {
        id: homeComponent
        HomePage { width: 1024; height: 720 }
    }

    readonly property string user: JSON.stringify({ user: {
        email: "chai@example.com", businessName: "Chai Point", phoneNumber: 9876543210,
        _id: "65f1c2a9e4b0a1b2c3d4e5f6", createdAt: "2024-03-05T08:37:09.123Z",
        updatedAt: "2024-03-05T08:37:09.123Z" } })

    function init() {
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/get-token", 200, '{"token": "t"}')
    }

    function test_spinner_until_the_shop_loads() {
        TestContext.onJson("GET", "/api/v1/me", 401, '{"message": "Please login"}')
        const page = createTemporaryObject(homeComponent, testCase)
        tryVerify(function() { return TestContext.requestCount("GET", "/api/v1/me") === 2 })
        verify(findChild(page, "homeSpinner").visible)
        verify(!findChild(page, "homeBody").visible)
        verify(!page.drawer.interactive)
        // The spinner stays; a link leads back to the sign-in screen.
        const link = findChild(page, "signInAgain")
        tryCompare(link, "visible", true)
        verify(!findChild(page, "retryLoad").visible)
        compare(findChild(page, "loadFailedText").text, "Your login has ended. Please sign in again.")
        mouseClick(link)
        compare(TestContext.routes(), ["/sign-in"])
    }

    function test_retry_after_a_server_error() {
        TestContext.onJson("GET", "/api/v1/me", 500, '{}')
        const page = createTemporaryObject(homeComponent, testCase)
        const retry = findChild(page, "retryLoad")
        tryCompare(retry, "visible", true)
        verify(!findChild(page, "signInAgain").visible)
        TestContext.onJson("GET", "/api/v1/me", 200, user)
        mouseClick(retry)
        tryCompare(page.logic, "loaded", true)
        verify(!retry.visible)
    }

    function test_tiles_cards_and_drawer() {
        TestContext.onJson("GET", "/api/v1/me", 200, user)
        const page = createTemporaryObject(homeComponent, testCase)
        tryCompare(page.logic, "loaded", true)
        verify(!findChild(page, "homeSpinner").visible)
        compare(page.header.title, "Chai Point")

        mouseClick(findChild(page, "tile_party"))
        compare(TestContext.routes(), ["/", "/party_list"])
        mouseClick(findChild(page, "tile_products"))
        compare(TestContext.routes()[2], "/search-product-list-screen")
        mouseClick(findChild(page, "saleCard"))
        compare(TestContext.routes()[3], "/create_sale")
        const saleCard = findChild(page, "saleCard")
        saleCard.pressAndHoldInterval = 50
        mousePress(saleCard)
        tryVerify(function() { return TestContext.routes().length === 5 })
        mouseRelease(saleCard)
        compare(TestContext.routes()[4], "/create_sale_return")

        mouseClick(findChild(page.header, "appBarBack"))
        tryCompare(page.drawer, "position", 1)
        compare(findChild(page.drawer.contentItem, "drawerBusinessName").text, "Chai Point")
        compare(findChild(page.drawer.contentItem, "drawerEmail").text, "chai@example.com")
        mouseClick(findChild(page.drawer.contentItem, "drawerAbout"))
        tryCompare(page.drawer, "position", 0)
        compare(TestContext.routes()[5], "about")
    }

    function test_logout_from_the_drawer() {
        TestContext.onJson("GET", "/api/v1/me", 200, user)
        const page = createTemporaryObject(homeComponent, testCase)
        tryCompare(page.logic, "loaded", true)
        page.drawer.open()
        tryCompare(page.drawer, "position", 1)
        mouseClick(findChild(page.drawer.contentItem, "drawerLogout"))
        compare(TestContext.routes(), ["/sign-in"])
    }
}
