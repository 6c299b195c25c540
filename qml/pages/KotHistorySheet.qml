import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// "KOT History": the kitchen order ticket's whole log in a sheet rising from
// the bottom. Call logic._showKotHistory(kotId); the sheet opens once the log
// has loaded. A print marker row offers "Print again" for the ticket it
// stands for.
Popup {
    id: sheet
    objectName: "kotHistorySheet"
    readonly property alias logic: history

    parent: Overlay.overlay
    modal: true
    visible: history.opened
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 400
    height: parent ? Math.min(implicitHeight, parent.height * 0.9) : implicitHeight
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: history.close()

    Core.KotHistorySheet { id: history }

    Overlay.modal: Rectangle { color: "#66000000" }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 200; easing.type: Easing.OutCubic }
    }

    background: Rectangle {
        color: Theme.page
        radius: 20
        // Square lower corners: only the top ones are rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            topPadding: 10
            spacing: 8

            Rectangle {
                objectName: "kotHistoryHandle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 4
                radius: 2
                color: "#BDBDBD"
            }

            Text {
                objectName: "kotHistoryTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "KOT History"
                font.pixelSize: 18
                font.bold: true
                color: Theme.text
            }

            Repeater {
                objectName: "kotHistoryRows"
                model: history.rows
                delegate: Item {
                    id: entry
                    objectName: "kotHistoryRow" + index
                    required property int index
                    required property bool printMarker
                    required property string text
                    required property string dateText
                    width: column.width
                    height: row.implicitHeight + 6

                    Row {
                        id: row
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 6
                        Image {
                            objectName: "kotHistoryPrintIcon"
                            visible: entry.printMarker
                            anchors.verticalCenter: parent.verticalCenter
                            source: "qrc:/assets/icon/print.svg"
                            sourceSize.width: 18
                            sourceSize.height: 18
                        }
                        Text {
                            objectName: "kotHistoryText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.text
                            font.pixelSize: 15
                            color: Theme.text
                        }
                        Text {
                            objectName: "kotHistoryDate"
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.dateText
                            font.pixelSize: 12
                            color: "#9E9E9E"
                        }
                        // The ticket of this print, made once more (nothing is added to the log).
                        Button {
                            id: again
                            objectName: "kotHistoryPrintAgain"
                            visible: entry.printMarker
                            anchors.verticalCenter: parent.verticalCenter
                            enabled: !history.busy
                            text: "Print again"
                            topPadding: 4
                            bottomPadding: 4
                            leftPadding: 10
                            rightPadding: 10
                            contentItem: Text {
                                text: again.text
                                font.pixelSize: 12
                                font.bold: true
                                color: again.enabled ? Theme.accent : Theme.mutedText
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                radius: 6
                                color: again.down ? "#E8EEFF" : "transparent"
                                border.color: again.enabled ? Theme.accent : Theme.divider
                            }
                            onClicked: history.printAgain(entry.index)
                        }
                    }
                }
            }

            Item {
                objectName: "kotHistoryClosingSpace"
                width: 1
                height: history.shortLog ? 50 : 10
            }
        }
    }
}
