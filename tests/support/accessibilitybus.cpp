/*
 * Runs a private D-Bus session for a test and works other programs' windows through AT-SPI, as a
 * screen reader would. Start launches the daemon, reads its address, and asks that bus for the
 * address of the AT-SPI bus, to which it keeps a second connection in atspi_. WaitForObject then
 * searches the tree of objects from the registry's root, and the objects it finds are handed to
 * Actions, DoAction and States. Those three use atspi_ without testing it, so Start must have
 * returned true first.
 */
#include "support/accessibilitybus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

namespace {

// Limits the wait for one reply, not for a whole search, which makes many calls.
constexpr int kCallMs = 5000;
constexpr int kPollMs = 100;
// Find starts at depth 0, still checks objects at depth 12 and goes no deeper, so it sees 13
// levels below the root. The limit also ends a search in a tree that leads back into itself.
constexpr int kDeepest = 12;

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");

// Numbers the connections, because Qt keeps them by name for the whole process and a second
// AccessibilityBus must not be given the first one's.
int sessions = 0;

}  // namespace

AccessibilityBus::AccessibilityBus(QObject* parent)
    : QObject(parent), daemon_(new QProcess(this)) {}

AccessibilityBus::~AccessibilityBus() {
    if (atspi_) {
        // Qt closes a connection only when its last reference is gone, so the copy held here has
        // to go before the name is released.
        atspi_.reset();
        QDBusConnection::disconnectFromBus(connectionName_ + QStringLiteral("-atspi"));
    }
    QDBusConnection::disconnectFromBus(connectionName_);
    // The daemon gets three seconds to end by itself before it is killed. The second wait lets the
    // killed process be collected before its QProcess is destroyed.
    if (daemon_->state() != QProcess::NotRunning) {
        daemon_->terminate();
        if (!daemon_->waitForFinished(3000)) {
            daemon_->kill();
            daemon_->waitForFinished(3000);
        }
    }
}

bool AccessibilityBus::Start() {
    // The bus launcher that the session bus starts inherits its environment: it is to stay off
    // every other display and bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"}) {
        environment.remove(QLatin1String(name));
    }
    // The launcher names its socket after the display alone, in the runtime folder: one of the
    // test's own keeps it apart from any other launcher's.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    daemon_->setProcessEnvironment(environment);
    daemon_->setStandardInputFile(QProcess::nullDevice());
    // With --nofork the daemon stays the direct child of daemon_, so the destructor can end it.
    // With --print-address=1 it writes its address to standard output, where the loop below reads
    // it.
    daemon_->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!daemon_->waitForStarted(5000)) {
        error_ = QStringLiteral("dbus-daemon did not start: ") + daemon_->errorString();
        return false;
    }
    QByteArray address;
    const QDeadlineTimer deadline(10000);
    // The address may arrive in pieces, so only the line feed marks it as complete. The loop also
    // ends after ten seconds or when the daemon exits, and the test after it tells these cases
    // apart.
    while (!address.contains('\n') && !deadline.hasExpired() &&
           daemon_->state() == QProcess::Running) {
        daemon_->waitForReadyRead(kPollMs);
        address += daemon_->readAllStandardOutput();
    }
    if (!address.contains('\n')) {
        error_ = QStringLiteral("dbus-daemon gave no address: ") +
                 QString::fromLocal8Bit(daemon_->readAllStandardError()).trimmed();
        return false;
    }
    sessionAddress_ = QString::fromUtf8(address.trimmed());

    connectionName_ = QStringLiteral("accessibility-session-%1").arg(++sessions);
    // Connects to the address just read, under its own name; QDBusConnection::sessionBus() would
    // give the bus of the test's own environment instead.
    QDBusConnection session = QDBusConnection::connectToBus(sessionAddress_, connectionName_);
    if (!session.isConnected()) {
        error_ = QStringLiteral("cannot reach the session bus: ") + session.lastError().message();
        return false;
    }
    // Asking for the address starts the launcher, and the launcher starts the AT-SPI bus.
    const QDBusMessage reply =
        session.call(QDBusMessage::createMethodCall(
                         QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                         QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                     QDBus::Block, 20000);
    // An error reply may carry no arguments; value(0) then gives an invalid QVariant and so an
    // empty string, where first() would need an argument to be there.
    const QString atspiAddress = reply.arguments().value(0).toString();
    if (reply.type() != QDBusMessage::ReplyMessage || atspiAddress.isEmpty()) {
        error_ = QStringLiteral("no AT-SPI bus: ") + reply.errorMessage();
        return false;
    }
    QDBusConnection atspi =
        QDBusConnection::connectToBus(atspiAddress, connectionName_ + QStringLiteral("-atspi"));
    if (!atspi.isConnected()) {
        error_ = QStringLiteral("cannot reach the AT-SPI bus: ") + atspi.lastError().message();
        return false;
    }
    // Stored only once the connection stands, so a filled atspi_ means that Start got this far.
    atspi_ = atspi;
    return true;
}

QProcessEnvironment AccessibilityBus::ProgramEnvironment(const QProcessEnvironment& base) const {
    QProcessEnvironment environment = base;
    // Display settings in base are left alone, so the program opens its windows where base says
    // and only its buses differ.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress_);
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // An inherited address would lead the program straight to the desktop's AT-SPI bus; without it
    // the program asks the session bus set above.
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    environment.remove(QStringLiteral("QT_ACCESSIBILITY"));
    return environment;
}

