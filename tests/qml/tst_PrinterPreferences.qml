import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The receipt printer and UPI rows of the preferences view.
TestCase {
    id: testCase
    name: "PrinterPreferences"
    when: windowShown
    visible: true
    width: 900
    height: 1600

    Component { id: prefsComponent; DefaultPreferences { width: 900; height: 1600 } }
    Component { id: snackHostComponent; SnackBarHost {} }

    function init() {
        TestContext.reset()
    }

    function choose(field, value) {
        const box = findChild(field, "customDropDownBox")
        const index = field.items.indexOf(value)
        box.currentIndex = index
        box.activated(index)
    }

    function picture(item, name) {
        const dir = TestContext.screenshotDir()
        if (dir !== "")
            grabImage(item).save(dir + "/" + name + ".png")
    }

    function input(field) {
        return findChild(field, "customTextFieldInput")
    }

    function typeInto(field, text) {
        input(field).forceActiveFocus()
        input(field).selectAll()
        keyClick(Qt.Key_Delete)
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    // The objectName of the focused item, or of its closest named parent.
    function focusedName() {
        let item = testCase.Window.activeFocusItem
        while (item && item.objectName === "")
            item = item.parent
        return item ? item.objectName : ""
    }

    function test_rows_follow_the_printer_kind() {
        const page = createTemporaryObject(prefsComponent, testCase)
        const kind = findChild(page, "printerKindField")
        const address = findChild(page, "printerAddressField")
        const device = findChild(page, "printerDeviceField")
        const queue = findChild(page, "printerQueueField")
        const paper = findChild(page, "paperWidthField")
        verify(findChild(page, "printTestPageButton").visible)
        // The PDF viewer by default: no printer rows.
        compare(kind.selected, "PDF viewer")
        verify(!address.visible && !device.visible && !queue.visible && !paper.visible)

        choose(kind, "Network printer")
        tryVerify(() => address.visible && paper.visible)
        verify(!device.visible && !queue.visible)
        compare(paper.selected, "80 mm")
        compare(findChild(address, "customTextFieldError").visible, false)
        typeInto(address, "printer one")
        compare(page.logic.printerAddress, "printer one")
        compare(findChild(address, "customTextFieldError").text,
                "Enter an address like 192.168.1.50 or 192.168.1.50:9100")
        picture(page, "printer-preferences-bad-address")
        typeInto(address, "192.168.1.50:9100")
        compare(findChild(address, "customTextFieldError").visible, false)
        choose(paper, "58 mm")
        picture(page, "printer-preferences-network")

        choose(kind, "USB printer")
        tryVerify(() => device.visible && !address.visible)
        typeInto(device, "/dev/usb/lp0")
        choose(kind, "System print queue")
        tryVerify(() => queue.visible && !device.visible)
        typeInto(queue, "receipt; rm")
        compare(findChild(queue, "customTextFieldError").text,
                'A queue name has only letters, digits, "_", "-" and "."')
        typeInto(queue, "receipt")

        // Stored at once: the view opened again shows the same.
        const again = createTemporaryObject(prefsComponent, testCase)
        compare(findChild(again, "printerKindField").selected, "System print queue")
        compare(findChild(again, "paperWidthField").selected, "58 mm")
        compare(input(findChild(again, "printerQueueField")).text, "receipt")
        compare(again.logic.printerAddress, "192.168.1.50:9100")
        compare(again.logic.printerDevice, "/dev/usb/lp0")
    }

    function test_upi_id_stored_once_valid() {
        const page = createTemporaryObject(prefsComponent, testCase)
        const upi = findChild(page, "upiIdField")
        const error = findChild(upi, "customTextFieldError")
        typeInto(upi, "chai point")
        compare(error.text, "Enter a UPI id like shopname@okhdfcbank")
        typeInto(upi, "chaipoint@okhdfcbank")
        compare(error.visible, false)
        typeInto(upi, "chaipoint@okhdfcbank@x")
        verify(error.visible)
        // Only the valid id was kept.
        const again = createTemporaryObject(prefsComponent, testCase)
        compare(input(findChild(again, "upiIdField")).text, "chaipoint@okhdfcbank")
    }

    function test_failed_test_page_is_said() {
        const page = createTemporaryObject(prefsComponent, testCase)
        choose(findChild(page, "printerKindField"), "Network printer")
        // Nothing listens on the discard port here: refused at once.
        typeInto(findChild(page, "printerAddressField"), "127.0.0.1:9")
        mouseClick(findChild(page, "printTestPageButton"))
        tryVerify(() => TestContext.snackMessages().length === 1, 5000)
        const message = TestContext.snackMessages()[0]
        verify(message.startsWith("Not printed. The printer at 127.0.0.1:9 cannot be reached"), message)
        tryCompare(page.logic, "printingTestPage", false)
    }

    function test_snackbar_action_taps_once_and_closes() {
        const host = createTemporaryObject(snackHostComponent, testCase)
        const action = findChild(host, "snackBarAction")
        host.show("Plain", "green")
        verify(host.showing)
        compare(action.visible, false)
        host.show("Not printed. The printer is out of paper", "red", "Open PDF", 7)
        // The first one is tapped away; the second shows with its action.
        mouseClick(findChild(host, "snackBar"))
        compare(host.currentText, "Not printed. The printer is out of paper")
        verify(action.visible)
        compare(action.text, "Open PDF")
        picture(host, "snackbar-open-pdf")
        compare(host.currentActionId, 7)
        mouseClick(action)
        compare(host.currentActionId, 0)
        verify(!host.showing)
    }

    function test_tab_order_in_reading_order() {
        const page = createTemporaryObject(prefsComponent, testCase)
        choose(findChild(page, "printerKindField"), "Network printer")
        findChild(findChild(page, "printerKindField"), "customDropDownBox").forceActiveFocus(Qt.TabFocusReason)
        const order = ["customTextFieldInput", "customDropDownBox", "printTestPageButton", "customTextFieldInput"]
        const owners = ["printerAddressField", "paperWidthField", "", "upiIdField"]
        for (let i = 0; i < order.length; ++i) {
            keyClick(Qt.Key_Tab)
            compare(focusedName(), order[i])
            if (owners[i] !== "")
                verify(isInside(testCase.Window.activeFocusItem, findChild(page, owners[i])), owners[i])
        }
    }

    function isInside(item, ancestor) {
        for (let it = item; it; it = it.parent) {
            if (it === ancestor)
                return true
        }
        return false
    }
}
