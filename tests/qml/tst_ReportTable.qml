import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The report table: title, bordered grid with its column titles, the menu of
// the kind, the filter dialogs redrawing the grid, zoom, and a large report
// that makes only the cells in view.
TestCase {
    id: testCase
    name: "ReportTable"
    when: windowShown
    visible: true
    width: 1000
    height: 700

    Component {
        id: pageComponent
        ReportTable { width: 1000; height: 700 }
    }

    readonly property string sales: JSON.stringify([
        order("2024-03-05T04:45:00.000Z", "Asha", [line(2, 10.5, "Tea"), line(1, 5.25, "Soap")],
              [{ mode: "Cash", amount: 26.25, _id: "a" }]),
        order("2024-03-05T05:45:00.000Z", "Ravi", [line(1, 100, "Rice")],
              [{ mode: "UPI", amount: 100, _id: "b" }])
    ])

    function line(quantity, price, name) {
        return { price: price, quantity: quantity,
                 product: { _id: "p-" + name, name: name, sellingPrice: price, quantity: 10,
                            purchasePrice: 5, createdAt: "2024-02-29T05:10:11.250Z" } }
    }

    function order(createdAt, party, lines, payments) {
        return { _id: "o-" + createdAt, orderItems: lines, modeOfPayment: payments,
                 invoiceNum: "7", createdAt: createdAt,
                 user: { _id: "shop1", taxFile: "monthly" },
                 party: { _id: "party-" + party, name: party, createdAt: createdAt } }
    }

    function init() {
        TestContext.reset()
    }

    function picture(item, name) {
        const dir = TestContext.screenshotDir()
        if (dir !== "")
            grabImage(item).save(dir + "/" + name + ".png")
    }

    function open(kind, json, copies) {
        const page = createTemporaryObject(pageComponent, testCase,
                                           { routeArgument: TestContext.reportTableArgs(kind, json, copies || 1) })
        verify(page)
        return page
    }

    // A cell's text as the model gives it (also outside the view).
    function modelText(page, row, column) {
        const model = page.logic.model
        return model.data(model.index(row, column), Qt.DisplayRole)
    }

    // The delegate showing a cell, once it is in view.
    function cellText(page, row, column) {
        const item = page.table.itemAtCell(Qt.point(column, row))
        return item ? item.display : undefined
    }

    // A column title, once it is in view.
    function titleText(page, column) {
        const item = page.titles.itemAtCell(Qt.point(column, 0))
        return item ? item.display : undefined
    }

    function test_grid() {
        const page = open("sale", sales)
        compare(page.header.title, "Sale Report")
        tryVerify(function() { return titleText(page, 0) === "Date" })
        compare(titleText(page, 4), "Mode of Payment")
        compare(cellText(page, 1, 0), "05 Mar, 2024")
        // In the device's time zone.
        compare(cellText(page, 1, 1), Qt.formatTime(new Date("2024-03-05T04:45:00.000Z"), "hh:mm AP"))
        compare(modelText(page, 5, 14), "126.25")
        compare(cellText(page, 5, 4), "Cash: 26.25, UPI: 100.00, Bank: 0.00, Credit: 0.00")
        // Only the columns in view have cells; the model has them all.
        compare(page.table.itemAtCell(Qt.point(14, 5)), null)
        page.table.contentX = page.table.contentWidth - page.table.width
        tryVerify(function() { return cellText(page, 5, 14) === "126.25" })
        // The titles follow the columns.
        tryVerify(function() { return titleText(page, 14) === "Total" })
        page.table.contentX = 0
        // Borders on every cell.
        compare(page.table.itemAtCell(Qt.point(3, 1)).border.width, 0.5)
        picture(page, "report-table-sale")

        // Zoom: wider columns, larger text.
        const before = page.table.columnWidthProvider(0)
        mouseClick(findChild(page, "zoomIn"))
        compare(page.zoom, 1.25)
        verify(page.table.columnWidthProvider(0) > before)
        mouseClick(findChild(page, "zoomOut"))
        compare(page.zoom, 1)
    }

    function test_menuAndFilters() {
        const page = open("sale", sales)
        mouseClick(findChild(page, "reportMenuButton"))
        tryCompare(page.menu, "opened", true)
        const entries = []
        for (let i = 0; i < page.menu.count; ++i)
            entries.push(page.menu.itemAt(i).text)
        compare(entries, ["Kot history", "Edit", "Filter", "Share"])
        mouseClick(page.menu.itemAt(2))
        const filterType = findChild(page, "filterTypeDialog")
        tryCompare(filterType, "opened", true)
        compare(findChild(filterType.contentItem, "removeFilter").visible, false)
        picture(page, "report-filter-type")
        mouseClick(findChild(filterType.contentItem, "filterByPaymentMode"))
        const modeDialog = findChild(page, "paymentModeDialog")
        tryCompare(modeDialog, "opened", true)
        tryCompare(filterType, "visible", false)

        // UPI: Ravi's line and the sum, at once.
        page.logic.chooseMode("UPI")
        tryVerify(function() { return cellText(page, 0, 3) === "Ravi" })
        compare(modelText(page, 1, 14), "100.00")
        compare(page.table.rows, 2)
        mouseClick(findChild(modeDialog.contentItem, "paymentModeCancel"))
        tryCompare(modeDialog, "visible", false)
        compare(page.logic.modeFilter, "UPI")

        // Remove Filter: every row again.
        page.logic.chooseMenuEntry("Filter")
        tryCompare(filterType, "opened", true)
        verify(findChild(filterType.contentItem, "removeFilter").visible)
        waitForItemPolished(findChild(filterType.contentItem, "filterTypeActions"))
        mouseClick(findChild(filterType.contentItem, "removeFilter"))
        tryCompare(filterType, "visible", false)
        compare(page.logic.modeFilter, "")
        tryCompare(page.table, "rows", 6)

        // The go-to dialog for a sale; Esc closes it.
        page.logic.chooseMenuEntry("Edit")
        const goTo = findChild(page, "goToDialog")
        tryCompare(goTo, "opened", true)
        compare(goTo.title, "Go to Sale")
        compare(findChild(goTo.contentItem, "goToField").placeholderText, "Enter Invoice no")
        keyClick(Qt.Key_Escape)
        tryCompare(page.logic, "dialog", Core.ReportTable.None)
    }

    function test_largeReportMakesOnlyVisibleCells() {
        // 68 000 orders: 102 000 lines and their blank rows.
        const page = open("sale", sales, 34000)
        verify(page.table.rows > 100000)
        tryVerify(function() { return titleText(page, 0) === "Date" })
        let made = 0
        const children = page.table.contentItem.children
        for (let i = 0; i < children.length; ++i)
            if (children[i].display !== undefined) ++made
        verify(made < 600, "cells made: " + made)
        // Panned far down: the cells there appear.
        page.table.contentY = page.table.contentHeight / 2
        tryVerify(function() { return page.table.topRow > 1000 })
        const row = page.table.topRow + 1
        tryVerify(function() { return cellText(page, row, 0) !== undefined })
        // The titles stay in sight.
        compare(titleText(page, 0), "Date")
        picture(page, "report-table-large")
    }
}
