import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Core as Core
import TavloPOS.Test

// The party editor: title, the field checks, the phone's ten characters, save.
TestCase {
    id: testCase
    name: "CreatePartyPage"
    when: windowShown
    visible: true
    width: 800
    height: 700

    Component {
        id: pageComponent
        CreatePartyPage { width: 800; height: 700 }
    }

    function init() {
        TestContext.reset()
    }

    function typeInto(field, text) {
        mouseClick(field.field)
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function test_new_supplier() {
        TestContext.onJson("POST", "/api/v1/party/new", 201, '{"success": true}')
        Core.GlobalServices.navigator.pushNamed("/create_party")
        const page = createTemporaryObject(pageComponent, testCase, {
            routeArgument: TestContext.createPartyArguments("", "", "", "", "supplier") })
        compare(findChild(page.header, "createPartyTitle").text, "Create supplier part")

        const name = findChild(page, "partyNameField")
        const phone = findChild(page, "partyPhoneField")
        typeInto(name, "Bh")
        typeInto(phone, "987654321")
        mouseClick(findChild(page, "partySave"))
        compare(name.errorText, "Minimum 3 character")
        compare(phone.errorText, "Minimum 10-digit")
        compare(TestContext.requestCount("POST", "/api/v1/party/new"), 0)

        typeInto(name, "arat")
        typeInto(phone, "01")  // the eleventh character is not taken
        compare(phone.text, "9876543210")
        mouseClick(findChild(page, "partySave"))
        tryVerify(function() { return TestContext.routes().length === 1 })
        compare(JSON.parse(TestContext.lastBody("POST", "/api/v1/party/new")),
                { name: "Bharat", id: "", type: "supplier", phoneNumber: "9876543210", address: "" })
        verify(TestContext.snackMessages().indexOf("Party created") >= 0)
    }

    function test_edit_fills_the_fields() {
        const page = createTemporaryObject(pageComponent, testCase, {
            routeArgument: TestContext.createPartyArguments("c1", "Amit", "9876543210", "", "customer") })
        compare(findChild(page.header, "createPartyTitle").text, "Create customer part")
        compare(findChild(page, "partyNameField").text, "Amit")
        compare(findChild(page, "partyPhoneField").text, "9876543210")
        compare(findChild(page, "partyAddressField").text, "")
    }
}
