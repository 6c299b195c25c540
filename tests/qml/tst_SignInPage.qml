import QtQuick
import QtTest
import TavloPOS
import TavloPOS.Test
import TavloPOS.Core as Core

// The sign-in view: texts, picture, typing and "Login", the error path and the links.
TestCase {
    id: testCase
    name: "SignInPage"
    when: windowShown
    visible: true // TestCase is hidden by default; the views must receive input
    width: 1100
    height: 760

    readonly property string user: '{"email": "shop@example.com", "businessName": "Sharma Stores", "phoneNumber": 9876543210, "_id": "u1", "createdAt": "2024-01-05T10:00:00Z", "updatedAt": "2024-01-05T10:00:00Z", "__v": 0}'

    Component {
        id: pageComponent
        SignInPage {
            width: testCase.width
            height: testCase.height
        }
    }

    function init() {
        TestContext.reset()
    }

    function typeInto(item, text) {
        const input = findChild(item, "customTextFieldInput")
        mouseClick(input)
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function test_texts_and_picture() {
        const page = createTemporaryObject(pageComponent, testCase)
        compare(findChild(page, "signInHeading").text, "Log in")
        compare(findChild(page, "signInSubHeading").text, "Enter your credentials to access your account")
        const email = findChild(page, "emailField")
        compare(findChild(email, "customTextFieldLabel").text, "Email ID")
        verify(findChild(email, "customTextFieldInput").placeholderText.indexOf("@") > 0)
        compare(findChild(page, "forgotPasswordLink").text, "Forgot Password?")
        compare(findChild(findChild(page, "passwordField"), "customTextFieldInput").echoMode, TextInput.Password)
        const remember = findChild(page, "rememberMeBox")
        compare(remember.text, "Remember me")
        verify(!remember.checked)
        mouseClick(remember)
        verify(page.logic.rememberMe)
        compare(findChild(page, "loginButton").text, "Login")
        tryCompare(findChild(page, "signInPicture"), "status", Image.Ready)
    }

    function test_login_opens_home() {
        TestContext.onJson("POST", "/api/v1/login", 200, '{"token": "t-1", "user": ' + user + '}')
        const page = createTemporaryObject(pageComponent, testCase)
        typeInto(findChild(page, "emailField"), "shop@example.com")
        typeInto(findChild(page, "passwordField"), "s3cret-pass")
        mouseClick(findChild(page, "loginButton"))
        tryVerify(function() { return TestContext.routes().length === 1 && TestContext.routes()[0] === "/home" })
        compare(JSON.parse(TestContext.lastBody("POST", "/api/v1/login")),
                { email: "shop@example.com", password: "s3cret-pass" })
        compare(TestContext.snackMessages(), [])
    }

    function test_spinner_while_signing_in() {
        const page = createTemporaryObject(pageComponent, testCase)
        TestContext.onJson("POST", "/api/v1/login", 401, '{"message": "Invalid email or password"}')
        mouseClick(findChild(page, "loginButton"))
        verify(page.logic.loading)
        verify(findChild(page, "signInSpinner").visible)
        verify(!findChild(page, "signInForm").visible)
        tryCompare(page.logic, "loading", false)
    }

    function test_error_empties_the_form() {
        TestContext.onJson("POST", "/api/v1/login", 401, '{"message": "Invalid email or password"}')
        const page = createTemporaryObject(pageComponent, testCase)
        typeInto(findChild(page, "emailField"), "shop@example.com")
        typeInto(findChild(page, "passwordField"), "wrong-pass")
        mouseClick(findChild(page, "loginButton"))
        tryCompare(page.logic.cubit, "kind", Core.AuthCubit.Error)
        compare(findChild(findChild(page, "emailField"), "customTextFieldInput").text, "")
        compare(findChild(findChild(page, "passwordField"), "customTextFieldInput").text, "")
        verify(findChild(page, "signInForm").visible)
        compare(TestContext.routes(), ["/"])
    }

    function test_forgot_password() {
        const page = createTemporaryObject(pageComponent, testCase)
        mouseClick(findChild(page, "forgotPasswordLink"))
        compare(TestContext.routes(), ["/", "/forgotPassword"])
    }
}
