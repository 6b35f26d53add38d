// The story editor: its design, loading a text file, the load-folder choice, clearing, and
// bringing up the save window.

#include "support/designcheck.h"
#include "support/realdialog.h"
#include "support/testapp.h"

#include "app/shared/module1.h"
#include "library/managestories.h"
#include "library/savefile.h"

#include "platform/dialogs.h"
#include "platform/opendialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QtTest>

namespace {

// A press on a drawn button released where the press began, as a person clicks.
void click(Canvas& pressArea) {
    // With no position given, Qt Test clicks at the centre of the widget.
    QTest::mouseClick(&pressArea, Qt::LeftButton);
}

QString editorText() {
    // ManageStories() finds the open editor or makes one, so this helper and the ones below need
    // no editor opened beforehand.
    return ManageStories().EditField1().Text();
}

// Answers the next open dialog with a file laid out in the home folder and presses Load File.
void loadFile(const TestHome& home, const QByteArray& bytes) {
    // The answer has to be waiting before the click, because the click itself brings up the
    // dialog. Each call writes to the same path, so a later load replaces the earlier file.
    OpenDialogs::SetNextFile(home.WriteFile("stories/chosen.txt", bytes));
    click(ManageStories().LoadFile());
}

// Saves the editor's text through "Save File" and "Save Story" and reads the story file back.
QByteArray saveStory(const TestHome& home, const QString& title) {
    // This click empties the title field, so the title can be set only after it.
    click(ManageStories().SaveFileAs());
    SaveFile().StoryName().SetText(title);
    click(SaveFile().SaveStoryFile());
    QFile file(home.Library() + "/" + title + ".txt");
    // A save that made no file gives "<unreadable>", which cannot be mistaken for a story saved
    // empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The fill expected of the three shapes behind the drawn buttons, RR1 to RR3.
const QColor kWhite{255, 255, 255};

// The story editor's controls, in the order the window makes them.
const QList<ControlRow> kControls = {
    {"EditField1", {20, 50, 415, 322}, "", 20, false},
    {"GroupBox1", {456, 133, 205, 100}, "Select Load Folder", 16, true},
    {"RadioButton1", {464, 165, 186, 20}, "VizovUrez Bookshelf", 16, true},
    {"RadioButton2", {464, 197, 186, 20}, "My Documents", 16, true},
    {"StaticText1", {22, 20, 413, 20}, "Text Field", 20, true},
    {"StaticText2",
     {20, 391, 424, 42},
     "Words with ALL CAPITAL LETTERS will be spelled out; change THIS to This or this.",
     16,
     true},
    {"RR1", {492, 50, 125, 50}, {}, 0, false, kWhite},
    {"Label1", {493, 48, 125, 50}, "Load File", 20, true},
    {"LoadFile", {492, 50, 125, 50}},
    {"RR2", {492, 245, 125, 50}, {}, 0, false, kWhite},
    {"Label2", {492, 245, 125, 50}, "Save File", 20, true},
    {"SaveFileAs", {492, 245, 125, 50}},
    {"RR3", {482, 322, 150, 50}, {}, 0, false, kWhite},
    {"Label3", {482, 322, 150, 50}, "Clear All Text", 20, true},
    {"ClearText", {482, 322, 150, 50}},
};

}  // namespace

// Each test makes a fresh RunningApp and then works on the editor as a person would, through
// clicks, keys and menu items. Open dialogs are answered in advance through OpenDialogs, except in
// the one test that meets the system's dialog. Two places are watched throughout: the text area
// itself and Module1::Book, which takes the text of a load but does not follow later edits.
class StoryEditorTest : public QObject {
    Q_OBJECT
private slots:
    void windowDesign();
    void controls_data();
    void controls();
    void firstOpenIsEmptyWithMyDocuments();
    void loadFolderChoiceLastsAcrossClose_data();
    void loadFolderChoiceLastsAcrossClose();
    void loadReplacesTheWholeText_data();
    void loadReplacesTheWholeText();
    void mixedLineEndsComeBackAsLoaded_data();
    void mixedLineEndsComeBackAsLoaded();
    void typedLineBreaks_data();
    void typedLineBreaks();
    void cancelOrMissingItemChangesNothing_data();
    void cancelOrMissingItemChangesNothing();
    void unreadableItemIsReported();
    void systemDialogOffersTextFilesFromTheStartingFolder();
    void clearAllTextKeepsBook();
    void saveFilePlacesAndEmptiesSaveWindow();
    void pressReleasedOutsideStillActs_data();
    void pressReleasedOutsideStillActs();
    void tabMovesFocusOn();
    void selectionHiddenWithoutFocus();
};

void StoryEditorTest::windowDesign() {
    RunningApp app;
    class ManageStories& editor = ManageStories();
    QCOMPARE(FrameOf(editor), (FrameDesign{.title = "Manage Stories",
                                           .content = {681, 453},
                                           .closeBox = true,
                                           .minimizeBox = false,
                                           .maximizeBox = false}));
    QVERIFY(editor.isVisible());
    // No bar of its own: the application's bar serves.
    QVERIFY(editor.OwnMenuBar() == nullptr);
    // The editor still finds menu items by name although it has no bar of its own.
    QVERIFY(editor.MenuAction("ManageStoriesOpen") != nullptr);

    TextArea& text = editor.EditField1();
    // The Tab key moves the focus on and types no tab, though tabs in a loaded file are kept.
    QVERIFY(text.tabChangesFocus());
    QVERIFY(!text.isReadOnly());
    QCOMPARE(text.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(text.Text(), QString());

    CheckCreationOrder(editor, kControls);
    // The three press areas cannot take the focus themselves, so neither Tab nor a click can bring
    // it to them.
    for (const char* pressArea : {"LoadFile", "SaveFileAs", "ClearText"}) {
        QCOMPARE(editor.content()->findChild<QWidget*>(pressArea)->focusPolicy(), Qt::NoFocus);
    }
}

void StoryEditorTest::controls_data() {
    AddControlRows(kControls);
}

void StoryEditorTest::controls() {
    QFETCH(ControlRow, control);
    RunningApp app;
    // The call makes the editor for this row's app, so each control is checked in a newly opened
    // window.
    CheckControl(ManageStories(), control);
}

void StoryEditorTest::firstOpenIsEmptyWithMyDocuments() {
    RunningApp app;
    // 0 is the value before any choice has been stored. The editor then shows My Documents, while
    // closing it stores 1 or 2.
    QCOMPARE(Module1::DefaultFolder, 0);
    QVERIFY(ChooseMenuItem("ManageStoriesOpen"));
    // Find makes no window, so a result here shows that the menu item opened the editor.
    class ManageStories* opened = Window::Find<class ManageStories>();
    QVERIFY(opened);
    QCOMPARE(Window::FrontWindow(), opened);
    class ManageStories& editor = *opened;
    QCOMPARE(editor.EditField1().Text(), QString());
    QVERIFY(editor.RadioButton2().Value());
    QVERIFY(!editor.RadioButton1().Value());
    // One group: turning one on turns the other off.
    QTest::mouseClick(&editor.RadioButton1(), Qt::LeftButton);
    QVERIFY(editor.RadioButton1().Value());
    QVERIFY(!editor.RadioButton2().Value());
    QVERIFY(MessageBoxes::Shown().isEmpty());
    // The accessor finds the open editor rather than making a second one.
    QCOMPARE(&ManageStories(), &editor);
}

// The remembered number follows the radio buttons: 1 for RadioButton1 and 2 for RadioButton2. My
// Documents expects 2 and not the initial 0, so the choice must really have been stored.
void StoryEditorTest::loadFolderChoiceLastsAcrossClose_data() {
    QTest::addColumn<bool>("bookshelf");
    QTest::addColumn<int>("remembered");
    QTest::newRow("VizovUrez Bookshelf") << true << 1;
    QTest::newRow("My Documents") << false << 2;
}

void StoryEditorTest::loadFolderChoiceLastsAcrossClose() {
    QFETCH(bool, bookshelf);
    QFETCH(int, remembered);
    RunningApp app;
    // The top-level Documents of the first disk, not the user's one, and it need not exist.
    const QString start = bookshelf ? app.Home().Library() : QStringLiteral("/Documents");

    // Only one of the two buttons is fetched. It is clicked even for My Documents, which is
    // already on when the editor first opens.
    RadioButton& choice =
        bookshelf ? ManageStories().RadioButton1() : ManageStories().RadioButton2();
    QTest::mouseClick(&choice, Qt::LeftButton);
    // A cancelled dialog is still noted in Shown(), so its starting folder can be checked without
    // loading a file.
    OpenDialogs::SetNextCancel();
    click(ManageStories().LoadFile());
    ManageStories().EditField1().SetText("typed before closing");
    // A QPointer turns null when its object is deleted, so it can be compared after the close
    // whether or not the old editor still exists.
    QPointer<class ManageStories> first = &ManageStories();
    ManageStories().Close();
    // The choice is in Module1 once the editor is closed, and the next editor sets its radio
    // buttons from it.
    QCOMPARE(Module1::DefaultFolder, remembered);

    // Opened again from the menu, as a person would.
    QVERIFY(ChooseMenuItem("ManageStoriesOpen"));
    class ManageStories& reopened = ManageStories();
    QVERIFY(&reopened != first.data());
    QVERIFY(reopened.isVisible());
    QCOMPARE(reopened.RadioButton1().Value(), bookshelf);
    QCOMPARE(reopened.RadioButton2().Value(), !bookshelf);
    // The folder choice outlives the window but the typed text does not.
    QCOMPARE(reopened.EditField1().Text(), QString());
    OpenDialogs::SetNextCancel();
    click(reopened.LoadFile());

    const QList<ShownOpenDialog>& shown = OpenDialogs::Shown();
    // One dialog from the first editor and one from the reopened one. Both must start in the same
    // folder, which shows that the remembered choice is used and not just displayed.
    QCOMPARE(shown.size(), 2);
    for (const ShownOpenDialog& dialog : shown) {
        QCOMPARE(dialog.title, QStringLiteral("Select a Text file"));
        QCOMPARE(dialog.filter, QStringLiteral("TEXT"));
        QCOMPARE(dialog.patterns, QStringList{"*.txt"});
        QCOMPARE(dialog.initialDirectory, start);
    }
}

// Pairs the bytes of a file with the text expected in the editor. Line ends stay as they are, so
// CRLF is still two characters in Text().
void StoryEditorTest::loadReplacesTheWholeText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("lines ending in LF") << QByteArray("One\nTwo\n") << QStringLiteral("One\nTwo\n");
    QTest::newRow("lines ending in CRLF")
        << QByteArray("One\r\nTwo\r\n") << QStringLiteral("One\r\nTwo\r\n");
    QTest::newRow("no line end at all")
        << QByteArray("Once upon a time") << QStringLiteral("Once upon a time");
    // The literal is split before "c" because a hex escape takes in every hex digit that follows,
    // and "\xA0c" would be read as one number. C2 A0 is the UTF-8 form of the non-breaking space.
    QTest::newRow("tabs and non-breaking spaces kept") << QByteArray(
                                                              "a\tb\xC2\xA0"
                                                              "c\n\tend")
                                                       << QString::fromUtf8("a\tb\u00A0c\n\tend");
    QTest::newRow("an empty file empties the area") << QByteArray() << QString();
    // These bytes are not valid UTF-8: E9 would need two continuation bytes but a space follows.
    // Read as Windows-1252, E9 is é, 93 and 94 are the curly quotes and 80 is the euro sign.
    QTest::newRow("Windows-1252 reads as words")
        << QByteArray("caf\xE9 \x93quoted\x94 \x80") << QString::fromUtf8("café “quoted” €");
}

void StoryEditorTest::loadReplacesTheWholeText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    RunningApp app;
    // Two lines are put in first, so that a load which replaced or kept just a part would show.
    ManageStories().EditField1().SetText("Typed text that the load replaces\nwhole.");
    loadFile(app.Home(), bytes);
    QCOMPARE(editorText(), text);
    // A load fills Book with the same text as the editor.
    QCOMPARE(Module1::Book, text);
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

// Each row mixes line ends in one file. Saving must give every one back as it was, so rewriting
// them all to one kind would fail.
void StoryEditorTest::mixedLineEndsComeBackAsLoaded_data() {
    QTest::addColumn<QByteArray>("loaded");
    QTest::newRow("LF then CR") << QByteArray("a\nb\rc");
    QTest::newRow("CRLF then LF") << QByteArray("a\r\nb\nc");
    // CR occurs twice and CRLF once. Writing the commonest end everywhere would turn the closing
    // CRLF into a lone CR.
    QTest::newRow("CR then CRLF, CR the more used") << QByteArray("a\rb\rc\r\n");
    // The end holds the hard cases: "\n\n\r" is two LFs and a CR, and "\r\r\n" is a CR followed by
    // a CRLF, not three separate breaks.
    QTest::newRow("every kind, blank lines among them")
        << QByteArray("a\r\nb\rc\nd\r\n\r\ne\n\n\rf\r\r\n");
    // LF and CRLF occur twice each, so neither is the more used.
    QTest::newRow("as often LF as CRLF") << QByteArray("a\nb\r\nc\r\nd\ne");
    // EF BB BF is the UTF-8 byte-order mark. It is expected back in the saved file and in Book as
    // well.
    QTest::newRow("a byte-order mark, CRLF and one LF") << QByteArray(
        "\xEF\xBB\xBF"
        "a\r\nb\r\nc\nd\r\n");
    // The document breaks paragraphs at these characters as well.
    QTest::newRow("paragraph and line separators among LF") << QByteArray(
        "a\nb\xE2\x80\xA9"
        "c\xE2\x80\xA8"
        "d\n");
    // E2 80 A9 is the paragraph separator U+2029. With no CR or LF in the text, these must not be
    // turned into ordinary line ends.
    QTest::newRow("only paragraph separators") << QByteArray(
        "a\xE2\x80\xA9"
        "b\xE2\x80\xA9"
        "c");
}

void StoryEditorTest::mixedLineEndsComeBackAsLoaded() {
    QFETCH(QByteArray, loaded);
    RunningApp app;
    loadFile(app.Home(), loaded);
    // Saving adds one LF after the text, even if the text already ends in a line break: "d\n" is
    // saved as "d\n\n".
    QCOMPARE(saveStory(app.Home(), "Mixed"), loaded + '\n');
    QCOMPARE(Module1::Book.toUtf8(), loaded);
}

// The places from and to count each line break as one position, CRLF included. In "ab\r\ncd" the c
// is at 3. Equal values mean a plain cursor, different ones a selection. The saved column includes
// the LF that saving adds at the end.
void StoryEditorTest::typedLineBreaks_data() {
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QByteArray>("saved");
    const QStringList enter{"Return"};
    const QStringList shiftEnter{"Shift+Return"};
    // The keys are written as key sequences. "A" without Shift types a small a, hence "a" and "b"
    // in the saved bytes.
    QTest::newRow("Enter in an empty area gives LF")
        << QByteArray() << 0 << 0 << QString() << QStringList{"A", "Return", "B"}
        << QByteArray("a\nb\n");
    QTest::newRow("Shift+Enter in an empty area gives LF")
        << QByteArray() << 0 << 0 << QString() << QStringList{"A", "Shift+Return", "B"}
        << QByteArray("a\nb\n");
    // Position 1 lies between a and b. The new break takes the kind the text already uses, here
    // CRLF.
    QTest::newRow("Enter in a CRLF text gives CRLF")
        << QByteArray("ab\r\ncd") << 1 << 1 << QString() << enter << QByteArray("a\r\nb\r\ncd\n");
    QTest::newRow("Shift+Enter in a CRLF text gives CRLF")
        << QByteArray("ab\r\ncd") << 1 << 1 << QString() << shiftEnter
        << QByteArray("a\r\nb\r\ncd\n");
    // In "ab\rcd" the break is at 2, c at 3 and d at 4, so the new CR falls between c and d.
    QTest::newRow("Shift+Enter in a CR text gives CR")
        << QByteArray("ab\rcd") << 4 << 4 << QString() << shiftEnter << QByteArray("ab\rc\rd\n");
    // The line after the LF begins with that LF; a break typed inside it still gets CRLF.
    QTest::newRow("Enter in the LF line of a CRLF text gives CRLF")
        << QByteArray("a\r\nb\r\nc\ndd") << 7 << 7 << QString() << enter
        << QByteArray("a\r\nb\r\nc\nd\r\nd\n");
    // The breaks are at 1, 3 and 5, the two d's at 6 and 7, so 8 is the end of that line. The new
    // CRLF goes before the one already there.
    QTest::newRow("Shift+Enter at the end of the LF line gives CRLF")
        << QByteArray("a\r\nb\r\nc\ndd\r\ne") << 8 << 8 << QString() << shiftEnter
        << QByteArray("a\r\nb\r\nc\ndd\r\n\r\ne\n");
    // Positions 5 to 6 cover exactly the LF after c, so the typed break replaces it and the file
    // ends up with CRLF throughout.
    QTest::newRow("Enter in place of a selection over an LF gives CRLF")
        << QByteArray("a\r\nb\r\nc\nd") << 5 << 6 << QString() << enter
        << QByteArray("a\r\nb\r\nc\r\nd\n");
    // A paragraph separator does not count as the text's kind of line end, so the typed break is
    // LF and the separator stays as it was.
    QTest::newRow("Enter among paragraph separators gives LF") << QByteArray(
                                                                      "ab\xE2\x80\xA9"
                                                                      "c")
                                                               << 1 << 1 << QString() << enter
                                                               << QByteArray(
                                                                      "a\nb\xE2\x80\xA9"
                                                                      "c\n");
    // Position 4 is just after the LF. Undo must bring back an LF, not the CRLF that a newly typed
    // break would get.
    QTest::newRow("Backspace takes away the LF, Undo brings it back")
        << QByteArray("a\r\nb\nc\r\nd") << 4 << 4 << QString() << QStringList{"Backspace", "Ctrl+Z"}
        << QByteArray("a\r\nb\nc\r\nd\n");
    // Redo puts back the break with the kind it had when typed, CRLF, and leaves the LF before it
    // alone.
    QTest::newRow("Enter then Undo and Redo")
        << QByteArray("a\r\nb\ncc\r\nd") << 5 << 5 << QString()
        << QStringList{"Return", "Ctrl+Z", "Ctrl+Shift+Z"} << QByteArray("a\r\nb\nc\r\nc\r\nd\n");
    // The LFs inside the pasted text become CRLF to suit the document, while the LF already in it
    // stays. The rest of the line follows the R.
    QTest::newRow("lines pasted into the LF line get CRLF")
        << QByteArray("a\r\nb\ncc\r\nd") << 5 << 5 << QStringLiteral("P\nQ\nR")
        << QStringList{"Ctrl+V"} << QByteArray("a\r\nb\ncP\r\nQ\r\nRc\r\nd\n");
}

void StoryEditorTest::typedLineBreaks() {
    // Typed as keys, with the text from one place in the document to the other selected.
    QFETCH(QByteArray, loaded);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, keys);
    QFETCH(QByteArray, saved);
    RunningApp app;
    // For an empty row the load is skipped, and the keys go into the empty area of a newly made
    // editor.
    if (!loaded.isEmpty()) {
        loadFile(app.Home(), loaded);
    }
    if (!clipboard.isEmpty()) {
        QApplication::clipboard()->setText(clipboard);
    }
    TextArea& area = ManageStories().EditField1();
    area.setFocus();
    QTextCursor cursor = area.textCursor();
    // The first call sets both ends of the selection and the second moves one end to the other
    // place while the anchor stays.
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    area.setTextCursor(cursor);
    for (const QString& key : keys) {
        QTest::keySequence(&area, QKeySequence(key));
    }
    // A Qt text editor normally enters U+2028 for Shift+Enter. None may be left in the text,
    // whichever way the break was typed.
    QVERIFY(!area.Text().contains(QChar::LineSeparator));
    QCOMPARE(saveStory(app.Home(), "Typed"), saved);
}

