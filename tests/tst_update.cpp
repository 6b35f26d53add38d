// The update check: the version window, the request for the version file, the comparison, the
// current-version notice, the update offer and the communication error, against a real HTTP
// server on 127.0.0.1.

#include "support/designcheck.h"
#include "support/httpserver.h"
#include "support/realdialog.h"
#include "support/testapp.h"

#include "app/app.h"
#include "update/selftest.h"
#include "update/updatewindow.h"

#include "buildinfo.h"
#include "platform/dialogs.h"
#include "platform/messagedialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Used both to build the address given to the program and to check the request line the server
// received.
const QString kVersionFilePath = QStringLiteral("/Updates/fabulor.xml");
// The running version as the build fixed it, and one that a version file names as newer.
const QString kRunning = QString::fromUtf8(buildinfo::kShortVersion);
// Derived from the build, so it stays newer when the version is raised: a running 1.2.0 gives
// 1.3.0 here.
const QString kNewer =
    QStringLiteral("%1.%2.0").arg(buildinfo::kMajorVersion).arg(buildinfo::kMinorVersion + 1);
const QString kNotice =
    QStringLiteral("You are using the current version. No update is available.");
const QString kFreeEnd = QStringLiteral(
    "This is a free upgrade. Would you like to automatically download this update (using your "
    "web browser)?");
const QString kPaidEnd = QStringLiteral(
    "This is a paid upgrade. Would you like to automatically download the trial version (using "
    "your web browser)?");

// The description and the free flag are bytes rather than text, so a test can send an encoding
// that is not UTF-8. The defaults describe a free upgrade, which the tests that pass only a
// version rely on.
QByteArray versionFile(const QString& version, const QByteArray& description = "Faster.",
                       const QByteArray& free = "Yes") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Fabulor>\n<CurrentVersion>" +
           version.toUtf8() + "</CurrentVersion>\n<Description>" + description +
           "</Description>\n<Free>" + free + "</Free>\n</Fabulor>\n";
}

// The offer's message for a version, free or paid.
QString offerText(const QString& offered, bool isFree) {
    // The running version is part of the sentence, so the expected text follows the build. Only
    // the ending depends on whether the upgrade is free.
    return "Version " + offered + " is now available. (You are using version " + kRunning + ".) " +
           (isFree ? kFreeEnd : kPaidEnd);
}

void closeUpdateWindows() {
    // A copy: each window leaves the list as it closes.
    const std::vector<Window*> open = Window::OpenWindows();
    for (Window* window : open) {
        // The word class is needed because a function of the same name, which returns the window,
        // hides the type.
        if (qobject_cast<class updateWindow*>(window)) {
            window->Close();
        }
    }
}

// Runs a step inside the modal run under way as soon as its condition holds. When the
// condition does not come true in time, the test fails and the update window closes, which
// ends the run instead of leaving the test hanging.
class WhenReady {
public:
    // The timer calls a lambda that holds this object's address, so the object must stay where it
    // was made. Destroying it destroys the timer, after which neither the step nor the failure can
    // occur.
    WhenReady(std::function<bool()> ready, std::function<void()> step, const char* what) {
        QObject::connect(&timer_, &QTimer::timeout, [this, ready, step, what] {
            if (ready()) {
                // Stopped before the step runs: a step that enters an event loop, or closes a
                // window, could otherwise be started a second time by the next tick.
                timer_.stop();
                step();
            } else if (deadline_.hasExpired()) {
                timer_.stop();
                // Only records the failure and does not leave the function, so the windows are
                // still closed on the next line and the modal run can return.
                QTest::qFail(what, __FILE__, __LINE__);
                closeUpdateWindows();
            }
        });
        // The condition is polled every 5 ms by the event loop, and the loop of a modal run serves
        // this timer too. That is how a step gets to run while the test itself is still inside the
        // press.
        timer_.start(5);
    }

private:
    QTimer timer_;
    // The ten seconds count from construction, so a guard should be made just before the action it
    // watches.
    QDeadlineTimer deadline_{10000};
};

// Points the check at the test's server for as long as it lives.
class PointedAt {
public:
    // Must be made before the check starts, and the server it names must outlive the check. The
    // destructor clears the address, so a later test does not ask a server that is gone.
    explicit PointedAt(const QString& address) { UpdateCheck::SetVersionFileAddress(address); }
    ~PointedAt() { UpdateCheck::SetVersionFileAddress({}); }
    // A copy would clear the address when it went, while the first object still counted on it.
    PointedAt(const PointedAt&) = delete;
    PointedAt& operator=(const PointedAt&) = delete;
};

// Presses "Check for Updates" in the version window as a person would. The update window runs
// modally inside the press, so this returns once the check has ended with the window closed.
void pressCheckForUpdates() {
    // The condition is never true, so this guard only keeps time: if the check is still running
    // after ten seconds, it fails the test and closes the window.
    WhenReady guard([] { return false; }, [] {}, "the update window did not close");
    selfTest().PushButton1().click();
}

// Records what a label showed each time it was painted, with the number of message boxes
// shown by then.
class PaintRecorder : public QObject {
public:
    // Each entry pairs the label's text with the count of message boxes at that moment, which puts
    // the painting and the boxes in order.
    QList<std::pair<QString, int>> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // The cast is not checked, so this filter may be installed on labels only.
            paints.append(
                {static_cast<QLabel*>(watched)->text(), int(MessageBoxes::Shown().size())});
        }
        // False lets the event go on to the label, which still paints itself as usual.
        return false;
    }
};

