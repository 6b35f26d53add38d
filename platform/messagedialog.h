#pragma once

#include "dialogs.h"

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
    // Icon numbers; any other number shows no icon.
    static constexpr int kGraphicNone = int(MsgIcon::None);
    static constexpr int kGraphicNote = int(MsgIcon::Note);
    static constexpr int kGraphicCaution = int(MsgIcon::Caution);
    static constexpr int kGraphicStop = int(MsgIcon::Stop);
    static constexpr int kGraphicQuestion = int(MsgIcon::Question);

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
