import QtQuick
import TavloPOS
import QtQuick.Controls

// The blocking loader: a bottom sheet with rounded top corners and a spinner
// in the accent colour. Only the code that opened it closes it.
Popup {
    id: sheet
    objectName: "loaderSheet"
    modal: true
    closePolicy: Popup.NoAutoClose
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 0
    height: 140
    padding: 0
    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -Theme.radius
            radius: Theme.radius
            color: Theme.page
        }
    }
    Overlay.modal: Rectangle { color: "#66000000" }
    contentItem: Item {
        ProgressRing {
            anchors.centerIn: parent
            color: Theme.accent
            strokeWidth: 4
            running: sheet.visible
        }
    }
}
