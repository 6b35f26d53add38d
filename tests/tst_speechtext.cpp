// How a story is cut into the windows that the speech service is given: no service, no window.

#include "platform/speech_text.h"

#include <QtTest>

#include <limits>

namespace {

// A window written with the marks shown as |place|, the way a row of the table expects it.
QString Shown(const SpeechText::Window& window) {
    // The wrapper goes first and the marks are rewritten last; entities such as &amp; stay as they
    // are, so a table row has to spell them out.
    QString shown = window.ssml;
    shown.remove(QStringLiteral("<speak>")).remove(QStringLiteral("</speak>"));
    static const QRegularExpression mark(QStringLiteral("<mark name=\"(\\d+)\"/>"));
    shown.replace(mark, QStringLiteral("|\\1|"));
    return shown;
}

// Every window of the text, from its beginning, as Shown writes them.
QStringList AllWindows(const QString& text) {
    // The end of one window is the start of the next, and an empty ssml is the sign that nothing
    // is left to say.
    QStringList windows;
    qsizetype at = 0;
    while (true) {
        const SpeechText::Window window = SpeechText::WindowFrom(text, at);
        if (window.ssml.isEmpty()) {
            break;
        }
        windows << Shown(window);
        // A window that ends where it began would be asked for again without end. The odd entry
        // stops the loop and makes the comparison with the expected list fail instead of hanging
        // the test.
        if (window.end <= at) {
            windows << QStringLiteral("<no progress>");
            break;
        }
        at = window.end;
    }
    return windows;
}

// Every window's text, the markup taken out.
QStringList WindowTexts(const QString& text) {
    // Works on what Shown has written, so a text that itself holds digits between two bars would
    // lose them here.
    QStringList texts = AllWindows(text);
    static const QRegularExpression mark(QStringLiteral("\\|\\d+\\|"));
    for (QString& window : texts) {
        window.remove(mark);
    }
    return texts;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot named before that ending, which then runs once for each row. The names of a pair must
// therefore change together.
class SpeechTextTest : public QObject {
    Q_OBJECT
private slots:
    void windows_data();
    void windows();
    void windowEnds_data();
    void windowEnds();
    void marksAreWholeGraphemesAndKeepTheirPlace_data();
    void marksAreWholeGraphemesAndKeepTheirPlace();
    void fromAMarkGoesOnThere();
    void textWithoutSpaceIsCutQuickly();
};

// The number in a mark is a place in the source text, counted in QChars from its beginning, and
// not a place in the ssml. In the row with the spaces, two leading spaces are dropped from the
// output but still counted, so "The" ends at 5 and not at 3.
void SpeechTextTest::windows_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("windows");
    QTest::newRow("nothing") << QString() << QStringList();
    QTest::newRow("only spaces") << QStringLiteral(" \n\t ") << QStringList();
    QTest::newRow("a mark after every word, spaces kept")
        << QStringLiteral("  The moon  is round")
        << QStringList{"The|5| moon|10|  is|14| round|20|"};
    // Escaping doesn't move the marks: the ampersand becomes five characters, yet its mark goes
    // from 3 to 5, for one space and one sign. The control character and the lone surrogate each
    // become a space, which keeps the count right up to 28. The literal is split after \x01
    // because the letter b would otherwise be read as one more hex digit.
    QTest::newRow("XML specials and characters XML may not hold")
        << QStringLiteral(
               "Tom & <Jerry> \"x\" 'y' a\x01"
               "b ") +
               QChar(0xD800) + QStringLiteral("z")
        << QStringList{
               "Tom|3| &amp;|5| &lt;Jerry&gt;|13| &quot;x&quot;|17| &apos;y&apos;|21| a|23| "
               "b|25|  z|28|"};
    // The address starts at 4 and gets a mark after every 12 characters, at 16, 28, 40 and 52,
    // then one at its end, 58.
    QTest::newRow("a long run has marks inside it")
        << QStringLiteral("see https://example.com/a/very/long/path/to/somewhere/else now")
        << QStringList{
               "see|3| https://exam|16|ple.com/a/ve|28|ry/long/path|40|/to/somewher|52|e/else|58| "
               "now|62|"};
    QTest::newRow("Chinese: a mark after every letter")
        << QStringLiteral("\u4ECE\u524D\u6709\u5EA7\u5C71\u3002\u5C71\u91CC")
        << QStringList{"\u4ECE|1|\u524D|2|\u6709|3|\u5EA7|4|\u5C71|5|\u3002|6|\u5C71|7|\u91CC|8|"};
    QTest::newRow("Japanese among Latin letters")
        << QStringLiteral("Tokyo\u6771\u4EAC is big")
        << QStringList{"Tokyo|5|\u6771|6|\u4EAC|7| is|10| big|14|"};
}

void SpeechTextTest::windows() {
    QFETCH(QString, text);
    QFETCH(QStringList, windows);
    QCOMPARE(AllWindows(text), windows);
}

// A window ends where the synthesiser pauses anyway: at a sentence end, once it holds enough.
void SpeechTextTest::windowEnds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("windows");
    const QString moon = QStringLiteral("The moon is round. ");
    const QString went = QStringLiteral("and on it went, ");
    const QString car = QStringLiteral(
        "Once upon a time a little red car lived in a garage at the end of a long and winding "
        "road, and it was happy there. ");
    QTest::newRow("short sentences go together")
        << QStringLiteral("Hi. Who are you? Me!\u201D Yes")
        << QStringList{QStringLiteral("Hi. Who are you? Me!\u201D Yes")};
    // One sentence has 19 characters, so five make 95 and the window goes on; the sixth brings it
    // to 114 and its end closes the window.
    QTest::newRow("a sentence end ends the window once it holds 100 characters")
        << moon.repeated(7) << QStringList{moon.repeated(6), moon};
    QTest::newRow("a sentence past 100 characters ends its window")
        << QStringLiteral("Hi. ") + car + QStringLiteral("Next.")
        << QStringList{QStringLiteral("Hi. ") + car, QStringLiteral("Next.")};
    // Each clause has 16 characters: 15 of them make 240, and a sixteenth would make 256, more
    // than a window takes.
    QTest::newRow("a long sentence ends its window at its last clause end")
        << went.repeated(20) << QStringList{went.repeated(15), went.repeated(5)};
    // The long sentence has 14 times 16 plus 26, which is 250 characters and just fits alone. With
    // "Hi. " before it there would be 254, so the first window closes after 4 characters, far
    // below the usual 100.
    QTest::newRow("a sentence that does not fit after another starts a window of its own")
        << QStringLiteral("Hi. ") + went.repeated(14) + QStringLiteral("and so on to the far end. ")
        << QStringList{QStringLiteral("Hi. "),
                       went.repeated(14) + QStringLiteral("and so on to the far end. ")};
    // Fifty words with their spaces make 250 characters; one more would make 255.
    QTest::newRow("without a sign, a window ends at a word end")
        << QStringLiteral("word ").repeated(60)
        << QStringList{QStringLiteral("word ").repeated(50), QStringLiteral("word ").repeated(10)};
}

