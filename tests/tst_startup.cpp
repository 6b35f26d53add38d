// Start-up, the main window's design, the menu bars and quitting.

#include "support/designcheck.h"
#include "support/testapp.h"

#include "app/app.h"
#include "app/shared/menubars.h"
#include "app/shared/module1.h"
#include "player/gui.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/speechtesting.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

namespace {

// Given as the last value in the rows of the filled shapes. Rows without it leave ControlRow's own
// default in place.
const QColor kWhite{255, 255, 255};

// The main window's controls, in the order the window makes them.
const QList<ControlRow> kControls = {
    {"Rectangle1", {243, 52, 454, 34}, {}, 0, false, kWhite},
    {"StaticText3", {249, 52, 448, 33}, {}, 30, false},
    {"Rectangle2", {243, 87, 454, 34}, {}, 0, false, kWhite},
    {"StaticText4", {249, 87, 448, 33}, "Christmas Story", 30, false},
    {"CarStory", {8, 433, 454, 62}, {}, 12, false},
    {"ChristmasStory", {8, 515, 454, 62}, {}, 12, false},
    {"ListBox1", {243, 123, 454, 275}, {}, 30, false},
    {"StaticText1", {241, 14, 456, 32}, "Story List", 30, true},
    {"Canvas1", {243, 52, 454, 69}},
    {"Kagi", {61, 378, 120, 22}, "Support Orvane", 12, true},
    {"RR2", {62, 133, 125, 50}, {}, 0, false, kWhite},
    {"PauseContinue", {63, 133, 125, 50}, "Pause", 20, true},
    {"RR3", {47, 279, 150, 50}, {}, 0, false, kWhite},
    {"DeleteStory", {52, 279, 143, 50}, "Delete Story", 20, true},
    {"Canvas4", {47, 279, 150, 50}},
    {"RR1", {62, 62, 125, 50}, {}, 0, false, kWhite},
    {"Stop", {75, 63, 100, 50}, "Stop", 20, true},
    {"Canvas3", {61, 133, 125, 50}},
    {"Canvas2", {61, 62, 125, 50}},
};

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is no test
// itself: it fills the table for the slot it is named after, which then runs once for each row.
// Each test makes its own RunningApp before it touches GUI() or App(), and as a local it lasts
// until the test ends, so one test leaves no window or log entry for the next to build on.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesLibraryAndGreets();
    void existingLibraryIsLeftAlone();
    void fileNamedLikeLibraryIsLeftAlone();
    void oneMainWindowWhicheverOrder();
    void mainWindowDesign();
    void controls_data();
    void controls();
    void tabOrder();
    void firstFocusStaysInSight();
    void accessibleNames();
    void screenReaderPressesTheDrawnButtons_data();
    void screenReaderPressesTheDrawnButtons();
    void menuBar1Contents();
    void menuBar2MadeOnFirstUse();
    void dispatchFrontWindowFirst();
    void editItemsActOnFocusedText();
    void quitItemQuits();
    void closingMainWindowQuits();
};

