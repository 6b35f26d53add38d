// The platform's dialogs as a person meets them: what they show, how their answers come back,
// and that the running program keeps no record of them.

#include "support/realdialog.h"

#include "platform/dialogs.h"
#include "platform/messagedialog.h"
#include "platform/messageicon.h"
#include "platform/opendialog.h"
#include "platform/printing.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QtTest>

namespace {

// Takes the "http:" addresses handed to the system's browser, so that none opens.
class AddressCatcher : public QObject {
    Q_OBJECT
public:
    // The handler is registered for the scheme "http" alone and names its receiver by the string
    // "open", which Qt looks up at run time. A renamed method would still compile but catch
    // nothing.
    AddressCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open"); }
    // Qt keeps a plain pointer to the handler object, so the registration has to end before the
    // object does.
    ~AddressCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    AddressCatcher(const AddressCatcher&) = delete;
    AddressCatcher& operator=(const AddressCatcher&) = delete;

    // Has to stay invokable and take a single QUrl, since QDesktopServices calls it through the
    // meta-object system.
    Q_INVOKABLE void open(const QUrl& address) { opened.append(address.toString()); }

    QStringList opened;
};

}  // namespace

// Qt Test runs each private slot as a case, feeding it the rows of the slot of the same name
// ending in _data, where there is one.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void shownToAPersonLeavesNoRecord();
    void messageDialogShowsCharacters_data();
    void messageDialogShowsCharacters();
    void messageDialogIcon_data();
    void messageDialogIcon();
};

// Runs before each test function and again before each data row, so no case depends on the mode an
// earlier one left behind.
void DialogsTest::init() {
    Modal::SetScripted(false);
}

// Goes through each kind of dialog once, then an address and a beep, and reads the records only at
// the end. Each answerer is made before the call that shows its dialog, because that call holds
// the test until the dialog is closed. The blocks give each dialog an answerer of its own, so
// Answered() speaks for that dialog alone.
void DialogsTest::shownToAPersonLeavesNoRecord() {
    // The program shows these for as long as it runs; what a person answered is not kept.
    AddressCatcher browser;
    {
        AnswerDialog person(
            QMessageBox::staticMetaObject, [](QDialog& box) { box.accept(); }, "the message box");
        MsgBox("Speech is not available.");
        QVERIFY(person.Answered());
    }
    {
        AnswerDialog person(
            QMessageBox::staticMetaObject, [](QDialog& box) { box.reject(); },
            "the message dialog");
        MessageDialog dialog;
        dialog.Message = "New version";
        dialog.CancelButton.Visible = true;
        // Compares addresses: the answer points at a button that is a member of the dialog, so it
        // is good only as long as the dialog lives.
        QCOMPARE(dialog.ShowModal(), &dialog.CancelButton);
        QVERIFY(person.Answered());
    }
    {
        AnswerDialog person(
            QFileDialog::staticMetaObject, [](QDialog& dialog) { dialog.reject(); },
            "the open dialog");
        const OpenDialog dialog;
        QVERIFY(dialog.ShowModal().IsNull());
        QVERIFY(person.Answered());
    }
    {
        AnswerDialog person(
            QPrintDialog::staticMetaObject, [](QDialog& dialog) { dialog.reject(); },
            "the print dialog");
        QVERIFY(OpenPrinterDialog() == nullptr);
        QVERIFY(person.Answered());
    }
    ShowURL("http://127.0.0.1/Updates/");
    // Shows that the address really went out, so the empty list of opened addresses below is not
    // empty for want of an opening.
    QCOMPARE(browser.opened, QStringList{"http://127.0.0.1/Updates/"});
    Beep();

    // One check for each kind of thing shown above. A kind that was not shown first would pass
    // here without proving anything.
    QVERIFY(MessageBoxes::Shown().isEmpty());
    QVERIFY(MessageDialogs::Shown().isEmpty());
    QVERIFY(OpenDialogs::Shown().isEmpty());
    QCOMPARE(PrintDialogs::ShownCount(), 0);
    QVERIFY(OpenedAddresses::List().isEmpty());
    QCOMPARE(Beeps::Count(), 0);
}

// The first column is a key for "Return" and "Escape", and otherwise the caption of the button to
// click.
void DialogsTest::messageDialogShowsCharacters_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<MessageDialogs::Pressed>("pressed");
    QTest::newRow("Return answers OK") << "Return" << MessageDialogs::Pressed::Action;
    QTest::newRow("Escape answers Cancel") << "Escape" << MessageDialogs::Pressed::Cancel;
    QTest::newRow("Go to Website") << "Go to Website" << MessageDialogs::Pressed::AlternateAction;
}

