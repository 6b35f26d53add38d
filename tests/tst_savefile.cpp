// The save window and the story files it writes: names, contents, replacing, the title list,
// cancelling, and what a refused title or a failed write leaves behind.

#include "support/designcheck.h"
#include "support/testapp.h"

#include "library/managestories.h"
#include "library/savefile.h"
#include "player/gui.h"

#include "platform/dialogs.h"
#include "platform/opendialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtTest>

#include <sys/resource.h>
#include <csignal>
#include <optional>

namespace {

// Shown when the title cannot serve as a file name. The second message is for a usable title whose
// file could not be written. The tests compare both word for word.
const QString kRefusedTitle = QStringLiteral(
    "This title cannot be used as a file name. Please use a shorter title without \"/\".");
const QString kNotSaved =
    QStringLiteral("The story could not be saved. Any earlier story with this title is unchanged.");

void click(Canvas& pressArea) {
    QTest::mouseClick(&pressArea, Qt::LeftButton);
}

// The editor holds the text; "Save File" brings up the save window, where the title is typed.
void startSaving(const QString& text, const QString& title) {
    // The title is typed after the click because the save window keeps its old title while hidden;
    // setting it each time keeps one save from inheriting the title of the last.
    ManageStories().EditField1().SetText(text);
    click(ManageStories().SaveFileAs());
    SaveFile().StoryName().SetText(title);
}

// Hidden and system entries are included on purpose. An empty title gives the hidden file ".txt",
// a link to nothing counts as a system entry, and a half-written file left behind would show up
// too.
QStringList libraryEntries(const TestHome& home) {
    return QDir(home.Library())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A marker that no test expects, so a file that is missing or cannot be opened is not
        // mistaken for an empty one.
        return "<unreadable>";
    }
    return file.readAll();
}

// While it lives, no file of this process can grow beyond a few bytes: the file system refuses
// the write as a full disk would, and it does so for root as well.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The signal is ignored before the limit is lowered. By default SIGXFSZ ends the process;
        // when it is ignored, the write that goes too far simply returns an error.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Lowers the soft limit only. The hard limit stays as it was, so the destructor can raise
        // the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Undoes the constructor in reverse: the limit goes back up first, and only then does the
        // signal get its old handler.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the limit and the handler a second time when it is destroyed, so
    // copying is ruled out.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

const QColor kWhite{255, 255, 255};

// The save window's controls, in the order the window makes them.
const QList<ControlRow> kControls = {
    {"StoryName", {21, 80, 454, 38}, "", 30, false},
    {"StaticText1",
     {120, 20, 257, 48},
     "Enter title for this story and click on \"Save Story\"",
     20,
     true},
    {"RR1", {47, 142, 150, 30}, {}, 0, false, kWhite},
    {"Label1", {48, 144, 150, 25}, "Save Story", 18, true},
    {"SaveStoryFile", {47, 141, 150, 30}},
    {"RR2", {301, 142, 150, 30}, {}, 0, false, kWhite},
    {"Label2", {301, 144, 150, 25}, "Cancel", 18, true},
    {"Cancel", {301, 142, 150, 30}},
};

}  // namespace

// Each test starts its own RunningApp and follows the same path: text in the editor, title in the
// save window, then a look at the library folder, the title list and the recorded messages. Slots
// ending in _data feed the test of the same name.
class SaveFileTest : public QObject {
    Q_OBJECT
private slots:
    void windowDesign();
    void controls_data();
    void controls();
    void save_data();
    void save();
    void replacesTheStoryOfThatTitle();
    void loadedTextComesBackByteForByte_data();
    void loadedTextComesBackByteForByte();
    void editorClosedBeforeSaving_data();
    void editorClosedBeforeSaving();
    void cancelAndCloseBoxWriteNothing();
    void returnAndEscapeDoNothing();
    void pressReleasedOutsideStillActs_data();
    void pressReleasedOutsideStillActs();
    void titleThatIsNoFileName_data();
    void titleThatIsNoFileName();
    void failedWriteKeepsEarlierStory_data();
    void failedWriteKeepsEarlierStory();
    void linkInTheLibraryIsReplacedNotFollowed_data();
    void linkInTheLibraryIsReplacedNotFollowed();
    void libraryIsMadeWithAMissingDocumentsFolder_data();
    void libraryIsMadeWithAMissingDocumentsFolder();
};

