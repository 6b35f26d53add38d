/*
 * Declares the main window as a set of named controls, their event handlers and the few methods
 * that fill the list and read stories. The controls and menu items are not members: each accessor
 * looks its object up by name when called. CreateControls therefore has to run before a control
 * accessor is used, after which the handlers pass their work to UpdateTitles, MakeSpeechObjects
 * and ReadBuiltInStory.
 */
#pragma once

#include "platform/controls.h"
#include "platform/menus.h"
#include "platform/window.h"

// The main window: the built-in story rows, the title list and the reading controls.
class GUI : public Window {
    Q_OBJECT
public:
    GUI();

    void Layout() override;
    void CreateControls() override;
    // CreateControls does nothing but call this, which makes the controls and then connects their
    // events.
    void CreateControls0();

    // The string is the control's name in the design table and the template argument its type, so
    // both must agree with the entry there.
    Rectangle& Rectangle1() const { return Control<Rectangle>("Rectangle1"); }
    Label& StaticText3() const { return Control<Label>("StaticText3"); }
    Rectangle& Rectangle2() const { return Control<Rectangle>("Rectangle2"); }
    Label& StaticText4() const { return Control<Label>("StaticText4"); }
    TextArea& CarStory() const { return Control<TextArea>("CarStory"); }
    TextArea& ChristmasStory() const { return Control<TextArea>("ChristmasStory"); }
    ListBox& ListBox1() const { return Control<ListBox>("ListBox1"); }
    Label& StaticText1() const { return Control<Label>("StaticText1"); }
    Canvas& Canvas1() const { return Control<Canvas>("Canvas1"); }
    PushButton& Kagi() const { return Control<PushButton>("Kagi"); }
    RoundRectangle& RR2() const { return Control<RoundRectangle>("RR2"); }
    // More than a caption: its text, "Pause" or "Continue", decides what a release on Canvas3
    // does.
    Label& PauseContinue() const { return Control<Label>("PauseContinue"); }
    RoundRectangle& RR3() const { return Control<RoundRectangle>("RR3"); }
    Label& DeleteStory() const { return Control<Label>("DeleteStory"); }
    // Canvas4, Canvas3 and Canvas2 are the press areas over the faces RR3, RR2 and RR1. They take
    // the mouse events for DeleteStory, PauseContinue and Stop, which are only labels.
    Canvas& Canvas4() const { return Control<Canvas>("Canvas4"); }
    RoundRectangle& RR1() const { return Control<RoundRectangle>("RR1"); }
    Label& Stop() const { return Control<Label>("Stop"); }
    Canvas& Canvas3() const { return Control<Canvas>("Canvas3"); }
    Canvas& Canvas2() const { return Control<Canvas>("Canvas2"); }

    void CarStory_GotFocus(TextArea& area);
    void CarStory_LostFocus(TextArea& area);
    void ChristmasStory_GotFocus(TextArea& area);
    void ChristmasStory_LostFocus(TextArea& area);
    // Returns false whether or not the story could be read, so the result tells nothing about
    // success.
    bool ListBox1_CellClick(ListBox& list, int row, int column, int x, int y);
    // Returns true once the press is dealt with, even between the rows, and false when an
    // exception cut it short.
    bool Canvas1_MouseDown(Canvas& canvas, int x, int y);
    void Kagi_Action(PushButton& button);
    bool Canvas4_MouseDown(Canvas& canvas, int x, int y);
    // Deletes the selected story's file, not just its row, after the user has confirmed.
    void Canvas4_MouseUp(Canvas& canvas, int x, int y);
    bool Canvas3_MouseDown(Canvas& canvas, int x, int y);
    void Canvas3_MouseUp(Canvas& canvas, int x, int y);
    bool Canvas2_MouseDown(Canvas& canvas, int x, int y);
    void Canvas2_MouseUp(Canvas& canvas, int x, int y);

    // Menu items are looked up by name like the controls, but through MenuItemNamed; those with a
    // type of their own name it as the template argument.
    MenuItem& HelpMenu() const { return MenuItemNamed("HelpMenu"); }
    AppleMenuItem& FABUHelpAbout() const { return MenuItemNamed<AppleMenuItem>("FABUHelpAbout"); }
    MenuItem& HelpShow() const { return MenuItemNamed("HelpShow"); }
    AppleMenuItem& CheckForUpdateMenu() const {
        return MenuItemNamed<AppleMenuItem>("CheckForUpdateMenu");
    }
    MenuItem& CheckForUpdateCheckNow() const { return MenuItemNamed("CheckForUpdateCheckNow"); }
    MenuItem& FreeStoriesMenu() const { return MenuItemNamed("FreeStoriesMenu"); }
    MenuItem& FreeStoriesOpen() const { return MenuItemNamed("FreeStoriesOpen"); }
    MenuItem& ManageStoriesMenu() const { return MenuItemNamed("ManageStoriesMenu"); }
    MenuItem& ManageStoriesOpen() const { return MenuItemNamed("ManageStoriesOpen"); }
    MenuItem& EditMenu() const { return MenuItemNamed("EditMenu"); }
    MenuItem& EditSelectAll() const { return MenuItemNamed("EditSelectAll"); }
    MenuItem& UntitledMenu0() const { return MenuItemNamed("UntitledMenu0"); }
    MenuItem& EditClear() const { return MenuItemNamed("EditClear"); }
    MenuItem& EditPaste() const { return MenuItemNamed("EditPaste"); }
    MenuItem& EditCopy() const { return MenuItemNamed("EditCopy"); }
    MenuItem& EditCut() const { return MenuItemNamed("EditCut"); }
    MenuItem& UntitledMenu1() const { return MenuItemNamed("UntitledMenu1"); }
    MenuItem& EditUndo() const { return MenuItemNamed("EditUndo"); }
    MenuItem& FileMenu() const { return MenuItemNamed("FileMenu"); }
    QuitMenuItem& FileQuit() const { return MenuItemNamed<QuitMenuItem>("FileQuit"); }
    MenuItem& FilePrintHelp() const { return MenuItemNamed("FilePrintHelp"); }

    void Event_Open() override;
    void Event_Close() override;
    // Empties the list and fills it again from the library folder, so rows are never patched one
    // by one to follow the folder.
    void UpdateTitles();
    // Orders the rows without regard to letter case; titles that compare equal keep their order.
    void SortTitles();

private:
    // Replaces the speech object, voice and channel together. Handlers call it to drop a reading,
    // and must then set the caption of PauseContinue to "Pause" themselves.
    void MakeSpeechObjects();
    // Shows which built-in story row is chosen: 1, 2, or 0 for neither.
    void ShowChosenRow(int row);
    // Stores the built-in story's text in S and reads it on the channel already held.
    void ReadBuiltInStory(int row, const TextArea& story);
};

// The title that the list shows for a library folder entry: its name without a final ".txt" in
// any letter case.
QString StoryTitle(QString entryName);

// The main window: the open one, or a new one made from its design.
class GUI& GUI();
