import QtQuick
import TavloPOS

// A labelled text input over text the screen owns: bind `text` to the
// screen's value and write it back in onEdited. Grey outline 1.5 wide, blue 2
// wide while focused; with a prefix icon it is filled light grey (#EAEAEA)
// without border. The API is FormTextField's.
FormTextField {
    objectName: "customTextField2"
    partName: "customTextField2"
    labelSize: 15
    outlineWidth: 1.5
    outlineColor: "#9E9E9E"
    cornerRadius: 8
}
