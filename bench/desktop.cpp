// What a person at the screen meets, measured from outside: the built program started as a
// process of its own on the X display that bench/run gives it ($DISPLAY), worked with real
// pointer clicks and keys (xdotool), looked at on the screen (the X server's own pixels) and
// heard on a null sink through a speech-dispatcher of the benchmark's own. Each figure is the
// median of its rounds, taken in turns with its yardstick in the same run:
//   - start to the title list drawn, with 0, 2,000 and 20,000 stories, against a bare Qt window;
//   - a title click to the first sound, against spd-say; Pause to silence, Continue to sound and
//     Stop to silence, with 1, 2,000 and 20,000 stories, Stop against spd-say --cancel;
//   - memory, idle, with 20,000 titles and while reading a 5 MB story;
//   - with accessibility on (an AT-SPI bus on the session bus) and 20,000 stories, a menu
//     command answered after the window shows.
//   DISPLAY=:N DBUS_SESSION_BUS_ADDRESS=... scripts/speech-services.sh
//       build/bench/fabulor_bench_desktop [rounds] [start]
// With "start" it measures the start figures alone, for trying a change to the start quickly.
//
// Prints one line per figure: "BENCH<TAB>what<TAB>value<TAB>unit<TAB>compared with".

#include "stories.h"

#include "support/audiorecorder.h"
#include "support/speechservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = AudioRecorder::Clock;

namespace {

// The main window's design: its content area and the boxes in it that a person looks at and
// presses.
constexpr int kMainContentHeight = 418;
constexpr int kBareContentHeight = 418;
const QRect kTitleList{243, 123, 454, 275};  // ListBox1
constexpr QPoint kFirstTitle{243 + 150, 123 + 17};
constexpr QPoint kStop{61 + 62, 62 + 25};            // Canvas2
constexpr QPoint kPauseContinue{61 + 62, 133 + 25};  // Canvas3
// The first title of the menu bar, "&File", near the left end of the bar.
constexpr int kFileMenuX = 20;

// Pixels darker than this (of 255) are ink: the text of a row.
constexpr int kInk = 110;

const QByteArray kSentence =
    "Once upon a time a little red car lived in a garage at the end of a long and winding road, "
    "and every morning it went out to see the world. ";

// ---- The screen, asked directly of the X server: fast enough to sample every few milliseconds.

class Screen {
public:
    struct Window {
        xcb_window_t id = 0;
        QString name;
        QRect box;
    };
    struct Look {
        size_t hash = 0;
        int ink = 0;  // dark pixels
    };

    ~Screen() {
        if (connection_) {
            xcb_disconnect(connection_);
        }
    }

    bool Open() {
        int number = 0;
        connection_ = xcb_connect(nullptr, &number);
        if (xcb_connection_has_error(connection_)) {
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (; it.rem && number > 0; --number) {
            xcb_screen_next(&it);
        }
        root_ = it.data->root;
        size_ = QSize(it.data->width_in_pixels, it.data->height_in_pixels);
        return true;
    }

    // The mapped top-level windows; without a window manager they are the root's children.
    [[nodiscard]] std::vector<Window> Mapped() const {
        std::vector<Window> windows;
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (!tree) {
            return windows;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_geometry_cookie_t> geometries;
        std::vector<xcb_get_property_cookie_t> names;
        for (int i = 0; i < count; ++i) {
            attributes.push_back(xcb_get_window_attributes(connection_, children[i]));
            geometries.push_back(xcb_get_geometry(connection_, children[i]));
            names.push_back(xcb_get_property(connection_, 0, children[i], XCB_ATOM_WM_NAME,
                                             XCB_GET_PROPERTY_TYPE_ANY, 0, 256));
        }
        for (int i = 0; i < count; ++i) {
            auto* attribute = xcb_get_window_attributes_reply(connection_, attributes[i], nullptr);
            auto* geometry = xcb_get_geometry_reply(connection_, geometries[i], nullptr);
            auto* name = xcb_get_property_reply(connection_, names[i], nullptr);
            if (attribute && geometry && attribute->map_state == XCB_MAP_STATE_VIEWABLE) {
                const QString title =
                    name ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)),
                                             xcb_get_property_value_length(name))
                         : QString();
                windows.push_back(
                    {children[i], title,
                     QRect(geometry->x, geometry->y, geometry->width, geometry->height)});
            }
            std::free(attribute);
            std::free(geometry);
            std::free(name);
        }
        std::free(tree);
        return windows;
    }

