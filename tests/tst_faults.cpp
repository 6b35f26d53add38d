// What the application does when the world around it fails: the speech service dies during a
// reading, the library folder goes while the application runs, a story file is binary or huge
// or no file at all but a pipe or a device, the library holds thousands of stories. It must go on
// working and lose nothing. Speech is the real speech-dispatcher, heard on the sound server's null
// sink; message boxes are answered by script.

#include "support/audiorecorder.h"
#include "support/desktopsession.h"
#include "support/longtale.h"
#include "support/testapp.h"

#include "app/shared/module1.h"
#include "library/managestories.h"
#include "library/savefile.h"
#include "player/gui.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/opendialog.h"
#include "platform/speechtesting.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using Clock = AudioRecorder::Clock;

namespace {

const QString kLibrary = QStringLiteral("Documents/VizovUrez Bookshelf/");
const QString kUnavailable =
    QStringLiteral("Speech is not available on this computer configuration.");
const QString kCannotSpeak = QStringLiteral("I can't speak that text.");
const QString kNotSaved =
    QStringLiteral("The story could not be saved. Any earlier story with this title is unchanged.");

void Press(Canvas& pressArea) {
    QTest::mouseClick(&pressArea, Qt::LeftButton);
}

// Every file and folder below the home folder, with each file's bytes, to show that nothing
// was written anywhere.
QMap<QString, QByteArray> Tree(const QString& root) {
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        entries.insert(
            path.mid(root.size()),
            it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : "<folder>");
    }
    return entries;
}

// Runs scripts/speech-services.sh with one of its modes; true when it succeeded.
bool SpeechServices(const QString& mode) {
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.setStandardInputFile(QProcess::nullDevice());
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(FABULOR_SOURCE_DIR "/scripts/speech-services.sh"), mode});
    return script.waitForFinished(30000) && script.exitStatus() == QProcess::NormalExit &&
           script.exitCode() == 0;
}

// Brings the speech service back as the other tests expect it, however the test ends: the
// daemon that the script starts, with its own configuration.
class SpeechServiceRestorer {
public:
    SpeechServiceRestorer() = default;
    ~SpeechServiceRestorer() {
        if (!SpeechServices(QStringLiteral("restart-speechd"))) {
            qWarning("speech-dispatcher could not be started again");
        }
    }
    SpeechServiceRestorer(const SpeechServiceRestorer&) = delete;
    SpeechServiceRestorer& operator=(const SpeechServiceRestorer&) = delete;
};

// The longest time the event loop went without running while it lived: how long the user
// interface would have stood still.
class StallWatch {
public:
    StallWatch() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
        last_.start();
    }
    [[nodiscard]] qint64 LongestMs() {
        Tick();
        return longest_;
    }

private:
    void Tick() { longest_ = std::max(longest_, last_.restart()); }
    QTimer timer_;
    QElapsedTimer last_;
    qint64 longest_ = 0;
};

// A writer that turns up at a named pipe after a while, if the test has not ended by then: a
// reader that blocked on the pipe gets its text and goes on, so that the test can tell that it
// blocked instead of hanging with it.
class LateWriter {
public:
    LateWriter(const QByteArray& pipe, std::chrono::milliseconds after)
        : thread_([this, pipe, after] {
              std::unique_lock lock(mutex_);
              if (ended_.wait_for(lock, after, [this] { return end_; })) {
                  return;
              }
              // A reader gone between open and write must not end the test with SIGPIPE.
              sigset_t pipeSignal;
              sigemptyset(&pipeSignal);
              sigaddset(&pipeSignal, SIGPIPE);
              pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
              const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) {
                  (void)!::write(fd, "Written late.", 13);
                  ::close(fd);
              }
          }) {}
    ~LateWriter() {
        {
            std::lock_guard lock(mutex_);
            end_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }
    LateWriter(const LateWriter&) = delete;
    LateWriter& operator=(const LateWriter&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool end_ = false;
    std::thread thread_;
};

}  // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void speechServiceKilledDuringReading_data();
    void speechServiceKilledDuringReading();
    void libraryFolderGoesWhileRunning_data();
    void libraryFolderGoesWhileRunning();
    void oddStoryFile_data();
    void oddStoryFile();
    void storyThatIsNoRegularFile_data();
    void storyThatIsNoRegularFile();
    void fiveThousandStories();
    void anotherProgramCutsTheStory_data();
    void anotherProgramCutsTheStory();
    void readingStopsSoonAfterTheProgramDies();

