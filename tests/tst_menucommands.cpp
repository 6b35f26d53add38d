// The application's menu commands: each shows its one window, and "Print Help" runs the help
// window's own handler while that window is in front and the application's otherwise.

#include "support/httpserver.h"
#include "support/testapp.h"

#include "app/app.h"
#include "app/shared/menubars.h"
#include "help/aboutbox.h"
#include "help/freestoryurl.h"
#include "help/help.h"
#include "library/managestories.h"
#include "player/gui.h"
#include "update/selftest.h"
#include "update/updatewindow.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/formcontrols.h"
#include "platform/printing.h"

#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// What a test needs of each window a command shows: the open window of the class, and a way
// to change what it holds and to see that the change is still there.
struct ShownWindow {
    std::function<Window*()> find;
    std::function<void()> change;
    std::function<bool()> changed;
};

template <class W>
std::function<Window*()> finder() {
    return [] { return Window::Find<W>(); };
}

const QHash<QString, ShownWindow>& shownWindows() {
    static const QHash<QString, ShownWindow> windows = {
        {"ManageStoriesOpen",
         {finder<class ManageStories>(),
          [] { ManageStories().EditField1().SetText("a story being written"); },
          [] {
              return ManageStories().EditField1().Text() == QLatin1String("a story being written");
          }}},
        // The version label is set as the window opens: a second Open would set it again.
        {"CheckForUpdateCheckNow",
         {finder<class selfTest>(), [] { selfTest().StaticText2().SetText("changed"); },
          [] { return selfTest().StaticText2().Text() == QLatin1String("changed"); }}},
        {"HelpShow",
         {finder<class Help>(), [] { Help().TextArea1().SetText("typed by the user"); },
          [] { return Help().TextArea1().Text() == QLatin1String("typed by the user"); }}},
        {"FreeStoriesOpen",
         {finder<class FreeStoryURL>(), [] { FreeStoryURL().StaticText1().SetText("changed"); },
          [] { return FreeStoryURL().StaticText1().Text() == QLatin1String("changed"); }}},
        {"FABUHelpAbout",
         {finder<class AboutBox>(), [] { AboutBox().StaticText4().SetText("changed"); },
          [] { return AboutBox().StaticText4().Text() == QLatin1String("changed"); }}},
    };
    return windows;
}

int openWindowsLike(const Window* window) {
    int count = 0;
    for (Window* open : Window::OpenWindows()) {
        count += open->metaObject() == window->metaObject() ? 1 : 0;
    }
    return count;
}

QStringList shownMenus(const Window& window) {
    QStringList names;
    for (QAction* menu : window.menuBar()->actions()) {
        names << menu->objectName();
        for (QAction* item : menu->menu()->actions()) {
            names << item->objectName();
        }
    }
    return names;
}

// Which items of a window's bar can be chosen, by name.
QStringList enabledItems(const Window& window) {
    QStringList names;
    for (QAction* menu : window.menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions()) {
            if (!item->isSeparator() && item->isEnabled()) {
                names << item->objectName();
            }
        }
    }
    return names;
}

const QStringList kEveryItem = {"FilePrintHelp",
                                "FileQuit",
                                "EditUndo",
                                "EditCut",
                                "EditCopy",
                                "EditPaste",
                                "EditClear",
                                "EditSelectAll",
                                "ManageStoriesOpen",
                                "FreeStoriesOpen",
                                "CheckForUpdateCheckNow",
                                "HelpShow",
                                "FABUHelpAbout"};

}  // namespace

class MenuCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void everyCommandHasItsHandler();
    void commandShowsOneWindow_data();
    void commandShowsOneWindow();
    void reopenedEditorIsEmptyWithRememberedFolder();
    void helpWindowBringsItsOwnMenuBar();
    void printHelpRunsTheFrontHandlerOnce();
    void printHelpFromAnotherWindowPrints();
    void modalCheckKeepsTheCommandsOut();
    void handlerMayEndItsOwnHandler_data();
    void handlerMayEndItsOwnHandler();
};

void MenuCommandsTest::init() {
    PrintDialogs::Clear();
}

void MenuCommandsTest::everyCommandHasItsHandler() {
    RunningApp app;
    for (const char* name : {"ManageStoriesOpen", "CheckForUpdateCheckNow", "HelpShow",
                             "FreeStoriesOpen", "FABUHelpAbout", "FilePrintHelp"}) {
        QVERIFY2(App().HasMenuHandler(name), name);
        QVERIFY2(MenuBar1().Find(name), name);
    }
    // The show commands do not consume the command; nothing follows them either way.
    QCOMPARE(App().ManageStoriesOpen_Action(), false);
    QCOMPARE(App().CheckForUpdateCheckNow_Action(), false);
    QCOMPARE(App().HelpShow_Action(), false);
    QCOMPARE(App().FreeStoriesOpen_Action(), false);
    QCOMPARE(App().FABUHelpAbout_Action(), false);
}

