import QtQuick
import QtQuick.Controls
import TavloPOS

// A labelled text input, outlined with corner radius 10, at most 400 wide.
// The label (title style) is omitted when empty. `initialValue` is shown as
// given, and again whenever it changes. The keyboard's "next"/return moves to
// the following field. `validator` is a function (text) -> message or "";
// `validate()` runs it and shows the message; `save()` emits `saved`.
Column {
    id: control

    property string label
    property string hintText
    property string initialValue
    property int inputMethodHints: Qt.ImhNone      // keyboard type
    property alias inputFilter: field.validator    // input filters (a QML Validator)
    property bool obscureText: false               // masked input
    property bool readOnly: false
    property bool disabled: false                  // enabled when not set
    property var validator: null
    property string errorText
    readonly property alias text: field.text
    readonly property alias field: field

    signal edited(string text)
    signal saved(string text)

    function validate() {
        errorText = validator ? (validator(field.text) || "") : ""
        return errorText === ""
    }
    function save() { saved(field.text) }

    objectName: "customTextField"
    spacing: 6
    width: Math.min(400, parent ? parent.width : 400)

    onInitialValueChanged: field.text = initialValue
    Component.onCompleted: field.text = initialValue

    Text {
        objectName: "customTextFieldLabel"
        visible: control.label !== ""
        text: control.label
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }

    TextField {
        id: field
        objectName: "customTextFieldInput"
        width: parent.width
        placeholderText: control.hintText
        placeholderTextColor: Theme.mutedText
        echoMode: control.obscureText ? TextInput.Password : TextInput.Normal
        inputMethodHints: control.inputMethodHints
        readOnly: control.readOnly
        enabled: !control.disabled
        font.family: Theme.fontFamily
        font.pixelSize: 15
        color: enabled ? Theme.text : Theme.mutedText
        leftPadding: 14
        rightPadding: 14
        topPadding: 12
        bottomPadding: 12
        selectByMouse: true
        background: Rectangle {
            radius: Theme.radius
            color: field.enabled ? "white" : Theme.surface
            border.width: field.activeFocus ? 2 : 1
            border.color: control.errorText !== "" ? Theme.error
                        : (field.activeFocus ? Theme.accent : "#9CA3AF")
        }
        onTextEdited: control.edited(text)
        onAccepted: {
            const next = field.nextItemInFocusChain(true)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    Text {
        objectName: "customTextFieldError"
        visible: control.errorText !== ""
        text: control.errorText
        color: Theme.error
        font.pixelSize: 12
    }
}
