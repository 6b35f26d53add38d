/*
 * Lets a story be typed, pasted or loaded into one text area, which is the draft that the save
 * window later reads. Loading replaces the draft with a chosen file, clearing empties it, and
 * saving only brings up the save window, which does the writing. The two radio buttons choose the
 * folder in which the load dialog starts. That choice is kept in DefaultFolder when the window
 * closes and is put back when it opens.
 */
#include "managestories.h"

#include "savefile.h"

#include "app/shared/libraryfolder.h"
#include "app/shared/module1.h"

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/opendialog.h"

using namespace Module1;

namespace {

// Each button is made of three controls: a face, a caption and a press area, and only the press
// area gets mouse handlers in CreateControls0. Each has its own box, so moving a button means
// changing all three.
WindowDesignControls design() {
    const ControlDesign caption = ButtonCaption(20);
    const ControlDesign choice{.kind = ControlKind::RadioButton,
                               .parent = "GroupBox1",
                               .font = "Arial",
                               .size = 16,
                               .bold = true};

    // Works on its own copy of the design, so setting a start value leaves the shared choice
    // template as it was.
    auto on = [](ControlDesign d, bool value) {
        d.value = value;
        return d;
    };

    return {
        {.kind = ControlKind::TextArea,
         .name = "EditField1",
         .box = {20, 50, 415, 322},
         .font = "Arial",
         .size = 20,
         .multiline = true,
         .textColor = kBlack,
         .fill = kWhite},
        {.kind = ControlKind::GroupBox,
         .name = "GroupBox1",
         .box = {456, 133, 205, 100},
         .text = "Select Load Folder",
         .font = "Arial",
         .size = 16,
         .bold = true},
        on(Placed(choice, "RadioButton1", {464, 165, 186, 20}, "GroupBox1", "VizovUrez Bookshelf"),
           false),
        on(Placed(choice, "RadioButton2", {464, 197, 186, 20}, "GroupBox1", "My Documents"), true),
        {.kind = ControlKind::Label,
         .name = "StaticText1",
         .box = {22, 20, 413, 20},
         .text = "Text Field",
         .font = "Arial",
         .size = 20,
         .bold = true,
         .align = Align::Centre,
         .textColor = kBlack},
        {.kind = ControlKind::Label,
         .name = "StaticText2",
         .box = {20, 391, 424, 42},
         .text = "Words with ALL CAPITAL LETTERS will be spelled out; change THIS to This or "
                 "this.",
         .font = "Arial",
         .size = 16,
         .bold = true,
         .align = Align::Centre,
         .multiline = true,
         .textColor = kBlack},
        Placed(kButtonFace, "RR1", {492, 50, 125, 50}),
        Placed(caption, "Label1", {493, 48, 125, 50}, "RR1", "Load File"),
        NamedBy(Placed(kPressArea, "LoadFile", {492, 50, 125, 50}, "RR1"), "Label1"),
        Placed(kButtonFace, "RR2", {492, 245, 125, 50}),
        Placed(caption, "Label2", {492, 245, 125, 50}, "RR2", "Save File"),
        NamedBy(Placed(kPressArea, "SaveFileAs", {492, 245, 125, 50}, "Label2"), "Label2"),
        Placed(kButtonFace, "RR3", {482, 322, 150, 50}),
        Placed(caption, "Label3", {482, 322, 150, 50}, "RR3", "Clear All Text"),
        NamedBy(Placed(kPressArea, "ClearText", {482, 322, 150, 50}, "Label3"), "Label3"),
    };
}

}  // namespace

ManageStories::ManageStories() = default;

void ManageStories::Layout() {
    ApplyDesign({.title = "Manage Stories", .size = {681, 453}, .closeBox = true});
}

void ManageStories::CreateControls() {
    CreateControls0();
}

