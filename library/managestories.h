#pragma once

#include "platform/controls.h"
#include "platform/formcontrols.h"
#include "platform/window.h"

// The story editor: a story is typed, pasted or loaded from a text file here, and the save
// window then writes it into the library folder.
class ManageStories : public Window {
    Q_OBJECT
public:
    ManageStories();

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();

    TextArea& EditField1() const { return Control<TextArea>("EditField1"); }
    GroupBox& GroupBox1() const { return Control<GroupBox>("GroupBox1"); }
    RadioButton& RadioButton1() const { return Control<RadioButton>("RadioButton1"); }
    RadioButton& RadioButton2() const { return Control<RadioButton>("RadioButton2"); }
    Label& StaticText1() const { return Control<Label>("StaticText1"); }
    Label& StaticText2() const { return Control<Label>("StaticText2"); }
    RoundRectangle& RR1() const { return Control<RoundRectangle>("RR1"); }
    Label& Label1() const { return Control<Label>("Label1"); }
    Canvas& LoadFile() const { return Control<Canvas>("LoadFile"); }
    RoundRectangle& RR2() const { return Control<RoundRectangle>("RR2"); }
    Label& Label2() const { return Control<Label>("Label2"); }
    Canvas& SaveFileAs() const { return Control<Canvas>("SaveFileAs"); }
    RoundRectangle& RR3() const { return Control<RoundRectangle>("RR3"); }
    Label& Label3() const { return Control<Label>("Label3"); }
    Canvas& ClearText() const { return Control<Canvas>("ClearText"); }

    bool LoadFile_MouseDown(Canvas& canvas, int x, int y);
    void LoadFile_MouseUp(Canvas& canvas, int x, int y);
    bool SaveFileAs_MouseDown(Canvas& canvas, int x, int y);
    void SaveFileAs_MouseUp(Canvas& canvas, int x, int y);
    bool ClearText_MouseDown(Canvas& canvas, int x, int y);
    void ClearText_MouseUp(Canvas& canvas, int x, int y);

    void Event_Open() override;
    void Event_Close() override;
};

// The story editor: the open one, or a new, empty one made from its design.
class ManageStories& ManageStories();
