#pragma once

#include "platform/application.h"

// The application object.
class App : public Application {
    Q_OBJECT
public:
    App();
    void Event_Open() override;

    // The application's menu commands. The ones that show a window return false: nothing comes
    // after the application's handler, so the command need not be consumed.
    bool ManageStoriesOpen_Action();
    bool CheckForUpdateCheckNow_Action();
    bool HelpShow_Action();
    bool FreeStoriesOpen_Action();
    bool FABUHelpAbout_Action();
    bool FilePrintHelp_Action();
};

// The application object registered at start-up.
class App& App();
