// Fabulor on the desktop, beyond its everyday session: the built program started afresh for each
// case on a screen of its own (Xvfb), worked from outside with the pointer and the keys, heard
// on the null sink through the real speech-dispatcher, asked by the system to end, pointed at a
// web server of the test's own through the system's proxy setting, and worked by a screen
// reader over the accessibility bus. A failed case leaves a screenshot of the whole screen in
// the artifacts folder.

#include "support/accessibilitybus.h"
#include "support/audiorecorder.h"
#include "support/desktopsession.h"
#include "support/httpserver.h"
#include "support/longtale.h"
#include "support/testhome.h"

#include "buildinfo.h"
#include "player/builtinstories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QtTest>

#include <csignal>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;
using Clock = AudioRecorder::Clock;
using XWindow = DesktopSession::XWindow;

namespace {

constexpr int kMain = ProgramOnScreen::kMainContentHeight;

// Centres of controls in their window's content area, from the windows' design tables.
constexpr QPoint kStop{61 + 62, 62 + 25};   // Canvas2
constexpr QPoint kKagi{61 + 60, 378 + 11};  // "Support Orvane"
constexpr QPoint kFirstTitle{243 + 150, 123 + 17};
constexpr QPoint kFirstRow{243 + 100, 52 + 17};
// Inside each built-in story row, right of its title.
constexpr QPoint kFirstRowFill{243 + 440, 52 + 17};
constexpr QPoint kSecondRowFill{243 + 440, 87 + 17};
// On the left edge of the press area over both rows, where its focus ring runs.
constexpr QPoint kRowsEdge{243 + 1, 52 + 50};
constexpr int kSelfTestContentHeight = 102;
constexpr QPoint kCheckForUpdates{28 + 78, 61 + 10};  // selfTest.PushButton1
constexpr int kUpdateContentHeight = 120;
constexpr QPoint kUpdateCancel{208 + 36, 80 + 10};  // updateWindow.PushButton1
constexpr int kAboutContentHeight = 258;
constexpr QPoint kEmailAuthor{72 + 60, 180 + 10};
constexpr QPoint kVisitWebSite{72 + 60, 217 + 10};

// Menu titles of MenuBar1, left to right.
constexpr int kMenuTitles = 6;
// The update window is narrower than the bar: it shows the first four titles and the button
// that holds the rest.
constexpr int kUpdateMenuTitles = 5;
constexpr int kManageStoriesMenu = 2;
constexpr int kCheckForUpdateMenu = 4;
constexpr int kHelpMenu = 5;

const QColor kChosen{56, 117, 215};
const QColor kWhiteFill{255, 255, 255};

const QString kLibrary = QStringLiteral("Documents/VizovUrez Bookshelf");

// Silence is half a second without sound: longer than the pauses between words and sentences.
constexpr std::chrono::milliseconds kSilence = 500ms;

QString ArtifactPath(const QString& name) {
    QDir().mkpath(QStringLiteral(FABULOR_ARTIFACTS_DIR));
    return QStringLiteral(FABULOR_ARTIFACTS_DIR "/") + name;
}

// The other processes of the built program that run in `home` besides `program`: the guard that
// the program leaves to end its speech once it is gone.
QList<qint64> OtherProcessesOfTheProgram(const QString& home, qint64 program) {
    const QString binary = QFileInfo(QStringLiteral(FABULOR_BINARY)).canonicalFilePath();
    const QByteArray inHome = QByteArray(1, '\0') + "HOME=" + home.toLocal8Bit() + '\0';
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == program ||
            QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) != binary) {
            continue;
        }
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) &&
            (QByteArray(1, '\0') + environment.readAll()).contains(inHome)) {
            found << pid;
        }
    }
    return found;
}

// A process that has ended is no longer running, also while nobody has reaped it yet.
bool Running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line.at(state) != 'Z';
}

