import QtQuick
import QtTest
import TavloPOS
import TavloPOS.Test
import TavloPOS.Core as Core

// The KOT history sheet: opens with the log once it loaded, stays closed on a failure.
TestCase {
    id: testCase
    name: "KotHistorySheet"
    when: windowShown
    visible: true
    width: 600
    height: 800

    Component {
        id: sheetComponent
        KotHistorySheet {}
    }

    function init() {
        TestContext.reset()
    }

    function log(lines) {
        return JSON.stringify({ kot: { _id: "x", kotId: "2024-03-05 14:07:09.123", item: lines } })
    }

    function test_rows() {
        TestContext.onJson("GET", "/api/v1/kot/2024-03-05 14:07:09.123", 200, log([
            { name: "Tea", quantity: 2, createdAt: "2024-03-05 14:07:09.123" },
            { name: "Printed", quantity: 0.0, createdAt: "2024-03-05 14:09:00.000" },
            { name: "Tea", quantity: -1, createdAt: "2024-03-05 15:30:00.000" }]))
        const sheet = createTemporaryObject(sheetComponent, testCase)
        verify(!sheet.visible)
        sheet.logic._showKotHistory("2024-03-05 14:07:09.123")
        tryCompare(sheet, "opened", true)
        compare(findChild(sheet.contentItem, "kotHistoryTitle").text, "KOT History")
        const row0 = findChild(sheet.contentItem, "kotHistoryRow0")
        compare(findChild(row0, "kotHistoryText").text, "Tea x 2.0")
        compare(findChild(row0, "kotHistoryDate").text, "5.3.2024 | 2:07 PM")
        verify(!findChild(row0, "kotHistoryPrintIcon").visible)
        const row1 = findChild(sheet.contentItem, "kotHistoryRow1")
        compare(findChild(row1, "kotHistoryText").text, " KOT Printed at")
        verify(findChild(row1, "kotHistoryPrintIcon").visible)
        compare(findChild(row1, "kotHistoryPrintIcon").status, Image.Ready)
        compare(findChild(findChild(sheet.contentItem, "kotHistoryRow2"), "kotHistoryText").text, "Tea x -1.0")
        compare(findChild(sheet.contentItem, "kotHistoryClosingSpace").height, 50)
        // The sheet rises from the bottom edge.
        tryCompare(sheet, "y", testCase.height - sheet.height)
        sheet.close()
        tryCompare(sheet.logic, "opened", false)
    }

    function test_long_log_has_no_closing_space() {
        const lines = []
        for (let i = 0; i < 12; ++i)
            lines.push({ name: "Item " + i, quantity: 1, createdAt: "2024-03-05 14:07:09.123" })
        TestContext.onJson("GET", "/api/v1/kot/k1", 200, log(lines))
        const sheet = createTemporaryObject(sheetComponent, testCase)
        sheet.logic._showKotHistory("k1")
        tryCompare(sheet, "opened", true)
        compare(sheet.logic.rows.rowCount(), 12)
        compare(findChild(sheet.contentItem, "kotHistoryClosingSpace").height, 10)
    }

    function test_failure_stays_closed() {
        TestContext.onJson("GET", "/api/v1/kot/k1", 404, JSON.stringify({ message: "KOT not found" }))
        const sheet = createTemporaryObject(sheetComponent, testCase)
        sheet.logic._showKotHistory("k1")
        tryCompare(sheet.logic, "busy", false)
        verify(!sheet.opened)
        verify(!sheet.visible)
    }
}