QList<AccessibilityBus::Object> AccessibilityBus::Children(const Object& object) {
    QList<Object> children;
    const QDBusMessage reply =
        atspi_->call(QDBusMessage::createMethodCall(object.service, object.path, kAccessible,
                                                    QStringLiteral("GetChildren")),
                     QDBus::Block, kCallMs);
    // A failed call looks like an object without children. Programs may close windows during a
    // search, and the search then simply goes on with the next object.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return children;
    }
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        // Each entry is a structure of a bus name and an object path, and must be read in that
        // order. The bus name is kept because a child may belong to another program than its
        // parent.
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        children.append({service, path.path()});
    }
    list.endArray();
    return children;
}

std::optional<AccessibilityBus::Object> AccessibilityBus::Find(const Object& from,
                                                               const QString& role,
                                                               const QString& name, int depth) {
    // Searches depth first: a child is checked, then everything below it, before its next sibling.
    // Each object costs a call for its role and one for its name, plus one for its children if the
    // search goes deeper.
    for (const Object& child : Children(from)) {
        const QDBusMessage roleReply =
            atspi_->call(QDBusMessage::createMethodCall(child.service, child.path, kAccessible,
                                                        QStringLiteral("GetRoleName")),
                         QDBus::Block, kCallMs);
        QDBusMessage nameCall = QDBusMessage::createMethodCall(
            child.service, child.path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        // The name is a property, not a method, so it is read through the standard Properties
        // interface. The reply wraps it in a D-Bus variant, which has to be opened before it turns
        // into a string.
        nameCall << kAccessible << QStringLiteral("Name");
        const QDBusMessage nameReply = atspi_->call(nameCall, QDBus::Block, kCallMs);
        const QString childRole = roleReply.arguments().value(0).toString();
        const QString childName =
            nameReply.arguments().value(0).value<QDBusVariant>().variant().toString();
        // A call that failed leaves an empty string here, which cannot match a role or name that
        // is not empty.
        if (childRole == role && childName == name) {
            return child;
        }
        if (depth < kDeepest) {
            if (auto found = Find(child, role, name, depth + 1)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

std::optional<AccessibilityBus::Object> AccessibilityBus::WaitForObject(const QString& role,
                                                                        const QString& name,
                                                                        int timeoutMs) {
    if (!atspi_) {
        return std::nullopt;
    }
    // The registry's root has the accessible programs as its children, so one search covers all
    // that are registered at that moment.
    const Object registry{QStringLiteral("org.a11y.atspi.Registry"), kRoot};
    const QDeadlineTimer deadline(timeoutMs);
    // Searches at least once, even with a timeout of 0. The deadline is tested only between
    // searches, so a long search can run past it.
    do {
        if (auto found = Find(registry, role, name, 0)) {
            return found;
        }
        // Waits with the event loop running, so the test's own events are still handled between
        // searches.
        QTest::qWait(kPollMs);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

QStringList AccessibilityBus::Actions(const Object& object) {
    QStringList names;
    const QDBusMessage reply =
        atspi_->call(QDBusMessage::createMethodCall(object.service, object.path, kAction,
                                                    QStringLiteral("GetActions")),
                     QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return names;
    }
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString name;
        QString description;
        QString keys;
        list.beginStructure();
        // The three strings must be read in this order, though only the name is kept. The list
        // keeps the program's order, which DoAction relies on.
        list >> name >> description >> keys;
        list.endStructure();
        names.append(name);
    }
    list.endArray();
    return names;
}

bool AccessibilityBus::DoAction(const Object& object, const QString& action) {
    // AT-SPI carries out actions by index, so the name is turned into its position: with "Press"
    // and "SetFocus" listed, "SetFocus" is 1. A failed listing gives an empty list and ends here
    // too.
    const qsizetype index = Actions(object).indexOf(action);
    if (index < 0) {
        error_ = QStringLiteral("no action named ") + action;
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path, kAction,
                                                       QStringLiteral("DoAction"));
    // The interface expects a 32-bit integer. A qsizetype is wider on 64-bit systems and would
    // give the message another signature.
    call << int(index);
    const QDBusMessage reply = atspi_->call(call, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        error_ = reply.errorMessage();
        return false;
    }
    // This is the program's own answer; when it is false, error_ is left as it was.
    return reply.arguments().value(0).toBool();
}

QList<int> AccessibilityBus::States(const Object& object) {
    QList<int> states;
    const QDBusMessage reply =
        atspi_->call(QDBusMessage::createMethodCall(object.service, object.path, kAccessible,
                                                    QStringLiteral("GetState")),
                     QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return states;
    }
    const QDBusArgument words = reply.arguments().first().value<QDBusArgument>();
    QList<uint> bits;
    words >> bits;
    for (int word = 0; word < bits.size(); ++word) {
        for (int bit = 0; bit < 32; ++bit) {
            if (bits.at(word) & (1u << bit)) {
                // The states come as a bit set in 32-bit words, lowest bit first: bit 11 of word 0
                // gives 11, the value of kFocusable, and bit 3 of word 1 gives 35.
                states.append(word * 32 + bit);
            }
        }
    }
    return states;
}
