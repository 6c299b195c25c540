import QtQuick
import QtTest
import TavloPOS
import TavloPOS.Test
import TavloPOS.Core as Core

// The change-password view: the e-mail field, the checks in their order, the request.
TestCase {
    id: testCase
    name: "ChangePassword"
    when: windowShown
    visible: true // TestCase is hidden by default; the views must receive input
    width: 800
    height: 600

    Component {
        id: pageComponent
        ChangePassword { width: 800; height: 600 }
    }

    function init() {
        TestContext.reset()
    }

    function input(page, name) {
        return findChild(findChild(page, name), "customTextFieldInput")
    }

    function typeInto(page, name, text) {
        mouseClick(input(page, name))
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function test_fields() {
        const page = createTemporaryObject(pageComponent, testCase, { routeArgument: { email: "shop@example.com" } })
        compare(findChild(page, "appBarTitle").text, "Change Password")
        compare(input(page, "emailField").text, "shop@example.com")
        verify(input(page, "emailField").readOnly)
        const labels = ["emailField", "currentPasswordField", "newPasswordField", "confirmPasswordField"]
                .map(function(name) { return findChild(findChild(page, name), "customTextFieldLabel").text })
        compare(labels, ["Email", "Current Password", "New Password", "Confirm New Password"])
        compare(input(page, "newPasswordField").echoMode, TextInput.Password)
        compare(findChild(page, "changeButton").text, "Change")
    }

    function test_email_editable_without_user() {
        const page = createTemporaryObject(pageComponent, testCase)
        compare(input(page, "emailField").text, "")
        verify(!input(page, "emailField").readOnly)
    }

    function test_checks_data() {
        return [
            { tag: "7 characters fail before the match rule", newPassword: "abcdefg", confirm: "xyz",
              snack: "Password should have minimum 8 character" },
            { tag: "8 characters, not matching", newPassword: "abcdefgh", confirm: "abcdefgX",
              snack: "Password not matched" }
        ]
    }

    function test_checks(data) {
        TestContext.onJson("PUT", "/api/v1/password/update", 200, "{}")
        Core.GlobalServices.navigator.pushNamed("changepassword")
        const page = createTemporaryObject(pageComponent, testCase)
        typeInto(page, "newPasswordField", data.newPassword)
        typeInto(page, "confirmPasswordField", data.confirm)
        mouseClick(findChild(page, "changeButton"))
        compare(TestContext.snackMessages(), [data.snack])
        compare(TestContext.requestCount("PUT", "/api/v1/password/update"), 0)
        compare(TestContext.routes(), ["/", "changepassword"])
    }

    function test_change() {
        TestContext.onJson("PUT", "/api/v1/password/update", 200, '{"success": true}')
        Core.GlobalServices.navigator.pushNamed("changepassword")
        const page = createTemporaryObject(pageComponent, testCase, { routeArgument: { email: "shop@example.com" } })
        typeInto(page, "currentPasswordField", "old-pass1")
        typeInto(page, "newPasswordField", "new-pass1")
        typeInto(page, "confirmPasswordField", "new-pass1")
        mouseClick(findChild(page, "changeButton"))
        tryCompare(Core.GlobalServices.navigator, "depth", 1)
        compare(JSON.parse(TestContext.lastBody("PUT", "/api/v1/password/update")),
                { oldPassword: "old-pass1", newPassword: "new-pass1", confirmPassword: "new-pass1" })
        compare(TestContext.snackMessages(), ["Password Changed sucessfully"])
    }
}
