import QtQuick
import TavloPOS

// One tile of the home grid: a 200 by 100 picture on a coloured card with
// rounded corners, its label centred below.
Item {
    id: card
    property string label
    property url picture
    property color cardColor
    // The face is as wide as the card, up to this.
    property real maxFaceWidth: 220
    // How long a press must last to count as a long press (tests shorten it).
    property int pressAndHoldInterval: 800
    signal tapped()
    signal longPressed()

    implicitWidth: 200
    implicitHeight: face.height + 8 + labelText.implicitHeight + 4
    activeFocusOnTab: true
    Keys.onReturnPressed: tapped()
    Keys.onEnterPressed: tapped()
    Keys.onSpacePressed: tapped()
    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        id: face
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(0, Math.min(parent.width - 8, card.maxFaceWidth))
        height: width / 2 + 20
        radius: 12
        color: card.cardColor
        scale: area.pressed ? 0.97 : 1
        border.width: card.activeFocus ? 3 : 0
        border.color: Theme.accent
        Image {
            anchors.centerIn: parent
            width: Math.min(200, parent.width - 16)
            height: width / 2
            source: card.picture
            sourceSize.width: 400
            fillMode: Image.PreserveAspectFit
        }
    }
    Text {
        id: labelText
        objectName: "homeCardLabel"
        anchors.top: face.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        text: card.label
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }
    MouseArea {
        id: area
        anchors.fill: parent
        pressAndHoldInterval: card.pressAndHoldInterval
        onClicked: card.tapped()
        onPressAndHold: card.longPressed()
    }
}
