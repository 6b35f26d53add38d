/*
 * Keeps the application's state, routes chosen menu items and turns termination signals into an
 * orderly quit. A menu choice goes from the quit check to the front window's handler, then to the
 * application's handler and last to the editing commands on the focused text. A signal takes a
 * detour: its handler writes a byte into a socket pair, and the event loop reads it and calls
 * Quit. Register has to run before instance() can return the object.
 */
#include "application.h"

#include "buildinfo.h"
#include "menus.h"
#include "window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextEdit>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace {
Application* registered = nullptr;

// The signal handler only writes a byte here; the user-interface thread reads it and quits.
int signalSockets[2] = {-1, -1};

// Runs in the middle of whatever the signal interrupted, so it may call only async-signal-safe
// functions such as write, and no Qt code. errno is put back because the interrupted code may be
// about to read it. A failed write can be ignored: when the socket is full, unread bytes are
// already there to wake the reader.
extern "C" void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = saved;
}
}  // namespace

Application::Application() = default;

Application::~Application() {
    // Destroying an object that is not the registered one must leave the registration alone.
    if (registered == this) {
        registered = nullptr;
    }
}

Application* Application::instance() {
    return registered;
}

void Application::Register() {
    registered = this;
}

int Application::MajorVersion() const {
    return buildinfo::kMajorVersion;
}

int Application::MinorVersion() const {
    return buildinfo::kMinorVersion;
}

int Application::BugVersion() const {
    return buildinfo::kBugVersion;
}

QString Application::ShortVersion() const {
    return QString::fromLatin1(buildinfo::kShortVersion);
}

QString Application::LongVersion() const {
    return QString::fromLatin1(buildinfo::kLongVersion);
}

void Application::AddMenuHandler(const QString& itemName, std::function<bool()> handler) {
    menuHandlers_.insert(itemName, std::move(handler));
}

bool Application::HasMenuHandler(const QString& itemName) const {
    return menuHandlers_.contains(itemName);
}

void Application::DispatchMenu(Window* front, const QString& itemName) {
    // This lookup only serves to recognise the quit item; an item that the bar does not have still
    // goes on to the handlers below.
    MenuBar* bar = front ? front->ShownMenuBar() : menuBar_;
    if (MenuItem* item = bar ? bar->Find(itemName) : nullptr;
        item && item->kind() == MenuItem::Kind::Quit) {
        Quit(0);
        return;
    }
    bool handled = false;
    if (front && front->RunMenuHandler(itemName, &handled) && handled) {
        return;
    }
    if (const auto found = menuHandlers_.constFind(itemName); found != menuHandlers_.cend()) {
        // Through a copy: a handler may install another one under its own name.
        const std::function<bool()> handler = *found;
        // The result is ignored, so an application handler that returns false still keeps the item
        // from the editing commands.
        handler();
        return;
    }
    RunEditCommand(itemName);
}

void Application::Quit(int exitCode) {
    // QCoreApplication::exit has no effect while no event loop runs, so the request and its code
    // are also kept for QuitRequested() and ExitCode().
    quitRequested_ = true;
    exitCode_ = exitCode;
    QCoreApplication::exit(exitCode);
}

void QuitOnTerminationSignals() {
    if (signalSockets[0] >= 0) {
        return;
    }
    // Non-blocking ends keep the signal handler from stalling and let the read loop below finish.
    // If no pair can be made, the signals keep the actions they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0) {
        qWarning("Termination signals cannot be handled: %s", strerror(errno));
        return;
    }
    auto* notifier =
        new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        // Reads until nothing is left, since remaining bytes would activate the notifier again.
        // Several signals that arrive together thus lead to one quit.
        while (::read(signalSockets[1], bytes, sizeof bytes) > 0) {
        }
        if (Application* app = Application::instance()) {
            app->Quit(0);
        } else {
            QCoreApplication::exit(0);
        }
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // The handler goes after one signal: should quitting hang, the next signal ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

namespace {

template <class Edit>
bool runOn(Edit* edit, const QString& itemName) {
    if (itemName == QLatin1String("EditUndo")) {
        edit->undo();
    } else if (itemName == QLatin1String("EditCut")) {
        edit->cut();
    } else if (itemName == QLatin1String("EditCopy")) {
        edit->copy();
    } else if (itemName == QLatin1String("EditPaste")) {
        edit->paste();
    } else if (itemName == QLatin1String("EditSelectAll")) {
        edit->selectAll();
    } else if (itemName == QLatin1String("EditClear")) {
        // On a QLineEdit, del() without a selection would delete the character after the cursor,
        // hence the check. The other branch needs none, as removeSelectedText does nothing without
        // a selection.
        if constexpr (std::is_same_v<Edit, QLineEdit>) {
            if (edit->hasSelectedText()) {
                edit->del();
            }
        } else {
            edit->textCursor().removeSelectedText();
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool RunEditCommand(const QString& itemName) {
    // With no focused widget the pointer is null, every cast below gives null too, and the result
    // is false. QPlainTextEdit does not derive from QTextEdit, so each needs its own cast.
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        return runOn(line, itemName);
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        return runOn(plain, itemName);
    }
    if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        return runOn(rich, itemName);
    }
    return false;
}
