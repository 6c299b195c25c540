import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The saved accounts, the one in use marked; a tap logs in as that shop, the
// row's remove button forgets it after a confirmation. "Add Account" at the bottom.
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
        currentEmail: typeof root.routeArgument === "string" ? root.routeArgument : ""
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
                Column {
                    anchors.left: avatar.right
                    anchors.leftMargin: 16
                    anchors.right: removeButton.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "accountEmail"
                        width: parent.width
                        text: modelData
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.bold: index === page.currentIndex
                        color: Theme.text
                    }
                    Text {
                        objectName: "accountInUse"
                        visible: index === page.currentIndex
                        text: "Signed in now"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.success
                    }
                }
                ToolButton {
                    id: removeButton
                    objectName: "removeAccount_" + index
                    anchors.right: arrow.left
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: "Remove " + modelData
                    contentItem: Text {
                        text: "\u2715"
                        font.pixelSize: 16
                        color: Theme.mutedText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: FocusFrame { target: removeButton; radius: 18 }
                    onClicked: removeDialog.ask(index, modelData)
                }
                Text {
                    id: arrow
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: index === page.currentIndex ? "\u2713" : "\u2192"
                    font.pixelSize: 20
                    color: index === page.currentIndex ? Theme.success : Theme.mutedText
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

    ConfirmDialog {
        id: removeDialog
        objectName: "removeAccountDialog"
        property int row: -1
        function ask(index, email) {
            row = index
            message = "Forget the saved account " + email + " on this device? You can add it again by signing in."
            open()
        }
        title: "Remove account"
        confirmText: "Remove"
        destructive: true
        onConfirmed: page._onRemoveAccount(row)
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