private:
    // The recorder's waits; silence is a second of it.
    std::optional<Clock::time_point> WaitForSound(Clock::time_point after,
                                                  std::chrono::milliseconds timeout) {
        return recorder_.WaitForSound(after, timeout);
    }
    std::optional<Clock::time_point> WaitForSilence(Clock::time_point after,
                                                    std::chrono::milliseconds timeout) {
        return recorder_.WaitForSilence(after, 1s, timeout);
    }
    // Waits for the greeting of a new start to be over, so that what follows is a reading's.
    bool WaitForGreeting(Clock::time_point started) {
        const auto greeting = WaitForSound(started, 5s);
        return greeting && WaitForSilence(*greeting, 10s);
    }

    AudioRecorder recorder_;
};

void FaultsTest::initTestCase() {
    QVERIFY2(recorder_.Start(), qPrintable(recorder_.ErrorString()));
}

void FaultsTest::speechServiceKilledDuringReading_data() {
    QTest::addColumn<bool>("autospawn");
    // speech-dispatcher's client library starts the service itself when it finds none, unless
    // the user's configuration forbids it.
    QTest::newRow("the speech library may start the service") << true;
    QTest::newRow("the service is started by hand only") << false;
}

void FaultsTest::speechServiceKilledDuringReading() {
    QFETCH(bool, autospawn);
    SpeechServiceRestorer restorer;
    const auto started = AudioRecorder::Now();
    RunningApp app(RunningApp::Speech::Real, [&](const TestHome& home) {
        home.WriteFile(kLibrary + "Long Tale.txt", LongTale());
        if (!autospawn) {
            home.WriteFile(".config/speech-dispatcher/speechd.conf", "DisableAutoSpawn\n");
        }
    });
    QVERIFY2(WaitForGreeting(started), "no greeting: is speech-dispatcher running?");
    QVERIFY(MessageBoxes::Shown().isEmpty());

    auto clicked = AudioRecorder::Now();
    QVERIFY(ClickTitle("Long Tale"));
    QVERIFY2(WaitForSound(clicked, 3s), "the story was not read");

    const auto killed = AudioRecorder::Now();
    QVERIFY(SpeechServices(QStringLiteral("stop-speechd")));
    const auto silence = WaitForSilence(killed, 5s);
    QVERIFY2(silence, "the reading went on without the speech service");
    qInfo("speech-dispatcher stopped: silent after %.0f ms", Milliseconds(*silence - killed));

    // The channel has lost its service: Pause says so at once.
    StallWatch watch;
    Press(GUI().Canvas3());
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList{"Can't Pause End of Word."});
    MessageBoxes::ClearShown();

    // A title click makes the speech objects afresh.
    QElapsedTimer clickTime;
    clickTime.start();
    clicked = AudioRecorder::Now();
    QVERIFY(ClickTitle("Long Tale"));
    const qint64 clickMs = clickTime.elapsed();
    const auto sound = WaitForSound(clicked, 3s);
    qInfo("title click without the service took %lld ms: sound %s, messages \"%s\"", clickMs,
          sound ? qPrintable(QStringLiteral("after %1 ms").arg(Milliseconds(*sound - clicked)))
                : "none",
          qPrintable(MessageBoxes::ShownTexts().join("\" \"")));
    QVERIFY2(watch.LongestMs() < 2000, qPrintable(QString::number(watch.LongestMs())));
    if (autospawn) {
        // The library started a service of its own, and the story is read with no message.
        QVERIFY2(sound, "the story was not read on the service that the library started");
        QCOMPARE(MessageBoxes::ShownTexts(), QStringList());
        Press(GUI().Canvas2());  // Stop
        QVERIFY(WaitForSilence(AudioRecorder::Now(), 5s));
    } else {
        QVERIFY2(!sound, "speech without a service");
        QCOMPARE(MessageBoxes::ShownTexts(), QStringList({kUnavailable, kCannotSpeak}));
    }

    // Once the service is back the next click reads again, with no message.
    QVERIFY(SpeechServices(QStringLiteral("restart-speechd")));
    MessageBoxes::ClearShown();
    clicked = AudioRecorder::Now();
    QVERIFY(ClickTitle("Long Tale"));
    const auto again = WaitForSound(clicked, 5s);
    QVERIFY2(again, "no speech after the service came back");
    qInfo("service back: click to sound %.0f ms", Milliseconds(*again - clicked));
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList());
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
    Press(GUI().Canvas2());  // Stop
    QVERIFY(WaitForSilence(AudioRecorder::Now(), 5s));
}

