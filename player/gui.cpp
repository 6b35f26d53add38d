/*
 * Builds the story player's window, fills its title list from the library folder and reads a
 * chosen story aloud. CreateControls0 makes the controls from one design table and ties their
 * events to the handlers. A click on a title loads a file and a press on a built-in row takes the
 * text of a text area; both leave the text in S and speak it on the channel sc. MakeSpeechObjects
 * replaces the speech objects, which is also how Stop works. The caption of PauseContinue doubles
 * as the record of what the next press on it does.
 */
#include "gui.h"

#include "builtinstories.h"

#include "app/shared/appobject.h"
#include "app/shared/libraryfolder.h"
#include "app/shared/menubars.h"
#include "app/shared/module1.h"

#include "buildinfo.h"
#include "platform/dialogs.h"
#include "platform/menus.h"
#include "platform/speech.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

using namespace Module1;

namespace {

const QColor kChosenFill{56, 117, 215};

// The hit rectangles of the two built-in story rows, in the press area's own coordinates.
bool inFirstRow(int x, int y) {
    // Coordinates start at Canvas1's own corner, not the window's. The bounds are strict: x from 1
    // to 454 and y from 1 to 33 count, while a press at 0 belongs to no row.
    return 0 < x && x < 455 && 0 < y && y < 34;
}

bool inSecondRow(int x, int y) {
    // Canvas1 is 69 high, so a press from 37 to 68 lands here. At 34, 35 or 36 it falls between
    // the two tests and chooses neither row.
    return 0 < x && x < 455 && 36 < y && y < 70;
}

// The channel that reads the stories; none before a default voice was first found.
SpeechChannelMBS& channel() {
    // Callers use the reference at once without a test of their own, so a missing channel has to
    // leave here as an exception.
    if (!sc) {
        throw MissingObjectError("SpeechChannelMBS");
    }
    return *sc;
}

QString firstLine(const QString& text) {
    // Lines are split at a carriage return, not a line feed. Text without one comes back whole,
    // and empty text stays empty.
    return text.section(QLatin1Char('\r'), 0, 0);
}

// The names given here must match the strings that the accessors in gui.h look up, since the
// handlers reach the controls through those. A control renamed in one place alone is no longer
// found.
WindowDesignControls design() {
    const ControlDesign rowFrame{.kind = ControlKind::Rectangle, .fill = kWhite, .border = kBlack};
    const ControlDesign rowTitle{.kind = ControlKind::Label,
                                 .font = "Arial",
                                 .size = 30,
                                 .align = Align::Left,
                                 .textColor = kBlack};
    const ControlDesign caption = ButtonCaption(20);
    const ControlDesign story{.kind = ControlKind::TextArea,
                              .font = "Arial",
                              .size = 12,
                              .multiline = true,
                              .textColor = kBlack,
                              .fill = kWhite};

    ControlDesign heading{.kind = ControlKind::Label,
                          .name = "StaticText1",
                          .box = {241, 14, 456, 32},
                          .text = "Story List",
                          .font = "Arial",
                          .size = 30,
                          .bold = true,
                          .align = Align::Centre,
                          .textColor = kBlack};
    ControlDesign list{.kind = ControlKind::ListBox,
                       .name = "ListBox1",
                       .box = {243, 123, 454, 275},
                       .font = "Arial",
                       .size = 30};
    // One press area covers both story rows: the frames stand at 52 and 87, each 34 high, so they
    // end at 121, which is 52 + 69. A change to either frame needs the same change here and in
    // inFirstRow or inSecondRow.
    ControlDesign rows{.kind = ControlKind::Canvas,
                       .name = "Canvas1",
                       .box = {243, 52, 454, 69},
                       .text = "Built-in stories",
                       .focus = Focus::Tab};
    ControlDesign support{.kind = ControlKind::PushButton,
                          .name = "Kagi",
                          .box = {61, 378, 120, 22},
                          .text = "Support Orvane",
                          .font = "Arial",
                          .size = 12,
                          .bold = true};

    // CarStory and ChristmasStory start at 433 and 515, below the window height of 418 that Layout
    // sets; they hold the texts that ReadBuiltInStory reads. The starting caption "Pause" matters
    // too, because Canvas3_MouseUp compares it to choose its action.
    return {
        NamedBy(Placed(rowFrame, "Rectangle1", {243, 52, 454, 34}), "StaticText3"),
        Placed(rowTitle, "StaticText3", {249, 52, 448, 33}, "Rectangle1",
               firstLine(CarStoryText())),
        NamedBy(Placed(rowFrame, "Rectangle2", {243, 87, 454, 34}), "StaticText4"),
        Placed(rowTitle, "StaticText4", {249, 87, 448, 33}, "Rectangle2", "Christmas Story"),
        Placed(story, "CarStory", {8, 433, 454, 62}, "", CarStoryText()),
        Placed(story, "ChristmasStory", {8, 515, 454, 62}, "", ChristmasStoryText()),
        list,
        heading,
        rows,
        support,
        Placed(kButtonFace, "RR2", {62, 133, 125, 50}),
        Placed(caption, "PauseContinue", {63, 133, 125, 50}, "RR2", "Pause"),
        Placed(kButtonFace, "RR3", {47, 279, 150, 50}),
        Placed(caption, "DeleteStory", {52, 279, 143, 50}, "RR3", "Delete Story"),
        NamedBy(Placed(kPressArea, "Canvas4", {47, 279, 150, 50}, "RR3"), "DeleteStory"),
        Placed(kButtonFace, "RR1", {62, 62, 125, 50}),
        Placed(caption, "Stop", {75, 63, 100, 50}, "RR1", "Stop"),
        NamedBy(Placed(kPressArea, "Canvas3", {61, 133, 125, 50}), "PauseContinue"),
        NamedBy(Placed(kPressArea, "Canvas2", {61, 62, 125, 50}), "Stop"),
    };
}

}  // namespace

