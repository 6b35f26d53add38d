// The help window, the help printout read back from its PDF, the Free Stories window and the
// about window.

#include "support/designcheck.h"
#include "support/testapp.h"

#include "app/app.h"
#include "help/aboutbox.h"
#include "help/freestoryurl.h"
#include "help/help.h"
#include "player/gui.h"

#include "buildinfo.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/printing.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

namespace {

// Returns the program's standard output, or an empty string after a warning when it can't be
// started, runs longer than 30 seconds or exits with a code other than 0. The helpers below pass
// that emptiness on: pageCount() gives -1, pageTexts() and words() give empty lists, so a missing
// tool shows up as a failed comparison in the test.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished() is also false when the program never started, so this one test covers a
    // tool that isn't installed as well as one that hangs.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Gives -1 when there is no "Pages:" line to read, a value that can't be mistaken for the count of
// a real document.
int pageCount(const QString& pdf) {
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(run(QStringLiteral("pdfinfo"), {pdf}));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// The text of each page, as laid out on it.
QStringList pageTexts(const QString& pdf) {
    // pdftotext ends a page with a form feed, so two pages arrive as "A\fB\f" and split into "A",
    // "B" and an empty third piece. The "-" sends the text to standard output, where run() reads
    // it.
    QStringList pages = run(QStringLiteral("pdftotext"), {"-layout", pdf, "-"}).split('\f');
    // Drops one blank piece at most. A last page that is really blank gives "A\f\f", three pieces,
    // and still counts as a page after the removal.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

// A word drawn on a page, in points from the page's top left corner.
struct Word {
    // Counted from 1, like the page numbers in the footers.
    int page;
    QString text;
    QRectF box;
};

// Reads the boxes from the markup that pdftotext writes with -bbox. The positions are measured
// from the corner of the paper, so they include the margin around the printed page.
QList<Word> words(const QString& pdf) {
    const QString html = run(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"});
    static const QRegularExpression pageTag(QStringLiteral("<page "));
    static const QRegularExpression wordTag(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)<"));
    QList<Word> found;
    const QStringList pages = html.split(pageTag);
    // Piece 0 is what stands before the first page tag. Starting at 1 skips it and makes the index
    // equal to the page number.
    for (int page = 1; page < pages.size(); ++page) {
        for (const QRegularExpressionMatch& m : wordTag.globalMatch(pages[page])) {
            found.append({page, m.captured(5),
                          QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                 QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
        }
    }
    return found;
}

// The numbers of the tokens "N0001", "N0002", ... in the order they stand in the pages.
QList<int> tokenNumbers(const QStringList& pages) {
    // The word boundaries demand exactly four digits: "N0012" counts, "N00123" doesn't. Repeated
    // tokens are kept, so a line printed twice makes the list differ from oneTo().
    static const QRegularExpression token(QStringLiteral("\\bN(\\d{4})\\b"));
    QList<int> numbers;
    for (const QString& page : pages) {
        for (const QRegularExpressionMatch& m : token.globalMatch(page)) {
            numbers.append(m.captured(1).toInt());
        }
    }
    return numbers;
}

// The list that tokenNumbers() must return for an undamaged printout. For 0 it is empty, which
// suits the row with no text.
QList<int> oneTo(int n) {
    QList<int> numbers;
    for (int i = 1; i <= n; ++i) {
        numbers.append(i);
    }
    return numbers;
}

// One numbered token a line.
QString numberedLines(int count) {
    // Lines are joined by a carriage return with none after the last: a count of 2 gives "N0001
    // line\rN0002 line", and 0 gives an empty string.
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        lines << QStringLiteral("N%1 line").arg(i, 4, 10, QLatin1Char('0'));
    }
    return lines.join('\r');
}

// Paragraphs of numbered words, long enough to wrap over several lines, with empty lines
// between them.
QString numberedParagraphs(int paragraphs, int wordsEach) {
    // The numbering runs on from one paragraph to the next: 2 paragraphs of 3 words give "N0001
    // N0002 N0003\r\rN0004 N0005 N0006". Keep the total below 10000, since tokenNumbers() reads
    // four digits only.
    QStringList text;
    int n = 0;
    for (int p = 0; p < paragraphs; ++p) {
        QStringList paragraph;
        for (int w = 0; w < wordsEach; ++w) {
            paragraph << QStringLiteral("N%1").arg(++n, 4, 10, QLatin1Char('0'));
        }
        text << paragraph.join(' ');
    }
    return text.join("\r\r");
}

// The footer stamps of every moment from one to the other: a printout taken between them
// carries one of these.
QStringList stampsBetween(const QDateTime& from, const QDateTime& to) {
    // Steps through the span a second at a time, widened by a second at both ends. From 10:59:59.9
    // to 11:00:00.1 the steps fall on 58.9, 59.9 and 00.9, so both minutes are listed; without the
    // widening only 10:59 would be. Equal stamps may repeat, which does no harm to a lookup.
    QStringList stamps;
    const QLocale locale = QLocale::system();
    for (QDateTime t = from.addSecs(-1); t <= to.addSecs(1); t = t.addSecs(1)) {
        stamps << locale.toString(t.time(), QLocale::ShortFormat) + ", " +
                      locale.toString(t.date(), QLocale::ShortFormat);
    }
    return stamps;
}

}  // namespace

// Qt Test runs the private slots as tests in the order they are declared, and a slot whose name
// ends in _data supplies the rows for its namesake. The tests that open windows hold a RunningApp
// as a local, so none of them relies on windows left by another.
class HelpTest : public QObject {
    Q_OBJECT
private slots:
    // Called by Qt Test before each test and again before each data row.
    void init();

    void helpWindowDesign();
    void helpTextForm();
    void printout_data();
    void printout();
    void pageGeometry();
    void printsEditedTextThenForgetsIt();
    void printingWhileClosedPrintsDesignText();
    void cancelledDialogPrintsNothingAndCloses_data();
    void cancelledDialogPrintsNothingAndCloses();

    void freeStoriesDesign();
    void freeStoriesButtonOpensSiteAndCloses_data();
    void freeStoriesButtonOpensSiteAndCloses();

    void aboutBoxDesign();
    void aboutBoxButtonsOpenLinksAndStay();
    void aboutBoxReadsVersionOncePerWindow();

private:
    // Shared by the printing tests and removed together with the test object. Tests must use
    // different file names, or a printout left by one could be read by another.
    QTemporaryDir output_;
};

void HelpTest::init() {
    // Several tests expect ShownCount() to be 1 after their own command, so the count and any
    // prepared answer must not carry over from the row before.
    PrintDialogs::Clear();
}

void HelpTest::helpWindowDesign() {
    RunningApp app;
    // The function Help() hides the class of the same name, so the type has to be written "class
    // Help" here and in Window::Find. The same goes for FreeStoryURL and AboutBox below.
    class Help& help = Help();
    // The outer parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    QCOMPARE(FrameOf(help), (FrameDesign{.title = "Help", .content = {410, 296}}));
    QVERIFY(help.isVisible());

    TextArea& area = help.TextArea1();
    QCOMPARE(area.geometry(), QRect(20, 20, 370, 256));
    QCOMPARE(area.Text(), HelpText());
    QVERIFY(!area.isReadOnly());
    QCOMPARE(area.font().pixelSize(), 16);
    QVERIFY(!area.font().bold());
    QCOMPARE(area.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(area.tabChangesFocus());
    QCOMPARE(area.palette().color(QPalette::Text), QColor(0, 0, 0));
    QCOMPARE(area.palette().color(QPalette::Base), QColor(255, 255, 255));

    // The text is longer than the area: the scroll bar reaches the credit line at the end.
    QVERIFY(area.verticalScrollBar()->maximum() > 0);
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    QVERIFY(area.cursorForPosition(QPoint(5, area.viewport()->height() - 5))
                .block()
                .text()
                .contains(QChar(0x00A9)));
}

void HelpTest::helpTextForm() {
    const QString text = HelpText();
    QVERIFY(!text.contains('\n'));
    QVERIFY(!text.endsWith('\r'));
    QVERIFY2(text.size() > 1700 && text.size() < 2000, qPrintable(QString::number(text.size())));

    // A paragraph is one unbroken line and an empty line separates two of them. The loop below
    // catches stray line ends: three carriage returns in a row would leave a piece starting with
    // one, and four would leave an empty piece.
    const QStringList paragraphs = text.split("\r\r");
    QCOMPARE(paragraphs.size(), 11);
    for (const QString& paragraph : paragraphs) {
        QVERIFY(!paragraph.isEmpty());
        QVERIFY(!paragraph.contains('\r'));
    }
    QVERIFY(paragraphs[0].startsWith("Fabulor"));
    QVERIFY(paragraphs[4].startsWith("    a.  "));
    QVERIFY(paragraphs[5].startsWith("    b.  "));
    QVERIFY(paragraphs[6].startsWith("    c.  "));
    QVERIFY(paragraphs[7].contains("\"Save File\""));
    QVERIFY(paragraphs[7].contains("\".txt\""));
    QVERIFY(paragraphs[9].contains("speech-dispatcher"));

    // All ASCII but the one copyright sign, which stands in the closing credit line.
    int outside = 0;
    for (QChar c : text) {
        outside += c.unicode() > 127 ? 1 : 0;
    }
    QCOMPARE(outside, 1);
    QVERIFY(paragraphs[10].contains(QChar(0x00A9)));
    // Sentences are separated by two spaces.
    QVERIFY(!QRegularExpression("[a-z]\\. [A-Z]").match(text).hasMatch());
}

// A page count of 0 stands for "two or more": printout() then leaves the exact number open, as it
// depends on where the words wrap.
void HelpTest::printout_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("tokens");

    QTest::newRow("empty text: one page with only its footer") << QString() << 1 << 0;
    QTest::newRow("one page") << numberedLines(20) << 1 << 20;
    // Three pages for 150 lines holds as long as a page takes from 50 to 74 lines. Changing the
    // font or line height of the printout may move it out of that range.
    QTest::newRow("three pages of lines") << numberedLines(150) << 3 << 150;
    QTest::newRow("wrapped paragraphs across page breaks")
        << numberedParagraphs(16, 90) << 0 << 16 * 90;
}

void HelpTest::printout() {
    QFETCH(QString, text);
    QFETCH(int, pages);
    QFETCH(int, tokens);

    RunningApp app;
    // The text goes into the open window, not into the design text, so the printout has to come
    // from what the window holds at the time of the command.
    Help().TextArea1().SetText(text);
    // Named after the row, so that the rows don't read each other's output.
    const QString pdf = output_.filePath(QTest::currentDataTag() + QStringLiteral(".pdf"));
    // The answer has to be prepared before the command is chosen, because the dialog comes up
    // while ChooseMenuItem() is running.
    PrintDialogs::SetNextOutputFile(pdf);
    // Taken right before and right after the command, so the time stamped in the footer must lie
    // between the two.
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(ChooseMenuItem("FilePrintHelp"));
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(PrintDialogs::ShownCount(), 1);
    QVERIFY(Window::Find<class Help>() == nullptr);

    const int printed = pageCount(pdf);
    if (pages > 0) {
        QCOMPARE(printed, pages);
    } else {
        QVERIFY2(printed >= 2, qPrintable(QString::number(printed)));
    }
    const QStringList texts = pageTexts(pdf);
    // Two tools must agree on the number of pages, which also shows that pageTexts() cut the text
    // in the right places.
    QCOMPARE(texts.size(), printed);

    // Exactly one footer a page, numbered in order, all with the one stamp of the command.
    static const QRegularExpression footer(QStringLiteral("^\\s*page (\\d+)\\s+(\\S.*\\S)\\s*$"),
                                           QRegularExpression::MultilineOption);
    QStringList stamps;
    for (int page = 0; page < texts.size(); ++page) {
        // The matches are gathered in a list because the iterator can't tell how many there are,
        // and a second footer on a page must fail the test.
        const QList<QRegularExpressionMatch> footers = [&] {
            QList<QRegularExpressionMatch> all;
            for (const QRegularExpressionMatch& m : footer.globalMatch(texts[page])) {
                all.append(m);
            }
            return all;
        }();
        QCOMPARE(footers.size(), 1);
        QCOMPARE(footers.first().captured(1).toInt(), page + 1);
        // The captured stamp begins and ends with a character that isn't a space, so the padding
        // added by the layout stays out and the stamps can be compared directly.
        stamps << footers.first().captured(2);
    }
    // One stamp must remain. If the clock were read anew for each page, a printout running past a
    // full minute could carry 10:59 on one page and 11:00 on the next.
    stamps.removeDuplicates();
    QCOMPARE(stamps.size(), 1);
    QVERIFY2(stampsBetween(before, after).contains(stamps.first()), qPrintable(stamps.first()));

    // Every token once, in order: nothing lost or doubled at a page break.
    QCOMPARE(tokenNumbers(texts), oneTo(tokens));
    // With no text the footer must be all there is on the page. simplified() first reduces the
    // layout's runs of spaces and line ends to single spaces.
    if (tokens == 0) {
        QCOMPARE(texts.first().simplified(), QStringLiteral("page 1 ") + stamps.first());
    }
}

void HelpTest::pageGeometry() {
    // Body lines stay inside their block, which starts 36 points into the 540 by 720 page; the
    // footer stands below the block, "page N" at 40 and the stamp at 100. The page lies on
    // Letter paper with half an inch of margin on every side.
    RunningApp app;
    Help().TextArea1().SetText(numberedLines(150));
    const QString pdf = output_.filePath(QStringLiteral("geometry.pdf"));
    PrintDialogs::SetNextOutputFile(pdf);
    QVERIFY(ChooseMenuItem("FilePrintHelp"));
    QVERIFY(run("pdfinfo", {pdf}).contains(QRegularExpression("Page size:\\s+612 x 792 pts")));

    // Half an inch is 36 points, and 612 x 792 less 36 on every side leaves the 540 x 720 page.
    // The positions found are measured on the paper, so the margin is added to each expected one:
    // the body runs from 72 down to 744.
    constexpr double margin = 36;
    const QList<Word> found = words(pdf);
    QVERIFY(!found.isEmpty());
    // Indexed by page number, with entry 0 unused. It has room for three pages, which is what 150
    // lines take in printout_data(); a longer text needs a longer list.
    QList<int> linesPerPage(4, 0);
    for (const Word& word : found) {
        // Counting the tokens counts the lines, as a line holds just one. The word "line" after it
        // is passed over, and the half point allowed below absorbs rounding in the reported boxes.
        if (word.text.startsWith('N')) {
            ++linesPerPage[word.page];
            QVERIFY(word.box.left() >= margin + 36 - 0.5);
            QVERIFY(word.box.top() >= margin + 36 - 0.5);
            QVERIFY2(word.box.bottom() <= margin + 36 + 672 + 0.5,
                     qPrintable(QString::number(word.box.bottom())));
        } else if (word.text == QLatin1String("page")) {
            QCOMPARE(qRound(word.box.left()), int(margin + 40));
            // The top of the word's box may reach up to 12 points above the end of the block, that
            // is to 732 on the paper.
            QVERIFY(word.box.top() > margin + 36 + 672 - 12);
        }
    }
    QCOMPARE(linesPerPage[1] + linesPerPage[2] + linesPerPage[3], 150);
    // The first two pages are filled: the next line would not have fitted.
    QCOMPARE(linesPerPage[1], linesPerPage[2]);
    // Together with the equality above this asks for more than 50 lines a page: 56, 56 and 38
    // would pass, while 50, 50 and 50 would not.
    QVERIFY(linesPerPage[3] < linesPerPage[1]);
    // Takes the first word on page 1 that starts right of 126 and below 736. That leaves out
    // "page" at 76 and the body lines, so the hit is the first word of the stamp, expected at 136.
    const auto stamp = std::find_if(found.begin(), found.end(), [](const Word& w) {
        return w.page == 1 && w.box.left() > margin + 90 && w.box.top() > margin + 700;
    });
    QVERIFY(stamp != found.end());
    QCOMPARE(qRound(stamp->box.left()), int(margin + 100));

    // Text that fills its pages exactly begins no further page, with or without a line end
    // after its last line.
    const int perPage = linesPerPage[1];
    // The capacity is the one measured above, so the case stays exact if the font changes. In the
    // second string the closing carriage return must not count as a further, empty line, which
    // would call for a third page.
    for (const QString& exact : {numberedLines(2 * perPage), numberedLines(2 * perPage) + '\r'}) {
        const QString full = output_.filePath(QStringLiteral("full.pdf"));
        Help().TextArea1().SetText(exact);
        PrintDialogs::SetNextOutputFile(full);
        QVERIFY(ChooseMenuItem("FilePrintHelp"));
        QCOMPARE(pageCount(full), 2);
        QCOMPARE(tokenNumbers(pageTexts(full)), oneTo(2 * perPage));
        // Printing has closed the help window, so Help() opens a new one in the next round.
        GUI().Show();
    }
}

void HelpTest::printsEditedTextThenForgetsIt() {
    RunningApp app;
    QVERIFY(ChooseMenuItem("HelpShow"));
    // Edited in the open window only. The last comparison of this test proves that HelpText() and
    // the next window don't take the change over.
    Help().TextArea1().SetText("N0001 edited by the user");
    const QString pdf = output_.filePath(QStringLiteral("edited.pdf"));
    PrintDialogs::SetNextOutputFile(pdf);
    QVERIFY(ChooseMenuItem("FilePrintHelp"));
    QVERIFY(Window::Find<class Help>() == nullptr);
    QVERIFY(pageTexts(pdf).join(' ').contains("N0001 edited by the user"));

    // The main window has to be in front again, since "HelpShow" is chosen from the bar of the
    // front window.
    GUI().Show();
    QVERIFY(ChooseMenuItem("HelpShow"));
    QCOMPARE(Help().TextArea1().Text(), HelpText());
}

void HelpTest::printingWhileClosedPrintsDesignText() {
    RunningApp app;
    const QString pdf = output_.filePath(QStringLiteral("design.pdf"));
    PrintDialogs::SetNextOutputFile(pdf);
    QVERIFY(ChooseMenuItem("FilePrintHelp"));
    QVERIFY(Window::Find<class Help>() == nullptr);
    QCOMPARE(pageCount(pdf), 1);
    // simplified() turns line breaks and runs of spaces into single spaces. Phrases are therefore
    // found even where the printout wraps them, and "a.  Type" in the help text is looked for as
    // "a. Type".
    const QString printed = pageTexts(pdf).join(' ').simplified();
    QVERIFY(printed.contains("Fabulor speaks a story"));
    QVERIFY(printed.contains(QStringLiteral("\u00A9")));
    QVERIFY(printed.contains("a. Type into the \"Text Field\"."));
}

void HelpTest::cancelledDialogPrintsNothingAndCloses_data() {
    QTest::addColumn<bool>("helpOpen");
    QTest::newRow("help window open") << true;
    QTest::newRow("help window closed") << false;
}

void HelpTest::cancelledDialogPrintsNothingAndCloses() {
    QFETCH(bool, helpOpen);
    RunningApp app;
    if (helpOpen) {
        QVERIFY(ChooseMenuItem("HelpShow"));
    }
    // The dialog is still shown and counted; only its answer is a cancel. The command must then
    // end quietly, without a message box.
    PrintDialogs::SetNextCancel();
    QVERIFY(ChooseMenuItem("FilePrintHelp"));
    QCOMPARE(PrintDialogs::ShownCount(), 1);
    QVERIFY(Window::Find<class Help>() == nullptr);
    QVERIFY(MessageBoxes::Shown().isEmpty());
    // Nothing of the help window is left behind, not even a hidden one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Windows marked for later deletion go only when their events are delivered, which the line
    // above forces because no event loop is running here. topLevelWidgets() lists hidden widgets
    // too, so a window merely hidden would be found.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QVERIFY(!qobject_cast<class Help*>(widget));
    }
}

void HelpTest::freeStoriesDesign() {
    RunningApp app;
    QVERIFY(ChooseMenuItem("FreeStoriesOpen"));
    class FreeStoryURL& window = FreeStoryURL();
    QCOMPARE(Window::FrontWindow(), &window);
    QCOMPARE(FrameOf(window), (FrameDesign{.title = "Free Stories", .content = {412, 200}}));
    // The Free Stories window shows the application's menu bar, so the application's commands can
    // still be chosen while it is in front.
    QCOMPARE(window.ShownMenuBar(), App().menuBar());

    QCOMPARE(window.PushButton1().geometry(), QRect(103, 24, 206, 20));
    QCOMPARE(window.PushButton1().Caption(), QStringLiteral("Go to Gutenberg Web Site"));
    QVERIFY(window.PushButton1().IsDefault());
    QVERIFY(window.PushButton1().font().bold());
    QCOMPARE(window.StaticText1().geometry(), QRect(20, 62, 372, 118));
    QVERIFY(window.StaticText1().font().bold());
    QVERIFY(window.StaticText1().wordWrap());

    const QString text = window.StaticText1().Text();
    QCOMPARE(text.size(), 243);
    QVERIFY(!text.contains('\n'));
    const QStringList lines = text.split('\r');
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QString(14, ' ') + "Read copyright information carefully.");
    QVERIFY(lines[1].isEmpty());
    for (int step = 1; step <= 5; ++step) {
        QVERIFY(lines[step + 1].startsWith(QString::number(step) + ".  "));
        QVERIFY(lines[step + 1][4] != ' ');
    }
    QVERIFY(lines[6].endsWith("\"Save Story\" button."));
    // The carriage returns are shown as line breaks.
    QVERIFY(window.StaticText1().text().count('\n') == 6);
}

void HelpTest::freeStoriesButtonOpensSiteAndCloses_data() {
    QTest::addColumn<bool>("byReturnKey");
    QTest::newRow("click") << false;
    QTest::newRow("Return key") << true;
}

void HelpTest::freeStoriesButtonOpensSiteAndCloses() {
    QFETCH(bool, byReturnKey);
    RunningApp app;
    QVERIFY(ChooseMenuItem("FreeStoriesOpen"));
    // Kept as a pointer because the button closes the window and a later call of FreeStoryURL()
    // would open another one.
    class FreeStoryURL* first = &FreeStoryURL();
    if (byReturnKey) {
        // The key goes to the window, not to the button: it works because PushButton1 is the
        // default button.
        QTest::keyClick(first, Qt::Key_Return);
    } else {
        QTest::mouseClick(&first->PushButton1(), Qt::LeftButton);
    }
    QCOMPARE(OpenedAddresses::List(), QStringList{QString::fromLatin1(buildinfo::kGutenbergUrl)});
    QVERIFY(OpenedAddresses::List().first().startsWith("http://"));
    QCOMPARE(QUrl(OpenedAddresses::List().first()).path(), QString());
    QVERIFY(Window::Find<class FreeStoryURL>() == nullptr);

    // The next command brings up a fresh window with the same design.
    QPointer<class FreeStoryURL> gone(first);
    // Carries out the pending deletion, after which `first` must not be used. The QPointer has to
    // be made before this point, while the window still exists; it turns null when the window is
    // destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(gone.isNull());
    QVERIFY(ChooseMenuItem("FreeStoriesOpen"));
    QVERIFY(FreeStoryURL().isVisible());
    QCOMPARE(FreeStoryURL().PushButton1().Caption(), QStringLiteral("Go to Gutenberg Web Site"));
}

void HelpTest::aboutBoxDesign() {
    RunningApp app;
    QVERIFY(ChooseMenuItem("FABUHelpAbout"));
    class AboutBox& about = AboutBox();
    QCOMPARE(Window::FrontWindow(), &about);
    QCOMPARE(FrameOf(about), (FrameDesign{.title = "About...", .content = {264, 258}}));
    QCOMPARE(about.ShownMenuBar(), App().menuBar());

    const QList<std::pair<QWidget*, QRect>> boxes = {
        {&about.PushButton1(), {72, 180, 120, 21}}, {&about.PushButton2(), {72, 217, 120, 21}},
        {&about.StaticText2(), {80, 86, 104, 87}},  {&about.StaticText1(), {20, 20, 224, 45}},
        {&about.StaticText3(), {72, 60, 49, 20}},   {&about.StaticText4(), {126, 60, 66, 20}},
    };
    for (const auto& [control, box] : boxes) {
        QCOMPARE(control->geometry(), box);
    }
    QCOMPARE(about.PushButton1().Caption(), QStringLiteral("Email Author"));
    QCOMPARE(about.PushButton2().Caption(), QStringLiteral("Visit Web Site"));
    QVERIFY(!about.PushButton1().IsDefault() && !about.PushButton2().IsDefault());
    QCOMPARE(about.StaticText1().Text(), QStringLiteral("Fabulor"));
    QCOMPARE(about.StaticText1().font().pixelSize(), 30);
    QCOMPARE(about.StaticText3().Text(), QStringLiteral("Version:"));
    QCOMPARE(about.StaticText4().font().pixelSize(), 12);
    // Alignment holds horizontal and vertical flags together, so testing the one bit leaves the
    // vertical setting open.
    QVERIFY(about.StaticText4().alignment() & Qt::AlignRight);
    QVERIFY(about.StaticText2().alignment() & Qt::AlignHCenter);

    // The credits are two pairs of heading and name with an empty line between them. The names are
    // only required to be there, so changing one doesn't break the test.
    const QStringList credits = about.StaticText2().Text().split('\r');
    QCOMPARE(credits.size(), 5);
    QCOMPARE(credits[0], QStringLiteral("Developed by"));
    QVERIFY(!credits[1].isEmpty());
    QVERIFY(credits[2].isEmpty());
    QCOMPARE(credits[3], QStringLiteral("Sr. Beta Tester"));
    QVERIFY(!credits[4].isEmpty());
    QVERIFY(!about.StaticText2().Text().contains('\n'));
}

void HelpTest::aboutBoxButtonsOpenLinksAndStay() {
    RunningApp app;
    QVERIFY(ChooseMenuItem("FABUHelpAbout"));
    class AboutBox& about = AboutBox();
    const QString mail = "mailto:" + QString::fromLatin1(buildinfo::kAuthorEmail);
    const QString site = QString::fromLatin1(buildinfo::kWebsite);
    // Author, site, author: the third click works only if the window has outlived the first two,
    // and the list compared below also fixes the order of the addresses.
    QTest::mouseClick(&about.PushButton1(), Qt::LeftButton);
    QTest::mouseClick(&about.PushButton2(), Qt::LeftButton);
    QTest::mouseClick(&about.PushButton1(), Qt::LeftButton);
    QCOMPARE(OpenedAddresses::List(), QStringList({mail, site, mail}));
    // A question mark would begin extra fields such as a subject; the link carries the bare
    // address.
    QVERIFY(!mail.contains('?'));
    QVERIFY(site.startsWith("http://"));
    QCOMPARE(Window::Find<class AboutBox>(), &about);
    QVERIFY(about.isVisible());
}

void HelpTest::aboutBoxReadsVersionOncePerWindow() {
    RunningApp app;
    QVERIFY(ChooseMenuItem("FABUHelpAbout"));
    QCOMPARE(AboutBox().StaticText4().Text(), App().LongVersion());
    QVERIFY(AboutBox().StaticText4().Text() != QLatin1String("1.2.0 Intel"));

    // Showing the open window again reads nothing again.
    AboutBox().StaticText4().SetText("changed");
    // Puts the main window in front while the about window stays open behind it, so the command
    // meets an existing window and must leave its "changed" label alone.
    GUI().Show();
    QVERIFY(ChooseMenuItem("FABUHelpAbout"));
    QCOMPARE(AboutBox().StaticText4().Text(), QStringLiteral("changed"));

    // Closing ends the life of the changed label. The window opened next has to fill in the
    // version again.
    AboutBox().Close();
    GUI().Show();
    QVERIFY(ChooseMenuItem("FABUHelpAbout"));
    QCOMPARE(AboutBox().StaticText4().Text(), App().LongVersion());
}

// Supplies main() with the QApplication that the windows need. The moc output is included below
// because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(HelpTest)
#include "tst_help.moc"
