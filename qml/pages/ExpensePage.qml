import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The shop's expenses, newest first, two cards to a row; "+" adds one.
Page {
    id: root
    objectName: "expensePage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page
    readonly property alias grid: grid

    background: Rectangle { color: Theme.surface }
    header: AppBar {
        title: "Expense"
        centerTitle: true
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    Core.ExpensePage {
        id: page
    }

    ProgressRing {
        objectName: "expenseSpinner"
        anchors.centerIn: parent
        visible: page.status === Core.ExpensePage.Loading
        color: Theme.accent
    }

    Column {
        objectName: "expenseLoadFailed"
        anchors.centerIn: parent
        spacing: 16
        visible: page.status === Core.ExpensePage.Failed

        Text {
            objectName: "expenseErrorText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.errorMessage
            font.family: Theme.fontFamily
            font.pixelSize: 16
            color: Theme.text
        }
        CustomButton {
            objectName: "expenseRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            buttonType: CustomButton.Outlined
            implicitWidth: 160
            implicitHeight: 48
            textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: 18, bold: true })
            text: "Retry"
            onClicked: page.retry()
        }
    }

    Text {
        objectName: "expenseEmpty"
        anchors.centerIn: parent
        visible: page.status === Core.ExpensePage.Listed && page.expenses.count === 0
        text: "No expenses yet"
        font.family: Theme.fontFamily
        font.pixelSize: 16
        color: Theme.mutedText
    }

    GridView {
        id: grid
        objectName: "expenseGrid"
        anchors.fill: parent
        anchors.margins: 8
        visible: page.status === Core.ExpensePage.Listed
        model: page.expenses
        cellWidth: width / 2
        cellHeight: 227
        clip: true
        // Room under the last row for the "+" button.
        footer: Item { width: 1; height: 88 }

        delegate: Item {
            required property string expenseId
            required property string header
            required property string dateText
            required property string timeText
            required property string amountText
            required property string modeOfPayment
            required property string description

            width: grid.cellWidth
            height: grid.cellHeight

            ExpenseCardHorizontal {
                anchors.fill: parent
                anchors.margins: 8
                header: parent.header
                dateText: parent.dateText
                timeText: parent.timeText
                amountText: parent.amountText
                modeOfPayment: parent.modeOfPayment
                description: parent.description
                onEdit: page._onEdit(parent.expenseId)
                onRemove: page._onDelete(parent.expenseId)
            }
        }
    }

    RoundButton {
        id: addButton
        objectName: "addExpense"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: 60
        height: 60
        contentItem: Text {
            text: "+"
            color: "white"
            font.pixelSize: 32
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: width / 2
            color: addButton.down ? Qt.darker(Theme.success, 1.2) : Theme.success
        }
        onClicked: page._onAdd()
    }
}
