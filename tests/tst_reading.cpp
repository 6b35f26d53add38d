// Reading a story and the reading controls, against the recorded speech service.

#include "support/realdialog.h"
#include "support/testapp.h"

#include "app/shared/module1.h"
#include "player/gui.h"

#include "buildinfo.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/speechtesting.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <optional>

namespace {

// The fill of a chosen row, and also the back colour of the story field that has the focus. Both
// uses are compared with this exact value.
const QColor kBlue{56, 117, 215};
const QString kUnavailable =
    QStringLiteral("Speech is not available on this computer configuration.");

// A click on a row that is not there fails the test.
void clickListedTitle(const QString& title) {
    // QVERIFY2 returns only from this helper. A missing row marks the test as failed, but the
    // calling test runs on to its next line.
    QVERIFY2(ClickTitle(title), qPrintable("no row " + title));
}

// Presses a drawn button and lets go of it well outside the button.
void pressButton(Canvas& pressArea) {
    // The release is sent to the same widget that took the press, so the point (-200, 400) reaches
    // it although it lies outside. A button that checked where the release falls would do nothing
    // here.
    QTest::mousePress(&pressArea, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&pressArea, Qt::LeftButton, {}, QPoint(-200, 400));
}

// Gives 0 when neither row is blue. If both were blue the answer would be 1, so an answer of 2
// also proves that the first row is not blue.
int chosenRow() {
    const bool first = GUI().Rectangle1().FillColor() == kBlue;
    const bool second = GUI().Rectangle2().FillColor() == kBlue;
    return first ? 1 : second ? 2 : 0;
}

// Fills the library before the window starts, with two readable stories and three entries that are
// not stories. The list shows them as Moon, notes.rtf, Pictures, Star and Sun, so Moon is at index
// 0.
void stories(const TestHome& home) {
    home.WriteFile("Documents/VizovUrez Bookshelf/Moon.txt", "The moon is round.");
    home.WriteFile("Documents/VizovUrez Bookshelf/Sun.txt", "The sun is hot.");
    home.WriteFile("Documents/VizovUrez Bookshelf/notes.rtf", "{\\rtf}");
    QDir().mkpath(home.Library() + "/Pictures");
    // A folder with a story file's name: it is listed as Star and its path exists, but it cannot
    // be opened for reading.
    QDir().mkpath(home.Library() + "/Star.txt");
}

}  // namespace

// Each test builds its own RunningApp, so the channel numbers in the log start afresh. Channel 1
// is the one made at start-up, and the first title click or Stop makes channel 2. A slot ending in
// _data supplies the rows for the test of the same name.
class ReadingTest : public QObject {
    Q_OBJECT
private slots:
    void titleClickReadsStory();
    void titleClickWithoutStoryFile_data();
    void titleClickWithoutStoryFile();
    void storyThatIsNotUtf8IsReadAsWindows1252();
    void speakFailureIsReported();
    void speechUnavailableIsReported();
    void noDefaultVoiceEver();
    void rowPresses_data();
    void rowPresses();
    void secondRowTakesOverTheChannel();
    void typedTextIsWhatTheRowReads();
    void focusHandlers();
    void pauseAndContinue();
    void pauseAndContinueFailures();
    void pauseWithoutChannelOnlyTurnsCaption();
    void stopReplacesChannel();
    void stopWithoutVoiceKeepsChannel();
    void deleteStory();
    void deleteNeedsSelectionAndOk();
    void deleteEntryThatIsNoStory();
    void supportOpensOrderPage();
};