    [[nodiscard]] std::optional<Window> Find(const QString& name) const {
        for (const Window& window : Mapped()) {
            if (window.name == name) {
                return window;
            }
        }
        return std::nullopt;
    }

    [[nodiscard]] std::optional<Look> Grab(QRect box) const {
        box &= QRect(QPoint(0, 0), size_);
        if (box.isEmpty()) {
            return std::nullopt;
        }
        auto* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, qint16(box.x()),
                          qint16(box.y()), quint16(box.width()), quint16(box.height()), ~0U),
            nullptr);
        if (!image) {
            return std::nullopt;
        }
        const uint8_t* data = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        Look look{.hash = qHash(QByteArrayView(data, length)), .ink = 0};
        // 24-bit depth comes as four bytes a pixel: blue, green, red, unused.
        for (int i = 0; i + 3 < length; i += 4) {
            if ((data[i] * 11 + data[i + 1] * 59 + data[i + 2] * 30) / 100 < kInk) {
                ++look.ink;
            }
        }
        std::free(image);
        return look;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    QSize size_;
};

Screen* screen = nullptr;
AudioRecorder* recorder = nullptr;

// Runs a helper program to its end, its output discarded; true when it succeeded.
bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool Xdotool(const QStringList& arguments) {
    return Run(QStringLiteral("xdotool"), arguments);
}

// A click as a person makes it: the pointer moves there and the button goes down and up.
Clock::time_point Click(QPoint at) {
    const auto before = Clock::now();
    Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    return before;
}

// A point of a window's content area on the screen; the menu bar lies above the content.
QPoint At(const Screen::Window& window, int contentHeight, QPoint content) {
    return window.box.topLeft() + QPoint(0, window.box.height() - contentHeight) + content;
}

QRect At(const Screen::Window& window, int contentHeight, QRect content) {
    return content.translated(At(window, contentHeight, QPoint(0, 0)));
}

// ---- Waiting, always with a bound

