import QtQuick
import QtQuick.Controls
import TavloPOS

// A wide text button. Normal: filled with the accent colour, bold white label
// of size 30. Outlined: transparent with a 2-unit accent border, bold accent
// label. While `loading` is set the label gives way to a spinning ring; taps
// still run the action (onClicked). Enter or Space presses it from the
// keyboard; keyboard focus shows as a ring.
Button {
    id: control

    enum ButtonType { Normal, Outlined }

    property int buttonType: CustomButton.Normal
    property bool loading: false
    // Optional text style of the label; the colour follows the button type unless `textColor` is set.
    property font textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: 30, bold: true })
    property color textColor: buttonType === CustomButton.Outlined ? Theme.accent : "white"
    // The fill of a normal button: the accent, or red for a destructive action.
    property color fillColor: Theme.accent

    objectName: "customButton"
    implicitWidth: Math.max(300, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(60, implicitContentHeight + topPadding + bottomPadding)
    padding: 12
    leftPadding: 24
    rightPadding: 24
    font: textStyle

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Item {
        implicitWidth: loading ? ring.implicitWidth : label.implicitWidth
        implicitHeight: Math.max(ring.implicitHeight, label.implicitHeight)
        Text {
            id: label
            objectName: "customButtonLabel"
            anchors.fill: parent
            visible: !control.loading
            text: control.text
            font: control.font
            color: control.textColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        ProgressRing {
            id: ring
            objectName: "customButtonSpinner"
            anchors.centerIn: parent
            visible: control.loading
            running: control.loading
            color: control.buttonType === CustomButton.Outlined ? Theme.accent : "white"
        }
    }

    background: Rectangle {
        objectName: "customButtonBackground"
        radius: Theme.radius
        color: control.buttonType === CustomButton.Outlined ? "transparent"
               : (control.down ? Qt.darker(control.fillColor, 1.2) : control.fillColor)
        border.width: control.buttonType === CustomButton.Outlined ? 2 : 0
        border.color: control.buttonType === CustomButton.Outlined ? control.fillColor : "transparent"
        opacity: control.enabled ? 1 : 0.5
        FocusFrame { target: control; radius: Theme.radius + 3 }
    }
}