void SaveFileTest::windowDesign() {
    RunningApp app;
    click(ManageStories().SaveFileAs());
    // The function SaveFile() hides the class of the same name, so the type needs the word "class"
    // in front.
    class SaveFile& save = SaveFile();
    QCOMPARE(FrameOf(save), (FrameDesign{.title = "Save Story File",
                                         .content = {495, 192},
                                         .closeBox = true,
                                         .minimizeBox = true,
                                         .maximizeBox = false}));
    QVERIFY(save.OwnMenuBar() == nullptr);
    // 40 characters up to the opening quotation mark and 12 for "Save Story" with both its marks
    // make 52, so a stray blank or line end would be noticed.
    QCOMPARE(save.StaticText1().Text().size(), 52);
    // Order matters because a child made later lies above its earlier siblings. SaveStoryFile
    // comes after RR1 and Label1, which share its place, and so receives the mouse.
    CheckCreationOrder(save, kControls);

    // Collects the named direct children that can take the focus. StoryName must be the only one,
    // so Tab has no other named control to move to.
    QStringList takeFocus;
    for (QWidget* widget :
         save.content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!widget->objectName().isEmpty() && widget->focusPolicy() != Qt::NoFocus) {
            takeFocus << widget->objectName();
        }
    }
    QCOMPARE(takeFocus, QStringList{"StoryName"});
    // The mask drops the vertical part of the alignment, which would otherwise spoil the
    // comparison.
    QCOMPARE(save.StoryName().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

void SaveFileTest::controls_data() {
    AddControlRows(kControls);
}

void SaveFileTest::controls() {
    QFETCH(ControlRow, control);
    RunningApp app;
    click(ManageStories().SaveFileAs());
    CheckControl(SaveFile(), control);
}

// The file name is the title with ".txt" added and nothing trimmed or corrected, and the bytes are
// the text as UTF-8 with one line feed added. The listed titles include Apple and zebra, which are
// in the library beforehand, sorted without regard to case.
void SaveFileTest::save_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("a title and a one-line story")
        << "Moon"
        << "The moon rose."
        << "Moon.txt" << QByteArray("The moon rose.\n") << QStringList{"Apple", "Moon", "zebra"};
    // On Unix a name that begins with a dot is hidden, yet the list must still show this story,
    // with an empty title in first place.
    QTest::newRow("an empty title gives .txt")
        << ""
        << "Untitled."
        << ".txt" << QByteArray("Untitled.\n") << QStringList{"", "Apple", "zebra"};
    QTest::newRow("blanks and letter case kept") << "  The BIG day "
                                                 << "x"
                                                 << "  The BIG day .txt" << QByteArray("x\n")
                                                 << QStringList{"  The BIG day ", "Apple", "zebra"};
    QTest::newRow("a typed .txt gives .txt twice")
        << "Moon.txt"
        << "x"
        << "Moon.txt.txt" << QByteArray("x\n") << QStringList{"Apple", "Moon.txt", "zebra"};
    QTest::newRow("a text ending in a line end gets one more")
        << "Ends"
        << "Line\n"
        << "Ends.txt" << QByteArray("Line\n\n") << QStringList{"Apple", "Ends", "zebra"};
    QTest::newRow("an empty text gives one line end")
        << "Empty"
        << ""
        << "Empty.txt" << QByteArray("\n") << QStringList{"Apple", "Empty", "zebra"};
    // The no-break space (C2 A0) and the line separator (E2 80 A8) must be saved as themselves,
    // not as a blank and a line end. The expected bytes are split before the "e" because that
    // letter is a hex digit and would be taken into the escape \x9F.
    QTest::newRow("letters beyond ASCII in title and text")
        << QString::fromUtf8("Märchen “Ölbaum”") << QString::fromUtf8("Grüße\u00A0ñ\u2028€")
        << QString::fromUtf8("Märchen “Ölbaum”.txt")
        << QByteArray(
               "Gr\xC3\xBC\xC3\x9F"
               "e\xC2\xA0\xC3\xB1\xE2\x80\xA8\xE2\x82\xAC\n")
        << QStringList{"Apple", QString::fromUtf8("Märchen “Ölbaum”"), "zebra"};
}

