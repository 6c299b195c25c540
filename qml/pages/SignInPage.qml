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
                        objectName: "rememberMeBox"
                        text: "Remember me"
                        leftPadding: 0
                        checked: page.rememberMe
                        onToggled: page.rememberMe = checked
                        palette.base: "white"
                        palette.text: Theme.accent
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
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
