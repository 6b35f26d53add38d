/*
 * Builds the two menu bars and keeps one instance of each, made on first request and held until
 * its release call. MenuBar1 and MenuBar2 start with the same File and Edit menus, filled by
 * shared helpers; MenuBar1 then adds four menus of its own. Item names such as FilePrintHelp are
 * the keys under which startup.cpp installs the handlers, so renaming one here means renaming it
 * there.
 */
#include "menubars.h"

#include <memory>

namespace {
std::unique_ptr<class MenuBar1> bar1;
std::unique_ptr<class MenuBar2> bar2;

// Finds the menu by its name, so the menu itself must be appended before its items.
void appendTo(MenuBar& bar, const QString& menuName, std::unique_ptr<MenuItem> item) {
    bar.Child(menuName)->Append(std::move(item));
}

// The File and Edit menus that both bars hold; only the separators' names differ.
void buildFileMenu(MenuBar& bar) {
    bar.Append(NewMenuItem<MenuItem>("FileMenu", "&File"));
    appendTo(bar, "FileMenu", NewMenuItem<MenuItem>("FilePrintHelp", "Print Help", "Cmd+P"));
    appendTo(bar, "FileMenu", NewMenuItem<QuitMenuItem>("FileQuit", "Quit", "Cmd+Q"));
}

void buildEditMenu(MenuBar& bar, const QString& firstSeparator, const QString& secondSeparator) {
    bar.Append(NewMenuItem<MenuItem>("EditMenu", "&Edit"));
    appendTo(bar, "EditMenu", NewMenuItem<MenuItem>("EditUndo", "&Undo", "Cmd+Z"));
    appendTo(bar, "EditMenu", NewMenuItem<MenuItem>(firstSeparator, "-"));
    appendTo(bar, "EditMenu", NewMenuItem<MenuItem>("EditCut", "Cu&t", "Cmd+X"));
    appendTo(bar, "EditMenu", NewMenuItem<MenuItem>("EditCopy", "&Copy", "Cmd+C"));
    appendTo(bar, "EditMenu", NewMenuItem<MenuItem>("EditPaste", "&Paste", "Cmd+V"));
    appendTo(bar, "EditMenu", NewMenuItem<MenuItem>("EditClear", "Clear"));
    appendTo(bar, "EditMenu", NewMenuItem<MenuItem>(secondSeparator, "-"));
    appendTo(bar, "EditMenu", NewMenuItem<MenuItem>("EditSelectAll", "Select &All", "Cmd+A"));
}
}  // namespace

// Menus are appended in call order: File and Edit, then Manage Stories, Free Stories, Check For
// Update and FABU Help.
MenuBar1::MenuBar1() {
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled5();
}

void MenuBar1::AppendTo(const QString& menuName, std::unique_ptr<MenuItem> item) {
    appendTo(*this, menuName, std::move(item));
}

void MenuBar1::Untitled0() {
    buildFileMenu(*this);
}

void MenuBar1::Untitled1() {
    buildEditMenu(*this, "UntitledMenu1", "UntitledMenu0");
}

void MenuBar1::Untitled2() {
    Append(NewMenuItem<MenuItem>("ManageStoriesMenu", "Manage Stories"));
    AppendTo("ManageStoriesMenu", NewMenuItem<MenuItem>("ManageStoriesOpen", "Open Story Window"));
}

void MenuBar1::Untitled3() {
    Append(NewMenuItem<MenuItem>("FreeStoriesMenu", "Free Stories"));
    AppendTo("FreeStoriesMenu", NewMenuItem<MenuItem>("FreeStoriesOpen", "Go There"));
}

void MenuBar1::Untitled4() {
    Append(NewMenuItem<AppleMenuItem>("CheckForUpdateMenu", "Check For Update"));
    AppendTo("CheckForUpdateMenu", NewMenuItem<MenuItem>("CheckForUpdateCheckNow", "Check Now"));
}

void MenuBar1::Untitled5() {
    Append(NewMenuItem<MenuItem>("HelpMenu", "FABU Help"));
    AppendTo("HelpMenu", NewMenuItem<MenuItem>("HelpShow", "Show Help"));
    AppendTo("HelpMenu", NewMenuItem<AppleMenuItem>("FABUHelpAbout", "About..."));
}

MenuBar2::MenuBar2() {
    Untitled0();
    Untitled1();
}

void MenuBar2::Untitled0() {
    buildFileMenu(*this);
}

void MenuBar2::Untitled1() {
    buildEditMenu(*this, "EditSeparator1", "EditSeparator2");
}

// The class keyword picks the type, since this function hides the class name. A call after
// ReleaseMenuBar1 builds a new bar.
class MenuBar1& MenuBar1() {
    if (!bar1) {
        bar1 = std::make_unique<class MenuBar1>();
    }
    return *bar1;
}

class MenuBar2& MenuBar2() {
    if (!bar2) {
        bar2 = std::make_unique<class MenuBar2>();
    }
    return *bar2;
}

// Asks without building: calling MenuBar2() to find out would create the bar.
bool MenuBar2Made() {
    return bar2 != nullptr;
}

// References taken from MenuBar1() dangle after this, so windows showing the bar must go first.
void ReleaseMenuBar1() {
    bar1.reset();
}

void ReleaseMenuBar2() {
    bar2.reset();
}
