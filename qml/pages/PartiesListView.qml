import QtQuick
import QtQuick.Controls
import TavloPOS

// One tab of the party screen: a row per party with its picture, name and
// balance (red when due or zero, green when paid in advance).
ListView {
    id: list
    property var parties
    property int kindIndex: 0
    signal tapped(int row)
    signal pressedLong(int row)

    clip: true
    model: parties
    boundsBehavior: Flickable.StopAtBounds
    delegate: ItemDelegate {
        id: row
        required property int index
        required property string name
        required property string balanceText
        required property bool inAdvance
        objectName: "partyRow_" + list.kindIndex + "_" + index
        width: list.width
        height: 64
        onClicked: list.tapped(index)
        onPressAndHold: list.pressedLong(index)
        contentItem: Item {
            Image {
                id: picture
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/assets/images/teamwork.png"
                height: 40
                width: 40
                sourceSize.height: 80
                fillMode: Image.PreserveAspectFit
            }
            Text {
                objectName: "partyName"
                anchors.left: picture.right
                anchors.leftMargin: 16
                anchors.right: balance.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            Text {
                id: balance
                objectName: "partyBalance"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: row.balanceText
                font.pixelSize: 16
                font.bold: true
                color: row.inAdvance ? Theme.success : Theme.error
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.divider
        }
    }
}
