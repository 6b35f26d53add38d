#pragma once

#include <QList>
#include <QString>

// One of a message dialog's three buttons.
struct MessageDialogButton {
    QString Caption;
    bool Visible = false;
    bool Default = false;  // pressed by Return
    bool Cancel = false;   // pressed by Escape
};

// A modal dialog with a title, a message, a smaller explanation below it, an icon and up to
// three buttons. Every text is shown as the characters it holds, never as markup.
class MessageDialog {
public:
    // Icon numbers.
    static constexpr int kGraphicNone = -1;
    static constexpr int kGraphicNote = 0;
    static constexpr int kGraphicCaution = 1;
    static constexpr int kGraphicStop = 2;
    static constexpr int kGraphicQuestion = 3;

    MessageDialog();

    QString Title;
    QString Message;
    QString Explanation;
    int Icon = kGraphicNote;
    MessageDialogButton ActionButton;           // "OK", shown, the default button
    MessageDialogButton AlternateActionButton;  // hidden
    MessageDialogButton CancelButton;           // "Cancel", hidden, pressed by Escape

    // Shows the dialog and waits for the answer: the pressed one of the three buttons.
    MessageDialogButton* ShowModal();
};

struct ShownMessageDialog {
    QString title;
    QString message;
    QString explanation;
    int icon = MessageDialog::kGraphicNote;
    MessageDialogButton actionButton;
    MessageDialogButton alternateActionButton;
    MessageDialogButton cancelButton;
};

// In scripted mode (tests) a message dialog is not shown: it records what it would have shown
// and takes the answer queued for it.
namespace MessageDialogs {
enum class Pressed { Action, AlternateAction, Cancel };
void SetNextAnswer(Pressed answer);
[[nodiscard]] const QList<ShownMessageDialog>& Shown();
void ClearShown();
}  // namespace MessageDialogs
