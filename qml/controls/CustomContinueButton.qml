import QtQuick
import QtQuick.Controls
import TavloPOS

// The green "Continue" button of the entry screens; runs its action on tap (onClicked).
Button {
    id: control
    objectName: "customContinueButton"
    text: "Continue"
    implicitWidth: Math.max(300, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(60, implicitContentHeight + topPadding + bottomPadding)
    padding: 12
    font.family: Theme.fontFamily
    font.pixelSize: 30
    font.bold: true

    contentItem: Text {
        text: control.text
        font: control.font
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 10
        color: control.down ? Qt.darker(Theme.success, 1.2) : Theme.success
        opacity: control.enabled ? 1 : 0.5
    }
}