// Starts with nothing laid out in the home folder, so the library folder found here is the one
// start-up made.
void StartupTest::firstStartCreatesLibraryAndGreets() {
    RunningApp app;
    QVERIFY(QFileInfo(app.Home().Library()).isDir());
    // Files and folders both count. Without NoDotAndDotDot even an empty folder would list "." and
    // ".." and give 2.
    QCOMPARE(QDir(app.Home().Library()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
             0);
    QCOMPARE(GUI().ListBox1().ListCount(), 0);
    QCOMPARE(GUI().StaticText4().Text(), QStringLiteral("Christmas Story"));
    QVERIFY(!GUI().StaticText3().Text().isEmpty());
    QVERIFY(MessageBoxes::Shown().isEmpty());
    // The filter keeps the entries containing "system" and join puts "|" between them, so a second
    // such entry would lengthen the string and fail the comparison.
    QCOMPARE(SpeechTesting::Log().filter("system").join('|'),
             QStringLiteral("system: May I tell you a story?"));
}

void StartupTest::existingLibraryIsLeftAlone() {
    // The callback lays the story out while the app is being made, so that start-up meets a
    // library that already holds something.
    RunningApp app(RunningApp::Speech::Recorded, [](const TestHome& home) {
        home.WriteFile("Documents/VizovUrez Bookshelf/Moon.txt", "The moon.");
    });
    QCOMPARE(QDir(app.Home().Library()).entryList(QDir::Files), QStringList{"Moon.txt"});
    QFile moon(app.Home().Library() + "/Moon.txt");
    QVERIFY(moon.open(QIODevice::ReadOnly));
    QCOMPARE(moon.readAll(), QByteArray("The moon."));
    // The list shows a story by its file name without the ending: Moon.txt becomes Moon in the
    // first row.
    QCOMPARE(GUI().ListBox1().Cell(0, 0), QStringLiteral("Moon"));
}

void StartupTest::fileNamedLikeLibraryIsLeftAlone() {
    RunningApp app(RunningApp::Speech::Recorded, [](const TestHome& home) {
        // A plain file takes the very path the library folder would have, so the folder cannot be
        // made there.
        home.WriteFile("Documents/VizovUrez Bookshelf", "not a folder");
    });
    const QFileInfo item(app.Home().Library());
    QVERIFY(item.isFile());
    // "not a folder" is 12 characters long. A file that was emptied or written over with other
    // text would show here by its size.
    QCOMPARE(item.size(), qint64(12));
    // Start-up passes over the blocked folder without a message and goes on with an empty list.
    QVERIFY(MessageBoxes::Shown().isEmpty());
    QCOMPARE(GUI().ListBox1().ListCount(), 0);
}

void StartupTest::oneMainWindowWhicheverOrder() {
    // Start-up made the window before the Open event; showing it again makes no second one
    // and no second greeting.
    RunningApp app;
    App().Event_Open();
    int mainWindows = 0;
    for (Window* window : Window::OpenWindows()) {
        // The word class is needed because the function GUI() hides the type of the same name. The
        // cast gives null for windows of other types, which then add 0.
        mainWindows += qobject_cast<class GUI*>(window) ? 1 : 0;
    }
    QCOMPARE(mainWindows, 1);
    QCOMPARE(SpeechTesting::Log().filter("May I tell you a story?").size(), 1);
}

void StartupTest::mainWindowDesign() {
    RunningApp app;
    class GUI& window = GUI();
    // The frame is compared as one value, so a difference in any of these settings fails the
    // check.
    QCOMPARE(FrameOf(window), (FrameDesign{.title = "Fabulor",
                                           .content = {717, 418},
                                           .closeBox = true,
                                           .minimizeBox = true,
                                           .maximizeBox = false}));
    QVERIFY(window.isVisible());
    CheckCreationOrder(window, kControls);
    // The built-in stories lie below the content area and are never seen.
    QVERIFY(!window.content()->rect().intersects(window.CarStory().geometry()));
    // The content area is 418 high, while CarStory starts at 433 and ChristmasStory at 515, so
    // neither rectangle can touch it.
    QVERIFY(!window.content()->rect().intersects(window.ChristmasStory().geometry()));
}

// One row for each entry of kControls, so a wrong control is reported under its own row and the
// others are still checked.
void StartupTest::controls_data() {
    AddControlRows(kControls);
}

void StartupTest::controls() {
    QFETCH(ControlRow, control);
    RunningApp app;
    CheckControl(GUI(), control);
}

// Walks Qt's focus chain once round from CarStory and notes the controls a person can reach with
// Tab.
void StartupTest::tabOrder() {
    RunningApp app;
    class GUI& window = GUI();
    QStringList chain;
    QWidget* widget = &window.CarStory();
    // Five rounds note five names, and the fifth also steps on past Kagi. That is why widget must
    // be back at CarStory afterwards, which shows that the cycle closes.
    for (int i = 0; i < 5; ++i) {
        chain << widget->objectName();
        // The chain also runs through widgets inside the controls and ones that take no focus. The
        // loop steps at least once, then goes on until it meets a named, focusable direct child of
        // the content area.
        do {
            widget = widget->nextInFocusChain();
        } while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty() ||
                 widget->parentWidget() != window.content());
    }
    QCOMPARE(chain, QStringList({"CarStory", "ChristmasStory", "ListBox1", "Canvas1", "Kagi"}));
    QCOMPARE(widget->objectName(), QStringLiteral("CarStory"));
    for (const char* never : {"Canvas2", "Canvas3", "Canvas4", "Stop", "RR1"}) {
        // With Qt::NoFocus neither the Tab key nor a click can give the control the focus.
        QCOMPARE(window.content()->findChild<QWidget*>(never)->focusPolicy(), Qt::NoFocus);
    }
}

