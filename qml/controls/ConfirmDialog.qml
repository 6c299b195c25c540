import QtQuick
import QtQuick.Controls
import TavloPOS

// A question with two answers: "Cancel" and the action. Enter answers with the
// action, Esc cancels; tapping outside does nothing.
Dialog {
    id: dialog
    property string message
    property string confirmText: "OK"
    property string cancelText: "Cancel"
    // A red action (deleting, forgetting).
    property bool destructive: false
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    background: Rectangle { color: "white"; radius: 16 }
    Overlay.modal: Rectangle { color: "#66000000" }

    header: Text {
        objectName: "confirmDialogTitle"
        text: dialog.title
        padding: 20
        bottomPadding: 0
        font.family: Theme.fontFamily
        font.pixelSize: 20
        font.bold: true
        color: Theme.text
        wrapMode: Text.Wrap
    }

    contentItem: FocusScope {
        implicitHeight: column.implicitHeight
        focus: true
        Keys.onReturnPressed: confirm.clicked()
        Keys.onEnterPressed: confirm.clicked()
        Column {
            id: column
            width: parent.width
            spacing: 20
            Text {
                objectName: "confirmDialogMessage"
                width: parent.width
                text: dialog.message
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.text
            }
            Row {
                spacing: 12
                layoutDirection: Qt.RightToLeft
                width: parent.width
                CustomButton {
                    id: confirm
                    objectName: "confirmDialogAccept"
                    width: (parent.width - 12) / 2
                    text: dialog.confirmText
                    focus: true
                    textStyle: Theme.dialogButtonFont
                    fillColor: dialog.destructive ? Theme.error : Theme.accent
                    onClicked: { dialog.close(); dialog.confirmed() }
                }
                CustomButton {
                    objectName: "confirmDialogCancel"
                    width: (parent.width - 12) / 2
                    text: dialog.cancelText
                    buttonType: CustomButton.Outlined
                    textStyle: Theme.dialogButtonFont
                    onClicked: dialog.close()
                }
            }
        }
    }
}
