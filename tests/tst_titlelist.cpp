// The title list: names to titles, the order, and rebuilding from the library folder.

#include "support/testapp.h"

#include "player/gui.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/speechtesting.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Lays out the entries in the library folder; a name ending in "/" is a sub-folder.
void makeEntries(const TestHome& home, const QStringList& entries) {
    // Creates missing parent folders as well and succeeds when the folder is already there, so a
    // test can call this again later to add entries to a library the program has already read.
    QDir().mkpath(home.Library());
    for (const QString& entry : entries) {
        if (entry.endsWith('/')) {
            QDir().mkpath(home.Library() + "/" + entry);
        } else {
            home.WriteFile("Documents/VizovUrez Bookshelf/" + entry, "text");
        }
    }
}

// The folder's entries in the order the file system enumerates them.
QStringList enumerationOrder(const TestHome& home) {
    // Hidden is needed because a name such as ".txt" begins with a dot. Unsorted keeps the
    // enumeration order, which the default sorting by name would destroy.
    return QDir(home.Library())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Unsorted);
}

// Names as the file system holds them, bytes and all: not every name is valid UTF-8.
void writeRawFile(const QByteArray& path, const QByteArray& bytes) {
    // Plain system calls take the name as bytes. Going through a QString would turn a byte that is
    // not valid UTF-8 into a replacement character and create a different file.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed check here marks the test as failed but returns from this helper only; the calling
    // test runs on.
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// Returns the names byte for byte, in the order readdir gives them. A folder that cannot be opened
// yields an empty list, just as an empty folder does.
QList<QByteArray> rawEntries(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            // The two entries every folder has are left out, so that the size of the result is the
            // number of real entries.
            if (name != "." && name != "..") {
                names << name;
            }
        }
        ::closedir(dir);
    }
    return names;
}

// The titles of the entries, in the order given: each name without a final ".txt" in any case.
QStringList titlesOf(const QStringList& names) {
    QStringList titles;
    for (const QString& name : names) {
        // Four is the length of ".txt", and it is taken off once: "a.txt.txt" becomes "a.txt" and
        // ".TXT" becomes the empty title.
        titles << (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? name.chopped(4)
                                                                             : name);
    }
    return titles;
}

// The reference order: passes of neighbour exchanges from the bottom of the list up, each
// exchanging a title with the one above it only when it is strictly less, letter case ignored.
QStringList neighbourExchange(QStringList rows) {
    // With b, A, a the first pass leaves "a" below "A", since they are equal, and lifts "A" over
    // "b", giving A, b, a. The second pass gives A, a, b. The third exchanges nothing and ends the
    // loop, with "A" still ahead of "a".
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        // The index is signed, so an empty list starts at -1 and the loop body does not run.
        for (qsizetype i = rows.size() - 1; i >= 1; --i) {
            // The comparison must stay strict. If equal neighbours were exchanged too, they would
            // swap in every pass and the outer loop would not end.
            if (QString::compare(rows[i], rows[i - 1], Qt::CaseInsensitive) < 0) {
                rows.swapItemsAt(i, i - 1);
                exchanged = true;
            }
        }
    }
    return rows;
}

// Many entries whose titles are equal but for letter case, so that the folder's own order of
// them shows in the result.
QStringList nearlyEqualEntries() {
    // Seven bases, thirteen numbers and eight endings give 728 combinations, so 300 entries never
    // repeat a name. The names are distinct only on a file system that tells letter case apart.
    const QStringList bases{"moon", "Moon", "MOON", "apple", "Apple", "\u00e9mile", "\u00c9mile"};
    const QStringList endings{".txt", ".TXT", ".Txt", ".tXt", ".txT", ".TXt", ".tXT", ".TxT"};
    QStringList entries;
    for (int i = 0; i < 300; ++i) {
        // The base changes with each entry, the number after seven entries and the ending after
        // 91. Entry 100 takes base 2, number 14 % 13 = 1 and ending 1, which makes "MOON 1.TXT".
        entries << bases[i % 7] + QStringLiteral(" %1").arg((i / 7) % 13) + endings[(i / 91) % 8];
    }
    return entries;
}

}  // namespace

