#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class MenuBar;
class Window;

// The application object: the running version, the application's menu bar and menu handlers,
// and quitting. One is registered at start-up and stays until the end.
class Application : public QObject {
    Q_OBJECT
public:
    Application();
    ~Application() override;

    // The registered application object, or null before start-up has made it.
    static Application* instance();
    void Register();

    virtual void Event_Open() {}

    [[nodiscard]] int MajorVersion() const;
    [[nodiscard]] int MinorVersion() const;
    [[nodiscard]] int BugVersion() const;
    [[nodiscard]] QString ShortVersion() const;
    [[nodiscard]] QString LongVersion() const;

    void SetMenuBar(MenuBar* bar) { menuBar_ = bar; }
    [[nodiscard]] MenuBar* menuBar() const { return menuBar_; }
    void AddMenuHandler(const QString& itemName, std::function<bool()> handler);
    [[nodiscard]] bool HasMenuHandler(const QString& itemName) const;

    // Carries out a chosen menu item: the quit item quits; otherwise the front window's handler
    // runs first, then, unless it returned true, the application's; the editing items that no
    // handler takes act on the focused text.
    void DispatchMenu(Window* front, const QString& itemName);

    // Asks the event loop to end with the exit code.
    void Quit(int exitCode = 0);
    [[nodiscard]] bool QuitRequested() const { return quitRequested_; }
    [[nodiscard]] int ExitCode() const { return exitCode_; }

private:
    MenuBar* menuBar_ = nullptr;
    QHash<QString, std::function<bool()>> menuHandlers_;
    bool quitRequested_ = false;
    int exitCode_ = 0;
};

// Has the signals by which the system asks a process to end (SIGTERM at a logout or shutdown,
// SIGINT, SIGHUP) quit the application as the quit item does, so that the releases after the
// event loop still run and the speech that was queued ends with the program. A second such
// signal ends the process at once. Call once, after the framework has been made.
void QuitOnTerminationSignals();

// The standard editing commands on the text that has the keyboard focus; false when the item
// is not one of them.
bool RunEditCommand(const QString& itemName);
