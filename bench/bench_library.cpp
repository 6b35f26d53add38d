// How the story editor copes with a large story: loads a 10 MB text file into the editor,
// saves it again through the save window, and times keystrokes and a scroll to the end in it.
// Each step should take well under a second; a keystroke should not be felt.
//
// Runs in a temporary HOME with nobody at the screen (offscreen unless QT_QPA_PLATFORM says
// otherwise). Exits with 1 when a step misses its goal or the saved file differs.

#include "app/app.h"
#include "app/startup.h"
#include "library/managestories.h"
#include "library/savefile.h"

#include "platform/dialogs.h"
#include "platform/opendialog.h"
#include "platform/speechtesting.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr qsizetype kStoryBytes = 10 * 1024 * 1024;
constexpr double kStepGoalMs = 1000;
// A response within a tenth of a second is felt as immediate.
constexpr double kKeyGoalMs = 100;

bool allMet = true;

// Ten megabytes of text in one of two shapes: a story of long paragraphs, one line each with a
// blank line between them, or a book hard-wrapped to short lines with CRLF line ends, as the
// e-book texts of Project Gutenberg are.
QByteArray makeStory(bool bookLines) {
    const QList<QByteArray> sentences = {
        "The little red car drove down the hill and stopped by the river.",
        "Nobody in the village had ever seen such a bright morning.",
        "\"Where are we going?\" asked the smallest of the three children.",
        "Grandmother smiled, folded her hands\xC2\xA0"
        "and began the story again.",
        "Far away, beyond the blue mountains, a dragon was learning to sing.",
        "It rained all afternoon, and the puddles shone like silver coins.",
    };
    QByteArray story;
    story.reserve(kStoryBytes + 1024);
    int n = 0;
    while (story.size() < kStoryBytes) {
        if (bookLines) {
            story += sentences[n % sentences.size()];
            story += n % 9 == 8 ? "\r\n\r\n" : "\r\n";
        } else {
            const int length = 4 + n % 7;
            for (int i = 0; i < length; ++i) {
                story += sentences[(n + i * 5) % sentences.size()];
                story += "  ";
            }
            story += "\n\n";
        }
        ++n;
    }
    return story;
}

double timeMs(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

// A row of the table that bench/run prints.
void benchRow(const QString& what, double value, const char* unit, const QString& against) {
    std::printf("BENCH\t%s\t%.1f\t%s\t%s\n", qPrintable(what), value, unit, qPrintable(against));
}

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        }
    }
    return 0;
}

void report(const char* what, double ms, double goalMs) {
    const bool met = ms <= goalMs;
    allMet = allMet && met;
    std::printf("  %-42s %9.1f ms  (goal %.0f ms) %s\n", what, ms, goalMs, met ? "ok" : "SLOW");
}

// Lets the editor lay out and draw what the step changed, as the screen would show it.
void drawNow(TextArea& area) {
    QCoreApplication::processEvents();
    area.viewport()->repaint();
}

void pressKey(QWidget& widget, int key, const QString& text, Qt::KeyboardModifiers modifiers = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
}

// Types a few words at the cursor, each keystroke drawn; reports the typical and the slowest.
void typeAt(TextArea& area, QTextCursor::MoveOperation where, const char* what) {
    area.moveCursor(where);
    drawNow(area);
    std::vector<double> times;
    for (const char letter : QByteArray("Once more, and again")) {
        const QString text{QLatin1Char(letter)};
        times.push_back(timeMs([&] {
            pressKey(area, letter == ' ' ? Qt::Key_Space : Qt::Key_A, text);
            drawNow(area);
        }));
    }
    std::sort(times.begin(), times.end());
    std::printf("  %-42s %9.1f ms  (typical)\n", what, times[times.size() / 2]);
    report("  slowest of them", times.back(), kKeyGoalMs);
}

// Loads the story into a fresh editor, works in it and saves it under the title.
bool run(const QString& storyPath, const QByteArray& story, const QString& title) {
    std::printf("%s: %.1f MB, %lld lines\n", qPrintable(title),
                double(story.size()) / (1024 * 1024), static_cast<long long>(story.count('\n')));
    class ManageStories& editor = ManageStories();
    TextArea& area = editor.EditField1();
    drawNow(area);

    OpenDialogs::SetNextFile(storyPath);
    const double before = residentMiB();
    const double loadMs = timeMs([&] {
        editor.LoadFile_MouseUp(editor.LoadFile(), 0, 0);
        drawNow(area);
    });
    report("Load File (read, show, draw)", loadMs, kStepGoalMs);
    benchRow("10 MB story loaded into the editor (" + title + ")", loadMs, "ms", "goal 1000 ms");
    benchRow("memory, resident, with the 10 MB story (" + title + ")", residentMiB(), "MiB",
             QStringLiteral("%1 MiB before loading").arg(before, 0, 'f', 1));
    const bool loaded = area.Text().toUtf8() == story;

    typeAt(area, QTextCursor::Start, "keystroke at the start");
    report("scroll to the end", timeMs([&] {
               area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
               drawNow(area);
           }),
           kStepGoalMs);
    report("Ctrl+End", timeMs([&] {
               pressKey(area, Qt::Key_End, {}, Qt::ControlModifier);
               drawNow(area);
           }),
           kStepGoalMs);
    typeAt(area, QTextCursor::End, "keystroke at the end");
    report("scroll back to the start", timeMs([&] {
               area.verticalScrollBar()->setValue(0);
               drawNow(area);
           }),
           kStepGoalMs);

    const QString edited = area.Text();
    editor.SaveFileAs_MouseUp(editor.SaveFileAs(), 0, 0);
    SaveFile().StoryName().SetText(title);
    const double saveMs =
        timeMs([&] { SaveFile().SaveStoryFile_MouseUp(SaveFile().SaveStoryFile(), 0, 0); });
    report("Save Story (write, rebuild the list)", saveMs, kStepGoalMs);
    benchRow("10 MB story saved (" + title + ")", saveMs, "ms", "goal 1000 ms");

    QFile saved(QDir::homePath() + "/Documents/VizovUrez Bookshelf/" + title + ".txt");
    const bool same = saved.open(QIODevice::ReadOnly) && saved.readAll() == edited.toUtf8() + "\n";
    std::printf(
        "  editor held the file unchanged: %s; saved file holds the edited text and one "
        "line end: %s\n",
        loaded ? "yes" : "NO", same ? "yes" : "NO");
    editor.Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return loaded && same;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir home;
    const QString config = home.path() + "/.config";
    QDir().mkpath(config);
    QDir().mkpath(home.path() + "/Documents");
    QDir().mkpath(home.path() + "/stories");
    {
        QFile dirs(config + "/user-dirs.dirs");
        if (!dirs.open(QIODevice::WriteOnly)) {
            return 2;
        }
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    }
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());

    QApplication framework(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Modal::SetScripted(true);
    SpeechTesting::UseRecorder();
    EarlyStartup();
    LateStartup();
    App().Event_Open();

    bool same = true;
    for (const bool bookLines : {false, true}) {
        const QByteArray story = makeStory(bookLines);
        const QString storyPath = home.path() + "/stories/big.txt";
        QFile file(storyPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(story) != story.size()) {
            return 2;
        }
        file.close();
        same = run(storyPath, story, bookLines ? "Book lines" : "Paragraphs") && same;
    }
    if (!MessageBoxes::Shown().isEmpty()) {
        std::printf("unexpected message: %s\n", qPrintable(MessageBoxes::ShownTexts().join('|')));
    }

    ReleaseShared();
    return allMet && same && MessageBoxes::Shown().isEmpty() ? 0 : 1;
}