void SaveFileTest::save() {
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, listed);
    RunningApp app(RunningApp::Speech::Recorded, [](const TestHome& home) {
        home.WriteFile("Documents/VizovUrez Bookshelf/zebra.txt", "z");
        home.WriteFile("Documents/VizovUrez Bookshelf/Apple.txt", "a");
    });
    // Selects a title so that the rebuild after the save, which clears the selection, can be seen
    // as -1.
    GUI().ListBox1().SetListIndex(0);
    startSaving(text, title);
    click(SaveFile().SaveStoryFile());

    QCOMPARE(contents(app.Home().Library() + "/" + fileName), bytes);
    // Zebra, Apple and the new story make three; a fourth entry would be something the save left
    // behind.
    QCOMPARE(libraryEntries(app.Home()).size(), 3);
    QCOMPARE(ListedTitles(), listed);
    QCOMPARE(GUI().ListBox1().ListIndex(), -1);
    QVERIFY(!SaveFile().isVisible());
    QCOMPARE(SaveFile().StoryName().Text(), title);  // kept in the hidden window
    QVERIFY(ManageStories().isVisible());
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void SaveFileTest::replacesTheStoryOfThatTitle() {
    RunningApp app(RunningApp::Speech::Recorded, [](const TestHome& home) {
        // Longer than the text saved over it, so if the old file were overwritten without being
        // cut short, its tail would still be there.
        home.WriteFile("Documents/VizovUrez Bookshelf/Moon.txt",
                       "An earlier and much longer story that the save replaces whole.\n");
    });
    startSaving("First save.", "Moon");
    click(SaveFile().SaveStoryFile());
    QCOMPARE(contents(app.Home().Library() + "/Moon.txt"), QByteArray("First save.\n"));

    // Saves once more through the same window, which was hidden by the first save and not closed.
    startSaving("Second save.", "Moon");
    click(SaveFile().SaveStoryFile());
    QCOMPARE(contents(app.Home().Library() + "/Moon.txt"), QByteArray("Second save.\n"));
    QCOMPARE(libraryEntries(app.Home()), QStringList{"Moon.txt"});
    QCOMPARE(ListedTitles(), QStringList{"Moon"});
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

// Apart from the Windows-1252 row, the saved bytes are the loaded ones plus a single line feed.
// The file's own line ends are neither unified nor trimmed.
void SaveFileTest::loadedTextComesBackByteForByte_data() {
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("LF lines") << QByteArray("One\nTwo\n\nThree\n")
                              << QByteArray("One\nTwo\n\nThree\n\n");
    // The lines keep their CRLF, but the line end that saving adds is a bare LF, so the file ends
    // in CR LF LF.
    QTest::newRow("CRLF lines") << QByteArray("One\r\nTwo\r\n\r\nThree\r\n")
                                << QByteArray("One\r\nTwo\r\n\r\nThree\r\n\n");
    QTest::newRow("no line end") << QByteArray("Once upon a time")
                                 << QByteArray("Once upon a time\n");
    QTest::newRow("tabs and non-breaking spaces") << QByteArray(
                                                         "\ta\xC2\xA0"
                                                         "b  c\t\n\xC2\xA0")
                                                  << QByteArray(
                                                         "\ta\xC2\xA0"
                                                         "b  c\t\n\xC2\xA0\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray("\n");
    // The mark must come back as the same three bytes, neither dropped on loading nor doubled on
    // saving.
    QTest::newRow("a byte-order mark stays") << QByteArray(
                                                    "\xEF\xBB\xBF"
                                                    "One\nTwo")
                                             << QByteArray(
                                                    "\xEF\xBB\xBF"
                                                    "One\nTwo\n");
    // The final CR of the text and the added LF now stand side by side, so the file ends in what
    // looks like one CRLF.
    QTest::newRow("CR lines") << QByteArray("One\rTwo\r") << QByteArray("One\rTwo\r\n");
    // The byte E9 becomes C3 A9, and 80, the euro sign in Windows-1252, becomes E2 82 AC. This is
    // the one row in which the existing bytes change.
    QTest::newRow("Windows-1252 is saved as UTF-8")
        << QByteArray("caf\xE9 \x80") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC\n");
}

void SaveFileTest::loadedTextComesBackByteForByte() {
    QFETCH(QByteArray, loaded);
    QFETCH(QByteArray, saved);
    RunningApp app;
    // The chosen file lies outside the library, and its path is set before the click because the
    // open dialog is answered within it.
    OpenDialogs::SetNextFile(app.Home().WriteFile("stories/chosen.txt", loaded));
    click(ManageStories().LoadFile());
    click(ManageStories().SaveFileAs());
    SaveFile().StoryName().SetText("Chosen");
    click(SaveFile().SaveStoryFile());
    QCOMPARE(contents(app.Home().Library() + "/Chosen.txt"), saved);
}

void SaveFileTest::editorClosedBeforeSaving_data() {
    QTest::addColumn<bool>("storyExists");
    QTest::newRow("a story of that title is kept") << true;
    QTest::newRow("a new title gets one line end") << false;
}

void SaveFileTest::editorClosedBeforeSaving() {
    QFETCH(bool, storyExists);
    const QByteArray earlier = "The earlier story.\n";
    RunningApp app(RunningApp::Speech::Recorded, [&](const TestHome& home) {
        if (storyExists) {
            home.WriteFile("Documents/VizovUrez Bookshelf/Moon.txt", earlier);
        }
    });
    const QString moon = app.Home().Library() + "/Moon.txt";
    startSaving("Text that goes with the closed editor.", "Moon");
    // A QPointer turns null when its window is deleted. A plain pointer could equal the new editor
    // by chance if that were given the same address.
    QPointer<class ManageStories> closed = &ManageStories();
    ManageStories().Close();
    // Find only looks for an open window. Calling ManageStories() here would make a new editor and
    // spoil the check.
    QVERIFY(Window::Find<class ManageStories>() == nullptr);

    click(SaveFile().SaveStoryFile());
    class ManageStories* fresh = Window::Find<class ManageStories>();
    QVERIFY(fresh);
    QVERIFY(fresh != closed.data());
    QVERIFY(fresh->isVisible());
    QCOMPARE(fresh->EditField1().Text(), QString());
    QVERIFY(MessageBoxes::Shown().isEmpty());
    if (!storyExists) {
        // With no earlier story to protect, the empty text of the new editor is saved: zero
        // characters and the added line feed.
        QCOMPARE(contents(moon), QByteArray("\n"));
        QVERIFY(!SaveFile().isVisible());
        QCOMPARE(ListedTitles(), QStringList{"Moon"});
        return;
    }
    // The empty text of the editor that the save had to make does not replace the story.
    QCOMPARE(contents(moon), earlier);
    QCOMPARE(libraryEntries(app.Home()), QStringList{"Moon.txt"});
    // The save window stays open with its title, so the next press needs only new text in the
    // editor.
    QVERIFY(SaveFile().isVisible());
    QCOMPARE(SaveFile().StoryName().Text(), QStringLiteral("Moon"));

    // Text typed into the new editor is saved by the next press.
    fresh->EditField1().SetText("Typed again.");
    click(SaveFile().SaveStoryFile());
    QCOMPARE(contents(moon), QByteArray("Typed again.\n"));
    QVERIFY(!SaveFile().isVisible());
}

void SaveFileTest::cancelAndCloseBoxWriteNothing() {
    RunningApp app(RunningApp::Speech::Recorded, [](const TestHome& home) {
        home.WriteFile("Documents/VizovUrez Bookshelf/Apple.txt", "a");
    });
    GUI().ListBox1().SetListIndex(0);
    startSaving("Not saved.", "Pear");
    click(SaveFile().Cancel());
    QVERIFY(!SaveFile().isVisible());
    QCOMPARE(SaveFile().StoryName().Text(), QStringLiteral("Pear"));
    QCOMPARE(libraryEntries(app.Home()), QStringList{"Apple.txt"});
    // Index 0 was set before the save window came up; a rebuild would have made it -1.
    QCOMPARE(GUI().ListBox1().ListIndex(), 0);  // the list was not rebuilt

    // After the close box the next "Save File" makes the window afresh.
    click(ManageStories().SaveFileAs());
    SaveFile().StoryName().SetText("Pear");
    QPointer<class SaveFile> closed = &SaveFile();
    // Closing differs from Cancel. Cancel hides the window and its title stays, while closing
    // removes the window, so the next one starts with an empty title at its first position, 120 by
    // 490.
    SaveFile().Close();
    QVERIFY(Window::Find<class SaveFile>() == nullptr);
    click(ManageStories().SaveFileAs());
    QVERIFY(&SaveFile() != closed.data());
    QCOMPARE(SaveFile().StoryName().Text(), QString());
    QCOMPARE(SaveFile().Left(), 120);
    QCOMPARE(SaveFile().Top(), 490);
    QCOMPARE(libraryEntries(app.Home()), QStringList{"Apple.txt"});
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void SaveFileTest::returnAndEscapeDoNothing() {
    RunningApp app;
    startSaving("Text.", "");
    class SaveFile& save = SaveFile();
    save.activateWindow();
    // Without an active window the field would not get the focus that the typed keys are meant to
    // test.
    QVERIFY(QTest::qWaitForWindowActive(&save));
    save.StoryName().setFocus();
    QTRY_VERIFY(save.StoryName().hasFocus());
    QTest::keyClicks(&save.StoryName(), "Typed");
    // Return and the keypad's Enter are separate key codes, so both are tried. A save would leave
    // a file in the library, and an Escape that cancelled would hide the window.
    QTest::keyClick(&save.StoryName(), Qt::Key_Return);
    QTest::keyClick(&save.StoryName(), Qt::Key_Enter);
    QTest::keyClick(&save.StoryName(), Qt::Key_Escape);
    QVERIFY(save.isVisible());
    QCOMPARE(save.StoryName().Text(), QStringLiteral("Typed"));
    QVERIFY(libraryEntries(app.Home()).isEmpty());
}

void SaveFileTest::pressReleasedOutsideStillActs_data() {
    QTest::addColumn<bool>("saveStory");
    QTest::newRow("Save Story") << true;
    QTest::newRow("Cancel") << false;
}

void SaveFileTest::pressReleasedOutsideStillActs() {
    QFETCH(bool, saveStory);
    RunningApp app;
    startSaving("Pressed and dragged away.", "Drag");
    Canvas& pressArea = saveStory ? SaveFile().SaveStoryFile() : SaveFile().Cancel();
    QTest::mousePress(&pressArea, Qt::LeftButton, {}, QPoint(5, 5));
    // The press alone changes nothing. The button acts on the release, even one that falls to the
    // left of and below it.
    QVERIFY(SaveFile().isVisible());
    QVERIFY(libraryEntries(app.Home()).isEmpty());
    QTest::mouseRelease(&pressArea, Qt::LeftButton, {}, QPoint(-40, pressArea.height() + 70));
    QVERIFY(!SaveFile().isVisible());
    QCOMPARE(libraryEntries(app.Home()), saveStory ? QStringList{"Drag.txt"} : QStringList{});
}

// The limit is 255 bytes for the whole name, ".txt" included. So 251 letters give 255 and fit, and
// 252 give 256 and do not. The letter E9 takes two bytes in UTF-8: 126 of them make 252 + 4 = 256,
// while 125 and one "a" make 251 + 4 = 255.
void SaveFileTest::titleThatIsNoFileName_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a slash makes a path") << "Tales/Moon" << true;
    QTest::newRow("a slash alone") << "/" << true;
    // The character is added as a QChar because a C string literal would end at it. A path cut off
    // there would quietly name the story "Moon".
    QTest::newRow("a NUL character") << QString("Moon") + QChar(0) + "x" << true;
    QTest::newRow("251 letters and .txt fit") << QString(251, 'a') << false;
    QTest::newRow("252 letters and .txt are too long") << QString(252, 'a') << true;
    QTest::newRow("two-byte letters count as bytes") << QString(126, QChar(0xE9)) << true;
    QTest::newRow("two-byte letters that fit") << QString(125, QChar(0xE9)) + "a" << false;
}

void SaveFileTest::titleThatIsNoFileName() {
    QFETCH(QString, title);
    QFETCH(bool, refused);
    RunningApp app(RunningApp::Speech::Recorded, [](const TestHome& home) {
        home.WriteFile("Documents/VizovUrez Bookshelf/Apple.txt", "a");
    });
    GUI().ListBox1().SetListIndex(0);
    startSaving("The story.", title);
    click(SaveFile().SaveStoryFile());
    if (!refused) {
        const QString story = app.Home().Library() + "/" + title + ".txt";
        QVERIFY(MessageBoxes::Shown().isEmpty());
        QCOMPARE(contents(story), QByteArray("The story.\n"));
        QVERIFY(!SaveFile().isVisible());
        // Every title that saves once saves again over its own story.
        startSaving("The story, told again.", title);
        click(SaveFile().SaveStoryFile());
        QCOMPARE(MessageBoxes::ShownTexts(), QStringList());
        QCOMPARE(contents(story), QByteArray("The story, told again.\n"));
        QCOMPARE(libraryEntries(app.Home()).size(), 2);
        QVERIFY(!SaveFile().isVisible());
        return;
    }
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList{kRefusedTitle});
    QCOMPARE(MessageBoxes::Shown().first().buttons, MsgButtons::Ok);
    QCOMPARE(libraryEntries(app.Home()), QStringList{"Apple.txt"});
    // Had the slash been taken as part of a path, a folder Tales could have been made on the way.
    QVERIFY(QDir(app.Home().Library() + "/Tales").exists() == false);
    QVERIFY(SaveFile().isVisible());
    QCOMPARE(SaveFile().StoryName().Text(), title);
    QCOMPARE(ListedTitles(), QStringList{"Apple"});
    // The selection is untouched, so a refused title does not rebuild the list.
    QCOMPARE(GUI().ListBox1().ListIndex(), 0);
}

// Only the "full" case has an earlier story to keep. The other three put something in the way at
// the level of the folder or of the file name.
void SaveFileTest::failedWriteKeepsEarlierStory_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("the write runs out of room") << "full";
    QTest::newRow("the library folder was removed") << "removed";
    QTest::newRow("a file stands where the library folder was") << "file";
    QTest::newRow("a folder has the story file's name") << "folder";
}

