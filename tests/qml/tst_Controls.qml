import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS

// The shared form controls: looks that other screens rely on, and their behaviour.
TestCase {
    id: testCase
    name: "Controls"
    when: windowShown
    visible: true // TestCase is hidden by default; the views must receive input
    width: 800
    height: 700

    Component { id: buttonComponent; CustomButton { text: "Save" } }
    Component { id: continueComponent; CustomContinueButton {} }
    Component { id: textFieldComponent; CustomTextField {} }
    Component { id: textField2Component; CustomTextField2 { width: 300 } }
    Component { id: datePickerComponent; CustomDatePicker {} }
    Component { id: dropDownComponent; CustomDropDownField {} }
    Component { id: tabComponent; MyTabIndicator { width: 100; height: 40 } }
    Component { id: spyComponent; SignalSpy {} }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function test_button_types_data() {
        return [
            { tag: "normal", type: CustomButton.Normal, fill: "#0047ff", border: 0, label: "#ffffff" },
            { tag: "outlined", type: CustomButton.Outlined, fill: "#00000000", border: 2, label: "#0047ff" }
        ]
    }

    function test_button_types(data) {
        const button = createTemporaryObject(buttonComponent, testCase, { buttonType: data.type })
        verify(button.width >= 300)
        verify(button.height >= 60)
        const background = findChild(button, "customButtonBackground")
        compare(background.color.toString(), data.fill)
        compare(background.border.width, data.border)
        verify(background.radius > 0)
        const label = findChild(button, "customButtonLabel")
        compare(label.color.toString(), data.label)
        verify(label.font.bold)
        compare(label.font.pixelSize, 30)
        compare(label.text, "Save")
    }

    function test_button_loading_still_taps() {
        const button = createTemporaryObject(buttonComponent, testCase, { loading: true })
        const clicks = spy(button, "clicked")
        verify(findChild(button, "customButtonSpinner").visible)
        verify(!findChild(button, "customButtonLabel").visible)
        mouseClick(button)
        compare(clicks.count, 1)
        button.loading = false
        verify(findChild(button, "customButtonLabel").visible)
    }

    function test_button_text_style() {
        const button = createTemporaryObject(buttonComponent, testCase,
                                             { textStyle: Qt.font({ pixelSize: 18, bold: false }) })
        compare(findChild(button, "customButtonLabel").font.pixelSize, 18)
    }

    function test_continue_button() {
        const button = createTemporaryObject(continueComponent, testCase)
        compare(button.text, "Continue")
        verify(button.width >= 300 && button.height >= 60)
        compare(button.background.radius, 10)
        compare(button.font.pixelSize, 30)
        verify(button.font.bold)
        const clicks = spy(button, "clicked")
        mouseClick(button)
        compare(clicks.count, 1)
    }

    // Both looks have one API: the same properties and signals do the same thing.
    function test_text_field_api_data() {
        return [
            { tag: "CustomTextField", component: textFieldComponent, part: "customTextField" },
            { tag: "CustomTextField2", component: textField2Component, part: "customTextField2" }
        ]
    }

    function test_text_field_api(data) {
        const field = createTemporaryObject(data.component, testCase,
            { label: "Name", hintText: "Your name", initialValue: "Asha" })
        const input = findChild(field, data.part + "Input")
        compare(findChild(field, data.part + "Label").visible, true)
        compare(findChild(field, data.part + "Label").text, "Name")
        compare(input.text, "Asha")
        compare(field.text, "Asha")
        compare(input.placeholderText, "Your name")
        const edits = spy(field, "edited")
        const submits = spy(field, "submitted")
        mouseClick(input)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        compare(edits.count, 2)
        compare(edits.signalArguments[1][0], "As")
        keyClick(Qt.Key_Return)
        compare(submits.count, 1)
        compare(submits.signalArguments[0][0], "As")
        // The page object's message shows under the field and colours it.
        compare(findChild(field, data.part + "Error").visible, false)
        field.errorText = "Too short"
        compare(findChild(field, data.part + "Error").text, "Too short")
        compare(findChild(field, data.part + "Background").border.color.toString(), "#f44336")
        // A new value from the screen starts the field again.
        field.initialValue = "Ravi"
        compare(input.text, "Ravi")
        field.text = "from the screen"
        compare(input.text, "from the screen")
        field.maxLength = 4
        compare(input.maximumLength, 4)
        // Flags.
        field.obscureText = true
        compare(input.echoMode, TextInput.Password)
        field.readOnly = true
        verify(input.readOnly)
        field.disabled = true
        verify(!input.enabled)
        field.disabled = false
        verify(input.enabled)
        field.inputType = Qt.ImhDigitsOnly
        compare(input.inputMethodHints, Qt.ImhDigitsOnly)
    }

    function test_text_field_without_label() {
        const field = createTemporaryObject(textFieldComponent, testCase)
        compare(findChild(field, "customTextFieldLabel").visible, false)
        verify(field.width <= 400)
    }

    function test_text_field_next_moves_focus() {
        const first = createTemporaryObject(textFieldComponent, testCase)
        const second = createTemporaryObject(textFieldComponent, testCase, { y: 100 })
        mouseClick(findChild(first, "customTextFieldInput"))
        keyClick(Qt.Key_Return)
        verify(findChild(second, "customTextFieldInput").activeFocus)
    }

    function test_text_field2_look() {
        const field = createTemporaryObject(textField2Component, testCase, { label: "Search", hintText: "Type" })
        const background = findChild(field, "customTextField2Background")
        compare(background.border.width, 1.5)
        const input = findChild(field, "customTextField2Input")
        mouseClick(input)
        compare(background.border.width, 2)
        compare(background.border.color.toString(), "#0047ff")
        field.prefixIcon = "qrc:/assets/images/image.jpg"
        compare(background.color.toString(), "#eaeaea")
        compare(background.border.width, 0)
    }

    function test_date_picker_text_data() {
        return [
            { tag: "single digits", date: new Date(2025, 2, 5), text: "5/3/2025" },
            { tag: "double digits", date: new Date(2024, 11, 31), text: "31/12/2024" }
        ]
    }

    function test_date_picker_text(data) {
        const picker = createTemporaryObject(datePickerComponent, testCase, { value: data.date })
        compare(findChild(picker, "customDatePickerField").text, data.text)
    }

    function test_date_picker_defaults() {
        const picker = createTemporaryObject(datePickerComponent, testCase, { hintText: "Pick a date" })
        compare(findChild(picker, "customDatePickerField").text, "")
        compare(findChild(picker, "customDatePickerField").placeholderText, "Pick a date")
        const day = 24 * 3600 * 1000
        verify(Math.abs(picker.lastDate.getTime() - Date.now()) < day)
        verify(Math.abs(Date.now() - picker.firstDate.getTime() - 365 * day) < day)
    }

    function test_date_picker_pick_and_cancel() {
        const today = new Date()
        const start = new Date(today.getFullYear(), today.getMonth(), 1)
        const picker = createTemporaryObject(datePickerComponent, testCase, { value: start })
        const picks = spy(picker, "picked")
        const field = findChild(picker, "customDatePickerField")
        const dialog = picker.dialog
        mouseClick(field)
        tryCompare(dialog, "opened", true)
        // Opens at the shown date.
        compare(dialog.month, start.getMonth())
        compare(dialog.year, start.getFullYear())
        const days = findChild(dialog.contentItem, "customDatePickerGrid")
        mouseClick(findChild(days, "day_" + today.getDate()))
        mouseClick(findChild(dialog.footer, "customDatePickerCancel"))
        tryCompare(dialog, "visible", false)
        compare(picks.count, 0)
        compare(field.text, "1/" + (start.getMonth() + 1) + "/" + start.getFullYear())

        mouseClick(field)
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(days, "day_" + today.getDate()))
        mouseClick(findChild(dialog.footer, "customDatePickerOk"))
        tryCompare(dialog, "visible", false)
        compare(picks.count, 1)
        compare(picks.signalArguments[0][0].getDate(), today.getDate())
        compare(field.text, today.getDate() + "/" + (today.getMonth() + 1) + "/" + today.getFullYear())
    }

    function test_date_picker_outside_range_not_choosable() {
        const today = new Date()
        const picker = createTemporaryObject(datePickerComponent, testCase)
        picker.open()
        const dialog = picker.dialog
        tryCompare(dialog, "opened", true)
        dialog.moveMonth(1) // the whole next month lies after `lastDate`
        const days = findChild(dialog.contentItem, "customDatePickerGrid")
        mouseClick(findChild(days, "day_15"))
        compare(dialog.pending.getDate(), today.getDate())
        dialog.close()
    }

    function test_drop_down() {
        const field = createTemporaryObject(dropDownComponent, testCase,
            { items: ["Retail", "Restaurant", "Pharmacy"], hintText: "Business type" })
        const box = findChild(field, "customDropDownBox")
        compare(box.displayText, "Business type")
        compare(field.selected, "")
        // No message of its own: the screen gives it.
        compare(findChild(field, "customDropDownError").visible, false)
        field.errorText = "Pick one"
        compare(findChild(field, "customDropDownError").text, "Pick one")
        const picks = spy(field, "picked")
        box.activated(1)
        box.currentIndex = 1
        compare(picks.signalArguments[0][0], "Restaurant")
        compare(field.selected, "Restaurant")
        compare(box.displayText, "Restaurant")
        field.value = "Pharmacy"
        compare(field.selected, "Pharmacy")
    }

    function test_drop_down_by_mouse() {
        const field = createTemporaryObject(dropDownComponent, testCase, { items: ["Retail", "Restaurant"] })
        const box = findChild(field, "customDropDownBox")
        const picks = spy(field, "picked")
        mouseClick(box)
        tryCompare(box.popup, "opened", true)
        const second = box.popup.contentItem.itemAtIndex(1)
        mouseClick(second)
        tryCompare(box.popup, "visible", false)
        compare(picks.count, 1)
        compare(field.selected, "Restaurant")
    }

    function test_tab_indicator() {
        const indicator = createTemporaryObject(tabComponent, testCase)
        compare(indicator.color.a, 0)
        indicator.selected = true
        compare(indicator.color.toString(), "#2196f3")
    }
}