void StartupTest::firstFocusStaysInSight() {
    RunningApp app;
    class GUI& window = GUI();
    // Kept from before any key is pressed, to compare with the hidden text area later.
    const QString story = window.CarStory().Text();
    // Qt names no focus widget until one of the application's windows is active, so the checks
    // below have to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), &window.ListBox1());
    // Focus on CarStory puts its text in Book, as the end of this test shows. An empty Book
    // therefore means the hidden story did not have the focus even briefly.
    QVERIFY(Module1::Book.isEmpty());

    // What a person types or edits first reaches no hidden story.
    QTest::keyClicks(QApplication::focusWidget(), "Hello");
    for (const char* item : {"EditSelectAll", "EditCut", "EditPaste"}) {
        QVERIFY(ChooseMenuItem(item));
    }
    QCOMPARE(window.CarStory().Text(), story);
    QVERIFY(Module1::Book.isEmpty());

    // The Tab key goes on round the designed cycle from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &window.Canvas1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &window.Kagi());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &window.CarStory());
    // Arriving at CarStory by Tab is enough to put its whole text in Book.
    QCOMPARE(Module1::Book, story);
}

void StartupTest::accessibleNames() {
    RunningApp app;
    auto named = [](const char* name) {
        QAccessibleInterface* item =
            QAccessible::queryAccessibleInterface(GUI().content()->findChild<QWidget*>(name));
        return item ? item->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    // The canvases are press areas lying over separate captions, so a screen reader needs the name
    // of the caption beneath: Stop, PauseContinue and DeleteStory for these three.
    QCOMPARE(named("Canvas2"), QStringLiteral("Stop"));
    QCOMPARE(named("Canvas3"), QStringLiteral("Pause"));
    QCOMPARE(named("Canvas4"), QStringLiteral("Delete Story"));
    QCOMPARE(named("Canvas1"), QStringLiteral("Built-in stories"));
    // Each row's rectangle is named after the text drawn over it, StaticText3 for the first and
    // StaticText4 for the second.
    QCOMPARE(named("Rectangle1"), GUI().StaticText3().Text());
    QCOMPARE(named("Rectangle2"), QStringLiteral("Christmas Story"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&GUI().Canvas2())->role(), QAccessible::Button);
    // The name follows the caption.
    GUI().PauseContinue().SetText("Continue");
    QCOMPARE(named("Canvas3"), QStringLiteral("Continue"));
}

// The effect column is a small code that the test takes apart: "caption X" means the pause
// button's caption becomes X, and "row N" means that built-in story is chosen and read.
void StartupTest::screenReaderPressesTheDrawnButtons_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Pause") << "Canvas3"
                           << "caption Continue";
    QTest::newRow("Stop") << "Canvas2"
                          << "caption Pause";
    QTest::newRow("first built-in story row") << "Rectangle1"
                                              << "row 1";
    QTest::newRow("second built-in story row") << "Rectangle2"
                                               << "row 2";
}

