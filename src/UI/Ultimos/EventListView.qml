import QtQuick
import QtQuick.Controls

// A list of events in sections, newest first: the latest events and the history. It is one
// stop of the Tab chain, where its current row holds the focus: Up and Down move that row and
// keep it in view, Return, Enter or Space opens it (as a click does). The current row is kept
// as its event, not its position: while the list has the focus, rows stored above it, a reload
// or a new page make that event current again (or the row now in its place when it is gone;
// the model's rowOfEvent() finds it).
ListView {
    id: list

    signal openRequested(var earthquake)

    clip: true
    reuseItems: true
    topMargin: 6
    bottomMargin: 10
    activeFocusOnTab: true
    // The view follows the current row only while the keys move it, or when it brings back the
    // kept event: a model reset must otherwise leave the list where it is (at the top, its
    // first heading in view).
    highlightFollowsCurrentItem: false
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

    // The event of the row the keys or a click made current (an earthquakeItem), null before any.
    property var _keptEvent: null
    // An event's detail opened from the keys takes the focus; once it is closed the list has it
    // back, on the kept event's row.
    property bool _focusBack: false

    function _keepCurrent() {
        _keptEvent = currentItem ? currentItem.earthquake : null
    }
    // Makes the kept event's row (or the one now in its place) current and brings it into view.
    function _bringBackKept() {
        if (!_keptEvent || !model || count === 0)
            return false
        const row = model.rowOfEvent(_keptEvent.eventID, _keptEvent.date)
        if (row < 0)
            return false
        currentIndex = row
        positionViewAtIndex(row, ListView.Contain)
        return true
    }
    // Only while the list has the focus (also while it waits, hidden, for the history's first
    // page after a detail): a list the pointer scrolled stays where it is.
    function _rowsChanged() {
        if (activeFocus)
            _bringBackKept()
    }
    function _movesCurrent(first) {
        return currentIndex < 0 || first <= currentIndex
    }
    // Once the view has taken the change in; several in one turn bring the row back once.
    Connections {
        target: list.model
        function onModelReset() { Qt.callLater(list._rowsChanged) }
        // Rows after the current one (a new page) move nothing of it: the list stays where
        // the pointer left it.
        function onRowsInserted(parent, first) { if (list._movesCurrent(first)) Qt.callLater(list._rowsChanged) }
        function onRowsRemoved(parent, first) { if (list._movesCurrent(first)) Qt.callLater(list._rowsChanged) }
        function onLayoutChanged() { Qt.callLater(list._rowsChanged) }
    }

    // Whether the list had the focus: the detail then takes it.
    function rememberFocus() {
        _keepCurrent()  // a click makes its row current too
        _focusBack = activeFocus
        return _focusBack
    }
    // Taking the focus brings the kept event back; with no rows yet, their arrival does. Once
    // the stack has given its page the focus: a pop without transition does so after this call.
    function restoreFocus() {
        if (_focusBack)
            Qt.callLater(_takeFocusBack)
    }
    function _takeFocusBack() {
        if (!_focusBack)
            return  // forgotten meanwhile
        _focusBack = false
        forceActiveFocus(Qt.OtherFocusReason)
        _bringBackKept()
    }
    function forgetFocus() {
        _focusBack = false
        _keptEvent = null
    }

    function openCurrent() {
        if (currentItem)
            openRequested(currentItem.earthquake)
    }
    // At either end the key goes on to the view, as it would without these handlers.
    function moveCurrent(step, event) {
        const row = currentIndex + step
        event.accepted = row >= 0 && row < count
        if (!event.accepted)
            return
        currentIndex = row
        positionViewAtIndex(row, ListView.Contain)
        _keepCurrent()
    }
    Keys.onUpPressed: event => moveCurrent(-1, event)
    Keys.onDownPressed: event => moveCurrent(1, event)
    Keys.onReturnPressed: openCurrent()
    Keys.onEnterPressed: openCurrent()
    Keys.onSpacePressed: openCurrent()
    // Reached by Tab: the kept event's row, else the first row, is current, and after a scroll
    // with the pointer it comes into view.
    onActiveFocusChanged: {
        if (!activeFocus || count === 0 || _bringBackKept())
            return
        if (currentIndex < 0)
            currentIndex = 0
        positionViewAtIndex(currentIndex, ListView.Contain)
        _keepCurrent()
    }
}
