// Fabulor as its users meet it: the built program, started as a process of its own on a screen
// of its own (Xvfb) in a fresh home folder, worked only from outside with the pointer and the
// keys, and heard on the sound server's null sink through the real speech-dispatcher.
//
// The test functions are one session with one running program, in this order, each taking the
// program up where the one before left it:
//   firstStartCreatesLibraryAndGreets   the program starts (initTestCase) and greets
//   droppedStoryIsListedAfterRebuild    adds the story "Long Tale" to the folder and the list
//   pauseContinueAndStopActOnTheSound   reads "Long Tale"
//   editorSavesStoryIntoTheList         adds "A Short Poem" through the story editor
//   deleteAsksAndRemovesTheStory        removes "A Short Poem" again
//   quitEndsTheProgram                  ends the program
// What was heard is kept as endtoend-session.wav and the main window as endtoend-main-window.png
// in the artifacts folder; a failed step leaves a screenshot of the whole screen beside them.

#include "support/audiorecorder.h"
#include "support/desktopsession.h"
#include "support/longtale.h"
#include "support/testhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using Clock = AudioRecorder::Clock;
using XWindow = DesktopSession::XWindow;

namespace {

// The content areas of the windows' designs; the menu bar lies above them.
constexpr int kMainContentHeight = 418;
constexpr int kEditorContentHeight = 453;
constexpr int kSaveContentHeight = 192;

// Centres of controls in their window's content area, from the windows' design tables.
constexpr QPoint kStop{61 + 62, 62 + 25};            // Canvas2
constexpr QPoint kPauseContinue{61 + 62, 133 + 25};  // Canvas3
constexpr QPoint kDeleteStory{47 + 75, 279 + 25};    // Canvas4
constexpr QPoint kEditField{20 + 207, 50 + 161};     // ManageStories.EditField1
constexpr QPoint kSaveFile{492 + 62, 245 + 25};      // ManageStories.SaveFileAs
constexpr QPoint kStoryName{21 + 227, 80 + 19};      // SaveFile.StoryName
constexpr QPoint kSaveStory{47 + 75, 141 + 15};      // SaveFile.SaveStoryFile

// A row of ListBox1 (243, 123, 454 wide): its rows follow the 30-point text, about 34 high.
QPoint TitleRow(int row) {
    return {243 + 150, 123 + 17 + 34 * row};
}

// The menu bar MenuBar1 and the place of "Manage Stories" in it.
constexpr int kMenuTitles = 6;
constexpr int kManageStoriesMenu = 2;

const QString kLibrary = QStringLiteral("Documents/VizovUrez Bookshelf");

// Silence is a second without sound: longer than the pauses between words and sentences.
constexpr std::chrono::milliseconds kSilence = 1s;
const QString kLongTitle = QStringLiteral("Long Tale");
const QString kShortTitle = QStringLiteral("A Short Poem");  // sorts above kLongTitle
const QString kShortText = QStringLiteral("Twinkle, twinkle, little star.");

QString ArtifactPath(const QString& name) {
    QDir().mkpath(QStringLiteral(FABULOR_ARTIFACTS_DIR));
    return QStringLiteral(FABULOR_ARTIFACTS_DIR "/") + name;
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void firstStartCreatesLibraryAndGreets();
    void droppedStoryIsListedAfterRebuild();
    void pauseContinueAndStopActOnTheSound();
    void editorSavesStoryIntoTheList();
    void deleteAsksAndRemovesTheStory();
    void quitEndsTheProgram();

private:
    [[nodiscard]] QPoint OnMain(QPoint content) const {
        return ProgramOnScreen::At(main_, kMainContentHeight, content);
    }

    // What was heard from `from` on, a mark for every 100 ms: '#' sound, '.' silence.
    [[nodiscard]] QString Heard(Clock::time_point from, Clock::duration span) const {
        QString marks;
        for (auto at = from; at < from + span; at += 100ms) {
            marks +=
                recorder_.SoundSeconds(at, at + 100ms) > 0 ? QLatin1Char('#') : QLatin1Char('.');
        }
        return marks;
    }
    // Clicks a point of the main window's content and returns the moment just before.
    Clock::time_point ClickMain(QPoint content) {
        const auto before = AudioRecorder::Now();
        if (!desktop_.Click(OnMain(content))) {
            qWarning("%s", qPrintable(desktop_.ErrorString()));
        }
        return before;
    }
    // Clicks a button of the main window that silences the reading: empty when it was silent
    // within half a second and stayed so for two, else what was heard.
    QString ClickAndListenForSilence(QPoint button, const char* name) {
        const auto clicked = ClickMain(button);
        const auto silence = recorder_.WaitForSilence(clicked, kSilence, 5s);
        if (!silence) {
            return QStringLiteral("%1 did not silence the reading").arg(name);
        }
        qInfo("%s to silence: %.0f ms", name, Milliseconds(*silence - clicked));
        if (*silence - clicked > 500ms) {
            return QStringLiteral("%1: silent after %2 ms")
                .arg(name)
                .arg(Milliseconds(*silence - clicked));
        }
        if (!recorder_.WaitRecordedUntil(*silence + 2s) ||
            !recorder_.SilentBetween(*silence, *silence + 2s)) {
            return QStringLiteral("%1: the reading was heard again: %2")
                .arg(name, Heard(clicked - 1s, 4s));
        }
        return {};
    }
    // Brings the main window to the top again, as a click on it would with a window manager.
    // Raise returns once the server's stack shows the window on top.
    bool RaiseMain() {
        if (!desktop_.Raise(main_)) {
            qWarning("%s", qPrintable(desktop_.ErrorString()));
            return false;
        }
        return true;
    }
    // Clicks a title row and waits until the story is heard; the time from the click to it.
    std::optional<Clock::duration> ClickTitleAndListen(int row) {
        const auto clicked = ClickMain(TitleRow(row));
        const auto sound = recorder_.WaitForSound(clicked, 3s);
        if (!sound) {
            return std::nullopt;
        }
        return *sound - clicked;
    }

    TestHome home_;
    DesktopSession desktop_;
    AudioRecorder recorder_;
    SoundFile soundFile_;
    QProcess program_;
    XWindow main_;
    Clock::time_point launched_;
};

void EndToEndTest::initTestCase() {
    // The screenshots of failed steps are this run's only.
    QDir artifacts(QStringLiteral(FABULOR_ARTIFACTS_DIR));
    for (const QString& old : artifacts.entryList({QStringLiteral("endtoend-*-failed.png")})) {
        artifacts.remove(old);
    }
    QVERIFY2(recorder_.Start(), qPrintable(recorder_.ErrorString()));
    QVERIFY(soundFile_.Start(ArtifactPath(QStringLiteral("endtoend-session.wav"))));
    QVERIFY2(desktop_.Start(), qPrintable(desktop_.ErrorString()));
    QVERIFY(!QFileInfo::exists(home_.Library()));

    QProcessEnvironment environment =
        desktop_.ProgramEnvironment(QProcessEnvironment::systemEnvironment());
    environment.insert(QStringLiteral("HOME"), home_.Path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       home_.Path() + QStringLiteral("/.config"));
    program_.setProcessEnvironment(environment);
    program_.setWorkingDirectory(home_.Path());
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.setStandardInputFile(QProcess::nullDevice());
    launched_ = AudioRecorder::Now();
    program_.start(QStringLiteral(FABULOR_BINARY), {});
    QVERIFY2(program_.waitForStarted(5000), qPrintable(program_.errorString()));
}

void EndToEndTest::cleanup() {
    if (QTest::currentTestFailed()) {
        const QImage screen = desktop_.Screenshot();
        screen.save(ArtifactPath(QStringLiteral("endtoend-%1-failed.png")
                                     .arg(QLatin1String(QTest::currentTestFunction()))));
    }
}

void EndToEndTest::cleanupTestCase() {
    if (program_.state() != QProcess::NotRunning) {
        program_.kill();
        program_.waitForFinished(5000);
    }
    soundFile_.Stop();
    desktop_.Stop();
}

void EndToEndTest::firstStartCreatesLibraryAndGreets() {
    const auto window = desktop_.WaitForWindow(QStringLiteral("Fabulor"), 20000);
    QVERIFY2(window, "no window titled Fabulor appeared");
    main_ = *window;
    const auto shown = AudioRecorder::Now();
    QCOMPARE(main_.box.width(), 717);
    QVERIFY2(main_.box.height() > kMainContentHeight, "the main window shows no menu bar");

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home_.Library()).isDir(), 5000);
    QVERIFY(QDir(home_.Library()).isEmpty());

    // "May I tell you a story?" is a few words: sound, then silence.
    const auto greeting = recorder_.WaitForSound(launched_, 15s);
    QVERIFY2(greeting, "the greeting was not heard");
    const auto quiet = recorder_.WaitForSilence(*greeting, kSilence, 10s);
    QVERIFY2(quiet, "the greeting did not end");
    const double spoken = recorder_.SoundSeconds(*greeting, *quiet);
    QVERIFY2(spoken > 0.5 && spoken < 5, qPrintable(QString::number(spoken)));
    qInfo(
        "start-up: main window mapped %.0f ms after launch, greeting heard after %.0f ms "
        "(%.1f s of speech)",
        Milliseconds(shown - launched_), Milliseconds(*greeting - launched_), spoken);
}

