import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// "About": "Terms of Service" and "Privacy Policy", each opening its text page over the list.
Page {
    id: root
    objectName: "aboutOptionPage"
    property string routeName
    property string screenName
    property var routeArgument
    readonly property alias logic: page
    readonly property alias innerStack: inner

    background: Rectangle { color: Theme.page }

    // Esc and Alt+Left: the back arrow of whichever page shows.
    function goBack() { page.back() }

    Core.AboutOptionPage {
        id: page
        onShownChanged: {
            if (shown === Core.AboutOptionPage.Options)
                inner.pop(null)
            else
                inner.push(shown === Core.AboutOptionPage.TermsAndConditions ? termsPage : privacyPage)
        }
    }

    StackView {
        id: inner
        objectName: "aboutStack"
        anchors.fill: parent
        initialItem: options
    }

    Component {
        id: options
        Page {
            objectName: "aboutOptions"
            background: Rectangle { color: Theme.page }
            header: AppBar {
                title: "About"
                onBackClicked: page.back()
            }
            Column {
                width: parent.width
                Text {
                    objectName: "aboutVersion"
                    x: 8
                    topPadding: 16
                    bottomPadding: 16
                    text: "TavloPOS version " + Core.AppInfo.version
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    color: Theme.mutedText
                }
                Repeater {
                    model: [
                        { name: "termsEntry", label: "Terms of Service" },
                        { name: "privacyEntry", label: "Privacy Policy" }
                    ]
                    delegate: ItemDelegate {
                        required property var modelData
                        required property int index
                        objectName: modelData.name
                        width: parent.width
                        height: 56
                        background: Rectangle {
                            color: parent.down ? Theme.surface : "transparent"
                            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                        }
                        contentItem: Item {
                            Text {
                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.label
                                font.family: Theme.fontFamily
                                font.pixelSize: 16
                                color: Theme.text
                            }
                            Text {
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\u203A"
                                font.pixelSize: 22
                                color: Theme.mutedText
                            }
                        }
                        onClicked: index === 0 ? page._onTapTerms() : page._onTapPrivacy()
                    }
                }
            }
        }
    }

    Component {
        id: termsPage
        TermsAndConditionsPage { onBackClicked: page.back() }
    }
    Component {
        id: privacyPage
        PrivacyPolicyPage { onBackClicked: page.back() }
    }
}
