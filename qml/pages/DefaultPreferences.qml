import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TavloPOS
import TavloPOS.Core as Core

// "Preferences": five rows, the receipt printer, the UPI id and the weighing-scale labels on one card,
// each stored the moment it changes, and a "PIN lock" row that opens the PIN settings.
Page {
    id: root
    objectName: "defaultPreferences"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: prefs

    background: Rectangle { color: Theme.surface }
    header: AppBar {
        title: "Preferences"
        background: Theme.surface
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    Core.DefaultPreferences { id: prefs }

    component Row2: RowLayout {
        id: row
        property string title
        property string explanation
        default property alias control: holder.data
        width: parent ? parent.width : 0
        spacing: 16
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: row.title
                font.pixelSize: 16
                font.bold: true
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: row.explanation
                color: Theme.mutedText
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        Item {
            id: holder
            Layout.preferredWidth: childrenRect.width
            Layout.preferredHeight: childrenRect.height
        }
    }

    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Theme.divider
    }

    Flickable {
        anchors.fill: parent
        contentHeight: card.height + 32
        Rectangle {
            id: card
            x: 16
            y: 16
            width: parent.width - 32
            height: column.implicitHeight + 16
            radius: 12
            color: "white"
            border.color: Theme.divider
            Column {
                id: column
                x: 16
                y: 8
                width: parent.width - 32
                Row2 {
                    title: "Share invoice before sale"
                    explanation: "You can share invoice before saving order at checkout"
                    CustomSwitch {
                        objectName: "shareSwitch"
                        checked: prefs.shareButton
                        onToggled: prefs.shareButton = checked
                    }
                }
                Divider {}
                Row2 {
                    title: "Barcode button"
                    explanation: "You will get a barcode button which will open your camera and you can scan product barcode to fetch them"
                    CustomSwitch {
                        objectName: "barcodeSwitch"
                        checked: prefs.barcodeButton
                        onToggled: prefs.barcodeButton = checked
                    }
                }
                Divider {}
                Row2 {
                    title: "Skip pending orders"
                    explanation: "You will be redirected to checkout after swiping in Sale page"
                    CustomSwitch {
                        objectName: "pendingSwitch"
                        checked: prefs.pendingOrders
                        onToggled: prefs.pendingOrders = checked
                    }
                }
                Divider {}
                Row2 {
                    title: "Default bill size"
                    explanation: "Select which type of bill you want to print in checkout"
                    CustomDropDownField {
                        objectName: "billSizeField"
                        width: 140
                        items: prefs.billSizes
                        hintText: "select"
                        value: prefs.defaultBill
                        onPicked: value => prefs.defaultBill = value
                    }
                }
                Divider {}
                Row2 {
                    title: "Default kot bill size"
                    explanation: "Select which type of bill you want to print in kot"
                    CustomDropDownField {
                        objectName: "kotSizeField"
                        width: 140
                        items: prefs.kotSizes
                        hintText: "select"
                        value: prefs.kotSize
                        onPicked: value => prefs.kotSize = value
                    }
                }
                Divider {}
                Row2 {
                    title: "Receipt printer"
                    explanation: "Where receipts and kitchen tickets go: the PDF viewer, or straight to a roll printer"
                    CustomDropDownField {
                        objectName: "printerKindField"
                        width: 200
                        items: prefs.printerKinds
                        value: prefs.printerKind
                        onPicked: value => prefs.printerKind = value
                    }
                }
                Row2 {
                    visible: prefs.printerConnection === "network"
                    title: "Printer address"
                    explanation: "The printer's IP address on your network; raw printing uses port 9100 unless you add another (192.168.1.50:9100)"
                    CustomTextField {
                        objectName: "printerAddressField"
                        width: 220
                        hintText: "192.168.1.50"
                        inputType: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                        initialValue: prefs.printerAddress
                        errorText: prefs.printerAddress !== "" ? prefs.printerError : ""
                        onEdited: text => prefs.printerAddress = text
                    }
                }
                Row2 {
                    visible: prefs.printerConnection === "usb"
                    title: "Device file"
                    explanation: "The printer's device file when it is plugged in by USB"
                    CustomTextField {
                        objectName: "printerDeviceField"
                        width: 220
                        hintText: "/dev/usb/lp0"
                        inputType: Qt.ImhNoAutoUppercase
                        initialValue: prefs.printerDevice
                        errorText: prefs.printerDevice !== "" ? prefs.printerError : ""
                        onEdited: text => prefs.printerDevice = text
                    }
                }
                Row2 {
                    visible: prefs.printerConnection === "queue"
                    title: "Print queue"
                    explanation: "The name of a raw queue of the system's print service for the receipt printer"
                    CustomTextField {
                        objectName: "printerQueueField"
                        width: 220
                        hintText: "receipt"
                        inputType: Qt.ImhNoAutoUppercase
                        initialValue: prefs.printerQueue
                        errorText: prefs.printerQueue !== "" ? prefs.printerError : ""
                        onEdited: text => prefs.printerQueue = text
                    }
                }
                Row2 {
                    visible: prefs.printerConnection !== ""
                    title: "Paper width"
                    explanation: "The width of the printer's paper roll"
                    CustomDropDownField {
                        objectName: "paperWidthField"
                        width: 200
                        items: prefs.paperWidths
                        value: prefs.paperWidth
                        onPicked: value => prefs.paperWidth = value
                    }
                }
                Row2 {
                    title: "Print test page"
                    explanation: "A short page with ₹ and Hindi, Tamil and Bengali text, to check the printer and its paper"
                    CustomButton {
                        objectName: "printTestPageButton"
                        width: 200
                        text: "Print test page"
                        buttonType: CustomButton.Outlined
                        textStyle: Theme.dialogButtonFont
                        loading: prefs.printingTestPage
                        onClicked: prefs.printTestPage()
                    }
                }
                Divider {}
                Row2 {
                    title: "UPI id"
                    explanation: "Your shop's UPI id: bills with an amount due carry a QR code that any UPI app can pay"
                    CustomTextField {
                        objectName: "upiIdField"
                        width: 220
                        hintText: "shopname@okhdfcbank"
                        inputType: Qt.ImhNoAutoUppercase | Qt.ImhEmailCharactersOnly
                        initialValue: prefs.upiId
                        errorText: prefs.upiIdError
                        onEdited: text => prefs.upiId = text
                    }
                }
                Divider {}
                Row2 {
                    title: "Weighing scale labels"
                    explanation: "Read the barcode labels your weighing scale prints: the item and its weight (or price) come from the label"
                    CustomSwitch {
                        objectName: "scaleLabelSwitch"
                        checked: prefs.scaleLabels
                        onToggled: prefs.scaleLabels = checked
                    }
                }
                Row2 {
                    visible: prefs.scaleLabels
                    title: "Label prefix"
                    explanation: "The first two digits of your scale's labels"
                    CustomDropDownField {
                        objectName: "scaleLabelPrefixBox"
                        width: 140
                        items: prefs.scaleLabelPrefixes
                        value: prefs.scaleLabelPrefix
                        onPicked: value => prefs.scaleLabelPrefix = value
                    }
                }
                Row2 {
                    visible: prefs.scaleLabels
                    title: "Item code digits"
                    explanation: "How many digits after the prefix are the item code (the product's barcode)"
                    CustomDropDownField {
                        objectName: "scaleLabelDigitsBox"
                        width: 140
                        items: prefs.scaleLabelItemDigitChoices.map(String)
                        value: String(prefs.scaleLabelItemDigits)
                        onPicked: value => prefs.scaleLabelItemDigits = parseInt(value)
                    }
                }
                Row2 {
                    visible: prefs.scaleLabels
                    title: "Label carries"
                    explanation: prefs.scaleLabelExample
                    CustomDropDownField {
                        objectName: "scaleLabelValueBox"
                        width: 140
                        items: ["Weight", "Price"]
                        value: prefs.scaleLabelPrice ? "Price" : "Weight"
                        onPicked: value => prefs.scaleLabelPrice = value === "Price"
                    }
                }
                Divider {}
                Row2 {
                    title: "PIN lock"
                    explanation: prefs.pinLockText
                    CustomButton {
                        objectName: "pinLockButton"
                        width: 140
                        text: prefs.pinLockAction
                        buttonType: CustomButton.Outlined
                        textStyle: Theme.dialogButtonFont
                        loading: prefs.busy
                        onClicked: prefs.openPinLock()
                    }
                }
            }
        }
    }
}