void StoryEditorTest::cancelOrMissingItemChangesNothing_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("dialog cancelled") << true;
    QTest::newRow("chosen item no longer exists") << false;
}

void StoryEditorTest::cancelOrMissingItemChangesNothing() {
    QFETCH(bool, cancel);
    RunningApp app;
    loadFile(app.Home(), "The story loaded first.");
    // The editor and Book now hold different texts, so a change to either one shows in the checks
    // below.
    ManageStories().EditField1().SetText("edited since");
    if (cancel) {
        OpenDialogs::SetNextCancel();
    } else {
        // No file was written at this path, so the dialog's answer names something that is not
        // there. It must end as quietly as a cancelled dialog.
        OpenDialogs::SetNextFile(app.Home().Path() + "/stories/gone.txt");
    }
    click(ManageStories().LoadFile());
    QCOMPARE(editorText(), QStringLiteral("edited since"));
    QCOMPARE(Module1::Book, QStringLiteral("The story loaded first."));
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void StoryEditorTest::unreadableItemIsReported() {
    // A folder chosen where a file was expected cannot be read as text.
    RunningApp app;
    ManageStories().EditField1().SetText("kept");
    // The folder has a .txt name, so its name alone does not tell it from a story file.
    QDir().mkpath(app.Home().Path() + "/stories/folder.txt");
    OpenDialogs::SetNextFile(app.Home().Path() + "/stories/folder.txt");
    click(ManageStories().LoadFile());
    // Unlike a missing file, an item that exists but cannot be read brings up a message.
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList{"The file could not be read."});
    QCOMPARE(editorText(), QStringLiteral("kept"));
    // SetText does not reach Book, so Book is still empty and the failed read has put nothing in
    // it.
    QCOMPARE(Module1::Book, QString());
}

