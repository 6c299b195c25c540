import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TavloPOS
import TavloPOS.Core as Core

// The hub: the shop's name, four area tiles, the "Create Invoice" cards and the drawer.
Page {
    id: root
    objectName: "homePage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: home
    readonly property alias drawer: drawer

    background: Rectangle { color: Theme.page }

    Core.HomePage {
        id: home
        onCloseDrawerRequested: drawer.close()
    }

    // Pending online orders: the drawer entry's badge, and the chime for a new one.
    Core.OnlineOrderBadge {
        id: orderBadge
    }

    ProgressRing {
        id: spinner
        objectName: "homeSpinner"
        anchors.centerIn: parent
        visible: !home.loaded
        color: Theme.accent
    }

    // The ways out when the shop cannot be loaded: try again when the server
    // could not be reached, sign in again when it did not accept the login.
    Column {
        objectName: "loadFailedActions"
        anchors.top: spinner.bottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(400, root.width - 32)
        spacing: 16
        visible: !home.loaded && home.loadFailed

        Text {
            objectName: "loadFailedText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: home.failureText
            font.pixelSize: 16
            color: Theme.text
        }
        CustomButton {
            objectName: "retryLoad"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            visible: home.canRetry
            focus: visible
            text: "Retry"
            textStyle: Theme.dialogButtonFont
            onClicked: home.retry()
        }
        CustomButton {
            objectName: "signInAgain"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            visible: home.canSignInAgain
            focus: visible
            text: "Sign in again"
            buttonType: CustomButton.Outlined
            textStyle: Theme.dialogButtonFont
            onClicked: home.logout()
        }
    }

    header: AppBar {
        visible: home.loaded
        backSymbol: "\u2630"
        title: home.businessName
        onBackClicked: drawer.open()
    }

    // Narrow (a phone upright): tiles in two columns. Medium: one row of four.
    // Wide: the same, larger, centred. The content sits in the middle of the
    // page when it fits, and scrolls when it does not.
    readonly property string layoutMode: width < 600 ? "narrow" : (width < 1200 ? "medium" : "wide")

    Flickable {
        id: body
        objectName: "homeBody"
        visible: home.loaded
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 48)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: Math.min(body.width - 32, root.layoutMode === "wide" ? 1280 : 960)
            x: (body.width - width) / 2
            y: Math.max(24, (body.height - implicitHeight) / 2)
            spacing: root.layoutMode === "narrow" ? 20 : 32

            GridLayout {
                objectName: "homeGrid"
                width: parent.width
                columns: root.layoutMode === "narrow" ? 2 : 4
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    model: [
                        { label: "Products", picture: "qrc:/assets/images/products.png", color: "#48AFFF", name: "products" },
                        { label: "Party", picture: "qrc:/assets/images/party.png", color: "#FFC700", name: "party" },
                        { label: "Expense", picture: "qrc:/assets/images/expense.png", color: "#FF5959", name: "expense" },
                        { label: "Reports", picture: "qrc:/assets/images/reports.png", color: "#5642A6", name: "reports" }
                    ]
                    HomeCard {
                        required property var modelData
                        objectName: "tile_" + modelData.name
                        Layout.fillWidth: true
                        Layout.preferredWidth: 100
                        maxFaceWidth: root.layoutMode === "wide" ? 280 : 220
                        label: modelData.label
                        picture: modelData.picture
                        cardColor: modelData.color
                        onTapped: {
                            if (modelData.name === "products") home.openProducts()
                            else if (modelData.name === "party") home.openParty()
                            else if (modelData.name === "expense") home.openExpense()
                            else home.openReports()
                        }
                    }
                }
            }

            Text {
                objectName: "createInvoiceHeading"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Create Invoice"
                font.pixelSize: 20
                font.bold: true
                color: Theme.text
            }

            Row {
                id: invoiceRow
                objectName: "invoiceRow"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Math.min(120, Math.max(12, content.width - 2 * cardWidth))
                readonly property real cardWidth: Math.min(root.layoutMode === "wide" ? 280 : 220,
                                                           (content.width - 12) / 2)
                HomeCard {
                    objectName: "purchaseCard"
                    width: invoiceRow.cardWidth
                    maxFaceWidth: invoiceRow.cardWidth
                    label: "Purchase"
                    picture: "qrc:/assets/images/purchase.png"
                    cardColor: "#FFE1E1"
                    onTapped: home.openPurchase()
                }
                HomeCard {
                    objectName: "saleCard"
                    width: invoiceRow.cardWidth
                    maxFaceWidth: invoiceRow.cardWidth
                    label: "Sale"
                    picture: "qrc:/assets/images/sale.png"
                    cardColor: "#DDF6E6"
                    onTapped: home.openSale()
                    onLongPressed: home.openSaleReturn()
                }
            }
        }
    }

    Drawer {
        id: drawer
        objectName: "homeDrawer"
        width: Math.min(320, root.width * 0.8)
        height: root.height + (root.header ? root.header.height : 0)
        edge: Qt.LeftEdge
        interactive: home.loaded && root.StackView.status === StackView.Active
        background: Rectangle { color: "white" }

        component DrawerEntry: ItemDelegate {
            id: entry
            property url picture
            // A count shown in a red circle after the label (0: none).
            property int badge: 0
            width: parent ? parent.width : 0
            height: 56
            contentItem: Row {
                spacing: 16
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    source: entry.picture
                    width: 28
                    height: 28
                    sourceSize.width: 64
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.text
                    font.pixelSize: 16
                }
                Rectangle {
                    objectName: "drawerBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: entry.badge > 0
                    width: Math.max(height, badgeText.implicitWidth + 10)
                    height: 22
                    radius: height / 2
                    color: Theme.error
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: entry.badge > 99 ? "99+" : entry.badge
                        color: "white"
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
            }
        }

        Column {
            anchors.fill: parent
            anchors.topMargin: 24
            spacing: 8

            Image {
                x: 16
                source: "qrc:/assets/images/tavlo.png"
                height: 30
                width: height * 7 / 2
                sourceSize.height: 60
            }
            Item { width: 1; height: 8 }
            ItemDelegate {
                objectName: "drawerShop"
                width: parent.width
                height: 72
                onClicked: { drawer.close(); home.openSwitchAccount() }
                contentItem: Row {
                    spacing: 12
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        source: "qrc:/assets/images/shop.png"
                        width: 44
                        height: 44
                        sourceSize.width: 128
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            objectName: "drawerBusinessName"
                            text: home.businessName
                            font.pixelSize: 17
                            font.bold: true
                        }
                        Text {
                            objectName: "drawerEmail"
                            text: home.email
                            color: Theme.mutedText
                        }
                    }
                }
            }
            DrawerEntry {
                objectName: "drawerEstimates"
                text: "Estimates"
                picture: "qrc:/assets/images/calcicon3.jpeg"
                onClicked: { drawer.close(); home.openEstimates() }
            }
            DrawerEntry {
                objectName: "drawerOnlineOrders"
                text: "Online orders"
                picture: "qrc:/assets/icon/online_orders.svg"
                badge: orderBadge.pendingCount
                onClicked: { drawer.close(); orderBadge.openInbox() }
            }
            DrawerEntry {
                objectName: "drawerPreferences"
                text: "Preferences"
                picture: "qrc:/assets/icon/preferences_icon.png"
                onClicked: { drawer.close(); home.openPreferences() }
            }
            DrawerEntry {
                objectName: "drawerChangePassword"
                text: "Change Password"
                picture: "qrc:/assets/images/lock.png"
                onClicked: { drawer.close(); home.openChangePassword() }
            }
            DrawerEntry {
                objectName: "drawerAbout"
                text: "About"
                picture: "qrc:/assets/images/about.png"
                onClicked: { drawer.close(); home.openAbout() }
            }
            DrawerEntry {
                objectName: "drawerLogout"
                text: "Logout"
                picture: "qrc:/assets/images/logout.png"
                onClicked: { drawer.close(); home.logout() }
            }
        }
    }
}