void FaultsTest::libraryFolderGoesWhileRunning_data() {
    QTest::addColumn<bool>("fileInItsPlace");
    QTest::newRow("the folder is removed") << false;
    QTest::newRow("a file stands in its place") << true;
}

void FaultsTest::libraryFolderGoesWhileRunning() {
    QFETCH(bool, fileInItsPlace);
    RunningApp app(RunningApp::Speech::Recorded, [](const TestHome& home) {
        home.WriteFile(kLibrary + "Moon.txt", "The moon is round.\n");
        home.WriteFile(kLibrary + "Sun.txt", "The sun is hot.\n");
    });
    QCOMPARE(ListedTitles(), QStringList({"Moon", "Sun"}));
    const QString library = app.Home().Library();
    QVERIFY(QDir(library).removeRecursively());
    if (fileInItsPlace) {
        app.Home().WriteFile(kLibrary.chopped(1), "not a folder");
    }
    const auto before = Tree(app.Home().Path());

    // The rows still shown name stories that are gone: reading and deleting them find nothing.
    QVERIFY(ClickTitle("Sun"));
    MessageBoxes::SetNextAnswer(MsgAnswer::Ok);
    Press(GUI().Canvas4());  // Delete Story
    QVERIFY(MessageBoxes::ShownTexts().contains("Last chance - I'm going to clear the story"));
    QCOMPARE(ListedTitles(), QStringList());  // the delete rebuilt the list

    // The next rebuild lists nothing and says nothing.
    MessageBoxes::ClearShown();
    Press(GUI().Canvas2());  // Stop
    QCOMPARE(ListedTitles(), QStringList());
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList());

    // A save reports that it failed, writes nothing anywhere, and keeps its window and title.
    QVERIFY(ChooseMenuItem("ManageStoriesOpen"));
    ManageStories().EditField1().SetText("A story with nowhere to go.");
    Press(ManageStories().SaveFileAs());
    SaveFile().StoryName().SetText("Lost");
    Press(SaveFile().SaveStoryFile());
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList{kNotSaved});
    QVERIFY(SaveFile().isVisible());
    QCOMPARE(SaveFile().StoryName().Text(), QStringLiteral("Lost"));
    QCOMPARE(ManageStories().EditField1().Text(), QStringLiteral("A story with nowhere to go."));
    QCOMPARE(Tree(app.Home().Path()), before);
    QCOMPARE(ListedTitles(), QStringList());

    // The folder back, the same window saves the story that was kept.
    QFile::remove(library);
    QVERIFY(QDir().mkpath(library));
    MessageBoxes::ClearShown();
    Press(SaveFile().SaveStoryFile());
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList());
    QCOMPARE(ListedTitles(), QStringList{"Lost"});
    QFile saved(library + "/Lost.txt");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("A story with nowhere to go.\n"));
}

