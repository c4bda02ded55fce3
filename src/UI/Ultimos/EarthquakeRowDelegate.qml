import QtQuick
import QtQuick.Templates as T

// One row of an event list (the latest events, the history): the event row with hover and
// press feedback. Fed by the roles both list models share; a click asks to open the event.
// Within a focused list the current row holds the focus: it is drawn with a focus ring, and a
// screen reader is told it is the focused and selected row.
T.ItemDelegate {
    id: rowDelegate

    required property int index
    required property real magnitude
    required property string location
    required property date date
    required property var earthquake   // an earthquakeItem

    signal opened(var earthquake)

    readonly property bool isCurrent: ListView.isCurrentItem
    readonly property bool showsFocus: isCurrent && ListView.view !== null && ListView.view.activeFocus

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftInset: 10
    rightInset: 10
    leftPadding: 20
    rightPadding: 20
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    // The list is the Tab stop, not each row; the current row takes the focus within it.
    focusPolicy: Qt.NoFocus
    focus: isCurrent
    Accessible.name: rowView.accessibleSentence
    Accessible.selectable: true
    Accessible.selected: isCurrent
    Accessible.onPressAction: clicked()

    contentItem: EarthquakeRowView {
        id: rowView
        magnitude: rowDelegate.magnitude
        location: rowDelegate.location
        date: rowDelegate.date
        depth: rowDelegate.earthquake.depth
    }
    background: Rectangle {
        radius: Theme.controlRadius
        color: rowDelegate.down ? Theme.pressedFill
                                : rowDelegate.hovered ? Theme.hoverFill : "transparent"
        border.width: rowDelegate.showsFocus ? 2 : 0
        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
    }
    onClicked: {
        if (ListView.view)
            ListView.view.currentIndex = index
        opened(earthquake)
    }
}