// The answerer's function runs while ShowModal() waits: it copies what the box shows into `seen`,
// then presses. The comparisons come after the dialog has closed, because a failed QCOMPARE inside
// the function would leave only that function, with the box still open.
void DialogsTest::messageDialogShowsCharacters() {
    // The dialog itself, as a person sees it, with markup in every text it shows.
    QFETCH(QString, press);
    QFETCH(MessageDialogs::Pressed, pressed);
    Modal::SetScripted(false);

    MessageDialog dialog;
    dialog.Title = "New <i>version</i>";
    dialog.Message = "Version <b>1.3.0</b> is now available.";
    // Read as rich text this would lose its tags and show "&amp;" as "&", so it tells plain
    // display from formatted display.
    dialog.Explanation = "<b>Bold</b> &amp; <a href=\"x\">more</a>\nSecond line";
    dialog.CancelButton.Visible = true;
    dialog.AlternateActionButton.Caption = "Go to Website";
    dialog.AlternateActionButton.Visible = true;
    dialog.Icon = MessageDialog::kGraphicQuestion;

    struct Seen {
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList plainTexts;
        QStringList otherTexts;
        QStringList buttons;
        QString defaultButton;
        QString escapeButton;
    } seen;
    AnswerDialog person(
        QMessageBox::staticMetaObject,
        [&](QDialog& shown) {
            auto* box = static_cast<QMessageBox*>(&shown);
            seen.title = box->windowTitle();
            seen.icon = box->icon();
            for (QLabel* label : box->findChildren<QLabel*>()) {
                // A label without text, such as one that holds only the icon, would otherwise land
                // in `otherTexts` and fail the check that it is empty.
                if (label->text().isEmpty()) {
                    continue;
                }
                (label->textFormat() == Qt::PlainText ? seen.plainTexts : seen.otherTexts)
                    << label->text();
            }
            for (QAbstractButton* button : box->buttons()) {
                seen.buttons << button->text();
            }
            // Either button may be null. It then counts as an empty string, which fails the
            // comparison below instead of crashing here.
            seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            seen.escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
            // The keys go to the box itself, so its own default and escape buttons decide the
            // answer.
            if (press == "Return") {
                QTest::keyClick(box, Qt::Key_Return);
            } else if (press == "Escape") {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == press) {
                        button->click();
                    }
                }
            }
        },
        "the message dialog");
    const MessageDialogButton* answer = dialog.ShowModal();

    QCOMPARE(seen.title, dialog.Title);
    QCOMPARE(seen.icon, QMessageBox::Question);
    // Child order and button order depend on how the box is built and on the platform's layout, so
    // both sides are sorted before they are compared.
    seen.plainTexts.sort();
    QStringList texts{dialog.Message, dialog.Explanation};
    texts.sort();
    QCOMPARE(seen.plainTexts, texts);
    QVERIFY(seen.otherTexts.isEmpty());
    seen.buttons.sort();
    QCOMPARE(seen.buttons, QStringList({"Cancel", "Go to Website", "OK"}));
    QCOMPARE(seen.defaultButton, QStringLiteral("OK"));
    QCOMPARE(seen.escapeButton, QStringLiteral("Cancel"));
    // Turns the row's value into the address of this dialog's button: the "Return" row holds
    // Action and so expects &dialog.ActionButton. Whatever is neither Action nor AlternateAction
    // expects Cancel.
    const MessageDialogButton* expected =
        pressed == MessageDialogs::Pressed::Action            ? &dialog.ActionButton
        : pressed == MessageDialogs::Pressed::AlternateAction ? &dialog.AlternateActionButton
                                                              : &dialog.CancelButton;
    QCOMPARE(answer, expected);
}

void DialogsTest::messageDialogIcon_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QMessageBox::Icon>("shown");
    QTest::newRow("note") << MessageDialog::kGraphicNote << QMessageBox::Information;
    QTest::newRow("caution") << MessageDialog::kGraphicCaution << QMessageBox::Warning;
    QTest::newRow("stop") << MessageDialog::kGraphicStop << QMessageBox::Critical;
    QTest::newRow("question") << MessageDialog::kGraphicQuestion << QMessageBox::Question;
    QTest::newRow("none") << MessageDialog::kGraphicNone << QMessageBox::NoIcon;
    // 7 stands for any number outside the known ones: it has to give no icon, the same as
    // kGraphicNone.
    QTest::newRow("a number no icon has") << 7 << QMessageBox::NoIcon;
}

void DialogsTest::messageDialogIcon() {
    // The numbers are the dialog's own; the message box's icons share them.
    QFETCH(int, number);
    QFETCH(QMessageBox::Icon, shown);
    QCOMPARE(QtIcon(MsgIcon(number)), shown);
}

// Makes the application object that widgets need before it runs the cases. The moc file is
// included after it because the Q_OBJECT classes are declared in this source file and not in a
// header.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
