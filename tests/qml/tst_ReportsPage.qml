import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The reports form: the kinds acting as one choice, the date fields with their
// hints and messages, a pick shown as day/month/year, and "View".
TestCase {
    id: testCase
    name: "ReportsPage"
    when: windowShown
    visible: true
    width: 900
    height: 700

    Component {
        id: pageComponent
        ReportsPage { width: 900; height: 700 }
    }

    function init() {
        TestContext.reset()
    }

    function picture(item, name) {
        const dir = TestContext.screenshotDir()
        if (dir !== "")
            grabImage(item).save(dir + "/" + name + ".png")
    }

    function test_form() {
        const page = createTemporaryObject(pageComponent, testCase)
        compare(page.header.title, "Reports")
        const sale = findChild(page, "reportKind_0")
        const stock = findChild(page, "reportKind_4")
        compare(sale.text, "Sale Report")
        compare(findChild(page, "reportKind_5").text, "Estimate Report")
        const start = findChild(findChild(page, "startDateField"), "customDatePickerField")
        compare(start.placeholderText, "dd/mm/yyyy")
        compare(start.text, "")

        // One choice; the ticked box again clears it.
        mouseClick(sale)
        verify(sale.checked)
        mouseClick(stock)
        verify(stock.checked)
        verify(!sale.checked)
        mouseClick(stock)
        verify(!stock.checked)
        compare(page.logic.reportIndex, -1)

        // View without dates: the messages under the fields, nothing sent.
        mouseClick(sale)
        mouseClick(findChild(page, "viewButton"))
        tryCompare(findChild(findChild(page, "startDateField"), "customDatePickerError"), "text",
                   "Please select start date")
        compare(findChild(findChild(page, "endDateField"), "customDatePickerError").text,
                "Please select end date")
        compare(TestContext.requestCount("GET", "/api/v1/pinstatus"), 0)

        // A pick shows as day/month/year.
        const today = new Date()
        mouseClick(start)
        const dialog = findChild(page, "startDateField").dialog
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(findChild(dialog.contentItem, "customDatePickerGrid"), "day_" + today.getDate()))
        mouseClick(findChild(dialog.footer, "customDatePickerOk"))
        tryCompare(dialog, "visible", false)
        compare(start.text, today.getDate() + "/" + (today.getMonth() + 1) + "/" + today.getFullYear())
        compare(page.logic.startDate.getDate(), today.getDate())
        // The picked field's message goes; the other stays until it is picked.
        compare(findChild(findChild(page, "startDateField"), "customDatePickerError").visible, false)
        verify(findChild(findChild(page, "endDateField"), "customDatePickerError").visible)
        picture(page, "reports-form")
    }
}