std::optional<Screen::Window> WaitForWindow(const QString& name, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        if (auto window = screen->Find(name)) {
            return window;
        }
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

std::optional<Screen::Window> WaitForNewWindow(const std::vector<Screen::Window>& before,
                                               Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        for (const Screen::Window& window : screen->Mapped()) {
            if (std::none_of(before.begin(), before.end(),
                             [&](const Screen::Window& old) { return old.id == window.id; })) {
                return window;
            }
        }
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

struct Settled {
    Clock::time_point at;  // when the box took the look that it then kept
    int ink = 0;
};

// Samples a box of the screen until it has kept one look for `settle`; the time it took that look.
std::optional<Settled> WaitUntilSettled(QRect box, Clock::time_point deadline,
                                        Clock::duration settle = 1s) {
    std::optional<size_t> last;
    Settled settled{Clock::now(), 0};
    while (Clock::now() < deadline) {
        const auto sampled = Clock::now();
        const auto look = screen->Grab(box);
        if (look && (!last || look->hash != *last)) {
            last = look->hash;
            settled = {sampled, look->ink};
        } else if (last && sampled - settled.at >= settle) {
            return settled;
        }
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

std::optional<double> SoundAfter(Clock::time_point start, std::chrono::milliseconds timeout = 10s) {
    const auto sound = recorder->WaitForSound(start, timeout);
    return sound ? std::optional(Milliseconds(*sound - start)) : std::nullopt;
}

std::optional<double> SilenceAfter(Clock::time_point start,
                                   std::chrono::milliseconds timeout = 10s) {
    const auto silence = recorder->WaitForSilence(start, 300ms, timeout);
    return silence ? std::optional(Milliseconds(*silence - start)) : std::nullopt;
}

void Quiet() {
    (void)recorder->WaitForSilence(Clock::now(), 400ms, 60s);
}

// ---- Figures and the table

struct Figures {
    std::vector<double> values;
    int failures = 0;
    void Add(std::optional<double> value) {
        if (value) {
            values.push_back(*value);
        } else {
            ++failures;
        }
    }
    [[nodiscard]] bool Empty() const { return values.empty(); }
    [[nodiscard]] double Median() const {
        if (values.empty()) {
            return -1;
        }
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// One row: the figure, its yardstick and ratio when it has one, and whether it meets its goal.
void Row(const QString& what, const Figures& ours, const char* unit, const Figures* yardstick,
         const QString& yardstickName, const QString& goal, const std::function<bool()>& met) {
    QString against;
    if (yardstick) {
        against = QStringLiteral("%1 %2 %3: %4x")
                      .arg(yardstickName)
                      .arg(yardstick->Median(), 0, 'f', 1)
                      .arg(QLatin1String(unit))
                      .arg(ours.Median() / yardstick->Median(), 0, 'f', 2);
    }
    if (!goal.isEmpty()) {
        const int failures = ours.failures + (yardstick ? yardstick->failures : 0);
        const bool ok = !ours.Empty() && failures == 0 && met();
        against += (against.isEmpty() ? QString() : QStringLiteral("; ")) +
                   QStringLiteral("goal %1: %2").arg(goal, ok ? "met" : "NOT MET");
    }
    const int failures = ours.failures + (yardstick ? yardstick->failures : 0);
    if (failures) {
        against += QStringLiteral(" (%1 rounds gave no figure)").arg(failures);
    }
    std::printf("BENCH\t%s\t%.1f\t%s\t%s\n", qPrintable(what), ours.Median(), unit,
                against.isEmpty() ? "-" : qPrintable(against));
    std::fflush(stdout);
}

// ---- Libraries and programs

// A home folder whose library holds `count` stories: a long tale that sorts first, then stories
// of random titles. With `bigStory`, the first story is a 5 MB book instead. Made once a run.
QString MakeHome(const QString& root, int count, bool bigStory = false) {
    const QString home = QStringLiteral("%1/%2%3").arg(root).arg(count).arg(bigStory ? "big" : "");
    const QString library = home + QStringLiteral("/Documents/VizovUrez Bookshelf");
    if (QDir(home).exists()) {
        return home;
    }
    QDir().mkpath(library);
    QDir().mkpath(home + QStringLiteral("/.config"));
    if (count > 0) {
        QFile first(library + (bigStory ? "/!Big book.txt" : "/!Long tale.txt"));
        first.open(QIODevice::WriteOnly);
        first.write(kSentence.repeated(bigStory ? 5 * 1024 * 1024 / kSentence.size() + 1 : 40));
    }
    WriteRandomStories(library, 1, count, count);
    return home;
}

struct Program {
    QString path;
    QString title;
    int contentHeight;
    QRect drawn;  // the box, in the content area, whose drawing ends the start
};

class Running {
public:
    Running(const Program& program, const QString& home, bool accessibility) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_ACCESSIBILITY",
                                 "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"}) {
            environment.remove(QLatin1String(name));
        }
        if (!home.isEmpty()) {
            environment.insert(QStringLiteral("HOME"), home);
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                               home + QStringLiteral("/.config"));
        }
        if (accessibility) {
            environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"),
                               QStringLiteral("1"));
        }
        process_.setProcessEnvironment(environment);
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        started_ = Clock::now();
        process_.start(program.path, {});
        process_.waitForStarted(5000);
    }
    ~Running() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    [[nodiscard]] Clock::time_point Started() const { return started_; }
    [[nodiscard]] double ResidentMiB() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
        if (!status.open(QIODevice::ReadOnly)) {
            return -1;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
            }
        }
        return -1;
    }

private:
    QProcess process_;
    Clock::time_point started_;
};

struct Start {
    std::optional<Screen::Window> window;
    std::optional<double> drawnMs;
    int ink = 0;
};

// Starts the program and waits until its window is on the screen and the box that ends its
// start keeps its look.
Start StartAndWait(const Running& running, const Program& program) {
    Start start;
    const auto deadline = running.Started() + 90s;
    start.window = WaitForWindow(program.title, deadline);
    if (!start.window) {
        return start;
    }
    const auto settled =
        WaitUntilSettled(At(*start.window, program.contentHeight, program.drawn), deadline);
    if (settled) {
        start.drawnMs = Milliseconds(settled->at - running.Started());
        start.ink = settled->ink;
    }
    return start;
}

std::optional<double> SpdSayToSound(const QString& text) {
    Quiet();
    const auto start = Clock::now();
    Run(QStringLiteral("spd-say"), {text});
    const auto heard = SoundAfter(start);
    Run(QStringLiteral("spd-say"), {QStringLiteral("--cancel")});
    return heard;
}

