import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The party screen: tabs with coloured balances, search suggestions, the
// add button, the Edit / Delete menu, and "Retry" after a failed load.
TestCase {
    id: testCase
    name: "PartyListPage"
    when: windowShown
    visible: true
    width: 800
    height: 700

    Component {
        id: pageComponent
        PartyListPage { width: 800; height: 700 }
    }

    function party(id, name, balance) {
        return { _id: id, name: name, phoneNumber: "9876543210", type: "customer",
                 createdAt: "2024-02-01T08:00:00.000Z", balance: balance, __v: 0 }
    }

    function init() {
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/party/sale/credit", 200, JSON.stringify(
            { data: [party("c1", "Amit", 0), party("c2", "Zoya", -150.5)] }))
        TestContext.onJson("GET", "/api/v1/party/purchase/credit", 200, JSON.stringify(
            { data: [party("s1", "Bharat Traders", 120)] }))
        TestContext.onJson("GET", "/api/v1/pinstatus", 200, '{"status": false}')
    }

    function test_tabs_with_coloured_balances() {
        const page = createTemporaryObject(pageComponent, testCase)
        compare(findChild(page.header, "partyTitle").text, "Party")
        tryCompare(findChild(page, "partyTabs"), "visible", true)
        verify(!findChild(page, "partySpinner").visible)
        const amit = findChild(page, "partyRow_0_0")
        const zoya = findChild(page, "partyRow_0_1")
        compare(findChild(amit, "partyName").text, "Amit")
        compare(findChild(amit, "partyBalance").text, " \u20B9 0.00")
        compare(findChild(amit, "partyBalance").color, Theme.error)
        compare(findChild(zoya, "partyBalance").text, " \u20B9 -150.50")
        compare(findChild(zoya, "partyBalance").color, Theme.success)

        mouseClick(findChild(page, "partyTab_1"))
        compare(page.logic.selectedTab, 1)
        tryVerify(function() { return findChild(page, "partyRow_1_0") !== null })
        compare(findChild(findChild(page, "partyRow_1_0"), "partyName").text, "Bharat Traders")

        // A tap opens the party's ledger.
        mouseClick(findChild(page, "partyRow_1_0"))
        compare(TestContext.routes(), ["/", "/party_credit"])
    }

    function test_failed_load_offers_retry() {
        TestContext.queueJson("GET", "/api/v1/party/sale/credit", 500, '{"message": "Down"}')
        const page = createTemporaryObject(pageComponent, testCase)
        const failed = findChild(page, "partyLoadFailed")
        tryCompare(failed, "visible", true)
        verify(!findChild(page, "partySpinner").visible)
        verify(TestContext.snackMessages().indexOf("Error fetching parties") >= 0)
        mouseClick(findChild(page, "partyRetry"))
        tryCompare(findChild(page, "partyTabs"), "visible", true)
        verify(!failed.visible)
    }

    function test_search_suggestions() {
        TestContext.onJson("GET", "/api/v1/party/search", 200, JSON.stringify(
            { allParty: [party("c9", "Ravi", 10)] }))
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(findChild(page, "partyTabs"), "visible", true)
        const field = findChild(page, "partySearch")
        mouseClick(field.field)
        keyClick(Qt.Key_R)
        keyClick(Qt.Key_A)
        const popup = findChild(page, "partySuggestions")
        tryCompare(popup, "visible", true)
        compare(TestContext.requestCount("GET", "/api/v1/party/search"), 1)
        let suggestion = null
        tryVerify(function() {
            suggestion = findChild(popup.contentItem, "partySuggestion_0")
            return suggestion !== null
        })
        mouseClick(suggestion)
        compare(field.text, "Ravi")
        compare(TestContext.routes(), ["/", "/party_credit"])
    }

    function test_add_button_and_menu() {
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(findChild(page, "partyTabs"), "visible", true)
        mouseClick(findChild(page, "addParty"))
        compare(TestContext.routes(), ["/", "/create_party"])
        Core.GlobalServices.navigator.pop()

        TestContext.onJson("DELETE", "/api/v1/del/party/c2", 200, '{"message": "Party deleted"}')
        const zoya = findChild(page, "partyRow_0_1")
        mousePress(zoya)
        tryCompare(page.partyMenu, "opened", true, 3000)
        mouseRelease(zoya)
        mouseClick(findChild(page.partyMenu.contentItem, "partyMenuDelete"))
        tryCompare(page.partyMenu, "visible", false)
        tryVerify(function() { return TestContext.requestCount("DELETE", "/api/v1/del/party/c2") === 1 })
        // A delete reloads both lists.
        tryVerify(function() {
            return TestContext.requestCount("GET", "/api/v1/party/purchase/credit") === 2 })
        tryCompare(findChild(page, "partyTabs"), "visible", true)
    }
}
