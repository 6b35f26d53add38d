#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

class QProcess;

// The accessibility bus as a screen reader meets it: a session bus of the test's own, on which
// the desktop's AT-SPI bus launcher starts when it is first asked for, and the AT-SPI bus it
// hands out, where every accessible program shows its tree of objects. A program started with
// ProgramEnvironment puts its windows there; the test finds an object by its role and name and
// works it through the interfaces a screen reader uses.
class AccessibilityBus : public QObject {
public:
    // One object of a program's tree: the program's bus name and the object's path.
    struct Object {
        QString service;
        QString path;
    };

    explicit AccessibilityBus(QObject* parent = nullptr);
    ~AccessibilityBus() override;  // ends the session bus and, with it, the AT-SPI bus
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Starts the session bus and has it start the AT-SPI bus; false with ErrorString otherwise.
    bool Start();
    [[nodiscard]] QString ErrorString() const { return error_; }

    // `base` with the session bus and Qt's accessibility switched on whatever the desktop says.
    [[nodiscard]] QProcessEnvironment ProgramEnvironment(const QProcessEnvironment& base) const;

    // The first object, in the order of the trees, whose role name (as AT-SPI spells it: "push
    // button") and name are these, waiting up to timeoutMs for a program to show it.
    [[nodiscard]] std::optional<Object> WaitForObject(const QString& role, const QString& name,
                                                      int timeoutMs);
    // The names of the object's actions, as a screen reader lists them.
    [[nodiscard]] QStringList Actions(const Object& object);
    // Carries out the action of that name; false when the object has no such action or the
    // program refuses it.
    bool DoAction(const Object& object, const QString& action);
    // The object's states, as AT-SPI numbers them (ATSPI_STATE_FOCUSABLE is 11).
    [[nodiscard]] QList<int> States(const Object& object);

    static constexpr int kFocusable = 11;

private:
    std::optional<Object> Find(const Object& from, const QString& role, const QString& name,
                               int depth);
    QList<Object> Children(const Object& object);

    QTemporaryDir runtime_;  // where the launcher puts the AT-SPI bus's socket
    QProcess* daemon_;
    QString sessionAddress_;
    QString connectionName_;
    std::optional<QDBusConnection> atspi_;
    QString error_;
};