bool hasUpdateWindow() {
    return Window::Find<class updateWindow>() != nullptr;
}

// A figure of this process's memory from /proc/self/status ("VmRSS", "VmHWM"), in MiB.
double memoryMiB(const QByteArray& field) {
    // A line of this file reads like "VmRSS:  51200 kB". What follows the colon is trimmed and cut
    // at the first space, and 51200 / 1024 gives 50 MiB. The result is -1 when the file cannot be
    // opened or has no such field.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
        }
    }
    return -1;
}

// Starts the peak resident memory (VmHWM) afresh from what the process holds now.
bool resetPeakMemory() {
    // Writing 5 to this file makes the Linux kernel set the peak back to the present resident
    // size. A caller that measures growth has to do this first, or an earlier peak would be
    // reported.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

constexpr qint64 kTwentyMegabytes = 20 * 1024 * 1024;

// A version file whose Description runs on for 20 MB: its end tag lies far past what is read.
const QByteArray kLongDescriptionHead =
    "<CurrentVersion>" + kNewer.toUtf8() + "</CurrentVersion><Free>Yes</Free><Description>";

// Whole pieces are added until the text is long enough, then the surplus is cut: "Faster. " to a
// length of 10 gives "Faster. Fa". The piece must not be empty, or the loop would not end.
QString repeated(const QString& piece, qsizetype length) {
    QString text;
    while (text.size() < length) {
        text += piece;
    }
    text.truncate(length);
    return text;
}

}  // namespace

// The check runs modally inside the button press, so each test prepares everything first: the
// server's answer, the address, the answer to the offer and any hook that looks at the open
// window. What was shown is examined after the press has returned.
class UpdateTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void versionWindow();
    void returnStartsCheckAndVersionWindowGoes();
    void currentVersionNotice();
    void versionCompared_data();
    void versionCompared();
    void versionComparedAfterReply_data();
    void versionComparedAfterReply();
    void elementValue_data();
    void elementValue();
    void versionFileRead_data();
    void versionFileRead();
    void emptyReplyClosesSilently();
    void largeReplyReadUpToTheLimit_data();
    void largeReplyReadUpToTheLimit();
    void largeReplyOfferAnswersAtOnce_data();
    void largeReplyOfferAnswersAtOnce();
    void abridged_data();
    void abridged();
    void communicationError_data();
    void communicationError();
    void endingWhileWaiting_data();
    void endingWhileWaiting();
    void offerMessage_data();
    void offerMessage();
    void offerAnswers_data();
    void offerAnswers();
};

// Qt Test calls this after each test and each row, also after a failed one. Scripted dialogs are
// switched back on here because one test turns them off, and a real dialog would leave the tests
// after it waiting for a person.
void UpdateTest::cleanup() {
    MessageDialogs::ClearShown();
    Modal::SetScripted(true);
}

