#include "updatewindow.h"

#include "selftest.h"

#include "app/shared/appobject.h"

#include "buildinfo.h"
#include "platform/dialogs.h"
#include "platform/messagedialog.h"

#include <QRegularExpression>

namespace {

QString versionFileAddress;

WindowDesignControls designBeforeSocket() {
    return {
        {.kind = ControlKind::Label,
         .name = "StaticText1",
         .box = {20, 19, 266, 20},
         .text = "Checking for updates...",
         .font = "System",
         .align = Align::Left,
         .textColor = kBlack},
        {.kind = ControlKind::ProgressBar,
         .name = "ProgressBar1",
         .box = {20, 46, 260, 12},
         .maximum = 100},
    };
}

WindowDesignControls designAfterSocket() {
    return {
        {.kind = ControlKind::PushButton,
         .name = "PushButton1",
         .box = {208, 80, 72, 20},
         .text = "Cancel",
         .font = "System",
         .isDefault = true,
         .isCancel = true},
    };
}

// The number a version field begins with, as a conversion from text to number reads it: "01"
// is 1, "0b3" is 0, and a field that begins with no number (or is missing) is 0.
double numberAtStart(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured().trimmed().toDouble() : 0.0;
}

}  // namespace

updateWindow::hp::hp(QObject* parent) : HTTPSocket(parent) {}

updateWindow::updateWindow() = default;

void updateWindow::Layout() {
    ApplyDesign({.title = "Update",
                 .size = {300, 120},
                 .frame = WindowDesign::Frame::MovableModal,
                 .closeBox = true,
                 .minimizeBox = true,
                 .maximizeBox = false,
                 .resizable = false});
}

void updateWindow::CreateControls() {
    CreateControls0();
}

void updateWindow::CreateControls0() {
    CreateDesignControls(designBeforeSocket());
    auto* socket = new class hp(this);
    socket->setObjectName(QStringLiteral("hp"));
    socket->SetWindow(this);
    CreateDesignControls(designAfterSocket());

    hp().PageReceived = [this](const QString& url, int httpStatus, const HTTPHeaders& headers,
                               const QString& content) {
        hp_PageReceived(hp(), url, httpStatus, headers, content);
    };
    hp().Error = [this](int code) { hp_Error(hp(), code); };
    PushButton1().Action = [this] { PushButton1_Action(PushButton1()); };
}

class updateWindow::hp& updateWindow::hp() const {
    auto* socket = findChild<class hp*>(QStringLiteral("hp"), Qt::FindDirectChildrenOnly);
    if (!socket) {
        throw MissingObjectError("hp");
    }
    return *socket;
}

void updateWindow::Event_Open() {
    ProgressBar1().SetMaximum(0);
    hp().Get(UpdateCheck::VersionFileAddress());
    selfTest().Close();
}

void updateWindow::hp_PageReceived(class hp&, const QString&, int, const HTTPHeaders&,
                                   const QString& content) {
    // Only the content counts: whatever page the server answers with, an error page too, is
    // read as the version file.
    if (content.isEmpty()) {
        Close();
        return;
    }

    const QString version = returnValue(content, "CurrentVersion");
    const QString description = returnValue(content, "Description");
    const bool isFree =
        returnValue(content, "Free").compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;

    ProgressBar1().setVisible(false);

    const int running[] = {AppObject().MajorVersion(), AppObject().MinorVersion(),
                           AppObject().BugVersion()};
    if (UpdateCheck::IsCurrentVersion(version, running)) {
        StaticText1().SetText("This version is current.");
        StaticText1().repaint();
        MsgBox("You are using the current version. No update is available.");
        Close();
    } else {
        askUpgrade(version, description, QString::fromUtf8(buildinfo::kDownloadUrl), isFree);
    }
}

void updateWindow::hp_Error(class hp&, int code) {
    Beep();
    MsgBox(QStringLiteral("There was a communication error ") + "with the website. Please try " +
           "again later. (Code: " + QString::number(code) + ")");
    Close();
}

void updateWindow::PushButton1_Action(PushButton&) {
    Close();
}

QString updateWindow::startTag(const QString& name) const {
    return UpdateCheck::StartTag(name);
}

QString updateWindow::endTag(const QString& name) const {
    return UpdateCheck::EndTag(name);
}

void updateWindow::askUpgrade(const QString& newVersion, const QString& versionDescription,
                              const QString& downloadURL, bool isFree) {
    MessageDialog dialog;
    dialog.Title = "New version available!";
    QString message = "Version " + UpdateCheck::Abridged(newVersion) + " is now available. " +
                      "(You are using version " + AppObject().ShortVersion() + ".) ";
    if (isFree) {
        message += QStringLiteral("This is a free upgrade. ") +
                   "Would you like to automatically download " +
                   "this update (using your web browser)?";
    } else {
        message += QStringLiteral("This is a paid upgrade. ") +
                   "Would you like to automatically download " +
                   "the trial version (using your web browser)?";
    }
    dialog.Message = message;
    dialog.Explanation = UpdateCheck::Abridged(versionDescription);
    dialog.CancelButton.Visible = true;
    dialog.AlternateActionButton.Caption = "Go to Website";
    dialog.AlternateActionButton.Visible = true;
    dialog.Icon = MessageDialog::kGraphicQuestion;

    const MessageDialogButton* answer = dialog.ShowModal();
    if (answer == &dialog.CancelButton) {
        Close();
    } else if (answer == &dialog.ActionButton) {
        ShowURL(downloadURL);
        Close();
    } else if (answer == &dialog.AlternateActionButton) {
        ShowURL(QString::fromUtf8(buildinfo::kWebsite));
    }
}

QString updateWindow::returnValue(const QString& content, const QString& name) const {
    return UpdateCheck::ElementValue(content, name);
}

class updateWindow& updateWindow() {
    return WindowAccessor<class updateWindow>();
}

QString UpdateCheck::VersionFileAddress() {
    return versionFileAddress.isEmpty() ? QString::fromUtf8(buildinfo::kVersionFileUrl)
                                        : versionFileAddress;
}

void UpdateCheck::SetVersionFileAddress(const QString& address) {
    versionFileAddress = address;
}

QString UpdateCheck::StartTag(const QString& name) {
    return "<" + name + ">";
}

QString UpdateCheck::EndTag(const QString& name) {
    return "</" + name + ">";
}

QString UpdateCheck::ElementValue(const QString& content, const QString& name) {
    const QString start = StartTag(name);
    const qsizetype p = content.indexOf(start, 0, Qt::CaseInsensitive);
    if (p < 0) {
        return {};
    }
    const qsizetype s = p + start.length();
    const qsizetype q = content.indexOf(EndTag(name), s, Qt::CaseInsensitive);
    if (q < 0) {
        return {};
    }
    return content.mid(s, q - s);
}

bool UpdateCheck::IsCurrentVersion(const QString& version, std::span<const int, 3> running) {
    for (std::size_t field = 0; field < running.size(); ++field) {
        const int at = int(field);
        if (numberAtStart(version.section(QLatin1Char('.'), at, at)) != running[field]) {
            return false;
        }
    }
    return true;
}

QString UpdateCheck::Abridged(const QString& text) {
    if (text.size() <= kShownCharacters) {
        return text;
    }
    // A character outside the Basic Multilingual Plane is two code units: keep both or neither.
    const qsizetype kept =
        text[kShownCharacters - 1].isHighSurrogate() ? kShownCharacters - 1 : kShownCharacters;
    return text.first(kept) + QChar(0x2026);
}
