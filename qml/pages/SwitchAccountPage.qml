import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The saved accounts; a tap logs in as that shop. "Add Account" at the bottom.
Page {
    id: root
    objectName: "switchAccountPage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: "Switch Account"
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    Core.SwitchAccountPage {
        id: page
    }

    ListView {
        id: list
        objectName: "accountList"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footerArea.top
        clip: true
        model: page.accounts
        delegate: ItemDelegate {
            objectName: "account_" + index
            width: ListView.view.width
            height: 64
            enabled: !page.switching
            required property int index
            required property string modelData
            onClicked: page._onTapAccount(index)
            background: Rectangle { color: parent.down ? Theme.surface : "transparent" }
            contentItem: Item {
                Rectangle {
                    id: avatar
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    radius: 20
                    color: "#E6EDFF"
                    // A person: head and shoulders.
                    Rectangle {
                        x: 14; y: 9
                        width: 12; height: 12; radius: 6
                        color: Theme.accent
                    }
                    Rectangle {
                        x: 10; y: 23
                        width: 20; height: 9; radius: 4.5
                        color: Theme.accent
                    }
                }
                Text {
                    objectName: "accountEmail"
                    anchors.left: avatar.right
                    anchors.leftMargin: 16
                    anchors.right: arrow.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    color: Theme.text
                }
                Text {
                    id: arrow
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2192"
                    font.pixelSize: 20
                    color: Theme.mutedText
                }
            }
        }
    }

    Text {
        objectName: "accountsUnavailable"
        visible: page.loaded && !page.accountsAvailable
        anchors.centerIn: list
        width: Math.min(420, parent.width - 48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Saved accounts are unavailable: this device's secure keyring cannot be reached. You can still add an account and sign in."
        font.family: Theme.fontFamily
        font.pixelSize: 15
        color: Theme.mutedText
    }

    Text {
        objectName: "noAccounts"
        visible: page.loaded && page.accountsAvailable && page.accounts.length === 0
        anchors.centerIn: list
        text: "No saved accounts yet."
        font.family: Theme.fontFamily
        font.pixelSize: 15
        color: Theme.mutedText
    }

    ProgressRing {
        objectName: "switchSpinner"
        anchors.centerIn: list
        visible: page.switching
        color: Theme.accent
        width: 44
        height: 44
    }

    Item {
        id: footerArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 100
        CustomButton {
            objectName: "addAccountButton"
            anchors.centerIn: parent
            text: "Add Account"
            onClicked: page._onTapAddAccount()
        }
    }
}