void UpdateTest::versionWindow() {
    // No answer is prepared, because the server is here only to show at the end that no request
    // reached it.
    HttpServer server;
    PointedAt pointed(server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();
    class selfTest& window = selfTest();

    QCOMPARE(FrameOf(window), (FrameDesign{.title = "Self Test", .content = {211, 102}}));
    QVERIFY(!window.isModal());

    QCOMPARE(window.StaticText1().Text(), QStringLiteral("Version:"));
    QCOMPARE(window.StaticText1().geometry(), QRect(38, 19, 62, 20));
    QVERIFY(window.StaticText1().font().bold());
    QCOMPARE(window.StaticText2().Text(), QString::fromUtf8(buildinfo::kLongVersion));
    // The same text is compared with the build's constant and with what the application reports,
    // so the two cannot drift apart unnoticed.
    QCOMPARE(window.StaticText2().Text(), App().LongVersion());
    QCOMPARE(window.StaticText2().geometry(), QRect(99, 19, 76, 20));
    QVERIFY(window.StaticText2().alignment() & Qt::AlignRight);
    QVERIFY(!window.StaticText2().font().bold());
    QCOMPARE(window.PushButton1().Caption(), QStringLiteral("Check for Updates"));
    QCOMPARE(window.PushButton1().geometry(), QRect(28, 61, 157, 21));
    // Being the default is what makes the Return key press this button, which the next test relies
    // on.
    QVERIFY(window.PushButton1().IsDefault());
    QVERIFY(!window.PushButton1().IsCancel());

    // Asking for the window again, as "Check Now" does, brings the same one forward.
    selfTest().Show();
    int versionWindows = 0;
    // The cast gives null for windows of other classes, so only version windows are counted. A
    // second Show() that made another window would give 2.
    for (Window* open : Window::OpenWindows()) {
        versionWindows += qobject_cast<class selfTest*>(open) ? 1 : 0;
    }
    QCOMPARE(versionWindows, 1);
    QCOMPARE(&selfTest(), &window);

    // The close box ends it without a check.
    window.close();
    QVERIFY(Window::Find<class selfTest>() == nullptr);
    QVERIFY(!hasUpdateWindow());
    QVERIFY(server.Requests().isEmpty());
}

void UpdateTest::returnStartsCheckAndVersionWindowGoes() {
    HttpServer server;
    server.Answer(200, versionFile(kRunning));
    PointedAt pointed(server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();

    // The key press, like a click, returns only when the modal check has ended, so it needs the
    // same guard against hanging.
    WhenReady guard([] { return false; }, [] {}, "the update window did not close");
    QTest::keyClick(&selfTest(), Qt::Key_Return);

    QCOMPARE(server.Requests(), QStringList{"GET " + kVersionFilePath});
    // One request with an empty body: the check sends nothing about the user or the program in the
    // body.
    QCOMPARE(server.RequestBodies(), QList<QByteArray>{QByteArray()});
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList{kNotice});
    // Find is used instead of selfTest() because selfTest() makes a window when none is open, and
    // the check would then defeat itself.
    QVERIFY(Window::Find<class selfTest>() == nullptr);
    QVERIFY(!hasUpdateWindow());

    // The next "Check Now" makes a fresh version window.
    selfTest().Show();
    QVERIFY(Window::Find<class selfTest>() != nullptr);
    QVERIFY(selfTest().isVisible());
    QCOMPARE(selfTest().StaticText2().Text(), App().LongVersion());
}

void UpdateTest::currentVersionNotice() {
    HttpServer server;
    server.Answer(200, versionFile(kRunning));
    PointedAt pointed(server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();

    // The status line shows the news on the screen before the notice waits for the user.
    PaintRecorder recorder;
    // A guarded pointer, because the label belongs to a window that closes before the test looks
    // at it again.
    QPointer<Label> status;
    // The arrival of the request falls within the modal run, when the update window is open. The
    // hook is for one request only, so the filter is installed once.
    connect(
        &server, &HttpServer::requestReceived, this,
        [&] {
            status = &updateWindow().StaticText1();
            status->installEventFilter(&recorder);
        },
        Qt::SingleShotConnection);
    pressCheckForUpdates();

    QVERIFY(status);
    // The 0 is the point of the check: the text was painted while no box had been shown. Had the
    // label been painted only after the notice, the pair would hold 1.
    QVERIFY(recorder.paints.contains(std::pair{QStringLiteral("This version is current."), 0}));
    QCOMPARE(MessageBoxes::ShownTexts(), QStringList{kNotice});
    QVERIFY(MessageDialogs::Shown().isEmpty());
    QCOMPARE(Beeps::Count(), 0);
    QVERIFY(!hasUpdateWindow());
    QVERIFY(Window::Find<class selfTest>() == nullptr);
}

// Three fields are compared, each by the number it begins with, and a missing or unreadable field
// counts as 0. The question is whether the versions are equal, not which one is higher.
void UpdateTest::versionCompared_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("current");
    // Against the running version 1.2.0.
    QTest::newRow("1.2.0 is current") << "1.2.0" << true;
    QTest::newRow("1.2 is current: the missing field is 0") << "1.2" << true;
    QTest::newRow("1.2.0.7 is current: the fourth field is ignored") << "1.2.0.7" << true;
    QTest::newRow("01.02.00 is current") << "01.02.00" << true;
    QTest::newRow("1.2.x is current: no number is 0") << "1.2.x" << true;
    QTest::newRow("1.2.0beta is current: a field counts as the number it begins with")
        << "1.2.0beta" << true;
    QTest::newRow("1.2.1 is offered") << "1.2.1" << false;
    QTest::newRow("1.10.0 is offered") << "1.10.0" << false;
    // This reads as 1, 20, 0, and 20 differs from 2.
    QTest::newRow("1.20 is offered: no field is split") << "1.20" << false;
    // Any difference leads to an offer, so whoever publishes the version file can also name a
    // lower version.
    QTest::newRow("the older 1.1.9 is offered") << "1.1.9" << false;
    QTest::newRow("2.0.0 is offered") << "2.0.0" << false;
    // No field is there, so it counts as 0, 0, 0, which differs from 1, 2, 0.
    QTest::newRow("an empty version is offered") << "" << false;
}

void UpdateTest::versionCompared() {
    QFETCH(QString, version);
    QFETCH(bool, current);
    // The running version is given as a fixed value, so the rows keep their meaning when the
    // build's version changes.
    const std::array running{1, 2, 0};
    QCOMPARE(UpdateCheck::IsCurrentVersion(version, running), current);
}

// Two rows are enough here: the rules for comparing are tested above, and these show that the real
// running version reaches the comparison after a reply.
void UpdateTest::versionComparedAfterReply_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("current");
    QTest::newRow("the running version is current") << kRunning << true;
    QTest::newRow("a newer version is offered") << kNewer << false;
}

