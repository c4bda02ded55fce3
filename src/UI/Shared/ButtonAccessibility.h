#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Qt Quick 6.4 tells a screen reader that every item is enabled: a disabled button still reads
// as "enabled, sensitive". A button handed to follow() gets an accessible node of its own that
// reports what the button draws (enabled or not, pressed, focused) with its name and press
// action, and announces each change of its enabled state.
class ButtonAccessibility : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ButtonAccessibility(QObject *parent = nullptr);

    Q_INVOKABLE void follow(QQuickItem *button);
};
