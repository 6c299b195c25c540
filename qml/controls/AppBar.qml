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
        background: Item {}
        onClicked: bar.backClicked()
    }
    Text {
        objectName: "appBarTitle"
        anchors.left: bar.centerTitle ? undefined : (bar.showBack ? back.right : parent.left)
        anchors.leftMargin: bar.showBack ? 8 : 16
        anchors.horizontalCenter: bar.centerTitle ? parent.horizontalCenter : undefined
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        font.pixelSize: Theme.appBarTitleSize
        font.bold: true
        color: "black"
    }
}