void UpdateTest::versionComparedAfterReply() {
    QFETCH(QString, version);
    QFETCH(bool, current);
    HttpServer server;
    server.Answer(200, versionFile(version));
    PointedAt pointed(server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();
    // Prepared for both rows, though only the newer version leads to an offer that uses it.
    MessageDialogs::SetNextAnswer(MessageDialogs::Pressed::Cancel);

    pressCheckForUpdates();

    if (current) {
        QCOMPARE(MessageBoxes::ShownTexts(), QStringList{kNotice});
        QVERIFY(MessageDialogs::Shown().isEmpty());
    } else {
        QVERIFY(MessageBoxes::Shown().isEmpty());
        QCOMPARE(MessageDialogs::Shown().size(), 1);
        // The version file was made with its default free flag of "Yes", hence the free wording.
        QCOMPARE(MessageDialogs::Shown().first().message, offerText(version, true));
    }
    QVERIFY(!hasUpdateWindow());
}

// The value is whatever stands between the first start tag and the first end tag after it. The
// content is searched as text, not parsed as XML, so it need not be well formed.
void UpdateTest::elementValue_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("element names in capitals") << "<CURRENTVERSION>1.3.0</CURRENTVERSION>"
                                               << "CurrentVersion"
                                               << "1.3.0";
    QTest::newRow("tags in mixed case") << "<currentversion>1.2.0</CurrentVERSION>"
                                        << "CurrentVersion"
                                        << "1.2.0";
    QTest::newRow("the first of two elements counts") << "<Free>No</Free><Free>Yes</Free>"
                                                      << "Free"
                                                      << "No";
    QTest::newRow("the first end tag after the start tag ends the value")
        << "<Description>One</Description>Two</Description>"
        << "Description"
        << "One";
    QTest::newRow("values keep their spaces and line breaks")
        << "<Description>\n  Line one.\r\n  Line two.\n</Description>"
        << "Description"
        << "\n  Line one.\r\n  Line two.\n";
    QTest::newRow("elements in any order among other markup")
        << "<?xml version=\"1.0\"?>\n<root>\n<Free>YES</Free>\n<Other>x</Other>\n"
           "<Description>D</Description>\n<CurrentVersion>2.0.0</CurrentVersion>\n</root>\n"
        << "CurrentVersion"
        << "2.0.0";
    // Neither tags nor entities inside a value are interpreted: "&amp;" stays five characters.
    QTest::newRow("markup inside a value is kept as characters")
        << "<Description><b>Bold</b> &amp; <a href=\"x\">more</a></Description>"
        << "Description"
        << "<b>Bold</b> &amp; <a href=\"x\">more</a>";
    QTest::newRow("two adjacent tags give an empty value") << "<Free></Free>"
                                                           << "Free"
                                                           << "";
    // A missing element and an empty one give the same result, so a caller cannot tell the two
    // apart.
    QTest::newRow("a missing element gives an empty value") << "<Description>D</Description>"
                                                            << "Free"
                                                            << "";
    // A reply cut off at the size limit relies on this: a description whose end tag was not read
    // comes out empty instead of running to the end of the text.
    QTest::newRow("a start tag without its end tag gives an empty value")
        << "<CurrentVersion>1.2.0\n<Description>Open</Description>"
        << "CurrentVersion"
        << "";
    // The end tag is looked for only behind the start tag, so the one in front does not count and
    // none is found.
    QTest::newRow("an end tag before the start tag gives an empty value")
        << "</CurrentVersion>1.2.0<CurrentVersion><Free>Yes</Free>"
        << "CurrentVersion"
        << "";
    // The closing bracket belongs to the tag that is searched for; a search for "<Free" alone
    // would stop at "<FreeText>" and return x.
    QTest::newRow("a name that is the start of another is not that other")
        << "<FreeText>x</FreeText><Free>Yes</Free>"
        << "Free"
        << "Yes";
}

void UpdateTest::elementValue() {
    QFETCH(QString, content);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QCOMPARE(UpdateCheck::ElementValue(content, name), value);
}

// When current is true the notice is expected, and the three columns after it are fillers that the
// test does not read.
void UpdateTest::versionFileRead_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("isFree");
    QTest::addColumn<QString>("explanation");

    QTest::newRow("element names in capitals")
        << 200
        << QByteArray("<CURRENTVERSION>" + kNewer.toUtf8() +
                      "</CURRENTVERSION><DESCRIPTION>New things.</DESCRIPTION><FREE>Yes</FREE>")
        << false << kNewer << true << "New things.";
    QTest::newRow("yes in lower case is free")
        << 200 << versionFile(kNewer, "Faster.", "yes") << false << kNewer << true << "Faster.";
    // Letter case is ignored but spaces are not trimmed, so "Yes " is not yes and the upgrade
    // counts as paid.
    QTest::newRow("Yes with a space after it is paid")
        << 200 << versionFile(kNewer, "Faster.", "Yes ") << false << kNewer << false << "Faster.";
    QTest::newRow("a UTF-8 description")
        << 200 << versionFile(kNewer, "Sch\xC3\xB6n \xE2\x80\x93 schneller \xE2\x82\xAC", "Yes")
        << false << kNewer << true << QStringLiteral("Schön – schneller €");
    // The byte \xE9 followed by a space is not valid UTF-8, so the reply is read as Windows-1252.
    // There \x93 and \x94 are curly quotation marks and \x80 is the euro sign.
    QTest::newRow("a Windows-1252 description reads as words")
        << 200 << versionFile(kNewer, "Caf\xE9 \x93neu\x94 \x80 5", "Yes") << false << kNewer
        << true << QStringLiteral("Café “neu” € 5");
    // The status code does not decide anything: a body that names the running version gives the
    // notice even when it comes with 404.
    QTest::newRow("a 404 page is read as the version file")
        << 404 << versionFile(kRunning) << true << QString() << false << QString();
    // The version is empty and so differs from the running one, which leads to an offer. The free
    // flag is empty as well, which selects the paid wording.
    QTest::newRow("an error page without the elements offers an empty version")
        << 500 << QByteArray("<html><body>Internal error</body></html>") << false << QString()
        << false << QString();
}