void ReadingTest::titleClickReadsStory() {
    RunningApp app(RunningApp::Speech::Recorded, stories);
    // Turns the first row blue and starts a reading on channel 1, so the title click has a colour
    // to undo and a channel to replace. The caption is set to "Continue" for the same reason: its
    // change to "Pause" can then be seen.
    GUI().Canvas1_MouseDown(GUI().Canvas1(), 10, 10);
    GUI().PauseContinue().SetText("Continue");
    SpeechTesting::ClearLog();

    clickListedTitle("Moon");
    // The order matters: the new channel is made before the old one is released, and the text is
    // spoken on the new one.
    QCOMPARE(SpeechTesting::Log(),
             QStringList({"new channel 2", "1 release", "2 speak: The moon is round."}));
    QCOMPARE(Module1::S, QStringLiteral("The moon is round."));
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
    QCOMPARE(chosenRow(), 0);
    QCOMPARE(GUI().StaticText3().TextColor(), QColor(0, 0, 0));
    QCOMPARE(GUI().ListBox1().Cell(GUI().ListBox1().ListIndex(), 0), QStringLiteral("Moon"));
    QVERIFY(MessageBoxes::Shown().isEmpty());

    // A click reads from the beginning, on a new channel, and the list is not rebuilt.
    clickListedTitle("Sun");
    // The first three entries belong to the click on Moon, so mid(3) leaves just what the click on
    // Sun added.
    QCOMPARE(SpeechTesting::Log().mid(3),
             QStringList({"new channel 3", "2 release", "3 speak: The sun is hot."}));
    QCOMPARE(GUI().ListBox1().Cell(GUI().ListBox1().ListIndex(), 0), QStringLiteral("Sun"));
}

void ReadingTest::titleClickWithoutStoryFile_data() {
    QTest::addColumn<QString>("title");
    // Tells two endings apart. Where no file of the looked-up name exists the rows still lose
    // their blue; where the path exists but cannot be read, the handler ends with the row colours
    // as they were.
    QTest::addColumn<bool>("rowsTurnWhite");
    QTest::newRow("notes.rtf is looked up as notes.rtf.txt") << "notes.rtf" << true;
    QTest::newRow("a sub-folder Pictures") << "Pictures" << true;
    QTest::newRow("a sub-folder Star.txt cannot be read") << "Star" << false;
}

void ReadingTest::titleClickWithoutStoryFile() {
    QFETCH(QString, title);
    QFETCH(bool, rowsTurnWhite);
    RunningApp app(RunningApp::Speech::Recorded, stories);
    // Leaves the second row blue, so that 2 afterwards means untouched and 0 means cleared.
    GUI().Canvas1_MouseDown(GUI().Canvas1(), 10, 50);
    GUI().PauseContinue().SetText("Continue");
    SpeechTesting::ClearLog();

    clickListedTitle(title);
    // The reading in progress stops all the same; nothing is read and nothing is shown.
    QCOMPARE(SpeechTesting::Log(), QStringList({"new channel 2", "1 release"}));
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
    QCOMPARE(chosenRow(), rowsTurnWhite ? 0 : 2);
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void ReadingTest::storyThatIsNotUtf8IsReadAsWindows1252() {
    RunningApp app(RunningApp::Speech::Recorded, [](const TestHome& home) {
        // The bytes E9, 93 and 94 do not form valid UTF-8 here. Windows-1252 reads them as é and
        // the two curly quotes, while Latin-1 would turn 93 and 94 into control characters, so the
        // quotes tell those two encodings apart.
        home.WriteFile("Documents/VizovUrez Bookshelf/Old.txt", "Caf\xe9 \x93quoted\x94");
    });
    clickListedTitle("Old");
    QCOMPARE(SpeechTesting::Log().last(), QString::fromUtf8("2 speak: Café “quoted”"));
}

void ReadingTest::speakFailureIsReported() {
    RunningApp app(RunningApp::Speech::Recorded, stories);
    // Set before the click, because the click makes the channel that refuses to speak. The row
    // press further down then reads on that same channel.
    SpeechTesting::UseRecorder({.speakResult = false});
    clickListedTitle("Moon");
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList{"I can't speak that text."});
    QCOMPARE(chosenRow(), 0);
    // Both failures give the same text, so the list is emptied to prove that the row press reports
    // its own.
    MessageBoxes::ClearShown();
    GUI().Canvas1_MouseDown(GUI().Canvas1(), 10, 10);
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList{"I can't speak that text."});
    // The row turns blue although nothing could be spoken, whereas the failed title click left no
    // row chosen.
    QCOMPARE(chosenRow(), 1);
}