void MenuCommandsTest::commandShowsOneWindow_data() {
    QTest::addColumn<QString>("item");
    for (const char* item : {"ManageStoriesOpen", "CheckForUpdateCheckNow", "HelpShow",
                             "FreeStoriesOpen", "FABUHelpAbout"}) {
        QTest::newRow(qPrintable(item)) << item;
    }
}

void MenuCommandsTest::commandShowsOneWindow() {
    QFETCH(QString, item);
    const ShownWindow& shown = shownWindows()[item];
    RunningApp app;

    QVERIFY(!shown.find());
    QVERIFY(ChooseMenuItem(item));
    Window* window = shown.find();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(Window::FrontWindow(), window);
    shown.change();

    // Again from the main window, and from another window that shows the application's bar.
    for (int again = 0; again < 3; ++again) {
        GUI().Show();
        QCOMPARE(Window::FrontWindow(), &GUI());
        QVERIFY(ChooseMenuItem(item));
        QCOMPARE(shown.find(), window);
        QCOMPARE(Window::FrontWindow(), window);
    }
    if (item != QLatin1String("FABUHelpAbout")) {
        AboutBox().Show();
    } else {
        FreeStoryURL().Show();
    }
    QVERIFY(ChooseMenuItem(item));
    QCOMPARE(shown.find(), window);
    QCOMPARE(Window::FrontWindow(), window);
    QCOMPARE(openWindowsLike(window), 1);
    QVERIFY(shown.changed());
    QVERIFY(MessageBoxes::Shown().isEmpty());
    // Showing the version window starts no check: that is its button's work.
    QVERIFY(!Window::Find<class updateWindow>());

    // Once closed, the command brings up a fresh window from the design.
    window->Close();
    QVERIFY(!shown.find());
    GUI().Show();
    QVERIFY(ChooseMenuItem(item));
    QVERIFY(shown.find());
    QVERIFY(!shown.changed());
}

void MenuCommandsTest::reopenedEditorIsEmptyWithRememberedFolder() {
    RunningApp app;
    QVERIFY(ChooseMenuItem("ManageStoriesOpen"));
    ManageStories().EditField1().SetText("unsaved words");
    ManageStories().RadioButton1().SetValue(true);
    ManageStories().Close();
    GUI().Show();
    QVERIFY(ChooseMenuItem("ManageStoriesOpen"));
    QCOMPARE(ManageStories().EditField1().Text(), QString());
    QVERIFY(ManageStories().RadioButton1().Value());
}

void MenuCommandsTest::helpWindowBringsItsOwnMenuBar() {
    RunningApp app;
    QVERIFY(ChooseMenuItem("HelpShow"));
    class Help& help = Help();
    QCOMPARE(Window::FrontWindow(), &help);
    QCOMPARE(help.ShownMenuBar(), &MenuBar2());
    QCOMPARE(shownMenus(help),
             QStringList({"FileMenu", "FilePrintHelp", "FileQuit", "EditMenu", "EditUndo",
                          "EditSeparator1", "EditCut", "EditCopy", "EditPaste", "EditClear",
                          "EditSeparator2", "EditSelectAll"}));
    QCOMPARE(help.FilePrintHelp().KeyboardShortcut(), QStringLiteral("Cmd+P"));
    QCOMPARE(help.FileQuit().kind(), MenuItem::Kind::Quit);
    QCOMPARE(help.EditSeparator2().Text(), QStringLiteral("-"));
    for (const char* missing : {"HelpShow", "FABUHelpAbout", "CheckForUpdateCheckNow"}) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(missing));
        QVERIFY(!ChooseMenuItem(missing));
    }

    // Another window in front brings the application's bar back.
    GUI().Show();
    QCOMPARE(Window::FrontWindow()->ShownMenuBar(), &MenuBar1());
    QVERIFY(ChooseMenuItem("FABUHelpAbout"));
    // The next help window gets the same bar.
    help.Close();
    QVERIFY(ChooseMenuItem("HelpShow"));
    QCOMPARE(Help().ShownMenuBar(), &MenuBar2());
}

void MenuCommandsTest::printHelpRunsTheFrontHandlerOnce() {
    RunningApp app;
    int applicationRuns = 0;
    App().AddMenuHandler("FilePrintHelp", [&] {
        ++applicationRuns;
        return true;
    });

    // The help window's own handler prints, consumes the command and closes the window.
    QVERIFY(ChooseMenuItem("HelpShow"));
    PrintDialogs::SetNextCancel();
    QVERIFY(ChooseMenuItem("FilePrintHelp"));
    QCOMPARE(PrintDialogs::ShownCount(), 1);
    QCOMPARE(applicationRuns, 0);
    QVERIFY(!Window::Find<class Help>());

    // With any other window in front the application's handler runs.
    QCOMPARE(Window::FrontWindow(), &GUI());
    QVERIFY(ChooseMenuItem("FilePrintHelp"));
    QVERIFY(ChooseMenuItem("FABUHelpAbout"));
    QVERIFY(ChooseMenuItem("FilePrintHelp"));
    QCOMPARE(applicationRuns, 2);
    QCOMPARE(PrintDialogs::ShownCount(), 1);
}

