import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The PIN prompt shown before a protected action: six masked boxes, "Verify",
// and a close button that cancels. Tapping outside does nothing.
Popup {
    id: dialog
    objectName: "pinDialog"
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    padding: 20
    readonly property alias logic: validation
    readonly property alias pinField: pin

    onOpened: pin.input.forceActiveFocus()

    Core.PinValidation {
        id: validation
        onCleared: pin.clear()
    }

    background: Rectangle { color: "white"; radius: 16 }
    Overlay.modal: Rectangle { color: "#66000000" }

    contentItem: Column {
        spacing: 20
        // Esc is the close button.
        Keys.onEscapePressed: validation.close()
        Item {
            width: parent.width
            height: title.implicitHeight
            Text {
                id: title
                text: "Enter your pin"
                font.pixelSize: 20
                font.bold: true
            }
            ToolButton {
                objectName: "pinDialogClose"
                anchors.right: parent.right
                anchors.verticalCenter: title.verticalCenter
                contentItem: Text { text: "\u2715"; font.pixelSize: 20; horizontalAlignment: Text.AlignHCenter }
                background: Item {}
                onClicked: validation.close()
            }
        }
        PinField {
            id: pin
            width: Math.min(implicitWidth, parent.width)
            anchors.horizontalCenter: parent.horizontalCenter
            onAccepted: validation.verify(pin.text)
        }
        CustomButton {
            objectName: "pinVerify"
            width: parent.width
            text: "Verify"
            textStyle: Theme.dialogButtonFont
            loading: validation.busy
            onClicked: validation.verify(pin.text)
        }
    }
}
