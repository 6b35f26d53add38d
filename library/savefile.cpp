#include "savefile.h"

#include "managestories.h"

#include "app/shared/libraryfolder.h"
#include "player/gui.h"

#include "platform/dialogs.h"
#include "platform/files.h"

namespace {

// The longest entry name the file system keeps, in bytes of its UTF-8 file names.
constexpr qsizetype kLongestFileName = 255;

WindowDesignControls design() {
    const ControlDesign caption = ButtonCaption(18);

    return {
        {.kind = ControlKind::TextField,
         .name = "StoryName",
         .box = {21, 80, 454, 38},
         .font = "Arial",
         .size = 30,
         .align = Align::Centre,
         .textColor = kBlack,
         .fill = kWhite},
        {.kind = ControlKind::Label,
         .name = "StaticText1",
         .box = {120, 20, 257, 48},
         .text = "Enter title for this story and click on \"Save Story\"",
         .font = "Arial",
         .size = 20,
         .bold = true,
         .align = Align::Centre,
         .multiline = true,
         .textColor = kBlack},
        Placed(kButtonFace, "RR1", {47, 142, 150, 30}),
        Placed(caption, "Label1", {48, 144, 150, 25}, "RR1", "Save Story"),
        NamedBy(Placed(kPressArea, "SaveStoryFile", {47, 141, 150, 30}), "Label1"),
        Placed(kButtonFace, "RR2", {301, 142, 150, 30}),
        Placed(caption, "Label2", {301, 144, 150, 25}, "RR2", "Cancel"),
        NamedBy(Placed(kPressArea, "Cancel", {301, 142, 150, 30}, "RR2"), "Label2"),
    };
}

// A title names one file directly inside the library folder, never a path.
bool MakesOneFileName(const QString& fileName) {
    return FolderItem::IsEntryName(fileName) && fileName.toUtf8().size() <= kLongestFileName;
}

enum class Saved { Written, Failed, EarlierStoryKept };

// Writes the story editor's text and one line end as the library's file of that name. The text
// goes to a file beside it, which takes its place only once it is whole: a save that fails
// leaves an earlier story of that name as it was.
Saved WriteStoryFile(const QString& fileName) {
    FolderItem story;
    try {
        story = LibraryFolder().Child(fileName);
    } catch (const MissingObjectError&) {
        return Saved::Failed;  // no Documents folder
    }
    std::unique_ptr<TextOutputStream> out = story.CreateTextFile();
    if (!out) {
        return Saved::Failed;
    }
    // The text is taken at the moment of saving; an editor closed since "Save File" is made
    // afresh here, and its empty text is nothing to replace a saved story with. The draft that
    // went with the closed editor is lost already; the story need not be.
    const bool editorWasOpen = Window::Find<class ManageStories>() != nullptr;
    const QString text = ManageStories().EditField1().Text();
    if (!editorWasOpen && story.Exists()) {
        return Saved::EarlierStoryKept;
    }
    out->WriteLine(text);  // a failed line makes Close fail
    return out->Close() ? Saved::Written : Saved::Failed;
}

}  // namespace

SaveFile::SaveFile() = default;

void SaveFile::Layout() {
    ApplyDesign(
        {.title = "Save Story File", .size = {495, 192}, .closeBox = true, .minimizeBox = true});
}

void SaveFile::CreateControls() {
    CreateControls0();
}

void SaveFile::CreateControls0() {
    CreateDesignControls(design());

    SaveStoryFile().MouseDown = [this](int x, int y) {
        return SaveStoryFile_MouseDown(SaveStoryFile(), x, y);
    };
    SaveStoryFile().MouseUp = [this](int x, int y) {
        SaveStoryFile_MouseUp(SaveStoryFile(), x, y);
    };
    Cancel().MouseDown = [this](int x, int y) { return Cancel_MouseDown(Cancel(), x, y); };
    Cancel().MouseUp = [this](int x, int y) { Cancel_MouseUp(Cancel(), x, y); };
}

// ---- Save Story

bool SaveFile::SaveStoryFile_MouseDown(Canvas&, int, int) {
    return true;
}

void SaveFile::SaveStoryFile_MouseUp(Canvas&, int, int) {
    const QString title = StoryName().Text();
    const QString fileName = title + ".txt";
    if (!MakesOneFileName(fileName)) {
        MsgBox(
            "This title cannot be used as a file name. Please use a shorter title without "
            "\"/\".");
        return;
    }
    switch (WriteStoryFile(fileName)) {
        case Saved::Written:
            break;
        case Saved::Failed:
            MsgBox("The story could not be saved. Any earlier story with this title is unchanged.");
            return;
        case Saved::EarlierStoryKept:
            return;  // the window stays with its title, for the text of the new editor
    }
    GUI().UpdateTitles();
    ::SaveFile().Hide();
}

// ---- Cancel

bool SaveFile::Cancel_MouseDown(Canvas&, int, int) {
    return true;
}

void SaveFile::Cancel_MouseUp(Canvas&, int, int) {
    ::SaveFile().Hide();
}

class SaveFile& SaveFile() {
    return WindowAccessor<class SaveFile>();
}