void StoryEditorTest::systemDialogOffersTextFilesFromTheStartingFolder() {
    // The dialog a person meets, answered by choosing the file in it.
    RunningApp app;
    const QString chosen = app.Home().WriteFile("Documents/VizovUrez Bookshelf/Moon.txt", "Moon");
    // Turns on the bookshelf choice, so the dialog is expected to open in the library, where the
    // chosen file lies.
    QTest::mouseClick(&ManageStories().RadioButton1(), Qt::LeftButton);
    QString shownFolder;
    QStringList shownFilters;
    QString shownTitle;
    // Starts as true, so the later check can pass only if the answering code ran and found no
    // parent.
    bool attached = true;
    // Must be in place before the click below, since it answers the dialog while that click is
    // still being handled. The values it notes go into the locals above for checking afterwards.
    AnswerDialog person(
        QFileDialog::staticMetaObject,
        [&](QDialog& shown) {
            // The cast relies on the meta object given above, which asks for a QFileDialog.
            auto& dialog = static_cast<QFileDialog&>(shown);
            shownFolder = dialog.directory().absolutePath();
            shownFilters = dialog.nameFilters();
            shownTitle = dialog.windowTitle();
            attached = dialog.parentWidget() != nullptr;
            dialog.selectFile(chosen);
            // Naming QDialog calls the base version directly, because QFileDialog's own accept is
            // protected.
            dialog.QDialog::accept();  // as its Open button does
        },
        "the open dialog");
    // With scripting off the real dialog appears. It is turned on again right after the click,
    // before any check can end the test early.
    Modal::SetScripted(false);
    click(ManageStories().LoadFile());
    Modal::SetScripted(true);
    QVERIFY(person.Answered());
    QCOMPARE(shownTitle, QStringLiteral("Select a Text file"));
    QCOMPARE(shownFolder, app.Home().Library());
    QCOMPARE(shownFilters, QStringList{"text (*.txt)"});
    QVERIFY(!attached);
    QCOMPARE(editorText(), QStringLiteral("Moon"));
}

