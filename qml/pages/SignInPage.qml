import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// Sign-in: the form beside the shop picture; a spinner while signing in.
Page {
    id: root
    objectName: "signInPage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page

    background: Rectangle { color: Theme.page }
    // Opened from "Add Account": a way back to the screen it came from.
    header: AppBar {
        objectName: "signInAppBar"
        visible: Core.GlobalServices.navigator.depth > 1
        title: "Add Account"
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    Core.SignInPage {
        id: page
    }

    Row {
        anchors.fill: parent

        Image {
            id: picture
            objectName: "signInPicture"
            visible: root.width >= 800
            width: visible ? root.width * 0.45 : 0
            height: parent.height
            source: "qrc:/assets/images/image.jpg"
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }

        Item {
            width: parent.width - picture.width
            height: parent.height

            ProgressRing {
                objectName: "signInSpinner"
                anchors.centerIn: parent
                visible: page.loading
                color: Theme.accent
                strokeWidth: 4
                width: 44
                height: 44
            }

            Flickable {
                anchors.fill: parent
                visible: !page.loading
                contentHeight: Math.max(height, form.implicitHeight + 64)
                clip: true

                Column {
                    id: form
                    objectName: "signInForm"
                    width: Math.min(400, parent.width - 48)
                    anchors.centerIn: parent
                    spacing: 18

                    Column {
                        width: form.width
                        spacing: 8
                        Text {
                            objectName: "signInHeading"
                            text: "Log in"
                            font.family: Theme.fontFamily
                            font.pixelSize: 32
                            font.bold: true
                            color: Theme.text
                        }
                        Text {
                            objectName: "signInSubHeading"
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: "Enter your credentials to access your account"
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                            color: Theme.mutedText
                        }
                    }

                    CustomTextField {
                        id: emailField
                        objectName: "emailField"
                        width: form.width
                        label: "Email ID"
                        hintText: "shop@example.com"
                        inputType: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        initialValue: page.email
                        onEdited: function(text) { page.email = text }
                        focus: true
                        // Enter goes on to the password (the link between is for Tab).
                        moveFocusOnSubmit: false
                        onSubmitted: passwordField.field.forceActiveFocus(Qt.TabFocusReason)
                    }

                    Column {
                        width: form.width
                        spacing: 6
                        Item {
                            width: parent.width
                            height: passwordLabel.implicitHeight
                            Text {
                                id: passwordLabel
                                text: "Password"
                                font.family: Theme.fontFamily
                                font.pixelSize: 16
                                font.bold: true
                                color: Theme.text
                            }
                            Text {
                                objectName: "forgotPasswordLink"
                                anchors.right: parent.right
                                text: "Forgot Password?"
                                font.family: Theme.fontFamily
                                font.pixelSize: 14
                                color: Theme.accent
                                font.underline: activeFocus
                                activeFocusOnTab: true
                                Accessible.role: Accessible.Link
                                Accessible.name: text
                                Keys.onReturnPressed: page._onTapForgotPassword()
                                Keys.onEnterPressed: page._onTapForgotPassword()
                                Keys.onSpacePressed: page._onTapForgotPassword()
                                TapHandler { onTapped: page._onTapForgotPassword() }
                            }
                        }
                        CustomTextField {
                            id: passwordField
                            objectName: "passwordField"
                            width: form.width
                            hintText: "Password"
                            obscureText: true
                            initialValue: page.password
                            onEdited: function(text) { page.password = text }
                            moveFocusOnSubmit: false
                            onSubmitted: page._onTapLogin()
                        }
                    }

                    CheckBox {
                        id: rememberBox
                        objectName: "rememberMeBox"
                        text: "Remember me"
                        leftPadding: 0
                        checked: page.rememberMe
                        onToggled: page.rememberMe = checked
                        palette.base: "white"
                        palette.text: Theme.accent
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        Keys.onReturnPressed: page._onTapLogin()
                        Keys.onEnterPressed: page._onTapLogin()
                        FocusFrame { target: rememberBox; anchors.margins: -2; radius: 6 }
                    }

                    CustomButton {
                        objectName: "loginButton"
                        width: form.width
                        text: "Login"
                        loading: page.loading
                        onClicked: page._onTapLogin()
                    }
                }
            }
        }
    }
}