void UpdateTest::versionFileRead() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, current);
    QFETCH(QString, offered);
    QFETCH(bool, isFree);
    QFETCH(QString, explanation);
    HttpServer server;
    server.Answer(status, body);
    PointedAt pointed(server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();
    // Cancel ends the check, so the press returns without anything being opened.
    MessageDialogs::SetNextAnswer(MessageDialogs::Pressed::Cancel);

    pressCheckForUpdates();

    QCOMPARE(Beeps::Count(), 0);
    QVERIFY(!hasUpdateWindow());
    if (current) {
        QCOMPARE(MessageBoxes::ShownTexts(), QStringList{kNotice});
        QVERIFY(MessageDialogs::Shown().isEmpty());
        return;
    }
    QVERIFY(MessageBoxes::Shown().isEmpty());
    QCOMPARE(MessageDialogs::Shown().size(), 1);
    const ShownMessageDialog& offer = MessageDialogs::Shown().first();
    QCOMPARE(offer.message, offerText(offered, isFree));
    QCOMPARE(offer.explanation, explanation);
}

// An empty body is a case of its own: no error, no notice and no offer, whereas a page with any
// text but no elements still leads to an offer.
void UpdateTest::emptyReplyClosesSilently() {
    HttpServer server;
    server.Answer(200, QByteArray());
    PointedAt pointed(server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();

    pressCheckForUpdates();

    // Shows that the check did take place, so the silence tested below is the response to the
    // empty reply.
    QCOMPARE(server.Requests().size(), 1);
    QVERIFY(MessageBoxes::Shown().isEmpty());
    QVERIFY(MessageDialogs::Shown().isEmpty());
    QCOMPARE(Beeps::Count(), 0);
    QVERIFY(!hasUpdateWindow());
    QVERIFY(Window::Find<class selfTest>() == nullptr);
}

void UpdateTest::largeReplyReadUpToTheLimit_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("filler");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("isFree");
    QTest::addColumn<QString>("explanation");
    const qint64 limit = HTTPSocket::kBodyLimit;
    // The shown text is cut to the limit and the ellipsis is added to it, so the result is one
    // character longer than the limit.
    const QString shownDescription = repeated("Faster. ", UpdateCheck::kShownCharacters) + u'…';

    // The end tag of the description is never read, so its value is empty.
    QTest::newRow("20 MB of description: the first megabyte is read")
        << kLongDescriptionHead << QByteArray("Faster. ") << kTwentyMegabytes
        << QByteArray("</Description>") << kNewer << true << QString();
    // The 1000 bytes left free hold the start of the file and the end tag. The description is
    // therefore read completely and only then shortened for display.
    QTest::newRow("a description of nearly a megabyte shows its beginning")
        << kLongDescriptionHead << QByteArray("Faster. ") << limit - 1000
        << QByteArray("</Description>") << kNewer << true << shownDescription;
    // The version stands last here, so the long element is the version itself. It is shortened in
    // the message just as a description is in the explanation.
    QTest::newRow("a version of half a megabyte shows its beginning")
        << QByteArray("<Free>No</Free><Description>D</Description><CurrentVersion>")
        << QByteArray("9") << limit / 2 << QByteArray("</CurrentVersion>")
        << repeated("9", UpdateCheck::kShownCharacters) + u'…' << false << "D";
    // The limit falls inside a two-byte character; the bytes before it are still UTF-8.
    QByteArray head = "<CurrentVersion>" + kNewer.toUtf8() +
                      "</CurrentVersion><Description>Sch\xC3\xB6n</Description>";
    // The filler is made of two-byte characters, so the limit splits one only when an odd number
    // of bytes is left after the head. With a limit of 1000 and a head of 100, 900 are left; one
    // added space makes it 899, and the last character is cut in half.
    if ((limit - head.size()) % 2 == 0) {
        head += ' ';
    }
    // If the half character made the whole reply count as not UTF-8, the two bytes of the ö would
    // show as two characters. There is no free element, so the upgrade is paid.
    QTest::newRow("a UTF-8 reply cut inside a character reads as UTF-8")
        << head << QByteArray("\xC3\xA9") << kTwentyMegabytes << QByteArray() << kNewer << false
        << QStringLiteral("Schön");
}

void UpdateTest::largeReplyReadUpToTheLimit() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, filler);
    QFETCH(qint64, length);
    QFETCH(QByteArray, tail);
    QFETCH(QString, offered);
    QFETCH(bool, isFree);
    QFETCH(QString, explanation);
    HttpServer server;
    server.AnswerLarge(200, head, filler, length, tail);
    PointedAt pointed(server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();
    MessageDialogs::SetNextAnswer(MessageDialogs::Pressed::Cancel);

    // The order matters: the present size is read, then the peak is reset, then the check runs.
    // The peak minus this figure is then the growth caused by the check, not by the program's
    // start.
    const double before = memoryMiB("VmRSS");
    QVERIFY2(resetPeakMemory(), "the peak memory figure of the process cannot be reset");
    QElapsedTimer timer;
    timer.start();
    pressCheckForUpdates();
    // Time and memory are read before any comparison, so the checks below add nothing to either.
    const qint64 elapsedMs = timer.elapsed();
    const double grewMiB = memoryMiB("VmHWM") - before;

    QCOMPARE(MessageDialogs::Shown().size(), 1);
    const ShownMessageDialog& offer = MessageDialogs::Shown().first();
    QCOMPARE(offer.message, offerText(offered, isFree));
    QCOMPARE(offer.explanation, explanation);
    QVERIFY(!hasUpdateWindow());
    // About a tenth of a second; the bounds leave room for a busy machine.
    QVERIFY2(elapsedMs < 5000, qPrintable(QStringLiteral("the check took %1 ms").arg(elapsedMs)));
    // Keeping a whole 20 MB reply and its text at two bytes a character would take about 60 MiB,
    // well over this bound.
    QVERIFY2(grewMiB < 40, qPrintable(QStringLiteral("memory grew by %1 MiB").arg(grewMiB)));
    // The transfer ends with the limit rather than running on behind the window.
    QTRY_COMPARE(server.OpenConnections(), 0);
    // The rows below the limit are sent completely, so only the longer ones can show that the
    // transfer was broken off.
    if (length > HTTPSocket::kBodyLimit) {
        QVERIFY2(server.LargeBodyBytesSent() < length,
                 qPrintable(QStringLiteral("all %1 bytes were sent").arg(length)));
    }
}