void SpeechTextTest::windowEnds() {
    QFETCH(QString, text);
    QFETCH(QStringList, windows);
    QCOMPARE(WindowTexts(text), windows);
}

void SpeechTextTest::marksAreWholeGraphemesAndKeepTheirPlace_data() {
    QTest::addColumn<QString>("text");
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("letters with combining accents") << QStringLiteral("e\u0301").repeated(200);
    QTest::newRow("characters outside the basic plane") << emoji.repeated(200);
    // One family takes 8 QChars, so a plain cut after 12 would fall inside the second one.
    QTest::newRow("family emoji joined by zero-width joiners")
        << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467").repeated(60);
    QTest::newRow("Thai with its vowel signs")
        << QStringLiteral("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35").repeated(12);
    QTest::newRow("a long word in the middle of a story")
        << QStringLiteral("It said ") + QStringLiteral("abcdefghij").repeated(30) +
               QStringLiteral(" and stopped.");
}

// Checks rules that hold for any window instead of exact output, so the rows need no expected
// column.
void SpeechTextTest::marksAreWholeGraphemesAndKeepTheirPlace() {
    QFETCH(QString, text);
    // Marks are places in the whole text, so one finder over that text serves all the windows.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    qsizetype windows = 0;
    QString spoken;
    while (true) {
        const SpeechText::Window window = SpeechText::WindowFrom(text, at);
        if (window.ssml.isEmpty()) {
            break;
        }
        ++windows;
        QVERIFY(!window.marks.isEmpty());
        for (qsizetype mark : window.marks) {
            graphemes.setPosition(mark);
            QVERIFY2(graphemes.isAtBoundary(),
                     qPrintable(QStringLiteral("a mark inside a grapheme at %1").arg(mark)));
        }
        QCOMPARE(window.marks.last() <= window.end, true);
        // Between two marks there is never more than a short stretch of text.
        qsizetype before = at;
        // Counting starts at the beginning of the window, so the stretch before its first mark is
        // held to the limit too.
        for (qsizetype mark : window.marks) {
            QVERIFY2(mark - before <= SpeechText::kPieceChars,
                     qPrintable(QStringLiteral("%1 characters without a mark").arg(mark - before)));
            before = mark;
        }
        QVERIFY(window.end > at);
        // Taking out the tags is enough to get the source back because no row holds XML specials
        // or begins with a space; such a row would fail the final comparison.
        QString plain = window.ssml;
        plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        spoken += plain;
        at = window.end;
    }
    // Read window after window, the whole text is said once, in its order.
    QCOMPARE(spoken, text);
    QVERIFY(windows > 1);
}

