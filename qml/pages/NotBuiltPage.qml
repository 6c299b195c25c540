import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// Stands in for a screen that is not part of this build yet.
Page {
    id: root
    objectName: "notBuiltPage"
    property string routeName
    property string screenName
    property var routeArgument

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: root.screenName
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    Column {
        anchors.centerIn: parent
        spacing: 12
        Label {
            objectName: "notBuiltText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.screenName + " is not built yet."
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Route \"" + root.routeName + "\""
            color: Theme.mutedText
        }
    }
}