GUI::GUI() = default;

void GUI::Layout() {
    SetMenuBar(&MenuBar1());
    ApplyDesign({.title = "Fabulor", .size = {717, 418}, .closeBox = true, .minimizeBox = true});
}

void GUI::CreateControls() {
    CreateControls0();
}

void GUI::CreateControls0() {
    // The controls must be made first, because the assignments below look them up by name. The
    // handlers capture only this and look their control up again when the event comes.
    CreateDesignControls(design());

    CarStory().GotFocus = [this] { CarStory_GotFocus(CarStory()); };
    CarStory().LostFocus = [this] { CarStory_LostFocus(CarStory()); };
    ChristmasStory().GotFocus = [this] { ChristmasStory_GotFocus(ChristmasStory()); };
    ChristmasStory().LostFocus = [this] { ChristmasStory_LostFocus(ChristmasStory()); };
    ListBox1().CellClick = [this](int row, int column, int x, int y) {
        return ListBox1_CellClick(ListBox1(), row, column, x, y);
    };
    Canvas1().MouseDown = [this](int x, int y) { return Canvas1_MouseDown(Canvas1(), x, y); };
    Kagi().Action = [this] { Kagi_Action(Kagi()); };
    Canvas4().MouseDown = [this](int x, int y) { return Canvas4_MouseDown(Canvas4(), x, y); };
    Canvas4().MouseUp = [this](int x, int y) { Canvas4_MouseUp(Canvas4(), x, y); };
    Canvas3().MouseDown = [this](int x, int y) { return Canvas3_MouseDown(Canvas3(), x, y); };
    Canvas3().MouseUp = [this](int x, int y) { Canvas3_MouseUp(Canvas3(), x, y); };
    Canvas2().MouseDown = [this](int x, int y) { return Canvas2_MouseDown(Canvas2(), x, y); };
    Canvas2().MouseUp = [this](int x, int y) { Canvas2_MouseUp(Canvas2(), x, y); };
}

// ---- Speech objects, opening and closing

void GUI::MakeSpeechObjects() {
    // Lets go of the old speech object before the new one is made, rather than after, as the
    // assignment alone would do.
    sp.reset();
    sp = std::make_shared<SpeechMBS>();
    vo = sp->DefaultVoice();
    // Without a default voice sc keeps its former value, which is null if no voice has been found
    // yet; channel() tests for that.
    if (vo) {
        sc = vo->NewChannel();
    }
    if (!sp->Available()) {
        MsgBox("Speech is not available on this computer configuration.");
    }
}

void GUI::Event_Open() {
    // The speech objects come first so that a channel can be ready before the user picks a story
    // from the list filled next.
    MakeSpeechObjects();
    UpdateTitles();
    SpeakSystem("May I tell you a story?", false);
}

void GUI::Event_Close() {
    AppObject().Quit(0);
}

// ---- The title list