void SpeechTextTest::fromAMarkGoesOnThere() {
    // A pause stops at a mark and the reading goes on from its place: the rest of the word.
    const QString text = QStringLiteral("One two three four");
    const SpeechText::Window first = SpeechText::WindowFrom(text, 0);
    QCOMPARE(first.marks, (QList<qsizetype>{3, 7, 13, 18}));
    // Starting at 7, on the space after "two", drops that space, while the marks keep the numbers
    // they had in the first window.
    QCOMPARE(Shown(SpeechText::WindowFrom(text, 7)), QStringLiteral("three|13| four|18|"));
    const QString run = QStringLiteral("x").repeated(40);
    // The next mark comes 12 letters after the start, at 24, still counted from the beginning of
    // the text.
    const SpeechText::Window inside = SpeechText::WindowFrom(run, 12);
    QCOMPARE(inside.marks.first(), 24);
}

void SpeechTextTest::textWithoutSpaceIsCutQuickly() {
    // Each window looks at no more than its own part: the first 200 windows of 50 million
    // letters without a space cost what they cost in a text 500 times shorter. The cost is
    // compared, not timed, so that a busy machine or a sanitizer build slows both alike; the
    // quickest of three tries of each is taken.
    const auto cost = [](const QString& text) {
        qint64 quickest = std::numeric_limits<qint64>::max();
        for (int attempt = 0; attempt < 3; ++attempt) {
            QElapsedTimer timer;
            timer.start();
            qsizetype at = 0;
            // With windows of at most about 250 letters, 200 of them use some 50,000, so even the
            // short text of 100,000 doesn't run out.
            for (int i = 0; i < 200; ++i) {
                const SpeechText::Window window = SpeechText::WindowFrom(text, at);
                // The ssml is longer than its text because of the marks: 12 letters with a mark
                // such as <mark name="12345"/> take 32 characters, under three times as many. The
                // largest qint64 is returned as a sign of failure, not as a time.
                if (window.end <= at || window.ssml.size() >= 4 * SpeechText::kWindowChars) {
                    return std::numeric_limits<qint64>::max();
                }
                at = window.end;
            }
            quickest = std::min(quickest, timer.nsecsElapsed());
        }
        return quickest;
    };
    const qint64 shortText = cost(QString(100'000, QLatin1Char('a')));
    const qint64 longText = cost(QString(50'000'000, QLatin1Char('a')));
    // This has to come before the comparison below, where ten times the failure value would
    // overflow.
    QVERIFY2(shortText != std::numeric_limits<qint64>::max() &&
                 longText != std::numeric_limits<qint64>::max(),
             "a window made no progress or grew too long");
    // Both sides cut the same number of windows, so the times should be close. Work that grew with
    // the length of the text would come out near 500 times, and the factor of 10 leaves room for
    // noise.
    QVERIFY2(longText < 10 * shortText,
             qPrintable(QStringLiteral("%1 ms for the long text, %2 ms for the short one")
                            .arg(double(longText) / 1e6)
                            .arg(double(shortText) / 1e6)));
}

QTEST_GUILESS_MAIN(SpeechTextTest)
#include "tst_speechtext.moc"
