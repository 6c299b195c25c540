import QtQuick

// Tab-bar indicator: the whole area of the selected tab in solid blue (#2196F3).
// Use it as a TabButton's background: `background: MyTabIndicator { selected: tab.checked }`.
Rectangle {
    property bool selected: false
    objectName: "myTabIndicator"
    color: selected ? "#2196F3" : "transparent"
}