QString Describe(const QColor& color) {
    return QStringLiteral("(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void typingAtStartLeavesTheBuiltInStories();
    void endingSignalEndsTheReading_data();
    void endingSignalEndsTheReading();
    void guardEndsWithTheProgram_data();
    void guardEndsWithTheProgram();
    void modalCheckKeepsTheCommandsOut();
    void linksOpenWithTheDesktopOpener();
    void screenReaderPressesTheDrawnButtons();
    void speechMessageStandsOverTheMainWindow();
    void focusRingOfTheRowsIsAnOutline();

private:
    // A program in a fresh home with the long tale in its library, started on the screen; null
    // (after a failed check) when its main window did not come.
    ProgramOnScreen* Launch(const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        home_.emplace();
        home_->WriteFile(kLibrary + QStringLiteral("/Long Tale.txt"), LongTale());
        program_.emplace(desktop_, home_->Path());
        if (adjust) {
            adjust(program_->Environment());
        }
        launched_ = AudioRecorder::Now();
        if (!program_->Start(QStringLiteral(FABULOR_BINARY))) {
            qWarning("%s", qPrintable(program_->ErrorString()));
            return nullptr;
        }
        return &*program_;
    }
    // Waits for the greeting to be heard and to end, so that what follows is heard apart.
    bool AfterGreeting() {
        const auto greeting = recorder_.WaitForSound(launched_, 15s);
        return greeting && recorder_.WaitForSilence(*greeting, kSilence, 10s);
    }
    // Chooses an item of a window's menu bar by pointer, once the bar shows its `shown` titles:
    // the menu's title, then the item, the `item`-th of the menu's `items`. Returns the menu
    // that opened, or nothing.
    std::optional<XWindow> ChooseByPointer(const XWindow& window, int contentHeight, int shown,
                                           int title, int item, int items) {
        const QList<QRect> titles = desktop_.WaitForMenuTitles(window, contentHeight, shown, 5000);
        if (titles.size() != shown) {
            qWarning("%d menu titles seen where the bar shows %d", int(titles.size()), shown);
            return std::nullopt;
        }
        const QList<XWindow> before = desktop_.VisibleWindows();
        if (!desktop_.Click(titles.at(title).center())) {
            return std::nullopt;
        }
        const auto menu = desktop_.WaitForNewWindow(before, 5000);
        if (!menu) {
            qWarning("the menu did not open");
            return std::nullopt;
        }
        const int rowHeight = menu->box.height() / items;
        desktop_.Click(
            {menu->box.center().x(), menu->box.top() + rowHeight * item + rowHeight / 2});
        return menu;
    }
    [[nodiscard]] QColor PixelOnMain(const QImage& screen, QPoint content) const {
        return screen.pixelColor(program_->OnMain(content));
    }

    DesktopSession desktop_;
    AudioRecorder recorder_;
    std::optional<TestHome> home_;
    std::optional<ProgramOnScreen> program_;
    Clock::time_point launched_;
};

void DesktopTest::initTestCase() {
    QDir artifacts(QStringLiteral(FABULOR_ARTIFACTS_DIR));
    for (const QString& old : artifacts.entryList({QStringLiteral("desktop-*-failed.png")})) {
        artifacts.remove(old);
    }
    QVERIFY2(recorder_.Start(), qPrintable(recorder_.ErrorString()));
    QVERIFY2(desktop_.Start(), qPrintable(desktop_.ErrorString()));
}

void DesktopTest::cleanup() {
    if (QTest::currentTestFailed()) {
        desktop_.Screenshot().save(
            ArtifactPath(QStringLiteral("desktop-%1-failed.png")
                             .arg(QLatin1String(QTest::currentTestFunction()))));
    }
    program_.reset();
    home_.reset();
    // Whatever a program left queued, should it not have ended well, stays out of the next case.
    QProcess::execute(QStringLiteral("spd-say"), {QStringLiteral("--cancel")});
}

void DesktopTest::cleanupTestCase() {
    desktop_.Stop();
}

void DesktopTest::typingAtStartLeavesTheBuiltInStories() {
    ProgramOnScreen* program = Launch();
    QVERIFY(program);
    QVERIFY2(AfterGreeting(), "the greeting was not heard to its end");

    // Typed into the window as it first comes up, as a person who has just started it would:
    // whatever has the focus then must not be a text nobody sees.
    QVERIFY(desktop_.Focus(program->MainWindow()));
    QVERIFY(desktop_.Key(QStringLiteral("ctrl+a")));
    QVERIFY(desktop_.Type(QStringLiteral("Hello")));

    // The first row still reads the children's story, which goes on for many seconds; "Hello"
    // would be over in one.
    const auto pressed = AudioRecorder::Now();
    QVERIFY(desktop_.Click(program->OnMain(kFirstRow)));
    const auto heard = recorder_.WaitForSound(pressed, 3s);
    QVERIFY2(heard, "the first row read nothing");
    const bool long_story = QTest::qWaitFor(
        [&] { return recorder_.SoundSeconds(*heard, AudioRecorder::Now()) > 3; }, 10000);
    QVERIFY2(long_story,
             qPrintable(QStringLiteral("the first row read only %1 s: the typing reached its story")
                            .arg(recorder_.SoundSeconds(*heard, AudioRecorder::Now()))));
}

void DesktopTest::endingSignalEndsTheReading_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM, as at a logout") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void DesktopTest::endingSignalEndsTheReading() {
    QFETCH(int, signal);
    ProgramOnScreen* program = Launch();
    QVERIFY(program);
    QVERIFY2(AfterGreeting(), "the greeting was not heard to its end");
    const auto clicked = AudioRecorder::Now();
    QVERIFY(desktop_.Click(program->OnMain(kFirstTitle)));
    const auto started = recorder_.WaitForSound(clicked, 3s);
    QVERIFY2(started, "the story was not read");
    QTRY_VERIFY_WITH_TIMEOUT(recorder_.SoundSeconds(*started, AudioRecorder::Now()) > 1, 10000);

    const auto sent = AudioRecorder::Now();
    QCOMPARE(::kill(pid_t(program->Process().processId()), signal), 0);
    QVERIFY2(program->Process().waitForFinished(5000), "the program did not end");
    QCOMPARE(program->Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->Process().exitCode(), 0);
    const auto silence = recorder_.WaitForSilence(sent, kSilence, 10s);
    QVERIFY2(silence, "the reading went on after the program had ended");
    QVERIFY2(
        *silence - sent <= 500ms,
        qPrintable(
            QStringLiteral("silent %1 ms after the signal").arg(Milliseconds(*silence - sent))));
    QVERIFY(desktop_.WaitForWindowGone(program->MainWindow().id, 5000));
}

