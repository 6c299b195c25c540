import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TavloPOS
import TavloPOS.Core as Core

// The product list: a search box, a two-column grid of product cards paged
// as the user scrolls, the expiry filter, and at the bottom "Continue" (when
// picking for an entry screen) and "+" (a new product).
Page {
    id: root
    objectName: "searchProductListScreen"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page

    background: Rectangle { color: Theme.page }

    Core.SearchProductListScreen {
        id: page
        routeArgument: root.routeArgument
    }

    header: AppBar {
        title: "Product List"
        centerTitle: true
        onBackClicked: Core.GlobalServices.navigator.pop()

        ToolButton {
            objectName: "filterButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:/assets/icon/filter.svg"
            icon.color: "black"
            background: Item {}
            onClicked: filterDialog.open()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        TextField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: "Search"
            placeholderTextColor: Theme.mutedText
            font.family: Theme.fontFamily
            font.pixelSize: 15
            leftPadding: 44
            rightPadding: 14
            topPadding: 12
            bottomPadding: 12
            text: page.searchText
            onTextEdited: page.searchText = text
            background: Rectangle {
                radius: Theme.radius
                color: Theme.surface
                border.width: searchField.activeFocus ? 2 : 0
                border.color: Theme.accent
            }
            Image {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                source: "qrc:/assets/icon/search.svg"
                sourceSize: Qt.size(44, 44)
            }
        }

        // The expiry filter while it is on, with a way back to the whole list.
        Rectangle {
            objectName: "filterChip"
            visible: page.filterText !== ""
            Layout.preferredHeight: 34
            Layout.preferredWidth: chipRow.implicitWidth + 20
            radius: 17
            color: "#E6EDFF"
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.filterText
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.accent
                }
                ToolButton {
                    objectName: "clearFilterButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    text: "\u2715"
                    font.pixelSize: 13
                    background: Item {}
                    onClicked: page.clearExpiryFilter()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            GridView {
                id: grid
                objectName: "productGrid"
                anchors.fill: parent
                clip: true
                // The model's count: a hidden view does not update its own.
                visible: page.products.count > 0
                model: page.products
                cellWidth: width / 2
                cellHeight: 262
                cacheBuffer: 0
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                bottomMargin: bottomBar.height + 16
                onAtYEndChanged: if (atYEnd && count > 0) page._scrollListener()
                // A new search or reload shows its list from the top.
                Connections {
                    target: page.products
                    function onReplaced() { grid.positionViewAtBeginning() }
                }

                delegate: Item {
                    id: cell
                    required property int index
                    required property var model
                    width: grid.cellWidth
                    height: grid.cellHeight

                    ProductCardHorizontal {
                        anchors.fill: parent
                        anchors.margins: 6
                        name: cell.model.name
                        image: cell.model.image
                        availableText: cell.model.availableText
                        hasGst: cell.model.hasGst
                        priceText: cell.model.priceText
                        gstLabel: cell.model.gstLabel
                        gstText: cell.model.gstText
                        netPriceText: cell.model.netPriceText
                        picked: cell.model.picked
                        pickedText: cell.model.pickedText
                        isSelecting: page.isSelecting
                        onTapped: page._onTapCard(cell.index)
                        onIncreased: page._onIncrease(cell.index)
                        onDecreased: page._onDecrease(cell.index)
                        onQuantityTyped: function(quantity) { page._onQuantityTyped(cell.index, quantity) }
                        onEditRequested: page._onEdit(cell.index)
                        onCopyRequested: page._onCopy(cell.index)
                        onDeleteRequested: page._onDelete(cell.index)
                    }
                    // Picked for the order: a green badge with a white check mark, at the
                    // top right of the picture (the menu holds the card's corner).
                    Rectangle {
                        objectName: "pickedBadge"
                        visible: page.isSelecting && cell.model.isPicked
                        x: 14 + (cell.width - 28) * 2 / 5 - width - 6
                        y: 20
                        width: 28
                        height: 28
                        radius: 14
                        color: Theme.success
                        Image {
                            anchors.centerIn: parent
                            width: 18
                            height: 18
                            source: "qrc:/assets/icon/check.svg"
                            sourceSize: Qt.size(36, 36)
                        }
                    }
                }

                footer: Item {
                    width: grid.width
                    height: page.isLoading || page.products.error !== "" ? 64 : 0
                    Text {
                        objectName: "loadingCell"
                        anchors.centerIn: parent
                        visible: page.isLoading
                        text: "loading"
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        color: Theme.mutedText
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 12
                        visible: !page.isLoading && page.products.error !== ""
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "More products could not be loaded."
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            color: Theme.mutedText
                        }
                        Button {
                            objectName: "retryMoreButton"
                            text: "Retry"
                            onClicked: page._scrollListener()
                        }
                    }
                }
            }

            Column {
                anchors.centerIn: parent
                spacing: 12
                visible: page.products.count === 0

                Text {
                    objectName: "emptyText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !page.products.loading && page.products.error === ""
                    text: "No products found!"
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    color: Theme.mutedText
                }
                ProgressRing {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: page.products.loading
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !page.products.loading && page.products.error !== ""
                    text: "The products could not be loaded."
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    color: Theme.mutedText
                }
                Button {
                    objectName: "retryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !page.products.loading && page.products.error !== ""
                    text: "Retry"
                    onClicked: page.products.retry()
                }
            }
        }
    }

    Row {
        id: bottomBar
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16

        CustomContinueButton {
            objectName: "continueButton"
            visible: page.isSelecting
            implicitWidth: 240
            onClicked: page._onContinue()
        }
        RoundButton {
            objectName: "addButton"
            width: 60
            height: 60
            text: "+"
            font.pixelSize: 32
            font.bold: true
            palette.buttonText: "white"
            background: Rectangle {
                radius: 30
                color: parent.down ? Qt.darker(Theme.success, 1.2) : Theme.success
            }
            onClicked: page._onAdd()
        }
    }

    // ---- the filter dialogs ----

    component DialogTitle: RowLayout {
        property alias text: titleText.text
        signal closeClicked()
        Text {
            id: titleText
            Layout.fillWidth: true
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
            color: Theme.text
        }
        ToolButton {
            objectName: "dialogClose"
            Layout.rightMargin: 4
            text: "\u2715"
            font.pixelSize: 16
            background: Item {}
            onClicked: parent.closeClicked()
        }
    }

    Dialog {
        id: filterDialog
        objectName: "filterDialog"
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: Overlay.overlay
        width: Math.min(360, root.width - 40)
        padding: 16
        background: Rectangle { radius: 14; color: "white" }
        header: DialogTitle {
            text: "Filter"
            anchors.margins: 16
            width: filterDialog.width - 32
            x: 16
            onCloseClicked: filterDialog.close()
        }
        contentItem: Column {
            spacing: 4
            ItemDelegate {
                objectName: "expiryEntry"
                width: parent.width
                text: "Expiry"
                font.family: Theme.fontFamily
                font.pixelSize: 16
                contentItem: RowLayout {
                    Text {
                        Layout.fillWidth: true
                        text: "Expiry"
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        color: Theme.text
                    }
                    Text { text: "\u203A"; font.pixelSize: 24; color: Theme.mutedText }
                }
                onClicked: expiryDialog.open()
            }
            ItemDelegate {
                objectName: "clearExpiryEntry"
                visible: page.filterText !== ""
                width: parent.width
                text: "Show all products"
                font.family: Theme.fontFamily
                font.pixelSize: 16
                onClicked: {
                    page.clearExpiryFilter()
                    filterDialog.close()
                }
            }
        }
    }

    Dialog {
        id: expiryDialog
        objectName: "expiryDialog"
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: Overlay.overlay
        width: Math.min(380, root.width - 40)
        padding: 16
        background: Rectangle { radius: 14; color: "white" }
        onOpened: {
            expiryContent.choose(7)
            customField.text = ""
        }
        header: DialogTitle {
            text: "Select Expiry days"
            width: expiryDialog.width - 32
            x: 16
            onCloseClicked: expiryDialog.close()
        }

        Core.ExpiryFilterContent { id: expiryContent }

        contentItem: Column {
            spacing: 6
            Repeater {
                model: expiryContent.choices
                RadioButton {
                    required property int modelData
                    objectName: "expiryChoice" + modelData
                    text: modelData
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    checked: expiryContent.chosen === modelData
                    onClicked: expiryContent.choose(modelData)
                }
            }
            TextField {
                id: customField
                objectName: "customExpiryField"
                width: parent.width
                placeholderText: "Custom Expiry"
                inputMethodHints: Qt.ImhDigitsOnly
                font.family: Theme.fontFamily
                font.pixelSize: 15
                onTextEdited: expiryContent.customEdited(text)
            }
            Item { width: 1; height: 6 }
            CustomButton {
                objectName: "expirySubmit"
                width: parent.width
                text: "Submit"
                onClicked: {
                    page.getData(expiryContent.days)
                    expiryDialog.close()
                    filterDialog.close()
                }
            }
        }
    }
}
