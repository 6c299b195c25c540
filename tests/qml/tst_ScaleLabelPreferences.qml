import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The weighing-scale label rows of the preferences view.
TestCase {
    id: testCase
    name: "ScaleLabelPreferences"
    when: windowShown
    visible: true
    width: 800
    height: 900

    Component { id: prefsComponent; DefaultPreferences { width: 800; height: 900 } }

    function init() {
        TestContext.reset()
    }

    // The drop-down fields as a user works them: the box inside each.
    function box(field) {
        return field.comboBox
    }

    function picture(item, name) {
        const dir = TestContext.screenshotDir()
        if (dir !== "")
            grabImage(item).save(dir + "/" + name + ".png")
    }

    function choose(field, index) {
        box(field).currentIndex = index
        box(field).activated(index)
    }

    function test_off_by_default_then_format_chosen() {
        const page = createTemporaryObject(prefsComponent, testCase)
        const toggle = findChild(page, "scaleLabelSwitch")
        const prefix = findChild(page, "scaleLabelPrefixBox")
        const digits = findChild(page, "scaleLabelDigitsBox")
        const value = findChild(page, "scaleLabelValueBox")
        compare(toggle.checked, false)
        // The format rows show only when the labels are on.
        verify(!prefix.visible && !digits.visible && !value.visible)

        mouseClick(toggle)
        compare(page.logic.scaleLabels, true)
        tryVerify(() => prefix.visible && digits.visible && value.visible)
        compare(box(prefix).currentText, "20")
        compare(box(digits).currentText, "5")
        compare(box(value).currentText, "Weight")
        compare(page.logic.scaleLabelExample, "20 01234 00750 4: item 01234, 0.750 kg")

        choose(prefix, 1)
        choose(digits, 0)
        choose(value, 1)
        compare(page.logic.scaleLabelPrefix, "21")
        compare(page.logic.scaleLabelItemDigits, 4)
        compare(page.logic.scaleLabelPrice, true)
        compare(page.logic.scaleLabelExample, "21 1234 004500 4: item 1234, price ₹45.00")
        picture(page, "preferences-scale-labels")

        // Stored at once: the view opened again shows the same.
        const again = createTemporaryObject(prefsComponent, testCase)
        compare(findChild(again, "scaleLabelSwitch").checked, true)
        compare(box(findChild(again, "scaleLabelPrefixBox")).currentText, "21")
        compare(box(findChild(again, "scaleLabelDigitsBox")).currentText, "4")
        compare(box(findChild(again, "scaleLabelValueBox")).currentText, "Price")
    }
}
