/*
 * Brings the application up inside the test process and works its windows through their own
 * widgets. RunningApp makes dialogs scripted, clears what an earlier test left and picks the
 * speech source before prepare and start-up run, so nothing in start-up meets a real dialog or the
 * wrong source. The free functions then act on the windows that start-up opened.
 */
#include "testapp.h"

#include "app/app.h"
#include "app/startup.h"
#include "player/gui.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/messagedialog.h"
#include "platform/opendialog.h"
#include "platform/printing.h"
#include "platform/window.h"

#include <QtGlobal>
#include <QtTest>

namespace {
// What one test scripted or recorded must not reach the next.
void ClearScriptedAnswers() {
    MessageBoxes::ClearShown();
    MessageDialogs::ClearShown();
    OpenDialogs::Clear();
    PrintDialogs::Clear();
    OpenedAddresses::Clear();
    Beeps::Clear();
}
}  // namespace

RunningApp::RunningApp(Speech speech, const std::function<void(const TestHome&)>& prepare,
                       const SpeechTesting::Settings& recorded) {
    Modal::SetScripted(true);
    ClearScriptedAnswers();
    if (speech == Speech::Recorded) {
        SpeechTesting::UseRecorder(recorded);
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

RunningApp::~RunningApp() {
    // Shared objects are released while home_ still exists; the member is destroyed, and HOME
    // restored, only after this body ends.
    ReleaseShared();
    ClearScriptedAnswers();
}

bool ChooseMenuItem(const QString& itemName) {
    Window* front = Window::FrontWindow();
    if (!front || !front->ChooseMenuItem(itemName)) {
        qWarning("No menu item named %s in the front window's menu bar", qPrintable(itemName));
        return false;
    }
    return true;
}

QStringList ListedTitles() {
    QStringList titles;
    ListBox& list = GUI().ListBox1();
    for (int row = 0; row < list.ListCount(); ++row) {
        titles << list.Cell(row, 0);
    }
    return titles;
}

bool ClickTitle(const QString& title) {
    ListBox& list = GUI().ListBox1();
    for (int row = 0; row < list.ListCount(); ++row) {
        if (list.Cell(row, 0) == title) {
            // Scrolling comes first because visualRect depends on the scroll position, and a click
            // outside the viewport would miss the row.
            list.scrollTo(list.model()->index(row, 0));
            const QRect cell = list.visualRect(list.model()->index(row, 0));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
            return true;
        }
    }
    qWarning("No row shows %s", qPrintable(title));
    return false;
}
