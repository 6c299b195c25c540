import QtQuick
import QtQuick.Controls
import TavloPOS

// The one text input of the forms; CustomTextField and CustomTextField2 are
// its two looks. The screen's page object owns the value and its checks:
// bind `text` (or give `initialValue`), write back in onEdited, and bind
// `errorText` to the page object's message for the field.
//
//   label        title above the field (omitted when empty)
//   hintText     placeholder
//   text         the value shown; initialValue sets it whenever it changes
//   inputType    keyboard hints (Qt.ImhDigitsOnly, ...)
//   inputFilter  a QML validator that filters what can be typed
//   maxLength    at most this many characters
//   obscureText  masked input
//   readOnly     shown, not editable;  disabled: greyed, not focusable
//   prefixIcon   an icon inside the field, at its start
//   errorText    the message under the field ("" for none)
//   edited(text)     the user changed the text
//   submitted(text)  Enter/Return; with moveFocusOnSubmit the next field takes focus
Column {
    id: control

    property string label
    property string hintText
    property alias text: field.text
    property string initialValue
    property int inputType: Qt.ImhNone
    property alias inputFilter: field.validator
    property alias maxLength: field.maximumLength
    property bool obscureText: false
    property bool readOnly: false
    property bool disabled: false
    property url prefixIcon
    property string errorText
    property bool moveFocusOnSubmit: false
    readonly property alias field: field
    readonly property bool hasPrefix: prefixIcon.toString() !== ""

    // Names of the parts for tests: <partName>Label, Input, Background, Error.
    property string partName: "formTextField"
    // The look: outlined (CustomTextField) or the lighter form (CustomTextField2).
    property bool filledLook: false
    property int labelSize: 16
    property real outlineWidth: 1
    property color outlineColor: "#9CA3AF"
    property real cornerRadius: Theme.radius

    signal edited(string text)
    signal submitted(string text)

    spacing: 6
    activeFocusOnTab: false
    // Focus given to the whole control (focus: true, forceActiveFocus) goes to its input.
    onActiveFocusChanged: if (activeFocus) field.forceActiveFocus()
    onInitialValueChanged: field.text = initialValue
    Component.onCompleted: if (initialValue !== "") field.text = initialValue

    Text {
        objectName: control.partName + "Label"
        visible: control.label !== ""
        text: control.label
        font.family: Theme.fontFamily
        font.pixelSize: control.labelSize
        font.bold: true
        color: Theme.text
    }

    TextField {
        id: field
        objectName: control.partName + "Input"
        width: parent.width
        placeholderText: control.hintText
        placeholderTextColor: Theme.mutedText
        echoMode: control.obscureText ? TextInput.Password : TextInput.Normal
        inputMethodHints: control.inputType
        readOnly: control.readOnly
        enabled: !control.disabled
        activeFocusOnTab: true
        font.family: Theme.fontFamily
        font.pixelSize: 15
        color: enabled ? Theme.text : Theme.mutedText
        leftPadding: control.hasPrefix ? 42 : 14
        rightPadding: 14
        topPadding: 12
        bottomPadding: 12
        selectByMouse: true
        background: Rectangle {
            objectName: control.partName + "Background"
            radius: control.cornerRadius
            color: control.hasPrefix ? "#EAEAEA" : (field.enabled ? "white" : Theme.surface)
            border.width: control.hasPrefix ? 0 : (field.activeFocus ? 2 : control.outlineWidth)
            border.color: control.errorText !== "" ? Theme.error
                        : (field.activeFocus ? Theme.accent : control.outlineColor)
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
        onAccepted: {
            control.submitted(text)
            if (control.moveFocusOnSubmit) {
                const next = field.nextItemInFocusChain(true)
                if (next)
                    next.forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }

    Text {
        objectName: control.partName + "Error"
        visible: control.errorText !== ""
        text: control.errorText
        width: parent.width
        wrapMode: Text.Wrap
        color: Theme.error
        font.pixelSize: 12
    }
}
