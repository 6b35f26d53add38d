/*
 * Shows message boxes, opens addresses and beeps, with one flag deciding whether a call reaches
 * the desktop or is only recorded. With the flag set, a message box is logged and then takes the
 * oldest queued answer; otherwise Qt shows a real box and blocks until it is closed. The records
 * and the queue are globals without a lock, and switching the flag does not empty them.
 */
#include "dialogs.h"

#include "messageicon.h"
#include "window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <deque>

namespace {

bool scripted = false;
std::deque<MsgAnswer> nextAnswers;
QList<ShownMessage> shownMessages;
QStringList openedAddresses;
int beeps = 0;

}  // namespace

QMessageBox::Icon QtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Stop:
            return QMessageBox::Critical;
        case MsgIcon::Caution:
            return QMessageBox::Warning;
        case MsgIcon::Note:
            return QMessageBox::Information;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

void Modal::SetScripted(bool on) {
    scripted = on;
}

bool Modal::Scripted() {
    return scripted;
}

void Modal::Unanswered(const QString& what) {
    qFatal("A modal was shown that nobody answered: %s", qPrintable(what));
}

void MsgBox(const QString& text) {
    MsgBox(text, MsgButtons::Ok, MsgIcon::None, MsgDefault::First, QString());
}

MsgAnswer MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, MsgDefault defaultButton,
                 const QString& title) {
    if (scripted) {
        shownMessages.append({text, title, buttons, icon, defaultButton});
        // The queue is looked at before the button set, so an OK-only box uses up an answer too.
        // With only Cancel queued, an OK box returns Cancel, and an OkCancel box after it finds
        // nothing and ends the process.
        if (!nextAnswers.empty()) {
            const MsgAnswer answer = nextAnswers.front();
            nextAnswers.pop_front();
            return answer;
        }
        if (buttons == MsgButtons::Ok) {
            return MsgAnswer::Ok;
        }
        Modal::Unanswered(QStringLiteral("message box \"%1\"").arg(text));
    }

    // Over the window it concerns: at start-up no window is active yet, and a box without a
    // parent would stand at the screen's centre, away from the program.
    QWidget* parent = QApplication::activeWindow();
    if (!parent) {
        parent = Window::FrontWindow();
    }
    QMessageBox box(QtIcon(icon), title, text, QMessageBox::NoButton, parent);
    // Without this Qt guesses the format, and text that looks like HTML would lose its tags.
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* cancel = nullptr;
    if (buttons == MsgButtons::OkCancel) {
        cancel = box.addButton(QMessageBox::Cancel);
        // Escape or closing the window then counts as clicking Cancel; with OK alone, Qt takes
        // that single button instead, so the result is Ok.
        box.setEscapeButton(cancel);
    }
    box.setDefaultButton(defaultButton == MsgDefault::Second && cancel ? cancel : ok);
    box.exec();
    return box.clickedButton() == ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
}

void MessageBoxes::SetNextAnswer(MsgAnswer answer) {
    nextAnswers.push_back(answer);
}

const QList<ShownMessage>& MessageBoxes::Shown() {
    return shownMessages;
}

QStringList MessageBoxes::ShownTexts() {
    QStringList texts;
    for (const ShownMessage& message : shownMessages) {
        texts.append(message.text);
    }
    return texts;
}

// Drops unused answers along with the log, so answers for the next boxes must be queued after this
// call.
void MessageBoxes::ClearShown() {
    shownMessages.clear();
    nextAnswers.clear();
}

void ShowURL(const QString& address) {
    if (scripted) {
        openedAddresses.append(address);
    } else {
        QDesktopServices::openUrl(QUrl(address));
    }
}

const QStringList& OpenedAddresses::List() {
    return openedAddresses;
}

void OpenedAddresses::Clear() {
    openedAddresses.clear();
}

void Beep() {
    if (scripted) {
        ++beeps;
    } else {
        QApplication::beep();
    }
}

int Beeps::Count() {
    return beeps;
}

void Beeps::Clear() {
    beeps = 0;
}
