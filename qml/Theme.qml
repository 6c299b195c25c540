pragma Singleton
import QtQuick

// The look of the application in one place.
QtObject {
    readonly property color accent: "#0047FF"
    readonly property color page: "#FFFFFF"
    readonly property color surface: "#F5F6FA"
    readonly property color text: "#000000"
    readonly property color mutedText: "#6B7280"
    readonly property color divider: "#E5E7EB"
    readonly property color error: "#F44336"
    readonly property color success: "#4CAF50"
    readonly property color info: "#F57C00"
    readonly property int appBarTitleSize: 20
    readonly property int appBarHeight: 56
    readonly property int radius: 10
    readonly property string fontFamily: "Open Sans"
    // The label of the shared button inside dialogs and sheets.
    readonly property font dialogButtonFont: Qt.font({ family: fontFamily, pixelSize: 18, bold: true })
}
