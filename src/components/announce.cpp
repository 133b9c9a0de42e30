#include "components/announce.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPointer>
#include <QWidget>

namespace components {

namespace {

// The toolkit's connection to the accessibility bus and the paths it gives its objects there.
const QString kConnection = QStringLiteral("a11y");
const QString kObjectPath = QStringLiteral("/org/a11y/atspi/accessible/");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");

// Whether any client of the accessibility bus listens to description changes, as the registry
// last told; until it has answered, one is taken to listen. Kept up to date from the registry's
// signals, asked without waiting, so that a press costs nothing more when no one listens.
class DescriptionListeners : public QObject {
    Q_OBJECT
public:
    explicit DescriptionListeners(const QDBusConnection& connection)
        : QObject(QCoreApplication::instance()), connection_(connection) {
        for (const QString& change : {QStringLiteral("EventListenerRegistered"),
                                      QStringLiteral("EventListenerDeregistered")}) {
            connection_.connect(kRegistry, kRegistryPath, kRegistry, change, this, SLOT(ask()));
        }
        ask();
    }

    bool any() const { return any_; }
    const QDBusConnection& connection() const { return connection_; }

private slots:
    void ask() {
        connection_.callWithCallback(
            QDBusMessage::createMethodCall(kRegistry, kRegistryPath, kRegistry,
                                           QStringLiteral("GetRegisteredEvents")),
            this, SLOT(read(QDBusMessage)));
    }

    // The reply lists (bus name, event) pairs; an event names a class, a change or one
    // property: "Object:", "Object:PropertyChange:", "Object:PropertyChange:AccessibleName".
    void read(const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        const auto events = reply.arguments().constFirst().value<QDBusArgument>();
        bool any = false;
        events.beginArray();
        while (!events.atEnd()) {
            QString bus;
            QString event;
            events.beginStructure();
            events >> bus >> event;
            events.endStructure();
            while (event.endsWith(u':')) event.chop(1);
            event = event.toLower();
            any = any || event == u"object" || event == u"object:propertychange" ||
                  event == u"object:propertychange:accessibledescription";
        }
        events.endArray();
        any_ = any;
    }

private:
    QDBusConnection connection_;
    bool any_ = true;
};

// The watch of the toolkit's accessibility connection, made on first use; null while the
// toolkit has no such connection.
DescriptionListeners* listeners() {
    static QPointer<DescriptionListeners> watch;
    if (watch.isNull()) {
        const QDBusConnection connection(kConnection);
        if (connection.isConnected()) watch = new DescriptionListeners(connection);
    }
    return watch;
}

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
    const DescriptionListeners* watch = listeners();
    if (watch == nullptr || !watch->any()) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focus);
    if (accessible == nullptr) return;
    const QDBusConnection& connection = watch->connection();
    const QString path = kObjectPath + QString::number(QAccessible::uniqueId(accessible));
    for (const QString& text : texts) sendDescription(connection, path, text);
    sendDescription(connection, path, accessible->text(QAccessible::Description));
}

}  // namespace components

#include "announce.moc"
