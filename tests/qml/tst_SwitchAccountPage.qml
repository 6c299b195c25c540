import QtQuick
import QtTest
import TavloPOS
import TavloPOS.Test
import TavloPOS.Core as Core

// The switch-account view: the saved accounts (or why there are none), a tap
// switching to one, and "Add Account".
TestCase {
    id: testCase
    name: "SwitchAccountPage"
    when: windowShown
    visible: true // TestCase is hidden by default; the views must receive input
    width: 800
    height: 600

    readonly property string user: '{"email": "x@example.com", "createdAt": "2024-01-05T10:00:00Z", "updatedAt": "2024-01-05T10:00:00Z"}'

    Component {
        id: signInComponent
        SignInPage { width: 800; height: 600 }
    }
    Component {
        id: pageComponent
        SwitchAccountPage { width: 800; height: 600 }
    }

    function init() {
        TestContext.reset()
    }

    // Signs in through the sign-in view, which saves the account.
    function signIn(email, password) {
        TestContext.onJson("POST", "/api/v1/login", 200, '{"token": "t-' + email + '", "user": ' + user + '}')
        const signInPage = createTemporaryObject(signInComponent, testCase)
        signInPage.logic.email = email
        signInPage.logic.password = password
        signInPage.logic._onTapLogin()
        tryCompare(signInPage.logic.cubit, "kind", Core.AuthCubit.SignInSucces)
        signInPage.destroy()
    }

    function test_accounts_and_switch() {
        signIn("first@example.com", "pw-1")
        signIn("second@example.com", "pw-2")
        TestContext.reset()
        TestContext.onJson("POST", "/api/v1/login", 200, '{"token": "t-2", "user": ' + user + '}')
        const page = createTemporaryObject(pageComponent, testCase)
        compare(findChild(page, "appBarTitle").text, "Switch Account")
        tryCompare(page.logic, "loaded", true)
        if (!page.logic.accountsAvailable) {
            // No keyring on this machine: the page says so.
            verify(findChild(page, "accountsUnavailable").visible)
            skip("no keyring here; run through scripts/with-keyring.sh")
        }
        verify(!findChild(page, "accountsUnavailable").visible)
        const accounts = page.logic.accounts
        const index = accounts.indexOf("second@example.com")
        verify(accounts.indexOf("first@example.com") >= 0 && index > accounts.indexOf("first@example.com"))
        const list = findChild(page, "accountList")
        compare(list.count, accounts.length)
        const row = findChild(list, "account_" + index)
        compare(findChild(row, "accountEmail").text, "second@example.com")
        mouseClick(row)
        tryVerify(function() { return TestContext.routes().length === 1 && TestContext.routes()[0] === "/home" })
        compare(JSON.parse(TestContext.lastBody("POST", "/api/v1/login")),
                { email: "second@example.com", password: "pw-2" })
    }

    function test_add_account() {
        const page = createTemporaryObject(pageComponent, testCase)
        tryCompare(page.logic, "loaded", true)
        const button = findChild(page, "addAccountButton")
        compare(button.text, "Add Account")
        mouseClick(button)
        // Above this screen: the sign-in's back arrow returns here.
        compare(TestContext.routes(), ["/", "/sign-in"])
    }

    function test_remove_account_asks_first() {
        signIn("first@example.com", "pw-1")
        signIn("gone@example.com", "pw-2")
        const page = createTemporaryObject(pageComponent, testCase, { routeArgument: "FIRST@example.com" })
        tryCompare(page.logic, "loaded", true)
        if (!page.logic.accountsAvailable)
            skip("no keyring here; run through scripts/with-keyring.sh")
        const first = page.logic.accounts.indexOf("first@example.com")
        const index = page.logic.accounts.indexOf("gone@example.com")
        compare(page.logic.currentIndex, first)
        const list = findChild(page, "accountList")
        verify(findChild(findChild(list, "account_" + first), "accountInUse").visible)
        verify(!findChild(findChild(list, "account_" + index), "accountInUse").visible)

        const dialog = findChild(page, "removeAccountDialog")
        mouseClick(findChild(list, "removeAccount_" + index))
        tryCompare(dialog, "opened", true)
        verify(findChild(dialog.contentItem, "confirmDialogMessage").text.indexOf("gone@example.com") >= 0)
        // Cancel keeps it.
        mouseClick(findChild(dialog.contentItem, "confirmDialogCancel"))
        tryCompare(dialog, "visible", false)
        verify(page.logic.accounts.indexOf("gone@example.com") >= 0)
        // Remove forgets it.
        mouseClick(findChild(list, "removeAccount_" + index))
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.contentItem, "confirmDialogAccept"))
        tryVerify(function() { return page.logic.accounts.indexOf("gone@example.com") < 0 })
        verify(page.logic.accounts.indexOf("first@example.com") >= 0)
    }
}
