#include "app.h"

#include "app/shared/libraryfolder.h"
#include "help/aboutbox.h"
#include "help/freestoryurl.h"
#include "help/help.h"
#include "help/helpprintout.h"
#include "library/managestories.h"
#include "player/gui.h"
#include "update/selftest.h"

App::App() = default;

void App::Event_Open() {
    FolderItem folder = LibraryFolder();
    if (!folder.Exists()) {
        // Made with the Documents folder when that is missing, as it is on many a new account.
        folder.CreateAsFolder();
    }
    GUI().Show();
}

bool App::ManageStoriesOpen_Action() {
    ManageStories().Show();
    return false;
}

// Only shows the version window: the check itself starts from that window's button.
bool App::CheckForUpdateCheckNow_Action() {
    selfTest().Show();
    return false;
}

bool App::HelpShow_Action() {
    Help().Show();
    return false;
}

bool App::FreeStoriesOpen_Action() {
    FreeStoryURL().Show();
    return false;
}

bool App::FABUHelpAbout_Action() {
    AboutBox().Show();
    return false;
}

bool App::FilePrintHelp_Action() {
    PrintHelpText();
    return true;
}

class App& App() {
    return *static_cast<class App*>(Application::instance());
}
