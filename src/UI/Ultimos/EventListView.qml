import QtQuick
import QtQuick.Controls

// A list of events in sections, newest first: the latest events and the history. It is one
// stop of the Tab chain, where its current row holds the focus: Up and Down move that row and
// keep it in view, Return, Enter or Space opens it (as a click does).
ListView {
    id: list

    signal openRequested(var earthquake)

    clip: true
    reuseItems: true
    topMargin: 6
    bottomMargin: 10
    activeFocusOnTab: true
    // The view follows the current row only while the keys move it: a model reset that makes a
    // row current must leave the list where it is (at the top, its first heading in view).
    highlightFollowsCurrentItem: false
    onCurrentIndexChanged: {
        if (activeFocus && currentIndex >= 0)
            positionViewAtIndex(currentIndex, ListView.Contain)
    }
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    section.property: "sectionTitle"
    section.criteria: ViewSection.FullString
    // The heading reads the view's `section` context property. Given a required one, the view
    // still writes the context property whenever an enclosing context names a `section` (the
    // window's section slot does), and the heading keeps its first text.
    section.delegate: SectionHeader {
        width: ListView.view.width
        leftPadding: 20
        text: section
    }

    delegate: EarthquakeRowDelegate {
        onOpened: earthquake => list.openRequested(earthquake)
    }

    // An event's detail opened from the keys takes the focus; once it is closed the list has it
    // back, on the row that was current where the list still holds that row.
    property bool _focusBack: false
    property int _rowBack: -1
    // Whether the list had the focus: the detail then takes it.
    function rememberFocus() {
        _focusBack = activeFocus
        _rowBack = currentIndex
        return _focusBack
    }
    function restoreFocus() {
        if (_rowBack >= 0 && _rowBack < count)
            currentIndex = _rowBack
        if (_focusBack)
            forceActiveFocus(Qt.OtherFocusReason)
        forgetFocus()
    }
    function forgetFocus() {
        _focusBack = false
        _rowBack = -1
    }

    function openCurrent() {
        if (currentItem)
            openRequested(currentItem.earthquake)
    }
    Keys.onReturnPressed: openCurrent()
    Keys.onEnterPressed: openCurrent()
    Keys.onSpacePressed: openCurrent()
    // Reached by Tab: the first row is current when none is (a reloaded model leaves none),
    // and after a scroll with the pointer the current row comes into view.
    onActiveFocusChanged: {
        if (!activeFocus || count === 0)
            return
        if (currentIndex < 0)
            currentIndex = 0
        positionViewAtIndex(currentIndex, ListView.Contain)
    }
}