namespace {

// The order, as row numbers, that QString::compare with Qt::CaseInsensitive gives the titles. For
// titles of ASCII characters alone that comparison folds each character to its lower case and
// compares codes, so two such titles are ordered by their lower-case forms, made once for each
// title rather than in each of the n log n comparisons, and mostly told apart by their first
// eight characters alone; a title with any other character is compared as it is. A stable sort
// gives the order that neighbour exchanges would: equal titles keep the folder's.
std::vector<qsizetype> orderIgnoringCase(const QStringList& titles) {
    std::string folded;  // the lower-case forms of the ASCII titles, one after another
    struct Title {
        quint64 head;  // the first eight characters of the lower-case form, the first highest
        quint32 from;
        quint32 length;
        qsizetype index;
        bool ascii;
    };
    std::vector<Title> order;
    order.reserve(size_t(titles.size()));
    for (qsizetype index = 0; index < titles.size(); ++index) {
        const size_t from = folded.size();
        bool ascii = true;
        for (const QChar c : titles.at(index)) {
            const char16_t unit = c.unicode();
            // One character outside ASCII settles it for the whole title, so the rest need not be
            // folded. The part already appended is cut off again below.
            if (unit >= 0x80) {
                ascii = false;
                break;
            }
            folded.push_back(char(unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit));
        }
        folded.resize(ascii ? folded.size() : from);
        // Packs eight characters into one number, so that comparing numbers compares text: "Ant"
        // becomes 0x616E740000000000. This must happen before the next title is appended, while
        // the end of folded is still the end of this title.
        quint64 head = 0;
        for (size_t i = 0; i < 8; ++i) {
            head = head << 8 | (from + i < folded.size() ? uchar(folded[from + i]) : 0);
        }
        order.push_back({head, quint32(from), quint32(folded.size() - from), index, ascii});
    }
    // The view is taken only now that folded has stopped growing, since an append could move its
    // storage and leave the view dangling.
    const std::string_view all(folded);
    std::stable_sort(order.begin(), order.end(), [&](const Title& a, const Title& b) {
        if (!a.ascii || !b.ascii) {
            // One title outside ASCII is enough to compare the pair in full, as such a title has
            // no folded form and its head is 0.
            return QString::compare(titles.at(a.index), titles.at(b.index), Qt::CaseInsensitive) <
                   0;
        }
        // Zeros fill a head past its title's end: they sort first, as the end does, and where
        // they meet a zero of the title itself the whole forms decide.
        if (a.head != b.head) {
            return a.head < b.head;
        }
        // Reached only when the heads are equal, as for "Christmas Eve" and "Christmas Tale",
        // which share "christma" and differ later.
        return all.substr(a.from, a.length) < all.substr(b.from, b.length);
    });
    // Position i of the result holds the old row that belongs at i: the titles "pig", "Ant", "cow"
    // give 1, 2, 0.
    std::vector<qsizetype> rows;
    rows.reserve(order.size());
    for (const Title& title : order) {
        rows.push_back(title.index);
    }
    return rows;
}

}  // namespace

QString StoryTitle(QString entryName) {
    // A name shorter than four characters is compared whole and so never matches. Only one ending
    // goes: "Fox.TXT" gives "Fox", and "Fox.txt.txt" gives "Fox.txt".
    if (QStringView(entryName).right(4).compare(u".txt", Qt::CaseInsensitive) == 0) {
        entryName.chop(4);
    }
    return entryName;
}

void GUI::UpdateTitles() {
    ListBox& list = ListBox1();
    list.DeleteAllRows();
    // Declared outside the try block so that the handler can still show the titles gathered before
    // a failure.
    QStringList titles;
    try {
        FolderItem folder = LibraryFolder();
        // A missing folder counts as an empty one and leaves the list empty without a message.
        const int count = folder.Exists() ? folder.Count() : 0;
        titles.reserve(count);
        // The folder numbers its items from 1, so the last index is count itself.
        for (int i = 1; i <= count; ++i) {
            titles.append(StoryTitle(folder.Item(i).Name()));
        }
        list.SetRows(titles);
        SortTitles();
    } catch (const MissingObjectError&) {
        // What was listed before the failure stays, in the folder's order.
        list.SetRows(titles);
        MsgBox("File not found!");
    }
}

// The rows take their new order in one go, so the list and assistive technology see one change,
// not one per exchange.
void GUI::SortTitles() {
    ListBox& list = ListBox1();
    // Works on the rows the list now holds, so UpdateTitles has to set them before it calls this.
    const std::vector<qsizetype> order = orderIgnoringCase(list.Rows());
    list.ReorderRows(order);
}

// ---- Reading a story