void FaultsTest::oddStoryFile_data() {
    // Each is read aloud at once and whole, with no message: bytes that are not UTF-8 are read
    // as Windows-1252, a character a byte, and the text is ASCII.
    QTest::addColumn<QByteArray>("content");
    QRandomGenerator random(20240501);
    QByteArray noise(1 << 20, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    QTest::newRow("1 MB of random bytes") << noise;
    QTest::newRow("50 MB of text") << LongTale().repeated(50 * 1024 * 1024 / LongTale().size());
}

void FaultsTest::oddStoryFile() {
    QFETCH(QByteArray, content);
    const auto started = AudioRecorder::Now();
    RunningApp app(RunningApp::Speech::Real, [&](const TestHome& home) {
        home.WriteFile(kLibrary + "Odd.txt", content);
        home.WriteFile(kLibrary + "Plain.txt", "A plain little story.\n");
    });
    QVERIFY2(WaitForGreeting(started), "no greeting: is speech-dispatcher running?");

    StallWatch watch;
    QElapsedTimer clickTime;
    clickTime.start();
    const auto clicked = AudioRecorder::Now();
    QVERIFY(ClickTitle("Odd"));
    const qint64 clickMs = clickTime.elapsed();
    const auto sound = WaitForSound(clicked, 3s);
    QVERIFY2(sound, "the story was not read");
    // A second of the reading, over which the window must stay live.
    QVERIFY(recorder_.WaitRecordedUntil(*sound + 1s));
    qInfo("%s: click took %lld ms, sound after %.0f ms, longest stall %lld ms",
          QTest::currentDataTag(), clickMs, Milliseconds(*sound - clicked), watch.LongestMs());
    QVERIFY2(*sound - clicked < 2s, qPrintable(QString::number(Milliseconds(*sound - clicked))));
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList());
    QCOMPARE(Module1::S.size(), content.size());
    QVERIFY2(watch.LongestMs() < 2000, qPrintable(QString::number(watch.LongestMs())));

    // The application goes on as before: Stop silences it and another story is read.
    const auto stopped = AudioRecorder::Now();
    Press(GUI().Canvas2());
    const auto silence = WaitForSilence(stopped, 5s);
    QVERIFY(silence && *silence - stopped < 500ms);
    MessageBoxes::ClearShown();
    const auto plain = AudioRecorder::Now();
    QVERIFY(ClickTitle("Plain"));
    QVERIFY2(WaitForSound(plain, 3s), "the next story was not read");
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList());
    Press(GUI().Canvas2());
}

void FaultsTest::storyThatIsNoRegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("clicked");  // else loaded into the story editor
    QTest::newRow("a named pipe, clicked") << "pipe" << true;
    QTest::newRow("a named pipe, loaded") << "pipe" << false;
    QTest::newRow("a link to a device, clicked") << "device" << true;
    QTest::newRow("a link to a device, loaded") << "device" << false;
}

void FaultsTest::storyThatIsNoRegularFile() {
    QFETCH(QString, kind);
    QFETCH(bool, clicked);
    RunningApp app(RunningApp::Speech::Recorded, [&](const TestHome& home) {
        home.WriteFile(kLibrary + "Plain.txt", "A plain little story.");
        const QByteArray odd = QFile::encodeName(home.Library() + "/Odd.txt");
        if (kind == "pipe") {
            QCOMPARE(::mkfifo(odd.constData(), 0644), 0);
        } else {
            QCOMPARE(::symlink("/dev/null", odd.constData()), 0);
        }
    });
    QCOMPARE(ListedTitles(), QStringList({"Odd", "Plain"}));
    const QString odd = app.Home().Library() + "/Odd.txt";
    LateWriter writer(QFile::encodeName(odd), 3s);
    SpeechTesting::ClearLog();
    if (!clicked) {
        QVERIFY(ChooseMenuItem("ManageStoriesOpen"));
        ManageStories().EditField1().SetText("kept");
        OpenDialogs::SetNextFile(odd);
    }

    QElapsedTimer took;
    took.start();
    if (clicked) {
        QVERIFY(ClickTitle("Odd"));
    } else {
        Press(ManageStories().LoadFile());
    }
    QVERIFY2(took.elapsed() < 1000, qPrintable(QStringLiteral("the %1 took %2 ms")
                                                   .arg(clicked ? "click" : "load")
                                                   .arg(took.elapsed())));
    QCOMPARE(SpeechTesting::Log().filter(" speak: "), QStringList());
    if (clicked) {
        // As with a story that cannot be read: nothing is read and nothing is said.
        QCOMPARE(MessageBoxes::ShownTexts(), QStringList());
        QCOMPARE(Module1::S, QString());
        QVERIFY(ClickTitle("Plain"));
        QVERIFY(SpeechTesting::Log().last().endsWith(" speak: A plain little story."));
    } else {
        QCOMPARE(MessageBoxes::ShownTexts(), QStringList{"The file could not be read."});
        QCOMPARE(ManageStories().EditField1().Text(), QStringLiteral("kept"));
        QCOMPARE(Module1::Book, QString());
    }
    QCOMPARE(ListedTitles(), QStringList({"Odd", "Plain"}));
}

