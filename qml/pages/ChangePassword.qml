import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The password change form.
Page {
    id: root
    objectName: "changePasswordPage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: "Change Password"
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    Core.ChangePassword {
        id: page
        user: root.routeArgument
    }

    Flickable {
        anchors.fill: parent
        contentHeight: form.implicitHeight + 48
        clip: true

        Column {
            id: form
            width: Math.min(400, parent.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 16

            CustomTextField {
                objectName: "emailField"
                focus: !page.emailReadOnly
                width: form.width
                label: "Email"
                hintText: "Email"
                initialValue: page.email
                readOnly: page.emailReadOnly
                onEdited: function(text) { page.email = text }
            }
            CustomTextField {
                objectName: "currentPasswordField"
                focus: page.emailReadOnly
                width: form.width
                label: "Current Password"
                obscureText: true
                initialValue: page.currentPassword
                onEdited: function(text) { page.currentPassword = text }
            }
            CustomTextField {
                objectName: "newPasswordField"
                width: form.width
                label: "New Password"
                obscureText: true
                initialValue: page.newPassword
                onEdited: function(text) { page.newPassword = text }
            }
            CustomTextField {
                objectName: "confirmPasswordField"
                width: form.width
                label: "Confirm New Password"
                obscureText: true
                initialValue: page.confirmPassword
                onEdited: function(text) { page.confirmPassword = text }
                // Enter in the last field changes the password.
                moveFocusOnSubmit: false
                onSubmitted: page._onTapChange()
            }
            Item { width: 1; height: 8 }
            CustomButton {
                objectName: "changeButton"
                width: form.width
                text: "Change"
                loading: page.busy
                onClicked: page._onTapChange()
            }
        }
    }
}
