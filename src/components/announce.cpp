#include "components/announce.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QWidget>

namespace components {

namespace {

// The toolkit's connection to the accessibility bus and the paths it gives its objects there.
const QString kConnection = QStringLiteral("a11y");
const QString kObjectPath = QStringLiteral("/org/a11y/atspi/accessible/");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

void sendDescription(const QDBusConnection& connection, const QString& path, const QString& text) {
    QDBusMessage message = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    QDBusArgument application;
    application.beginStructure();
    application << connection.baseService() << QDBusObjectPath(kRootPath);
    application.endStructure();
    message << QStringLiteral("accessible-description") << 0 << 0
            << QVariant::fromValue(QDBusVariant(text)) << QVariant::fromValue(application);
    connection.send(message);
}

}  // namespace

void announce(const QStringList& texts) {
    if (!QAccessible::isActive()) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focus);
    if (accessible == nullptr) return;
    const QDBusConnection connection(kConnection);
    if (!connection.isConnected()) return;
    const QString path = kObjectPath + QString::number(QAccessible::uniqueId(accessible));
    for (const QString& text : texts) sendDescription(connection, path, text);
    sendDescription(connection, path, accessible->text(QAccessible::Description));
}

}  // namespace components