void FaultsTest::fiveThousandStories() {
    // Titles in no order, in both letter cases, so that the sort has work to do.
    constexpr int kStories = 5000;
    QStringList titles;
    QRandomGenerator random(5000);
    for (int i = 0; i < kStories; ++i) {
        QString title = QStringLiteral("Story %1").arg(random.bounded(1000000), 7, 10, QChar('0'));
        title += QStringLiteral(" no %1").arg(i);
        if (random.bounded(2) == 0) {
            title = title.toLower();
        }
        titles << title;
    }
    QElapsedTimer startTime;
    RunningApp app(RunningApp::Speech::Recorded, [&](const TestHome& home) {
        for (const QString& title : titles) {
            home.WriteFile(kLibrary + title + ".txt", title.toUtf8());
        }
        startTime.start();
    });
    const qint64 startMs = startTime.elapsed();

    QStringList sorted = titles;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(ListedTitles(), sorted);

    QElapsedTimer rebuild;
    rebuild.start();
    Press(GUI().Canvas2());  // Stop rebuilds the list
    const qint64 rebuildMs = rebuild.elapsed();
    qInfo("5000 stories: start-up %lld ms, rebuild %lld ms", startMs, rebuildMs);
    QCOMPARE(ListedTitles(), sorted);
    // The bound is loose enough for a sanitizer build; it catches a rebuild that hangs the window.
    QVERIFY2(rebuildMs < 15000, qPrintable(QString::number(rebuildMs)));

    // The last of them reads like the first.
    QVERIFY(ClickTitle(sorted.last()));
    QCOMPARE(GUI().ListBox1().ListIndex(), kStories - 1);
    QVERIFY(SpeechTesting::Log().last().endsWith(" speak: " + sorted.last()));
}

void FaultsTest::anotherProgramCutsTheStory_data() {
    QTest::addColumn<QStringList>("spdSay");
    // What speech-dispatcher does with them: a cancel of all speech cancels every message of
    // the story; an important message cancels the one being spoken and holds back those behind
    // it until it has been said.
    QTest::newRow("a cancel of every client's speech") << QStringList{"--cancel"};
    QTest::newRow("an important message")
        << QStringList{"--priority", "important", "--wait", "Attention please."};
}

