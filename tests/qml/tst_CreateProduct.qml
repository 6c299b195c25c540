import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The product editor view: typing prices with the GST section, the messages
// of a refused save, a product loaded for editing, and the save itself.
TestCase {
    id: testCase
    name: "CreateProduct"
    when: windowShown
    visible: true
    width: 800
    height: 900

    Component {
        id: editorComponent
        CreateProduct { width: 800; height: 900 }
    }

    function init() {
        TestContext.reset()
        TestContext.onJson("GET", "/api/v1/get-token", 200, '{"token": "t"}')
        TestContext.onJson("POST", "/api/v1/inventory/new", 201,
                           '{"inventory": {"_id": "n1", "name": "Soap", "sellingPrice": 118, "quantity": 0}}')
        TestContext.onJson("POST", "/api/v1/inventory/image", 200, '{}')
    }

    function picture(item, name) {
        const dir = TestContext.screenshotDir()
        if (dir !== "")
            grabImage(item).save(dir + "/" + name + ".png")
    }

    function input(editor, name) {
        return findChild(findChild(editor, name), "customTextFieldInput")
    }

    function type(editor, name, text) {
        const field = input(editor, name)
        field.forceActiveFocus()
        field.selectAll()
        if (text === "")
            keyClick(Qt.Key_Backspace)
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function test_new_product_with_gst() {
        TestContext.onJson("GET", "/api/v1/inventory/me", 200, '{"inventories": []}')
        const editor = createTemporaryObject(editorComponent, testCase, {
            routeArgument: TestContext.createProductArgs("", false) })
        compare(editor.header.title, "Create Product")
        verify(!findChild(editor, "gstSection").visible)
        verify(findChild(editor, "scanButton").visible)

        type(editor, "nameField", "Soap")
        type(editor, "sellingPriceField", "118")
        type(editor, "purchasePriceField", "59")
        mouseClick(findChild(editor, "gstSwitch"))
        tryCompare(findChild(editor, "gstSection"), "visible", true)
        verify(findChild(editor, "includedRadio").checked)
        type(editor, "gstRateField", "18")
        compare(input(editor, "baseSellingPriceField").text, "100.00")
        compare(input(editor, "basePurchasePriceField").text, "50.00")
        verify(findChild(editor, "baseSellingPriceField").readOnly)
        picture(editor, "editor-gst-included")

        // Excluded: the figure on screen is the base price now.
        mouseClick(findChild(editor, "excludedRadio"))
        compare(input(editor, "baseSellingPriceField").text, "118")
        compare(input(editor, "sellingPriceField").text, "139.24")
        verify(findChild(editor, "sellingPriceField").readOnly)
        mouseClick(findChild(editor, "includedRadio"))
        compare(input(editor, "sellingPriceField").text, "118")

        Core.GlobalServices.navigator.pushNamed("/create-product", editor.routeArgument)
        editor.logic._onTapSave()
        tryVerify(function() { return TestContext.routes().join() === "/" })
        const body = JSON.parse(TestContext.lastBody("POST", "/api/v1/inventory/new"))
        compare(body.name, "Soap")
        compare(body.sellingPrice, "118")
        compare(body.GSTRate, "18")
        compare(body.baseSellingPrice, "100.00")
        compare(body.purchaseIGST, "9.00")
        compare(TestContext.requestCount("POST", "/api/v1/inventory/image"), 1)
        compare(TestContext.routes(), ["/"])
    }

    function test_messages_stop_the_save() {
        const editor = createTemporaryObject(editorComponent, testCase, {
            routeArgument: TestContext.createProductArgs("", false) })
        type(editor, "quantityField", "100000")
        mouseClick(findChild(editor, "gstSwitch"))
        editor.logic._onTapSave()
        const sellingError = findChild(findChild(editor, "sellingPriceField"), "customTextFieldError")
        tryCompare(sellingError, "text", "Please enter selling price")
        verify(sellingError.visible)
        compare(findChild(findChild(editor, "quantityField"), "customTextFieldError").text,
                "Maximum value is 99999")
        compare(findChild(findChild(editor, "gstRateField"), "customTextFieldError").text,
                "Enter Rate")
        tryCompare(editor.logic, "busy", false)
        compare(TestContext.requestCount("POST", "/api/v1/inventory/new"), 0)
        picture(editor, "editor-messages")

        // Typed fields are checked again on the next save.
        type(editor, "sellingPriceField", "1,5")
        editor.logic._onTapSave()
        tryCompare(sellingError, "text", "(,) characters are not allowed")
    }

    function test_editing_loads_the_product() {
        TestContext.onJson("GET", "/api/v1/inventory/e1", 200, JSON.stringify({ inventory: {
            _id: "e1", name: "Tea", sellingPrice: 118, quantity: 40, purchasePrice: 59,
            GSTRate: "18", baseSellingPrice: "100.00", basePurchasePrice: "50.00",
            saleIGST: "18.00", GSTincluded: true, barCode: "8901234567890", hsn: "0902",
            subProducts: [{ name: "Milk", inventoryId: "m1", quantity: 2 }] } }))
        const editor = createTemporaryObject(editorComponent, testCase, {
            routeArgument: TestContext.createProductArgs("e1", false) })
        tryCompare(input(editor, "nameField"), "text", "Tea")
        compare(input(editor, "sellingPriceField").text, "118")
        verify(findChild(editor, "gstSwitch").checked)
        verify(findChild(editor, "gstSection").visible)
        compare(input(editor, "gstRateField").text, "18")
        compare(input(editor, "quantityField").text, "40")
        compare(input(editor, "hsnField").text, "0902")
        compare(input(editor, "barcodeField").text, "8901234567890")
        const rows = findChild(editor, "subProductRows")
        compare(rows.count, 1)
        compare(findChild(findChild(rows.itemAt(0), "subProductName"), "customTextFieldInput").text,
                "Milk")

        findChild(editor, "addSubProductButton").clicked()
        compare(rows.count, 2)
        picture(editor, "editor-edit")
        findChild(rows.itemAt(1), "removeSubProduct").clicked()
        compare(rows.count, 1)
    }
}
