import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// "Forgot Password?": how a forgotten password is replaced, and the way back.
Page {
    id: root
    objectName: "forgotPasswordPage"
    property string routeName
    property string screenName
    property var routeArgument

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: "Forgot Password"
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    component Para: Text {
        width: parent ? parent.width : 0
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 15
        lineHeight: 1.2
        color: Theme.text
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        Column {
            id: column
            objectName: "forgotPasswordText"
            x: (parent.width - width) / 2
            y: 24
            width: Math.min(560, parent.width - 40)
            spacing: 16

            Text {
                text: "Resetting a password"
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.bold: true
                color: Theme.text
            }
            Para {
                text: "For safety, a password cannot be reset from this screen. The shop's password is replaced by the person who runs the shop's TavloPOS server, on the machine that keeps the shop's data."
            }
            Para {
                text: "Ask them to run the server's set-password command with your e-mail address. It asks for the new password and stores it:"
            }
            Rectangle {
                width: parent.width
                height: command.implicitHeight + 24
                radius: 8
                color: Theme.surface
                border.color: Theme.divider
                Text {
                    id: command
                    objectName: "setPasswordCommand"
                    x: 12
                    y: 12
                    width: parent.width - 24
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    text: "tavlopos-server set-password --email you@example.com"
                    font.family: "monospace"
                    font.pixelSize: 14
                    color: Theme.text
                }
            }
            Para {
                text: "Then sign in with the new password. Every device of the shop signs in again. Once you are signed in, you can change the password at any time from \"Change Password\" in the menu."
            }
            CustomButton {
                objectName: "backToSignIn"
                width: Math.min(parent.width, 300)
                text: "Back to sign in"
                textStyle: Theme.dialogButtonFont
                buttonType: CustomButton.Outlined
                onClicked: Core.GlobalServices.navigator.pop()
            }
        }
    }
}
