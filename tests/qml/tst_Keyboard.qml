import QtQuick
import QtQuick.Controls
import QtTest
import TavloPOS
import TavloPOS.Test
import TavloPOS.Core as Core

// A counter with a keyboard: Tab walks the forms in reading order, Enter
// submits, a filled PIN row hands on to the next, Esc and Alt+Left go back,
// and the focused control is marked.
TestCase {
    id: testCase
    name: "Keyboard"
    when: windowShown
    visible: true
    width: 1100
    height: 760

    readonly property string user: '{"email": "shop@example.com", "createdAt": "2024-01-05T10:00:00Z", "updatedAt": "2024-01-05T10:00:00Z"}'

    Component { id: signInComponent; SignInPage { width: testCase.width; height: testCase.height } }
    Component { id: changePasswordComponent; ChangePassword { width: testCase.width; height: testCase.height } }
    Component { id: setPinComponent; SetPinPage { width: testCase.width; height: testCase.height } }
    Component { id: stackComponent; ScreenStack { width: testCase.width; height: testCase.height } }
    Component { id: aboutComponent; AboutOptionPage {} }
    Component { id: homeComponent; HomePage {} }
    Component { id: pinDialogComponent; PinDialog {} }
    Component {
        id: confirmComponent
        ConfirmDialog {
            property int answers: 0
            title: "Remove account"
            message: "Sure?"
            confirmText: "Remove"
            onConfirmed: answers++
        }
    }

    function init() {
        TestContext.reset()
    }

    function typeText(text) {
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

    function test_sign_in_tab_order_and_enter() {
        TestContext.onJson("POST", "/api/v1/login", 401, '{"message": "Invalid email or password"}')
        const page = createTemporaryObject(signInComponent, testCase)
        page.forceActiveFocus()
        // The e-mail field has the keyboard from the start.
        tryCompare(findChild(findChild(page, "emailField"), "customTextFieldInput"), "activeFocus", true)
        const order = ["forgotPasswordLink", "customTextFieldInput", "rememberMeBox", "loginButton"]
        for (const name of order) {
            keyClick(Qt.Key_Tab)
            compare(focusedName(), name)
        }
        // Shift+Tab walks back.
        keyClick(Qt.Key_Backtab)
        compare(focusedName(), "rememberMeBox")
        // Visible focus on the button the keyboard is on.
        keyClick(Qt.Key_Tab)
        verify(findChild(findChild(page, "loginButton"), "focusFrame").shown)

        // Enter in the e-mail goes to the password; Enter there signs in.
        findChild(findChild(page, "emailField"), "customTextFieldInput").forceActiveFocus()
        typeText("shop@example.com")
        keyClick(Qt.Key_Return)
        verify(findChild(findChild(page, "passwordField"), "customTextFieldInput").activeFocus)
        typeText("pw")
        keyClick(Qt.Key_Return)
        tryCompare(page.logic.cubit, "kind", Core.AuthCubit.Error)
        compare(TestContext.requestCount("POST", "/api/v1/login"), 1)
        compare(JSON.parse(TestContext.lastBody("POST", "/api/v1/login")), { email: "shop@example.com", password: "pw" })
    }

    function test_forgot_password_from_the_keyboard() {
        const page = createTemporaryObject(signInComponent, testCase)
        findChild(page, "forgotPasswordLink").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(TestContext.routes(), ["/", "/forgotPassword"])
    }

    function test_change_password_enter_in_last_field_submits() {
        TestContext.onJson("PUT", "/api/v1/password/update", 200, '{"success": true}')
        Core.GlobalServices.navigator.pushNamed("changepassword")
        const page = createTemporaryObject(changePasswordComponent, testCase, { routeArgument: JSON.parse(user) })
        page.forceActiveFocus()
        // The e-mail is read-only: typing starts in "Current Password".
        tryCompare(findChild(findChild(page, "currentPasswordField"), "customTextFieldInput"), "activeFocus", true)
        typeText("old-password")
        keyClick(Qt.Key_Return) // next field
        typeText("new-password")
        keyClick(Qt.Key_Tab)
        typeText("new-password")
        keyClick(Qt.Key_Return)
        tryVerify(function() { return TestContext.requestCount("PUT", "/api/v1/password/update") === 1 })
        compare(JSON.parse(TestContext.lastBody("PUT", "/api/v1/password/update")),
                { oldPassword: "old-password", newPassword: "new-password", confirmPassword: "new-password" })
    }

    function test_set_pin_rows_advance_and_enter_submits() {
        TestContext.onJson("POST", "/api/v1/getpin", 200, '{"success": true}')
        Core.GlobalServices.navigator.pushNamed("set-pin", false)
        const page = createTemporaryObject(setPinComponent, testCase, { routeArgument: false })
        page.forceActiveFocus()
        const newRow = findChild(page, "newPinRow")
        const confirmRow = findChild(page, "confirmPinRow")
        tryCompare(newRow.input, "activeFocus", true)
        typeText("123456")
        // A filled row hands the keyboard on.
        verify(confirmRow.input.activeFocus)
        typeText("123456")
        verify(findChild(page, "submitPinButton").activeFocus)
        keyClick(Qt.Key_Return)
        tryVerify(function() { return TestContext.requestCount("POST", "/api/v1/getpin") === 1 })
        compare(JSON.parse(TestContext.lastBody("POST", "/api/v1/getpin")), { pin: 123456 })
    }

    function test_set_pin_enter_in_a_row_submits() {
        Core.GlobalServices.navigator.pushNamed("set-pin", false)
        const page = createTemporaryObject(setPinComponent, testCase, { routeArgument: false })
        page.forceActiveFocus()
        tryCompare(findChild(page, "newPinRow").input, "activeFocus", true)
        typeText("123")
        keyClick(Qt.Key_Return)
        compare(TestContext.snackMessages(), ["Invalid pin"])
        compare(TestContext.requestCount("POST", "/api/v1/getpin"), 0)
    }

    function test_delete_pin_dialog_keys() {
        TestContext.onJson("POST", "/api/v1/verifypin", 200, '{"success": false}')
        const page = createTemporaryObject(setPinComponent, testCase, { routeArgument: true })
        page.logic.openDeleteDialog()
        const field = findChild(page, "deletePinField")
        tryCompare(field.input, "activeFocus", true)
        keyClick(Qt.Key_Escape)
        tryCompare(page.logic, "deleteDialogOpen", false)
        page.logic.openDeleteDialog()
        tryCompare(field.input, "activeFocus", true)
        typeText("111111")
        keyClick(Qt.Key_Return)
        tryVerify(function() { return TestContext.requestCount("POST", "/api/v1/verifypin") === 1 })
    }

    function test_escape_and_alt_left_go_back() {
        const nav = Core.GlobalServices.navigator
        nav.pushNamed("changepassword")
        const stack = createTemporaryObject(stackComponent, testCase)
        stack.push(changePasswordComponent)
        tryCompare(stack, "busy", false)
        keyClick(Qt.Key_Escape)
        compare(TestContext.routes(), ["/"])

        // A screen with its own way back (about shows its inner pages).
        nav.pushNamed("about")
        stack.push(aboutComponent)
        tryCompare(stack, "busy", false)
        stack.currentItem.logic._onTapTerms()
        keyClick(Qt.Key_Left, Qt.AltModifier)
        compare(stack.currentItem.logic.shown, Core.AboutOptionPage.Options)
        compare(TestContext.routes(), ["/", "about"])
        keyClick(Qt.Key_Escape)
        compare(TestContext.routes(), ["/"])
    }

    function test_escape_does_not_leave_home() {
        TestContext.onJson("GET", "/api/v1/me", 200, '{"user": ' + user + '}')
        TestContext.onJson("GET", "/api/v1/get-token", 200, '{"token": "t"}')
        Core.GlobalServices.navigator.pushNamed("/home")
        const stack = createTemporaryObject(stackComponent, testCase)
        stack.push(homeComponent)
        tryCompare(stack.currentItem.logic, "loaded", true)
        keyClick(Qt.Key_Escape)
        compare(TestContext.routes(), ["/", "/home"])
        // The tiles take the keyboard in reading order and open with Enter.
        findChild(stack.currentItem, "tile_products").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        compare(Window.activeFocusItem.objectName, "tile_party")
        keyClick(Qt.Key_Return)
        compare(TestContext.routes(), ["/", "/home", "/party_list"])
    }

    function test_pin_prompt_escape_cancels() {
        const dialog = createTemporaryObject(pinDialogComponent, testCase)
        dialog.open()
        tryCompare(dialog.pinField.input, "activeFocus", true)
        typeText("12")
        const cleared = signalSpy.createObject(testCase, { target: dialog.logic, signalName: "cleared" })
        keyClick(Qt.Key_Escape)
        // Esc is the close button: the digits go, nothing is verified.
        compare(cleared.count, 1)
        compare(dialog.pinField.text, "")
        compare(TestContext.requestCount("POST", "/api/v1/verifypin"), 0)
    }

    Component { id: signalSpy; SignalSpy {} }

    function test_confirm_dialog_enter_and_escape() {
        const dialog = createTemporaryObject(confirmComponent, testCase)
        dialog.open()
        tryCompare(dialog, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(dialog.answers, 0)
        dialog.open()
        tryCompare(dialog, "opened", true)
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(dialog.answers, 1)
    }
}
