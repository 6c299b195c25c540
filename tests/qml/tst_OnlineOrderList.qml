import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The online order inbox: cards with their texts, the status drop-down with
// the date row and the Accept/Reject buttons, the date boxes, refresh.
TestCase {
    id: testCase
    name: "OnlineOrderList"
    when: windowShown
    visible: true
    width: 1000
    height: 800

    Component {
        id: pageComponent
        OnlineOrderList { width: 1000; height: 800 }
    }
    Component {
        id: homeComponent
        HomePage { width: 1000; height: 800 }
    }

    function order(id, day, statuses, name) {
        return { _id: id, createdAt: day + "T10:00:00.000+05:30", consumer: "c1", __v: 0,
                 addresses: { name: name, phoneNumber: 9845012345, streetAddress: "44 3rd Cross",
                              landmark: "Near the water tank", city: "Bengaluru", pinCode: "560038" },
                 items: statuses.map(function(s, i) {
                     return { productId: "p" + i, productName: i === 0 ? "Chakki Atta 5kg" : "Iodised Salt 1kg",
                              productPrice: i === 0 ? 50 : 30, quantity: i === 0 ? 2 : 1,
                              status: s, _id: id + "-" + i }
                 }) }
    }

    // The backend sends the latest last.
    readonly property string threeOrders: JSON.stringify([
        order("a1", "2024-03-04", ["delivered"], "Rohit Verma"),
        order("a2", "2024-03-05", ["confirmed", "confirmed"], "Meera Iyer"),
        order("a3", "2024-03-07", ["pending", "pending"], "Ananya Rao") ])

    function init() {
        TestContext.reset()
    }

    function cardAt(page, index) {
        page.grid.positionViewAtIndex(index, GridView.Contain)
        return page.grid.itemAtIndex(index)
    }

    function choose(page, status) {
        const box = findChild(page, "statusFilter")
        box.currentIndex = box.model.indexOf(status)
        box.activated(box.currentIndex)
    }

    function pick(page, boxName, year, month, day) {
        const box = findChild(page, boxName)
        mouseClick(findChild(box, "customDatePickerField"))
        const dialog = box.dialog
        tryCompare(dialog, "opened", true)
        dialog.year = year
        dialog.month = month
        mouseClick(findChild(findChild(dialog.contentItem, "customDatePickerGrid"), "day_" + day))
        mouseClick(findChild(dialog.footer, "customDatePickerOk"))
        tryCompare(dialog, "visible", false)
    }

    function save(item, name) {
        const dir = TestContext.screenshotDir()
        if (dir !== "")
            grabImage(item).save(dir + "/" + name + ".png")
    }

    function test_cards_newest_first() {
        TestContext.onJson("GET", "/api/v1/myorders", 200, threeOrders)
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(page.logic, "loading", false)
        compare(page.header.title, "Order Lists")
        compare(findChild(page, "statusFilter").displayText, "ALL")
        verify(findChild(page, "dateRow").visible)
        compare(findChild(page, "startDateBox").fieldText, "Start date")
        compare(page.grid.count, 3)
        waitForRendering(page.grid)
        save(page, "online-orders")

        const first = cardAt(page, 0)
        compare(findChild(first, "orderNumber").text, "#a3")
        compare(findChild(first, "orderDate").text, "2024-03-07")
        compare(findChild(first, "orderStatus").text, "PENDING")
        compare(findChild(first, "customerName").text, "Ananya Rao  \u00B7  9845012345")
        compare(findChild(first, "customerAddress").text,
                "44 3rd Cross, Near the water tank, Bengaluru, 560038")
        compare(findChild(first, "orderTotal").text, "Total price: \u20B9130")
        const blocks = findChild(first, "itemBlock").parent
        compare(findChild(blocks.children[0], "itemName").text, "Chakki Atta 5kg")
        compare(findChild(blocks.children[0], "itemQty").text, "qty: 2")
        compare(findChild(blocks.children[0], "itemPrice").text, "Price: \u20B9100")
        compare(findChild(blocks.children[1], "itemPrice").text, "Price: \u20B930")
        // No buttons under "ALL"; two cards to a row.
        verify(!findChild(first, "acceptOrder").visible)
        const second = cardAt(page, 1)
        verify(second.mapToItem(page, 0, 0).x > first.mapToItem(page, 0, 0).x)
    }

    function test_pending_accept_then_confirmed() {
        TestContext.onJson("GET", "/api/v1/myorders", 200, threeOrders)
        TestContext.onJson("GET", "/api/v1/myorders/acceptall/a3", 200, threeOrders)
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(page.logic, "loading", false)

        choose(page, "PENDING")
        verify(!findChild(page, "dateRow").visible)
        compare(page.grid.count, 1)
        const card = cardAt(page, 0)
        verify(findChild(card, "acceptOrder").visible)
        verify(findChild(card, "rejectOrder").visible)
        // The buttons' row lays out when it is next drawn.
        const reject = findChild(card, "rejectOrder")
        tryVerify(function() { return reject.x > findChild(card, "acceptOrder").width })
        save(page, "online-orders-pending")
        mouseClick(findChild(card, "acceptOrder"))
        tryCompare(page.logic, "loading", false)
        compare(TestContext.requestCount("GET", "/api/v1/myorders/acceptall/a3"), 1)
        compare(page.grid.count, 0)
        verify(findChild(page, "ordersEmpty").visible)

        choose(page, "CONFIRMED")
        compare(page.grid.count, 2)
        compare(findChild(cardAt(page, 0), "orderStatus").text, "CONFIRMED")
        choose(page, "DELIVERED")
        verify(findChild(page, "dateRow").visible)
        compare(page.grid.count, 1)
        verify(!findChild(cardAt(page, 0), "acceptOrder").visible)
    }

    function test_date_boxes_show_the_picked_days() {
        TestContext.onJson("GET", "/api/v1/myorders", 200, threeOrders)
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(page.logic, "loading", false)
        pick(page, "startDateBox", 2024, 2, 5)
        compare(findChild(findChild(page, "startDateBox"), "customDatePickerField").text, "2024-03-05")
        compare(page.grid.count, 3)
        pick(page, "endDateBox", 2024, 2, 7)
        compare(findChild(findChild(page, "endDateBox"), "customDatePickerField").text, "2024-03-07")
        compare(page.grid.count, 2)
        compare(findChild(cardAt(page, 0), "orderNumber").text, "#a3")
        compare(findChild(cardAt(page, 1), "orderNumber").text, "#a2")
    }

    function test_refresh_and_failed_load() {
        TestContext.queueJson("GET", "/api/v1/myorders", 500, '{"message": "Database down"}')
        TestContext.onJson("GET", "/api/v1/myorders", 200, threeOrders)
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(page.logic, "loadFailed", true)
        verify(!findChild(page, "ordersSpinner").visible)
        verify(findChild(page, "ordersEmpty").visible)
        verify(findChild(page, "ordersLoadFailed").visible)
        compare(TestContext.snackMessages(), ["Database down"])
        mouseClick(findChild(page, "refreshOrders"))
        tryCompare(page.logic, "loadFailed", false)
        compare(page.grid.count, 3)
        verify(!findChild(page, "ordersEmpty").visible)
    }

    function test_drawer_entry_with_its_badge() {
        TestContext.onJson("GET", "/api/v1/get-token", 200, '{"token": "t"}')
        TestContext.onJson("GET", "/api/v1/me", 200, JSON.stringify({ user: {
            email: "chai@example.com", businessName: "Chai Point", _id: "u1",
            createdAt: "2024-03-05T08:37:09.123Z", updatedAt: "2024-03-05T08:37:09.123Z" } }))
        TestContext.onJson("GET", "/api/v1/myorders", 200, JSON.stringify([
            order("b1", "2024-03-05", ["pending"], "A"), order("b2", "2024-03-06", ["confirmed"], "B"),
            order("b3", "2024-03-07", ["pending"], "C") ]))
        const home = createTemporaryObject(homeComponent, testCase)
        tryCompare(home.logic, "loaded", true)
        home.drawer.open()
        tryCompare(home.drawer, "position", 1)
        const entry = findChild(home.drawer.contentItem, "drawerOnlineOrders")
        compare(entry.text, "Online orders")
        const badge = findChild(entry, "drawerBadge")
        tryCompare(badge, "visible", true)
        compare(badge.children[0].text, "2")
        save(home, "home-drawer-online-orders")
        mouseClick(entry)
        tryVerify(function() { return TestContext.routes().length === 2 })
        compare(TestContext.routes()[1], "/onlineorder_list")
        tryCompare(home.drawer, "position", 0)
    }
}
