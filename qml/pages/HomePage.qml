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

    ProgressRing {
        id: spinner
        objectName: "homeSpinner"
        anchors.centerIn: parent
        visible: !home.loaded
        color: Theme.accent
    }

    // The ways out when the shop cannot be loaded: try again when the server
    // could not be reached, sign in again when it did not accept the login.
    Row {
        objectName: "loadFailedActions"
        anchors.top: spinner.bottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 32
        visible: !home.loaded && home.loadFailed

        Text {
            objectName: "retryLoad"
            visible: home.canRetry
            text: "Retry"
            color: Theme.accent
            font.pixelSize: 16
            font.underline: true
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: home.retry()
            }
        }

        Text {
            objectName: "signInAgain"
            visible: home.canSignInAgain
            text: "Sign in again"
            color: Theme.accent
            font.pixelSize: 16
            font.underline: true
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: home.logout()
            }
        }
    }

    header: AppBar {
        visible: home.loaded
        backSymbol: "\u2630"
        title: home.businessName
        onBackClicked: drawer.open()
    }

    ColumnLayout {
        objectName: "homeBody"
        visible: home.loaded
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        GridLayout {
            objectName: "homeGrid"
            Layout.fillWidth: true
            columns: 4
            columnSpacing: 12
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
                    Layout.preferredHeight: 166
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

        Item { Layout.fillHeight: true }

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Create Invoice"
            font.pixelSize: 20
            font.bold: true
        }

        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 120
            HomeCard {
                objectName: "purchaseCard"
                width: 220
                label: "Purchase"
                picture: "qrc:/assets/images/purchase.png"
                cardColor: "#FFE1E1"
                onTapped: home.openPurchase()
            }
            HomeCard {
                objectName: "saleCard"
                width: 220
                label: "Sale"
                picture: "qrc:/assets/images/sale.png"
                cardColor: "#DDF6E6"
                onTapped: home.openSale()
                onLongPressed: home.openSaleReturn()
            }
        }
        Item { Layout.preferredHeight: 8 }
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