// A slot whose name ends in _data fills a table, and the slot of the plain name runs once for each
// row of it. Apart from the pure title test, every case starts its own program on its own home
// folder, so cases leave no entries behind for one another.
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
    void storyTitle_data();
    void storyTitle();
    void orderIsTheNeighbourExchangeOrder_data();
    void orderIsTheNeighbourExchangeOrder();
    void rebuildChangesTheListInOneGo();
};

void TitleListTest::titles_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Cat.TXT gives Cat") << QStringList{"Cat.TXT"} << QStringList{"Cat"};
    QTest::newRow("Cat.txt gives Cat") << QStringList{"Cat.txt"} << QStringList{"Cat"};
    QTest::newRow("notes.rtf stays whole") << QStringList{"notes.rtf"} << QStringList{"notes.rtf"};
    QTest::newRow("a sub-folder stays whole")
        << QStringList{"Pictures/"} << QStringList{"Pictures"};
    // This name is a hidden file on Unix, so the row also shows that hidden entries are listed.
    QTest::newRow(".txt gives an empty title") << QStringList{".txt"} << QStringList{""};
    QTest::newRow("txt stays txt") << QStringList{"txt"} << QStringList{"txt"};
    QTest::newRow("a.txt.bak stays whole") << QStringList{"a.txt.bak"} << QStringList{"a.txt.bak"};
    QTest::newRow("a.txt.txt loses one ending") << QStringList{"a.txt.txt"} << QStringList{"a.txt"};
    // The ending is taken off by name alone, whether the entry is a file or a folder.
    QTest::newRow("sub-folder Moon.txt is listed as Moon")
        << QStringList{"Moon.txt/"} << QStringList{"Moon"};
    // By character codes the order would be A, C, b, because capitals come before small letters.
    // The expected order holds only when case is ignored.
    QTest::newRow("b, A, C are listed A, b, C")
        << QStringList{"b.txt", "A.txt", "C.txt"} << QStringList{"A", "b", "C"};
    QTest::newRow("mixed kinds sort together")
        << QStringList{"zebra.txt", "Pictures/", "apple.TXT", "notes.rtf"}
        << QStringList{"apple", "notes.rtf", "Pictures", "zebra"};
}

void TitleListTest::titles() {
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expected);
    // The folder is filled while the program is being set up, so the list under test is the one
    // built at the start, without a call to UpdateTitles().
    RunningApp app(RunningApp::Speech::Recorded,
                   [&](const TestHome& home) { makeEntries(home, entries); });
    QCOMPARE(ListedTitles(), expected);
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void TitleListTest::equalTitlesKeepFolderOrder() {
    // Titles that compare equal stand in the order the folder gave their entries.
    const QStringList entries{"Moon.txt", "moon/", "MOON.TXT", "Apple.txt", "moon.txt"};
    RunningApp app(RunningApp::Speech::Recorded,
                   [&](const TestHome& home) { makeEntries(home, entries); });
    // "Apple" sorts ahead of every spelling of moon, so its place is fixed; only the order of the
    // others has to be read from the folder.
    QStringList expected{"Apple"};
    for (const QString& name : enumerationOrder(app.Home())) {
        if (name.startsWith("moon", Qt::CaseInsensitive)) {
            // The title part is four letters long, so left(4) turns "MOON.TXT" into "MOON". The
            // folder is enumerated without its slash and is taken as it is.
            expected << (name.endsWith(".txt", Qt::CaseInsensitive) ? name.left(4) : name);
        }
    }
    QCOMPARE(ListedTitles(), expected);
}

