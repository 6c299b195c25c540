import QtQuick
import TavloPOS

// Six masked digit boxes over one input: tap (or Tab) to type, digits only.
// `filled` when the sixth digit is typed; Enter is `accepted`.
Item {
    id: field
    property alias text: input.text
    /** True once the user has typed in it. */
    property bool touched: false
    property string errorText
    property alias input: input
    signal accepted()
    signal filled()

    function clear() {
        input.text = ""
    }

    // Six boxes of 44 with gaps of 8; a narrower field gets narrower boxes.
    readonly property real boxWidth: width > 0 ? Math.min(44, (width - 40) / 6) : 44
    implicitWidth: 6 * 44 + 5 * 8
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
        activeFocusOnTab: true
        onTextEdited: {
            field.touched = true
            if (text.length === 6)
                field.filled()
        }
        onAccepted: field.accepted()
    }

    Row {
        id: boxes
        spacing: 8
        Repeater {
            model: 6
            Rectangle {
                required property int index
                width: field.boxWidth
                height: 52
                radius: 8
                color: Theme.surface
                border.width: 2
                // The box the next digit goes into is marked while the row has focus.
                border.color: input.activeFocus && index === Math.min(input.text.length, 5) ? Theme.accent
                            : (input.activeFocus ? "#9DB5FF" : Theme.divider)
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
