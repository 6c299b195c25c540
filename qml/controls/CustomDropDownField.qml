import QtQuick
import QtQuick.Controls
import TavloPOS

// A drop-down of texts. Choosing an item shows it and emits `picked(value)`.
// The screen's page object checks the choice and sets `errorText`.
Column {
    id: control

    property var items: []
    property string hintText
    property string value                 // the current value given by the screen
    readonly property string selected: box.currentIndex >= 0 ? items[box.currentIndex] : ""
    property string errorText
    readonly property alias comboBox: box

    signal picked(string value)

    objectName: "customDropDownField"
    onValueChanged: box.currentIndex = items.indexOf(value)
    onItemsChanged: box.currentIndex = items.indexOf(value)
    spacing: 6
    width: 300

    ComboBox {
        id: box
        objectName: "customDropDownBox"
        width: parent.width
        model: control.items
        Component.onCompleted: currentIndex = control.items.indexOf(control.value)
        displayText: currentIndex < 0 ? control.hintText : currentText
        font.family: Theme.fontFamily
        font.pixelSize: 15
        onActivated: function(index) { control.picked(control.items[index]) }
        // The entries in the field's own font.
        delegate: ItemDelegate {
            required property int index
            required property var modelData
            width: box.width
            text: modelData
            font: box.font
            highlighted: box.highlightedIndex === index
        }
        contentItem: Text {
            leftPadding: 12
            text: box.displayText
            font: box.font
            color: box.currentIndex < 0 ? Theme.mutedText : Theme.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            implicitHeight: 48
            radius: Theme.radius
            color: "white"
            border.width: box.activeFocus ? 2 : 1
            border.color: control.errorText !== "" ? Theme.error : (box.activeFocus ? Theme.accent : "#9CA3AF")
        }
    }

    Text {
        objectName: "customDropDownError"
        visible: control.errorText !== ""
        text: control.errorText
        color: Theme.error
        font.pixelSize: 12
    }
}
