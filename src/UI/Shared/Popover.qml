import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// A floating rounded panel with an arrow, anchored to an item (below it when there is room,
// else above, else on the roomier side), and kept there while the item moves or the window
// changes size. Never taller than the room it opens into: its content then scrolls, and the
// row that takes the keyboard focus scrolls into view. Clicking outside it and its item, or
// Escape, closes it; a press on its item leaves it open. Put one item in it.
T.Popup {
    id: root

    property Item anchorItem
    default property Item content
    readonly property alias scroller: scroller
    readonly property real arrowSize: 8
    property bool _above: false
    property real _arrowX: width / 2

    // Its position counts from the item, as the item's own press does not count as outside.
    parent: anchorItem
    padding: 0
    modal: false
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    function place() {
        const overlay = T.Overlay.overlay
        if (!anchorItem || !overlay)
            return
        const margin = 8
        const origin = anchorItem.mapToItem(overlay, 0, 0)
        const centre = origin.x + anchorItem.width / 2
        const below = origin.y + anchorItem.height + arrowSize + 2
        const roomBelow = overlay.height - margin - below
        const roomAbove = origin.y - arrowSize - 2 - margin
        _above = implicitHeight > roomBelow && roomAbove > roomBelow
        const h = Math.max(0, Math.min(implicitHeight, _above ? roomAbove : roomBelow))
        const w = Math.min(implicitWidth, overlay.width - 2 * margin)
        const x = Math.max(margin, Math.min(overlay.width - w - margin, centre - w / 2))
        width = w
        height = h
        root.x = x - origin.x
        root.y = (_above ? origin.y - arrowSize - 2 - h : below) - origin.y
        _arrowX = Math.max(radiusOf(background) + arrowSize, Math.min(width - radiusOf(background) - arrowSize, centre - x))
    }
    function radiusOf(item) { return Theme.panelRadius }

    // Where the item stands in the window, and the window's size: read from every ancestor's
    // position, so that any move of the item (a resized window, a shown sidebar, a toolbar
    // laid out anew) places the popover again while it shows.
    readonly property var _anchorPlace: {
        const overlay = T.Overlay.overlay
        if (!visible || !anchorItem || !overlay)
            return null
        let x = 0
        let y = 0
        for (let item = anchorItem; item; item = item.parent) {
            x += item.x
            y += item.y
        }
        return [x, y, anchorItem.width, anchorItem.height, overlay.width, overlay.height]
    }
    on_AnchorPlaceChanged: if (visible) place()

    onAboutToShow: {
        scroller.contentY = 0
        place()
    }
    // Rows and layouts position the anchor at their next polish; place again once shown.
    onOpened: place()
    onImplicitWidthChanged: if (visible) place()
    onImplicitHeightChanged: if (visible) place()

    // Scrolls the content so that `item`, one of its descendants, shows whole.
    function reveal(item) {
        const top = item.mapToItem(scroller.contentItem, 0, 0).y
        if (top < scroller.contentY)
            scroller.contentY = top
        else if (top + item.height > scroller.contentY + scroller.height)
            scroller.contentY = Math.min(top, top + item.height - scroller.height)
    }
    Connections {
        target: root.visible ? scroller.Window.window : null
        function onActiveFocusItemChanged() {
            const item = scroller.Window.window.activeFocusItem
            if (root.holds(item))
                root.reveal(item)
        }
    }
    // Whether `item` lies within the content.
    function holds(item) {
        for (let it = item ? item.parent : null; it; it = it.parent)
            if (it === root.content)
                return true
        return false
    }

    contentItem: Flickable {
        id: scroller
        objectName: "popoverScroller"
        implicitWidth: root.content ? root.content.implicitWidth : 0
        implicitHeight: root.content ? root.content.implicitHeight : 0
        contentWidth: width
        contentHeight: root.content ? root.content.implicitHeight : 0
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
    }
    onContentChanged: if (content)
        content.parent = scroller.contentItem

    background: Item {
        // A soft shadow drawn as a few widening, fading outlines (no effects module needed).
        Repeater {
            model: 4
            Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -(index + 1)
                anchors.topMargin: -(index + 1) + 2
                anchors.bottomMargin: -(index + 1) - 2
                radius: Theme.panelRadius + index + 1
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(0, 0, 0, (Theme.dark ? 0.22 : 0.06) * (4 - index) / 4)
            }
        }
        Rectangle {
            id: panel
            anchors.fill: parent
            radius: Theme.panelRadius
            color: Theme.popoverBackground
            border.width: 1
            border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.12)
        }
        // The arrow: a rotated square half hidden under the panel, with a patch over its base.
        Item {
            x: root._arrowX - width / 2
            y: root._above ? parent.height - 1 : -height + 1
            width: root.arrowSize * 2
            height: root.arrowSize
            clip: true
            Rectangle {
                width: root.arrowSize * Math.SQRT2
                height: width
                x: (parent.width - width) / 2
                y: root._above ? -height / 2 : parent.height - height / 2
                rotation: 45
                color: panel.color
                border.width: 1
                border.color: panel.border.color
                antialiasing: true
            }
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }
}