// The first row gives an empty explanation, as its end tag is not read. The second gives nearly
// the longest value that can arrive, which is the harder case for the dialog's layout.
void UpdateTest::largeReplyOfferAnswersAtOnce_data() {
    QTest::addColumn<qint64>("length");
    QTest::newRow("20 MB of description") << kTwentyMegabytes;
    QTest::newRow("a description of nearly a megabyte") << HTTPSocket::kBodyLimit - 1000;
}

void UpdateTest::largeReplyOfferAnswersAtOnce() {
    // The offer as a person meets it: the real dialog comes up at once and its Cancel works.
    QFETCH(qint64, length);
    HttpServer server;
    server.AnswerLarge(200, kLongDescriptionHead, "Faster. ", length, "</Description>");
    PointedAt pointed(server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();
    // Offers now come up as real dialogs instead of being recorded and answered from a script, so
    // something has to press a button; the object below does.
    Modal::SetScripted(false);

    QElapsedTimer timer;
    qint64 shownAfterMs = -1;
    qsizetype longestText = -1;
    // Must exist before the press, because the dialog opens and has to be answered while the press
    // is still under way.
    AnswerDialog person(
        QMessageBox::staticMetaObject,
        [&](QDialog& dialog) {
            shownAfterMs = timer.elapsed();
            // All labels are measured, so the long text is found whichever label of the dialog
            // carries it.
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                longestText = std::max(longestText, label->text().size());
            }
            for (QAbstractButton* button : static_cast<QMessageBox&>(dialog).buttons()) {
                if (button->text() == QLatin1String("Cancel")) {
                    button->click();
                }
            }
        },
        "the update offer");
    timer.start();
    pressCheckForUpdates();
    // Switched back before the first check, because a failing check leaves the function at once.
    Modal::SetScripted(true);

    // Checked first, because without a dialog both figures would still be -1 and would pass the
    // bounds that follow.
    QVERIFY(person.Answered());
    QVERIFY2(shownAfterMs < 5000,
             qPrintable(QStringLiteral("the offer took %1 ms to show").arg(shownAfterMs)));
    // The one extra character is the ellipsis.
    QVERIFY(longestText <= UpdateCheck::kShownCharacters + 1);
    // A person answered it: the program keeps no record of what it showed.
    QVERIFY(MessageDialogs::Shown().isEmpty());
    QVERIFY(!hasUpdateWindow());
}

void UpdateTest::abridged_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const qsizetype limit = UpdateCheck::kShownCharacters;
    QTest::newRow("a text of the limit is shown whole")
        << repeated("a", limit) << repeated("a", limit);
    // The shortest text that has to be cut. It comes out as long as it went in, since the ellipsis
    // takes the place of the character removed.
    QTest::newRow("one more character is cut off with an ellipsis")
        << repeated("a", limit + 1) << repeated("a", limit) + u'…';
    // U+1F600 is two code units; half of it would show as a broken character.
    QTest::newRow("a character of two code units at the limit goes whole")
        << repeated("a", limit - 1) + QString::fromUcs4(U"\U0001F600b")
        << repeated("a", limit - 1) + u'…';
}

// Lengths are counted in UTF-16 code units. The last row has limit - 1 letters, a character of two
// units and a b, so a cut exactly at the limit would keep half of that character; the text is cut
// one unit earlier instead.
void UpdateTest::abridged() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(UpdateCheck::Abridged(text), shown);
}

// The first column is a keyword that the test turns into a behaviour of the server. Code 1 stands
// for no connection at all, code 2 for a connection lost before the reply was complete.
void UpdateTest::communicationError_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("code");
    QTest::newRow("connection refused") << "refused" << 1;
    QTest::newRow("connection closed before an answer") << "dropped" << 2;
    // The header announces more than comes: the page is incomplete, not a version file.
    QTest::newRow("connection closed in the middle of the body") << "closed early" << 2;
    QTest::newRow("connection reset in the middle of the body") << "reset" << 2;
}

