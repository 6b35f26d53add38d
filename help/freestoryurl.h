#pragma once

#include "platform/controls.h"
#include "platform/window.h"

// The Free Stories window: how to take a free story from Project Gutenberg into the library, and
// a button that opens the site and closes the window.
class FreeStoryURL : public Window {
    Q_OBJECT
public:
    FreeStoryURL();

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();

    PushButton& PushButton1() const { return Control<PushButton>("PushButton1"); }
    Label& StaticText1() const { return Control<Label>("StaticText1"); }

    void PushButton1_Action(PushButton& button);
};

// The Free Stories window: the open one, or a new one made from its design.
class FreeStoryURL& FreeStoryURL();
