#pragma once

#include "platform/controls.h"
#include "platform/menus.h"
#include "platform/window.h"

// The help window: the help text in one editable text area, with its own menu bar that holds
// only the File and Edit menus and its own "Print Help".
class Help : public Window {
    Q_OBJECT
public:
    Help();

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();

    TextArea& TextArea1() const { return Control<TextArea>("TextArea1"); }

    MenuItem& EditMenu() const { return MenuItemNamed("EditMenu"); }
    MenuItem& EditSelectAll() const { return MenuItemNamed("EditSelectAll"); }
    MenuItem& EditSeparator2() const { return MenuItemNamed("EditSeparator2"); }
    MenuItem& EditClear() const { return MenuItemNamed("EditClear"); }
    MenuItem& EditPaste() const { return MenuItemNamed("EditPaste"); }
    MenuItem& EditCopy() const { return MenuItemNamed("EditCopy"); }
    MenuItem& EditCut() const { return MenuItemNamed("EditCut"); }
    MenuItem& EditSeparator1() const { return MenuItemNamed("EditSeparator1"); }
    MenuItem& EditUndo() const { return MenuItemNamed("EditUndo"); }
    MenuItem& FileMenu() const { return MenuItemNamed("FileMenu"); }
    QuitMenuItem& FileQuit() const { return MenuItemNamed<QuitMenuItem>("FileQuit"); }
    MenuItem& FilePrintHelp() const { return MenuItemNamed("FilePrintHelp"); }

    void AddMenuHandlers() override;
    bool FilePrintHelp_Action();
};

// The help window: the open one, or a new one made from its design.
class Help& Help();

// The help text of the window's design: paragraphs separated by an empty line, carriage
// returns as line ends.
QString HelpText();
