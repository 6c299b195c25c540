import QtQuick
import TavloPOS

// A labelled text input, outlined with corner radius 10, at most 400 wide.
// `initialValue` is shown as given, and again whenever it changes; the
// keyboard's "next"/return moves to the following field. The API is
// FormTextField's.
FormTextField {
    objectName: "customTextField"
    partName: "customTextField"
    width: Math.min(400, parent ? parent.width : 400)
    moveFocusOnSubmit: true
}
