/*
 * Gives tests a private X screen and drives it as a user would. DesktopSession starts Xvfb, learns
 * its display number and then runs xdotool and import as short-lived processes on that display to
 * list windows, send input and take screenshots. Start must succeed first, since the other calls
 * use display_ and root_. The waiting methods poll those commands through PollUntil.
 * ProgramOnScreen runs the program under test on the same screen with a home directory of its own
 * and waits for its main window.
 */
#include "support/desktopsession.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>

namespace {

constexpr int kPollMs = 50;

// Pixels darker than this (of 255) are the ink of a menu title.
constexpr int kInk = 110;
// Columns without ink between two words of one title ("Manage Stories") are fewer than this;
// between two titles there are more.
constexpr int kTitleGap = 8;

// Asks `done` again every kPollMs, letting the test's events run in between, until it holds or
// the time is up.
template <class Done>
bool PollUntil(int timeoutMs, Done done) {
    // The condition is asked before the clock, so a timeout of 0 still gives one try;
    // ProgramOnScreen::Start relies on that. A slow condition can overrun the limit, as time is
    // checked only between tries.
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QTest::qWait(kPollMs);
    }
    return true;
}

QProcessEnvironment WithDisplay(QProcessEnvironment environment, const QString& display) {
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

}  // namespace

// ---- DesktopSession

DesktopSession::DesktopSession(QObject* parent) : QObject(parent), xvfb_(new QProcess(this)) {}

DesktopSession::~DesktopSession() {
    Stop();
}

void DesktopSession::Stop() {
    if (xvfb_->state() != QProcess::NotRunning) {
        xvfb_->terminate();
        if (!xvfb_->waitForFinished(3000)) {
            xvfb_->kill();
            xvfb_->waitForFinished(3000);
        }
    }
}

bool DesktopSession::Start() {
    xvfb_->setStandardInputFile(QProcess::nullDevice());
    // Standard output carries the display number and standard error the reason for a failure, so
    // they must not be mixed.
    xvfb_->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd: the server takes the first free display number itself and writes it once it
    // accepts clients, so two sessions started at once never meet on one display. -noreset:
    // the screen stays as it is between the clients that come and go.
    xvfb_->start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1280x1024x24")});
    if (!xvfb_->waitForStarted(5000)) {
        error_ = QStringLiteral("Xvfb did not start: ") + xvfb_->errorString();
        return false;
    }
    QByteArray number;
    const QDeadlineTimer deadline(10000);
    // The number may arrive in pieces, and only the newline shows that it is whole: "1" followed
    // by "2\n" is display 12, not 1. The loop also ends when the server exits.
    while (!number.contains('\n') && !deadline.hasExpired() &&
           xvfb_->state() == QProcess::Running) {
        xvfb_->waitForReadyRead(kPollMs);
        number += xvfb_->readAllStandardOutput();
    }
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (!number.contains('\n') || !ok) {
        error_ = QStringLiteral("Xvfb gave no display: ") +
                 QString::fromLocal8Bit(xvfb_->readAllStandardError()).trimmed();
        return false;
    }
    display_ = QStringLiteral(":%1").arg(display);
    // xdotool's search lists the root window too, and its name matches every search.
    QString root;
    // Depth 0 limits the search to the root window. This needs display_, so it comes after the
    // number has been read. VisibleWindows uses the id to leave the root out.
    if (Xdotool({QStringLiteral("search"), QStringLiteral("--maxdepth"), QStringLiteral("0"),
                 QStringLiteral("--name"), QString()},
                &root)) {
        root_ = root.trimmed().toULongLong();
    }
    // toULongLong yields 0 for text that is no number, so 0 stands for no root window.
    if (root_ == 0) {
        error_ = QStringLiteral("no root window on ") + display_;
        return false;
    }
    return true;
}

QProcessEnvironment DesktopSession::ProgramEnvironment(const QProcessEnvironment& base) const {
    QProcessEnvironment environment = WithDisplay(base, display_);
    // An inherited QT_QPA_PLATFORM such as "offscreen" would keep the program's windows off this X
    // screen, and WAYLAND_DISPLAY could lead it to another one.
    for (const char* name : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "WAYLAND_DISPLAY"}) {
        environment.remove(QLatin1String(name));
    }
    return environment;
}

