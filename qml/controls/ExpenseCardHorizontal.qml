import QtQuick
import QtQuick.Controls
import TavloPOS

// One expense in the grid: its header, date and time, amount, payment method
// and description, with a "⋮" menu holding Edit and Delete. The texts come
// ready from the page's list model.
Rectangle {
    id: card

    property string header
    property string dateText
    property string timeText
    property string amountText
    property string modeOfPayment
    property string description
    readonly property alias menu: menu

    signal edit()
    signal remove()

    objectName: "expenseCard"
    radius: 12
    color: "white"
    border.width: 1
    border.color: Theme.divider
    clip: true

    component Line: Text {
        width: parent.width
        font.family: Theme.fontFamily
        font.pixelSize: 15
        color: Theme.text
        elide: Text.ElideRight
    }

    Column {
        anchors.fill: parent
        anchors.margins: 14
        anchors.rightMargin: 8
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(headerText.implicitHeight, menuButton.height)

            Text {
                id: headerText
                objectName: "expenseHeader"
                anchors.left: parent.left
                anchors.right: menuButton.left
                anchors.verticalCenter: parent.verticalCenter
                text: card.header
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.bold: true
                color: Theme.text
                elide: Text.ElideRight
            }
            ToolButton {
                id: menuButton
                objectName: "expenseMenuButton"
                anchors.right: parent.right
                width: 36
                height: 36
                contentItem: Text {
                    text: "\u22EE"
                    font.pixelSize: 22
                    color: Theme.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Item {}
                onClicked: menu.open()

                Menu {
                    id: menu
                    objectName: "expenseMenu"
                    y: menuButton.height
                    width: 160
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    background: Rectangle {
                        implicitWidth: 160
                        radius: 8
                        color: "white"
                        border.width: 1
                        border.color: Theme.divider
                    }
                    MenuItem {
                        objectName: "expenseEdit"
                        text: "Edit"
                        onTriggered: card.edit()
                    }
                    MenuItem {
                        id: deleteItem
                        objectName: "expenseDelete"
                        text: "Delete"
                        contentItem: Text {
                            text: deleteItem.text
                            font: deleteItem.font
                            color: Theme.error
                            verticalAlignment: Text.AlignVCenter
                        }
                        onTriggered: card.remove()
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.divider
        }

        Line {
            objectName: "expenseDate"
            text: "Date : " + card.dateText
        }
        Line {
            objectName: "expenseTime"
            text: "Time : " + card.timeText
        }
        Row {
            width: parent.width
            Line {
                width: implicitWidth
                text: "Net Amount :"
            }
            Line {
                objectName: "expenseAmount"
                width: parent.width - x
                text: " " + card.amountText
                font.bold: true
            }
        }
        Line {
            objectName: "expensePaymentMethod"
            text: "Payment Method : " + card.modeOfPayment
        }
        Line {
            objectName: "expenseDescription"
            // What is left of the card; a longer text ends in "…" on its last whole line.
            height: Math.max(0, parent.height - y)
            text: card.description
            color: Theme.mutedText
            wrapMode: Text.Wrap
        }
    }
}
