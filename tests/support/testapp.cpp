#include "testapp.h"

#include "app/app.h"
#include "app/startup.h"

#include "platform/dialogs.h"
#include "platform/speechtesting.h"
#include "platform/window.h"

#include <QtGlobal>

RunningApp::RunningApp(Speech speech, const std::function<void(const TestHome&)>& prepare)
{
    Modal::SetScripted(true);
    MessageBoxes::ClearShown();
    OpenedAddresses::Clear();
    Beeps::Clear();
    if (speech == Speech::Recorded) {
        SpeechTesting::UseRecorder();
    } else {
        SpeechTesting::UseSystem();
    }
    SpeechTesting::ClearLog();
    if (prepare) {
        prepare(home_);
    }
    EarlyStartup();
    LateStartup();
    App().Event_Open();
}

RunningApp::~RunningApp()
{
    ReleaseShared();
    MessageBoxes::ClearShown();
    OpenedAddresses::Clear();
}

bool chooseMenuItem(const QString& itemName)
{
    Window* front = Window::FrontWindow();
    if (!front || !front->ChooseMenuItem(itemName)) {
        qWarning("No menu item named %s in the front window's menu bar", qPrintable(itemName));
        return false;
    }
    return true;
}
