// The title list: names to titles, the order, and rebuilding from the library folder.

#include "support/testapp.h"

#include "player/gui.h"

#include "platform/controls.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QtTest>

namespace {

// Lays out the entries in the library folder; a name ending in "/" is a sub-folder.
void makeEntries(const TestHome& home, const QStringList& entries) {
    QDir().mkpath(home.library());
    for (const QString& entry : entries) {
        if (entry.endsWith('/')) {
            QDir().mkpath(home.library() + "/" + entry);
        } else {
            home.writeFile("Documents/VizovUrez Bookshelf/" + entry, "text");
        }
    }
}

// The folder's entries in the order the file system enumerates them.
QStringList enumerationOrder(const TestHome& home) {
    return QDir(home.library())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Unsorted);
}

}  // namespace

class TitleListTest : public QObject {
    Q_OBJECT
private slots:
    void titles_data();
    void titles();
    void equalTitlesKeepFolderOrder();
    void rebuildKeepsNothingAndSelectsNothing();
    void missingFolderGivesEmptyList();
    void sortsManyTitles();
};

void TitleListTest::titles_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Cat.TXT gives Cat") << QStringList{"Cat.TXT"} << QStringList{"Cat"};
    QTest::newRow("Cat.txt gives Cat") << QStringList{"Cat.txt"} << QStringList{"Cat"};
    QTest::newRow("notes.rtf stays whole") << QStringList{"notes.rtf"} << QStringList{"notes.rtf"};
    QTest::newRow("a sub-folder stays whole")
        << QStringList{"Pictures/"} << QStringList{"Pictures"};
    QTest::newRow(".txt gives an empty title") << QStringList{".txt"} << QStringList{""};
    QTest::newRow("txt stays txt") << QStringList{"txt"} << QStringList{"txt"};
    QTest::newRow("a.txt.bak stays whole") << QStringList{"a.txt.bak"} << QStringList{"a.txt.bak"};
    QTest::newRow("a.txt.txt loses one ending") << QStringList{"a.txt.txt"} << QStringList{"a.txt"};
    QTest::newRow("sub-folder Moon.txt is listed as Moon")
        << QStringList{"Moon.txt/"} << QStringList{"Moon"};
    QTest::newRow("b, A, C are listed A, b, C")
        << QStringList{"b.txt", "A.txt", "C.txt"} << QStringList{"A", "b", "C"};
    QTest::newRow("mixed kinds sort together")
        << QStringList{"zebra.txt", "Pictures/", "apple.TXT", "notes.rtf"}
        << QStringList{"apple", "notes.rtf", "Pictures", "zebra"};
}

void TitleListTest::titles() {
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expected);
    RunningApp app(RunningApp::Speech::Recorded,
                   [&](const TestHome& home) { makeEntries(home, entries); });
    QCOMPARE(listedTitles(), expected);
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void TitleListTest::equalTitlesKeepFolderOrder() {
    // Titles that compare equal stand in the order the folder gave their entries.
    const QStringList entries{"Moon.txt", "moon/", "MOON.TXT", "Apple.txt", "moon.txt"};
    RunningApp app(RunningApp::Speech::Recorded,
                   [&](const TestHome& home) { makeEntries(home, entries); });
    QStringList expected{"Apple"};
    for (const QString& name : enumerationOrder(app.home())) {
        if (name.startsWith("moon", Qt::CaseInsensitive)) {
            expected << (name.endsWith(".txt", Qt::CaseInsensitive) ? name.left(4) : name);
        }
    }
    QCOMPARE(listedTitles(), expected);
}

void TitleListTest::rebuildKeepsNothingAndSelectsNothing() {
    RunningApp app(RunningApp::Speech::Recorded, [](const TestHome& home) {
        makeEntries(home, {"One.txt", "Two.txt"});
    });
    ListBox& list = GUI().ListBox1();
    list.AddRow("stale");
    list.SetListIndex(0);
    QCOMPARE(list.ListIndex(), 0);
    QFile::remove(app.home().library() + "/One.txt");
    makeEntries(app.home(), {"Three.txt"});
    GUI().UpdateTitles();
    QCOMPARE(listedTitles(), QStringList({"Three", "Two"}));
    QCOMPARE(list.ListIndex(), -1);
}

void TitleListTest::missingFolderGivesEmptyList() {
    RunningApp app;
    QDir(app.home().library()).removeRecursively();
    GUI().ListBox1().AddRow("stale");
    GUI().UpdateTitles();
    QCOMPARE(listedTitles(), QStringList());
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void TitleListTest::sortsManyTitles() {
    // Enough titles that the folder's own order is scrambled; the list comes out sorted.
    QStringList entries;
    for (int i = 0; i < 300; ++i) {
        entries
            << QStringLiteral("%1 Story %2.txt").arg(i % 2 ? "b" : "B").arg(i, 3, 10, QChar('0'));
    }
    RunningApp app(RunningApp::Speech::Recorded,
                   [&](const TestHome& home) { makeEntries(home, entries); });
    const QStringList listed = listedTitles();
    QCOMPARE(listed.size(), 300);
    for (int i = 1; i < listed.size(); ++i) {
        QVERIFY2(QString::compare(listed[i - 1], listed[i], Qt::CaseInsensitive) <= 0,
                 qPrintable(listed[i - 1] + " before " + listed[i]));
    }
}

QTEST_MAIN(TitleListTest)
#include "tst_titlelist.moc"
