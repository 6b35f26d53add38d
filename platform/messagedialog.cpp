/*
 * Shows a message dialog in one of two ways and returns a pointer to one of the dialog's own three
 * button structs. In scripted mode ShowModal copies the texts and buttons into a shared list and
 * takes the oldest queued answer, so answers have to be queued before the dialog runs. Otherwise
 * it builds a Qt message box, runs it and maps the clicked button back to its struct.
 */
#include "messagedialog.h"

#include "messageicon.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <deque>

namespace {

std::deque<MessageDialogs::Pressed> nextAnswers;
QList<ShownMessageDialog> shownDialogs;

QPushButton* addButton(QMessageBox& box, const MessageDialogButton& button,
                       QMessageBox::ButtonRole role) {
    // A hidden button is not added to the box at all, so its Default and Cancel flags have no
    // effect and the caller gets null.
    if (!button.Visible) {
        return nullptr;
    }
    QPushButton* pushButton = box.addButton(button.Caption, role);
    if (button.Default) {
        box.setDefaultButton(pushButton);
    }
    if (button.Cancel) {
        box.setEscapeButton(pushButton);
    }
    return pushButton;
}

}  // namespace

MessageDialog::MessageDialog()
    : ActionButton{QStringLiteral("OK"), true, true, false},
      CancelButton{QStringLiteral("Cancel"), false, false, true} {}

MessageDialogButton* MessageDialog::ShowModal() {
    if (Modal::Scripted()) {
        // Recorded before an answer is looked for, so a dialog that finds the queue empty is in
        // the list too.
        shownDialogs.append(
            {Title, Message, Explanation, Icon, ActionButton, AlternateActionButton, CancelButton});
        if (nextAnswers.empty()) {
            Modal::Unanswered(QStringLiteral("message dialog \"%1\"").arg(Message));
        }
        const MessageDialogs::Pressed answer = nextAnswers.front();
        nextAnswers.pop_front();
        switch (answer) {
            case MessageDialogs::Pressed::Action:
                return &ActionButton;
            case MessageDialogs::Pressed::AlternateAction:
                return &AlternateActionButton;
            case MessageDialogs::Pressed::Cancel:
                break;
        }
        return &CancelButton;
    }

    QMessageBox box(QtIcon(MsgIcon(Icon)), Title, Message, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // The loop below must come after this call, which creates the explanation's label.
    box.setInformativeText(Explanation);
    // Qt guesses whether the explanation is rich text; every label of the box shows characters.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }
    QPushButton* action = addButton(box, ActionButton, QMessageBox::AcceptRole);
    QPushButton* alternate = addButton(box, AlternateActionButton, QMessageBox::DestructiveRole);
    addButton(box, CancelButton, QMessageBox::RejectRole);
    box.exec();
    QAbstractButton* pressed = box.clickedButton();
    // A hidden button's pointer is null as well, so without the null test a box closed with no
    // click would count as a press of a hidden action button. Whatever matches neither pointer is
    // a cancel.
    if (pressed && pressed == action) {
        return &ActionButton;
    }
    if (pressed && pressed == alternate) {
        return &AlternateActionButton;
    }
    return &CancelButton;
}

void MessageDialogs::SetNextAnswer(Pressed answer) {
    nextAnswers.push_back(answer);
}

const QList<ShownMessageDialog>& MessageDialogs::Shown() {
    return shownDialogs;
}

void MessageDialogs::ClearShown() {
    shownDialogs.clear();
    // Answers left over would otherwise go to a later dialog.
    nextAnswers.clear();
}