void UpdateTest::communicationError() {
    QFETCH(QString, how);
    QFETCH(int, code);
    HttpServer server;
    const QByteArray body = versionFile(kNewer);
    if (how == "dropped") {
        server.DropConnections();
    } else {
        // The whole version file is sent, but 100 bytes more are announced. A check that did not
        // compare the two would find a newer version and make an offer. The refused row also comes
        // through here, without effect, as its address leads elsewhere.
        server.AnswerCutShort(
            200, body, body.size() + 100,
            how == "reset" ? HttpServer::CutEnd::Reset : HttpServer::CutEnd::Close);
    }
    PointedAt pointed(how == "refused" ? RefusingUrl(kVersionFilePath)
                                       : server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();

    pressCheckForUpdates();

    // Of all the outcomes tested here, only the communication error beeps.
    QCOMPARE(Beeps::Count(), 1);
    QCOMPARE(MessageBoxes::ShownTexts(),
             QStringList{QStringLiteral("There was a communication error with the website. "
                                        "Please try again later. (Code: %1)")
                             .arg(code)});
    QVERIFY(MessageDialogs::Shown().isEmpty());
    QVERIFY(!hasUpdateWindow());
    QVERIFY(Window::Find<class selfTest>() == nullptr);
}

void UpdateTest::endingWhileWaiting_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "Cancel";
    QTest::newRow("Return key") << "Return";
    QTest::newRow("Escape key") << "Escape";
    QTest::newRow("close box") << "close box";
}

