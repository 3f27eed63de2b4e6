/*
 * Gives chosen widgets the Window accessible role: markAsFrame() sets a dynamic property, and the
 * factory it registers on first use answers only for widgets that carry it.
 */
#include "platform/widgets/WindowRoles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr char kFrameMark[] = "brimloFrame";

QAccessibleInterface* windowRoleFactory(const QString& className, QObject* object)
{
    // Asked once per class of the object, most derived first: answer for that one.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()) ||
        !object->property(kFrameMark).toBool())
        return nullptr;
    // Unmarked widgets got nullptr above, which leaves them to other factories or Qt's default.
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

void WindowRoles::markAsFrame(QWidget* window)
{
    static const bool installed = [] {
        QAccessible::installFactory(windowRoleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    window->setProperty(kFrameMark, true);
}
