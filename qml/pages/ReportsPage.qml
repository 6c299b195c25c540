import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The reports form: six report kinds acting as one choice, the period's start
// and end dates, and "View". On a narrow window the dates go under the kinds.
Page {
    id: root
    objectName: "reportsPage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page

    background: Rectangle { color: Theme.page }
    header: AppBar {
        title: "Reports"
        centerTitle: true
        onBackClicked: Core.GlobalServices.navigator.pop()
    }

    Core.ReportsPage { id: page }

    Flickable {
        anchors.fill: parent
        anchors.bottomMargin: viewBar.height
        contentHeight: form.implicitHeight + 48
        clip: true

        Flow {
            id: form
            objectName: "reportsForm"
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 24

            Column {
                objectName: "reportKinds"
                width: Math.min(500, form.width)
                spacing: 4

                Repeater {
                    model: page.reportTitles
                    delegate: CheckBox {
                        required property int index
                        required property string modelData
                        objectName: "reportKind_" + index
                        width: parent.width
                        text: modelData
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        checked: page.reportIndex === index
                        // The page holds the choice: a tap asks it, the binding shows it.
                        nextCheckState: function() { return checkState }
                        onClicked: page.toggleReport(index)
                    }
                }
            }

            Column {
                objectName: "reportDates"
                width: Math.min(320, form.width)
                spacing: 16

                CustomDatePicker {
                    objectName: "startDateField"
                    width: parent.width
                    label: "Start date"
                    hintText: "dd/mm/yyyy"
                    value: page.startDate
                    errorText: page.startDateError
                    onPicked: function(date) { page.startDate = date }
                }
                CustomDatePicker {
                    objectName: "endDateField"
                    width: parent.width
                    label: "End date"
                    hintText: "dd/mm/yyyy"
                    value: page.endDate
                    errorText: page.endDateError
                    onPicked: function(date) { page.endDate = date }
                }
            }
        }
    }

    Item {
        id: viewBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 88

        CustomButton {
            objectName: "viewButton"
            anchors.centerIn: parent
            implicitWidth: Math.min(320, root.width - 48)
            implicitHeight: 56
            textStyle: Qt.font({ family: Theme.fontFamily, pixelSize: 22, bold: true })
            text: "View"
            loading: page.busy
            onClicked: page.viewReport()
        }
    }
}
