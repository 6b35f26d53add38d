/*
 * Shows the help text in one text area and prints it on a menu command. The text comes from
 * HelpText() when the controls are made, but printing reads the text area itself, so changes typed
 * there are printed too.
 */
#include "help.h"

#include "helpprintout.h"

#include "app/shared/menubars.h"

#include "platform/menus.h"

namespace {

WindowDesignControls design() {
    return {
        {.kind = ControlKind::TextArea,
         .name = "TextArea1",
         .box = {20, 20, 370, 256},
         .text = HelpText(),
         .font = "System",
         .size = 16,
         .bold = false,
         .align = Align::Default,
         .multiline = true,
         .textColor = kBlack,
         .fill = kWhite,
         .readOnly = false},
    };
}

}  // namespace

Help::Help() = default;

void Help::Layout() {
    SetMenuBar(&MenuBar2());
    ApplyDesign({.title = "Help",
                 .size = {410, 296},
                 .frame = WindowDesign::Frame::Document,
                 .closeBox = true,
                 .minimizeBox = false,
                 .maximizeBox = false,
                 .resizable = false,
                 .visible = true});
}

void Help::CreateControls() {
    CreateControls0();
}

void Help::CreateControls0() {
    CreateDesignControls(design());
}

void Help::AddMenuHandlers() {
    AddMenuHandler(QStringLiteral("FilePrintHelp"), [this] { return FilePrintHelp_Action(); });
}

bool Help::FilePrintHelp_Action() {
    // PrintHelpText closes this window itself. The true returned afterwards keeps DispatchMenu
    // from going on to an application handler of the same name.
    PrintHelpText();
    return true;
}

class Help& Help() {
    return WindowAccessor<class Help>();
}
