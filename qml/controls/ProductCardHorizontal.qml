import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// One cell of the product list: picture, name, stock, prices, and while the
// product is picked a stepper with the picked quantity. It shows what it is
// given and forwards the gestures; the screen decides. The "⋮" menu offers
// "Edit", "Copy" and "Delete". The picture loads asynchronously and is cached.
Rectangle {
    id: card

    property string name
    property string image
    property string availableText
    property bool hasGst: false
    property string priceText
    property string gstLabel
    property string gstText
    property string netPriceText
    /** The picked quantity (0: not picked) and its text. */
    property real picked: 0
    property string pickedText: "0.0"
    property bool isSelecting: false

    signal tapped()
    signal increased()
    signal decreased()
    signal quantityTyped(real quantity)
    signal editRequested()
    signal copyRequested()
    signal deleteRequested()

    objectName: "productCardHorizontal"
    implicitWidth: 400
    implicitHeight: 250
    radius: 12
    color: "white"
    border.color: Theme.divider
    border.width: 1

    // A soft shadow under the card.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.leftMargin: 1
        anchors.rightMargin: -1
        anchors.bottomMargin: -3
        radius: card.radius
        color: "#1A000000"
    }

    MouseArea {
        objectName: "cardTapArea"
        anchors.fill: parent
        onClicked: card.tapped()
    }

    Item {
        id: pictureBox
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 8
        width: (card.width - 16) * 2 / 5
        clip: true

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Theme.surface
        }
        Image {
            id: picture
            objectName: "cardImage"
            anchors.fill: parent
            source: card.image
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: true
            sourceSize.width: 320
            sourceSize.height: 320
        }
        Image {
            anchors.fill: parent
            visible: picture.status === Image.Error
            source: "qrc:/assets/images/image_placeholder.png"
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
    }

    Column {
        id: details
        anchors.left: pictureBox.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        anchors.topMargin: 10
        spacing: 6

        Text {
            objectName: "cardName"
            width: parent.width - menuButton.width
            text: card.name
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.bold: true
            color: Theme.text
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }

        component InfoRow: Item {
            property alias label: labelText.text
            property alias value: valueText.text
            property alias valueObjectName: valueText.objectName
            width: parent ? parent.width : 0
            height: Math.max(labelText.implicitHeight, valueText.implicitHeight)
            Text {
                id: labelText
                anchors.left: parent.left
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.mutedText
            }
            Text {
                id: valueText
                anchors.right: parent.right
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.text
            }
        }

        InfoRow { label: "Available"; value: card.availableText; valueObjectName: "cardAvailable" }
        InfoRow { visible: card.hasGst; label: "Price"; value: card.priceText; valueObjectName: "cardPrice" }
        InfoRow { visible: card.hasGst; label: card.gstLabel; value: card.gstText; valueObjectName: "cardGst" }
        InfoRow {
            label: "Net Price"
            value: card.netPriceText
            valueObjectName: "cardNetPrice"
        }
    }

    Row {
        id: stepper
        objectName: "cardStepper"
        visible: card.isSelecting && card.picked > 0
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: details.horizontalCenter
        spacing: 6

        component StepButton: RoundButton {
            implicitWidth: 36
            implicitHeight: 36
            font.pixelSize: 20
            font.bold: true
            palette.button: Theme.surface
        }

        StepButton {
            objectName: "cardIncrease"
            text: "+"
            onClicked: card.increased()
        }
        TextField {
            id: quantityField
            objectName: "cardQuantity"
            width: 80
            height: 36
            horizontalAlignment: TextInput.AlignHCenter
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            font.family: Theme.fontFamily
            font.pixelSize: 14
            text: card.pickedText
            property bool edited: false
            background: Rectangle {
                radius: 6
                border.width: quantityField.activeFocus ? 2 : 1
                border.color: quantityField.activeFocus ? Theme.accent : "#9CA3AF"
            }
            function finish() {
                if (text.trim() !== "" && Core.QuantityField.isQuantity(text))
                    card.quantityTyped(Core.QuantityField.quantity(text))
                edited = false
                // The field shows the quantity actually picked again.
                text = Qt.binding(function() { return card.pickedText })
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
            objectName: "cardDecrease"
            text: "\u2212"
            onClicked: card.decreased()
        }
    }

    ToolButton {
        id: menuButton
        objectName: "cardMenuButton"
        anchors.top: parent.top
        anchors.right: parent.right
        width: 36
        height: 36
        contentItem: Text {
            text: "\u22EE"
            font.pixelSize: 22
            font.bold: true
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Item {}
        onClicked: menu.open()

        Menu {
            id: menu
            objectName: "cardMenu"
            y: menuButton.height
            font.family: Theme.fontFamily
            font.pixelSize: 15
            MenuItem { objectName: "cardMenuEdit"; text: "Edit"; onTriggered: card.editRequested() }
            MenuItem { objectName: "cardMenuCopy"; text: "Copy"; onTriggered: card.copyRequested() }
            MenuItem {
                id: deleteItem
                objectName: "cardMenuDelete"
                text: "Delete"
                contentItem: Text {
                    text: deleteItem.text
                    color: Theme.error
                    font: deleteItem.font
                    verticalAlignment: Text.AlignVCenter
                }
                onTriggered: card.deleteRequested()
            }
        }
    }
}
