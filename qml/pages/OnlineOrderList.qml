import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// "Order Lists": the shop's online orders as cards, two to a row, narrowed by
// status or by days; pending orders are accepted or rejected from their card.
Page {
    id: root
    objectName: "onlineOrderList"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page
    readonly property alias grid: grid
    // Texts follow the screen's height, within reason.
    readonly property real textSize: Math.max(13, Math.min(18, height / 55))

    background: Rectangle { color: "white" }
    header: AppBar {
        title: "Order Lists"
        centerTitle: true
        background: "white"
        onBackClicked: Core.GlobalServices.navigator.pop()

        ToolButton {
            id: refreshButton
            objectName: "refreshOrders"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            enabled: !page.loading
            Accessible.name: "Refresh"
            contentItem: Image {
                source: "qrc:/assets/icon/refresh.svg"
                sourceSize.width: 24
                sourceSize.height: 24
                fillMode: Image.PreserveAspectFit
            }
            background: FocusFrame { target: refreshButton; radius: 20; anchors.margins: 2 }
            onClicked: page.refresh()
        }
    }

    Core.OnlineOrderList {
        id: page
    }

    ProgressRing {
        objectName: "ordersSpinner"
        anchors.centerIn: parent
        visible: page.loading
        color: Theme.accent
    }

    Item {
        id: body
        objectName: "ordersBody"
        anchors.fill: parent
        visible: !page.loading

        Column {
            id: filters
            anchors.top: parent.top
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width - 32, 560)
            spacing: 12

            ComboBox {
                id: statusBox
                objectName: "statusFilter"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 260)
                model: page.statusChoices
                currentIndex: page.statusChoices.indexOf(page.statusFilter)
                font.family: Theme.fontFamily
                font.pixelSize: root.textSize
                onActivated: function(index) { page.filterData(page.statusChoices[index]) }
                contentItem: Text {
                    leftPadding: 12
                    text: statusBox.displayText
                    font: statusBox.font
                    color: Theme.text
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    implicitHeight: 44
                    radius: Theme.radius
                    color: "white"
                    border.width: statusBox.activeFocus ? 2 : 1
                    border.color: statusBox.activeFocus ? Theme.accent : "#9CA3AF"
                }
            }

            Row {
                id: dateRow
                objectName: "dateRow"
                visible: page.dateRowVisible
                width: parent.width
                spacing: 12

                CustomDatePicker {
                    objectName: "startDateBox"
                    width: (dateRow.width - dateRow.spacing) / 2
                    fieldText: page.startText
                    firstDate: page.firstPickableDate
                    lastDate: page.lastPickableDate
                    onPicked: function(date) { page.pickStartDate(date) }
                }
                CustomDatePicker {
                    objectName: "endDateBox"
                    width: (dateRow.width - dateRow.spacing) / 2
                    fieldText: page.endText
                    firstDate: page.firstPickableDate
                    lastDate: page.lastPickableDate
                    onPicked: function(date) { page.pickEndDate(date) }
                }
            }
        }

        Column {
            objectName: "ordersEmpty"
            anchors.centerIn: parent
            spacing: 8
            visible: grid.count === 0
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No data found!"
                font.family: Theme.fontFamily
                font.pixelSize: root.textSize
                color: Theme.text
            }
            Text {
                objectName: "ordersLoadFailed"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.loadFailed
                text: "The orders could not be loaded. Tap refresh to try again."
                font.family: Theme.fontFamily
                font.pixelSize: root.textSize - 2
                color: Theme.mutedText
            }
        }

        GridView {
            id: grid
            objectName: "ordersGrid"
            anchors.top: filters.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            model: page.orders
            cellWidth: width / 2
            cellHeight: Math.max(320, root.height / 2.6)
            clip: true

            delegate: Item {
                id: cell
                required property int index
                required property string orderId
                required property string numberText
                required property string dateText
                required property string statusText
                required property var itemBlocks
                required property string totalText
                required property string customerName
                required property string customerPhone
                required property string customerAddress

                width: grid.cellWidth
                height: grid.cellHeight

                Rectangle {
                    objectName: "orderCard"
                    anchors.fill: parent
                    anchors.margins: 6
                    radius: Theme.radius
                    color: "white"
                    border.width: 1
                    border.color: Theme.divider

                    Column {
                        id: cardHead
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 12
                        spacing: 4

                        Row {
                            width: parent.width
                            spacing: 6
                            Image {
                                anchors.verticalCenter: parent.verticalCenter
                                source: "qrc:/assets/icon/receipt.svg"
                                width: 20
                                height: 20
                                sourceSize.width: 40
                            }
                            Text {
                                objectName: "orderNumber"
                                width: parent.width - 26 - dateLabel.width - 6
                                anchors.verticalCenter: parent.verticalCenter
                                text: cell.numberText
                                elide: Text.ElideRight
                                font.pixelSize: root.textSize
                                font.bold: true
                            }
                            Text {
                                id: dateLabel
                                objectName: "orderDate"
                                anchors.verticalCenter: parent.verticalCenter
                                text: cell.dateText
                                font.pixelSize: root.textSize - 1
                                color: Theme.mutedText
                            }
                        }
                        Rectangle {
                            objectName: "orderStatusChip"
                            visible: cell.statusText !== ""
                            width: statusLabel.implicitWidth + 16
                            height: statusLabel.implicitHeight + 4
                            radius: height / 2
                            color: cell.statusText === "PENDING" ? "#FFF4E5"
                                 : cell.statusText === "REJECTED" ? "#FDECEA" : "#E8F5E9"
                            Text {
                                id: statusLabel
                                objectName: "orderStatus"
                                anchors.centerIn: parent
                                text: cell.statusText
                                font.pixelSize: root.textSize - 3
                                font.bold: true
                                color: cell.statusText === "PENDING" ? Theme.info
                                     : cell.statusText === "REJECTED" ? Theme.error : Theme.success
                            }
                        }
                        Text {
                            objectName: "customerName"
                            width: parent.width
                            visible: text !== ""
                            text: cell.customerName + (cell.customerPhone !== "" ? "  \u00B7  " + cell.customerPhone : "")
                            elide: Text.ElideRight
                            font.pixelSize: root.textSize - 1
                            font.bold: true
                        }
                        Text {
                            objectName: "customerAddress"
                            width: parent.width
                            visible: text !== ""
                            text: cell.customerAddress
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: root.textSize - 2
                            color: Theme.mutedText
                        }
                        Rectangle { width: parent.width; height: 1; color: Theme.divider }
                    }

                    // The items scroll inside the card when there are many.
                    Flickable {
                        id: itemList
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: cardHead.bottom
                        anchors.bottom: cardFoot.top
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        anchors.topMargin: 4
                        contentHeight: blocks.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds

                        Column {
                            id: blocks
                            width: itemList.width
                            spacing: 6
                            Repeater {
                                model: cell.itemBlocks
                                Column {
                                    required property var modelData
                                    objectName: "itemBlock"
                                    width: blocks.width
                                    Text {
                                        objectName: "itemName"
                                        width: parent.width
                                        text: modelData.name
                                        elide: Text.ElideRight
                                        font.pixelSize: root.textSize - 1
                                    }
                                    Item {
                                        width: parent.width
                                        height: qty.implicitHeight
                                        Text {
                                            id: qty
                                            objectName: "itemQty"
                                            text: modelData.qtyText
                                            font.pixelSize: root.textSize - 2
                                            color: Theme.mutedText
                                        }
                                        Text {
                                            objectName: "itemPrice"
                                            anchors.right: parent.right
                                            text: modelData.priceText
                                            font.pixelSize: root.textSize - 2
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Column {
                        id: cardFoot
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 12
                        spacing: 8

                        Text {
                            objectName: "orderTotal"
                            anchors.right: parent.right
                            text: cell.totalText
                            font.pixelSize: root.textSize
                            font.bold: true
                        }
                        Row {
                            id: actions
                            visible: page.showActions
                            width: parent.width
                            spacing: 8
                            CustomButton {
                                objectName: "acceptOrder"
                                width: (actions.width - actions.spacing) / 2
                                implicitHeight: 40
                                textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: root.textSize, bold: true })
                                fillColor: Theme.success
                                text: "Accept"
                                onClicked: page.orderAccept(cell.index)
                            }
                            CustomButton {
                                objectName: "rejectOrder"
                                width: (actions.width - actions.spacing) / 2
                                implicitHeight: 40
                                textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: root.textSize, bold: true })
                                fillColor: Theme.error
                                text: "Reject"
                                onClicked: page.orderReject(cell.index)
                            }
                        }
                    }
                }
            }
        }
    }
}
