import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// Sets the first PIN, or changes or deletes the one that exists.
Page {
    id: root
    objectName: "setPinPage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: setPin

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: setPin.changeMode ? "Change PIN" : "Set PIN"
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    Core.SetPinPage {
        id: setPin
        changeMode: root.routeArgument === true
        oldPin: oldRow.text
        newPin: newRow.text
        confirmPin: confirmRow.text
        onDeleteDigitsCleared: deleteField.clear()
    }

    component Label2: Text {
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        Column {
            id: column
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 14
            width: 340

            Label2 { visible: setPin.changeMode; text: "Enter old pin" }
            PinField {
                id: oldRow
                objectName: "oldPinRow"
                visible: setPin.changeMode
                errorText: setPin.rowError(text, touched)
            }
            Label2 { text: "Enter your new pin" }
            PinField {
                id: newRow
                objectName: "newPinRow"
                errorText: setPin.rowError(text, touched)
            }
            Label2 { text: "Re-enter your pin" }
            PinField {
                id: confirmRow
                objectName: "confirmPinRow"
                errorText: setPin.rowError(text, touched)
            }
            Item { width: 1; height: 8 }
            CustomButton {
                objectName: "submitPinButton"
                width: parent.width
                text: setPin.submitLabel
                textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: 18, bold: true })
                loading: setPin.busy && !setPin.deleteDialogOpen
                onClicked: setPin.submit()
            }
            Text {
                visible: setPin.changeMode
                anchors.horizontalCenter: parent.horizontalCenter
                text: "or"
                color: Theme.mutedText
            }
            Button {
                id: deleteButton
                objectName: "deletePinButton"
                visible: setPin.changeMode
                width: parent.width
                height: 52
                onClicked: setPin.openDeleteDialog()
                background: Rectangle { radius: 8; color: deleteButton.down ? "#B71C1C" : Theme.error }
                contentItem: Text {
                    text: "DELETE PIN"
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Popup {
        id: deleteDialog
        objectName: "deletePinDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        visible: setPin.deleteDialogOpen
        padding: 20
        width: 420
        onOpened: deleteField.input.forceActiveFocus()
        background: Rectangle { color: "white"; radius: 16 }
        Overlay.modal: Rectangle { color: "#66000000" }
        contentItem: Column {
            spacing: 20
            Text {
                text: "Enter your pin"
                font.pixelSize: 20
                font.bold: true
            }
            PinField {
                id: deleteField
                objectName: "deletePinField"
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                Button {
                    objectName: "deleteCancel"
                    text: "Cancel"
                    flat: true
                    onClicked: setPin.closeDeleteDialog()
                }
                Button {
                    objectName: "deleteConfirm"
                    text: "Delete"
                    enabled: !setPin.busy
                    onClicked: setPin.deletePin(deleteField.text)
                }
            }
        }
    }
}