void SaveFileTest::failedWriteKeepsEarlierStory() {
    QFETCH(QString, failure);
    const QByteArray earlier = "The earlier story, which must survive.\n";
    RunningApp app(RunningApp::Speech::Recorded, [&](const TestHome& home) {
        if (failure == "full") {
            home.WriteFile("Documents/VizovUrez Bookshelf/Moon.txt", earlier);
        }
        home.WriteFile("Documents/VizovUrez Bookshelf/Apple.txt", "a");
    });
    const QString library = app.Home().Library();
    const QStringList listedBefore = ListedTitles();
    // 100000 characters are far beyond the 4096 bytes allowed below, so the write must fail part
    // of the way.
    const QString text = failure == "full" ? QString(100000, 'w') : QStringLiteral("New text.");
    // The save window is brought up while the library is still whole; the damage is done between
    // typing the title and pressing the button.
    startSaving(text, "Moon");

    if (failure == "removed" || failure == "file") {
        QVERIFY(QDir(library).removeRecursively());
    }
    if (failure == "file") {
        app.Home().WriteFile("Documents/VizovUrez Bookshelf", "not a folder");
    }
    if (failure == "folder") {
        QVERIFY(QDir().mkpath(library + "/Moon.txt"));
    }
    {
        // The inner block ends right after the click and lifts the limit with it, so that later
        // writes, the second save among them, are not held back. The optional stays empty for the
        // other failures.
        std::optional<FileSizeLimit> limit;
        if (failure == "full") {
            limit.emplace(4096);
        }
        click(SaveFile().SaveStoryFile());
    }

    QCOMPARE(MessageBoxes::ShownTexts(), QStringList{kNotSaved});
    QVERIFY(SaveFile().isVisible());
    QCOMPARE(SaveFile().StoryName().Text(), QStringLiteral("Moon"));
    QCOMPARE(ListedTitles(), listedBefore);
    if (failure == "full") {
        QCOMPARE(contents(library + "/Moon.txt"), earlier);
        // Nothing half-written is left beside it.
        QCOMPARE(libraryEntries(app.Home()), QStringList({"Apple.txt", "Moon.txt"}));
    } else if (failure == "removed") {
        // A save does not bring back a library folder that vanished while the program was running;
        // it reports the failure.
        QVERIFY(!QFileInfo::exists(library));
    } else if (failure == "file") {
        QCOMPARE(contents(library), QByteArray("not a folder"));
    } else {
        QVERIFY(QFileInfo(library + "/Moon.txt").isDir());
        QCOMPARE(libraryEntries(app.Home()), QStringList({"Apple.txt", "Moon.txt"}));
    }

    // Once the cause is gone the same window saves.
    if (failure == "folder") {
        QVERIFY(QDir(library + "/Moon.txt").removeRecursively());
    } else if (failure != "full") {
        // In the "removed" case there is nothing here to delete and the call just returns false.
        // In the "file" case it clears the way for the folder.
        QFile::remove(library);
        QVERIFY(QDir().mkpath(library));
    }
    MessageBoxes::ClearShown();
    // Neither the text nor the title is entered again, which shows that both outlived the failed
    // attempt.
    click(SaveFile().SaveStoryFile());
    QVERIFY(MessageBoxes::Shown().isEmpty());
    QCOMPARE(contents(library + "/Moon.txt"), text.toUtf8() + "\n");
    QVERIFY(!SaveFile().isVisible());
}

