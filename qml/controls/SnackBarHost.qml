import QtQuick
import TavloPOS

// Shows snackbars one after another at the bottom of the window, each for four seconds.
Item {
    id: host
    property var queue: []
    property alias currentText: label.text
    anchors.fill: parent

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
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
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
            onClicked: host.next()
        }
    }
    Timer {
        id: timer
        interval: 4000
        onTriggered: host.next()
    }
}
