import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// Checkout: the totals card, the payment rows, saving, the share modal after
// the save, a stored sale opened only to be shared, and the WhatsApp number.
TestCase {
    id: testCase
    name: "CheckoutPage"
    when: windowShown
    visible: true
    width: 1000
    height: 720

    Component {
        id: pageComponent
        CheckoutPage { width: 1000; height: 720 }
    }

    function product(id, name, price, base, igst) {
        return { _id: id, name: name, sellingPrice: price, purchasePrice: price * 0.7, quantity: 50,
                 createdAt: "2024-02-29T05:10:11.250Z", GSTRate: "18", baseSellingPrice: base,
                 saleIGST: igst, saleCGST: "0", saleSGST: "0" }
    }

    // Two lines: 2 x 59.00 (GST 9.00 each) and 1 x 118.00 (GST 18.00): 236.00 in all.
    function twoLineSale() {
        return JSON.stringify({ kotId: "", orderItems: [
            { price: 59, quantity: 2, discountAmt: "0", product: product("p1", "Masala Chai", 59, "50", "9.00") },
            { price: 118, quantity: 1, discountAmt: "0", product: product("p2", "Paneer Tikka Masala", 118, "100", "18.00") }
        ], modeOfPayment: [] })
    }

    SignalSpy {
        id: animationDone
        signalName: "finished"
    }

    function shot(name) {
        const dir = TestContext.screenshotDir()
        if (dir !== "")
            grabImage(testCase.Window.window.contentItem).save(dir + "/" + name + ".png")
    }

    function init() {
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/me", 200, JSON.stringify({ user: {
            _id: "u1", email: "chai@example.com", businessName: "Chai Point", phoneNumber: 9876543210,
            createdAt: "2024-03-05T08:37:09.123Z", updatedAt: "2024-03-05T08:37:09.123Z" } }))
        TestContext.onJson("GET", "/api/v1/get-token", 200, '{"token": "t"}')
        TestContext.onJson("GET", "/api/v1/salesNum", 200, '{"numSales": 41}')
        TestContext.onJson("GET", "/api/v1/purchasesNum", 200, '{"numPurchases": 7}')
        TestContext.onJson("GET", "/api/v1/estimatesNum", 200, '{"numEstimates": 3}')
    }

    function openCheckout(orderType, orderJson, editable) {
        return createTemporaryObject(pageComponent, testCase, {
            routeArgument: TestContext.checkoutArgs(orderType, orderJson, editable) })
    }

    function amountInput(page, row) {
        return findChild(findChild(page, "paymentRow_" + row), "paymentAmountInput")
    }

    function type(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function pick(page, row, mode) {
        const box = findChild(findChild(page, "paymentRow_" + row), "customDropDownBox")
        box.currentIndex = box.model.indexOf(mode)
        box.activated(box.currentIndex)
    }

    function test_sale_with_two_payment_rows() {
        TestContext.onJson("POST", "/api/v1/salesOrder/new", 201, '{"salesOrder": {"invoiceNum": "42"}}')
        const page = openCheckout("sale", twoLineSale(), -1)
        compare(findChild(page, "subTotalValue").text, "\u20B9 200.00")
        compare(findChild(page, "taxGstValue").text, "\u20B9 36.00")
        compare(findChild(page, "grandTotalValue").text, "\u20B9 236.00")
        verify(findChild(page, "saveButton").visible)
        verify(!findChild(page, "shareButton").visible)
        verify(!findChild(page, "submitButton").visible)
        verify(!amountInput(page, 0).enabled, "one payment: its amount is the grand total")

        mouseClick(findChild(page, "addPaymentRow"))
        tryVerify(function() { return findChild(page, "paymentRow_1") !== null })
        verify(amountInput(page, 0).enabled)
        verify(findChild(findChild(page, "paymentRow_1"), "removePaymentRow").visible)
        pick(page, 0, "Cash")
        pick(page, 1, "UPI")
        amountInput(page, 0).forceActiveFocus()
        type("200")
        amountInput(page, 1).forceActiveFocus()
        type("36")
        compare(page.logic.amountFields, ["200", "36"])
        shot("checkout-two-payment-rows")

        mouseClick(findChild(page, "saveButton"))
        tryCompare(page.shareModal, "opened", true)
        compare(TestContext.requestCount("POST", "/api/v1/salesOrder/new"), 1)
        const sent = JSON.parse(TestContext.lastBody("POST", "/api/v1/salesOrder/new"))
        compare(sent.invoiceNum, "42")
        compare(JSON.stringify(sent.modeOfPayment),
                '[{"mode":"Cash","amount":200},{"mode":"UPI","amount":36}]')
        verify(TestContext.snackMessages().indexOf("Order was created successfully") >= 0)
        compare(findChild(page.shareModal.contentItem, "shareConfirmation").text, "Order created successfully")
        verify(!findChild(page, "saveButton").visible, "a stored order is not offered again")
        const animation = findChild(page.shareModal.contentItem, "successAnimation")
        verify(animation.visible)
        animationDone.target = animation.item
        tryCompare(animation.item, "status", 2) // loaded
        tryCompare(animationDone, "count", 1, 5000)
        shot("checkout-share-modal-after-save")

        mouseClick(findChild(page.shareModal, "shareModalClose"))
        tryCompare(Core.GlobalServices.navigator, "currentRoute", "/home")
    }

    function test_saved_sale_is_only_shared() {
        const page = openCheckout("sale", JSON.stringify({ kotId: "", invoiceNum: "12", orderItems: [
            { price: 236, quantity: 1, discountAmt: "0", product: product("p1", "Thali", 1, "1", "1") }
        ], modeOfPayment: [{ mode: "Cash", amount: 236 }] }), 0)
        compare(findChild(page, "grandTotalValue").text, "\u20B9 236.00")
        compare(findChild(page, "subTotalValue").text, "\u20B9 200.00")
        verify(findChild(page, "shareButton").visible)
        verify(!findChild(page, "saveButton").visible)
        verify(!findChild(page, "partyColumn").visible)
        mouseClick(findChild(page, "shareButton"))
        tryCompare(page.shareModal, "opened", true)
        compare(findChild(page.shareModal, "shareModalTitle").text, "Share Invoice")
        verify(!findChild(page.shareModal.contentItem, "successAnimation").visible)
        shot("checkout-saved-sale-share")
        mouseClick(findChild(page.shareModal, "shareModalClose"))
        tryCompare(page.shareModal, "visible", false)
        compare(TestContext.requestCount("POST", "/api/v1/salesOrder/new"), 0)
    }

    function test_phone_width() {
        const page = createTemporaryObject(pageComponent, testCase, { width: 400, height: 720,
            routeArgument: TestContext.checkoutArgs("sale", twoLineSale(), -1) })
        page.logic.billTo = true
        page.logic._addPaymentMethodField()
        const card = findChild(page, "summaryCard")
        const column = findChild(page, "partyColumn")
        tryVerify(function() { return column.y > card.y + card.height }, 2000, "one column on a phone")
        verify(card.width <= 400 - 32)
        shot("checkout-phone")
    }

    function test_whatsapp_number() {
        TestContext.setPreference("share-button-preference", true)
        const page = openCheckout("sale", twoLineSale(), -1)
        verify(findChild(page, "shareButton").visible)
        verify(findChild(page, "saveButton").visible)
        pick(page, 0, "UPI")
        const share = findChild(page, "shareButton")
        const save = findChild(page, "saveButton")
        tryVerify(function() { return share.x + share.width <= save.x }, 2000, "the buttons were laid out")
        mouseClick(share)
        tryCompare(page.shareModal, "opened", true)
        mouseClick(findChild(page.shareModal.contentItem, "whatsAppButton"))
        tryCompare(page.numberDialog, "opened", true)
        const field = findChild(page.numberDialog.contentItem, "whatsAppNumberInput")
        tryVerify(function() { return field.activeFocus })
        type("987654321")
        mouseClick(findChild(page.numberDialog, "numberYes"))
        compare(TestContext.launchedUrls().length, 0)
        compare(findChild(page.numberDialog.contentItem, "whatsAppNumberError").text, "Enter a 10-digit number")
        field.forceActiveFocus()
        keyClick(Qt.Key_0)
        mouseClick(findChild(page.numberDialog, "numberYes"))
        compare(TestContext.launchedUrls().length, 1)
        verify(TestContext.launchedUrls()[0].indexOf("https://wa.me/919876543210?text=") === 0)
        verify(page.numberDialog.opened, "the number dialog stays")
        mouseClick(findChild(page.numberDialog, "numberCancel"))
        tryCompare(page.numberDialog, "visible", false)
    }
}
