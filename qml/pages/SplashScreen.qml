import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The logo on a white page; the update prompt when the backend has a new version.
Page {
    id: root
    objectName: "splashScreen"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: splash

    background: Rectangle { color: "white" }

    Core.SplashScreen {
        id: splash
    }

    Image {
        id: logo
        objectName: "splashLogo"
        anchors.centerIn: parent
        source: "qrc:/assets/icon/TavloPos.svg"
        // The logo is drawn 700 by 200; narrow windows get it scaled down.
        width: Math.min(700, root.width * 0.9)
        height: width * 2 / 7
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }

    // No answer from the server: say so, where it was looked for, and offer to
    // try again now (it is also tried again by itself).
    Column {
        objectName: "unreachableBox"
        visible: splash.unreachable
        anchors.top: logo.bottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(400, root.width - 32)
        spacing: 8

        Text {
            objectName: "unreachableText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Cannot reach the server"
            font.pixelSize: 20
            font.bold: true
            color: Theme.text
        }
        Text {
            objectName: "serverAddress"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: splash.serverAddress
            font.pixelSize: 15
            color: Theme.mutedText
            wrapMode: Text.WrapAnywhere
        }
        Item { width: 1; height: 8 }
        CustomButton {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Retry"
            focus: splash.unreachable
            loading: splash.checking
            onClicked: splash.retry()
        }
    }

    Dialog {
        id: updateDialog
        objectName: "updateDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(400, root.width - 48)
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: splash.updateAvailable
        title: "Update Available"
        background: Rectangle { color: "white"; radius: 16 }
        header: Label {
            text: updateDialog.title
            padding: 20
            bottomPadding: 0
            font.pixelSize: 20
            font.bold: true
        }
        contentItem: Label {
            objectName: "updateDialogText"
            text: "A new version of TavloPOS is available.\nPlease update to the latest version."
            wrapMode: Text.Wrap
            leftPadding: 8
            font.pixelSize: 15
        }
        footer: DialogButtonBox {
            background: Item {}
            Button {
                objectName: "updateButton"
                text: "Update"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                contentItem: Text {
                    text: "Update"
                    color: Theme.accent
                    font.pixelSize: 16
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: splash.openProductPage()
            }
        }
    }
}