void EndToEndTest::droppedStoryIsListedAfterRebuild() {
    QVERIFY(program_.state() == QProcess::Running);
    home_.WriteFile(kLibrary + QLatin1Char('/') + kLongTitle + QStringLiteral(".txt"), LongTale());

    // The folder is not watched: until a rebuild the list has no row to click.
    const auto early = ClickMain(TitleRow(0));
    QVERIFY(recorder_.WaitRecordedUntil(early + 1500ms));
    QVERIFY2(recorder_.SilentBetween(early, early + 1500ms), "a row was read before the rebuild");

    ClickMain(kStop);
    const auto heard = ClickTitleAndListen(0);
    QVERIFY2(heard, "the story dropped into the folder was not read after Stop");
    qInfo("click to sound: %.0f ms", Milliseconds(*heard));
    ClickMain(kStop);
}

void EndToEndTest::pauseContinueAndStopActOnTheSound() {
    QVERIFY(program_.state() == QProcess::Running);
    const auto clicked = ClickMain(TitleRow(0));
    const auto started = recorder_.WaitForSound(clicked, 3s);
    QVERIFY2(started, "the story was not read");
    QTRY_VERIFY_WITH_TIMEOUT(recorder_.SoundSeconds(*started, AudioRecorder::Now()) > 1.5, 10000);

    // Pause: silent within half a second, and it stays so.
    const QString pause = ClickAndListenForSilence(kPauseContinue, "Pause");
    QVERIFY2(pause.isEmpty(), qPrintable(pause));

    // Continue: the reading is heard again.
    const auto continued = ClickMain(kPauseContinue);
    const auto resumed = recorder_.WaitForSound(continued, 3s);
    QVERIFY2(resumed, "Continue did not resume the reading");
    qInfo("continue to sound: %.0f ms", Milliseconds(*resumed - continued));
    QTRY_VERIFY_WITH_TIMEOUT(recorder_.SoundSeconds(*resumed, AudioRecorder::Now()) > 1.5, 10000);

    // Stop: silent at once, and for good.
    const QString stop = ClickAndListenForSilence(kStop, "Stop");
    QVERIFY2(stop.isEmpty(), qPrintable(stop));
}