void TitleListTest::rebuildKeepsNothingAndSelectsNothing() {
    RunningApp app(RunningApp::Speech::Recorded, [](const TestHome& home) {
        makeEntries(home, {"One.txt", "Two.txt"});
    });
    ListBox& list = GUI().ListBox1();
    // This row has no file behind it, and the selection set next gives the rebuild something to
    // clear; without them the final checks could pass on a list that was merely added to.
    list.AddRow("stale");
    list.SetListIndex(0);
    QCOMPARE(list.ListIndex(), 0);
    // The folder changes while the program runs: One goes and Three comes, and the list is
    // expected to show this after the explicit rebuild.
    QFile::remove(app.Home().Library() + "/One.txt");
    makeEntries(app.Home(), {"Three.txt"});
    GUI().UpdateTitles();
    QCOMPARE(ListedTitles(), QStringList({"Three", "Two"}));
    QCOMPARE(list.ListIndex(), -1);
}

void TitleListTest::missingFolderGivesEmptyList() {
    RunningApp app;
    QDir(app.Home().Library()).removeRecursively();
    // The row makes sure that the list has something to lose, so an early return that left the old
    // rows standing would fail the test.
    GUI().ListBox1().AddRow("stale");
    GUI().UpdateTitles();
    QCOMPARE(ListedTitles(), QStringList());
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void TitleListTest::sortsManyTitles() {
    // Enough titles that the folder's own order is scrambled; the list comes out sorted.
    QStringList entries;
    // Capital and small b alternate: entry 0 is "B Story 000" and entry 1 is "b Story 001". A sort
    // that minded case would put "B Story 298" just before "b Story 001", which the check of
    // neighbours below catches.
    for (int i = 0; i < 300; ++i) {
        entries
            << QStringLiteral("%1 Story %2.txt").arg(i % 2 ? "b" : "B").arg(i, 3, 10, QChar('0'));
    }
    RunningApp app(RunningApp::Speech::Recorded,
                   [&](const TestHome& home) { makeEntries(home, entries); });
    const QStringList listed = ListedTitles();
    QCOMPARE(listed.size(), 300);
    for (int i = 1; i < listed.size(); ++i) {
        QVERIFY2(QString::compare(listed[i - 1], listed[i], Qt::CaseInsensitive) <= 0,
                 qPrintable(listed[i - 1] + " before " + listed[i]));
    }
}

void TitleListTest::namesThatAreNotUtf8AreListedReadAndDeleted() {
    // Names copied from an older system, in Latin-1; two of them read alike once decoded.
    const QByteArray cafe = "Caf\xE9.txt";
    // A lone \xE9 or \xE8 before the dot is not valid UTF-8. Each decodes to the same replacement
    // character, so two different files get one and the same title.
    const QByteArray twins[] = {"Twin \xE9.txt", "Twin \xE8.txt"};
    QByteArray library;
    RunningApp app(RunningApp::Speech::Recorded, [&](const TestHome& home) {
        makeEntries(home, {"Moon.txt"});
        // The path is kept as bytes for use after the start, so that raw names can be joined to it
        // without being decoded.
        library = QFile::encodeName(home.Library()) + '/';
        writeRawFile(library + cafe, "A story of coffee.");
        writeRawFile(library + twins[0], "The first twin.");
        writeRawFile(library + twins[1], "The second twin.");
    });
    const QString mark(QChar::ReplacementCharacter);
    const QString twin = "Twin " + mark;
    QCOMPARE(ListedTitles(), QStringList({"Caf" + mark, "Moon", twin, twin}));

    QVERIFY(ClickTitle("Caf" + mark));
    QCOMPARE(SpeechTesting::Log().filter(" speak: "), QStringList{"2 speak: A story of coffee."});
    // The answer has to be waiting before the click, because the question is put and answered
    // while the click is handled.
    MessageBoxes::SetNextAnswer(MsgAnswer::Ok);
    QTest::mouseClick(&GUI().Canvas4(), Qt::LeftButton);  // Delete Story
    QVERIFY(!rawEntries(library).contains(cafe));
    QCOMPARE(ListedTitles(), QStringList({"Moon", twin, twin}));

    // Names that read alike stand for the first of them in the folder's order.
    const QList<QByteArray> before = rawEntries(library);
    // The folder is read again after the first deletion, so this is the order the next click
    // meets. The twin with the smaller position is the one that must be read and deleted.
    const QByteArray first =
        before.indexOf(twins[0]) < before.indexOf(twins[1]) ? twins[0] : twins[1];
    // Emptied so that the story of the first click does not count among the spoken lines checked
    // below.
    SpeechTesting::ClearLog();
    QVERIFY(ClickTitle(twin));
    const QString firstText = first == twins[0] ? "The first twin." : "The second twin.";
    QCOMPARE(SpeechTesting::Log().filter(" speak: ").size(), 1);
    QVERIFY(SpeechTesting::Log().filter(" speak: ").first().endsWith(firstText));
    MessageBoxes::SetNextAnswer(MsgAnswer::Ok);
    QTest::mouseClick(&GUI().Canvas4(), Qt::LeftButton);
    QVERIFY(!rawEntries(library).contains(first));
    // Moon.txt and the other twin remain, so the deletion took one file and not both that share
    // the title.
    QCOMPARE(rawEntries(library).size(), 2);
    QCOMPARE(ListedTitles(), QStringList({"Moon", twin}));
    QVERIFY(MessageBoxes::ShownTexts().filter("File not found!").isEmpty());
}

void TitleListTest::storyTitle_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("Cat.txt") << "Cat.txt"
                             << "Cat";
    QTest::newRow("Cat.TXT") << "Cat.TXT"
                             << "Cat";
    QTest::newRow("Cat.tXt") << "Cat.tXt"
                             << "Cat";
    QTest::newRow(".txt is the empty title") << ".txt"
                                             << "";
    QTest::newRow("txt has no ending") << "txt"
                                       << "txt";
    // There are fewer characters here than the ending has, so the name must be kept whole rather
    // than shortened by four.
    QTest::newRow("a name shorter than the ending") << "tx"
                                                    << "tx";
    QTest::newRow("an empty name") << ""
                                   << "";
    QTest::newRow("notes.rtf") << "notes.rtf"
                               << "notes.rtf";
    QTest::newRow("a.txt.bak") << "a.txt.bak"
                               << "a.txt.bak";
    QTest::newRow("a.txt.txt loses one") << "a.txt.txt"
                                         << "a.txt";
    // The name ends in a space, not in ".txt"; nothing is trimmed before the ending is looked for.
    QTest::newRow("Cat.txt with a space after") << "Cat.txt "
                                                << "Cat.txt ";
    QTest::newRow("Cattxt has no dot") << "Cattxt"
                                       << "Cattxt";
    QTest::newRow("accented title")
        << QString::fromUtf8("\xc3\x89mile.TXT") << QString::fromUtf8("\xc3\x89mile");
}

