import QtQuick
import TavloPOS
import QtQuick.Controls

// A flat app bar on the page colour: black back icon, black bold title.
Rectangle {
    id: bar
    property string title
    property bool showBack: true
    /** The leading button's symbol: a back arrow, or the drawer's three bars. */
    property string backSymbol: "\u2190"
    property color background: Theme.page
    /** The title in the middle of the bar instead of after the back button. */
    property bool centerTitle: false
    /** The leading button goes back a screen (Esc and Alt+Left do the same). */
    readonly property bool canGoBack: showBack && backSymbol === "\u2190"
    signal backClicked()
    implicitHeight: Theme.appBarHeight
    color: background

    ToolButton {
        id: back
        objectName: "appBarBack"
        visible: bar.showBack
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        contentItem: Text {
            text: bar.backSymbol
            font.pixelSize: 24
            color: "black"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: FocusFrame { target: back; radius: 20; anchors.margins: 2 }
        Accessible.name: bar.canGoBack ? "Back" : "Menu"
        onClicked: bar.backClicked()
    }
    Text {
        objectName: "appBarTitle"
        anchors.left: bar.centerTitle ? undefined : (bar.showBack ? back.right : parent.left)
        anchors.leftMargin: bar.showBack ? 8 : 16
        anchors.horizontalCenter: bar.centerTitle ? parent.horizontalCenter : undefined
        anchors.right: bar.centerTitle ? undefined : parent.right
        anchors.rightMargin: 16
        // A long title gives way to "…" instead of running off the bar.
        width: bar.centerTitle ? Math.min(implicitWidth, bar.width - 128) : implicitWidth
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        text: bar.title
        font.pixelSize: Theme.appBarTitleSize
        font.bold: true
        color: "black"
    }
}
