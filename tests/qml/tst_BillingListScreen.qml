import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The pending bills: tiles with their table and totals, empty and failed
// lists, the swipe that asks before deleting, the KOT print dialog and the
// history sheet's "Print again".
TestCase {
    id: testCase
    name: "BillingListScreen"
    when: windowShown
    visible: true
    width: 800
    height: 720

    Component {
        id: pageComponent
        BillingListScreen { width: 800; height: 720 }
    }

    readonly property string kotId: "2024-03-05 14:07:09.123"
    readonly property var chai: ({ _id: "p1", name: "Masala Chai", sellingPrice: 100, purchasePrice: 59,
        quantity: 40, createdAt: "2024-02-29T05:10:11.250Z", GSTRate: "18",
        baseSellingPrice: "84.7457627118644", saleIGST: "15.25", saleCGST: "7.63", saleSGST: "7.63" })
    readonly property var biscuit: ({ _id: "p2", name: "Parle-G", sellingPrice: 10, purchasePrice: 8,
        quantity: 100, createdAt: "2024-01-15T11:45:00.000Z" })

    function bills() {
        return JSON.stringify({ allBillingOrder: [
            { id: null, _id: "b1", kotId: kotId, tableNo: "4",
              orderItems: [{ price: 100, quantity: 2, product: chai, discountAmt: "0" }] },
            { id: null, _id: "b2", kotId: "2024-03-05 15:00:00.000", tableNo: "-1",
              orderItems: [{ price: 10, quantity: 3, product: biscuit, discountAmt: "1.50" }] } ] })
    }

    function init() {
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/pinstatus", 200, "false")
    }

    function picture(item, name) {
        const dir = TestContext.screenshotDir()
        if (dir !== "")
            grabImage(item).save(dir + "/" + name + ".png")
    }

    function tile(page, index) {
        page.grid.positionViewAtIndex(index, GridView.Contain)
        return page.grid.itemAtIndex(index)
    }

    function opened() {
        TestContext.onJson("GET", "/api/v1/billingOrder/all", 200, bills())
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(page.logic, "status", Core.BillingListScreen.Ready)
        waitForItemPolished(page.grid)
        return page
    }

    function test_tiles() {
        const page = opened()
        compare(page.header.title, "Pending orders")
        compare(page.grid.count, 2)
        compare(page.grid.cellHeight, 250)
        verify(!findChild(page, "billsSpinner").visible)

        const first = tile(page, 0)
        verify(findChild(first, "billTable").visible)
        compare(findChild(first, "billTable").value, "4")
        compare(findChild(first, "billSubTotal").value, "₹ 169.49")
        compare(findChild(first, "billTax").value, "₹ 30.50")
        compare(findChild(first, "billDiscount").value, "₹ 0.00")
        compare(findChild(first, "billGrandTotal").value, "₹ 200.00")
        const second = tile(page, 1)
        verify(!findChild(second, "billTable").visible, "no table row for \"-1\"")
        compare(findChild(second, "billDiscount").value, "₹ 1.50")
        // Two columns.
        verify(second.mapToItem(page, 0, 0).x > first.mapToItem(page, 0, 0).x)
        picture(page, "billing-list")

        // A phone: the two columns still hold every text apart.
        page.width = 360
        waitForItemPolished(page.grid)
        const narrow = tile(page, 0)
        const label = findChild(narrow, "billGrandTotal")
        verify(label.children[1].x >= label.children[0].x + label.children[0].width + 6)
        verify(!label.children[0].truncated)
        picture(page, "billing-list-narrow")
        page.width = 800
        waitForItemPolished(page.grid)

        mouseClick(findChild(first, "billSwipe"), 40, 40)
        compare(TestContext.routes()[TestContext.routes().length - 1], "/checkout")
    }

    function test_empty_and_failed() {
        TestContext.queueJson("GET", "/api/v1/billingOrder/all", 500, '{"message": "Try later"}')
        TestContext.onJson("GET", "/api/v1/billingOrder/all", 200, '{"allBillingOrder": []}')
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(page.logic, "status", Core.BillingListScreen.Failed)
        verify(findChild(page, "billsLoadFailed").visible)
        verify(!findChild(page, "billsSpinner").visible)
        mouseClick(findChild(page, "billsRetry"))
        tryCompare(page.logic, "status", Core.BillingListScreen.Ready)
        verify(findChild(page, "billsEmpty").visible)
        compare(findChild(page, "billsEmpty").text, "No bills are pending")

        mouseClick(findChild(page, "refreshBills"))
        tryVerify(() => TestContext.snackMessages().indexOf("Bills Refreshed") >= 0)
    }

    // Drags the tile most of its width to the left (direction -1) or the right (1).
    function swipe(page, index, direction) {
        const item = findChild(tile(page, index), "billSwipe")
        const y = item.height / 2
        const from = direction < 0 ? item.width - 10 : 10
        mousePress(item, from, y)
        for (let step = 1; step <= 10; ++step)
            mouseMove(item, from + direction * step * item.width * 0.09, y)
        mouseRelease(item, from + direction * item.width * 0.9, y)
        tryVerify(() => page.deleteDialog.opened)
        return item
    }

    function test_swipe_asks_before_deleting() {
        TestContext.onJson("DELETE", "/api/v1/billingOrder/" + kotId, 200, '{"message": "Deleted"}')
        const page = opened()
        swipe(page, 0, -1)
        compare(findChild(page.deleteDialog.contentItem, "deleteBillMessage").text, "Are you sure?")
        picture(page, "billing-list-delete")
        // Tapping outside does not close it.
        mouseClick(page, 10, page.height - 10)
        verify(page.deleteDialog.opened)
        mouseClick(findChild(page.deleteDialog.contentItem, "deleteBillNo"))
        tryVerify(() => !page.deleteDialog.visible)
        compare(TestContext.requestCount("DELETE", "/api/v1/billingOrder/" + kotId), 0)
        compare(page.grid.count, 2)

        TestContext.onJson("GET", "/api/v1/billingOrder/all", 200,
                           JSON.stringify({ allBillingOrder: [JSON.parse(bills()).allBillingOrder[1]] }))
        swipe(page, 0, 1)
        mouseClick(findChild(page.deleteDialog.contentItem, "deleteBillYes"))
        tryVerify(() => TestContext.requestCount("DELETE", "/api/v1/billingOrder/" + kotId) === 1)
        tryCompare(page.logic, "status", Core.BillingListScreen.Ready)
        compare(page.grid.count, 1)
    }

    function test_kot_dialog() {
        TestContext.onJson("PUT", "/api/v1/billingorder/" + kotId, 200, '{"message": "Updated"}')
        const page = opened()
        mouseClick(findChild(tile(page, 0), "billPrint"))
        tryVerify(() => page.kotDialog.opened)
        const field = findChild(page.kotDialog.contentItem, "kotTableField")
        compare(field.text, "4")
        compare(field.placeholderText, "Enter Table No (optional)")
        verify(findChild(page.kotDialog.contentItem, "kotSize_58mm") !== null)
        verify(findChild(page.kotDialog.contentItem, "kotSize_80mm") !== null)
        picture(page, "billing-list-kot-dialog")

        // Dismissed with Esc, it opens again from the print icon.
        keyClick(Qt.Key_Escape)
        tryVerify(() => !page.kotDialog.visible)
        verify(!page.logic.kotDialogOpen)
        mouseClick(findChild(tile(page, 0), "billPrint"))
        tryVerify(() => page.kotDialog.opened)

        // No size stored: Enter only saves the new table.
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_7)
        keyClick(Qt.Key_Return)
        tryVerify(() => !page.kotDialog.visible)
        tryCompare(page.logic, "kotDialogOpen", false)
        tryVerify(() => TestContext.requestCount("PUT", "/api/v1/billingorder/" + kotId) === 1)
        compare(JSON.parse(TestContext.lastBody("PUT", "/api/v1/billingorder/" + kotId)).tableNo, "7")
        compare(TestContext.requestCount("GET", "/api/v1/kot/" + kotId), 0)
    }

    function test_history_print_again() {
        TestContext.onJson("GET", "/api/v1/kot/" + kotId, 200, JSON.stringify({ kot: { kotId: kotId, item: [
            { name: "Masala Chai", quantity: 2, createdAt: "2024-03-05 14:07:09.123" },
            { name: "Printed", quantity: 0.0, createdAt: "2024-03-05 14:09:00.000" },
            { name: "Samosa", quantity: 1, createdAt: "2024-03-05 14:20:00.000" } ] } }))
        const page = opened()
        mouseClick(findChild(tile(page, 0), "billHistory"))
        tryCompare(page.historySheet, "opened", true)
        compare(page.historySheet.logic.tableNo, "4")
        const rows = page.historySheet.contentItem
        verify(!findChild(findChild(rows, "kotHistoryRow0"), "kotHistoryPrintAgain").visible)
        verify(findChild(findChild(rows, "kotHistoryRow1"), "kotHistoryPrintAgain").visible)
        verify(!findChild(findChild(rows, "kotHistoryRow2"), "kotHistoryPrintAgain").visible)
        picture(page, "billing-list-history")
    }

    function test_back_goes_home_alone() {
        const page = opened()
        page.goBack()
        compare(TestContext.routes(), ["/home"])
    }
}
