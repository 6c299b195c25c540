import QtQuick
import TavloPOS

// The keyboard focus mark of a control: an accent ring around `target` while it
// has focus from the keyboard (not after a tap).
Rectangle {
    id: frame
    property Item target
    readonly property bool shown: !!target && (target.visualFocus === undefined
                                               ? target.activeFocus : target.visualFocus)
    objectName: "focusFrame"
    color: "transparent"
    radius: Theme.radius
    border.width: shown ? 2 : 0
    border.color: Theme.accent
    anchors.fill: parent
    anchors.margins: -3
}
