import QtQuick
import QtQuick.Controls

// The stack of screens. The screen on top takes the keyboard; Esc, Alt+Left
// and a device's back key do what its back arrow does (a screen may offer
// goBack() instead). Keys a field or a dialog uses never get here.
StackView {
    id: stack
    focus: true
    onCurrentItemChanged: if (currentItem) currentItem.forceActiveFocus()

    function isBackKey(event) {
        return event.key === Qt.Key_Escape || event.key === Qt.Key_Back
            || (event.key === Qt.Key_Left && (event.modifiers & Qt.AltModifier))
    }

    Keys.onPressed: function(event) {
        if (!isBackKey(event))
            return
        const screen = stack.currentItem
        if (screen && typeof screen.goBack === "function") {
            screen.goBack()
            event.accepted = true
            return
        }
        const bar = screen ? screen.header : null
        if (bar && bar.visible && bar.canGoBack === true) {
            bar.backClicked()
            event.accepted = true
        }
    }
}
