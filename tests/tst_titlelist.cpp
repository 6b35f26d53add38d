// The title list: names to titles, the order, and rebuilding from the library folder.

#include "support/testapp.h"

#include "player/gui.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/speechtesting.h"

#include <QDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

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

// Names as the file system holds them, bytes and all: not every name is valid UTF-8.
void writeRawFile(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

QList<QByteArray> rawEntries(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") {
                names << name;
            }
        }
        ::closedir(dir);
    }
    return names;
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
    void namesThatAreNotUtf8AreListedReadAndDeleted();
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

void TitleListTest::namesThatAreNotUtf8AreListedReadAndDeleted() {
    // Names copied from an older system, in Latin-1; two of them read alike once decoded.
    const QByteArray cafe = "Caf\xE9.txt";
    const QByteArray twins[] = {"Twin \xE9.txt", "Twin \xE8.txt"};
    QByteArray library;
    RunningApp app(RunningApp::Speech::Recorded, [&](const TestHome& home) {
        makeEntries(home, {"Moon.txt"});
        library = QFile::encodeName(home.library()) + '/';
        writeRawFile(library + cafe, "A story of coffee.");
        writeRawFile(library + twins[0], "The first twin.");
        writeRawFile(library + twins[1], "The second twin.");
    });
    const QString mark(QChar::ReplacementCharacter);
    const QString twin = "Twin " + mark;
    QCOMPARE(listedTitles(), QStringList({"Caf" + mark, "Moon", twin, twin}));

    QVERIFY(clickTitle("Caf" + mark));
    QCOMPARE(SpeechTesting::Log().filter(" speak: "), QStringList{"2 speak: A story of coffee."});
    MessageBoxes::SetNextAnswer(MsgAnswer::Ok);
    QTest::mouseClick(&GUI().Canvas4(), Qt::LeftButton);  // Delete Story
    QVERIFY(!rawEntries(library).contains(cafe));
    QCOMPARE(listedTitles(), QStringList({"Moon", twin, twin}));

    // Names that read alike stand for the first of them in the folder's order.
    const QList<QByteArray> before = rawEntries(library);
    const QByteArray first =
        before.indexOf(twins[0]) < before.indexOf(twins[1]) ? twins[0] : twins[1];
    SpeechTesting::ClearLog();
    QVERIFY(clickTitle(twin));
    const QString firstText = first == twins[0] ? "The first twin." : "The second twin.";
    QCOMPARE(SpeechTesting::Log().filter(" speak: ").size(), 1);
    QVERIFY(SpeechTesting::Log().filter(" speak: ").first().endsWith(firstText));
    MessageBoxes::SetNextAnswer(MsgAnswer::Ok);
    QTest::mouseClick(&GUI().Canvas4(), Qt::LeftButton);
    QVERIFY(!rawEntries(library).contains(first));
    QCOMPARE(rawEntries(library).size(), 2);
    QCOMPARE(listedTitles(), QStringList({"Moon", twin}));
    QVERIFY(MessageBoxes::ShownTexts().filter("File not found!").isEmpty());
}

QTEST_MAIN(TitleListTest)
#include "tst_titlelist.moc"
