import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The four order entry views: the cart cards bound to the lines, the buttons
// under them, the discount dialog opened by a long press, the keyboard
// scanner of the sale screen, and where "Continue" goes.
TestCase {
    id: testCase
    name: "OrderEntryScreens"
    when: windowShown
    visible: true
    width: 900
    height: 800

    Component { id: saleComponent; CreateSale { width: 900; height: 800 } }
    Component { id: purchaseComponent; CreatePurchase { width: 900; height: 800 } }
    Component { id: estimateComponent; CreateEstimate { width: 900; height: 800 } }
    Component { id: returnComponent; CreateSaleReturn { width: 900; height: 800 } }

    function item(id, name, stock, price, gst) {
        const p = { _id: id, name: name, sellingPrice: price, barCode: null, quantity: stock,
                    purchasePrice: 50, user: "shop1", image: null, hsn: null,
                    createdAt: "2024-02-29T05:10:11.250Z", __v: 0 }
        if (gst) {
            p.GSTRate = "18"; p.saleIGST = "18.00"; p.saleCGST = "9.00"; p.saleSGST = "9.00"
            p.baseSellingPrice = "100.00"; p.purchaseIGST = "9.00"; p.basePurchasePrice = "50.00"
            p.purchasePrice = 59
        }
        return p
    }
    readonly property var chai: item("g", "Masala Chai", 10, 118, true)
    readonly property var bun: item("b", "Bun", 10, 15, false)
    readonly property string twoLines: JSON.stringify([
        { item: chai, quantity: 2 }, { item: bun, quantity: 1, discount: "3.00" }])

    function init() {
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/get-token", 200, '{"token": "t"}')
        TestContext.onJson("GET", "/api/v1/inventory/g", 200, JSON.stringify({ inventory: chai }))
    }

    function picture(item, name) {
        const dir = TestContext.screenshotDir()
        if (dir !== "")
            grabImage(item).save(dir + "/" + name + ".png")
    }

    function open(component, argument) {
        const screen = createTemporaryObject(component, testCase, { routeArgument: argument })
        waitForItemPolished(screen)
        return screen
    }

    function card(screen, index) {
        const grid = findChild(screen, "lineGrid")
        tryVerify(function() { return grid.itemAtIndex(index) !== null })
        return grid.itemAtIndex(index)
    }

    function buttonTexts(screen) {
        return [findChild(screen, "addManuallyButton").text,
                findChild(screen, "thirdButton").text]
    }

    function longPress(screen, target) {
        mousePress(target, 20, 20)
        tryVerify(function() { return findChild(screen, "discountDialog").opened }, 5000)
        mouseRelease(target, 20, 20)
    }

    function test_sale_shows_its_lines() {
        const screen = open(saleComponent, TestContext.billingPageArgs(twoLines, "k1", "4"))
        compare(screen.header.title, "Sales")
        compare(buttonTexts(screen), ["Add manually", "Scan barcode"])
        verify(!findChild(screen, "noProductsText").visible)

        const tea = card(screen, 0)
        compare(findChild(tea, "lineName").text, "Masala Chai")
        compare(findChild(tea, "lineQuantity").text, "2.0")
        compare(findChild(tea, "lineAmount").text, "₹ 200.00")
        compare(findChild(tea, "lineTax").text, "₹ 36.0")
        compare(findChild(tea, "lineItemTotal").text, "₹ 236.00")
        compare(findChild(card(screen, 1), "lineDiscount").text, "₹ 3.00")
        picture(screen, "sale-lines")

        // "+" follows the discount; a typed quantity above the stock is refused.
        mouseClick(findChild(card(screen, 1), "lineIncrease"))
        compare(findChild(card(screen, 1), "lineQuantity").text, "2.0")
        compare(findChild(card(screen, 1), "lineDiscount").text, "₹ 6.00")
        const field = findChild(card(screen, 1), "lineQuantity")
        field.forceActiveFocus()
        field.selectAll()
        keyClick("1"); keyClick("1")
        keyClick(Qt.Key_Return)
        verify(TestContext.snackMessages().indexOf("Quantity not available") >= 0)
        compare(findChild(card(screen, 1), "lineQuantity").text, "2.0")
        mouseClick(findChild(card(screen, 1), "lineDecrease"))
        mouseClick(findChild(card(screen, 1), "lineDecrease"))
        compare(findChild(screen, "lineGrid").count, 1)
    }

    function test_sale_discount_dialog() {
        const screen = open(saleComponent, TestContext.billingPageArgs(twoLines, "", ""))
        longPress(screen, card(screen, 0))
        const dialog = findChild(screen, "discountDialog")
        compare(findChild(dialog, "discountTitle").text, "Discount")
        const taxable = findChild(dialog, "taxableField")
        const total = findChild(dialog, "totalField")
        compare(taxable.placeholderText, "Enter Taxable Value   (100.00)")
        compare(total.placeholderText, "Enter total value   (118.0)")
        verify(total.visible)

        taxable.forceActiveFocus()
        keyClick("9"); keyClick("0")
        total.forceActiveFocus()
        keyClick("5")
        verify(findChild(dialog, "bothFieldsError").visible)
        compare(findChild(dialog, "bothFieldsError").text, "Do not fill both fields")
        waitForItemPolished(dialog.contentItem)
        picture(testCase, "sale-discount-dialog")
        keyClick(Qt.Key_Backspace)
        verify(!findChild(dialog, "bothFieldsError").visible)

        mouseClick(findChild(dialog, "discountSubmit"))
        tryVerify(function() { return !dialog.visible })
        const tea = card(screen, 0)
        compare(findChild(tea, "lineDiscount").text, "₹ 20.00")
        compare(findChild(tea, "lineAmount").text, "₹ 200.00")
        compare(findChild(tea, "lineItemTotal").text, "₹ 212.40")
        picture(screen, "sale-discounted")

        // A tap outside closes it; a second long press opens it again, empty.
        longPress(screen, card(screen, 0))
        compare(findChild(dialog, "taxableField").text, "")
        mouseClick(testCase, 5, 5)
        tryVerify(function() { return !dialog.visible })
        verify(!screen.logic.discountDialogOpen)
    }

    function test_sale_keyboard_scanner() {
        TestContext.onJson("GET", "/api/v1/inventory/barcode/8901", 200, JSON.stringify({ inventory: bun }))
        TestContext.setFlagPreference("barcode-button-preference", true)
        const screen = open(saleComponent, undefined)
        verify(findChild(screen, "noProductsText").visible)
        screen.forceActiveFocus()
        keyClick("8"); keyClick("9"); keyClick("0"); keyClick("1")
        keyClick(Qt.Key_Return)
        tryCompare(findChild(screen, "lineGrid"), "count", 1)
        compare(findChild(card(screen, 0), "lineName").text, "Bun")
        compare(TestContext.requestCount("GET", "/api/v1/inventory/barcode/8901"), 1)
    }

    function test_sale_continue() {
        TestContext.setFlagPreference("barcode-button-preference", true)
        const empty = open(saleComponent, undefined)
        mouseClick(findChild(empty, "continueButton"))
        compare(TestContext.snackMessages(), ["No products added !"])
        picture(empty, "sale-empty")
        empty.destroy()

        TestContext.onJson("PUT", "/api/v1/kot/k1", 200, "{}")
        TestContext.onJson("PUT", "/api/v1/billingorder/k1", 200, "{}")
        const screen = open(saleComponent, TestContext.billingPageArgs(twoLines, "k1", "4"))
        mouseClick(findChild(card(screen, 0), "lineIncrease"))
        mouseClick(findChild(screen, "continueButton"))
        tryVerify(function() { return TestContext.routes().join() === "/,/billing-list" })
        compare(TestContext.requestCount("PUT", "/api/v1/kot/k1"), 1)
        compare(JSON.parse(TestContext.lastBody("PUT", "/api/v1/kot/k1")).item[0].quantity, 1)
    }

    function test_purchase() {
        const screen = open(purchaseComponent, TestContext.billingPageArgs(twoLines, "", ""))
        compare(screen.header.title, "Purchase")
        compare(buttonTexts(screen), ["Add Product", "Create Product"])
        verify(findChild(screen, "continueButton").visible)
        const first = card(screen, 0)
        compare(findChild(first, "lineDiscount").text, "₹ ")
        compare(findChild(first, "lineAmount").text, "₹ 100.0")
        compare(findChild(first, "lineItemTotal").text, "₹ 118.00")
        picture(screen, "purchase-lines")
        mouseClick(findChild(screen, "thirdButton"))
        compare(TestContext.routes(), ["/", "/create-product"])
    }

    function test_estimate_rebuilds_and_continues() {
        const lines = JSON.stringify([{ item: chai, quantity: 1, price: 106.2 }])
        const screen = open(estimateComponent, TestContext.estimateArgs(lines, true))
        compare(screen.header.title, "Estimates")
        compare(buttonTexts(screen), ["Add manually", "Scan barcode"])
        compare(findChild(card(screen, 0), "lineItemTotal").text, "₹ 106.20")
        picture(screen, "estimate-lines")
        mouseClick(findChild(screen, "continueButton"))
        compare(TestContext.routes(), ["/", "/checkout"])
    }

    function test_sale_return_short_dialog() {
        const screen = open(returnComponent, undefined)
        compare(screen.header.title, "Sales Return")
        verify(findChild(screen, "noProductsText").visible)
        mouseClick(findChild(screen, "continueButton"))
        compare(TestContext.snackMessages(), ["No Products added"])

        // A product picked with quantity 3 gives a return line of 3, even with no stock.
        mouseClick(findChild(screen, "addManuallyButton"))
        compare(TestContext.routes(), ["/", "/search-product-list-screen"])
        TestContext.popWithPicked(JSON.stringify([{ item: item("g", "Masala Chai", 0, 118, true), quantity: 3 }]))
        tryCompare(findChild(screen, "lineGrid"), "count", 1)
        compare(findChild(card(screen, 0), "lineQuantity").text, "3.0")
        mouseClick(findChild(card(screen, 0), "lineIncrease"))
        compare(findChild(card(screen, 0), "lineQuantity").text, "4.0")

        longPress(screen, card(screen, 0))
        const dialog = findChild(screen, "discountDialog")
        verify(!findChild(dialog, "discountTitle").visible)
        compare(findChild(dialog, "totalField").placeholderText, "Enter total (118.0)")
        waitForItemPolished(dialog.contentItem)
        picture(testCase, "return-discount-dialog")
        mouseClick(findChild(dialog, "discountSubmit"))
        tryVerify(function() { return !dialog.visible })
    }
}
