import QtQuick
import QtQuick.Controls
import QtMultimedia
import TavloPOS
import TavloPOS.Core as Core

// The camera scanner's page: the viewfinder over the whole window, a framed
// scan window with a black line sweeping through it, and "Cancel". No flash
// button. Without a camera the window says so and only "Cancel" remains.
// The page object lives while the sheet is open; it closes the sheet itself.
Popup {
    id: sheet
    objectName: "barcodeScannerSheet"
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    x: 0
    y: 0
    z: 100
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    readonly property var logic: content.item ? content.item.logic : null

    background: Rectangle { color: "black" }

    contentItem: Loader {
        id: content
        active: sheet.visible
        focus: true
        sourceComponent: Item {
            id: page
            readonly property alias logic: scanner

            Core.BarcodeScannerPage {
                id: scanner
                videoOutput: viewfinder
            }

            VideoOutput {
                id: viewfinder
                objectName: "scannerViewfinder"
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectCrop
            }

            // The scan window: a clear frame in a dimmed picture.
            Item {
                id: frame
                objectName: "scannerFrame"
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -40
                width: Math.min(parent.width * 0.8, 560)
                height: Math.min(parent.height * 0.4, 280)
            }
            Rectangle { color: "#99000000"; x: 0; y: 0; width: parent.width; height: frame.y }
            Rectangle {
                color: "#99000000"
                x: 0; y: frame.y + frame.height
                width: parent.width; height: parent.height - y
            }
            Rectangle { color: "#99000000"; x: 0; y: frame.y; width: frame.x; height: frame.height }
            Rectangle {
                color: "#99000000"
                x: frame.x + frame.width; y: frame.y
                width: parent.width - x; height: frame.height
            }
            Repeater {
                // Corner marks of the frame.
                model: 4
                Item {
                    required property int index
                    id: corner
                    readonly property bool atRight: index % 2 === 1
                    readonly property bool atBottom: index >= 2
                    x: atRight ? frame.x + frame.width - 28 : frame.x
                    y: atBottom ? frame.y + frame.height - 28 : frame.y
                    width: 28
                    height: 28
                    Rectangle { color: "white"; width: 28; height: 4; y: corner.atBottom ? 24 : 0 }
                    Rectangle { color: "white"; width: 4; height: 28; x: corner.atRight ? 24 : 0 }
                }
            }
            Rectangle {
                id: scanLine
                objectName: "scanLine"
                visible: scanner.cameraAvailable
                color: scanner.lineColor
                x: frame.x + 8
                width: frame.width - 16
                height: 3
                y: frame.y + 8
                SequentialAnimation on y {
                    running: scanLine.visible
                    loops: Animation.Infinite
                    NumberAnimation {
                        from: frame.y + 8; to: frame.y + frame.height - 11
                        duration: 1500; easing.type: Easing.InOutQuad
                    }
                    NumberAnimation {
                        from: frame.y + frame.height - 11; to: frame.y + 8
                        duration: 1500; easing.type: Easing.InOutQuad
                    }
                }
            }
            Text {
                objectName: "scannerError"
                visible: scanner.errorText !== ""
                anchors.centerIn: frame
                width: frame.width - 32
                text: scanner.errorText
                color: "white"
                font.pixelSize: 18
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }

            Button {
                objectName: "scannerCancel"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 48
                text: scanner.cancelText
                flat: true
                padding: 16
                contentItem: Text {
                    text: parent.text
                    color: "white"
                    font.pixelSize: 20
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: Theme.radius
                    color: parent.down ? "#33FFFFFF" : "transparent"
                    border.color: "white"
                    border.width: 2
                }
                onClicked: scanner.cancel()
            }
        }
    }
}
