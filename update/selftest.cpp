#include "selftest.h"

#include "updatewindow.h"

#include "app/shared/appobject.h"

namespace {

WindowDesignControls design() {
    return {
        {.kind = ControlKind::Label,
         .name = "StaticText1",
         .box = {38, 19, 62, 20},
         .text = "Version:",
         .font = "System",
         .bold = true,
         .align = Align::Left,
         .textColor = kBlack},
        {.kind = ControlKind::Label,
         .name = "StaticText2",
         .box = {99, 19, 76, 20},
         .text = "1.2.0 Intel",
         .font = "System",
         .align = Align::Right,
         .textColor = kBlack},
        {.kind = ControlKind::PushButton,
         .name = "PushButton1",
         .box = {28, 61, 157, 21},
         .text = "Check for Updates",
         .font = "System",
         .bold = true,
         .isDefault = true},
    };
}

}  // namespace

selfTest::selfTest() = default;

void selfTest::Layout() {
    ApplyDesign({.title = "Self Test",
                 .size = {211, 102},
                 .frame = WindowDesign::Frame::Document,
                 .closeBox = true,
                 .minimizeBox = false,
                 .maximizeBox = false,
                 .resizable = false});
}

void selfTest::CreateControls() {
    CreateControls0();
}

void selfTest::CreateControls0() {
    CreateDesignControls(design());

    StaticText2().Open = [this] { StaticText2_Open(StaticText2()); };
    PushButton1().Action = [this] { PushButton1_Action(PushButton1()); };
}

void selfTest::StaticText2_Open(Label& label) {
    label.SetText(AppObject().LongVersion());
}

void selfTest::PushButton1_Action(PushButton&) {
    // Making the update window starts the check and closes this window; this object stays
    // valid until the handler returns, but none of its controls is touched after this.
    class updateWindow& check = updateWindow();
    check.ShowModal();
    if (class selfTest* open = Window::Find<class selfTest>()) {
        open->Close();
    }
}

class selfTest& selfTest() {
    return WindowAccessor<class selfTest>();
}