void StoryEditorTest::clearAllTextKeepsBook() {
    RunningApp app;
    loadFile(app.Home(), "Loaded.");
    // Typing changes the editor but not Book, so Book still holds the text from the last load when
    // everything is cleared.
    QTest::keyClicks(&ManageStories().EditField1(), " And typed.");
    click(ManageStories().ClearText());
    QCOMPARE(editorText(), QString());
    QCOMPARE(Module1::Book, QStringLiteral("Loaded."));
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void StoryEditorTest::saveFilePlacesAndEmptiesSaveWindow() {
    RunningApp app;
    // Checked with Find, because calling SaveFile() would make the window this test expects to be
    // absent.
    QVERIFY(Window::Find<class SaveFile>() == nullptr);
    // An empty text area brings up the save window all the same.
    click(ManageStories().SaveFileAs());
    class SaveFile& save = SaveFile();
    QVERIFY(save.isVisible());
    QCOMPARE(save.Left(), 120);
    QCOMPARE(save.Top(), 490);
    QCOMPARE(save.StoryName().Text(), QString());
    QVERIFY(ManageStories().isVisible());

    // Again while it is open: back in its place with an empty title.
    save.move(300, 40);
    // The window has been moved and given a title, so that both the place and the empty title must
    // be restored by the next click.
    QTest::keyClicks(&save.StoryName(), "A title");
    click(ManageStories().SaveFileAs());
    // The second click reuses the open window and brings it to the front.
    QCOMPARE(&SaveFile(), &save);
    QCOMPARE(save.Left(), 120);
    QCOMPARE(save.Top(), 490);
    QCOMPARE(save.StoryName().Text(), QString());
    QCOMPARE(Window::FrontWindow(), &save);
    // Bringing up the save window writes no file by itself.
    QVERIFY(QDir(app.Home().Library()).isEmpty());
}

void StoryEditorTest::pressReleasedOutsideStillActs_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Load File") << "LoadFile";
    QTest::newRow("Save File") << "SaveFileAs";
    QTest::newRow("Clear All Text") << "ClearText";
}

