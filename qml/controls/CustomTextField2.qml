import QtQuick
import QtQuick.Controls
import TavloPOS

// A labelled text input over text the screen owns: bind `text` to the screen's
// value and write it back in onEdited. Grey outline 1.5 wide, blue 2 wide while
// focused; with a prefix icon it is filled light grey (#EAEAEA) without border.
// `onsubmitted` is the keyboard's submit (signal `submitted`).
Column {
    id: control

    property alias text: field.text
    property string label
    property string hintText
    property int inputType: Qt.ImhNone
    property url prefixIcon
    property bool readonly: false
    property var validator: null
    property string errorText
    readonly property alias field: field
    readonly property bool hasPrefix: prefixIcon.toString() !== ""

    signal edited(string text)
    signal submitted(string text)

    function validate() {
        errorText = validator ? (validator(field.text) || "") : ""
        return errorText === ""
    }

    objectName: "customTextField2"
    spacing: 6

    Text {
        objectName: "customTextField2Label"
        visible: control.label !== ""
        text: control.label
        font.family: Theme.fontFamily
        font.pixelSize: 15
        font.bold: true
        color: Theme.text
    }

    TextField {
        id: field
        objectName: "customTextField2Input"
        width: parent.width
        placeholderText: control.hintText
        placeholderTextColor: Theme.mutedText
        inputMethodHints: control.inputType
        readOnly: control.readonly
        font.family: Theme.fontFamily
        font.pixelSize: 15
        color: Theme.text
        leftPadding: control.hasPrefix ? 42 : 12
        rightPadding: 12
        topPadding: 12
        bottomPadding: 12
        selectByMouse: true
        background: Rectangle {
            objectName: "customTextField2Background"
            radius: 8
            color: control.hasPrefix ? "#EAEAEA" : "white"
            border.width: control.hasPrefix ? 0 : (field.activeFocus ? 2 : 1.5)
            border.color: control.errorText !== "" ? Theme.error
                        : (field.activeFocus ? Theme.accent : "#9E9E9E")
        }
        Image {
            visible: control.hasPrefix
            source: control.prefixIcon
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            sourceSize.width: 20
            sourceSize.height: 20
        }
        onTextEdited: control.edited(text)
        onAccepted: control.submitted(text)
    }

    Text {
        objectName: "customTextField2Error"
        visible: control.errorText !== ""
        text: control.errorText
        color: Theme.error
        font.pixelSize: 12
    }
}
