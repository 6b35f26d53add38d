#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QProcess;

// A screen of its own for one test: an Xvfb display that the program under test shows its
// windows on, worked from outside with the pointer and the keys (xdotool) and looked at with
// screenshots (ImageMagick), as a person at that screen would. There is no window manager, so
// the few things one does for a person (raising a window, giving it the keyboard focus) are
// done here on request.
class DesktopSession : public QObject {
public:
    // A top-level window as the X server has it: its id, its title and its box on the screen.
    struct XWindow {
        quint64 id = 0;
        QString name;
        QRect box;
    };

    explicit DesktopSession(QObject* parent = nullptr);
    ~DesktopSession() override;  // ends the display
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts Xvfb on a free display number (1280 by 1024, 24 bits, no TCP) and returns once it
    // takes clients; false with ErrorString otherwise.
    bool Start();
    // Ends the display and every window still on it.
    void Stop();
    [[nodiscard]] QString ErrorString() const { return error_; }
    [[nodiscard]] QString Display() const { return display_; }

    // The environment of a program shown on this display as a real X11 (xcb) window: `base`
    // with DISPLAY set and every setting that would put Qt on another platform removed.
    [[nodiscard]] QProcessEnvironment ProgramEnvironment(const QProcessEnvironment& base) const;

    // The mapped top-level windows, from the bottom of the stack to the top; the root window,
    // which xdotool counts among them, is not one.
    [[nodiscard]] QList<XWindow> VisibleWindows() const;
    // The mapped window with exactly this title, waiting up to timeoutMs for it.
    [[nodiscard]] std::optional<XWindow> WaitForWindow(const QString& name, int timeoutMs) const;
    // A mapped window with none of the ids in `before` (a menu, a message box), waiting for it.
    [[nodiscard]] std::optional<XWindow> WaitForNewWindow(const QList<XWindow>& before,
                                                          int timeoutMs) const;
    // The first mapped window, from the bottom of the stack, that `wanted` accepts, waiting up
    // to timeoutMs for one.
    [[nodiscard]] std::optional<XWindow> WaitForWindowWhere(
        const std::function<bool(const XWindow&)>& wanted, int timeoutMs) const;
    // True once no mapped window has the id, waiting up to timeoutMs.
    [[nodiscard]] bool WaitForWindowGone(quint64 id, int timeoutMs) const;

    // Pointer and keys, at screen coordinates.
    bool Click(QPoint at) const;
    bool Type(const QString& text) const;
    // Keys in xdotool's names: "Return", "ctrl+q", "shift+Tab".
    bool Key(const QString& keys) const;
    // What a window manager does when a person clicks a window: it comes to the top (Raise
    // returns once it stands there) and gets the keyboard focus.
    bool Raise(const XWindow& window) const;
    bool Focus(const XWindow& window) const;

    // The whole screen; a null image when it cannot be taken.
    [[nodiscard]] QImage Screenshot() const;

    // The boxes of the menu titles in the menu bar of a window whose menu bar lies above a
    // content area `contentHeight` high, left to right, found in a screenshot as runs of dark
    // pixels: the gap between two titles is wider than a space between the words of one title.
    [[nodiscard]] QList<QRect> MenuTitles(const XWindow& window, int contentHeight) const;
    // MenuTitles once it sees `count` titles, waiting up to timeoutMs: a window is mapped
    // before it is painted, and its bar is black until then. On a timeout, the titles last seen.
    [[nodiscard]] QList<QRect> WaitForMenuTitles(const XWindow& window, int contentHeight,
                                                 int count, int timeoutMs) const;

    // Runs xdotool on this display; its standard output goes to `output` when given.
    bool Xdotool(const QStringList& arguments, QString* output = nullptr) const;

private:
    [[nodiscard]] std::optional<XWindow> Describe(quint64 id) const;
    bool RunOnDisplay(const QString& program, const QStringList& arguments, QByteArray* output,
                      int timeoutMs = 10000) const;

    QProcess* xvfb_;
    QString display_;
    quint64 root_ = 0;
    mutable QString error_;
};

// The built program as a person starts it: a process of its own in a home folder of the test's,
// shown on a DesktopSession's screen. Its standard output and errors go to the test's.
class ProgramOnScreen : public QObject {
public:
    ProgramOnScreen(const DesktopSession& desktop, const QString& home, QObject* parent = nullptr);
    ~ProgramOnScreen() override;  // ends a program still running
    ProgramOnScreen(const ProgramOnScreen&) = delete;
    ProgramOnScreen& operator=(const ProgramOnScreen&) = delete;

    // The environment it starts with: the test's own, on the desktop's screen, in the home.
    [[nodiscard]] QProcessEnvironment& Environment() { return environment_; }
    // Starts the program (the built executable's path) and waits up to timeoutMs for its main
    // window; false with ErrorString.
    bool Start(const QString& program, int timeoutMs = 20000);
    [[nodiscard]] QString ErrorString() const { return error_; }
    [[nodiscard]] QProcess& Process() { return *process_; }
    [[nodiscard]] const DesktopSession::XWindow& MainWindow() const { return main_; }

    // The content area of the main window's design; its menu bar lies above it.
    static constexpr int kMainWidth = 717;
    static constexpr int kMainContentHeight = 418;
    // A point of a window's content area on the screen.
    [[nodiscard]] static QPoint At(const DesktopSession::XWindow& window, int contentHeight,
                                   QPoint content) {
        return window.box.topLeft() + QPoint(0, window.box.height() - contentHeight) + content;
    }
    [[nodiscard]] QPoint OnMain(QPoint content) const {
        return At(main_, kMainContentHeight, content);
    }

private:
    const DesktopSession& desktop_;
    QString home_;
    QProcessEnvironment environment_;
    QProcess* process_;
    DesktopSession::XWindow main_;
    QString error_;
};
