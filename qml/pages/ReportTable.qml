import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// One report as a bordered grid: column titles on top (they stay in sight),
// only the visible cells made (a TableView over the page's model), zoomed with two fingers, Ctrl+wheel
// or the +/- buttons and panned by dragging. The menu at the right of the title
// bar holds the report's actions; their dialogs follow the page's `dialog`.
Page {
    id: root
    objectName: "reportTable"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page
    readonly property alias table: table
    readonly property alias titles: titles
    readonly property alias menu: menu
    /** The grid's scale: 1 is the normal size. */
    property real zoom: 1
    readonly property real minZoom: 0.4
    readonly property real maxZoom: 3

    function setZoom(value) {
        zoom = Math.max(minZoom, Math.min(maxZoom, value))
    }

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: page.title
        centerTitle: true
        onBackClicked: Core.GlobalServices.navigator.pop()
        ToolButton {
            id: menuButton
            objectName: "reportMenuButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Menu"
            contentItem: Text {
                text: "\u22EE"
                font.pixelSize: 26
                color: Theme.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Item {}
            onClicked: menu.popup(menuButton, 0, menuButton.height)
        }
    }

    Core.ReportTable {
        id: page
        arguments: root.routeArgument
        kotHistory: history.logic
        onDialogChanged: root.showDialog()
    }

    KotHistorySheet { id: history }

    Menu {
        id: menu
        objectName: "reportMenu"
        Repeater {
            model: page.menuEntries
            delegate: MenuItem {
                required property string modelData
                objectName: "reportMenu_" + modelData
                text: modelData
                font.family: Theme.fontFamily
                icon.source: ({ "Kot history": "qrc:/assets/icon/print.svg",
                                "Edit": "qrc:/assets/icon/pencil.svg",
                                "Filter": "qrc:/assets/icon/filter.svg",
                                "Share": "qrc:/assets/icon/share.svg" })[modelData]
                icon.width: 20
                icon.height: 20
                onTriggered: page.chooseMenuEntry(modelData)
            }
        }
    }

    // The grid: the column titles stay in sight above the rows; two fingers
    // zoom, a drag pans.
    PinchArea {
        id: pinch
        anchors.fill: parent
        anchors.margins: 8
        property real startZoom: 1
        onPinchStarted: startZoom = root.zoom
        onPinchUpdated: function(pinchEvent) { root.setZoom(startZoom * pinchEvent.scale) }

        HorizontalHeaderView {
            id: titles
            objectName: "reportGridTitles"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            syncView: table
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            rowHeightProvider: function(row) { return Math.round(34 * root.zoom) }
            delegate: Rectangle {
                required property string display
                implicitWidth: 60
                implicitHeight: 34
                color: Theme.surface
                border.color: "#9CA3AF"
                border.width: 0.5
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 6 * root.zoom
                    anchors.rightMargin: 4 * root.zoom
                    text: parent.display
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    font.family: Theme.fontFamily
                    font.pixelSize: Math.max(1, Math.round(14 * root.zoom))
                    font.bold: true
                    color: Theme.text
                }
            }
        }

        TableView {
            id: table
            objectName: "reportGrid"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: titles.bottom
            anchors.bottom: parent.bottom
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: page.model
            reuseItems: true
            columnSpacing: 0
            rowSpacing: 0
            columnWidthProvider: function(column) {
                const chars = page.model.columnChars[column] || 4
                return Math.round((chars * 7.5 + 16) * root.zoom)
            }
            rowHeightProvider: function(row) { return Math.round(26 * root.zoom) }
            onWidthChanged: forceLayout()
            Connections {
                target: root
                function onZoomChanged() { table.forceLayout(); titles.forceLayout() }
            }
            Connections {
                target: page.model
                function onColumnCharsChanged() { table.forceLayout() }
            }
            ScrollBar.horizontal: ScrollBar { objectName: "reportGridHScroll" }
            ScrollBar.vertical: ScrollBar { objectName: "reportGridVScroll" }

            delegate: Rectangle {
                required property string display
                implicitWidth: 60
                implicitHeight: 26
                color: "white"
                border.color: "#9CA3AF"
                border.width: 0.5
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 6 * root.zoom
                    anchors.rightMargin: 4 * root.zoom
                    text: parent.display
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    font.family: Theme.fontFamily
                    font.pixelSize: Math.max(1, Math.round(11 * root.zoom))
                    color: Theme.text
                }
            }

            WheelHandler {
                acceptedModifiers: Qt.ControlModifier
                onWheel: function(event) { root.setZoom(root.zoom * (event.angleDelta.y > 0 ? 1.1 : 1 / 1.1)) }
            }
        }
    }

    // Zoom buttons, for a mouse.
    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        spacing: 8
        Repeater {
            model: [{ name: "zoomOut", text: "\u2212", factor: 1 / 1.25 },
                    { name: "zoomIn", text: "+", factor: 1.25 }]
            delegate: RoundButton {
                required property var modelData
                objectName: modelData.name
                text: modelData.text
                font.pixelSize: 22
                width: 44
                height: 44
                onClicked: root.setZoom(root.zoom * modelData.factor)
            }
        }
    }

    // A spreadsheet being written.
    Rectangle {
        objectName: "exportProgress"
        visible: page.exporting
        anchors.centerIn: parent
        width: 260
        height: 90
        radius: 12
        color: "white"
        border.color: Theme.divider
        Column {
            anchors.centerIn: parent
            spacing: 10
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Saving the spreadsheet\u2026"
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            ProgressBar {
                width: 220
                from: 0
                to: 1
                value: page.exportProgress
                indeterminate: page.exportProgress <= 0
            }
        }
    }

    // A screen opened over this one (the go-to dialog's sale) hides the dialog
    // until the user comes back; it is still open underneath.
    readonly property bool onTop: root.StackView.view === null || root.StackView.status === StackView.Active
    onOnTopChanged: showDialog()

    function showDialog() {
        const dialogs = [[filterTypeDialog, Core.ReportTable.FilterType],
                         [paymentModeDialog, Core.ReportTable.PaymentMode],
                         [partyDialog, Core.ReportTable.Party],
                         [kotDialog, Core.ReportTable.KotHistory],
                         [goToDialog, Core.ReportTable.GoTo]]
        for (const [dialog, kind] of dialogs) {
            if (page.dialog === kind && root.onTop)
                dialog.open()
            else
                dialog.close()
        }
    }

    component ReportDialog: Dialog {
        id: reportDialog
        /** The page's dialog this one shows. */
        property int kind
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, (parent ? parent.width : 420) - 32)
        modal: true
        padding: 20
        background: Rectangle { color: "white"; radius: 16 }
        Overlay.modal: Rectangle { color: "#66000000" }
        header: Text {
            text: reportDialog.title
            padding: 20
            bottomPadding: 0
            font.family: Theme.fontFamily
            font.pixelSize: 19
            font.bold: true
            wrapMode: Text.Wrap
        }
        // Closed by the user (Esc, a tap outside): the page's dialog ends too.
        onClosed: if (root.onTop && page.dialog === kind) page.closeDialog()
    }

    // A blue text button of a dialog.
    component DialogAction: Button {
        id: action
        flat: true
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.bold: true
        contentItem: Text {
            text: action.text
            font: action.font
            color: action.enabled ? Theme.accent : Theme.mutedText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    ReportDialog {
        id: filterTypeDialog
        objectName: "filterTypeDialog"
        kind: Core.ReportTable.FilterType
        title: "Select Filter Type: "
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        contentItem: Column {
            spacing: 4
            ItemDelegate {
                objectName: "filterByParty"
                width: parent.width
                text: "Party"
                icon.source: "qrc:/assets/icon/person.svg"
                onClicked: page.chooseFilterType("Party")
            }
            ItemDelegate {
                objectName: "filterByPaymentMode"
                width: parent.width
                visible: page.offersPaymentMode
                text: "Payment Mode"
                icon.source: "qrc:/assets/icon/payment.svg"
                onClicked: page.chooseFilterType("Payment Mode")
            }
            Row {
                objectName: "filterTypeActions"
                anchors.right: parent.right
                spacing: 4
                DialogAction {
                    objectName: "removeFilter"
                    visible: page.canRemoveFilter
                    text: "Remove Filter"
                    onClicked: page.removeFilter()
                }
                DialogAction {
                    objectName: "filterTypeCancel"
                    text: "Cancel"
                    onClicked: page.closeDialog()
                }
            }
        }
    }

    ReportDialog {
        id: paymentModeDialog
        objectName: "paymentModeDialog"
        kind: Core.ReportTable.PaymentMode
        title: "Select Payment Method to filter"
        closePolicy: Popup.NoAutoClose
        contentItem: Column {
            spacing: 12
            CustomDropDownField {
                objectName: "paymentModeField"
                width: parent.width
                hintText: "Payment Mode"
                items: page.paymentModes
                value: page.modeFilter
                onPicked: function(value) { page.chooseMode(value) }
            }
            Row {
                anchors.right: parent.right
                spacing: 4
                DialogAction {
                    objectName: "paymentModeCancel"
                    text: "Cancel"
                    onClicked: page.closeDialog()
                }
                DialogAction {
                    objectName: "paymentModeSubmit"
                    text: "Submit"
                    onClicked: page.submitMode()
                }
            }
        }
    }

    ReportDialog {
        id: partyDialog
        objectName: "partyDialog"
        kind: Core.ReportTable.Party
        title: "Enter party name to filter"
        closePolicy: Popup.NoAutoClose
        contentItem: Column {
            spacing: 8
            Row {
                width: parent.width
                spacing: 4
                TextField {
                    id: partyField
                    objectName: "partyField"
                    width: parent.width - addParty.width - 4
                    placeholderText: "Party"
                    font.family: Theme.fontFamily
                    text: page.partyText
                    onTextEdited: page.partyText = text
                }
                ToolButton {
                    id: addParty
                    objectName: "addParty"
                    text: "+"
                    font.pixelSize: 22
                    Accessible.name: "Add party"
                    onClicked: page.addParty()
                }
            }
            ListView {
                objectName: "partySuggestions"
                width: parent.width
                height: Math.min(contentHeight, 220)
                clip: true
                model: page.partySuggestions
                delegate: ItemDelegate {
                    required property string modelData
                    required property int index
                    objectName: "partySuggestion_" + index
                    width: ListView.view.width
                    text: modelData
                    icon.source: "qrc:/assets/icon/person.svg"
                    onClicked: page.chooseParty(modelData)
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 4
                DialogAction {
                    objectName: "partyCancel"
                    text: "Cancel"
                    onClicked: page.closeDialog()
                }
                DialogAction {
                    objectName: "partyClear"
                    text: "clear"
                    onClicked: page.clearParty()
                }
            }
        }
    }

    ReportDialog {
        id: kotDialog
        objectName: "kotHistoryDialog"
        kind: Core.ReportTable.KotHistory
        title: "Enter Invoice no."
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        contentItem: Column {
            spacing: 12
            TextField {
                objectName: "kotInvoiceField"
                width: parent.width
                placeholderText: "Invoice no"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                font.family: Theme.fontFamily
                text: page.kotInvoiceText
                onTextEdited: page.kotInvoiceText = text
                onAccepted: page.submitKotHistory()
            }
            CustomButton {
                objectName: "kotInvoiceSubmit"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "  Submit  "
                loading: page.busy
                textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: 18, bold: true })
                onClicked: page.submitKotHistory()
            }
        }
    }

    ReportDialog {
        id: goToDialog
        objectName: "goToDialog"
        kind: Core.ReportTable.GoTo
        title: page.goToTitle
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: goToField.forceActiveFocus()
        contentItem: Column {
            spacing: 12
            TextField {
                id: goToField
                objectName: "goToField"
                width: parent.width
                placeholderText: page.goToLabel
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                font.family: Theme.fontFamily
                text: page.goToText
                onTextEdited: page.goToText = text
                onAccepted: page.submitGoTo()
            }
            Row {
                anchors.right: parent.right
                spacing: 4
                DialogAction {
                    objectName: "goToSubmit"
                    text: "Submit"
                    enabled: !page.busy
                    onClicked: page.submitGoTo()
                }
                DialogAction {
                    objectName: "goToCancel"
                    text: "Cancel"
                    onClicked: page.closeDialog()
                }
            }
        }
    }
}