void SaveFileTest::linkInTheLibraryIsReplacedNotFollowed_data() {
    QTest::addColumn<bool>("dangling");
    QTest::newRow("a link to a story kept elsewhere") << false;
    QTest::newRow("a link to nothing") << true;
}

void SaveFileTest::linkInTheLibraryIsReplacedNotFollowed() {
    QFETCH(bool, dangling);
    const QByteArray elsewhere = "The story as it is kept elsewhere.\n";
    // Filled in by the set-up callback and needed again at the end, so it is declared outside and
    // captured by reference.
    QString target;
    RunningApp app(RunningApp::Speech::Recorded, [&](const TestHome& home) {
        target = home.Path() + "/Elsewhere/Novel.txt";
        // The folder is made in both cases. Without it, writing through the link to nothing would
        // fail by itself and prove little.
        QDir().mkpath(home.Path() + "/Elsewhere");
        if (!dangling) {
            home.WriteFile("Elsewhere/Novel.txt", elsewhere);
        }
        QDir().mkpath(home.Library());
        // QFile::link makes the link even when its target does not exist. A failure here leaves
        // only the callback, and the test itself goes on.
        QVERIFY(QFile::link(target, home.Library() + "/Novel.txt"));
    });
    const QString story = app.Home().Library() + "/Novel.txt";
    // Even a link to nothing is listed as a title.
    QCOMPARE(ListedTitles(), QStringList{"Novel"});

    startSaving("Written in the library.", "Novel");
    click(SaveFile().SaveStoryFile());
    QVERIFY(MessageBoxes::Shown().isEmpty());
    const QFileInfo saved(story);
    // Both conditions are needed, because isFile follows links: a link to the story kept elsewhere
    // would pass as a file.
    QVERIFY2(!saved.isSymLink() && saved.isFile(), "the link is still there");
    QCOMPARE(contents(story), QByteArray("Written in the library.\n"));
    if (dangling) {
        // A save that followed the link would have created Novel.txt in this folder.
        QVERIFY(QDir(app.Home().Path() + "/Elsewhere").isEmpty());
    } else {
        QCOMPARE(contents(target), elsewhere);
    }
    QCOMPARE(libraryEntries(app.Home()), QStringList{"Novel.txt"});
    QCOMPARE(ListedTitles(), QStringList{"Novel"});
}