void DesktopTest::guardEndsWithTheProgram_data() {
    QTest::addColumn<bool>("killed");
    QTest::newRow("Quit") << false;
    QTest::newRow("SIGKILL") << true;
}

// Once a story is read, the program leaves a small process of its own to end its speech should it
// die; that process must end with the program, however the program ends, and hold nothing of the
// program's meanwhile (a terminal or a test run would wait for the output it holds).
void DesktopTest::guardEndsWithTheProgram() {
    QFETCH(bool, killed);
    ProgramOnScreen* program = Launch();
    QVERIFY(program);
    const qint64 pid = program->Process().processId();
    QVERIFY2(AfterGreeting(), "the greeting was not heard to its end");
    const auto clicked = AudioRecorder::Now();
    QVERIFY(desktop_.Click(program->OnMain(kFirstTitle)));
    QVERIFY2(recorder_.WaitForSound(clicked, 3s), "the story was not read");

    QList<qint64> guards;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     guards = OtherProcessesOfTheProgram(home_->Path(), pid);
                     return !guards.isEmpty();
                 },
                 10000),
             "the program left no guard");
    QCOMPARE(guards.size(), 1);
    const qint64 guard = guards.first();
    const QString fds = QStringLiteral("/proc/%1/fd").arg(guard);
    const QStringList held =
        QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(held.size(), 1);
    QVERIFY2(QFile::symLinkTarget(fds + '/' + held.first()).contains(QStringLiteral("pipe:")),
             qPrintable(QFile::symLinkTarget(fds + '/' + held.first())));

    if (killed) {
        program->Process().kill();
    } else {
        QVERIFY(desktop_.Focus(program->MainWindow()));
        QVERIFY(desktop_.Key(QStringLiteral("ctrl+q")));
    }
    QVERIFY2(program->Process().waitForFinished(10000), "the program did not end");
    QVERIFY2(QTest::qWaitFor([&] { return !Running(guard); }, 1000),
             "the guard was still running a second after the program had ended");
    QVERIFY(desktop_.WaitForWindowGone(program->MainWindow().id, 5000));
}

