/*
 * Builds a small fixed-size window with a title, a version, credits and two buttons that open a
 * mail link and a web page. Layout sets up the window itself, while CreateControls turns the table
 * from design() into controls and then attaches their handlers. The link targets come from
 * buildinfo, and the version label gets its text from the application object when its Open handler
 * runs. Other code reaches the window through the function at the end.
 */
#include "aboutbox.h"

#include "app/shared/appobject.h"

#include "buildinfo.h"
#include "platform/dialogs.h"

namespace {

const QString kCredits = QStringLiteral(
    "Developed by\r"
    "Tobias Wrenfield\r"
    "\r"
    "Sr. Beta Tester\r"
    "Marisol Okafor");

// Boxes are left, top, width and height, centred by hand for a window 264 wide: a button has 72 +
// 120 + 72. A new window width means new left edges here.
WindowDesignControls design() {
    const ControlDesign button{.kind = ControlKind::PushButton,
                               .font = "System",
                               .bold = true,
                               .isDefault = false,
                               .isCancel = false};
    // Both buttons start as copies of button, so a change to the shared font or flags belongs
    // there.
    ControlDesign email = button;
    email.name = "PushButton1";
    email.box = {72, 180, 120, 21};
    email.text = "Email Author";
    ControlDesign website = button;
    website.name = "PushButton2";
    website.box = {72, 217, 120, 21};
    website.text = "Visit Web Site";

    return {
        email,
        website,
        {.kind = ControlKind::Label,
         .name = "StaticText2",
         .box = {80, 86, 104, 87},
         .text = kCredits,
         .font = "System",
         .bold = false,
         .align = Align::Centre,
         .multiline = true,
         .textColor = kBlack},
        {.kind = ControlKind::Label,
         .name = "StaticText1",
         .box = {20, 20, 224, 45},
         .text = "Fabulor",
         .font = "Arial",
         .size = 30,
         .bold = true,
         .align = Align::Centre,
         .multiline = false,
         .textColor = kBlack},
        {.kind = ControlKind::Label,
         .name = "StaticText3",
         .box = {72, 60, 49, 20},
         .text = "Version:",
         .font = "Arial",
         .size = 12,
         .bold = true,
         .align = Align::Left,
         .multiline = false,
         .textColor = kBlack},
        {.kind = ControlKind::Label,
         .name = "StaticText4",
         .box = {126, 60, 66, 20},
         .text = "1.2.0 Intel",
         .font = "Arial",
         .size = 12,
         .bold = true,
         .align = Align::Right,
         .multiline = false,
         .textColor = kBlack},
    };
}

}  // namespace

AboutBox::AboutBox() = default;

// The size is fixed because the control boxes are absolute and would not follow a resize.
void AboutBox::Layout() {
    ApplyDesign({.title = "About...",
                 .size = {264, 258},
                 .frame = WindowDesign::Frame::Document,
                 .closeBox = true,
                 .minimizeBox = false,
                 .maximizeBox = false,
                 .resizable = false,
                 .visible = true});
}

void AboutBox::CreateControls() {
    CreateControls0();
}

void AboutBox::CreateControls0() {
    // The controls come first, as the following lines attach handlers to them. Those handlers
    // capture this and must not outlive the window.
    CreateDesignControls(design());
    PushButton1().Action = [this] { PushButton1_Action(PushButton1()); };
    PushButton2().Action = [this] { PushButton2_Action(PushButton2()); };
    StaticText4().Open = [this] { StaticText4_Open(StaticText4()); };
}

void AboutBox::PushButton1_Action(PushButton&) {
    ShowURL("mailto:" + QString::fromLatin1(buildinfo::kAuthorEmail));
}

void AboutBox::PushButton2_Action(PushButton&) {
    ShowURL(QString::fromLatin1(buildinfo::kWebsite));
}

void AboutBox::StaticText4_Open(Label& label) {
    label.SetText(AppObject().LongVersion());
}

// The function hides the class of the same name, so the type has to be written as class AboutBox
// from here on.
class AboutBox& AboutBox() {
    return WindowAccessor<class AboutBox>();
}