void ManageStories::CreateControls0() {
    CreateDesignControls(design());

    EditField1().SetHideSelection(true);
    LoadFile().MouseDown = [this](int x, int y) { return LoadFile_MouseDown(LoadFile(), x, y); };
    LoadFile().MouseUp = [this](int x, int y) { LoadFile_MouseUp(LoadFile(), x, y); };
    SaveFileAs().MouseDown = [this](int x, int y) {
        return SaveFileAs_MouseDown(SaveFileAs(), x, y);
    };
    SaveFileAs().MouseUp = [this](int x, int y) { SaveFileAs_MouseUp(SaveFileAs(), x, y); };
    ClearText().MouseDown = [this](int x, int y) { return ClearText_MouseDown(ClearText(), x, y); };
    ClearText().MouseUp = [this](int x, int y) { ClearText_MouseUp(ClearText(), x, y); };
}

// ---- Load File

bool ManageStories::LoadFile_MouseDown(Canvas&, int, int) {
    // The press itself does nothing more than return true; the load runs in LoadFile_MouseUp, when
    // the mouse button is released.
    return true;
}

void ManageStories::LoadFile_MouseUp(Canvas&, int, int) {
    // The try block covers the choice of the start folder: a folder that is missing there ends the
    // load before the dialog is shown, with the draft untouched.
    try {
        OpenDialog dialog;
        if (RadioButton1().Value()) {
            dialog.InitialDirectory = LibraryFolder();
        } else {
            // The top-level "Documents" of the first disk, not the user's Documents folder.
            dialog.InitialDirectory = Volume(0).Child("Documents");
        }
        dialog.Title = "Select a Text file";
        dialog.Filter = "TEXT";
        const FolderItem chosen = dialog.ShowModal();
        // A dialog closed without a choice gives a null item, which must be ruled out before the
        // item is used.
        if (chosen.IsNull()) {
            return;
        }
        if (!chosen.Exists()) {
            return;
        }
        std::unique_ptr<TextInputStream> stream = chosen.OpenAsTextFile();
        if (!stream) {
            MsgBox("The file could not be read.");
            return;
        }
        // The whole file replaces the draft, also one that has not been saved. Book receives the
        // text as loaded; typing in the field afterwards does not change it here, and the save
        // window reads the field, not Book.
        Book = stream->ReadAll();
        EditField1().SetText(Book);
        stream->Close();
    } catch (const MissingObjectError&) {
        // No Documents folder to start in: the load ends as a cancelled one does.
    }
}

// ---- Save File

bool ManageStories::SaveFileAs_MouseDown(Canvas&, int, int) {
    return true;
}

// Nothing is written yet. The save window is hidden rather than closed after a save or a cancel,
// so it still holds the last title, and the name is emptied before it is shown again. It reads the
// draft only when its own button is released, so edits made until then are saved too.
void ManageStories::SaveFileAs_MouseUp(Canvas&, int, int) {
    ::SaveFile().SetTop(490);
    ::SaveFile().SetLeft(120);
    ::SaveFile().StoryName().SetText("");
    ::SaveFile().Show();
}

// ---- Clear All Text

bool ManageStories::ClearText_MouseDown(Canvas&, int, int) {
    return true;
}

// Empties the draft without asking first. Book and the story files stay as they are.
void ManageStories::ClearText_MouseUp(Canvas&, int, int) {
    EditField1().SetText("");
}

// ---- The load-folder choice

void ManageStories::Event_Open() {
    // With a value other than 1 or 2 the design's own choice stands, which is RadioButton2. Only
    // true is set here, so switching the other button off is left to the radio group.
    if (DefaultFolder == 1) {
        RadioButton1().SetValue(true);
    }
    if (DefaultFolder == 2) {
        RadioButton2().SetValue(true);
    }
}

// The numbers must match those in Event_Open: RadioButton1 stores 1, and 1 selects RadioButton1
// the next time. With neither button on, the earlier value stays.
void ManageStories::Event_Close() {
    if (RadioButton1().Value()) {
        DefaultFolder = 1;
    } else if (RadioButton2().Value()) {
        DefaultFolder = 2;
    }
}

class ManageStories& ManageStories() {
    return WindowAccessor<class ManageStories>();
}