void DesktopTest::modalCheckKeepsTheCommandsOut() {
    HttpServer server;
    server.HoldRequests();
    // The version file is asked for through the system's proxy setting, here the test's server.
    const QUrl proxy(server.Url(QStringLiteral("/")));
    ProgramOnScreen* program = Launch([&](QProcessEnvironment& environment) {
        environment.insert(QStringLiteral("http_proxy"),
                           QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()));
        environment.remove(QStringLiteral("no_proxy"));
        environment.remove(QStringLiteral("NO_PROXY"));
    });
    QVERIFY(program);
    const XWindow main = program->MainWindow();

    QVERIFY(ChooseByPointer(main, kMain, kMenuTitles, kCheckForUpdateMenu, 0, 1));
    const auto selfTest = desktop_.WaitForWindow(QStringLiteral("Self Test"), 5000);
    QVERIFY2(selfTest, "\"Check Now\" showed no version window");
    QVERIFY(
        desktop_.Click(ProgramOnScreen::At(*selfTest, kSelfTestContentHeight, kCheckForUpdates)));
    const auto update = desktop_.WaitForWindow(QStringLiteral("Update"), 5000);
    QVERIFY2(update, "\"Check for Updates\" showed no update window");
    QTRY_VERIFY2_WITH_TIMEOUT(!server.Requests().isEmpty(), "the version file was not asked for",
                              5000);

    // The update window's own bar, while the check runs modally: the command is inert.
    const auto menu =
        ChooseByPointer(*update, kUpdateContentHeight, kUpdateMenuTitles, kManageStoriesMenu, 0, 1);
    QVERIFY(menu);
    QVERIFY2(!desktop_.WaitForWindow(QStringLiteral("Manage Stories"), 1500),
             "the story editor opened behind the modal check");
    QVERIFY(desktop_.Key(QStringLiteral("Escape")));
    QVERIFY(desktop_.WaitForWindowGone(menu->id, 5000));
    QVERIFY2(desktop_.WaitForWindow(QStringLiteral("Update"), 100), "the update window went");

    // Once the check has ended the commands work again.
    QVERIFY(desktop_.Click(ProgramOnScreen::At(*update, kUpdateContentHeight, kUpdateCancel)));
    QVERIFY2(desktop_.WaitForWindowGone(update->id, 5000), "Cancel did not end the check");
    QVERIFY(ChooseByPointer(main, kMain, kMenuTitles, kManageStoriesMenu, 0, 1));
    QVERIFY2(desktop_.WaitForWindow(QStringLiteral("Manage Stories"), 5000),
             "\"Open Story Window\" did nothing after the check");
}