void TitleListTest::storyTitle() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(StoryTitle(name), title);
}

void TitleListTest::orderIsTheNeighbourExchangeOrder_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("case pairs") << QStringList{"moon.txt",  "Moon.TXT",  "MOON",         "mOOn.tXt",
                                               "apple.txt", "Apple.txt", "APPLE.txt.txt"};
    // All five titles are equal when case is ignored, so the expected list is purely the order of
    // the folder.
    QTest::newRow("equal titles from different files")
        << QStringList{"Moon.txt", "Moon.TXT", "Moon", "moon.Txt/", "Moon.tXT"};
    // Two entries, a file and a folder, have the empty title, which sorts before every other. The
    // rest put a space and punctuation on both sides of the letter a.
    QTest::newRow("the empty title")
        << QStringList{".txt", ".TXT/", "a.txt", " .txt", "_.txt", "!.txt", "~.txt"};
    // Some literals are broken in two after an escape because a following letter such as e would
    // be read as one more hexadecimal digit.
    QTest::newRow("accents")
        << QString::fromUtf8(
               "\xc3\xa9mile.txt|\xc3\x89mile.txt|emile.txt|Zo\xc3\xab.txt|ZO\xc3\x8b.txt|"
               "zoe.txt|\xc3\x85ngstr\xc3\xb6m.txt|\xc3\xa5ngstr\xc3\xb6m.TXT|Stra\xc3\x9f"
               "e.txt|STRASSE.txt|\xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1.txt|"
               "\xcf\x83\xce\xbf\xcf\x86\xce\xaf\xce\xb1.txt|Zebra.txt")
               .split('|');
    // The Kelvin sign folds to k and the long s to s: titles of plain letters and titles with
    // these compare as letter case alone tells them apart.
    QTest::newRow("signs that fold to plain letters")
        << QString::fromUtf8(
               "kelvin.txt|\xe2\x84\xaa"
               "elvin.txt|KELVIN.txt|Kelvio.txt|kelvim|"
               "\xc5\xbf"
               "ea.txt|Sea.txt|sea|SEB.txt|seA.TXT")
               .split('|');
    // Digits compare as characters, not as numbers: "10 Tales" stands before "2 Tales" because 1
    // is less than 2, and "01" before "1".
    QTest::newRow("digits") << QStringList{"10 Tales.txt", "2 Tales.txt", "1.txt",
                                           "01.txt",       "9.txt",       "Tale 10.txt",
                                           "Tale 9.txt",   "tale 9.TXT",  "Tale 09.txt"};
    QTest::newRow("folders among the files") << QStringList{
        "Pictures/", "pictures.txt", "Notes/", "notes.rtf", "zebra.txt", "Moon.txt/"};
    QTest::newRow("spaces and punctuation")
        << QStringList{"a b.txt", "a-b.txt", "a_b.txt", "A.txt", "a", "ab.txt", "[x].txt", "AB"};
    QTest::newRow("many nearly equal titles") << nearlyEqualEntries();
}

