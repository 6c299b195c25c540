import QtQuick
import QtQuick.Controls
import TavloPOS

// An on/off switch in the application's look: an accent track when on, grey
// when off; Space or Enter toggles it from the keyboard, focus shows as a ring.
Switch {
    id: control
    objectName: "customSwitch"
    padding: 4
    // As large as what it draws: the track is the whole control.
    implicitWidth: 52 + leftPadding + rightPadding
    implicitHeight: 30 + topPadding + bottomPadding
    Keys.onReturnPressed: { toggle(); toggled() }
    Keys.onEnterPressed: { toggle(); toggled() }

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 30
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? Theme.accent : "#C7CBD4"
        opacity: control.enabled ? 1 : 0.5
        Rectangle {
            x: control.checked ? parent.width - width - 3 : 3
            y: 3
            width: 24
            height: 24
            radius: 12
            color: "white"
            Behavior on x { NumberAnimation { duration: 120 } }
        }
        FocusFrame { target: control; radius: height / 2 + 3 }
    }
    contentItem: Item {}
}
