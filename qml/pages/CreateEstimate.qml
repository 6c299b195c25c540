import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The "Estimates" entry screen: its lines as cart cards, the buttons under them
// and the discount dialog (OrderEntryContent).
Page {
    id: root
    objectName: "createEstimate"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: entry

    background: Rectangle { color: Theme.page }

    Core.CreateEstimate {
        id: entry
        routeArgument: root.routeArgument
    }

    header: AppBar {
        title: "Estimates"
        centerTitle: true
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    OrderEntryContent {
        anchors.fill: parent
        page: entry
        onThirdClicked: entry._searchProductByBarcode()
    }
}
