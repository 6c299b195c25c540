import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TavloPOS
import TavloPOS.Core as Core

// One party's credit ledger: the entries (newest at the bottom), the balance
// line, "Received" and "Given", and the WhatsApp reminder.
Page {
    id: root
    objectName: "partyCreditPage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page
    readonly property alias addSheet: addSheet
    readonly property alias editSheet: editSheet
    readonly property alias entryMenu: entryMenu

    background: Rectangle { color: Theme.page }

    header: AppBar {
        implicitHeight: 64
        onBackClicked: Core.GlobalServices.navigator.pop()
        Row {
            anchors.centerIn: parent
            spacing: 10
            Image {
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/assets/images/teamwork.png"
                height: 30
                width: 30
                sourceSize.height: 60
                fillMode: Image.PreserveAspectFit
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "ledgerPartyName"
                    text: page.name
                    font.pixelSize: 18
                    font.bold: true
                }
                Text {
                    objectName: "ledgerPartyPhone"
                    text: page.phoneNumber
                    font.pixelSize: 13
                    color: Theme.mutedText
                }
            }
        }
        ToolButton {
            objectName: "ledgerReminder"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: page.canRemind
            enabled: !page.reminderPending
            width: 44
            height: 44
            onClicked: page.sendReminder()
            contentItem: Image {
                source: "qrc:/assets/images/whats.png"
                width: 30
                height: 30
                sourceSize.width: 60
                fillMode: Image.PreserveAspectFit
                opacity: page.reminderPending ? 0.4 : 1
            }
            background: Item {}
        }
    }

    Core.PartyCreditPage {
        id: page
        arguments: root.routeArgument
        onAddSheetRequested: addSheet.open()
        onAddSheetDone: addSheet.close()
        onEntryMenuRequested: function(row) { entryMenu.row = row; entryMenu.open() }
        onEntryMenuDone: entryMenu.close()
        onEditSheetRequested: editSheet.open()
        onEditSheetDone: editSheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: entryList
                objectName: "ledgerEntries"
                anchors.fill: parent
                anchors.margins: 12
                visible: page.status === Core.PartyCreditPage.Ready
                // The first entry (the newest) is drawn lowest; the list opens at that end.
                verticalLayoutDirection: ListView.BottomToTop
                spacing: 10
                clip: true
                model: page.entries
                delegate: Column {
                    id: entry
                    required property int index
                    required property string dateLabel
                    required property string amountText
                    required property bool received
                    objectName: "ledgerEntry_" + index
                    width: entryList.width
                    spacing: 4
                    Text {
                        objectName: "entryDate"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: entry.dateLabel
                        font.pixelSize: 12
                        color: Theme.mutedText
                    }
                    Rectangle {
                        objectName: "entryBubble"
                        readonly property color tone: entry.received ? Theme.success : Theme.error
                        x: entry.received ? 0 : entry.width - width
                        width: Math.max(120, bubbleText.implicitWidth + 40)
                        height: 50
                        radius: 14
                        color: Qt.rgba(tone.r, tone.g, tone.b, 0.08)
                        border.color: tone
                        border.width: 1.5
                        Text {
                            id: bubbleText
                            objectName: "entryAmount"
                            anchors.centerIn: parent
                            text: entry.amountText
                            color: parent.tone
                            font.pixelSize: 18
                            font.bold: true
                        }
                        MouseArea {
                            anchors.fill: parent
                            onPressAndHold: page.longPressEntry(entry.index)
                        }
                    }
                }
            }

            ProgressRing {
                objectName: "ledgerSpinner"
                anchors.centerIn: parent
                visible: page.status === Core.PartyCreditPage.Loading
                running: visible
                color: Theme.accent
            }

            Column {
                objectName: "ledgerLoadFailed"
                anchors.centerIn: parent
                visible: page.status === Core.PartyCreditPage.Failed
                spacing: 12
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.loadError
                    color: Theme.error
                    font.pixelSize: 16
                }
                CustomButton {
                    objectName: "ledgerRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    buttonType: CustomButton.Outlined
                    text: "Retry"
                    textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: 18, bold: true })
                    implicitWidth: 160
                    onClicked: page.retry()
                }
            }
        }

        // The balance line and the two entry buttons.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 150
            color: Theme.page
            Rectangle { width: parent.width; height: 1; color: Theme.divider }

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12

                Row {
                    objectName: "balanceLine"
                    Layout.alignment: Qt.AlignHCenter
                    visible: page.balanceShown
                    spacing: 8
                    Text {
                        objectName: "balanceLabel"
                        text: page.balanceLabel
                        font.pixelSize: 18
                        font.bold: true
                        color: page.balanceAdvance ? Theme.success : Theme.error
                    }
                    Text {
                        objectName: "balanceAmount"
                        text: page.balanceAmount
                        font.pixelSize: 18
                        font.bold: true
                        color: page.balanceAdvance ? Theme.success : Theme.error
                    }
                }
                Item { Layout.fillHeight: true; visible: !page.balanceShown }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    Repeater {
                        model: [
                            { name: "ledgerReceived", label: "Received", tone: Theme.success,
                              picture: "qrc:/assets/images/recieve.png" },
                            { name: "ledgerGiven", label: "Given", tone: Theme.error,
                              picture: "qrc:/assets/images/given.png" }
                        ]
                        Button {
                            id: entryButton
                            required property var modelData
                            objectName: modelData.name
                            Layout.fillWidth: true
                            Layout.preferredHeight: 56
                            onClicked: modelData.name === "ledgerReceived" ? page.openReceived()
                                                                           : page.openGiven()
                            contentItem: Item {
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 10
                                    Image {
                                        anchors.verticalCenter: parent.verticalCenter
                                        source: entryButton.modelData.picture
                                        width: 24
                                        height: 24
                                        sourceSize.width: 48
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: entryButton.modelData.label
                                        color: "white"
                                        font.pixelSize: 18
                                        font.bold: true
                                    }
                                }
                            }
                            background: Rectangle {
                                radius: Theme.radius
                                color: entryButton.down ? Qt.darker(entryButton.modelData.tone, 1.2)
                                                        : entryButton.modelData.tone
                            }
                        }
                    }
                }
            }
        }
    }

    // "Add Amount" / "Enter Amount": one amount field and "Confirm".
    component AmountSheet: Popup {
        id: sheet
        property string title
        property alias fieldText: amountField.text
        property string errorText
        signal edited(string text)
        signal confirmed()
        parent: Overlay.overlay
        x: (parent.width - width) / 2
        y: parent.height - height
        width: Math.min(parent.width, 520)
        modal: true
        padding: 24
        onOpened: amountField.forceActiveFocus()
        background: Rectangle { color: "white"; radius: 16 }
        contentItem: Column {
            spacing: 14
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: sheet.title
                font.pixelSize: 20
                font.bold: true
            }
            TextField {
                id: amountField
                objectName: "amountInput"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 240
                horizontalAlignment: TextInput.AlignHCenter
                placeholderText: "\u20B9"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                font.pixelSize: 20
                onTextEdited: sheet.edited(text)
                onAccepted: sheet.confirmed()
            }
            // Always laid out, so the sheet keeps its height when a message shows.
            Text {
                objectName: "amountError"
                anchors.horizontalCenter: parent.horizontalCenter
                text: sheet.errorText
                color: Theme.error
                font.pixelSize: 13
            }
            CustomButton {
                objectName: "amountConfirm"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Confirm"
                loading: page.busy
                onClicked: sheet.confirmed()
            }
        }
    }

    AmountSheet {
        id: addSheet
        objectName: "addSheet"
        title: "Add Amount"
        fieldText: page.amountText
        errorText: page.amountError
        onEdited: function(text) { page.amountText = text }
        onConfirmed: page.confirmAdd()
    }

    AmountSheet {
        id: editSheet
        objectName: "editSheet"
        title: "Enter Amount"
        fieldText: page.editAmountText
        errorText: page.editAmountError
        onEdited: function(text) { page.editAmountText = text }
        onConfirmed: page.confirmEdit()
    }

    Dialog {
        id: entryMenu
        objectName: "entryMenu"
        property int row: -1
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 8
        width: 220
        contentItem: Column {
            ItemDelegate {
                objectName: "entryMenuEdit"
                width: parent.width
                text: "Edit"
                font.pixelSize: 16
                onClicked: page.editEntry(entryMenu.row)
            }
            ItemDelegate {
                objectName: "entryMenuDelete"
                width: parent.width
                text: "Delete"
                font.pixelSize: 16
                onClicked: page.deleteEntry(entryMenu.row)
            }
        }
    }
}
