#include "ButtonAccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>

namespace {

const char followedKey[] = "_sismoFollowsEnabledState";

// The item's Accessible attached object: what QML set as its name and press action. Its
// presence is also what makes an item a node of the accessible tree.
QObject *accessibleAttached(const QQuickItem *item)
{
    for (QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}

// A push button with no accessible children, as Qt Quick's own node would describe it, and
// its disabled state besides.
class ButtonNode : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit ButtonNode(QQuickItem *item) : QAccessibleObject(item) {}

    QQuickItem *item() const { return static_cast<QQuickItem *>(object()); }

    // A bridge may ask after the button is gone, without checking isValid() first.
    QWindow *window() const override { return item() ? item()->window() : nullptr; }
    QRect rect() const override
    {
        QQuickWindow *w = item() ? item()->window() : nullptr;
        if (!w)
            return {};
        const QRectF scene = item()->mapRectToScene(item()->boundingRect());
        return QRect(w->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    QAccessibleInterface *parent() const override
    {
        if (!item())
            return nullptr;
        QQuickWindow *w = item()->window();
        for (QQuickItem *p = item()->parentItem(); p; p = p->parentItem()) {
            if (w && p == w->contentItem())
                return QAccessible::queryAccessibleInterface(w);
            if (accessibleAttached(p))
                return QAccessible::queryAccessibleInterface(p);
        }
        return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const QObject *attached = item() ? accessibleAttached(item()) : nullptr;
        if (!attached)
            return {};
        if (t == QAccessible::Name)
            return attached->property("name").toString();
        if (t == QAccessible::Description)
            return attached->property("description").toString();
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QQuickItem *i = item();
        if (!i) {
            s.invisible = true;
            return s;
        }
        const QQuickWindow *w = i->window();
        s.invisible = !w || !w->isVisible() || !i->isVisible() || qFuzzyIsNull(i->opacity());
        s.focusable = true;
        s.focused = i->hasActiveFocus();
        s.pressed = i->property("down").toBool();
        s.disabled = !i->isEnabled();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Through the Accessible attached object, whose press handler checks the state itself.
        if (name == pressAction() && item())
            if (QObject *attached = accessibleAttached(item()))
                QMetaObject::invokeMethod(attached, "pressAction");
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *buttonNodeFactory(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    return item && item->property(followedKey).toBool() ? new ButtonNode(item) : nullptr;
}

}  // namespace

ButtonAccessibility::ButtonAccessibility(QObject *parent) : QObject(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(buttonNodeFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void ButtonAccessibility::follow(QQuickItem *button)
{
    if (!button || button->property(followedKey).toBool())
        return;
    button->setProperty(followedKey, true);
    // A node Qt Quick made for it already (its name was announced while it was built) goes;
    // the next look-up makes ours.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
    if (node && !dynamic_cast<ButtonNode *>(node))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
    connect(button, &QQuickItem::enabledChanged, button, [button] {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    });
}
