import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TavloPOS
import TavloPOS.Core as Core

// "Party": the search with its suggestions, the Customer and Supplier tabs
// with balances, and the add button.
Page {
    id: root
    objectName: "partyListPage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page
    readonly property alias partyMenu: partyMenu

    background: Rectangle { color: Theme.page }
    header: AppBar {
        onBackClicked: Core.GlobalServices.navigator.pop()
        Text {
            objectName: "partyTitle"
            anchors.centerIn: parent
            text: "Party"
            font.pixelSize: Theme.appBarTitleSize
            font.bold: true
        }
    }

    Core.PartyListPage {
        id: page
        onPartyMenuDone: partyMenu.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 8

        CustomTextField2 {
            id: search
            objectName: "partySearch"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            hintText: "Search"
            prefixIcon: "qrc:/assets/icon/search.svg"
            initialValue: page.searchText
            onEdited: function(text) { page.searchEdited(text) }
        }

        // The lists; a spinner while loading, the error and "Retry" after a failed load.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "partyTabs"
                anchors.fill: parent
                visible: page.status === Core.PartyListPage.Ready
                spacing: 0

                TabBar {
                    id: tabs
                    objectName: "partyTabBar"
                    Layout.fillWidth: true
                    currentIndex: page.selectedTab
                    onCurrentIndexChanged: page.selectedTab = currentIndex
                    background: Rectangle { color: Theme.page }
                    Repeater {
                        model: ["Customer", "Supplier"]
                        TabButton {
                            id: tab
                            required property string modelData
                            required property int index
                            objectName: "partyTab_" + index
                            text: modelData
                            font.pixelSize: 16
                            font.bold: true
                            contentItem: Text {
                                text: tab.text
                                font: tab.font
                                color: tab.checked ? "white" : Theme.text
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: MyTabIndicator { selected: tab.checked }
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }

                StackLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    currentIndex: tabs.currentIndex
                    PartiesListView {
                        objectName: "customerList"
                        parties: page.customers
                        kindIndex: 0
                        onTapped: function(row) { page.openParty(0, row) }
                        onPressedLong: function(row) { partyMenu.openFor(0, row) }
                    }
                    PartiesListView {
                        objectName: "supplierList"
                        parties: page.suppliers
                        kindIndex: 1
                        onTapped: function(row) { page.openParty(1, row) }
                        onPressedLong: function(row) { partyMenu.openFor(1, row) }
                    }
                }
            }

            ProgressRing {
                objectName: "partySpinner"
                anchors.centerIn: parent
                visible: page.status === Core.PartyListPage.Loading
                running: visible
                color: Theme.accent
            }

            Column {
                objectName: "partyLoadFailed"
                anchors.centerIn: parent
                visible: page.status === Core.PartyListPage.Failed
                spacing: 12
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.loadError
                    color: Theme.error
                    font.pixelSize: 16
                }
                CustomButton {
                    objectName: "partyRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    buttonType: CustomButton.Outlined
                    text: "Retry"
                    textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: 18, bold: true })
                    implicitWidth: 160
                    onClicked: page.retry()
                }
            }
        }
    }

    // The suggestions under the search field.
    Popup {
        id: suggestionsPopup
        objectName: "partySuggestions"
        x: search.x
        y: search.y + search.height + 4
        width: search.width
        height: Math.min(page.suggestions.count * 48, 300) + 2
        padding: 1
        visible: search.field.activeFocus && page.suggestions.count > 0
        closePolicy: Popup.CloseOnEscape
        background: Rectangle { color: "white"; border.color: Theme.divider; radius: 6 }
        ListView {
            id: suggestionList
            anchors.fill: parent
            clip: true
            model: page.suggestions
            Connections {
                target: page.suggestions
                function onReplaced() { suggestionList.positionViewAtBeginning() }
            }
            delegate: ItemDelegate {
                id: suggestion
                required property string name
                required property int index
                objectName: "partySuggestion_" + index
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
                onClicked: {
                    search.field.focus = false
                    page.chooseSuggestion(index)
                }
            }
        }
    }

    RoundButton {
        objectName: "addParty"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: 60
        height: 60
        onClicked: page.addParty()
        contentItem: Text {
            text: "+"
            color: "white"
            font.pixelSize: 32
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: width / 2
            color: parent.down ? Qt.darker(Theme.success, 1.2) : Theme.success
        }
    }

    // Edit / Delete of a party; each asks for the PIN when the lock is on.
    Dialog {
        id: partyMenu
        objectName: "partyMenu"
        property int kindIndex: 0
        property int row: -1
        function openFor(kind, at) { kindIndex = kind; row = at; open() }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 8
        width: 220
        contentItem: Column {
            ItemDelegate {
                objectName: "partyMenuEdit"
                width: parent.width
                text: "Edit"
                font.pixelSize: 16
                onClicked: page.editParty(partyMenu.kindIndex, partyMenu.row)
            }
            ItemDelegate {
                objectName: "partyMenuDelete"
                width: parent.width
                text: "Delete"
                font.pixelSize: 16
                onClicked: page.deleteParty(partyMenu.kindIndex, partyMenu.row)
            }
        }
    }
}