// Blocks until the command ends, without running the test's event loop. On a failure error_ says
// which step went wrong.
bool DesktopSession::RunOnDisplay(const QString& program, const QStringList& arguments,
                                  QByteArray* output, int timeoutMs) const {
    QProcess process;
    process.setProcessEnvironment(WithDisplay(QProcessEnvironment::systemEnvironment(), display_));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        error_ = program + QStringLiteral(" did not start: ") + process.errorString();
        return false;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        error_ = program + QStringLiteral(" did not finish: ") + arguments.join(QLatin1Char(' '));
        return false;
    }
    // Output is handed over before the exit code is checked, so a caller that tolerates failure
    // still gets what was printed. When the command does not start or finish, *output is left as
    // it was.
    if (output) {
        *output = process.readAllStandardOutput();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error_ = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
                 QStringLiteral(" failed: ") +
                 QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

bool DesktopSession::Xdotool(const QStringList& arguments, QString* output) const {
    QByteArray bytes;
    const bool ok = RunOnDisplay(QStringLiteral("xdotool"), arguments, &bytes);
    // Set on failure too, then to whatever was printed or to an empty string.
    if (output) {
        *output = QString::fromUtf8(bytes);
    }
    return ok;
}

std::optional<DesktopSession::XWindow> DesktopSession::Describe(quint64 id) const {
    const QString window = QString::number(id);
    QString text;
    // The window may go between the search and this question; then it is not there.
    if (!Xdotool({QStringLiteral("getwindowname"), window, QStringLiteral("getwindowgeometry"),
                  QStringLiteral("--shell"), window},
                 &text)) {
        return std::nullopt;
    }
    // The two chained commands print the name on the first line and then lines such as X=10, Y=20,
    // WIDTH=300 and HEIGHT=200, which become QRect(10, 20, 300, 200). Other keys are ignored.
    QStringList lines = text.split(QLatin1Char('\n'));
    XWindow found{.id = id, .name = lines.value(0), .box = {}};
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    for (const QString& line : lines.mid(1)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("X")) {
            x = value;
        } else if (key == QLatin1String("Y")) {
            y = value;
        } else if (key == QLatin1String("WIDTH")) {
            width = value;
        } else if (key == QLatin1String("HEIGHT")) {
            height = value;
        }
    }
    found.box = QRect(x, y, width, height);
    return found;
}

QList<DesktopSession::XWindow> DesktopSession::VisibleWindows() const {
    QString ids;
    // xdotool reports "no window found" by failing: that is an empty screen, not an error.
    Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QString()},
            &ids);
    QList<XWindow> windows;
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Left in, the root would look like a window that is open at every moment.
        if (id.toULongLong() == root_) {
            continue;
        }
        // A window that closed since the search is dropped from the list.
        if (auto window = Describe(id.toULongLong())) {
            windows.append(*window);
        }
    }
    return windows;
}

std::optional<DesktopSession::XWindow> DesktopSession::WaitForWindow(const QString& name,
                                                                     int timeoutMs) const {
    // The whole title must match, case included.
    return WaitForWindowWhere([&](const XWindow& window) { return window.name == name; },
                              timeoutMs);
}

std::optional<DesktopSession::XWindow> DesktopSession::WaitForNewWindow(
    const QList<XWindow>& before, int timeoutMs) const {
    // Windows are told apart by id, so a second window with a known title counts as new. `before`
    // has to be taken ahead of the action that opens the window.
    return WaitForWindowWhere(
        [&](const XWindow& window) {
            return std::none_of(before.begin(), before.end(),
                                [&](const XWindow& old) { return old.id == window.id; });
        },
        timeoutMs);
}

std::optional<DesktopSession::XWindow> DesktopSession::WaitForWindowWhere(
    const std::function<bool(const XWindow&)>& wanted, int timeoutMs) const {
    std::optional<XWindow> found;
    // The result of PollUntil can be dropped, since `found` is set exactly when the condition
    // held. If several windows match, the first in xdotool's order is taken.
    PollUntil(timeoutMs, [&] {
        const QList<XWindow> windows = VisibleWindows();
        const auto it = std::find_if(windows.begin(), windows.end(), wanted);
        if (it != windows.end()) {
            found = *it;
        }
        return found.has_value();
    });
    return found;
}

bool DesktopSession::WaitForWindowGone(quint64 id, int timeoutMs) const {
    return PollUntil(timeoutMs, [&] {
        // The list holds visible windows only, so a window that is hidden but not destroyed counts
        // as gone.
        const QList<XWindow> windows = VisibleWindows();
        return std::none_of(windows.begin(), windows.end(),
                            [&](const XWindow& window) { return window.id == id; });
    });
}

bool DesktopSession::Click(QPoint at) const {
    // No --sync: it waits for a motion that never comes when the pointer is there already. The
    // server takes the move and the click in order all the same.
    return Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Goes to whichever window has the keyboard focus, so call Focus first when that may be another
// one.
bool DesktopSession::Type(const QString& text) const {
    return Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool DesktopSession::Key(const QString& keys) const {
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")};
    // Spaces separate strokes that are pressed one after another: "ctrl+a Delete" becomes two
    // arguments, while the plus sign joins keys held together.
    arguments += keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return Xdotool(arguments);
}

bool DesktopSession::Raise(const XWindow& window) const {
    if (!Xdotool({QStringLiteral("windowraise"), QString::number(window.id)})) {
        return false;
    }
    // xdotool leaves before the server has restacked: the next click would find the old order.
    if (!PollUntil(5000, [&] {
            // The search lists windows from the bottom of the stack to the top, so the last one is
            // uppermost. last() must not be called on an empty list.
            const QList<XWindow> windows = VisibleWindows();
            return !windows.isEmpty() && windows.last().id == window.id;
        })) {
        error_ = QStringLiteral("window %1 did not come to the top").arg(window.id);
        return false;
    }
    return true;
}

bool DesktopSession::Focus(const XWindow& window) const {
    // With --sync xdotool returns only once the window has the focus, so keys sent next do not go
    // to the old one.
    return Xdotool(
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window.id)});
}