void StoryEditorTest::pressReleasedOutsideStillActs() {
    QFETCH(QString, button);
    RunningApp app;
    class ManageStories& editor = ManageStories();
    editor.EditField1().SetText("typed");
    // Set for every row, though only the Load File button brings up a dialog that uses it.
    OpenDialogs::SetNextFile(app.Home().WriteFile("stories/chosen.txt", "loaded"));
    auto* pressArea = editor.content()->findChild<Canvas*>(button);
    QVERIFY(pressArea);

    // Holding the press does nothing yet.
    QTest::mousePress(pressArea, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(editor.EditField1().Text(), QStringLiteral("typed"));
    QVERIFY(OpenDialogs::Shown().isEmpty());
    QVERIFY(Window::Find<class SaveFile>() == nullptr);

    // For Load File, which is 125 by 50, this is the point (185, 130), well outside the area. The
    // release still goes to the widget that was pressed, and the button must act.
    QTest::mouseRelease(pressArea, Qt::LeftButton, {},
                        QPoint(pressArea->width() + 60, pressArea->height() + 80));
    if (button == "LoadFile") {
        QCOMPARE(editor.EditField1().Text(), QStringLiteral("loaded"));
    } else if (button == "SaveFileAs") {
        QVERIFY(Window::Find<class SaveFile>() != nullptr);
        // Find has already shown that the window exists, so SaveFile() here gives that window and
        // does not make one.
        QVERIFY(SaveFile().isVisible());
    } else {
        QCOMPARE(editor.EditField1().Text(), QString());
    }
}

void StoryEditorTest::tabMovesFocusOn() {
    RunningApp app;
    class ManageStories& editor = ManageStories();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    TextArea& text = editor.EditField1();
    text.setFocus();
    QTRY_VERIFY(text.hasFocus());
    QTest::keyClicks(&text, "ab");
    QTest::keyClick(&text, Qt::Key_Tab);
    // The Tab key has added no character to the text.
    QCOMPARE(text.Text(), QStringLiteral("ab"));
    QTRY_VERIFY(!text.hasFocus());
}

void StoryEditorTest::selectionHiddenWithoutFocus() {
    RunningApp app;
    class ManageStories& editor = ManageStories();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    TextArea& text = editor.EditField1();
    text.SetText("A story with a selection in it");
    // Moves the focus to another control of the same window, so the window stays active while the
    // text area is without focus.
    editor.RadioButton1().setFocus();
    QTRY_VERIFY(!text.hasFocus());

    // The picture before anything is selected. Selecting all without the focus must leave every
    // pixel the same.
    const QImage plain = text.grab().toImage();
    text.selectAll();
    QCOMPARE(text.grab().toImage(), plain);

    // With the focus the selection shows again.
    text.setFocus();
    QTRY_VERIFY(text.hasFocus());
    text.selectAll();
    const QImage focused = text.grab().toImage();
    // Moving the cursor to the end drops the selection, so the picture must now differ from the
    // one with everything selected.
    text.moveCursor(QTextCursor::End);
    QVERIFY(text.grab().toImage() != focused);
}

QTEST_MAIN(StoryEditorTest)
#include "tst_storyeditor.moc"
