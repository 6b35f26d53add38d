// How the title list grows: rebuilds the main window's list from library folders of 200, 2,000
// and 20,000 story files, in the order the file system gives them, and prints the times.
//
// Prints one line per figure: "BENCH<TAB>what<TAB>value<TAB>unit<TAB>compared with".

#include "app/startup.h"
#include "player/gui.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/speechtesting.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void report(const QString& what, double value, const char* unit, const QString& against) {
    std::printf("BENCH\t%s\t%.1f\t%s\t%s\n", qPrintable(what), value, unit, qPrintable(against));
    std::fflush(stdout);
}

// Fills a fresh library folder with story files of random titles.
void makeLibrary(const QString& library, int count) {
    QDir(library).removeRecursively();
    QDir().mkpath(library);
    QRandomGenerator random(count);
    for (int i = 0; i < count; ++i) {
        QString title;
        for (int c = 0; c < 12; ++c) {
            const auto letter = char('a' + random.bounded(26));
            title += QChar(c == 0 ? QChar::toUpper(letter) : letter);
        }
        QFile file(QStringLiteral("%1/%2 %3.txt").arg(library, title).arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("Once upon a time.");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    QApplication framework(argc, argv);
    Modal::SetScripted(true);
    SpeechTesting::UseRecorder();

    const QString library = home.path() + "/Documents/VizovUrez Bookshelf";
    QDir().mkpath(library);
    EarlyStartup();
    LateStartup();

    double previous = 0;
    for (const int count : {200, 2000, 20000}) {
        makeLibrary(library, count);
        QElapsedTimer timer;
        timer.start();
        GUI().UpdateTitles();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (GUI().ListBox1().ListCount() != count) {
            std::fprintf(stderr, "listed %d of %d\n", GUI().ListBox1().ListCount(), count);
            return 1;
        }
        report(
            QStringLiteral("title list rebuilt from %L1 entries").arg(count), ms, "ms",
            previous > 0
                ? QStringLiteral("%1x the time for a tenth as many").arg(ms / previous, 0, 'f', 0)
                : QStringLiteral("-"));
        previous = ms;
    }
    ReleaseShared();
    return 0;
}
