#pragma once

#include "platform/controls.h"
#include "platform/formcontrols.h"
#include "platform/window.h"

// The save window: asks for a title and writes the story editor's text into the library folder
// as the story file of that title.
class SaveFile : public Window {
    Q_OBJECT
public:
    SaveFile();

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();

    TextField& StoryName() const { return Control<TextField>("StoryName"); }
    Label& StaticText1() const { return Control<Label>("StaticText1"); }
    RoundRectangle& RR1() const { return Control<RoundRectangle>("RR1"); }
    Label& Label1() const { return Control<Label>("Label1"); }
    Canvas& SaveStoryFile() const { return Control<Canvas>("SaveStoryFile"); }
    RoundRectangle& RR2() const { return Control<RoundRectangle>("RR2"); }
    Label& Label2() const { return Control<Label>("Label2"); }
    Canvas& Cancel() const { return Control<Canvas>("Cancel"); }

    bool SaveStoryFile_MouseDown(Canvas& canvas, int x, int y);
    void SaveStoryFile_MouseUp(Canvas& canvas, int x, int y);
    bool Cancel_MouseDown(Canvas& canvas, int x, int y);
    void Cancel_MouseUp(Canvas& canvas, int x, int y);
};

// The save window: the one that exists, shown or hidden, or a new one made from its design.
class SaveFile& SaveFile();
