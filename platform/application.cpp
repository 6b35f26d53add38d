#include "application.h"

#include "buildinfo.h"
#include "menus.h"
#include "window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
Application* registered = nullptr;
}

Application::Application() = default;

Application::~Application() {
    if (registered == this) {
        registered = nullptr;
    }
}

Application* Application::instance() {
    return registered;
}

void Application::Register() {
    registered = this;
}

int Application::MajorVersion() const {
    return buildinfo::kMajorVersion;
}

int Application::MinorVersion() const {
    return buildinfo::kMinorVersion;
}

int Application::BugVersion() const {
    return buildinfo::kBugVersion;
}

QString Application::ShortVersion() const {
    return QString::fromLatin1(buildinfo::kShortVersion);
}

QString Application::LongVersion() const {
    return QString::fromLatin1(buildinfo::kLongVersion);
}

void Application::AddMenuHandler(const QString& itemName, std::function<bool()> handler) {
    menuHandlers_.insert(itemName, std::move(handler));
}

bool Application::HasMenuHandler(const QString& itemName) const {
    return menuHandlers_.contains(itemName);
}

void Application::DispatchMenu(Window* front, const QString& itemName) {
    MenuBar* bar = front ? front->ShownMenuBar() : menuBar_;
    if (MenuItem* item = bar ? bar->Find(itemName) : nullptr;
        item && item->kind() == MenuItem::Kind::Quit) {
        Quit(0);
        return;
    }
    bool handled = false;
    if (front && front->RunMenuHandler(itemName, &handled) && handled) {
        return;
    }
    if (const auto found = menuHandlers_.constFind(itemName); found != menuHandlers_.cend()) {
        // Through a copy: a handler may install another one under its own name.
        const std::function<bool()> handler = *found;
        handler();
        return;
    }
    RunEditCommand(itemName);
}

void Application::Quit(int exitCode) {
    quitRequested_ = true;
    exitCode_ = exitCode;
    QCoreApplication::exit(exitCode);
}

namespace {

template <class Edit>
bool runOn(Edit* edit, const QString& itemName) {
    if (itemName == QLatin1String("EditUndo")) {
        edit->undo();
    } else if (itemName == QLatin1String("EditCut")) {
        edit->cut();
    } else if (itemName == QLatin1String("EditCopy")) {
        edit->copy();
    } else if (itemName == QLatin1String("EditPaste")) {
        edit->paste();
    } else if (itemName == QLatin1String("EditSelectAll")) {
        edit->selectAll();
    } else if (itemName == QLatin1String("EditClear")) {
        if constexpr (std::is_same_v<Edit, QLineEdit>) {
            if (edit->hasSelectedText()) {
                edit->del();
            }
        } else {
            edit->textCursor().removeSelectedText();
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool RunEditCommand(const QString& itemName) {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        return runOn(line, itemName);
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        return runOn(plain, itemName);
    }
    if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        return runOn(rich, itemName);
    }
    return false;
}
