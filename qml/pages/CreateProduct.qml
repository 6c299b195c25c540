import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TavloPOS
import TavloPOS.Core as Core

// The product editor (new, edit, copy): prices with the GST computation,
// stock, expiry, barcode and sub-products. "Save" waits for the backend and
// closes the editor when the product is stored.
Page {
    id: root
    objectName: "createProductPage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: "Create Product"
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    Core.CreateProduct {
        id: page
        routeArgument: root.routeArgument
        onRowAdded: scrollToEnd.restart()
    }

    NumberAnimation {
        id: scrollToEnd
        target: flick
        property: "contentY"
        to: Math.max(0, flick.contentHeight - flick.height)
        duration: 200
        easing.type: Easing.InOutQuad
    }

    Flickable {
        id: flick
        objectName: "createProductForm"
        anchors.fill: parent
        contentHeight: form.implicitHeight + 48
        clip: true
        enabled: !page.loading
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: form
            width: Math.min(640, flick.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 16
            spacing: 14

            component Label: Text {
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
                color: Theme.text
            }

            Label { text: "Add Image" }
            Rectangle {
                objectName: "imageBox"
                width: form.width
                height: 160
                radius: 12
                color: Theme.surface
                clip: true
                Image {
                    anchors.fill: parent
                    anchors.margins: 1
                    source: page.imageUrl
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    cache: true
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: page._onTapImage()
                }
            }

            CustomTextField {
                objectName: "nameField"
                width: form.width
                label: "Name"
                hintText: "Name"
                initialValue: page.name
                onEdited: function(text) { page.name = text }
            }
            CustomTextField {
                objectName: "batchField"
                width: form.width
                label: "Batch number"
                hintText: "Batch number"
                initialValue: page.batchNumber
                onEdited: function(text) { page.batchNumber = text }
            }
            Row {
                width: form.width
                spacing: 12
                CustomTextField {
                    objectName: "sellingPriceField"
                    width: (form.width - 12) / 2
                    label: "Selling Price"
                    hintText: "Selling Price"
                    initialValue: page.sellingPrice
                    readOnly: page.gstEnabled && page.gstMode === 2
                    errorText: page.sellingPriceError
                    onEdited: function(text) { page.sellingPrice = text }
                }
                CustomTextField {
                    objectName: "purchasePriceField"
                    width: (form.width - 12) / 2
                    label: "Purchase Price"
                    hintText: "Purchase Price"
                    initialValue: page.purchasePrice
                    errorText: page.purchasePriceError
                    onEdited: function(text) { page.purchasePrice = text }
                }
            }

            RowLayout {
                width: form.width
                Label {
                    Layout.fillWidth: true
                    text: "GST Details"
                    opacity: page.gstEnabled ? 1 : 0.45
                }
                CustomSwitch {
                    objectName: "gstSwitch"
                    checked: page.gstEnabled
                    onToggled: page.gstEnabled = checked
                }
            }

            Column {
                objectName: "gstSection"
                visible: page.gstEnabled
                width: form.width
                spacing: 14

                Row {
                    spacing: 24
                    RadioButton {
                        objectName: "includedRadio"
                        text: "Included"
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        checked: page.gstMode === 1
                        onClicked: page.gstMode = 1
                    }
                    RadioButton {
                        objectName: "excludedRadio"
                        text: "Excluded"
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        checked: page.gstMode === 2
                        onClicked: page.gstMode = 2
                    }
                }
                CustomTextField {
                    objectName: "gstRateField"
                    width: form.width
                    label: "GST Rate (%)"
                    hintText: "GST Rate (%)"
                    initialValue: page.gstRate
                    errorText: page.gstRateError
                    onEdited: function(text) { page.gstRate = text }
                }
                Row {
                    width: form.width
                    spacing: 12
                    CustomTextField {
                        objectName: "baseSellingPriceField"
                        width: (form.width - 12) / 2
                        label: "Base Selling Price"
                        hintText: "Base Selling Price"
                        initialValue: page.baseSellingPrice
                        readOnly: page.gstMode === 1
                        errorText: page.baseSellingPriceError
                        onEdited: function(text) { page.baseSellingPrice = text }
                    }
                    CustomTextField {
                        objectName: "basePurchasePriceField"
                        width: (form.width - 12) / 2
                        label: "Base Purchase Price"
                        initialValue: page.basePurchasePrice
                        readOnly: true
                    }
                }
            }

            Item {
                width: form.width
                height: expiryPicker.implicitHeight
                CustomDatePicker {
                    id: expiryPicker
                    objectName: "expiryField"
                    width: form.width - (clearExpiry.visible ? clearExpiry.width + 8 : 0)
                    label: "Expiry Date"
                    hintText: "Select expiry date"
                    value: page.expiryText !== "" ? page.expiryDate : undefined
                    firstDate: page.firstExpiryDate
                    lastDate: page.lastExpiryDate
                    onPicked: function(date) { page.expiryDate = date }
                }
                ToolButton {
                    id: clearExpiry
                    objectName: "clearExpiryButton"
                    visible: page.expiryText !== ""
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    text: "\u2715"
                    onClicked: {
                        expiryPicker._chosen = undefined
                        page.clearExpiryDate()
                    }
                }
            }

            CustomTextField {
                objectName: "hsnField"
                width: form.width
                label: "HSN"
                hintText: "HSN"
                initialValue: page.hsn
                onEdited: function(text) { page.hsn = text }
            }
            CustomTextField {
                objectName: "mrpField"
                width: form.width
                label: "MRP"
                hintText: "MRP"
                initialValue: page.mrp
                errorText: page.mrpError
                onEdited: function(text) { page.mrp = text }
            }
            CustomTextField {
                objectName: "quantityField"
                width: form.width
                label: "Quantity"
                hintText: "Quantity"
                initialValue: page.quantity
                errorText: page.quantityError
                onEdited: function(text) { page.quantity = text }
            }
            CustomTextField {
                objectName: "unitField"
                width: form.width
                label: "Unit"
                hintText: "Unit"
                initialValue: page.unit
                onEdited: function(text) { page.unit = text }
            }
            RowLayout {
                width: form.width
                spacing: 8
                CustomTextField {
                    objectName: "barcodeField"
                    Layout.fillWidth: true
                    label: "Barcode"
                    hintText: "Barcode"
                    initialValue: page.barCode
                    onEdited: function(text) { page.barCode = text }
                }
                ToolButton {
                    objectName: "scanButton"
                    visible: page.canScan
                    Layout.alignment: Qt.AlignBottom
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    icon.source: "qrc:/assets/icon/scan.svg"
                    icon.width: 28
                    icon.height: 28
                    icon.color: "transparent"
                    display: AbstractButton.IconOnly
                    text: "Scan barcode"
                    Accessible.name: text
                    onClicked: page.scanBarcode()
                }
            }

            Repeater {
                objectName: "subProductRows"
                model: page.subProducts
                delegate: Column {
                    id: subRow
                    required property int index
                    required property string name
                    required property string quantity
                    required property string error
                    required property int number
                    width: form.width
                    spacing: 8

                    RowLayout {
                        width: parent.width
                        Label {
                            Layout.fillWidth: true
                            text: "Sub Product " + subRow.number
                        }
                        Button {
                            objectName: "removeSubProduct"
                            text: "\u2715"
                            palette.buttonText: "white"
                            background: Rectangle { radius: 8; color: Theme.error }
                            onClicked: page.removeSubProductRow(subRow.index)
                        }
                    }
                    CustomTextField {
                        id: subName
                        objectName: "subProductName"
                        width: parent.width
                        label: "Name"
                        hintText: "Name"
                        initialValue: subRow.name
                        onEdited: function(text) { page.subProductNameEdited(subRow.index, text) }
                    }
                    // Suggestions for the name being typed.
                    Rectangle {
                        objectName: "suggestionList"
                        visible: page.suggestionRow === subRow.index && page.suggestions.length > 0
                        width: parent.width
                        height: visible ? suggestionColumn.implicitHeight + 8 : 0
                        radius: 8
                        color: "white"
                        border.color: Theme.divider
                        Column {
                            id: suggestionColumn
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 4
                            Repeater {
                                model: page.suggestionRow === subRow.index ? page.suggestions : []
                                ItemDelegate {
                                    required property int index
                                    required property string modelData
                                    objectName: "suggestion"
                                    width: suggestionColumn.width
                                    text: "\uD83D\uDED2  " + modelData
                                    font.family: Theme.fontFamily
                                    onClicked: {
                                        page.chooseSuggestion(index)
                                        subName.field.focus = false
                                        Qt.inputMethod.hide()
                                    }
                                }
                            }
                        }
                    }
                    CustomTextField {
                        objectName: "subProductQuantity"
                        width: parent.width
                        label: "Quantity"
                        hintText: "Quantity"
                        initialValue: subRow.quantity
                        onEdited: function(text) { page.subProductQuantityEdited(subRow.index, text) }
                    }
                    Text {
                        objectName: "subProductError"
                        visible: subRow.error !== ""
                        text: subRow.error
                        color: Theme.error
                        font.pixelSize: 12
                    }
                }
            }

            Button {
                objectName: "addSubProductButton"
                text: "+  Sub Products"
                font.family: Theme.fontFamily
                font.pixelSize: 15
                onClicked: page.addSubProductRow()
            }

            CustomButton {
                objectName: "saveButton"
                width: form.width
                text: "Save"
                loading: page.busy
                onClicked: page._onTapSave()
            }
        }
    }

    ProgressRing {
        anchors.centerIn: parent
        visible: page.loading
    }
}
