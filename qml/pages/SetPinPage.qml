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
            width: Math.min(340, root.width - 32)

            // A filled row hands the keyboard to the next; Enter in any row submits.
            Label2 { visible: setPin.changeMode; text: "Enter old pin" }
            PinField {
                id: oldRow
                objectName: "oldPinRow"
                visible: setPin.changeMode
                errorText: setPin.rowError(text, touched)
                onFilled: newRow.input.forceActiveFocus(Qt.TabFocusReason)
                onAccepted: setPin.submit()
            }
            Label2 { text: "Enter your new pin" }
            PinField {
                id: newRow
                objectName: "newPinRow"
                errorText: setPin.rowError(text, touched)
                onFilled: confirmRow.input.forceActiveFocus(Qt.TabFocusReason)
                onAccepted: setPin.submit()
            }
            Label2 { text: "Re-enter your pin" }
            PinField {
                id: confirmRow
                objectName: "confirmPinRow"
                errorText: setPin.rowError(text, touched)
                onFilled: submitButton.forceActiveFocus(Qt.TabFocusReason)
                onAccepted: setPin.submit()
            }
            Item { width: 1; height: 8 }
            CustomButton {
                id: submitButton
                objectName: "submitPinButton"
                width: parent.width
                text: setPin.submitLabel
                textStyle: Theme.dialogButtonFont
                loading: setPin.busy && !setPin.deleteDialogOpen
                onClicked: setPin.submit()
            }
            Text {
                visible: setPin.changeMode
                anchors.horizontalCenter: parent.horizontalCenter
                text: "or"
                color: Theme.mutedText
            }
            CustomButton {
                objectName: "deletePinButton"
                visible: setPin.changeMode
                width: parent.width
                text: "DELETE PIN"
                textStyle: Theme.dialogButtonFont
                fillColor: Theme.error
                onClicked: setPin.openDeleteDialog()
            }
        }
    }

    Component.onCompleted: (setPin.changeMode ? oldRow : newRow).input.forceActiveFocus()

    // The PIN is asked again before it is deleted. Enter deletes, Esc cancels.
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
        width: Math.min(420, (parent ? parent.width : 420) - 32)
        onOpened: deleteField.input.forceActiveFocus()
        background: Rectangle { color: "white"; radius: 16 }
        Overlay.modal: Rectangle { color: "#66000000" }
        contentItem: Column {
            spacing: 20
            Keys.onEscapePressed: setPin.closeDeleteDialog()
            Text {
                text: "Enter your pin"
                font.pixelSize: 20
                font.bold: true
                color: Theme.text
            }
            PinField {
                id: deleteField
                objectName: "deletePinField"
                width: Math.min(implicitWidth, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                onAccepted: if (!setPin.busy) setPin.deletePin(deleteField.text)
            }
            Row {
                width: parent.width
                spacing: 12
                CustomButton {
                    objectName: "deleteCancel"
                    width: (parent.width - 12) / 2
                    text: "Cancel"
                    buttonType: CustomButton.Outlined
                    textStyle: Theme.dialogButtonFont
                    onClicked: setPin.closeDeleteDialog()
                }
                CustomButton {
                    objectName: "deleteConfirm"
                    width: (parent.width - 12) / 2
                    text: "Delete"
                    fillColor: Theme.error
                    textStyle: Theme.dialogButtonFont
                    enabled: !setPin.busy
                    loading: setPin.busy
                    onClicked: setPin.deletePin(deleteField.text)
                }
            }
        }
    }
}
