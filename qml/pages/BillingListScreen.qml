import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// "Pending orders": the open table bills, two tiles to a row. A tap pays a
// bill, "Edit" reopens it, a swipe deletes it, the print icon prints its KOT
// and the history icon shows the KOT's log. Back goes home.
Page {
    id: root
    objectName: "billingListScreen"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page
    readonly property alias grid: grid
    readonly property alias deleteDialog: deleteDialog
    readonly property alias kotDialog: kotDialog
    readonly property alias historySheet: historySheet

    // The back key and the back arrow both land on the home screen alone.
    function goBack() { page.goBack() }

    background: Rectangle { color: Theme.surface }
    header: AppBar {
        title: "Pending orders"
        centerTitle: true
        onBackClicked: page.goBack()

        ToolButton {
            id: refreshButton
            objectName: "refreshBills"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Refresh"
            contentItem: Image {
                source: "qrc:/assets/icon/refresh.svg"
                sourceSize.width: 24
                sourceSize.height: 24
                fillMode: Image.PreserveAspectFit
            }
            background: FocusFrame { target: refreshButton; radius: 20; anchors.margins: 2 }
            onClicked: page._onRefresh()
        }
    }

    Core.BillingListScreen { id: page }

    ProgressRing {
        objectName: "billsSpinner"
        anchors.centerIn: parent
        visible: page.status === Core.BillingListScreen.Loading
        color: Theme.accent
    }

    Column {
        objectName: "billsLoadFailed"
        anchors.centerIn: parent
        spacing: 16
        visible: page.status === Core.BillingListScreen.Failed

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "The pending bills could not be loaded"
            font.family: Theme.fontFamily
            font.pixelSize: 16
            color: Theme.text
        }
        CustomButton {
            objectName: "billsRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            buttonType: CustomButton.Outlined
            implicitWidth: 160
            implicitHeight: 48
            textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: 18, bold: true })
            text: "Retry"
            onClicked: page.refreshPage()
        }
    }

    Text {
        objectName: "billsEmpty"
        anchors.centerIn: parent
        visible: page.status === Core.BillingListScreen.Ready && page.bills.count === 0
        text: "No bills are pending"
        font.family: Theme.fontFamily
        font.pixelSize: 16
        color: Theme.text
    }

    GridView {
        id: grid
        objectName: "billsGrid"
        anchors.fill: parent
        anchors.margins: 6
        visible: page.status === Core.BillingListScreen.Ready
        model: page.bills
        cellWidth: width / 2
        cellHeight: 250
        clip: true

        delegate: Item {
            id: cell
            required property int index
            required property string kotId
            required property bool hasTable
            required property string tableNo
            required property string subTotal
            required property string tax
            required property string discount
            required property string grandTotal

            objectName: "billTile" + index
            width: grid.cellWidth
            height: grid.cellHeight

            SwipeDelegate {
                id: tile
                objectName: "billSwipe"
                anchors.fill: parent
                // Phone-sized tiles get a little more room for their amounts.
                readonly property bool small: grid.cellWidth < 220
                readonly property int textSize: small ? 13 : 14
                anchors.margins: small ? 4 : 6
                padding: small ? 8 : 12
                clip: true
                onClicked: page.openCheckout(cell.kotId)
                swipe.onCompleted: deleteDialog.ask(cell.kotId)

                background: Rectangle {
                    color: "white"
                    radius: Theme.radius
                    border.color: Theme.divider
                }

                // Swiped either way: the error colour with a white bin at each end.
                swipe.left: deleteBackground
                swipe.right: deleteBackground
                Component {
                    id: deleteBackground
                    Rectangle {
                        objectName: "billDeleteBackground"
                        width: tile.width
                        height: tile.height
                        radius: Theme.radius
                        color: Theme.error
                        Image {
                            anchors.left: parent.left
                            anchors.leftMargin: 20
                            anchors.verticalCenter: parent.verticalCenter
                            source: "qrc:/assets/icon/delete_white.svg"
                            sourceSize.width: 28
                            sourceSize.height: 28
                        }
                        Image {
                            anchors.right: parent.right
                            anchors.rightMargin: 20
                            anchors.verticalCenter: parent.verticalCenter
                            source: "qrc:/assets/icon/delete_white.svg"
                            sourceSize.width: 28
                            sourceSize.height: 28
                        }
                    }
                }

                contentItem: Column {
                    spacing: 6

                    component AmountRow: Item {
                        property alias label: label.text
                        property alias value: value.text
                        property bool strong: false
                        width: parent.width
                        height: Math.max(label.implicitHeight, value.implicitHeight)
                        // The amount keeps its room; a long label gives way with "…".
                        Text {
                            id: label
                            anchors.left: parent.left
                            anchors.right: value.left
                            anchors.rightMargin: 6
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: tile.textSize
                            font.bold: parent.strong
                            color: Theme.text
                        }
                        Text {
                            id: value
                            anchors.right: parent.right
                            font.family: Theme.fontFamily
                            font.pixelSize: tile.textSize
                            font.bold: parent.strong
                            color: Theme.text
                        }
                    }

                    AmountRow {
                        objectName: "billTable"
                        visible: cell.hasTable
                        label: "Table No"
                        value: cell.tableNo
                        strong: true
                    }
                    AmountRow { objectName: "billSubTotal"; label: "Sub Total"; value: "₹ " + cell.subTotal }
                    AmountRow { objectName: "billTax"; label: "Tax GST"; value: "₹ " + cell.tax }
                    AmountRow { objectName: "billDiscount"; label: "Discount"; value: "₹ " + cell.discount }
                    Rectangle { width: parent.width; height: 1; color: Theme.divider }
                    AmountRow {
                        objectName: "billGrandTotal"
                        label: "Grand Total"
                        value: "₹ " + cell.grandTotal
                        strong: true
                    }

                    Item {
                        width: parent.width
                        height: editButton.implicitHeight + 4

                        Row {
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            ToolButton {
                                id: historyButton
                                objectName: "billHistory"
                                Accessible.name: "KOT history"
                                contentItem: Image {
                                    source: "qrc:/assets/icon/history.svg"
                                    sourceSize.width: 24
                                    sourceSize.height: 24
                                }
                                background: FocusFrame { target: historyButton; radius: 20 }
                                onClicked: {
                                    historySheet.logic.tableNo = cell.tableNo
                                    historySheet.logic._showKotHistory(cell.kotId)
                                }
                            }
                            ToolButton {
                                id: printButton
                                objectName: "billPrint"
                                Accessible.name: "Print KOT"
                                contentItem: Image {
                                    source: "qrc:/assets/icon/print.svg"
                                    sourceSize.width: 24
                                    sourceSize.height: 24
                                }
                                background: FocusFrame { target: printButton; radius: 20 }
                                onClicked: page._showNewDialog(cell.kotId)
                            }
                        }

                        Button {
                            id: editButton
                            objectName: "billEdit"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Edit"
                            leftPadding: 16
                            rightPadding: 16
                            contentItem: Text {
                                text: editButton.text
                                font.family: Theme.fontFamily
                                font.pixelSize: 14
                                font.bold: true
                                color: Theme.accent
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                radius: 8
                                color: editButton.down ? "#E8EEFF" : "white"
                                border.color: Theme.accent
                            }
                            onClicked: page.edit(cell.kotId)
                        }
                    }
                }
            }
        }
    }

    // "Delete" / "Are you sure?": only its buttons close it.
    Dialog {
        id: deleteDialog
        objectName: "deleteBillDialog"
        property string kotId
        function ask(kotId) {
            deleteDialog.kotId = kotId
            open()
        }
        // "No" draws the tiles afresh: the swiped one is back in its place.
        function answer(yes) {
            close()
            if (yes)
                page.deleteBill(kotId)
            else
                page.redraw()
        }

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, (parent ? parent.width : 360) - 32)
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 20
        background: Rectangle { color: "white"; radius: 16 }
        Overlay.modal: Rectangle { color: "#66000000" }

        header: Row {
            padding: 20
            bottomPadding: 0
            spacing: 8
            Image {
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/assets/icon/delete.svg"
                sourceSize.width: 24
                sourceSize.height: 24
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Delete"
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.bold: true
                color: Theme.text
            }
        }

        contentItem: Column {
            spacing: 20
            Text {
                objectName: "deleteBillMessage"
                text: "Are you sure?"
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.text
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "deleteBillNo"
                    text: "No"
                    flat: true
                    onClicked: deleteDialog.answer(false)
                }
                Button {
                    objectName: "deleteBillYes"
                    text: "Yes"
                    flat: true
                    onClicked: deleteDialog.answer(true)
                }
            }
        }
    }

    // The KOT print dialog: the table number and, until a size was chosen, the sizes.
    Dialog {
        id: kotDialog
        objectName: "kotPrintDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, (parent ? parent.width : 360) - 32)
        modal: true
        visible: page.kotDialogOpen
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        padding: 20
        background: Rectangle { color: "white"; radius: 16 }
        Overlay.modal: Rectangle { color: "#66000000" }
        onOpened: tableField.forceActiveFocus()
        onClosed: page.closeKotDialog()

        contentItem: Column {
            spacing: 12

            TextField {
                id: tableField
                objectName: "kotTableField"
                width: parent.width
                placeholderText: "Enter Table No (optional)"
                inputMethodHints: Qt.ImhDigitsOnly
                font.family: Theme.fontFamily
                font.pixelSize: 16
                enabled: !page.busy
                text: page.kotTableNo
                onTextEdited: page.kotTableNo = text
                onAccepted: page.submitKotDialog()
            }

            Repeater {
                model: page.kotSizeChoices ? ["58mm", "80mm"] : []
                delegate: ItemDelegate {
                    required property string modelData
                    objectName: "kotSize_" + modelData
                    width: parent.width
                    enabled: !page.busy
                    text: modelData
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    onClicked: page.chooseKotSize(modelData)
                }
            }
        }
    }

    KotHistorySheet { id: historySheet }
}