void DesktopTest::linksOpenWithTheDesktopOpener() {
    // The desktop's own opener (xdg-open) hands a web or mail address to the browser; the
    // browser here is a stand-in that writes down what it was given.
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("opened.txt"));
    const QString browser = bin.filePath(QStringLiteral("x-www-browser"));
    {
        QFile script(browser);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(record).toUtf8());
    }
    QVERIFY(QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    auto opened = [&] {
        QFile file(record);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    };

    ProgramOnScreen* program = Launch([&](QProcessEnvironment& environment) {
        environment.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') +
                                                       environment.value(QStringLiteral("PATH")));
        // No desktop of a kind that would bring its own opener, and no browser named elsewhere.
        for (const char* name :
             {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
              "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
            environment.remove(QLatin1String(name));
        }
    });
    QVERIFY(program);

    QVERIFY(desktop_.Click(program->OnMain(kKagi)));
    const QString order = QString::fromLatin1(buildinfo::kOrderUrl);
    QTRY_VERIFY2_WITH_TIMEOUT(opened().contains(order),
                              qPrintable("\"Support Orvane\" opened: " + opened().join(" | ")),
                              10000);

    // "FABU Help" > "About...", the second of its two items.
    QVERIFY(ChooseByPointer(program->MainWindow(), kMain, kMenuTitles, kHelpMenu, 1, 2));
    const auto about = desktop_.WaitForWindow(QStringLiteral("About..."), 5000);
    QVERIFY2(about, "\"About...\" showed no window");
    QVERIFY(desktop_.Click(ProgramOnScreen::At(*about, kAboutContentHeight, kVisitWebSite)));
    const QString website = QString::fromLatin1(buildinfo::kWebsite);
    QTRY_VERIFY2_WITH_TIMEOUT(opened().contains(website),
                              qPrintable("\"Visit Web Site\" opened: " + opened().join(" | ")),
                              10000);
    QVERIFY(desktop_.Click(ProgramOnScreen::At(*about, kAboutContentHeight, kEmailAuthor)));
    const QString mail = QStringLiteral("mailto:") + QString::fromLatin1(buildinfo::kAuthorEmail);
    QTRY_VERIFY2_WITH_TIMEOUT(opened().contains(mail),
                              qPrintable("\"Email Author\" opened: " + opened().join(" | ")),
                              10000);
    QCOMPARE(opened(), QStringList({order, website, mail}));
}

