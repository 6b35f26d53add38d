#pragma once

#include "platform/controls.h"
#include "platform/window.h"

// The version window: shows the running version and starts the update check.
class selfTest : public Window {
    Q_OBJECT
public:
    selfTest();

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();

    Label& StaticText1() const { return Control<Label>("StaticText1"); }
    Label& StaticText2() const { return Control<Label>("StaticText2"); }
    PushButton& PushButton1() const { return Control<PushButton>("PushButton1"); }

    void StaticText2_Open(Label& label);
    void PushButton1_Action(PushButton& button);
};

// The version window: the open one, or a new one made from its design.
class selfTest& selfTest();
