import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The terms of service: one scrolling grey text ending with the support address (a setting).
Page {
    id: root
    objectName: "termsAndConditionsPage"
    signal backClicked()

    readonly property string termsText: [
        "These terms and conditions govern your use of the ORVEL mobile application provided by Lorvane Solutions Private Limited. By downloading, signing in to or using the app you agree to these terms. If you do not agree, please do not use the app.",
        "App Usage:\nThe app is meant for running a shop's billing, inventory, parties, expenses and reports. You may use it only for lawful business purposes, and you must not try to disturb the service, reach data that is not yours, or copy, resell or reverse-engineer the app.",
        "Intellectual Property:\nThe app, its design, its software and its trademarks belong to Lorvane Solutions Private Limited and its licensors. The business data you enter remains yours; you allow us to store and process it only to provide the service to you.",
        "Limitation of Liability:\nThe app is provided \"as is\". We work to keep it accurate and available, but we do not guarantee that it will be free of errors or interruptions. To the extent the law allows, we are not liable for indirect or consequential losses, including lost profits or lost data, arising from your use of the app. You remain responsible for checking invoices, tax amounts and filings before you rely on them.",
        "User Responsibilities:\nYou are responsible for the accuracy of the information you enter, for keeping your password and PIN secret, for everything done under your account, and for following the tax and trade laws that apply to your business.",
        "Modification of Terms:\nWe may change these terms from time to time. We will publish the updated terms in the app, and for important changes we will tell you before they take effect. Continuing to use the app after a change means you accept the new terms.",
        "Termination:\nYou may stop using the app and ask us to close your account at any time. We may suspend or end your access if you break these terms or misuse the service, after notice where reasonable.",
        "Governing Law and Jurisdiction:\nThese terms are governed by the laws of India. Any dispute arising from them or from the use of the app is subject to the exclusive jurisdiction of the courts of Bengaluru, Karnataka.",
        "If you have any questions about these terms, please contact us at " + Core.AppInfo.supportEmail + "."
    ].join("\n\n")

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: "Terms And Conditions"
        onBackClicked: root.backClicked()
    }

    Flickable {
        anchors.fill: parent
        contentHeight: terms.implicitHeight + 48
        clip: true

        Text {
            id: terms
            objectName: "termsText"
            x: 20
            y: 16
            width: Math.min(760, parent.width - 40)
            wrapMode: Text.Wrap
            text: root.termsText
            font.family: Theme.fontFamily
            font.pixelSize: 15
            lineHeight: 1.2
            color: "#616161"
        }
    }
}
