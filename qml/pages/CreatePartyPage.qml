import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The party editor: Name, Phone Number, Address and "Save".
Page {
    id: root
    objectName: "createPartyPage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page

    background: Rectangle { color: Theme.page }
    header: AppBar {
        onBackClicked: Core.GlobalServices.navigator.pop()
        Text {
            objectName: "createPartyTitle"
            anchors.centerIn: parent
            text: page.title
            font.pixelSize: Theme.appBarTitleSize
            font.bold: true
        }
    }

    Core.CreatePartyPage {
        id: page
        arguments: root.routeArgument
    }

    Flickable {
        anchors.fill: parent
        contentHeight: form.implicitHeight + 48
        clip: true

        Column {
            id: form
            width: Math.min(400, parent.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 16

            CustomTextField {
                objectName: "partyNameField"
                width: form.width
                label: "Name"
                initialValue: page.name
                disabled: page.busy
                errorText: page.nameError
                onEdited: function(text) { page.name = text }
            }
            CustomTextField {
                objectName: "partyPhoneField"
                width: form.width
                label: "Phone Number"
                inputType: Qt.ImhDialableCharactersOnly
                inputFilter: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                maxLength: page.phoneLength
                initialValue: page.phoneNumber
                disabled: page.busy
                errorText: page.phoneError
                onEdited: function(text) { page.phoneNumber = text }
            }
            CustomTextField {
                objectName: "partyAddressField"
                width: form.width
                label: "Address"
                hintText: "Optional"
                initialValue: page.address
                disabled: page.busy
                onEdited: function(text) { page.address = text }
                onSubmitted: page.save()
            }
            CustomButton {
                objectName: "partySave"
                width: form.width
                text: "Save"
                loading: page.busy
                onClicked: page.save()
            }
        }
    }
}