std::optional<double> SpdCancelToSilence(const QString& text) {
    Quiet();
    const auto said = Clock::now();
    Run(QStringLiteral("spd-say"), {text});
    if (!SoundAfter(said)) {
        return std::nullopt;
    }
    QTest::qWait(1500);
    const auto start = Clock::now();
    Run(QStringLiteral("spd-say"), {QStringLiteral("--cancel")});
    return SilenceAfter(start);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const Program fabulor{QStringLiteral(FABULOR_BINARY), QStringLiteral("Fabulor"),
                          kMainContentHeight, kTitleList};
    const Program bare{QStringLiteral(FABULOR_BARE_WINDOW), QStringLiteral("Bare"),
                       kBareContentHeight, QRect(0, 0, 717, kBareContentHeight)};

    Screen display;
    if (!display.Open()) {
        std::fprintf(stderr, "no X display at DISPLAY=%s\n", qgetenv("DISPLAY").constData());
        return 1;
    }
    screen = &display;
    PrivateSpeechService service;
    if (!service.Start()) {
        std::fprintf(stderr, "%s\n", qPrintable(service.ErrorString()));
        return 1;
    }
    AudioRecorder audio(service.Sink());
    recorder = &audio;
    if (!audio.Start()) {
        std::fprintf(stderr, "%s\n", qPrintable(audio.ErrorString()));
        return 1;
    }
    QTemporaryDir homes;
    bool complete = true;

    // Start to the list drawn, each size in turn with the bare window.
    Figures idle;
    Figures full;
    for (const int count : {0, 2000, 20000}) {
        const QString home = MakeHome(homes.path(), count);
        Figures ours;
        Figures yardstick;
        for (int round = 0; round < rounds; ++round) {
            {
                Running running(bare, QString(), false);
                yardstick.Add(StartAndWait(running, bare).drawnMs);
            }
            Running running(fabulor, home, false);
            const Start start = StartAndWait(running, fabulor);
            if (start.drawnMs && (start.ink > 0) != (count > 0)) {
                std::fprintf(stderr, "%d stories: the list settled %s rows\n", count,
                             count > 0 ? "without" : "with");
                complete = false;
            }
            ours.Add(start.drawnMs);
            if (count == 0) {
                idle.Add(running.ResidentMiB());
            } else if (count == 20000) {
                full.Add(running.ResidentMiB());
            }
        }
        const double limit = count == 0 ? 1.1 : 2;
        Row(QStringLiteral("start to the title list drawn, %L1 stories").arg(count), ours, "ms",
            &yardstick, QStringLiteral("bare window"),
            count == 2000 ? QString() : QStringLiteral("<= %1x").arg(limit),
            [&] { return ours.Median() <= limit * yardstick.Median(); });
    }

    if (argc > 2 && qstrcmp(argv[2], "start") == 0) {
        return complete ? 0 : 1;
    }

    // Reading controls, pressed on the screen, with libraries of three sizes.
    const QString story = QString::fromLatin1(kSentence);
    Figures spdSay;
    Figures spdCancel;
    for (const int count : {1, 2000, 20000}) {
        const QString home = MakeHome(homes.path(), count);
        Running running(fabulor, home, false);
        const Start start = StartAndWait(running, fabulor);
        if (!start.drawnMs) {
            std::fprintf(stderr, "%d stories: the main window did not settle\n", count);
            complete = false;
            continue;
        }
        const Screen::Window& window = *start.window;
        Figures click;
        Figures pause;
        Figures resume;
        Figures stop;
        for (int round = 0; round < rounds; ++round) {
            Quiet();
            const auto clicked = Click(At(window, kMainContentHeight, kFirstTitle));
            const auto heard = SoundAfter(clicked);
            click.Add(heard);
            if (heard) {
                QTest::qWait(1500);  // let it read for a while, as a listener would
                const auto paused = Click(At(window, kMainContentHeight, kPauseContinue));
                pause.Add(SilenceAfter(paused));
                QTest::qWait(500);
                const auto continued = Click(At(window, kMainContentHeight, kPauseContinue));
                resume.Add(SoundAfter(continued));
                QTest::qWait(1000);
                const auto stopped = Click(At(window, kMainContentHeight, kStop));
                stop.Add(SilenceAfter(stopped));
            }
            spdSay.Add(SpdSayToSound(story));
            spdCancel.Add(SpdCancelToSilence(story));
        }
        const QString stories =
            QStringLiteral("%L1 stor%2").arg(count).arg(count == 1 ? "y" : "ies");
        Row(QStringLiteral("title click to sound, %1").arg(stories), click, "ms", &spdSay,
            QStringLiteral("spd-say"), QString(), {});
        Row(QStringLiteral("Pause to silence, %1").arg(stories), pause, "ms", nullptr, QString(),
            QStringLiteral("<= 300 ms"), [&] { return pause.Median() <= 300; });
        Row(QStringLiteral("Continue to sound, %1").arg(stories), resume, "ms", nullptr, QString(),
            QString(), {});
        Row(QStringLiteral("Stop to silence, %1").arg(stories), stop, "ms", &spdCancel,
            QStringLiteral("spd-say --cancel"), QString(), {});
    }

    // A 5 MB story: the click to its sound, and the memory that reading it takes.
    {
        const QString home = MakeHome(homes.path(), 1, true);
        Running running(fabulor, home, false);
        const Start start = StartAndWait(running, fabulor);
        Figures click;
        Figures reading;
        if (start.drawnMs) {
            for (int round = 0; round < rounds; ++round) {
                Quiet();
                const auto clicked = Click(At(*start.window, kMainContentHeight, kFirstTitle));
                click.Add(SoundAfter(clicked));
                QTest::qWait(1000);
                reading.Add(running.ResidentMiB());
                Click(At(*start.window, kMainContentHeight, kStop));
            }
        }
        Row(QStringLiteral("title click to sound, a 5 MB story"), click, "ms", &spdSay,
            QStringLiteral("spd-say"), QString(), {});
        Row(QStringLiteral("memory, resident, idle"), idle, "MiB", nullptr, QString(), QString(),
            {});
        Row(QStringLiteral("memory, resident, 20,000 titles listed"), full, "MiB", &idle,
            QStringLiteral("idle"), QString(), {});
        Row(QStringLiteral("memory, resident, reading a 5 MB story"), reading, "MiB", &idle,
            QStringLiteral("idle"), QString(), {});
    }

    // With accessibility on: the window shows, and at once a person opens "Manage Stories" >
    // "Open Story Window" with the pointer and the keys.
    if (!Run(QStringLiteral("dbus-send"),
             {QStringLiteral("--session"), QStringLiteral("--print-reply"),
              QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
              QStringLiteral("org.a11y.Bus.GetAddress")})) {
        std::fprintf(stderr, "no AT-SPI bus on the session bus (DBUS_SESSION_BUS_ADDRESS)\n");
        complete = false;
    } else {
        Figures answered[2];
        const int counts[2] = {20000, 0};
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < 2; ++i) {
                const QString home = MakeHome(homes.path(), counts[i]);
                Running running(fabulor, home, true);
                const auto window = WaitForWindow(fabulor.title, running.Started() + 30s);
                if (!window) {
                    answered[i].Add(std::nullopt);
                    continue;
                }
                const auto shown = Clock::now();
                const auto before = screen->Mapped();
                Click(window->box.topLeft() +
                      QPoint(kFileMenuX, (window->box.height() - kMainContentHeight) / 2));
                const auto menu = WaitForNewWindow(before, shown + 120s);
                // From "&File", two menus on, to "Manage Stories" and its one item.
                if (menu && Xdotool({QStringLiteral("key"), QStringLiteral("Right"),
                                     QStringLiteral("Right"), QStringLiteral("Return")})) {
                    const auto editor =
                        WaitForWindow(QStringLiteral("Manage Stories"), shown + 120s);
                    answered[i].Add(editor ? std::optional(Milliseconds(Clock::now() - shown))
                                           : std::nullopt);
                } else {
                    answered[i].Add(std::nullopt);
                }
            }
        }
        Row(QStringLiteral("accessibility on, 20,000 stories: shown to menu answered"), answered[0],
            "ms", &answered[1], QStringLiteral("no stories"), QStringLiteral("<= 1000 ms"),
            [&] { return answered[0].Median() <= 1000; });
    }
    return complete ? 0 : 1;
}
