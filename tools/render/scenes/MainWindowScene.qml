import QtQuick
import QtQuick.Templates as T
import Sismovantaquelorin
import Sismovantaquelorin.Core
import Sismovantaquelorin.Desktop

// A main window as the user sees it: its menu bar over its root view, on a given section and
// with the sidebar shown or hidden.
Rectangle {
    id: root

    property ModelContext context
    property string section: "sismos"
    property bool sidebarHidden: false
    property bool infoSheet: false
    property var dark  // undefined: left to the desktop's preference
    property int openMenu: -1
    // Opens the screen's filter popover, then gives the window's content this size (the
    // rest of the picture stays empty): the popover must follow its button.
    property bool filterPopover: false
    property size shrinkTo: Qt.size(0, 0)
    property bool filterSheet: false  // the history's

    color: Theme.background

    // The detail on top closed as Escape closes it, once it has come in (a render drives the
    // keys up to it); at once, as a frame with the detail's map takes seconds offscreen.
    function closeDetail() {
        closing.start()
    }
    Timer {
        id: closing
        interval: 50
        repeat: true
        onTriggered: {
            const stack = mainView.detailItem
            if (stack.busy)
                return
            stop()
            if (stack.depth > 1)
                stack.pop(null, T.StackView.Immediate)
        }
    }

    Component.onCompleted: {
        if (dark !== undefined)
            Theme.dark = dark
        NavigationState.sidebarSelection = section
        if (sidebarHidden)
            mainView.columnVisibility.value = ColumnVisibility.DetailOnly
        if (infoSheet)
            mainView.showInfoSheet = true
        if (filterPopover)
            Qt.callLater(() => {
                mainView.detailItem.showFilterPopover = true
                shrink.start()
            })
        if (filterSheet)
            Qt.callLater(() => mainView.detailItem.showFilterSheet = true)
        if (openMenu >= 0)
            Qt.callLater(() => {
                const menu = menuBar.menuAt(openMenu)
                menu.x = menuBar.itemAt(openMenu).x
                menu.y = menuBar.height
                menu.open()
            })
    }

    Timer {
        id: shrink
        interval: 300
        onTriggered: if (root.shrinkTo.width > 0) {
            root.width = root.shrinkTo.width
            root.height = root.shrinkTo.height
        }
    }

    AppMenuBar {
        id: menuBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }

    MacMainView {
        id: mainView
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: menuBar.bottom
        anchors.bottom: parent.bottom
        context: root.context
    }
}
