import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TavloPOS
import TavloPOS.Core as Core

// The body of an order entry screen: a two-column grid of cart cards bound to
// the page object's draft ("No products added yet" while it is empty), a row
// of three buttons, and the discount dialog opened by a long press on a card.
Item {
    id: content

    /** The screen's page object (an OrderEntryPage). */
    required property var page
    property string addText: "Add manually"
    property string thirdText: "Scan barcode"
    /** The middle button is the green continue button (the purchase screen). */
    property bool greenContinue: false
    signal thirdClicked()

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: buttons.top
        anchors.margins: 8

        GridView {
            id: grid
            objectName: "lineGrid"
            anchors.fill: parent
            clip: true
            visible: content.page.draft.count > 0
            model: content.page.draft
            cellWidth: width / 2
            cellHeight: 200
            boundsBehavior: Flickable.StopAtBounds

            delegate: Item {
                id: cell
                required property int index
                required property var model
                width: grid.cellWidth
                height: grid.cellHeight

                ProductCardPurchase {
                    id: card
                    anchors.fill: parent
                    anchors.margins: 4
                    name: cell.model.name
                    image: cell.model.image
                    kind: content.page.cardKind
                    quantityText: cell.model.quantityText
                    amountText: cell.model.amountText
                    gstRateText: cell.model.gstRateText
                    taxText: cell.model.taxText
                    discountText: content.page.hasDiscounts ? cell.model.discount : ""
                    itemTotalText: cell.model.itemTotalText
                    onAdd: content.page._onAdd(cell.index)
                    onRemove: content.page._onDelete(cell.index)
                    onQuantityChanged: function(quantity) {
                        content.page.setQuantityToBeSold(cell.index, quantity)
                    }
                }
                TapHandler {
                    objectName: "lineLongPress"
                    enabled: content.page.hasDiscounts
                    onLongPressed: content.page.showaddDiscountDialouge(cell.index)
                }
            }
        }

        Text {
            objectName: "noProductsText"
            anchors.centerIn: parent
            visible: content.page.draft.count === 0
            text: "No products added yet"
            font.family: Theme.fontFamily
            font.pixelSize: 18
            color: Theme.mutedText
        }
    }

    RowLayout {
        id: buttons
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 10
        readonly property font labelFont: Qt.font({ family: Theme.fontFamily, pixelSize: 17, bold: true })

        CustomButton {
            objectName: "addManuallyButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.preferredHeight: 60
            implicitWidth: 100
            text: content.addText
            textStyle: buttons.labelFont
            onClicked: content.page._onAddManually()
        }
        CustomContinueButton {
            objectName: content.greenContinue ? "continueButton" : "unusedContinueButton"
            visible: content.greenContinue
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.preferredHeight: 60
            implicitWidth: 100
            onClicked: content.page._onContinue()
        }
        CustomButton {
            objectName: content.greenContinue ? "unusedContinueButton" : "continueButton"
            visible: !content.greenContinue
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.preferredHeight: 60
            implicitWidth: 100
            text: "Continue"
            textStyle: buttons.labelFont
            loading: content.page.busy
            onClicked: content.page._onContinue()
        }
        CustomButton {
            objectName: "thirdButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.preferredHeight: 60
            implicitWidth: 100
            buttonType: CustomButton.Outlined
            text: content.thirdText
            textStyle: buttons.labelFont
            onClicked: content.thirdClicked()
        }
    }

    Dialog {
        id: discountDialog
        objectName: "discountDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, content.width - 32)
        modal: true
        padding: 20
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        onClosed: content.page.closeDiscountDialog()
        onAboutToShow: {
            taxableField.text = ""
            totalField.text = ""
        }
        background: Rectangle { radius: 14; color: "white" }
        // The page object opens it once the product came back; a tap outside closes it.
        Connections {
            target: content.page
            function onDiscountDialogChanged() {
                if (content.page.discountDialogOpen)
                    discountDialog.open()
                else
                    discountDialog.close()
            }
        }

        contentItem: Column {
            spacing: 12
            Text {
                objectName: "discountTitle"
                visible: content.page.discountTitle !== ""
                text: content.page.discountTitle
                font.family: Theme.fontFamily
                font.pixelSize: 25
                font.bold: true
                color: Theme.text
            }
            TextField {
                id: taxableField
                objectName: "taxableField"
                width: parent.width
                placeholderText: content.page.taxableHint
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Text {
                visible: content.page.showTotalField
                anchors.horizontalCenter: parent.horizontalCenter
                text: "or"
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.mutedText
            }
            TextField {
                id: totalField
                objectName: "totalField"
                visible: content.page.showTotalField
                width: parent.width
                placeholderText: content.page.totalHint
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Text {
                objectName: "bothFieldsError"
                visible: content.page.showTotalField && text !== ""
                text: content.page.totalFieldError(taxableField.text, totalField.text)
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.error
            }
            CustomButton {
                objectName: "discountSubmit"
                width: parent.width
                text: "Submit"
                textStyle: Theme.dialogButtonFont
                onClicked: {
                    if (content.page.submitDiscount(taxableField.text,
                                                   content.page.showTotalField ? totalField.text : ""))
                        discountDialog.close()
                }
            }
        }
    }
}