void TitleListTest::orderIsTheNeighbourExchangeOrder() {
    QFETCH(QStringList, entries);
    RunningApp app(RunningApp::Speech::Recorded,
                   [&](const TestHome& home) { makeEntries(home, entries); });
    // Guards the row itself: if the file system merged names that differ only in case, fewer
    // entries would exist and the comparison below would test less than it seems to.
    QCOMPARE(enumerationOrder(app.Home()).size(), entries.size());
    QCOMPARE(ListedTitles(), neighbourExchange(titlesOf(enumerationOrder(app.Home()))));
    QCOMPARE(GUI().ListBox1().ListIndex(), -1);
    QVERIFY(MessageBoxes::Shown().isEmpty());
}

void TitleListTest::rebuildChangesTheListInOneGo() {
    // A row added or changed at a time is a view update and an accessibility event each: with
    // thousands of stories the window stopped answering.
    RunningApp app(RunningApp::Speech::Recorded,
                   [](const TestHome& home) { makeEntries(home, nearlyEqualEntries()); });
    const QAbstractItemModel* rows = GUI().ListBox1().model();
    // The spies are attached after the start, so the first filling of the list is not counted,
    // only the rebuild.
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    GUI().UpdateTitles();
    QCoreApplication::processEvents();  // where changes to single cells reach the view
    QCOMPARE(ListedTitles().size(), 300);
    // Even one insertion of all rows as a block would count here; the new rows may arrive only
    // through a reset of the model.
    QCOMPARE(inserted.count() + removed.count() + moved.count() + changed.count(), 0);
    QVERIFY2(reset.count() <= 3, qPrintable(QStringLiteral("%1 resets").arg(reset.count())));
}

// The include below is needed because the class with Q_OBJECT is defined in this source file, so
// its generated code has to be compiled together with it.
QTEST_MAIN(TitleListTest)
#include "tst_titlelist.moc"