void MenuCommandsTest::printHelpFromAnotherWindowPrints() {
    RunningApp app;
    QTemporaryDir output;
    QVERIFY(ChooseMenuItem("FreeStoriesOpen"));
    const QString pdf = output.filePath("help.pdf");
    PrintDialogs::SetNextOutputFile(pdf);
    QVERIFY(ChooseMenuItem("FilePrintHelp"));
    QCOMPARE(PrintDialogs::ShownCount(), 1);
    QVERIFY(QFileInfo(pdf).size() > 0);
    QVERIFY(!Window::Find<class Help>());
    QVERIFY(Window::Find<class FreeStoryURL>());
}

void MenuCommandsTest::modalCheckKeepsTheCommandsOut() {
    HttpServer server;
    server.HoldRequests();
    UpdateCheck::SetVersionFileAddress(server.Url("/Updates/fabulor.xml"));
    RunningApp app;
    QVERIFY(ChooseMenuItem("CheckForUpdateCheckNow"));
    QCOMPARE(enabledItems(GUI()), kEveryItem);

    // While the check runs modally, on the modal window's own bar and on every other: only the
    // quit item and the editing items, which open nothing.
    const QStringList platformItems = {"FileQuit",  "EditUndo",  "EditCut",      "EditCopy",
                                       "EditPaste", "EditClear", "EditSelectAll"};
    QStringList onUpdateWindow;
    QStringList onMainWindow;
    bool editorOpened = true;
    connect(
        &server, &HttpServer::requestReceived, this,
        [&] {
            onUpdateWindow = enabledItems(updateWindow());
            onMainWindow = enabledItems(GUI());
            updateWindow().ChooseMenuItem("ManageStoriesOpen");
            editorOpened = Window::Find<class ManageStories>() != nullptr;
            updateWindow().PushButton1().click();
        },
        Qt::SingleShotConnection);
    // Ends the run should the request never come, rather than leave the test hanging.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [] {
        QTest::qFail("the version file was not asked for", __FILE__, __LINE__);
        if (auto* window = Window::Find<class updateWindow>()) {
            window->Close();
        }
    });
    guard.start(10000);
    selfTest().PushButton1().click();
    UpdateCheck::SetVersionFileAddress({});
    QCOMPARE(onUpdateWindow, platformItems);
    QCOMPARE(onMainWindow, platformItems);
    QVERIFY2(!editorOpened, "the story editor opened behind the modal check");

    // Everything comes back when the modal run ends.
    QVERIFY(!Window::Find<class updateWindow>());
    QCOMPARE(enabledItems(GUI()), kEveryItem);
    QVERIFY(ChooseMenuItem("ManageStoriesOpen"));
    QVERIFY(Window::Find<class ManageStories>());
}

void MenuCommandsTest::handlerMayEndItsOwnHandler_data() {
    QTest::addColumn<bool>("onWindow");
    QTest::newRow("window handler that closes its window") << true;
    QTest::newRow("application handler that replaces itself") << false;
}

// Counts the live copies of a handler's captures: a handler that runs in place has none left
// once a step of its own has dropped it, and what it holds is gone while it still runs.
struct HandlerCopies {
    static inline int live = 0;
    static inline int liveAfterDrop = -1;
    HandlerCopies() { ++live; }
    HandlerCopies(const HandlerCopies&) { ++live; }
    HandlerCopies& operator=(const HandlerCopies&) = default;
    ~HandlerCopies() { --live; }
};

void MenuCommandsTest::handlerMayEndItsOwnHandler() {
    QFETCH(bool, onWindow);
    RunningApp app;
    HandlerCopies::liveAfterDrop = -1;
    if (onWindow) {
        QVERIFY(ChooseMenuItem("HelpShow"));
        class Help& help = Help();
        help.AddMenuHandler("FilePrintHelp", [&help, copies = HandlerCopies()] {
            (void)copies;
            help.Close();
            HandlerCopies::liveAfterDrop = HandlerCopies::live;
            return true;
        });
        QVERIFY(ChooseMenuItem("FilePrintHelp"));
        QVERIFY(!Window::Find<class Help>());
    } else {
        App().AddMenuHandler("HelpShow", [copies = HandlerCopies()] {
            (void)copies;
            App().AddMenuHandler("HelpShow", [] { return false; });
            HandlerCopies::liveAfterDrop = HandlerCopies::live;
            return false;
        });
        QVERIFY(ChooseMenuItem("HelpShow"));
    }
    QVERIFY2(HandlerCopies::liveAfterDrop > 0, "the handler's captures went while it ran");
}

QTEST_MAIN(MenuCommandsTest)
#include "tst_menucommands.moc"
