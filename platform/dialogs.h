#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Everything modal that a person answers goes through here. In scripted mode (tests) no dialog
// is shown: each takes the answer queued for it, and one that needs an answer and has none
// ends the process with a message instead of waiting for a person who is not there. Only in
// scripted mode is a record kept of what was shown, opened or sounded, for the test to read; the
// running program keeps none.
namespace Modal {
void SetScripted(bool on);
[[nodiscard]] bool Scripted();
[[noreturn]] void Unanswered(const QString& what);
}  // namespace Modal

enum class MsgButtons { Ok, OkCancel };
// Numbered as a message dialog's icons (MessageDialog::kGraphicNote and the others).
enum class MsgIcon { None = -1, Note = 0, Caution = 1, Stop = 2, Question = 3 };
enum class MsgDefault { First, Second };
enum class MsgAnswer { Ok = 1, Cancel = 2 };

// A modal message box with the text and an OK button.
void MsgBox(const QString& text);
// A modal message box with a button set, an icon, a default button and a title; returns the
// pressed button.
MsgAnswer MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, MsgDefault defaultButton,
                 const QString& title);

struct ShownMessage {
    QString text;
    QString title;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    MsgDefault defaultButton = MsgDefault::First;
};

namespace MessageBoxes {
// The answer the next message box with a choice gets; a box with only OK needs none.
void SetNextAnswer(MsgAnswer answer);
[[nodiscard]] const QList<ShownMessage>& Shown();
[[nodiscard]] QStringList ShownTexts();
void ClearShown();
}  // namespace MessageBoxes

// Opens an address with the system's browser or mail program; reports nothing back.
void ShowURL(const QString& address);
namespace OpenedAddresses {
[[nodiscard]] const QStringList& List();
void Clear();
}  // namespace OpenedAddresses

void Beep();
namespace Beeps {
[[nodiscard]] int Count();
void Clear();
}  // namespace Beeps
