import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// One cart line of an entry screen: picture over a stepper, and the line's
// amounts. Bind it to a line of the draft order:
//
//     ListView {
//         model: draft
//         delegate: ProductCardPurchase {
//             width: ListView.view.width
//             name: model.name; image: model.image; kind: "sale"
//             quantityText: model.quantityText; amountText: model.amountText
//             gstRateText: model.gstRateText; taxText: model.taxText
//             discountText: model.discount; itemTotalText: model.itemTotalText
//             onAdd: page._onAdd(index); onRemove: page._onDelete(index)
//             onQuantityChanged: function(quantity) { page._onQuantityChanged(index, quantity) }
//         }
//     }
//
// or to plain properties. The quantity field always shows `quantityText`,
// the billed quantity: a typed quantity is handed on with quantityChanged, and
// the field shows the line again when editing ends (also after a refusal).
Rectangle {
    id: card

    property string name
    property string image
    /** "sale", "estimate" or "purchase". */
    property string kind: "sale"
    property string quantityText: "0.0"
    property string amountText
    /** The GST rate as shown in "Tax GST @{rate}%" ("0" without GST details). */
    property string gstRateText: "0"
    property string taxText
    /** The line's discount text; empty on the purchase screen. */
    property string discountText
    property string itemTotalText

    signal add()
    signal remove()
    signal quantityChanged(real quantity)

    objectName: "productCardPurchase"
    implicitWidth: 400
    implicitHeight: 200
    radius: 12
    color: "white"
    border.color: Theme.divider
    border.width: 1

    readonly property bool hasImage: image !== "" && image !== "null"

    Column {
        id: left
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 10
        width: Math.min(170, card.width * 0.38)
        spacing: 8

        Item {
            width: parent.width
            height: 120
            clip: true
            Rectangle { anchors.fill: parent; radius: 8; color: Theme.surface }
            Image {
                objectName: "lineImage"
                anchors.fill: parent
                source: card.hasImage ? card.image : "qrc:/assets/images/image_placeholder.png"
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: true
                sourceSize.width: 240
                sourceSize.height: 240
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4
            component StepButton: RoundButton {
                implicitWidth: 32
                implicitHeight: 32
                font.pixelSize: 18
                font.bold: true
                palette.button: Theme.surface
            }
            StepButton {
                objectName: "lineIncrease"
                text: "+"
                onClicked: card.add()
            }
            TextField {
                id: quantityField
                objectName: "lineQuantity"
                width: 70
                height: 32
                horizontalAlignment: TextInput.AlignHCenter
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                font.family: Theme.fontFamily
                font.pixelSize: 14
                text: card.quantityText
                property bool edited: false
                background: Rectangle {
                    radius: 6
                    border.width: quantityField.activeFocus ? 2 : 1
                    border.color: quantityField.activeFocus ? Theme.accent : "#9CA3AF"
                }
                function finish() {
                    if (text.trim() !== "" && Core.QuantityField.isQuantity(text))
                        card.quantityChanged(Core.QuantityField.quantity(text))
                    edited = false
                    text = Qt.binding(function() { return card.quantityText })
                }
                onTextEdited: {
                    edited = true
                    Core.QuantityField.edited(text)
                }
                onAccepted: {
                    finish()
                    focus = false
                }
                onActiveFocusChanged: if (!activeFocus && edited) finish()
            }
            StepButton {
                objectName: "lineDecrease"
                text: "\u2212"
                onClicked: card.remove()
            }
        }
    }

    Column {
        id: right
        anchors.left: left.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 14
        anchors.rightMargin: 12
        anchors.topMargin: 12
        spacing: 7

        // A long name scrolls sideways.
        Flickable {
            width: parent.width
            height: nameText.implicitHeight
            contentWidth: nameText.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Text {
                id: nameText
                objectName: "lineName"
                text: card.name
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
                color: Theme.text
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }

        component AmountRow: Item {
            property alias label: labelText.text
            property alias value: valueText.text
            property alias valueObjectName: valueText.objectName
            property bool bold: false
            width: parent ? parent.width : 0
            height: Math.max(labelText.implicitHeight, valueText.implicitHeight)
            Text {
                id: labelText
                anchors.left: parent.left
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.bold: parent.bold
                color: parent.bold ? Theme.text : Theme.mutedText
            }
            Text {
                id: valueText
                anchors.right: parent.right
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.bold: parent.bold
                color: Theme.text
            }
        }

        AmountRow { label: "Amount"; value: "\u20B9 " + card.amountText; valueObjectName: "lineAmount" }
        AmountRow {
            label: "Tax GST @" + card.gstRateText + "%"
            value: "\u20B9 " + card.taxText
            valueObjectName: "lineTax"
        }
        AmountRow {
            label: "Discount @0%"
            value: "\u20B9 " + card.discountText
            valueObjectName: "lineDiscount"
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        AmountRow {
            bold: true
            label: "Item Total"
            value: "\u20B9 " + card.itemTotalText
            valueObjectName: "lineItemTotal"
        }
    }
}
