import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The cart line of the entry screens: its rows and texts, the stepper, and a
// quantity field that always comes back to the billed quantity.
TestCase {
    id: testCase
    name: "ProductCardPurchase"
    when: windowShown
    visible: true
    width: 600
    height: 300

    Component {
        id: cardComponent
        ProductCardPurchase {
            width: 560
            name: "Basmati Rice 5kg premium long grain"
            kind: "sale"
            quantityText: "2.0"
            amountText: "200.00"
            gstRateText: "18"
            taxText: "36.0"
            discountText: "0"
            itemTotalText: "236.00"
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    function init() {
        TestContext.reset()
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function test_rows() {
        const card = createTemporaryObject(cardComponent, testCase)
        compare(card.height, 200)
        compare(findChild(card, "lineName").text, "Basmati Rice 5kg premium long grain")
        compare(findChild(card, "lineAmount").text, "₹ 200.00")
        compare(findChild(card, "lineTax").text, "₹ 36.0")
        compare(findChild(card, "lineDiscount").text, "₹ 0")
        compare(findChild(card, "lineItemTotal").text, "₹ 236.00")
        compare(findChild(card, "lineImage").source.toString(),
                "qrc:/assets/images/image_placeholder.png")
        const dir = TestContext.screenshotDir()
        if (dir !== "")
            grabImage(card).save(dir + "/cart-line.png")
    }

    function test_stepper_and_field() {
        const card = createTemporaryObject(cardComponent, testCase)
        const adds = spy(card, "add")
        const removes = spy(card, "remove")
        const typed = spy(card, "quantityChanged")
        mouseClick(findChild(card, "lineIncrease"))
        mouseClick(findChild(card, "lineDecrease"))
        compare(adds.count, 1)
        compare(removes.count, 1)

        const field = findChild(card, "lineQuantity")
        compare(field.text, "2.0")
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Minus)
        compare(TestContext.snackMessages(), ["Negative quantity not allowed"])
        field.selectAll()
        keyClick(Qt.Key_3)
        keyClick(Qt.Key_Period)
        keyClick(Qt.Key_5)
        keyClick(Qt.Key_Return)
        compare(typed.count, 1)
        compare(typed.signalArguments[0][0], 3.5)
        // Until the line changes, the field shows the billed quantity.
        compare(field.text, "2.0")
        card.quantityText = "3.5"
        compare(field.text, "3.5")

        // Not a number: nothing is handed on; leaving the field restores it.
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Period)
        field.focus = false
        compare(typed.count, 1)
        compare(field.text, "3.5")
    }
}
