import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The "Purchase" entry screen: its lines as cart cards, the buttons under them
// and the discount dialog (OrderEntryContent).
Page {
    id: root
    objectName: "createPurchase"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: entry

    background: Rectangle { color: Theme.page }

    Core.CreatePurchase {
        id: entry
        routeArgument: root.routeArgument
    }

    header: AppBar {
        title: "Purchase"
        centerTitle: true
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    OrderEntryContent {
        anchors.fill: parent
        page: entry
        addText: "Add Product"
        thirdText: "Create Product"
        greenContinue: true
        onThirdClicked: entry._onCreateProduct()
    }
}