void EndToEndTest::editorSavesStoryIntoTheList() {
    QVERIFY(program_.state() == QProcess::Running);

    // "Manage Stories" > "Open Story Window", by pointer.
    const QList<QRect> titles =
        desktop_.WaitForMenuTitles(main_, kMainContentHeight, kMenuTitles, 5000);
    QVERIFY2(titles.size() == kMenuTitles,
             qPrintable(QStringLiteral("%1 menu titles seen where the bar shows %2")
                            .arg(titles.size())
                            .arg(kMenuTitles)));
    const QList<XWindow> before = desktop_.VisibleWindows();
    QVERIFY(desktop_.Click(titles.at(kManageStoriesMenu).center()));
    const auto menu = desktop_.WaitForNewWindow(before, 5000);
    QVERIFY2(menu, "the menu did not open");
    QVERIFY2(menu->box.top() >= main_.box.top() && menu->box.height() < 60,
             "what opened is not the one-item menu below the title");
    QVERIFY(desktop_.Click(menu->box.center()));  // its one item, "Open Story Window"
    const auto editor = desktop_.WaitForWindow(QStringLiteral("Manage Stories"), 5000);
    QVERIFY2(editor, "the story editor did not open");
    QVERIFY(desktop_.WaitForWindowGone(menu->id, 5000));

    QVERIFY(desktop_.Click(ProgramOnScreen::At(*editor, kEditorContentHeight, kEditField)));
    QVERIFY(desktop_.Focus(*editor));
    QVERIFY(desktop_.Type(kShortText));

    QVERIFY(desktop_.Click(ProgramOnScreen::At(*editor, kEditorContentHeight, kSaveFile)));
    const auto save = desktop_.WaitForWindow(QStringLiteral("Save Story File"), 5000);
    QVERIFY2(save, "the save window did not open");
    QCOMPARE(save->box.topLeft(), QPoint(120, 490));
    QVERIFY(desktop_.Click(ProgramOnScreen::At(*save, kSaveContentHeight, kStoryName)));
    QVERIFY(desktop_.Focus(*save));
    QVERIFY(desktop_.Type(kShortTitle));
    QVERIFY(desktop_.Click(ProgramOnScreen::At(*save, kSaveContentHeight, kSaveStory)));

    const QString file = home_.Library() + QLatin1Char('/') + kShortTitle + QStringLiteral(".txt");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(file), 5000);
    QFile story(file);
    QVERIFY(story.open(QIODevice::ReadOnly));
    QCOMPARE(story.readAll(), kShortText.toUtf8() + '\n');
    QVERIFY2(desktop_.WaitForWindowGone(save->id, 5000), "the save window stayed open");

    // The new story is the first row, and clicking it reads the short text: a few words, then
    // silence, where the long tale would go on.
    QVERIFY2(RaiseMain(), "the main window did not come to the top");
    const auto heard = ClickTitleAndListen(0);
    QVERIFY2(heard, "the saved story was not read");
    const auto end = recorder_.WaitForSilence(AudioRecorder::Now(), kSilence, 10s);
    QVERIFY2(end, "what was read did not end: not the short story");

    const QImage screen = desktop_.Screenshot();
    QVERIFY(!screen.isNull());
    QVERIFY(screen.copy(main_.box).save(ArtifactPath(QStringLiteral("endtoend-main-window.png"))));
}

