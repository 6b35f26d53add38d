/*
 * Brings the application up, runs the event loop and takes everything down again. EarlyStartup
 * makes the file type, the application object with its menu bar, and the menu handlers;
 * LateStartup then calls for the main window, and the queued Event_Open shows it once events are
 * processed. ReleaseShared undoes this after the loop.
 */
#include "startup.h"

#include "app.h"
#include "app/shared/filetypes1.h"
#include "app/shared/menubars.h"
#include "app/shared/module1.h"
#include "player/gui.h"

#include "platform/application.h"
#include "platform/window.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {
std::unique_ptr<class App> application;

using MenuHandler = bool (App::*)();

// The application's menu commands, in the order they are installed.
const std::vector<std::pair<const char*, MenuHandler>>& menuHandlerTable() {
    static const std::vector<std::pair<const char*, MenuHandler>> table = {
        {"ManageStoriesOpen", &App::ManageStoriesOpen_Action},
        {"CheckForUpdateCheckNow", &App::CheckForUpdateCheckNow_Action},
        {"HelpShow", &App::HelpShow_Action},
        {"FreeStoriesOpen", &App::FreeStoriesOpen_Action},
        {"FABUHelpAbout", &App::FABUHelpAbout_Action},
        {"FilePrintHelp", &App::FilePrintHelp_Action},
    };
    return table;
}
}  // namespace

void InitFileTypes() {
    FileTypes1::ptext = std::make_unique<FileType>();
    FileTypes1::ptext->Name = QStringLiteral("text");
    FileTypes1::ptext->Extensions = QStringLiteral(".txt");
    FileTypes1::ptext->MacType = QStringLiteral("TEXT");
    FileTypes1::ptext->MacCreator = QStringLiteral("????");
    RegisterFileType(FileTypes1::ptext.get());
}

void NewAppInstance() {
    application = std::make_unique<class App>();
    application->SetMenuBar(&MenuBar1());
    application->Register();
}

void ApplicationAddMenuHandlers() {
    for (const auto& [itemName, handler] : menuHandlerTable()) {
        // App() looks up the registered instance, so NewAppInstance must have run. The bound
        // pointer is valid until ReleaseShared resets application.
        class App* app = &App();
        app->AddMenuHandler(QLatin1String(itemName), std::bind(handler, app));
    }
}

void EarlyStartup() {
    InitFileTypes();
    NewAppInstance();
    ApplicationAddMenuHandlers();
}

void MakeDefaultView() {
    GUI();
}

void LateStartup() {
    MakeDefaultView();
}

void ReleaseShared() {
    Window::DeleteOpenWindows();
    ReleaseMenuBar1();
    Module1::Release();
    if (FileTypes1::ptext) {
        // Registration took a raw pointer, so it is withdrawn before the object is freed.
        UnregisterFileType(FileTypes1::ptext.get());
        FileTypes1::ptext.reset();
    }
    ReleaseMenuBar2();
    application.reset();
    // The event loop has ended, so deletions left by deleteLater are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int Main(int argc, char** argv) {
    QApplication framework(argc, argv);
    // Closing the last window leaves exec() running; the program ends on an explicit quit.
    QApplication::setQuitOnLastWindowClosed(false);
    QuitOnTerminationSignals();
    EarlyStartup();
    // Queued, so that LateStartup runs before Event_Open shows the window.
    QMetaObject::invokeMethod(
        &App(), [] { App().Event_Open(); }, Qt::QueuedConnection);
    LateStartup();
    const int exitCode = QApplication::exec();
    ReleaseShared();
    return exitCode;
}