void DesktopTest::screenReaderPressesTheDrawnButtons() {
    AccessibilityBus bus;
    QVERIFY2(bus.Start(), qPrintable(bus.ErrorString()));
    ProgramOnScreen* program = Launch([&](QProcessEnvironment& environment) {
        environment = bus.ProgramEnvironment(environment);
    });
    QVERIFY(program);
    const QString push = QStringLiteral("push button");

    // Pause/Continue: its name follows its caption.
    const auto pause = bus.WaitForObject(push, QStringLiteral("Pause"), 10000);
    QVERIFY2(pause, "no push button named Pause on the accessibility bus");
    QVERIFY2(bus.Actions(*pause).contains(QStringLiteral("Press")),
             qPrintable("Pause offers: " + bus.Actions(*pause).join(", ")));
    QVERIFY2(bus.DoAction(*pause, QStringLiteral("Press")), qPrintable(bus.ErrorString()));
    QVERIFY2(bus.WaitForObject(push, QStringLiteral("Continue"), 5000),
             "pressing Pause did not turn its caption to Continue");

    const auto stop = bus.WaitForObject(push, QStringLiteral("Stop"), 5000);
    QVERIFY(stop);
    QVERIFY2(bus.DoAction(*stop, QStringLiteral("Press")), qPrintable(bus.ErrorString()));
    QVERIFY2(bus.WaitForObject(push, QStringLiteral("Pause"), 5000),
             "pressing Stop did not turn the caption back to Pause");
    const auto remove = bus.WaitForObject(push, QStringLiteral("Delete Story"), 5000);
    QVERIFY(remove);
    QVERIFY(bus.Actions(*remove).contains(QStringLiteral("Press")));

    // Each built-in story row is a button of its title that chooses and reads that row.
    const QString firstTitle = CarStoryText().section(QLatin1Char('\r'), 0, 0);
    const auto second = bus.WaitForObject(push, QStringLiteral("Christmas Story"), 5000);
    QVERIFY2(second, "no push button for the second built-in story");
    const auto first = bus.WaitForObject(push, firstTitle, 5000);
    QVERIFY2(first, "no push button for the first built-in story");

    auto rowColours = [&] {
        const QImage screen = desktop_.Screenshot();
        return std::pair{PixelOnMain(screen, kFirstRowFill), PixelOnMain(screen, kSecondRowFill)};
    };
    const auto pressed = AudioRecorder::Now();
    QVERIFY2(bus.DoAction(*second, QStringLiteral("Press")), qPrintable(bus.ErrorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(
        rowColours() == std::pair(kWhiteFill, kChosen),
        qPrintable("rows after pressing the second: " + Describe(rowColours().first) + " " +
                   Describe(rowColours().second)),
        5000);
    QVERIFY2(recorder_.WaitForSound(pressed, 5s), "the Christmas story was not read");
    QVERIFY2(bus.DoAction(*first, QStringLiteral("Press")), qPrintable(bus.ErrorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(
        rowColours() == std::pair(kChosen, kWhiteFill),
        qPrintable("rows after pressing the first: " + Describe(rowColours().first) + " " +
                   Describe(rowColours().second)),
        5000);
}

void DesktopTest::speechMessageStandsOverTheMainWindow() {
    QTemporaryDir nowhere;
    // The message is the program's one window besides its main window.
    QList<XWindow> others = desktop_.VisibleWindows();
    ProgramOnScreen* program = Launch([&](QProcessEnvironment& environment) {
        environment.insert(QStringLiteral("SPEECHD_ADDRESS"),
                           QStringLiteral("unix_socket:") + nowhere.filePath("speechd.sock"));
    });
    QVERIFY(program);
    const XWindow main = program->MainWindow();
    others.append(main);
    // Where it is first seen mapped is where it stands: it is placed before it is mapped.
    const auto box = desktop_.WaitForNewWindow(others, 10000);
    QVERIFY2(box, "no message came up");
    QVERIFY2(main.box.contains(box->box.center()),
             qPrintable(QStringLiteral("the message stands at (%1, %2), the main window at "
                                       "(%3, %4) to (%5, %6)")
                            .arg(box->box.center().x())
                            .arg(box->box.center().y())
                            .arg(main.box.left())
                            .arg(main.box.top())
                            .arg(main.box.right())
                            .arg(main.box.bottom())));
}

void DesktopTest::focusRingOfTheRowsIsAnOutline() {
    ProgramOnScreen* program = Launch();
    QVERIFY(program);
    QVERIFY(desktop_.Focus(program->MainWindow()));
    // Tab until the press area over the rows has the focus and shows its ring.
    auto ringShown = [&](const QImage& screen) {
        const QColor edge = PixelOnMain(screen, kRowsEdge);
        return edge.blue() > edge.red() + 60;
    };
    QImage screen;
    bool ring = false;
    for (int tabs = 0; tabs < 6 && !ring; ++tabs) {
        QVERIFY(desktop_.Key(QStringLiteral("Tab")));
        ring = QTest::qWaitFor(
            [&] {
                screen = desktop_.Screenshot();
                return ringShown(screen);
            },
            1000);
    }
    QVERIFY2(ring, "no focus ring came round the built-in story rows");
    // Neither row is chosen: both stay white inside the ring.
    QCOMPARE(Describe(PixelOnMain(screen, kFirstRowFill)), Describe(kWhiteFill));
    QCOMPARE(Describe(PixelOnMain(screen, kSecondRowFill)), Describe(kWhiteFill));
}

QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
