import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The expense form: a new entry, or the one whose id the route names.
Page {
    id: root
    objectName: "createExpensePage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: "Create Expense"
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    Core.CreateExpensePage {
        id: page
        expenseId: root.routeArgument === undefined ? null : root.routeArgument
    }

    ProgressRing {
        objectName: "expenseFormSpinner"
        anchors.centerIn: parent
        visible: page.loading
        color: Theme.accent
    }

    Column {
        objectName: "expenseFormLoadFailed"
        anchors.centerIn: parent
        spacing: 16
        visible: page.loadError !== ""

        Text {
            objectName: "expenseFormError"
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.loadError
            font.family: Theme.fontFamily
            font.pixelSize: 16
            color: Theme.text
        }
        CustomButton {
            objectName: "expenseFormRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            buttonType: CustomButton.Outlined
            implicitWidth: 160
            implicitHeight: 48
            textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: 18, bold: true })
            text: "Retry"
            onClicked: page.retryLoad()
        }
    }

    Flickable {
        anchors.fill: parent
        visible: !page.loading && page.loadError === ""
        contentHeight: form.implicitHeight + 48
        clip: true

        Column {
            id: form
            objectName: "expenseForm"
            width: Math.min(400, parent.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 16

            CustomTextField {
                objectName: "headerField"
                width: form.width
                label: "Header"
                initialValue: page.header
                onEdited: function(text) { page.header = text }
            }
            CustomTextField {
                objectName: "amountField"
                width: form.width
                label: "Amount"
                inputType: Qt.ImhDialableCharactersOnly
                maxLength: page.amountMaxLength
                initialValue: page.amount
                errorText: page.amountError
                onEdited: function(text) { page.amount = text }
            }
            CustomTextField {
                objectName: "descriptionField"
                width: form.width
                label: "Description"
                hintText: "Optional"
                initialValue: page.description
                onEdited: function(text) { page.description = text }
            }
            Column {
                width: form.width
                spacing: 6
                Text {
                    text: "Mode of Payment"
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.text
                }
                CustomDropDownField {
                    objectName: "modeOfPaymentField"
                    width: form.width
                    items: page.paymentModes
                    hintText: "Mode of Payment"
                    value: page.modeOfPayment
                    onPicked: function(value) { page.modeOfPayment = value }
                }
            }
            Item { width: 1; height: 8 }
            CustomButton {
                objectName: "saveExpense"
                width: form.width
                text: "Save"
                loading: page.busy
                onClicked: page._onTapSave()
            }
        }
    }
}