void ReadingTest::speechUnavailableIsReported() {
    // As on a computer without a speech service: no speech and no voice. The start-up message
    // is a real message box, answered as a person would, so that what had been done by the
    // time it came up can be seen.
    std::optional<AnswerDialog> person;
    // These are declared ahead of app because the callbacks fill them by reference while the
    // RunningApp constructor is still running.
    QString message;
    QStringList spokenBeforeTheMessage;
    RunningApp app(RunningApp::Speech::Recorded,
                   [&](const TestHome& home) {
                       stories(home);
                       // Must come before the start-up message, which would otherwise be answered
                       // by the script and never appear as a dialog.
                       Modal::SetScripted(false);
                       person.emplace(
                           QMessageBox::staticMetaObject,
                           [&](QDialog& dialog) {
                               // The cast relies on the meta-object handed over above, which asks
                               // for a QMessageBox.
                               auto& box = static_cast<QMessageBox&>(dialog);
                               message = box.text();
                               spokenBeforeTheMessage = SpeechTesting::Log();
                               box.button(QMessageBox::Ok)->click();
                           },
                           QStringLiteral("the start-up message"));
                   },
                   {.available = false, .hasVoice = false});
    // Back to scripted boxes, so the messages that follow are recorded in MessageBoxes and do not
    // wait for a person.
    Modal::SetScripted(true);
    QVERIFY(person->Answered());
    QCOMPARE(message, kUnavailable);
    // The message came first; then the window went on to list the titles and greet.
    QCOMPARE(spokenBeforeTheMessage, QStringList());
    // The greeting goes through the system voice and not through a channel, so it is logged even
    // though no channel could be made.
    QCOMPARE(SpeechTesting::Log(), QStringList{"system: May I tell you a story?"});
    // The order ignores letter case: notes.rtf stands between Moon and Pictures, where a plain
    // comparison of character codes would put it last.
    QCOMPARE(ListedTitles(), QStringList({"Moon", "notes.rtf", "Pictures", "Star", "Sun"}));

    // Again on every title click and every Stop; with no channel nothing is read.
    MessageBoxes::ClearShown();
    GUI().PauseContinue().SetText("Continue");
    clickListedTitle("Moon");
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList{kUnavailable});
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
    GUI().PauseContinue().SetText("Continue");
    pressButton(GUI().Canvas2());
    // The list was not cleared after the title click, so the second entry is the one that Stop
    // added.
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList({kUnavailable, kUnavailable}));
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
    // The filter needs the blank before "speak", as in "2 speak: ...". The greeting, logged as
    // "system: ...", does not match.
    QCOMPARE(SpeechTesting::Log().filter(" speak: "), QStringList());
}

