import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The expense list: spinner, cards newest first with their texts and menus,
// a failed load with its retry, "+" and the card menu's actions.
TestCase {
    id: testCase
    name: "ExpensePage"
    when: windowShown
    visible: true
    width: 900
    height: 720

    Component {
        id: pageComponent
        ExpensePage { width: 900; height: 720 }
    }

    readonly property string twoExpenses: JSON.stringify({ allExpense: [
        { _id: "e1", header: "Tea", amount: 40.5, modeOfPayment: "Cash",
          date: "2024-03-05T10:15:00.000" },
        { _id: "e2", header: "Shop rent", amount: 2500, description: "March",
          modeOfPayment: "Bank Transfer", date: "2024-03-06T09:00:00.000" } ] })

    function init() {
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/pinstatus", 200, '{"status": false}')
    }

    function cardAt(page, index) {
        const grid = page.grid
        grid.positionViewAtIndex(index, GridView.Contain)
        return findChild(grid.itemAtIndex(index), "expenseCard")
    }

    function test_cards_newest_first() {
        TestContext.onJson("GET", "/api/v1/expense/all", 200, twoExpenses)
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(page.logic, "status", Core.ExpensePage.Listed)
        verify(!findChild(page, "expenseSpinner").visible)
        compare(page.header.title, "Expense")
        compare(page.grid.count, 2)
        compare(page.grid.cellHeight, 227)

        const first = cardAt(page, 0)
        compare(findChild(first, "expenseHeader").text, "Shop rent")
        compare(findChild(first, "expenseDate").text, "Date : 06-03-2024")
        compare(findChild(first, "expenseTime").text, "Time : 9:00 AM")
        compare(findChild(first, "expenseAmount").text, " ₹2500.0")
        compare(findChild(first, "expensePaymentMethod").text, "Payment Method : Bank Transfer")
        compare(findChild(first, "expenseDescription").text, "March")
        const second = cardAt(page, 1)
        compare(findChild(second, "expenseHeader").text, "Tea")
        compare(findChild(second, "expenseAmount").text, " ₹40.5")
        compare(findChild(second, "expenseDescription").text, "", "no description shows nothing")
        // Two columns: the second card sits beside the first.
        verify(second.mapToItem(page, 0, 0).x > first.mapToItem(page, 0, 0).x)
    }

    function test_failed_load_and_retry() {
        TestContext.queueJson("GET", "/api/v1/expense/all", 500, '{"message": "Try later"}')
        TestContext.onJson("GET", "/api/v1/expense/all", 200, twoExpenses)
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(page.logic, "status", Core.ExpensePage.Failed)
        verify(findChild(page, "expenseLoadFailed").visible)
        verify(!findChild(page, "expenseSpinner").visible)
        compare(findChild(page, "expenseErrorText").text, "Failed to get expenses")
        mouseClick(findChild(page, "expenseRetry"))
        tryCompare(page.logic, "status", Core.ExpensePage.Listed)
        verify(!findChild(page, "expenseLoadFailed").visible)
        compare(page.grid.count, 2)
    }

    function test_empty_list() {
        TestContext.onJson("GET", "/api/v1/expense/all", 200, '{"allExpense": []}')
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(page.logic, "status", Core.ExpensePage.Listed)
        verify(findChild(page, "expenseEmpty").visible)
    }

    function test_add_edit_delete() {
        TestContext.onJson("GET", "/api/v1/expense/all", 200, twoExpenses)
        TestContext.onJson("DELETE", "/api/v1/del/expense/e1", 200, '{"message": "Expense deleted"}')
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(page.logic, "status", Core.ExpensePage.Listed)

        mouseClick(findChild(page, "addExpense"))
        compare(TestContext.routes(), ["/", "/create_expense"])
        Core.GlobalServices.navigator.pop()
        tryCompare(page.logic, "status", Core.ExpensePage.Listed)

        const card = cardAt(page, 0)
        mouseClick(findChild(card, "expenseMenuButton"))
        tryCompare(card.menu, "opened", true)
        mouseClick(findChild(card.menu.contentItem, "expenseEdit"))
        tryVerify(function() { return TestContext.routes().length === 2 })
        compare(TestContext.routes()[1], "/create_expense")
        Core.GlobalServices.navigator.pop()
        tryCompare(page.logic, "status", Core.ExpensePage.Listed)

        const tea = cardAt(page, 1)
        mouseClick(findChild(tea, "expenseMenuButton"))
        tryCompare(tea.menu, "opened", true)
        mouseClick(findChild(tea.menu.contentItem, "expenseDelete"))
        tryVerify(function() { return TestContext.requestCount("DELETE", "/api/v1/del/expense/e1") === 1 })
        tryCompare(page.logic, "status", Core.ExpensePage.Listed)
    }
}
