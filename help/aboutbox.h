#pragma once

#include "platform/controls.h"
#include "platform/window.h"

// The about window: the product name, the credits, the running version, and buttons that open
// the author's mail link and the maker's web site.
class AboutBox : public Window {
    Q_OBJECT
public:
    AboutBox();

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();

    PushButton& PushButton1() const { return Control<PushButton>("PushButton1"); }
    PushButton& PushButton2() const { return Control<PushButton>("PushButton2"); }
    Label& StaticText2() const { return Control<Label>("StaticText2"); }
    Label& StaticText1() const { return Control<Label>("StaticText1"); }
    Label& StaticText3() const { return Control<Label>("StaticText3"); }
    Label& StaticText4() const { return Control<Label>("StaticText4"); }

    void PushButton1_Action(PushButton& button);
    void PushButton2_Action(PushButton& button);
    void StaticText4_Open(Label& label);
};

// The about window: the open one, or a new one made from its design.
class AboutBox& AboutBox();
