import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The PIN prompt of the window, the PIN settings view and the preferences view.
TestCase {
    id: testCase
    name: "PinLock"
    when: windowShown
    visible: true
    width: 800
    height: 700

    Component { id: dialogComponent; PinDialog {} }
    Component { id: setPinComponent; SetPinPage { width: 800; height: 700 } }
    Component { id: prefsComponent; DefaultPreferences { width: 800; height: 700 } }

    function init() {
        TestContext.reset()
    }

    function typeDigits(field, digits) {
        mouseClick(field)
        for (let i = 0; i < digits.length; ++i)
            keyClick(digits[i])
    }

    function test_prompt_verifies_typed_digits() {
        TestContext.onJson("POST", "/api/v1/verifypin", 200, '{"success": false}')
        const dialog = createTemporaryObject(dialogComponent, testCase)
        Core.GlobalServices.navigator.pushNamed("/home")
        dialog.open()
        tryCompare(dialog, "opened", true)
        compare(dialog.pinField.text, "")
        // Only digits, at most six.
        for (const key of "12a3456789")
            keyClick(key)
        compare(dialog.pinField.text, "123456")
        // A wrong PIN clears the digits and says so.
        mouseClick(findChild(dialog.contentItem, "pinVerify"))
        tryCompare(dialog.pinField, "text", "")
        compare(TestContext.snackMessages(), ["Incorrect pin"])
        compare(TestContext.lastBody("POST", "/api/v1/verifypin"), '{"pin":123456}')
        dialog.close()
    }

    function test_set_pin_rows_show_invalid_pin_once_typed() {
        const page = createTemporaryObject(setPinComponent, testCase, { routeArgument: false })
        compare(findChild(page, "oldPinRow").visible, false)
        compare(findChild(page, "deletePinButton").visible, false)
        compare(findChild(page, "submitPinButton").text, "SET PIN")
        const newRow = findChild(page, "newPinRow")
        compare(findChild(newRow, "pinError").visible, false)
        typeDigits(newRow, "12345")
        compare(findChild(newRow, "pinError").text, "Invalid pin")
        keyClick("6")
        compare(findChild(newRow, "pinError").visible, false)
        compare(page.logic.newPin, "123456")
    }

    function test_change_mode_shows_old_pin_and_delete() {
        TestContext.onJson("POST", "/api/v1/verifypin", 200, '{"success": false}')
        const page = createTemporaryObject(setPinComponent, testCase, { routeArgument: true })
        compare(findChild(page, "oldPinRow").visible, true)
        compare(findChild(page, "submitPinButton").text, "CHANGE PIN")
        mouseClick(findChild(page, "deletePinButton"))
        const dialog = findChild(page, "deletePinDialog")
        tryCompare(page.logic, "deleteDialogOpen", true)
        typeDigits(findChild(page, "deletePinField"), "111111")
        page.logic.deletePin(findChild(page, "deletePinField").text)
        tryCompare(page.logic, "deleteDialogOpen", false)
        compare(TestContext.snackMessages(), ["Incorrect pin"])
        compare(findChild(page, "deletePinField").text, "")
    }

    function test_preferences_switches_store_at_once() {
        const page = createTemporaryObject(prefsComponent, testCase)
        const share = findChild(page, "shareSwitch")
        const barcode = findChild(page, "barcodeSwitch")
        const pending = findChild(page, "pendingSwitch")
        compare([share.checked, barcode.checked, pending.checked], [false, true, false])
        const billBox = findChild(findChild(page, "billSizeField"), "customDropDownBox")
        compare(billBox.displayText, "select")
        compare(findChild(findChild(page, "kotSizeField"), "customDropDownBox").displayText, "select")
        mouseClick(share)
        compare(page.logic.shareButton, true)
        billBox.currentIndex = 2
        billBox.activated(2)
        compare(page.logic.defaultBill, "A4")
        compare(billBox.displayText, "A4")
    }

    function test_preferences_pin_row_says_whether_a_pin_is_set() {
        TestContext.onJson("GET", "/api/v1/pinstatus", 200, '{"status": true}')
        const page = createTemporaryObject(prefsComponent, testCase)
        const button = findChild(page, "pinLockButton")
        tryCompare(page.logic, "pinState", Core.DefaultPreferences.Set)
        compare(button.text, "Change")
        verify(page.logic.pinLockText.indexOf("A PIN is set") === 0)

        TestContext.onJson("GET", "/api/v1/pinstatus", 200, 'false')
        const other = createTemporaryObject(prefsComponent, testCase)
        tryCompare(other.logic, "pinState", Core.DefaultPreferences.NotSet)
        compare(findChild(other, "pinLockButton").text, "Set PIN")
        // Asked quietly: the row answers, no snackbar.
        compare(TestContext.snackMessages(), [])
    }
}