void EndToEndTest::deleteAsksAndRemovesTheStory() {
    QVERIFY(program_.state() == QProcess::Running);
    const QString file = home_.Library() + QLatin1Char('/') + kShortTitle + QStringLiteral(".txt");
    QVERIFY(QFileInfo::exists(file));
    QVERIFY2(RaiseMain(), "the main window did not come to the top");
    // Selects "A Short Poem", which is read to its end before the list is looked at again.
    const auto selected = ClickMain(TitleRow(0));
    QVERIFY2(recorder_.WaitForSound(selected, 3s), "the row was not read");
    QVERIFY2(recorder_.WaitForSilence(selected, kSilence, 10s), "the short story did not end");

    // The confirmation's default button is Cancel: Return keeps the story.
    QList<XWindow> before = desktop_.VisibleWindows();
    ClickMain(kDeleteStory);
    auto box = desktop_.WaitForNewWindow(before, 5000);
    QVERIFY2(box, "Delete Story asked nothing");
    QVERIFY(desktop_.Focus(*box));
    QVERIFY(desktop_.Key(QStringLiteral("Return")));
    QVERIFY2(desktop_.WaitForWindowGone(box->id, 5000), "Return did not close the confirmation");

    // OK, reached from Cancel with Shift+Tab and pressed with the space bar, deletes it. The
    // program takes this second press only once the first one is done with.
    before = desktop_.VisibleWindows();
    ClickMain(kDeleteStory);
    box = desktop_.WaitForNewWindow(before, 5000);
    QVERIFY2(QFileInfo::exists(file), "Return deleted the story");
    QVERIFY2(box, "Delete Story asked nothing the second time");
    QVERIFY(desktop_.Focus(*box));
    QVERIFY(desktop_.Key(QStringLiteral("shift+Tab space")));
    QVERIFY2(desktop_.WaitForWindowGone(box->id, 5000), "OK did not close the confirmation");
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(file), 5000);
    QCOMPARE(QDir(home_.Library()).entryList(QDir::Files), QStringList{kLongTitle + ".txt"});

    // The list was rebuilt: one row, the long tale, and nothing where the second row stood.
    const auto nothing = ClickMain(TitleRow(1));
    QVERIFY(recorder_.WaitRecordedUntil(nothing + 1500ms));
    QVERIFY2(recorder_.SilentBetween(nothing, nothing + 1500ms), "a second row is still listed");
    QVERIFY2(ClickTitleAndListen(0), "the remaining story is not listed");
}

void EndToEndTest::quitEndsTheProgram() {
    QVERIFY(program_.state() == QProcess::Running);
    // A story that is being read ends with the program.
    QVERIFY2(ClickTitleAndListen(0), "the story was not read");
    QVERIFY(desktop_.Focus(main_));
    const auto quit = AudioRecorder::Now();
    QVERIFY(desktop_.Key(QStringLiteral("ctrl+q")));
    QVERIFY2(program_.waitForFinished(10000), "Ctrl+Q did not end the program");
    QCOMPARE(program_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_.exitCode(), 0);
    const auto silence = recorder_.WaitForSilence(quit, kSilence, 5s);
    QVERIFY2(silence && *silence - quit <= 1s, "the reading went on after the program ended");
    QVERIFY(desktop_.WaitForWindowGone(main_.id, 5000));
}

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