void ReadingTest::noDefaultVoiceEver() {
    // Before a default voice was ever found there is no channel: the title click and the row
    // press end quietly, and so does Pause, after turning its caption.
    RunningApp app(RunningApp::Speech::Recorded, stories);
    SpeechTesting::UseRecorder({.hasVoice = false});
    // Drops the channel made at start-up. With no voice to be had, the clicks below cannot make
    // another, which gives the state of a computer that never had one.
    Module1::sc.reset();
    // Index 0 serves as a marker, since rebuilding the list would set it to -1. The click on Moon
    // selects index 0 as well, so the marker holds until the check below.
    GUI().ListBox1().SetListIndex(0);
    clickListedTitle("Moon");
    QVERIFY(MessageBoxes::Shown().isEmpty());
    QCOMPARE(SpeechTesting::Log().filter("speak").size(), 0);
    GUI().Canvas1_MouseDown(GUI().Canvas1(), 10, 10);
    QCOMPARE(chosenRow(), 1);
    QCOMPARE(GUI().ListBox1().ListIndex(), 0);  // not rebuilt: the handler ended at Speak
    pressButton(GUI().Canvas3());
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Continue"));
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void ReadingTest::rowPresses_data() {
    // The points lie close to the edges. Height 33 still belongs to the first row, 35 and 36 fall
    // in the gap, and 37 is already the second row. A zero in either coordinate counts as outside.
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("row");
    QTest::newRow("(10, 10) chooses the first row") << QPoint(10, 10) << 1;
    QTest::newRow("(454, 33) chooses the first row") << QPoint(454, 33) << 1;
    QTest::newRow("(10, 50) chooses the second row") << QPoint(10, 50) << 2;
    QTest::newRow("(10, 37) chooses the second row") << QPoint(10, 37) << 2;
    QTest::newRow("(10, 35) chooses none") << QPoint(10, 35) << 0;
    QTest::newRow("(10, 36) chooses none") << QPoint(10, 36) << 0;
    QTest::newRow("(0, 10) chooses none") << QPoint(0, 10) << 0;
    QTest::newRow("(10, 0) chooses none") << QPoint(10, 0) << 0;
}

void ReadingTest::rowPresses() {
    QFETCH(QPoint, at);
    QFETCH(int, row);
    RunningApp app(RunningApp::Speech::Recorded, stories);
    GUI().PauseContinue().SetText("Continue");
    // Selects a row so that the rebuild, which clears the selection, shows as -1.
    GUI().ListBox1().SetListIndex(0);
    SpeechTesting::ClearLog();

    // The row acts at the press itself, without waiting for the release.
    QTest::mousePress(&GUI().Canvas1(), Qt::LeftButton, {}, at);
    QCOMPARE(chosenRow(), row);
    QCOMPARE(GUI().ListBox1().ListIndex(), -1);  // rebuilt whichever way
    if (row == 0) {
        QVERIFY(SpeechTesting::Log().isEmpty());
        QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Continue"));
    } else {
        const QString text = row == 1 ? GUI().CarStory().Text() : GUI().ChristmasStory().Text();
        // The blank spoken as an interruption cuts off the greeting. The story then goes to
        // channel 1 from start-up; a row press makes no channel of its own, unlike a title click.
        QCOMPARE(SpeechTesting::Log(), QStringList({"system interrupt:  ", "1 speak: " + text}));
        QCOMPARE(Module1::S, text);
        QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
        QCOMPARE(row == 1 ? GUI().StaticText3().TextColor() : GUI().StaticText4().TextColor(),
                 QColor(255, 255, 255));
    }
    QTest::mouseRelease(&GUI().Canvas1(), Qt::LeftButton, {}, at);
}

void ReadingTest::secondRowTakesOverTheChannel() {
    RunningApp app;
    GUI().Canvas1_MouseDown(GUI().Canvas1(), 10, 10);
    GUI().Canvas1_MouseDown(GUI().Canvas1(), 10, 50);
    // Keeps the channel entries only. Both must begin with 1, since the second row speaks on the
    // channel that the first was using, and no release may appear in the log.
    const QStringList speaks = SpeechTesting::Log().filter(" speak: ");
    QCOMPARE(speaks.size(), 2);
    QVERIFY(speaks[0].startsWith("1 speak: Pip the Little Car"));
    QVERIFY(speaks[1].startsWith("1 speak: " + GUI().ChristmasStory().Text().left(10)));
    QCOMPARE(SpeechTesting::Log().filter("release").size(), 0);
    QCOMPARE(chosenRow(), 2);
    QCOMPARE(GUI().StaticText3().TextColor(), QColor(0, 0, 0));
}

void ReadingTest::typedTextIsWhatTheRowReads() {
    RunningApp app;
    // Changes the field after start-up, which shows that the row takes its text from the field at
    // the moment of the press.
    GUI().CarStory().SetText("A short new story.");
    GUI().Canvas1_MouseDown(GUI().Canvas1(), 10, 10);
    QCOMPARE(SpeechTesting::Log().last(), QStringLiteral("1 speak: A short new story."));
}

void ReadingTest::focusHandlers() {
    RunningApp app;
    // The function GUI() hides the class of the same name, so the type has to be written as "class
    // GUI".
    class GUI& window = GUI();
    window.activateWindow();
    // Focus is given only within an active window, so the focus checks would be unreliable without
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.Kagi().setFocus();
    QTRY_VERIFY(window.Kagi().hasFocus());
    QTest::keyClick(&window.Kagi(), Qt::Key_Tab);
    QTRY_VERIFY(window.CarStory().hasFocus());
    // Gaining the focus copies the field's text to Module1::Book and colours the field. Losing it
    // brings back white but leaves Book for the next field to overwrite.
    QCOMPARE(Module1::Book, window.CarStory().Text());
    QCOMPARE(window.CarStory().BackColor(), kBlue);
    QTest::keyClick(&window.CarStory(), Qt::Key_Tab);
    QTRY_VERIFY(window.ChristmasStory().hasFocus());
    QCOMPARE(window.CarStory().BackColor(), QColor(255, 255, 255));
    QCOMPARE(window.ChristmasStory().BackColor(), kBlue);
    QCOMPARE(Module1::Book, window.ChristmasStory().Text());
    // Tab is never typed into the story.
    QVERIFY(!window.ChristmasStory().Text().contains('\t'));
}

void ReadingTest::pauseAndContinue() {
    RunningApp app(RunningApp::Speech::Recorded, stories);
    clickListedTitle("Moon");
    SpeechTesting::ClearLog();
    pressButton(GUI().Canvas3());
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Continue"));
    QCOMPARE(GUI().ListBox1().ListIndex(), -1);
    pressButton(GUI().Canvas3());
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
    // Both entries name channel 2: continuing resumes the paused channel and does not start a new
    // one.
    QCOMPARE(SpeechTesting::Log(), QStringList({"2 pause", "2 continue"}));
    QVERIFY(MessageBoxes::Shown().isEmpty());

    // A press that ends without being claimed does nothing.
    QTest::mouseRelease(&GUI().Canvas3(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
}

void ReadingTest::pauseAndContinueFailures() {
    RunningApp app(RunningApp::Speech::Recorded, stories);
    // Has to come before Stop is pressed, because it is Stop that makes the channel on which both
    // presses of Pause then fail.
    SpeechTesting::UseRecorder({.pauseResult = false, .continueResult = false});
    pressButton(GUI().Canvas2());  // a channel of the failing kind
    GUI().ListBox1().SetListIndex(0);
    pressButton(GUI().Canvas3());
    // The caption turns and the list is rebuilt even though the pause was refused, so the caption
    // follows the presses and not the state of the speech.
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Continue"));
    QCOMPARE(GUI().ListBox1().ListIndex(), -1);
    pressButton(GUI().Canvas3());
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
    QCOMPARE(MessageBoxes::ShownTexts(),
             QStringList({"Can't Pause End of Word.", "Can't continue."}));
}

void ReadingTest::pauseWithoutChannelOnlyTurnsCaption() {
    RunningApp app(RunningApp::Speech::Recorded, stories);
    Module1::sc.reset();
    GUI().ListBox1().SetListIndex(0);
    pressButton(GUI().Canvas3());
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Continue"));
    // The selection survives, so the handler ended before the rebuild. With a channel present,
    // even a refused pause gets as far as rebuilding the list.
    QCOMPARE(GUI().ListBox1().ListIndex(), 0);
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void ReadingTest::stopReplacesChannel() {
    RunningApp app(RunningApp::Speech::Recorded, stories);
    clickListedTitle("Moon");
    pressButton(GUI().Canvas3());
    // The row reads on channel 2, made by the title click, so Stop must make channel 3 and release
    // 2.
    GUI().Canvas1_MouseDown(GUI().Canvas1(), 10, 10);
    GUI().ListBox1().SetListIndex(0);
    SpeechTesting::ClearLog();
    pressButton(GUI().Canvas2());
    QCOMPARE(SpeechTesting::Log(), QStringList({"new channel 3", "2 release"}));
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
    QCOMPARE(GUI().ListBox1().ListIndex(), -1);
    QCOMPARE(chosenRow(), 1);  // Stop leaves the row colours alone
}

void ReadingTest::stopWithoutVoiceKeepsChannel() {
    RunningApp app(RunningApp::Speech::Recorded, stories);
    clickListedTitle("Moon");
    // Keeps the channel for comparison, since Stop would put another one in Module1::sc if a voice
    // could be found.
    const auto reading = Module1::sc;
    SpeechTesting::UseRecorder({.hasVoice = false});
    // Turns the caption to "Continue", so that the "Pause" found below must come from Stop even
    // though it replaced nothing.
    pressButton(GUI().Canvas3());
    pressButton(GUI().Canvas2());
    QCOMPARE(Module1::sc, reading);
    QCOMPARE(GUI().PauseContinue().Text(), QStringLiteral("Pause"));
}

void ReadingTest::deleteStory() {
    RunningApp app(RunningApp::Speech::Recorded, stories);
    clickListedTitle("Moon");
    SpeechTesting::ClearLog();
    // The answer must be waiting before the press, as the question is asked and answered inside
    // the click.
    MessageBoxes::SetNextAnswer(MsgAnswer::Ok);
    pressButton(GUI().Canvas4());
    QCOMPARE(MessageBoxes::Shown().size(), 1);
    const ShownMessage& asked = MessageBoxes::Shown().first();
    QCOMPARE(asked.text, QStringLiteral("Last chance - I'm going to clear the story"));
    QCOMPARE(asked.buttons, MsgButtons::OkCancel);
    QCOMPARE(asked.icon, MsgIcon::Caution);
    // The second button of OkCancel is Cancel, so deleting takes a deliberate choice of OK.
    QCOMPARE(asked.defaultButton, MsgDefault::Second);
    QCOMPARE(asked.title, QString());
    QVERIFY(!QFileInfo::exists(app.Home().Library() + "/Moon.txt"));
    for (int row = 0; row < GUI().ListBox1().ListCount(); ++row) {
        QVERIFY(GUI().ListBox1().Cell(row, 0) != QStringLiteral("Moon"));
    }
    // The greeting is cut off; the reading goes on.
    QCOMPARE(SpeechTesting::Log(), QStringList{"system interrupt:  "});
    QCOMPARE(GUI().ListBox1().ListIndex(), -1);
}

void ReadingTest::deleteNeedsSelectionAndOk() {
    RunningApp app(RunningApp::Speech::Recorded, stories);
    // Nothing is selected yet, so the button must not even ask.
    pressButton(GUI().Canvas4());
    QVERIFY(MessageBoxes::Shown().isEmpty());

    clickListedTitle("Sun");
    MessageBoxes::SetNextAnswer(MsgAnswer::Cancel);
    pressButton(GUI().Canvas4());
    QCOMPARE(MessageBoxes::Shown().size(), 1);
    QVERIFY(QFileInfo::exists(app.Home().Library() + "/Sun.txt"));
    // The title is still selected, which also shows that the list was not rebuilt after Cancel.
    QCOMPARE(GUI().ListBox1().Cell(GUI().ListBox1().ListIndex(), 0), QStringLiteral("Sun"));
}

void ReadingTest::deleteEntryThatIsNoStory() {
    RunningApp app(RunningApp::Speech::Recorded, stories);
    // Counted before anything is deleted. OK is answered below, yet the folder stays on the disk,
    // so the count must come out the same.
    const int rows = GUI().ListBox1().ListCount();
    clickListedTitle("Pictures");
    MessageBoxes::SetNextAnswer(MsgAnswer::Ok);
    pressButton(GUI().Canvas4());
    QVERIFY(QFileInfo(app.Home().Library() + "/Pictures").isDir());
    QCOMPARE(GUI().ListBox1().ListCount(), rows);  // the rebuild brings the row back
}

void ReadingTest::supportOpensOrderPage() {
    RunningApp app;
    QTest::mouseClick(&GUI().Kagi(), Qt::LeftButton);
    QCOMPARE(OpenedAddresses::List(), QStringList{QString::fromLatin1(buildinfo::kOrderUrl)});
}

// The class with Q_OBJECT is defined in this source file and not in a header, so what moc
// generates for it must be included here, after the class.
QTEST_MAIN(ReadingTest)
#include "tst_reading.moc"
