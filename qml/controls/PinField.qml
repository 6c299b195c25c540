import QtQuick
import TavloPOS

// Six masked digit boxes over one input: tap to type, digits only.
Item {
    id: field
    property alias text: input.text
    /** True once the user has typed in it. */
    property bool touched: false
    property string errorText
    property alias input: input
    signal accepted()

    function clear() {
        input.text = ""
    }

    implicitWidth: boxes.implicitWidth
    implicitHeight: boxes.implicitHeight + (error.visible ? error.implicitHeight + 6 : 0)

    TextInput {
        id: input
        objectName: "pinInput"
        width: 1
        height: 1
        opacity: 0
        maximumLength: 6
        inputMethodHints: Qt.ImhDigitsOnly
        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
        onTextEdited: field.touched = true
        onAccepted: field.accepted()
    }

    Row {
        id: boxes
        spacing: 8
        Repeater {
            model: 6
            Rectangle {
                required property int index
                width: 44
                height: 52
                radius: 8
                color: Theme.surface
                border.width: 2
                border.color: input.activeFocus && index === Math.min(input.text.length, 5) ? Theme.accent : Theme.divider
                Text {
                    anchors.centerIn: parent
                    text: index < input.text.length ? "*" : ""
                    font.pixelSize: 24
                    font.bold: true
                }
            }
        }
    }

    MouseArea {
        anchors.fill: boxes
        onClicked: input.forceActiveFocus()
    }

    Text {
        id: error
        objectName: "pinError"
        anchors.top: boxes.bottom
        anchors.topMargin: 6
        visible: field.errorText.length > 0
        text: field.errorText
        color: Theme.error
        font.pixelSize: 13
    }
}
