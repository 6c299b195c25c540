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
        objectName: "splashLogo"
        anchors.centerIn: parent
        source: "qrc:/assets/icon/TavloPos.svg"
        width: Math.min(700, root.width * 0.9)
        height: width * sourceSize.height / Math.max(1, sourceSize.width)
        sourceSize.width: 700
        fillMode: Image.PreserveAspectFit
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
            font.pixelSize: 15
        }
        footer: DialogButtonBox {
            background: Item {}
            Button {
                objectName: "updateButton"
                text: "Update"
                flat: true
                palette.buttonText: Theme.accent
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: splash.openProductPage()
            }
        }
    }
}
