import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The privacy policy: an opening paragraph, eight sections with bold headings,
// and the support address (a setting) for questions.
Page {
    id: root
    objectName: "privacyPolicyPage"
    signal backClicked()

    readonly property var sections: [
        { heading: "1. Information Collection:",
          body: "When you create an account and use the app we collect the details you give us: your business name, e-mail address, phone number, address, GSTIN and DL number, and the business records you enter, such as products, stock, parties, sales, purchases, estimates, returns and expenses. We also collect basic technical information needed to run the service, such as the app version and the time of each request." },
        { heading: "2. Use of Collected Information:",
          body: "We use this information to provide the app's features: keeping your inventory and party balances, preparing invoices, receipts and reports, signing you in securely and keeping your account safe. We may use your contact details to send you service messages about your account or important changes. We do not sell your information." },
        { heading: "3. Data Sharing:",
          body: "Your business data is shared only with the service providers that host and operate the service for us, under obligations of confidentiality, or when the law requires it. Invoices and reminders are shared with your customers only when you choose to send them, for example through WhatsApp." },
        { heading: "4. Data Security:",
          body: "Data travels between the app and our servers over encrypted connections. Passwords of saved accounts are kept in your device's secure keyring, never in plain files. No method of storage or transmission is completely secure, but we take reasonable measures to protect your information." },
        { heading: "5. Data Retention:",
          body: "We keep your account and business records for as long as your account is active, and afterwards only as long as needed to meet legal, tax and accounting obligations. You may ask us to delete your account at any time." },
        { heading: "6. User Rights:",
          body: "You may access, correct or export the information in your account, and ask us to delete it. To use these rights, write to us at the address below; we will answer within a reasonable time." },
        { heading: "7. California Privacy Rights:",
          body: "If you are a resident of California, you have the right to know which categories of personal information we collect and why, to ask for its deletion, and not to be discriminated against for using these rights. We do not sell personal information." },
        { heading: "8. Changes to the Privacy Policy:",
          body: "We may update this policy from time to time. When we do, we will change it in the app, and for important changes we will tell you before they take effect. Continuing to use the app after a change means you accept the updated policy." }
    ]

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: "Privacy Policy"
        onBackClicked: root.backClicked()
    }

    Flickable {
        objectName: "privacyPolicyText"
        anchors.fill: parent
        contentHeight: content.implicitHeight + 48
        clip: true

        Column {
            id: content
            x: 20
            y: 16
            width: Math.min(760, parent.width - 40)
            spacing: 16

            Text {
                width: parent.width
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.text
                objectName: "privacyOpening"
                text: "This privacy policy explains how " + Core.AppInfo.companyName + " collects, uses and safeguards the information of users of the TavloPOS application. By using the app you agree to the practices described here."
            }
            Repeater {
                model: root.sections
                delegate: Column {
                    required property var modelData
                    required property int index
                    width: content.width
                    spacing: 6
                    Text {
                        objectName: "privacyHeading_" + index
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: modelData.heading
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.bold: true
                        color: Theme.text
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: modelData.body
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        color: Theme.text
                    }
                }
            }
            Text {
                objectName: "privacyContact"
                width: parent.width
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.text
                text: "If you have any questions about this privacy policy, please contact us at " + Core.AppInfo.supportEmail + "."
            }
        }
    }
}
