import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// Shows snackbars one after another at the bottom of the window, each for the
// snackbar time. It lives in the window's overlay, above dialogs and their dimming.
// A snackbar may carry one action ("Open PDF") on its right: tapping it runs the
// action through GlobalServices and closes the bar.
Item {
    id: host
    property var queue: []
    property alias currentText: label.text
    property int currentActionId: 0
    readonly property alias showing: bar.visible
    anchors.fill: parent
    z: 1000000

    function show(message, background, actionText, actionId) {
        queue.push({ message: message, background: background,
                     actionText: actionText || "", actionId: actionId || 0 })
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
        action.text = item.actionText
        host.currentActionId = item.actionId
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
        height: Math.max(label.implicitHeight, action.visible ? action.implicitHeight : 0) + 28
        radius: 6
        Text {
            id: label
            objectName: "snackBarText"
            anchors.fill: parent
            anchors.margins: 14
            anchors.rightMargin: action.visible ? action.width + 22 : 14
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
        Button {
            id: action
            objectName: "snackBarAction"
            visible: text !== ""
            flat: true
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Text {
                text: action.text
                color: "white"
                font.pixelSize: 15
                font.bold: true
                font.underline: action.visualFocus
            }
            background: Rectangle {
                color: action.down ? Qt.rgba(1, 1, 1, 0.25) : "transparent"
                radius: 4
            }
            onClicked: {
                const id = host.currentActionId
                host.currentActionId = 0
                if (host.queue.length === 0)
                    Core.GlobalServices.snackBarsCleared()
                host.next()
                Core.GlobalServices.snackBarActionTriggered(id)
            }
        }
    }
    Timer {
        id: timer
        interval: Core.GlobalServices.snackBarDuration
        onTriggered: host.next()
    }
}
