import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The expense form: its four fields, the amount's limit, the payment modes,
// an entry loaded for editing, a failed load with its retry, and "Save".
TestCase {
    id: testCase
    name: "CreateExpensePage"
    when: windowShown
    visible: true
    width: 800
    height: 720

    Component {
        id: formComponent
        CreateExpensePage { width: 800; height: 720 }
    }

    function init() {
        TestContext.reset()
    }

    function typeInto(field, text) {
        mouseClick(findChild(field, "customTextFieldInput"))
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function test_new_expense() {
        TestContext.onJson("POST", "/api/v1/add/expense", 201, '{"message": "Expense added"}')
        Core.GlobalServices.navigator.pushNamed("/create_expense")
        const form = createTemporaryObject(formComponent, testCase)
        compare(form.header.title, "Create Expense")
        compare(findChild(findChild(form, "descriptionField"), "customTextFieldInput").placeholderText,
                "Optional")

        typeInto(findChild(form, "headerField"), "Tea")
        const amount = findChild(form, "amountField")
        typeInto(amount, "12345678901")
        compare(form.logic.amount, "1234567890", "an eleventh character is not taken")
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        compare(form.logic.amount, "12345678")

        const modes = findChild(form, "modeOfPaymentField")
        compare(modes.items, ["Cash", "Bank Transfer"])
        const box = findChild(modes, "customDropDownBox")
        mouseClick(box)
        tryCompare(box.popup, "opened", true)
        mouseClick(box.popup.contentItem.itemAtIndex(1))
        tryCompare(box.popup, "visible", false)
        compare(form.logic.modeOfPayment, "Bank Transfer")

        mouseClick(findChild(form, "saveExpense"))
        tryVerify(function() { return TestContext.requestCount("POST", "/api/v1/add/expense") === 1 })
        const body = JSON.parse(TestContext.lastBody("POST", "/api/v1/add/expense"))
        compare(body.header, "Tea")
        compare(body.amount, "12345678")
        compare(body.modeOfPayment, "Bank Transfer")
        compare(body.description, null)
        compare(body.id, null)
        tryVerify(function() { return TestContext.routes().length === 1 })
    }

    function test_amount_message() {
        const form = createTemporaryObject(formComponent, testCase)
        mouseClick(findChild(form, "saveExpense"))
        const amount = findChild(form, "amountField")
        compare(findChild(amount, "customTextFieldError").text, "Enter the amount")
        verify(findChild(amount, "customTextFieldError").visible)
        typeInto(amount, "5")
        verify(!findChild(amount, "customTextFieldError").visible)
    }

    function test_edit_shows_the_entry() {
        TestContext.onJson("GET", "/api/v1/expense/e1", 200, JSON.stringify({ expense: {
            _id: "e1", header: "Shop rent", amount: 2500, modeOfPayment: "Cash",
            date: "2024-03-05T14:07:09.123" } }))
        const form = createTemporaryObject(formComponent, testCase, { routeArgument: "e1" })
        tryCompare(form.logic, "loading", false)
        verify(findChild(form, "expenseForm").visible)
        compare(findChild(findChild(form, "headerField"), "customTextFieldInput").text, "Shop rent")
        compare(findChild(findChild(form, "amountField"), "customTextFieldInput").text, "2500")
        compare(findChild(findChild(form, "descriptionField"), "customTextFieldInput").text, "",
                "no description: an empty field, not the word null")
        compare(findChild(findChild(form, "modeOfPaymentField"), "customDropDownBox").displayText,
                "Cash")
    }

    function test_failed_load_for_editing() {
        TestContext.queueJson("GET", "/api/v1/expense/e1", 500, '{"message": "Try later"}')
        TestContext.onJson("GET", "/api/v1/expense/e1", 200,
                           '{"expense": {"_id": "e1", "amount": 7, "date": "2024-03-05"}}')
        const form = createTemporaryObject(formComponent, testCase, { routeArgument: "e1" })
        tryCompare(form.logic, "loadError", "Could not load this expense")
        verify(!findChild(form, "expenseForm").visible, "no form that could save a new entry")
        verify(findChild(form, "expenseFormLoadFailed").visible)
        mouseClick(findChild(form, "expenseFormRetry"))
        tryCompare(form.logic, "loadError", "")
        tryCompare(form.logic, "loading", false)
        verify(findChild(form, "expenseForm").visible)
        compare(findChild(findChild(form, "amountField"), "customTextFieldInput").text, "7")
    }
}