void SaveFileTest::libraryIsMadeWithAMissingDocumentsFolder_data() {
    // What the desktop's user directories say (empty: no such file), and where the library
    // folder then belongs, below the home folder.
    QTest::addColumn<QByteArray>("userDirs");
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("saves");
    QTest::newRow("no Documents folder yet")
        << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n") << "Documents/VizovUrez Bookshelf"
        << true;
    QTest::newRow("the desktop names a folder that is not there yet")
        << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Papers/Mine\"\n")
        << "Papers/Mine/VizovUrez Bookshelf" << true;
    QTest::newRow("no user directories at all")
        << QByteArray() << "Documents/VizovUrez Bookshelf" << true;
    QTest::newRow("a file stands where Documents belongs")
        << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n") << "Documents/VizovUrez Bookshelf"
        << false;
}

void SaveFileTest::libraryIsMadeWithAMissingDocumentsFolder() {
    QFETCH(QByteArray, userDirs);
    QFETCH(QString, library);
    QFETCH(bool, saves);
    RunningApp app(RunningApp::Speech::Recorded, [&](const TestHome& home) {
        // The test home comes with a Documents folder and possibly a user-dirs file, so both are
        // cleared away before each row sets up its own state.
        QVERIFY(QDir(home.Documents()).removeRecursively());
        const QString dirs = home.Path() + "/.config/user-dirs.dirs";
        QFile::remove(dirs);
        if (!userDirs.isEmpty()) {
            home.WriteFile(".config/user-dirs.dirs", userDirs);
        }
        if (!saves) {
            // A plain file with the folder's name makes it impossible to create anything below it,
            // so the library cannot be made.
            home.WriteFile("Documents", "not a folder");
        }
    });
    const QString folder = app.Home().Path() + "/" + library;
    // The library folder, with its missing parents, is made at start-up. When that cannot be done
    // nothing is said yet; the message comes with the first attempt to save.
    QCOMPARE(QFileInfo(folder).isDir(), saves);
    QVERIFY(MessageBoxes::Shown().isEmpty());

    startSaving("A first story.", "First");
    click(SaveFile().SaveStoryFile());
    if (!saves) {
        QCOMPARE(MessageBoxes::ShownTexts(), QStringList{kNotSaved});
        // The file standing in the way must be left as it was, not replaced by a folder.
        QCOMPARE(contents(app.Home().Documents()), QByteArray("not a folder"));
        QVERIFY(SaveFile().isVisible());
        return;
    }
    QVERIFY(MessageBoxes::Shown().isEmpty());
    QCOMPARE(contents(folder + "/First.txt"), QByteArray("A first story.\n"));
    QCOMPARE(ListedTitles(), QStringList{"First"});
}

// The test class lives in this source file, so the moc code for its Q_OBJECT has to be included
// below the class definition.
QTEST_MAIN(SaveFileTest)
#include "tst_savefile.moc"
