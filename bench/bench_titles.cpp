// How the title list grows: rebuilds the main window's list from library folders of 200, 2,000
// and 20,000 story files, in the order the file system gives them, up to the list drawn again,
// and compares each with the least a Qt program does for the same: reading the folder, a
// std::stable_sort of the titles and one fill of a plain list view. Then saves stories through
// the save window into a library of 5,000, against writing the file and that least rebuild.
//   build/bench/fabulor_bench_titles [rounds]
//
// Prints one line per figure: "BENCH<TAB>what<TAB>value<TAB>unit<TAB>compared with". Every figure
// is the median of its rounds; the two sides take turns, so that a change in the machine's load
// falls on both.

#include "stories.h"

#include "app/startup.h"
#include "library/managestories.h"
#include "library/savefile.h"
#include "player/gui.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/speechtesting.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QSaveFile>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void report(const QString& what, double value, const char* unit, const QString& against) {
    std::printf("BENCH\t%s\t%.1f\t%s\t%s\n", qPrintable(what), value, unit, qPrintable(against));
    std::fflush(stdout);
}

// Fills a fresh library folder with story files of random titles.
void makeLibrary(const QString& library, int count) {
    QDir(library).removeRecursively();
    QDir().mkpath(library);
    WriteRandomStories(library, 0, count, count);
}

QString verdict(bool met) {
    return met ? QStringLiteral("met") : QStringLiteral("NOT MET");
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeMs(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Lets the view lay out what changed and draws it, as the screen would show it.
void drawNow(QAbstractItemView& view) {
    QCoreApplication::processEvents();
    view.viewport()->repaint();
}

// The yardstick: what any program that lists the folder sorted must do.
void plainRebuild(const QString& library, QStringListModel& model, QListView& view) {
    QStringList titles = QDir(library).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (QString& title : titles) {
        if (title.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
            title.chop(4);
        }
    }
    std::stable_sort(titles.begin(), titles.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    model.setStringList(titles);
    drawNow(view);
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
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    Modal::SetScripted(true);
    SpeechTesting::UseRecorder();

    const QString library = home.path() + "/Documents/VizovUrez Bookshelf";
    QDir().mkpath(library);
    EarlyStartup();
    LateStartup();
    GUI().Show();

    QStringListModel plainModel;
    QListView plainView;
    plainView.setModel(&plainModel);
    plainView.setUniformItemSizes(true);
    plainView.setFont(GUI().ListBox1().font());
    plainView.resize(GUI().ListBox1().size());
    plainView.show();

    double previous = 0;
    for (const int count : {200, 2000, 20000}) {
        makeLibrary(library, count);
        ListBox& list = GUI().ListBox1();
        std::vector<double> ours;
        std::vector<double> plain;
        for (int round = 0; round < rounds; ++round) {
            ours.push_back(timeMs([&] {
                GUI().UpdateTitles();
                drawNow(list);
            }));
            plain.push_back(timeMs([&] { plainRebuild(library, plainModel, plainView); }));
        }
        if (list.ListCount() != count || list.Rows() != plainModel.stringList()) {
            std::fprintf(stderr, "listed %d of %d, or in another order than std::stable_sort\n",
                         list.ListCount(), count);
            return 1;
        }
        const double ms = median(ours);
        const double yardstick = median(plain);
        QString against = QStringLiteral("stable_sort and one fill %1 ms: %2x")
                              .arg(yardstick, 0, 'f', 1)
                              .arg(ms / yardstick, 0, 'f', 2);
        if (previous > 0) {
            const double growth = ms / previous;
            against += QStringLiteral("; %1x the time for a tenth as many, goal <= 15x: %2")
                           .arg(growth, 0, 'f', 1)
                           .arg(verdict(growth <= 15));
        }
        if (const double goal = count == 20000 ? 50 : count == 2000 ? 5 : 0; goal > 0) {
            against += QStringLiteral("; goal <= %1 ms: %2").arg(goal).arg(verdict(ms <= goal));
        }
        report(QStringLiteral("title list rebuilt and drawn, %L1 stories").arg(count), ms, "ms",
               against);
        previous = ms;
    }
    // "Save Story" with 5,000 stories in the library: the file written, the list rebuilt, drawn.
    makeLibrary(library, 5000);
    GUI().UpdateTitles();
    std::vector<double> saves;
    std::vector<double> plainSaves;
    for (int round = 0; round < rounds; ++round) {
        const QString text = QStringLiteral("Once upon a time, for the %1th time.").arg(round);
        class ManageStories& editor = ManageStories();
        editor.EditField1().SetText(text);
        editor.SaveFileAs_MouseUp(editor.SaveFileAs(), 0, 0);
        SaveFile().StoryName().SetText(QStringLiteral("Saved story %1").arg(round));
        saves.push_back(timeMs([&] {
            SaveFile().SaveStoryFile_MouseUp(SaveFile().SaveStoryFile(), 0, 0);
            drawNow(GUI().ListBox1());
        }));
        plainSaves.push_back(timeMs([&] {
            QSaveFile file(QStringLiteral("%1/Plain story %2.txt").arg(library).arg(round));
            file.open(QIODevice::WriteOnly);
            file.write(text.toUtf8() + '\n');
            file.commit();
            plainRebuild(library, plainModel, plainView);
        }));
    }
    report(QStringLiteral("story saved, 5,000 stories"), median(saves), "ms",
           QStringLiteral("writing it and the least rebuild %1 ms: %2x")
               .arg(median(plainSaves), 0, 'f', 1)
               .arg(median(saves) / median(plainSaves), 0, 'f', 2));

    if (!MessageBoxes::Shown().isEmpty()) {
        std::fprintf(stderr, "unexpected message: %s\n",
                     qPrintable(MessageBoxes::ShownTexts().join('|')));
        return 1;
    }
    ReleaseShared();
    return 0;
}
