import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The product list view: the grid of cards in both modes, the search box, the
// expiry filter dialogs, picking with the card's stepper and field, "Continue",
// and the card menu behind the PIN lock.
TestCase {
    id: testCase
    name: "SearchProductListScreen"
    when: windowShown
    visible: true
    width: 900
    height: 800

    Component {
        id: screenComponent
        SearchProductListScreen { width: 900; height: 800 }
    }

    function item(id, name, stock, price, gst) {
        const p = { _id: id, name: name, sellingPrice: price, barCode: null, quantity: stock,
                    purchasePrice: 50, user: "shop1", image: null, hsn: null,
                    createdAt: "2024-02-29T05:10:11.250Z", __v: 0 }
        if (gst) {
            p.GSTRate = "18"; p.saleIGST = "18.00"; p.saleCGST = "9.00"; p.saleSGST = "9.00"
            p.baseSellingPrice = "100.00"
        }
        return p
    }

    readonly property string inventory: JSON.stringify({ inventories: [
        item("p1", "Tea", 5, 118, true), item("p2", "Salt", 0, 20, false),
        item("p3", "Rice", 10000, 60, false), item("p4", "Dal", 9999, 99.5, false)] })

    function init() {
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/get-token", 200, '{"token": "t"}')
        TestContext.onJson("GET", "/api/v1/pinstatus", 200, '{"status": false}')
        TestContext.onJson("GET", "/api/v1/inventory/me", 200, inventory)
    }

    function openScreen(selecting, orderType) {
        const screen = createTemporaryObject(screenComponent, testCase, {
            routeArgument: TestContext.productListArgs(selecting, orderType) })
        const grid = findChild(screen, "productGrid")
        tryCompare(grid, "count", 4)
        waitForItemPolished(grid)
        return screen
    }

    // Pictures for a person to look at, when the run asks for them.
    function picture(item, name) {
        const dir = TestContext.screenshotDir()
        if (dir !== "")
            grabImage(item).save(dir + "/" + name + ".png")
    }

    function cell(screen, index) {
        const grid = findChild(screen, "productGrid")
        tryVerify(function() { return grid.itemAtIndex(index) !== null })
        return grid.itemAtIndex(index)
    }

    function test_browsing_shows_the_cards() {
        const screen = openScreen(false, "none")
        compare(screen.header.title, "Product List")
        verify(!findChild(screen, "continueButton").visible)
        verify(findChild(screen, "addButton").visible)

        const tea = cell(screen, 0)
        compare(findChild(tea, "cardName").text, "Tea")
        compare(findChild(tea, "cardAvailable").text, "5.000")
        verify(findChild(tea, "cardPrice").visible)
        compare(findChild(tea, "cardPrice").text, "₹ 100.00")
        compare(findChild(tea, "cardGst").text, "₹ 18.00")
        compare(findChild(tea, "cardNetPrice").text, "₹ 118.0")
        compare(findChild(cell(screen, 1), "cardPrice").visible, false)
        compare(findChild(cell(screen, 2), "cardAvailable").text, "Unlimited")
        compare(findChild(cell(screen, 3), "cardAvailable").text, "9999.000")
        compare(findChild(cell(screen, 3), "cardNetPrice").text, "₹ 99.5")

        picture(screen, "list-browsing")
        // A tap picks nothing and shows nothing.
        mouseClick(tea, 20, 20)
        verify(!findChild(tea, "pickedBadge").visible)
        verify(!findChild(tea, "cardStepper").visible)
        compare(TestContext.snackMessages(), [])
    }

    function test_picking_for_a_sale() {
        const screen = openScreen(true, "sale")
        verify(findChild(screen, "continueButton").visible)

        mouseClick(findChild(screen, "continueButton"))
        compare(TestContext.snackMessages(), ["Please select products before continuing"])

        // No stock: not available.
        mouseClick(cell(screen, 1), 20, 20)
        compare(TestContext.snackMessages()[1], "Item not available")
        verify(!findChild(cell(screen, 1), "pickedBadge").visible)

        const tea = cell(screen, 0)
        mouseClick(tea, 20, 20)
        tryCompare(findChild(tea, "pickedBadge"), "visible", true)
        const stepper = findChild(tea, "cardStepper")
        verify(stepper.visible)
        const field = findChild(tea, "cardQuantity")
        compare(field.text, "1.0")
        mouseClick(findChild(tea, "cardIncrease"))
        compare(field.text, "2.0")

        // 9 typed with 5 in stock is refused; the field shows the picked 2 again.
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_9)
        keyClick(Qt.Key_Return)
        compare(TestContext.snackMessages()[2], "Quantity not available")
        compare(field.text, "2.0")

        // "-" in the field is refused at once.
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Minus)
        compare(TestContext.snackMessages()[3], "Negative quantity not allowed")
        field.selectAll()
        keyClick(Qt.Key_4)
        keyClick(Qt.Key_Return)
        compare(field.text, "4.0")
        compare(screen.logic.pickedCount, 1)

        mouseClick(findChild(tea, "cardDecrease"))
        compare(field.text, "3.0")
        picture(screen, "list-selecting")

        Core.GlobalServices.navigator.pushNamed("/search-product-list-screen", screen.routeArgument)
        mouseClick(findChild(screen, "continueButton"))
        compare(TestContext.routes(), ["/"])
        compare(TestContext.snackMessages().length, 4)
    }

    function test_typing_zero_unpicks() {
        const screen = openScreen(true, "estimate")
        const salt = cell(screen, 1)
        mouseClick(salt, 20, 20) // an estimate takes a product without stock
        tryCompare(findChild(salt, "pickedBadge"), "visible", true)
        const field = findChild(salt, "cardQuantity")
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_0)
        keyClick(Qt.Key_Return)
        tryCompare(findChild(salt, "pickedBadge"), "visible", false)
        verify(!findChild(salt, "cardStepper").visible)
        compare(screen.logic.pickedCount, 0)
    }

    function test_search_box() {
        const screen = openScreen(false, "none")
        const grid = findChild(screen, "productGrid")
        TestContext.onJson("GET", "/api/v1/inventory/me", 200, '{"inventories": []}')
        const search = findChild(screen, "searchField")
        search.forceActiveFocus()
        keyClick(Qt.Key_X)
        tryCompare(findChild(screen, "emptyText"), "visible", true)
        compare(findChild(screen, "emptyText").text, "No products found!")
        tryCompare(grid, "visible", false)

        TestContext.onJson("GET", "/api/v1/inventory/me", 200, inventory)
        keyClick(Qt.Key_Backspace)
        tryCompare(grid, "count", 4)
        verify(grid.visible)
    }

    function test_search_result_shows_from_the_top() {
        let many = []
        for (let i = 1; i <= 20; ++i)
            many.push(item("m" + i, "Item " + i, 5, 10 + i, false))
        TestContext.onJson("GET", "/api/v1/inventory/me", 200, JSON.stringify({ inventories: many }))
        const screen = createTemporaryObject(screenComponent, testCase, {
            routeArgument: TestContext.productListArgs(false, "none") })
        const grid = findChild(screen, "productGrid")
        tryCompare(grid, "count", 20)
        grid.positionViewAtEnd()
        waitForItemPolished(grid)
        verify(grid.contentY > grid.originY)

        // The cards on screen show the search's products, from the first.
        let found = []
        for (let i = 1; i <= 12; ++i)
            found.push(item("f" + i, "Found " + i, 5, 10 + i, false))
        TestContext.onJson("GET", "/api/v1/inventory/me", 200, JSON.stringify({ inventories: found }))
        screen.logic.searchText = "found"
        tryCompare(grid, "count", 12)
        waitForItemPolished(grid)
        compare(grid.contentY, grid.originY)
        compare(findChild(cell(screen, 0), "cardName").text, "Found 1")
        compare(findChild(cell(screen, 1), "cardName").text, "Found 2")
    }

    function test_expiry_filter() {
        TestContext.onJson("GET", "/api/v1/me", 200,
                           '{"user": {"_id": "u1", "email": "chai@example.com"}}')
        TestContext.onJson("GET", "/api/v1/inventory/u1/expiring/30", 200,
                           JSON.stringify({ expiringItems: [item("p9", "Milk", 3, 30, false)] }))
        const screen = openScreen(false, "none")
        mouseClick(findChild(screen.header, "filterButton"))
        const filter = findChild(screen, "filterDialog")
        tryCompare(filter, "opened", true)
        mouseClick(findChild(filter.contentItem, "expiryEntry"))
        const expiry = findChild(screen, "expiryDialog")
        tryCompare(expiry, "opened", true)
        picture(screen.Window.window.contentItem, "list-expiry-dialog")
        verify(findChild(expiry.contentItem, "expiryChoice7").checked)
        mouseClick(findChild(expiry.contentItem, "expiryChoice30"))
        verify(findChild(expiry.contentItem, "expiryChoice30").checked)
        mouseClick(findChild(expiry.contentItem, "expirySubmit"))
        tryCompare(expiry, "visible", false)
        tryCompare(filter, "visible", false)

        const grid = findChild(screen, "productGrid")
        tryCompare(grid, "count", 1)
        compare(TestContext.requestCount("GET", "/api/v1/inventory/u1/expiring/30"), 1)
        picture(screen, "list-expiring")
        const chip = findChild(screen, "filterChip")
        verify(chip.visible)
        mouseClick(findChild(chip, "clearFilterButton"))
        tryCompare(grid, "count", 4)
        verify(!chip.visible)
    }

    function test_card_menu_behind_the_pin() {
        const screen = openScreen(false, "none")
        const tea = cell(screen, 0)
        const menu = findChild(tea, "cardMenu")
        mouseClick(findChild(tea, "cardMenuButton"))
        tryCompare(menu, "opened", true)
        compare(menu.itemAt(0).text, "Edit")
        compare(menu.itemAt(1).text, "Copy")
        compare(menu.itemAt(2).text, "Delete")
        picture(screen.Window.window.contentItem, "list-card-menu")
        // The menu is not a tap on the card.
        compare(screen.logic.pickedCount, 0)

        // Lock off: "Edit" opens the editor at once.
        mouseClick(menu.itemAt(0))
        tryVerify(function() { return TestContext.routes().join() === "/,/create-product" })

        // Lock on: the PIN is asked for first.
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/pinstatus", 200, '{"status": true}')
        mouseClick(findChild(tea, "cardMenuButton"))
        tryCompare(menu, "opened", true)
        mouseClick(menu.itemAt(2))
        tryVerify(function() { return TestContext.routes().join() === "/,pin-dialog" })
        compare(TestContext.requestCount("DELETE", "/api/v1/del/inventory/p1"), 0)
        compare(findChild(screen, "productGrid").count, 4)
    }
}
