import QtQuick
import TavloPOS
import TavloPOS.Core as Core

// Shows snackbars one after another at the bottom of the window, each for the
// snackbar time. It lives in the window's overlay, above dialogs and their dimming.
Item {
    id: host
    property var queue: []
    property alias currentText: label.text
    readonly property alias showing: bar.visible
    anchors.fill: parent
    z: 1000000

    function show(message, background) {
        queue.push({ message: message, background: background })
        if (!timer.running)
            next()
    }
    function next() {
        if (queue.length === 0) {
            bar.visible = false
            return
        }
        const item = queue.shift()
        label.text = item.message
        bar.color = item.background
        bar.visible = true
        timer.restart()
    }

    Rectangle {
        id: bar
        objectName: "snackBar"
        visible: false
        z: 1000
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: Math.min(parent.width - 24, 640)
        height: label.implicitHeight + 28
        radius: 6
        Text {
            id: label
            objectName: "snackBarText"
            anchors.fill: parent
            anchors.margins: 14
            color: "white"
            font.pixelSize: 15
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                // Tapped away: the same message may show again at once.
                if (host.queue.length === 0)
                    Core.GlobalServices.snackBarsCleared()
                host.next()
            }
        }
    }
    Timer {
        id: timer
        interval: Core.GlobalServices.snackBarDuration
        onTriggered: host.next()
    }
}
