/*
 * Builds a small window of fixed instructions and one button that leads to a web page. design()
 * lists the controls as data, CreateControls0 makes them and then connects the button, and the
 * button's handler opens the address and closes the window. The accessor function at the end hands
 * out the window.
 */
#include "freestoryurl.h"

#include "buildinfo.h"
#include "platform/dialogs.h"

namespace {

const QString kInstructions = QStringLiteral(
    "              Read copyright information carefully.\r"
    "\r"
    "1.  Find a short story.\r"
    "2.  Display plain text on screen.\r"
    "3.  Copy just the story part.\r"
    "4.  Paste into the Manage Stories Text Field.\r"
    "5.  Edit as necessary and press the \"Save Story\" button.");

// The boxes keep a margin of 20 inside the 412 by 200 window of Layout: 20 + 372 + 20 = 412 across
// and 62 + 118 + 20 = 200 down. A new window size needs new boxes here.
WindowDesignControls design() {
    return {
        {.kind = ControlKind::PushButton,
         .name = "PushButton1",
         .box = {103, 24, 206, 20},
         .text = "Go to Gutenberg Web Site",
         .font = "System",
         .bold = true,
         .isDefault = true,
         .isCancel = false},
        {.kind = ControlKind::Label,
         .name = "StaticText1",
         .box = {20, 62, 372, 118},
         .text = kInstructions,
         .font = "System",
         .bold = true,
         .align = Align::Left,
         .multiline = true,
         .textColor = kBlack},
    };
}

}  // namespace

FreeStoryURL::FreeStoryURL() = default;

void FreeStoryURL::Layout() {
    ApplyDesign({.title = "Free Stories",
                 .size = {412, 200},
                 .frame = WindowDesign::Frame::Document,
                 .closeBox = true,
                 .minimizeBox = false,
                 .maximizeBox = false,
                 .resizable = false,
                 .visible = true});
}

void FreeStoryURL::CreateControls() {
    CreateControls0();
}

void FreeStoryURL::CreateControls0() {
    CreateDesignControls(design());
    // Only after CreateDesignControls, because PushButton1() looks the button up by its name.
    PushButton1().Action = [this] { PushButton1_Action(PushButton1()); };
}

void FreeStoryURL::PushButton1_Action(PushButton&) {
    ShowURL(QString::fromLatin1(buildinfo::kGutenbergUrl));
    ::FreeStoryURL().Close();
}

class FreeStoryURL& FreeStoryURL() {
    return WindowAccessor<class FreeStoryURL>();
}