bool GUI::ListBox1_CellClick(ListBox& list, int row, int column, int, int) {
    try {
        // Replacing the speech objects drops the reading in progress, so the caption goes back to
        // "Pause" with it, even if it said "Continue".
        MakeSpeechObjects();
        PauseContinue().SetText("Pause");
        // The list shows titles without their ending, so it is put back to reach the file: "Fox"
        // opens "Fox.txt". If no such file exists, nothing is read but the built-in rows are still
        // cleared.
        FolderItem story = LibraryFolder().Child(list.Cell(row, column) + ".txt");
        if (story.Exists()) {
            auto stream = story.OpenAsTextFile();
            // A file that exists may still fail to open. The exception skips the reading and the
            // change of the row colours.
            if (!stream) {
                throw MissingObjectError("TextInputStream");
            }
            S = stream->ReadAll();
            stream->Close();
            if (!channel().Speak(S)) {
                MsgBox("I can't speak that text.");
            }
        }
        ShowChosenRow(0);
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

bool GUI::Canvas1_MouseDown(Canvas&, int x, int y) {
    try {
        // The two tests cannot both hold, so one press starts at most one story. A press between
        // the rows still refreshes the title list below.
        if (inFirstRow(x, y)) {
            ReadBuiltInStory(1, CarStory());
        }
        if (inSecondRow(x, y)) {
            ReadBuiltInStory(2, ChristmasStory());
        }
        UpdateTitles();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void GUI::ReadBuiltInStory(int row, const TextArea& story) {
    ShowChosenRow(row);
    // The text comes from the control rather than from the story function. Unlike a click in the
    // list, this path makes no new speech objects and needs a channel that already exists.
    S = story.Text();
    PauseContinue().SetText("Pause");
    SpeakSystem(" ", true);
    if (!channel().Speak(S)) {
        MsgBox("I can't speak that text.");
    }
}

void GUI::ShowChosenRow(int row) {
    // Both rows are set on each call, so choosing one also clears the other. With row 2,
    // Rectangle2 turns blue with white text and Rectangle1 goes back to white with black text.
    Rectangle1().SetFillColor(row == 1 ? kChosenFill : kWhite);
    Rectangle2().SetFillColor(row == 2 ? kChosenFill : kWhite);
    StaticText3().SetTextColor(row == 1 ? kWhite : kBlack);
    StaticText4().SetTextColor(row == 2 ? kWhite : kBlack);
}

void GUI::CarStory_GotFocus(TextArea& area) {
    // Book takes the text of whichever story field last received the focus, and LostFocus undoes
    // only the colour.
    Book = area.Text();
    area.SetBackColor(kChosenFill);
    area.Refresh();
}

void GUI::CarStory_LostFocus(TextArea& area) {
    area.SetBackColor(kWhite);
}

void GUI::ChristmasStory_GotFocus(TextArea& area) {
    Book = area.Text();
    area.SetBackColor(kChosenFill);
}

void GUI::ChristmasStory_LostFocus(TextArea& area) {
    area.SetBackColor(kWhite);
}

// ---- Reading controls

bool GUI::Canvas3_MouseDown(Canvas&, int, int) {
    // The press changes nothing; the work waits for the release in Canvas3_MouseUp.
    return true;
}

void GUI::Canvas3_MouseUp(Canvas&, int, int) {
    try {
        Label& caption = PauseContinue();
        // The caption is the only record of the state here, so code that starts or drops a reading
        // must set it to "Pause". The else below matters: this branch changes the caption to
        // "Continue", which a separate second test would match at once.
        if (caption.Text().compare(QLatin1String("Pause"), Qt::CaseInsensitive) == 0) {
            caption.SetText("Continue");
            if (!channel().PauseEndOfWord()) {
                MsgBox("Can't Pause End of Word.");
            }
        } else if (caption.Text().compare(QLatin1String("Continue"), Qt::CaseInsensitive) == 0) {
            caption.SetText("Pause");
            if (!channel().ContinueSpeech()) {
                MsgBox("Can't continue.");
            }
        }
        UpdateTitles();
    } catch (const std::exception&) {
    }
}

bool GUI::Canvas2_MouseDown(Canvas&, int, int) {
    return true;
}

void GUI::Canvas2_MouseUp(Canvas&, int, int) {
    try {
        // No stop call is made on the channel: new speech objects take the place of those in use,
        // and the caption returns to its starting state.
        MakeSpeechObjects();
        PauseContinue().SetText("Pause");
        UpdateTitles();
    } catch (const std::exception&) {
    }
}

bool GUI::Canvas4_MouseDown(Canvas&, int, int) {
    return true;
}

void GUI::Canvas4_MouseUp(Canvas&, int, int) {
    ListBox& list = ListBox1();
    const int selected = list.ListIndex();
    // Without a selected row there is nothing to delete, and the user is not asked.
    if (selected == -1) {
        return;
    }
    if (MsgBox("Last chance - I'm going to clear the story", MsgButtons::OkCancel, MsgIcon::Caution,
               MsgDefault::Second, QString()) != MsgAnswer::Ok) {
        return;
    }
    // The title must be read from the row before RemoveRow takes the row away. UpdateTitles then
    // rebuilds the list from what the folder really holds.
    LibraryFolder().Child(list.Cell(selected, 0) + ".txt").Delete();
    list.RemoveRow(selected);
    SpeakSystem(" ", true);
    UpdateTitles();
}

void GUI::Kagi_Action(PushButton&) {
    ShowURL(QString::fromLatin1(buildinfo::kOrderUrl));
}

// The function has the same name as the class and hides it, so the type has to be written as class
// GUI, here and wherever else both are in scope.
class GUI& GUI() {
    return WindowAccessor<class GUI>();
}
