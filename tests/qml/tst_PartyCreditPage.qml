import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The credit ledger: bubbles newest at the bottom, the balance line, the
// "Given" sheet, the menu of a pure entry, and the reminder icon.
TestCase {
    id: testCase
    name: "PartyCreditPage"
    when: windowShown
    visible: true
    width: 800
    height: 700

    Component {
        id: pageComponent
        PartyCreditPage { width: 800; height: 700 }
    }

    function entry(id, createdAt, mode, amount) {
        return { _id: id, orderItems: [], modeOfPayment: [{ mode: mode, amount: amount }],
                 total: amount, createdAt: createdAt }
    }

    function init() {
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/me", 200, JSON.stringify({ user: {
            _id: "u1", email: "chai@example.com", businessName: "Chai Point",
            createdAt: "2024-03-05T08:37:09.123Z", updatedAt: "2024-03-05T08:37:09.123Z" } }))
        TestContext.onJson("GET", "/api/v1/get-token", 200, '{"token": "t"}')
        TestContext.onJson("GET", "/api/v1/pinstatus", 200, '{"status": false}')
        TestContext.onJson("GET", "/api/v1/sales/credit-history/p1", 200, JSON.stringify({ data: [
            entry("a", "2024-03-05T10:00:00Z", "Credit", 1000),
            entry("b", "2024-03-05T10:05:00Z", "Settle", 649.1) ] }))
        TestContext.onJson("GET", "/api/v1/party/sale/credit/p1", 200, JSON.stringify({ data: {
            _id: "p1", name: "Ravi", createdAt: "2024-02-01T08:00:00.000Z", balance: 350.9 } }))
    }

    function openLedger() {
        return createTemporaryObject(pageComponent, testCase, {
            routeArgument: TestContext.screenArguments("p1", "Ravi", "9876543210", 0) })
    }

    function test_entries_and_balance() {
        const page = openLedger()
        compare(findChild(page.header, "ledgerPartyName").text, "Ravi")
        compare(findChild(page.header, "ledgerPartyPhone").text, "9876543210")
        verify(!findChild(page, "balanceLine").visible)
        const list = findChild(page, "ledgerEntries")
        tryCompare(list, "visible", true)
        tryCompare(findChild(page, "balanceLine"), "visible", true)
        compare(findChild(page, "balanceLabel").text, "Balance Due")
        compare(findChild(page, "balanceAmount").text, "\u20B9 350.90")
        compare(findChild(page, "balanceAmount").color, Theme.error)

        const newest = findChild(list, "ledgerEntry_0")
        const older = findChild(list, "ledgerEntry_1")
        compare(findChild(newest, "entryAmount").text, " \u20B9 649.1")
        compare(findChild(older, "entryAmount").text, " \u20B9 1000")
        verify(newest.y > older.y, "the newest entry is drawn lowest")
        const received = findChild(newest, "entryBubble")
        const given = findChild(older, "entryBubble")
        compare(received.x, 0)
        compare(given.x + given.width, older.width)
        compare(findChild(newest, "entryAmount").color, Theme.success)

        verify(findChild(page.header, "ledgerReminder").visible, "a customer owing money")
    }

    function test_given_sheet() {
        TestContext.onJson("POST", "/api/v1/sales/credit-history/p1", 201, '{"success": true}')
        const page = openLedger()
        tryCompare(findChild(page, "ledgerEntries"), "visible", true)
        mouseClick(findChild(page, "ledgerGiven"))
        tryCompare(page.addSheet, "opened", true)
        const input = findChild(page.addSheet.contentItem, "amountInput")
        keyClick(Qt.Key_Minus)
        keyClick(Qt.Key_5)
        mouseClick(findChild(page.addSheet.contentItem, "amountConfirm"))
        compare(findChild(page.addSheet.contentItem, "amountError").text,
                "Enter an amount such as 250 or 99.50")
        verify(page.addSheet.visible)
        input.forceActiveFocus()
        input.selectAll()
        keyClick(Qt.Key_5)
        keyClick(Qt.Key_0)
        keyClick(Qt.Key_Return)
        tryCompare(page.addSheet, "visible", false)
        const body = JSON.parse(TestContext.lastBody("POST", "/api/v1/sales/credit-history/p1"))
        compare(body.modeOfPayment, "Credit")
        compare(body.amount, 50)
        verify(TestContext.snackMessages().indexOf("Credit given saved") >= 0)
    }

    function test_entry_menu() {
        const page = openLedger()
        const list = findChild(page, "ledgerEntries")
        tryCompare(list, "visible", true)
        // The list lays its entries out from the bottom: press only once they stay put.
        waitForItemPolished(list)
        const bubble = findChild(findChild(page, "ledgerEntry_0"), "entryBubble")
        tryVerify(() => bubble.width > 0 && bubble.height > 0)
        waitForRendering(list)
        mousePress(bubble)
        tryCompare(page.entryMenu, "opened", true, 10000)
        mouseRelease(bubble)
        // The menu's column places its entries on polish: until then "Delete"
        // lies over "Edit", and a click there would delete.
        waitForItemPolished(page.entryMenu.contentItem)
        const edit = findChild(page.entryMenu.contentItem, "entryMenuEdit")
        const remove = findChild(page.entryMenu.contentItem, "entryMenuDelete")
        tryVerify(() => remove.y >= edit.y + edit.height)
        mouseClick(edit)
        tryCompare(page.editSheet, "opened", true, 10000)
        compare(findChild(page.editSheet.contentItem, "amountInput").text, "649.1")
        verify(!page.entryMenu.visible)
    }

    function test_no_reminder_for_an_advance() {
        TestContext.onJson("GET", "/api/v1/party/sale/credit/p1", 200, JSON.stringify({ data: {
            _id: "p1", name: "Ravi", createdAt: "2024-02-01T08:00:00.000Z", balance: -0.5 } }))
        const page = openLedger()
        tryCompare(findChild(page, "balanceLine"), "visible", true)
        compare(findChild(page, "balanceLabel").text, "Balance Advance")
        compare(findChild(page, "balanceAmount").text, "0.50")
        compare(findChild(page, "balanceAmount").color, Theme.success)
        verify(!findChild(page.header, "ledgerReminder").visible)
    }
}
