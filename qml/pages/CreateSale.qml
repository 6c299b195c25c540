import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The "Sales" entry screen: its lines as cart cards, the buttons under them
// and the discount dialog (OrderEntryContent).
Page {
    id: root
    objectName: "createSale"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: entry

    background: Rectangle { color: Theme.page }

    Core.CreateSale {
        id: entry
        routeArgument: root.routeArgument
    }

    header: AppBar {
        title: "Sales"
        centerTitle: true
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    OrderEntryContent {
        anchors.fill: parent
        page: entry
        onThirdClicked: entry._searchProductByBarcode()
    }
}
