import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// A read-only date field that opens a date picker on tap. The date shows as
// day/month/year without leading zeros (5/3/2025). The picker opens at the
// shown date, or today, and offers the days from `firstDate` to `lastDate`
// (defaults: 365 days before now, and now). "OK" shows the date and emits
// `picked(date)`; cancelling changes nothing. The screen's page object checks
// the value and sets `errorText`. Dates are written by Core.DateForms.
Column {
    id: control

    property string label
    property string hintText
    property var value                      // the current date given by the screen, or undefined
    property date firstDate: Core.DateForms.daysFromToday(-365)
    property date lastDate: Core.DateForms.today()
    property string errorText
    // What the field shows: the last pick, else `value`.
    readonly property var shownDate: _chosen !== undefined ? _chosen : value
    readonly property string dateText: shownDate ? Core.DateForms.dayMonthYear(shownDate) : ""
    // The field's text: the date as above, unless the screen writes its own.
    property string fieldText: dateText
    readonly property alias dialog: dialog
    property var _chosen: undefined

    signal picked(date date)

    function open() { dialog.openAt(shownDate ? shownDate : Core.DateForms.today()) }

    objectName: "customDatePicker"
    spacing: 6
    width: Math.min(400, parent ? parent.width : 400)
    onValueChanged: _chosen = undefined

    Text {
        visible: control.label !== ""
        text: control.label
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }

    TextField {
        id: field
        objectName: "customDatePickerField"
        width: parent.width
        readOnly: true
        text: control.fieldText
        placeholderText: control.hintText
        placeholderTextColor: Theme.mutedText
        font.family: Theme.fontFamily
        font.pixelSize: 15
        leftPadding: 14
        topPadding: 12
        bottomPadding: 12
        background: Rectangle {
            radius: Theme.radius
            color: "white"
            border.width: 1
            border.color: control.errorText !== "" ? Theme.error : "#9CA3AF"
        }
        // A small calendar mark.
        Rectangle {
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 16
            radius: 3
            color: "transparent"
            border.width: 1.5
            border.color: Theme.mutedText
            Rectangle { width: parent.width; height: 4; radius: 2; color: Theme.mutedText }
            Grid {
                x: 3; y: 6; columns: 3; spacing: 2
                Repeater { model: 6; Rectangle { width: 2.5; height: 2.5; color: Theme.mutedText } }
            }
        }
        TapHandler { onTapped: control.open() }
    }

    Text {
        objectName: "customDatePickerError"
        visible: control.errorText !== ""
        text: control.errorText
        color: Theme.error
        font.pixelSize: 12
    }

    Dialog {
        id: dialog
        objectName: "customDatePickerDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 16
        property int month: 0
        property int year: 2000
        property date pending: new Date()

        function openAt(d) {
            pending = d
            month = d.getMonth()
            year = d.getFullYear()
            open()
        }
        function moveMonth(step) {
            const m = month + step
            year += Math.floor(m / 12)
            month = ((m % 12) + 12) % 12
        }

        background: Rectangle { color: "white"; radius: 16 }
        header: Rectangle {
            implicitHeight: 72
            color: Theme.accent
            radius: 16
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: Theme.accent }
            Text {
                objectName: "customDatePickerHeading"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: Core.DateForms.heading(dialog.pending)
                color: "white"
                font.pixelSize: 22
                font.bold: true
            }
        }
        contentItem: Column {
            spacing: 8
            Row {
                width: grid.width
                ToolButton {
                    objectName: "customDatePickerPrevious"
                    text: "\u2039"
                    font.pixelSize: 22
                    onClicked: dialog.moveMonth(-1)
                }
                Text {
                    width: parent.width - 2 * 48
                    height: 40
                    text: Core.DateForms.monthTitle(dialog.month, dialog.year)
                    font.pixelSize: 16
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                ToolButton {
                    objectName: "customDatePickerNext"
                    text: "\u203A"
                    font.pixelSize: 22
                    onClicked: dialog.moveMonth(1)
                }
            }
            DayOfWeekRow {
                width: grid.width
                locale: grid.locale
                delegate: Text {
                    text: model.shortName
                    color: Theme.mutedText
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 13
                }
            }
            MonthGrid {
                id: grid
                objectName: "customDatePickerGrid"
                width: 7 * 44
                month: dialog.month
                year: dialog.year
                locale: Qt.locale("en_US")
                delegate: Item {
                    id: day
                    readonly property var cell: model
                    readonly property bool inMonth: cell.month === grid.month
                    readonly property bool choosable: inMonth && Core.DateForms.within(cell.date, control.firstDate, control.lastDate)
                    readonly property bool chosen: Core.DateForms.sameDay(cell.date, dialog.pending)
                    objectName: inMonth ? "day_" + cell.day : ""
                    implicitWidth: 44
                    implicitHeight: 40
                    Rectangle {
                        anchors.centerIn: parent
                        width: 36
                        height: 36
                        radius: 18
                        color: day.chosen && day.inMonth ? Theme.accent : "transparent"
                        border.width: day.cell.today && !day.chosen ? 1 : 0
                        border.color: Theme.accent
                    }
                    Text {
                        anchors.centerIn: parent
                        text: day.cell.day
                        font.pixelSize: 14
                        color: !day.inMonth ? "transparent"
                             : day.chosen ? "white" : (day.choosable ? Theme.text : "#C0C4CC")
                    }
                }
                onClicked: function(date) {
                    if (date.getMonth() === grid.month && Core.DateForms.within(date, control.firstDate, control.lastDate))
                        dialog.pending = date
                }
            }
        }
        footer: DialogButtonBox {
            background: Item {}
            Button {
                objectName: "customDatePickerCancel"
                text: "Cancel"
                flat: true
                palette.buttonText: Theme.accent
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "customDatePickerOk"
                text: "OK"
                flat: true
                palette.buttonText: Theme.accent
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: {
            control._chosen = dialog.pending
            control.picked(dialog.pending)
        }
    }
}
