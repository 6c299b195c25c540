import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The terms of service: one scrolling grey text ending with the support address (a setting).
Page {
    id: root
    objectName: "termsAndConditionsPage"
    signal backClicked()

    // The opening, the sections (each a bold heading over its text) and the contact line.
    readonly property string opening: "These terms and conditions govern your use of the TavloPOS application provided by " + Core.AppInfo.companyName + ". By downloading, signing in to or using the app you agree to these terms. If you do not agree, please do not use the app."
    readonly property var sections: [
        { heading: "App Usage:",
          body: "The app is meant for running a shop's billing, inventory, parties, expenses and reports. You may use it only for lawful business purposes, and you must not try to disturb the service, reach data that is not yours, or copy, resell or reverse-engineer the app." },
        { heading: "Intellectual Property:",
          body: "The app, its design, its software and its trademarks belong to " + Core.AppInfo.companyName + " and its licensors. The business data you enter remains yours; you allow us to store and process it only to provide the service to you." },
        { heading: "Limitation of Liability:",
          body: "The app is provided \"as is\". We work to keep it accurate and available, but we do not guarantee that it will be free of errors or interruptions. To the extent the law allows, we are not liable for indirect or consequential losses, including lost profits or lost data, arising from your use of the app. You remain responsible for checking invoices, tax amounts and filings before you rely on them." },
        { heading: "User Responsibilities:",
          body: "You are responsible for the accuracy of the information you enter, for keeping your password and PIN secret, for everything done under your account, and for following the tax and trade laws that apply to your business." },
        { heading: "Modification of Terms:",
          body: "We may change these terms from time to time. We will publish the updated terms in the app, and for important changes we will tell you before they take effect. Continuing to use the app after a change means you accept the new terms." },
        { heading: "Termination:",
          body: "You may stop using the app and ask us to close your account at any time. We may suspend or end your access if you break these terms or misuse the service, after notice where reasonable." },
        { heading: "Governing Law and Jurisdiction:",
          body: "These terms are governed by the laws of India. Any dispute arising from them or from the use of the app is subject to the exclusive jurisdiction of the courts of Bengaluru, Karnataka." }
    ]
    readonly property string closing: "If you have any questions about these terms, please contact us at " + Core.AppInfo.supportEmail + "."
    // All of it as one text (for searching and tests).
    readonly property string termsText: [opening].concat(sections.map(s => s.heading + "\n" + s.body)).concat([closing]).join("\n\n")

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: "Terms And Conditions"
        onBackClicked: root.backClicked()
    }

    component Grey: Text {
        width: parent ? parent.width : 0
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 15
        lineHeight: 1.2
        color: "#616161"
    }

    Flickable {
        anchors.fill: parent
        contentHeight: terms.implicitHeight + 48
        clip: true

        Column {
            id: terms
            objectName: "termsText"
            readonly property string text: root.termsText
            x: 20
            y: 16
            width: Math.min(760, parent.width - 40)
            spacing: 16
            Grey { objectName: "termsOpening"; text: root.opening }
            Repeater {
                model: root.sections
                delegate: Column {
                    required property var modelData
                    required property int index
                    width: terms.width
                    spacing: 6
                    Grey {
                        objectName: "termsHeading_" + index
                        text: modelData.heading
                        font.bold: true
                        color: Theme.text
                    }
                    Grey { text: modelData.body }
                }
            }
            Grey { objectName: "termsContact"; text: root.closing }
        }
    }
}