void UpdateTest::endingWhileWaiting() {
    QFETCH(QString, how);
    HttpServer server;
    // The request stays unanswered until SendHeld(), so the window is certain to be waiting when
    // it is examined.
    server.HoldRequests();
    PointedAt pointed(server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();

    // What the update window shows while the server keeps it waiting, then the user ends it.
    struct Seen {
        FrameDesign frame;
        // These defaults are the opposite of what is expected later, so the test fails if the hook
        // below does not run.
        bool modal = false;
        bool versionWindowOpen = true;
        QString status;
        int progressMaximum = -1;
        bool progressVisible = false;
        bool requestUnderWay = false;
        QString button;
        bool buttonDefault = false;
        bool buttonCancel = false;
        QList<QRect> boxes;
    } seen;
    // Becomes null when the socket is deleted, which is how the test learns that the request went
    // with the window.
    QPointer<HTTPSocket> socket;
    connect(
        &server, &HttpServer::requestReceived, this,
        [&] {
            class updateWindow& window = updateWindow();
            seen.frame = FrameOf(window);
            seen.modal = QApplication::activeModalWidget() == &window;
            seen.versionWindowOpen = Window::Find<class selfTest>() != nullptr;
            seen.status = window.StaticText1().Text();
            seen.progressMaximum = window.ProgressBar1().Maximum();
            seen.progressVisible = window.ProgressBar1().isVisible();
            // The socket is found by its object name among the window's children, so the window
            // owns it.
            socket = window.findChild<HTTPSocket*>(QStringLiteral("hp"));
            seen.requestUnderWay = socket && socket->Busy();
            seen.button = window.PushButton1().Caption();
            seen.buttonDefault = window.PushButton1().IsDefault();
            seen.buttonCancel = window.PushButton1().IsCancel();
            seen.boxes = {window.StaticText1().geometry(), window.ProgressBar1().geometry(),
                          window.PushButton1().geometry()};
            // The window is ended last, after everything has been copied into seen, because its
            // controls may not be there afterwards.
            if (how == "Cancel") {
                window.PushButton1().click();
            } else if (how == "Return") {
                QTest::keyClick(&window, Qt::Key_Return);
            } else if (how == "Escape") {
                QTest::keyClick(&window, Qt::Key_Escape);
            } else {
                window.close();
            }
        },
        Qt::SingleShotConnection);

    pressCheckForUpdates();

    QCOMPARE(seen.frame, (FrameDesign{.title = "Update",
                                      .content = {300, 120},
                                      .closeBox = true,
                                      .minimizeBox = true,
                                      .maximizeBox = false}));
    QVERIFY(seen.modal);
    QVERIFY(!seen.versionWindowOpen);
    QCOMPARE(seen.status, QStringLiteral("Checking for updates..."));
    // A Qt progress bar whose maximum is 0 shows activity without a share done, which suits a wait
    // of unknown length.
    QCOMPARE(seen.progressMaximum, 0);
    QVERIFY(seen.progressVisible);
    QVERIFY(seen.requestUnderWay);
    QCOMPARE(seen.button, QStringLiteral("Cancel"));
    // One button is both default and cancel, which is why Return and Escape end the wait in the
    // same way as a click.
    QVERIFY(seen.buttonDefault);
    QVERIFY(seen.buttonCancel);
    QCOMPARE(seen.boxes, (QList<QRect>{{20, 19, 266, 20}, {20, 46, 260, 12}, {208, 80, 72, 20}}));

    // Closed at once, with nothing shown, and the request went with the window.
    QVERIFY(!hasUpdateWindow());
    QVERIFY(MessageBoxes::Shown().isEmpty());
    QVERIFY(MessageDialogs::Shown().isEmpty());
    QCOMPARE(server.Requests().size(), 1);

    // The server answers late: the client has gone, and the answer finds nobody to take it.
    server.SendHeld(200, versionFile(kNewer));
    QTRY_COMPARE(server.OpenConnections(), 0);
    // Waited for rather than checked at once, since an object can be deleted later by the event
    // loop. Both waits keep that loop running, so a late reply would have had its chance to be
    // handled before the last checks.
    QTRY_VERIFY(socket.isNull());
    QVERIFY(MessageBoxes::Shown().isEmpty());
    QVERIFY(MessageDialogs::Shown().isEmpty());
    QCOMPARE(Beeps::Count(), 0);
}

void UpdateTest::offerMessage_data() {
    QTest::addColumn<QByteArray>("free");
    QTest::addColumn<QString>("message");
    QTest::newRow("free upgrade") << QByteArray("Yes") << offerText(kNewer, true);
    QTest::newRow("paid upgrade") << QByteArray("No") << offerText(kNewer, false);
}

void UpdateTest::offerMessage() {
    QFETCH(QByteArray, free);
    QFETCH(QString, message);
    HttpServer server;
    // The bare ampersand is not valid XML and marks a shortcut in some Qt texts; it must reach the
    // explanation unchanged.
    server.Answer(200, versionFile(kNewer, "Reads faster & louder.", free));
    PointedAt pointed(server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();
    MessageDialogs::SetNextAnswer(MessageDialogs::Pressed::Cancel);

    pressCheckForUpdates();

    QCOMPARE(MessageDialogs::Shown().size(), 1);
    const ShownMessageDialog& offer = MessageDialogs::Shown().first();
    QCOMPARE(offer.title, QStringLiteral("New version available!"));
    QCOMPARE(offer.message, message);
    // The sentences run on in one paragraph, and the description is kept apart in the explanation.
    QVERIFY(!offer.message.contains('\n'));
    QCOMPARE(offer.explanation, QStringLiteral("Reads faster & louder."));
    QCOMPARE(offer.icon, 3);
    QCOMPARE(offer.actionButton.Caption, QStringLiteral("OK"));
    QVERIFY(offer.actionButton.Visible);
    QVERIFY(offer.actionButton.Default);
    QCOMPARE(offer.cancelButton.Caption, QStringLiteral("Cancel"));
    QVERIFY(offer.cancelButton.Visible);
    QVERIFY(offer.cancelButton.Cancel);
    QCOMPARE(offer.alternateActionButton.Caption, QStringLiteral("Go to Website"));
    QVERIFY(offer.alternateActionButton.Visible);
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

// The second column lists every address opened during the whole check, in order; Cancel opens
// none.
void UpdateTest::offerAnswers_data() {
    QTest::addColumn<MessageDialogs::Pressed>("answer");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("OK downloads and closes")
        << MessageDialogs::Pressed::Action << QStringList{buildinfo::kDownloadUrl};
    QTest::newRow("Go to Website opens the site and waits")
        << MessageDialogs::Pressed::AlternateAction << QStringList{buildinfo::kWebsite};
    QTest::newRow("Cancel closes") << MessageDialogs::Pressed::Cancel << QStringList();
}

void UpdateTest::offerAnswers() {
    QFETCH(MessageDialogs::Pressed, answer);
    QFETCH(QStringList, opened);
    HttpServer server;
    server.Answer(200, versionFile(kNewer));
    PointedAt pointed(server.Url(kVersionFilePath));
    RunningApp app;
    selfTest().Show();
    MessageDialogs::SetNextAnswer(answer);

    // After "Go to Website" the window waits for the user; this looks at it and presses Cancel.
    struct Waiting {
        // As above, the defaults contradict the expected values, so a step that did not run cannot
        // pass.
        bool open = false;
        QString status;
        bool progressVisible = true;
        bool requestUnderWay = true;
        QStringList openedBeforeCancel;
    } waiting;
    const bool staysOpen = answer == MessageDialogs::Pressed::AlternateAction;
    // Held by pointer because it is needed for one answer only and must still live during the
    // press further down.
    std::unique_ptr<WhenReady> user;
    if (staysOpen) {
        // The record of an offer is the sign that it was made and answered. With the scripted
        // answer the window then stays open, and without this step the press would run into its
        // time limit.
        user = std::make_unique<WhenReady>([] { return !MessageDialogs::Shown().isEmpty(); },
                                           [&] {
                                               class updateWindow& window = updateWindow();
                                               waiting.open = window.isVisible();
                                               waiting.status = window.StaticText1().Text();
                                               waiting.progressVisible =
                                                   window.ProgressBar1().isVisible();
                                               waiting.requestUnderWay = window.hp().Busy();
                                               // Copied before Cancel is pressed, to show that the
                                               // site was opened by the answer and not by the
                                               // closing of the window.
                                               waiting.openedBeforeCancel = OpenedAddresses::List();
                                               window.PushButton1().click();
                                           },
                                           "no offer was made");
    }

    pressCheckForUpdates();

    // Together with the list taken before Cancel, this shows that ending the window opens nothing
    // more.
    QCOMPARE(OpenedAddresses::List(), opened);
    QCOMPARE(MessageDialogs::Shown().size(), 1);
    QVERIFY(MessageBoxes::Shown().isEmpty());
    QCOMPARE(server.Requests().size(), 1);
    QVERIFY(!hasUpdateWindow());
    if (staysOpen) {
        QVERIFY(waiting.open);
        // The text stays as it was during the check; only the progress bar goes and the request is
        // over.
        QCOMPARE(waiting.status, QStringLiteral("Checking for updates..."));
        QVERIFY(!waiting.progressVisible);
        QVERIFY(!waiting.requestUnderWay);
        QCOMPARE(waiting.openedBeforeCancel, opened);
    }
}

QTEST_MAIN(UpdateTest)
#include "tst_update.moc"