// The Press action does what a pointer click at the control's centre does; the rows' own
// objects press the area over both rows inside their row.
void StartupTest::screenReaderPressesTheDrawnButtons() {
    QFETCH(QString, control);
    QFETCH(QString, effect);
    RunningApp app;
    class GUI& window = GUI();
    // Starts from the opposite caption where a change is expected: Stop must bring back "Pause",
    // so it begins at "Continue". Otherwise the check could pass without the press doing anything.
    window.PauseContinue().SetText(effect == "caption Pause" ? "Continue" : "Pause");
    QAccessibleInterface* item =
        QAccessible::queryAccessibleInterface(window.content()->findChild<QWidget*>(control));
    QVERIFY(item);
    QCOMPARE(item->role(), QAccessible::Button);
    QAccessibleActionInterface* actions = item->actionInterface();
    QVERIFY(actions);
    QVERIFY2(actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
             qPrintable(actions->actionNames().join(", ")));
    // Drops the greeting spoken at start-up, so that the log compared at the end holds nothing but
    // what the press caused.
    SpeechTesting::ClearLog();
    actions->doAction(QAccessibleActionInterface::pressAction());

    if (effect.startsWith("caption ")) {
        // "caption " is 8 characters, so mid(8) turns "caption Continue" into "Continue". The
        // comparison is tried repeatedly because the press may take effect only once events are
        // handled.
        QTRY_COMPARE(window.PauseContinue().Text(), effect.mid(8));
        return;
    }
    const int row = effect == "row 1" ? 1 : 2;
    const QColor chosen(56, 117, 215);
    Rectangle& pressed = row == 1 ? window.Rectangle1() : window.Rectangle2();
    Rectangle& other = row == 1 ? window.Rectangle2() : window.Rectangle1();
    // Waits for the highlight to arrive. After that the other row and the log are compared at
    // once.
    QTRY_COMPARE(pressed.FillColor(), chosen);
    QCOMPARE(other.FillColor(), QColor(Qt::white));
    const QString text = row == 1 ? window.CarStory().Text() : window.ChristmasStory().Text();
    // The whole log is compared, so the interrupting entry must come first and the story second,
    // with nothing between or after. Entries have a space after the colon, as in the greeting, so
    // the interrupting text is a single space.
    QCOMPARE(SpeechTesting::Log(), QStringList({"system interrupt:  ", "1 speak: " + text}));
}

void StartupTest::menuBar1Contents() {
    RunningApp app;
    QMenuBar* bar = GUI().menuBar();
    QStringList menus;
    QStringList items;
    for (QAction* menuAction : bar->actions()) {
        // Menus are noted as name=text and items as name=text=shortcut. An item without a shortcut
        // ends in "=", as in "EditClear=Clear=", and a separator has "-" for its text. The "&" is
        // Qt's mark for the access key.
        menus << menuAction->objectName() + "=" + menuAction->text();
        for (QAction* action : menuAction->menu()->actions()) {
            items << action->objectName() + "=" + (action->isSeparator() ? "-" : action->text()) +
                         "=" + action->shortcut().toString();
        }
    }
    QCOMPARE(menus, QStringList({"FileMenu=&File", "EditMenu=&Edit",
                                 "ManageStoriesMenu=Manage Stories", "FreeStoriesMenu=Free Stories",
                                 "CheckForUpdateMenu=Check For Update", "HelpMenu=FABU Help"}));
    QCOMPARE(items, QStringList({
                        "FilePrintHelp=Print Help=Ctrl+P",
                        "FileQuit=Quit=Ctrl+Q",
                        "EditUndo=&Undo=Ctrl+Z",
                        "UntitledMenu1=-=",
                        "EditCut=Cu&t=Ctrl+X",
                        "EditCopy=&Copy=Ctrl+C",
                        "EditPaste=&Paste=Ctrl+V",
                        "EditClear=Clear=",
                        "UntitledMenu0=-=",
                        "EditSelectAll=Select &All=Ctrl+A",
                        "ManageStoriesOpen=Open Story Window=",
                        "FreeStoriesOpen=Go There=",
                        "CheckForUpdateCheckNow=Check Now=",
                        "HelpShow=Show Help=",
                        "FABUHelpAbout=About...=",
                    }));
    QCOMPARE(GUI().FABUHelpAbout().kind(), MenuItem::Kind::ApplicationMenu);
    QCOMPARE(GUI().CheckForUpdateMenu().kind(), MenuItem::Kind::ApplicationMenu);
    QCOMPARE(GUI().FileQuit().kind(), MenuItem::Kind::Quit);
    // The window and the application share the one bar.
    QCOMPARE(GUI().OwnMenuBar(), App().menuBar());
}

