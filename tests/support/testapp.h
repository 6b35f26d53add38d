#pragma once

#include "testhome.h"

#include "platform/speechtesting.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Window;

// The application as start-up leaves it, in a fresh temporary HOME, with nobody at the screen:
// every dialog takes a scripted answer and speech is recorded instead of spoken (unless the
// test asks for the real speech service). Everything is released again when it goes.
class RunningApp {
public:
    enum class Speech { Recorded, Real };
    // prepare runs in the fresh HOME before start-up, to lay out the files a test starts with.
    // Recorded speech gives the results that `recorded` sets, from start-up on.
    explicit RunningApp(Speech speech = Speech::Recorded,
                        const std::function<void(const TestHome&)>& prepare = {},
                        const SpeechTesting::Settings& recorded = {});
    ~RunningApp();
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    [[nodiscard]] const TestHome& Home() const { return home_; }

private:
    TestHome home_;
};

// Chooses a menu item of the front window's menu bar, as a person would; false (with a
// warning naming the item) when the front window shows no such item.
bool ChooseMenuItem(const QString& itemName);

// The titles the main window's list shows, top to bottom.
QStringList ListedTitles();
// Clicks the row of the main window's list that shows the title, as a person would; false
// (with a warning) when no row shows it.
bool ClickTitle(const QString& title);