QImage DesktopSession::Screenshot() const {
    QByteArray png;
    // "png:-" makes import write the picture to standard output, so no temporary file is needed. A
    // failure gives a null image, which callers have to check.
    if (!RunOnDisplay(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")},
                      &png)) {
        return {};
    }
    return QImage::fromData(png, "PNG");
}

QList<QRect> DesktopSession::MenuTitles(const XWindow& window, int contentHeight) const {
    const QImage screen = Screenshot();
    // The menu bar is what the window has above its content. Under 8 pixels there is no room for a
    // bar with text, and the result is empty.
    const int barHeight = window.box.height() - contentHeight;
    if (screen.isNull() || barHeight < 8) {
        return {};
    }
    // Text rows only: the bar's own edges and a highlighted title's frame stay out.
    const int top = window.box.top() + 2;
    // Leaves out two rows at each edge: for a bar 22 high at y = 100, which covers rows 100 to
    // 121, rows 102 to 119 are searched.
    const int bottom = window.box.top() + barHeight - 3;
    // A window may reach beyond the sides of the screen, and pixel() must not be asked for columns
    // outside the image.
    const int left = std::max(window.box.left(), 0);
    const int right = std::min(window.box.right(), screen.width() - 1);
    // A column counts as ink when one dark pixel is in it, which takes dark text on a lighter bar.
    auto inked = [&](int x) {
        for (int y = top; y <= bottom; ++y) {
            if (qGray(screen.pixel(x, y)) < kInk) {
                return true;
            }
        }
        return false;
    };
    QList<QRect> titles;
    int start = -1;
    int last = -1;
    for (int x = left; x <= right; ++x) {
        if (!inked(x)) {
            continue;
        }
        // With the last ink at column 40, ink at 48 leaves 7 empty columns and continues the
        // title; ink at 49 leaves 8 and begins a new one.
        if (start >= 0 && x - last > kTitleGap) {
            // The box spans the ink in width but the whole bar in height, in screen coordinates,
            // so its centre can be passed to Click.
            titles.append(QRect(start, window.box.top(), last - start + 1, barHeight));
            start = -1;
        }
        if (start < 0) {
            start = x;
        }
        last = x;
    }
    // No gap follows the last title, so the loop leaves it open and it is added here.
    if (start >= 0) {
        titles.append(QRect(start, window.box.top(), last - start + 1, barHeight));
    }
    return titles;
}

QList<QRect> DesktopSession::WaitForMenuTitles(const XWindow& window, int contentHeight, int count,
                                               int timeoutMs) const {
    QList<QRect> titles;
    // The titles of the latest try are returned even when time runs out, so the caller must
    // compare their number with `count`.
    PollUntil(timeoutMs, [&] {
        titles = MenuTitles(window, contentHeight);
        return titles.size() == count;
    });
    return titles;
}

// ---- ProgramOnScreen

ProgramOnScreen::ProgramOnScreen(const DesktopSession& desktop, const QString& home,
                                 QObject* parent)
    : QObject(parent),
      desktop_(desktop),
      home_(home),
      environment_(desktop.ProgramEnvironment(QProcessEnvironment::systemEnvironment())),
      process_(new QProcess(this)) {
    // environment_ was built from the session's display just before, so the session must be
    // started before this object is made. XDG_CONFIG_HOME is set as well because an inherited one
    // would take precedence over HOME/.config.
    environment_.insert(QStringLiteral("HOME"), home);
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
}

ProgramOnScreen::~ProgramOnScreen() {
    if (process_->state() != QProcess::NotRunning) {
        // Asks first, so that the program can shut down in order; it is killed only after 5 s.
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
}

bool ProgramOnScreen::Start(const QString& program, int timeoutMs) {
    process_->setProcessEnvironment(environment_);
    process_->setWorkingDirectory(home_);
    // The program's output goes straight to the test's own, where it can be read beside the
    // results.
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->start(program, {});
    if (!process_->waitForStarted(5000)) {
        error_ = QStringLiteral("the program did not start: ") + process_->errorString();
        return false;
    }
    // By its width too: a message box at start-up may bear the program's name as well.
    std::optional<DesktopSession::XWindow> main;
    // The inner wait of 0 ms takes a single look, so the state of the process is checked on each
    // round. A program that exits early ends the wait at once instead of using up timeoutMs.
    PollUntil(timeoutMs, [&] {
        main = desktop_.WaitForWindowWhere(
            [](const DesktopSession::XWindow& window) {
                return window.name == QLatin1String("Fabulor") && window.box.width() == kMainWidth;
            },
            0);
        return main || process_->state() != QProcess::Running;
    });
    if (!main) {
        error_ = QStringLiteral("no main window appeared");
        return false;
    }
    main_ = *main;
    return true;
}