void StartupTest::menuBar2MadeOnFirstUse() {
    RunningApp app;
    // This has to come before the first call of MenuBar2(), since that call makes the bar.
    QVERIFY(!MenuBar2Made());
    class MenuBar2& bar = MenuBar2();
    QVERIFY(MenuBar2Made());
    QStringList names;
    // Goes through each menu's items before the next menu, so a menu's name stands directly before
    // the names of its items.
    for (int m = 0; m < bar.Count(); ++m) {
        names << bar.Item(m)->Name();
        for (int i = 0; i < bar.Item(m)->Count(); ++i) {
            names << bar.Item(m)->Item(i)->Name();
        }
    }
    QCOMPARE(names, QStringList({"FileMenu", "FilePrintHelp", "FileQuit", "EditMenu", "EditUndo",
                                 "EditSeparator1", "EditCut", "EditCopy", "EditPaste", "EditClear",
                                 "EditSeparator2", "EditSelectAll"}));
    // A second call hands back the same bar.
    QCOMPARE(&MenuBar2(), &bar);
}

void StartupTest::dispatchFrontWindowFirst() {
    RunningApp app;
    QStringList ran;
    // The handler captures this by reference, so the second half can change its answer without
    // adding the handler again.
    bool windowResult = true;
    // A handler that returns true ends the search. With false the choice goes on from the window
    // to the application.
    GUI().AddMenuHandler("HelpShow", [&] {
        ran << "window";
        return windowResult;
    });
    App().AddMenuHandler("HelpShow", [&] {
        ran << "application";
        return false;
    });
    QVERIFY(ChooseMenuItem("HelpShow"));
    QCOMPARE(ran, QStringList{"window"});

    ran.clear();
    windowResult = false;
    // Still true although both handlers returned false, so the result does not tell whether one of
    // these handlers took the choice.
    QVERIFY(ChooseMenuItem("HelpShow"));
    QCOMPARE(ran, QStringList({"window", "application"}));

    QVERIFY(!ChooseMenuItem("NoSuchItem"));
    // UntitledMenu0 is in the menu bar but is a separator, which cannot be chosen any more than an
    // unknown name can.
    QVERIFY(!ChooseMenuItem("UntitledMenu0"));
}

void StartupTest::editItemsActOnFocusedText() {
    RunningApp app;
    GUI().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&GUI()));
    TextArea& story = GUI().CarStory();
    const QString text = story.Text();
    story.setFocus();
    // The edit items work on whatever has the focus, so the test must not go on before the text
    // area has it.
    QTRY_VERIFY(story.hasFocus());
    QVERIFY(ChooseMenuItem("EditSelectAll"));
    // Cut takes the selection that Select All has just made. Paste then brings the same text back
    // from the clipboard, which must leave the story exactly as it began.
    QVERIFY(ChooseMenuItem("EditCut"));
    QCOMPARE(story.Text(), QString());
    QVERIFY(ChooseMenuItem("EditPaste"));
    QCOMPARE(story.Text(), text);
}

void StartupTest::quitItemQuits() {
    RunningApp app;
    QVERIFY(!App().QuitRequested());
    // Choosing Quit sets a request and an exit code and then returns, so both can still be read
    // from the running application.
    QVERIFY(ChooseMenuItem("FileQuit"));
    QVERIFY(App().QuitRequested());
    QCOMPARE(App().ExitCode(), 0);
}

void StartupTest::closingMainWindowQuits() {
    RunningApp app;
    GUI().Close();
    QVERIFY(App().QuitRequested());
    QCOMPARE(App().ExitCode(), 0);
    // Find looks for an open window without making one, whereas calling GUI() here could bring the
    // window back.
    QVERIFY(Window::Find<class GUI>() == nullptr);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
