import QtQuick
import QtQuick.Controls
import TavloPOS
import TavloPOS.Core as Core

// The one window: a stack of screens that mirrors the navigator, the snackbar
// host and the blocking loader.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1280
    height: 800
    // Below this the screens cannot show what they must (a phone held upright).
    minimumWidth: 360
    minimumHeight: 600
    visible: true
    title: "TavloPOS"
    color: Theme.page
    font.family: Theme.fontFamily
    palette.highlight: Theme.accent

    readonly property var navigator: Core.GlobalServices.navigator
    readonly property alias loaderSheet: loaderSheet
    readonly property alias pinDialog: pinDialog
    readonly property alias scannerSheet: scannerSheet
    readonly property alias snackBarHost: snackBars

    ScreenStack {
        id: stack
        objectName: "stackView"
        anchors.fill: parent
    }

    SnackBarHost {
        id: snackBars
        objectName: "snackBarHost"
        parent: Overlay.overlay
    }

    LoaderSheet {
        id: loaderSheet
        parent: Overlay.overlay
    }

    PinDialog {
        id: pinDialog
        parent: Overlay.overlay
    }

    BarcodeScannerSheet {
        id: scannerSheet
        parent: Overlay.overlay
    }

    Connections {
        target: window.navigator
        function onPushRequested(view, properties) { stack.push(view, properties) }
        function onReplaceRequested(view, properties) { stack.replace(view, properties) }
        function onResetRequested(view, properties) { stack.clear(); stack.push(view, properties) }
        function onPopRequested() { stack.pop() }
        function onSheetRequested(name) {
            if (name === "loader")
                loaderSheet.open()
            else if (name === "pin-dialog")
                pinDialog.open()
            else if (name === "barcode-scanner")
                scannerSheet.open()
        }
        function onSheetClosed(name) {
            if (name === "loader")
                loaderSheet.close()
            else if (name === "pin-dialog")
                pinDialog.close()
            else if (name === "barcode-scanner")
                scannerSheet.close()
        }
    }

    Connections {
        target: Core.GlobalServices
        function onSnackBarRequested(message, kind, background, actionText, actionId) {
            snackBars.show(message, background, actionText, actionId)
        }
    }
}
