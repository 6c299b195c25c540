import QtQuick
import TavloPOS

// A spinning progress ring: an arc of a quarter and more, turning.
Item {
    id: ring
    property color color: "white"
    property real strokeWidth: 4
    property bool running: visible
    implicitWidth: 36
    implicitHeight: 36

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = Math.min(width, height) / 2 - ring.strokeWidth
            ctx.strokeStyle = ring.color
            ctx.lineWidth = ring.strokeWidth
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        Connections {
            target: ring
            function onColorChanged() { canvas.requestPaint() }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: ring.running
        }
    }
}