void FaultsTest::anotherProgramCutsTheStory() {
    QFETCH(QStringList, spdSay);
    const auto started = AudioRecorder::Now();
    RunningApp app(RunningApp::Speech::Real, [](const TestHome& home) {
        home.WriteFile(kLibrary + "Long Tale.txt", LongTale());
    });
    QVERIFY2(WaitForGreeting(started), "no greeting: is speech-dispatcher running?");
    const auto clicked = AudioRecorder::Now();
    QVERIFY(ClickTitle("Long Tale"));
    const auto sound = WaitForSound(clicked, 3s);
    QVERIFY2(sound, "the story was not read");
    QTRY_VERIFY_WITH_TIMEOUT(recorder_.SoundSeconds(*sound, AudioRecorder::Now()) > 1.5, 10000);

    QProcess other;
    other.setStandardInputFile(QProcess::nullDevice());
    other.start(QStringLiteral("spd-say"), spdSay);
    QVERIFY(other.waitForFinished(15000));
    const auto cut = AudioRecorder::Now();
    const auto silence = WaitForSilence(cut, 5s);
    QVERIFY2(silence && *silence - cut < 1s, "the story went on after it was cut");
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));

    // One press does what its caption says: Pause leaves the story silent...
    Press(GUI().Canvas3());
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Continue"));
    const auto paused = AudioRecorder::Now();
    QVERIFY(recorder_.WaitRecordedUntil(paused + 1500ms));
    QVERIFY2(recorder_.SilentBetween(paused, paused + 1500ms), "the story went on by itself");

    // ...and Continue takes it up at once.
    const auto continued = AudioRecorder::Now();
    Press(GUI().Canvas3());
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
    const auto again = WaitForSound(continued, 3s);
    QVERIFY2(again, "Continue did not take the story up");
    QVERIFY2(*again - continued < 1s,
             qPrintable(QString::number(Milliseconds(*again - continued))));
    QVERIFY(MessageBoxes::Shown().isEmpty());
    Press(GUI().Canvas2());  // Stop
    QVERIFY(WaitForSilence(AudioRecorder::Now(), 5s));
}

// When the program dies in the middle of a reading (a crash, SIGKILL), speech-dispatcher would go
// on speaking what the program had handed it: the reading must end with the program all the same,
// within a moment. The program is killed at several moments of a reading, so as to meet its
// windows at different places.
void FaultsTest::readingStopsSoonAfterTheProgramDies() {
    DesktopSession desktop;
    QVERIFY2(desktop.Start(), qPrintable(desktop.ErrorString()));
    Clock::duration longest{};
    QStringList heard;
    for (const auto into : {1500ms, 2300ms, 3100ms, 3900ms}) {
        TestHome home;
        home.WriteFile(kLibrary + "Long Tale.txt", LongTale());
        QProcessEnvironment environment =
            desktop.ProgramEnvironment(QProcessEnvironment::systemEnvironment());
        environment.insert(QStringLiteral("HOME"), home.Path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.Path() + "/.config");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setStandardInputFile(QProcess::nullDevice());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        const auto launched = AudioRecorder::Now();
        program.start(QStringLiteral(FABULOR_BINARY), {});
        QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));
        const auto window = desktop.WaitForWindow(QStringLiteral("Fabulor"), 20000);
        QVERIFY2(window, "no window titled Fabulor appeared");
        QVERIFY2(WaitForGreeting(launched), "no greeting");

        // The first row of the title list (ListBox1 at 243, 123 in the 418-point content area).
        const QPoint row =
            window->box.topLeft() + QPoint(243 + 150, window->box.height() - 418 + 123 + 17);
        const auto clicked = AudioRecorder::Now();
        QVERIFY(desktop.Click(row));
        const auto sound = WaitForSound(clicked, 3s);
        QVERIFY2(sound, "the story was not read");
        QVERIFY(QTest::qWaitFor([&] { return recorder_.RecordedUntil() >= *sound + into; },
                                static_cast<int>((into + 5s) / 1ms)));

        const auto killed = AudioRecorder::Now();
        program.kill();  // SIGKILL
        QVERIFY(program.waitForFinished(5000));
        const auto silence = WaitForSilence(killed, 40s);
        QVERIFY2(silence, "the reading did not end");
        longest = std::max(longest, *silence - killed);
        heard << QStringLiteral("%1 ms").arg(Milliseconds(*silence - killed), 0, 'f', 0);
    }
    qInfo("heard after SIGKILL: %s", qPrintable(heard.join(", ")));
    QVERIFY2(longest <= 1s, qPrintable(heard.join(", ")));
}

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
