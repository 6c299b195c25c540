import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.lottieqt
import TavloPOS
import TavloPOS.Core as Core

// Checkout: the totals, "Bill to", the party and the payment rows, the save
// buttons, and the share modal with its size and WhatsApp number dialogs.
Page {
    id: root
    objectName: "checkoutPage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page
    readonly property alias shareModal: shareModal
    readonly property alias sizeDialog: sizeDialog
    readonly property alias numberDialog: numberDialog
    readonly property bool wide: width >= 760

    background: Rectangle { color: Theme.page }

    header: AppBar {
        onBackClicked: Core.GlobalServices.navigator.pop()
        Text {
            objectName: "checkoutTitle"
            anchors.centerIn: parent
            text: "Checkout"
            font.pixelSize: Theme.appBarTitleSize
            font.bold: true
        }
    }

    Core.CheckoutPage {
        id: page
        arguments: root.routeArgument
        onShareModalRequested: shareModal.open()
        onShareModalDone: shareModal.close()
        onSizeDialogRequested: sizeDialog.open()
        onSizeDialogDone: sizeDialog.close()
        onNumberDialogRequested: { numberField.text = ""; numberDialog.open() }
    }

    ProgressRing {
        objectName: "checkoutProgress"
        anchors.centerIn: parent
        width: 48
        height: 48
        color: Theme.accent
        visible: page.submitting
    }

    Flickable {
        id: form
        objectName: "checkoutForm"
        anchors.fill: parent
        anchors.bottomMargin: bottomBar.height
        visible: !page.submitting
        contentWidth: width
        contentHeight: columns.implicitHeight + 32
        clip: true

        GridLayout {
            id: columns
            x: 16
            y: 16
            width: form.width - 32
            columns: root.wide ? 2 : 1
            columnSpacing: 24
            rowSpacing: 16

            // Left: the totals, "Convert to Sale", "Bill to" and the receiver.
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 12

                Rectangle {
                    objectName: "summaryCard"
                    Layout.fillWidth: true
                    implicitHeight: summary.implicitHeight + 28
                    radius: Theme.radius
                    color: Theme.surface
                    border.color: Theme.divider
                    ColumnLayout {
                        id: summary
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 10
                        Repeater {
                            model: [
                                { label: "Sub Total", value: page.totalbasePrice, name: "subTotal" },
                                { label: "Tax GST", value: page.totalgstPrice, name: "taxGst" },
                                { label: "Discount", value: page.totalDiscount, name: "discount" }
                            ]
                            delegate: RowLayout {
                                required property var modelData
                                Layout.fillWidth: true
                                Text { text: modelData.label; font.pixelSize: 16; color: Theme.mutedText }
                                Item { Layout.fillWidth: true }
                                Text {
                                    objectName: modelData.name + "Value"
                                    text: "\u20B9 " + modelData.value
                                    font.pixelSize: 16
                                }
                            }
                        }
                        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }
                        RowLayout {
                            Layout.fillWidth: true
                            Text { text: "Grand Total"; font.pixelSize: 18; font.bold: true }
                            Item { Layout.fillWidth: true }
                            Text {
                                objectName: "grandTotalValue"
                                text: "\u20B9 " + page.totalPrice
                                font.pixelSize: 18
                                font.bold: true
                            }
                        }
                    }
                }

                RowLayout {
                    visible: page.existingEstimate
                    Text { text: "Convert to Sale: "; font.pixelSize: 16 }
                    CustomSwitch {
                        objectName: "convertToSaleSwitch"
                        checked: page.convertToSale
                        enabled: !page.saved
                        onToggled: page.convertToSale = checked
                    }
                }

                RowLayout {
                    Text { text: "Bill to: "; font.pixelSize: 16 }
                    CustomSwitch {
                        objectName: "billToSwitch"
                        checked: page.billTo
                        onToggled: page.billTo = checked
                    }
                }

                ColumnLayout {
                    objectName: "receiverFields"
                    visible: page.billTo
                    Layout.fillWidth: true
                    spacing: 8
                    CustomTextField {
                        partName: "receiverName"
                        Layout.fillWidth: true
                        hintText: "Receiver name"
                        initialValue: page.receiverName
                        onEdited: function(text) { page.receiverName = text }
                    }
                    CustomTextField {
                        partName: "businessName"
                        Layout.fillWidth: true
                        hintText: "Business Name"
                        initialValue: page.businessName
                        onEdited: function(text) { page.businessName = text }
                    }
                    CustomTextField {
                        partName: "businessAddress"
                        Layout.fillWidth: true
                        hintText: "Business Address"
                        initialValue: page.businessAddress
                        onEdited: function(text) { page.businessAddress = text }
                    }
                    CustomTextField {
                        partName: "gstin"
                        Layout.fillWidth: true
                        hintText: "GSTIN"
                        initialValue: page.gstin
                        onEdited: function(text) { page.gstin = text }
                    }
                    CustomTextField {
                        partName: "dlNumber"
                        Layout.fillWidth: true
                        hintText: "DL Number"
                        initialValue: page.dlNumber
                        onEdited: function(text) { page.dlNumber = text }
                    }
                }
            }

            // Right: the party and the payment rows.
            ColumnLayout {
                objectName: "partyColumn"
                visible: page.showPartyColumn
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    CustomTextField {
                        id: partyField
                        partName: "partyField"
                        Layout.fillWidth: true
                        hintText: "Party"
                        prefixIcon: "qrc:/assets/icon/person.svg"
                        initialValue: page.partyText
                        errorText: page.partyError
                        enabled: !page.saved
                        onEdited: function(text) { page.partyEdited(text) }
                    }
                    ToolButton {
                        objectName: "createPartyButton"
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 48
                        implicitHeight: 48
                        enabled: !page.saved
                        onClicked: page.createParty()
                        contentItem: Text {
                            text: "+"
                            color: Theme.accent
                            font.pixelSize: 30
                            font.bold: true
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle { radius: 24; color: Theme.surface; border.color: Theme.divider }
                    }
                }

                Repeater {
                    model: page.showPaymentRows ? page.paymentRowCount : 0
                    delegate: RowLayout {
                        id: paymentRow
                        required property int index
                        objectName: "paymentRow_" + index
                        Layout.fillWidth: true
                        spacing: 8
                        CustomDropDownField {
                            objectName: "paymentMode"
                            Layout.preferredWidth: 180
                            Layout.alignment: Qt.AlignTop
                            items: ["Cash", "Credit", "Bank Transfer", "UPI"]
                            hintText: "Payment Mode"
                            value: page.modeFields[paymentRow.index] || ""
                            errorText: page.modeErrors[paymentRow.index] || ""
                            onPicked: function(value) { page.setMode(paymentRow.index, value) }
                        }
                        CustomTextField {
                            partName: "paymentAmount"
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            hintText: "Amount"
                            inputType: Qt.ImhFormattedNumbersOnly
                            disabled: paymentRow.index === 0 && page.singlePayment
                            initialValue: page.amountFields[paymentRow.index] || ""
                            errorText: page.amountErrors[paymentRow.index] || ""
                            onEdited: function(text) { page.setAmount(paymentRow.index, text) }
                        }
                        ToolButton {
                            objectName: "removePaymentRow"
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 44
                            implicitHeight: 48
                            visible: paymentRow.index > 0 && paymentRow.index === page.paymentRowCount - 1
                            onClicked: page._removePaymentMethodField()
                            contentItem: Text {
                                text: "\u2212"
                                color: Theme.error
                                font.pixelSize: 28
                                font.bold: true
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle { radius: 22; color: "transparent"; border.color: Theme.error; border.width: 2 }
                        }
                    }
                }

                Button {
                    objectName: "addPaymentRow"
                    visible: page.showPaymentRows
                    flat: true
                    onClicked: page._addPaymentMethodField()
                    contentItem: Row {
                        spacing: 8
                        Rectangle {
                            width: 24
                            height: 24
                            radius: 12
                            color: page.canAddPayment ? Theme.success : "#BDBDBD"
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                anchors.centerIn: parent
                                text: "+"
                                color: "white"
                                font.pixelSize: 18
                                font.bold: true
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Payment Mode"
                            font.pixelSize: 16
                            color: page.canAddPayment ? Theme.text : "#9E9E9E"
                        }
                    }
                    background: Item {}
                }
            }
        }
    }

    // The party suggestions under the field.
    Popup {
        id: suggestionsPopup
        objectName: "checkoutPartySuggestions"
        parent: root.contentItem
        x: partyField.mapToItem(root.contentItem, 0, 0).x
        y: partyField.mapToItem(root.contentItem, 0, 0).y + partyField.height + 4
        width: partyField.width
        height: Math.min(page.suggestions.count * 48, 300) + 2
        padding: 1
        visible: partyField.field.activeFocus && page.suggestions.count > 0
        closePolicy: Popup.CloseOnEscape
        background: Rectangle { color: "white"; border.color: Theme.divider; radius: 6 }
        ListView {
            id: suggestionList
            anchors.fill: parent
            clip: true
            model: page.suggestions
            delegate: ItemDelegate {
                id: suggestion
                required property string name
                required property int index
                objectName: "checkoutPartySuggestion_" + index
                width: suggestionList.width
                height: 48
                contentItem: Row {
                    spacing: 12
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        source: "qrc:/assets/icon/person.svg"
                        width: 22
                        height: 22
                        sourceSize.width: 44
                        sourceSize.height: 44
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: suggestion.name
                        font.pixelSize: 16
                    }
                }
                onClicked: page.chooseSuggestion(index)
            }
        }
    }

    // The buttons, right-aligned.
    Rectangle {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 84
        color: Theme.page
        visible: !page.submitting
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            CustomButton {
                objectName: "submitButton"
                visible: page.showSubmit
                text: "Submit"
                onClicked: page.submit()
            }
            CustomButton {
                objectName: "shareButton"
                visible: page.showShare
                buttonType: CustomButton.Outlined
                implicitWidth: 160
                text: "Share"
                onClicked: page.share()
            }
            CustomButton {
                objectName: "saveButton"
                visible: page.showSave
                implicitWidth: 160
                text: "Save"
                loading: page.submitting
                onClicked: page.submit()
            }
        }
    }

    // The share modal: after a save it confirms it; "Print" and "WhatsApp".
    Dialog {
        id: shareModal
        objectName: "shareModal"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, root.width - 32)
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 20
        enter: Transition {
            NumberAnimation { property: "scale"; from: 0.6; to: 1; duration: 200; easing.type: Easing.OutBack }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
        }
        background: Rectangle { radius: 16; color: "white" }
        header: Item {
            implicitHeight: 48
            Text {
                objectName: "shareModalTitle"
                anchors.centerIn: parent
                visible: text !== ""
                text: page.shareTitle
                font.pixelSize: 20
                font.bold: true
            }
            ToolButton {
                objectName: "shareModalClose"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 4
                implicitWidth: 40
                implicitHeight: 40
                onClicked: page.closeShareModal()
                contentItem: Text {
                    text: "\u2715"
                    font.pixelSize: 20
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Item {}
            }
        }
        contentItem: ColumnLayout {
            spacing: 16
            focus: true
            Keys.onEscapePressed: page.closeShareModal()
            Keys.onBackPressed: page.closeShareModal()
            // Made afresh each time the modal opens after a save, so the check mark plays then.
            Loader {
                objectName: "successAnimation"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 150
                Layout.preferredHeight: 150
                visible: page.shareAfterSubmit
                active: shareModal.visible && page.shareAfterSubmit
                sourceComponent: LottieAnimation {
                    width: 150
                    height: 150
                    source: "qrc:/assets/anims/check3.json"
                    autoPlay: true
                    loops: 1
                }
            }
            Text {
                objectName: "shareConfirmation"
                Layout.alignment: Qt.AlignHCenter
                visible: page.shareAfterSubmit
                text: page.shareConfirmation
                font.pixelSize: 20
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 16
                CustomButton {
                    objectName: "printButton"
                    buttonType: CustomButton.Outlined
                    implicitWidth: 170
                    textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: 20, bold: true })
                    text: "Print"
                    loading: page.printing
                    onClicked: page.print()
                }
                CustomButton {
                    objectName: "whatsAppButton"
                    buttonType: CustomButton.Outlined
                    implicitWidth: 170
                    textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: 20, bold: true })
                    text: "WhatsApp"
                    onClicked: page.whatsApp()
                }
            }
        }
    }

    // The bill size, when no size is preferred.
    Dialog {
        id: sizeDialog
        objectName: "sizeDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(320, root.width - 32)
        modal: true
        title: "Select bill size"
        contentItem: Column {
            Repeater {
                model: ["58mm", "80mm", "A4"]
                delegate: ItemDelegate {
                    required property string modelData
                    objectName: "size_" + modelData
                    width: parent.width
                    text: modelData
                    font.pixelSize: 18
                    enabled: !page.printing
                    onClicked: page.chooseSize(modelData)
                }
            }
        }
    }

    // The customer's WhatsApp number.
    Dialog {
        id: numberDialog
        objectName: "numberDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(380, root.width - 32)
        modal: true
        header: Text {
            topPadding: 20
            text: "Enter Whatsapp number\n(10-digit number only)"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 18
            font.bold: true
        }
        onOpened: numberField.forceActiveFocus()
        contentItem: CustomTextField {
            id: numberField
            partName: "whatsAppNumber"
            hintText: "Enter 10-digit number"
            inputType: Qt.ImhDigitsOnly
            maxLength: 14
            errorText: page.numberError
            onSubmitted: function(text) { page.numberSubmitted(text) }
        }
        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "numberYes"
                text: "Yes"
                flat: true
                font: Theme.dialogButtonFont
                onClicked: page.numberConfirmed(numberField.text)
            }
            Button {
                objectName: "numberCancel"
                Layout.rightMargin: 12
                Layout.bottomMargin: 8
                text: "Cancel"
                flat: true
                font: Theme.dialogButtonFont
                onClicked: numberDialog.close()
            }
        }
    }
}
