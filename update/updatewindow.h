#pragma once

#include "platform/controls.h"
#include "platform/formcontrols.h"
#include "platform/http.h"
#include "platform/window.h"

#include <QPointer>

#include <span>

// The update window: fetches the version file, compares the version it names with the running
// one, and reports that this version is current or offers the other one.
class updateWindow : public Window {
    Q_OBJECT
public:
    // The window's HTTP client, an undrawn control.
    class hp : public HTTPSocket {
    public:
        explicit hp(QObject* parent);

        void SetWindow(::Window* window) { ownerWindow = window; }
        [[nodiscard]] ::Window* Window() const { return ownerWindow; }
        [[nodiscard]] int Index() const { return index_; }
        void SetIndex(int index) { index_ = index; }

    private:
        QPointer<::Window> ownerWindow;
        int index_ = -1;
    };

    updateWindow();

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();

    Label& StaticText1() const { return Control<Label>("StaticText1"); }
    ProgressBar& ProgressBar1() const { return Control<ProgressBar>("ProgressBar1"); }
    class hp& hp() const;
    PushButton& PushButton1() const { return Control<PushButton>("PushButton1"); }

    void hp_PageReceived(class hp& sender, const QString& url, int httpStatus,
                         const HTTPHeaders& headers, const QString& content);
    void hp_Error(class hp& sender, int code);
    void PushButton1_Action(PushButton& button);
    void Event_Open() override;

    [[nodiscard]] QString startTag(const QString& name) const;
    [[nodiscard]] QString endTag(const QString& name) const;
    void askUpgrade(const QString& newVersion, const QString& versionDescription,
                    const QString& downloadURL, bool isFree);
    [[nodiscard]] QString returnValue(const QString& content, const QString& name) const;
};

// The update window: the open one, or a new one made from its design, which starts the check.
class updateWindow& updateWindow();

namespace UpdateCheck {
// The tags that enclose an element's value in the version file.
[[nodiscard]] QString StartTag(const QString& name);
[[nodiscard]] QString EndTag(const QString& name);
// The value of the element in the text: what stands between its first start tag and the first
// end tag after it, both found without regard to letter case. The version file is not parsed as
// XML, so anything around the elements is ignored. A missing tag gives an empty value.
[[nodiscard]] QString ElementValue(const QString& content, const QString& name);
// True when the version text names the running version (major, minor, third number). Each of
// the first three fields counts as the number it begins with, so "01" is 1 and a field that is
// missing or begins with no number is 0; later fields are ignored.
[[nodiscard]] bool IsCurrentVersion(const QString& version, std::span<const int, 3> running);

// Where the version file is requested: the maker's address fixed at build time, unless a test
// pointed the check at a server of its own. An empty address restores the maker's.
[[nodiscard]] QString VersionFileAddress();
void SetVersionFileAddress(const QString& address);

// How much of a text read from the version file the offer shows. A version file holds a few
// hundred bytes; laying out a megabyte of text in a dialog would hold the program for many
// seconds.
constexpr qsizetype kShownCharacters = 2000;
// The text as the offer shows it: whole when it is short enough, otherwise its first
// kShownCharacters characters followed by "…".
[[nodiscard]] QString Abridged(const QString& text);
}  // namespace UpdateCheck
