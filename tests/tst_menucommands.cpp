// The application's menu commands: each shows its one window, and "Print Help" runs the help
// window's own handler while that window is in front and the application's otherwise.

#include "support/testapp.h"

#include "app/app.h"
#include "app/menubars.h"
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
    QVERIFY(chooseMenuItem(item));
    Window* window = shown.find();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(Window::FrontWindow(), window);
    shown.change();

    // Again from the main window, and from another window that shows the application's bar.
    for (int again = 0; again < 3; ++again) {
        GUI().Show();
        QCOMPARE(Window::FrontWindow(), &GUI());
        QVERIFY(chooseMenuItem(item));
        QCOMPARE(shown.find(), window);
        QCOMPARE(Window::FrontWindow(), window);
    }
    if (item != QLatin1String("FABUHelpAbout")) {
        AboutBox().Show();
    } else {
        FreeStoryURL().Show();
    }
    QVERIFY(chooseMenuItem(item));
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
    QVERIFY(chooseMenuItem(item));
    QVERIFY(shown.find());
    QVERIFY(!shown.changed());
}

void MenuCommandsTest::reopenedEditorIsEmptyWithRememberedFolder() {
    RunningApp app;
    QVERIFY(chooseMenuItem("ManageStoriesOpen"));
    ManageStories().EditField1().SetText("unsaved words");
    ManageStories().RadioButton1().SetValue(true);
    ManageStories().Close();
    GUI().Show();
    QVERIFY(chooseMenuItem("ManageStoriesOpen"));
    QCOMPARE(ManageStories().EditField1().Text(), QString());
    QVERIFY(ManageStories().RadioButton1().Value());
}

void MenuCommandsTest::helpWindowBringsItsOwnMenuBar() {
    RunningApp app;
    QVERIFY(chooseMenuItem("HelpShow"));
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
        QVERIFY(!chooseMenuItem(missing));
    }

    // Another window in front brings the application's bar back.
    GUI().Show();
    QCOMPARE(Window::FrontWindow()->ShownMenuBar(), &MenuBar1());
    QVERIFY(chooseMenuItem("FABUHelpAbout"));
    // The next help window gets the same bar.
    help.Close();
    QVERIFY(chooseMenuItem("HelpShow"));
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
    QVERIFY(chooseMenuItem("HelpShow"));
    PrintDialogs::SetNextCancel();
    QVERIFY(chooseMenuItem("FilePrintHelp"));
    QCOMPARE(PrintDialogs::ShownCount(), 1);
    QCOMPARE(applicationRuns, 0);
    QVERIFY(!Window::Find<class Help>());

    // With any other window in front the application's handler runs.
    QCOMPARE(Window::FrontWindow(), &GUI());
    QVERIFY(chooseMenuItem("FilePrintHelp"));
    QVERIFY(chooseMenuItem("FABUHelpAbout"));
    QVERIFY(chooseMenuItem("FilePrintHelp"));
    QCOMPARE(applicationRuns, 2);
    QCOMPARE(PrintDialogs::ShownCount(), 1);
}

void MenuCommandsTest::printHelpFromAnotherWindowPrints() {
    RunningApp app;
    QTemporaryDir output;
    QVERIFY(chooseMenuItem("FreeStoriesOpen"));
    const QString pdf = output.filePath("help.pdf");
    PrintDialogs::SetNextOutputFile(pdf);
    QVERIFY(chooseMenuItem("FilePrintHelp"));
    QCOMPARE(PrintDialogs::ShownCount(), 1);
    QVERIFY(QFileInfo(pdf).size() > 0);
    QVERIFY(!Window::Find<class Help>());
    QVERIFY(Window::Find<class FreeStoryURL>());
}

QTEST_MAIN(MenuCommandsTest)
#include "tst_menucommands.moc"
