import QtQuick
import QtTest
import TavloPOS
import TavloPOS.Test
import TavloPOS.Core as Core

// The about view and its two text pages.
TestCase {
    id: testCase
    name: "AboutOptionPage"
    when: windowShown
    visible: true // TestCase is hidden by default; the views must receive input
    width: 800
    height: 600

    Component {
        id: pageComponent
        AboutOptionPage { width: 800; height: 600 }
    }

    function init() {
        TestContext.reset()
    }

    function test_entries_and_back() {
        Core.GlobalServices.navigator.pushNamed("about")
        const page = createTemporaryObject(pageComponent, testCase)
        compare(findChild(page, "appBarTitle").text, "About")
        compare(findChild(page, "termsEntry").contentItem.children[0].text, "Terms of Service")
        compare(findChild(page, "privacyEntry").contentItem.children[0].text, "Privacy Policy")
        compare(findChild(page, "aboutVersion").text, "TavloPOS version " + Core.AppInfo.version)
        verify(Core.AppInfo.version.length > 0)
        mouseClick(findChild(page, "appBarBack"))
        compare(TestContext.routes(), ["/"])
    }

    function test_terms() {
        const page = createTemporaryObject(pageComponent, testCase)
        mouseClick(findChild(page, "termsEntry"))
        compare(page.logic.shown, Core.AboutOptionPage.TermsAndConditions)
        tryCompare(page.innerStack, "busy", false)
        const terms = findChild(page, "termsAndConditionsPage")
        verify(terms)
        compare(findChild(terms, "appBarTitle").text, "Terms And Conditions")
        const text = findChild(terms, "termsText").text
        // Our product, and the company of the setting (by default "TavloPOS").
        verify(text.indexOf("TavloPOS application provided by " + Core.AppInfo.companyName + ".") > 0)
        compare(Core.AppInfo.companyName, "TavloPOS")
        const headings = ["App Usage:", "Intellectual Property:", "Limitation of Liability:", "User Responsibilities:",
                          "Modification of Terms:", "Termination:", "Governing Law and Jurisdiction:"]
        let last = -1
        for (const heading of headings) {
            const at = text.indexOf(heading)
            verify(at > last, heading)
            last = at
        }
        verify(text.indexOf("laws of India") > 0)
        for (let i = 0; i < headings.length; ++i) {
            const heading = findChild(terms, "termsHeading_" + i)
            compare(heading.text, headings[i])
            verify(heading.font.bold)
        }
        verify(text.indexOf(Core.AppInfo.supportEmail) > last)
        mouseClick(findChild(terms, "appBarBack"))
        compare(page.logic.shown, Core.AboutOptionPage.Options)
        compare(TestContext.routes(), ["/"])
    }

    function test_privacy() {
        const page = createTemporaryObject(pageComponent, testCase)
        mouseClick(findChild(page, "privacyEntry"))
        tryCompare(page.innerStack, "busy", false)
        const privacy = findChild(page, "privacyPolicyPage")
        verify(privacy)
        compare(findChild(privacy, "appBarTitle").text, "Privacy Policy")
        const expected = ["1. Information Collection:", "2. Use of Collected Information:", "3. Data Sharing:",
                          "4. Data Security:", "5. Data Retention:", "6. User Rights:",
                          "7. California Privacy Rights:", "8. Changes to the Privacy Policy:"]
        for (let i = 0; i < expected.length; ++i) {
            const heading = findChild(privacy, "privacyHeading_" + i)
            compare(heading.text, expected[i])
            verify(heading.font.bold)
        }
        verify(findChild(privacy, "privacyContact").text.indexOf(Core.AppInfo.supportEmail) > 0)
        const opening = findChild(privacy, "privacyOpening").text
        verify(opening.indexOf(Core.AppInfo.companyName + " collects") > 0)
        verify(opening.indexOf("TavloPOS application") > 0)
        mouseClick(findChild(privacy, "appBarBack"))
        compare(page.logic.shown, Core.AboutOptionPage.Options)
    }
}
