#pragma once

// How a story is cut into the SSML windows that the speech service is given.

#include <QList>
#include <QString>
#include <QStringView>

namespace SpeechText {

// A window ends at the end of a sentence, where the synthesiser pauses anyway: it pauses as long
// at the end of every message. Short sentences go together until a window holds kFewestChars, so
// that a story is not handed over in too many messages; a sentence that does not end within
// kWindowChars ends its window at its last clause end, or else at a word end.
constexpr qsizetype kFewestChars = 100;
constexpr qsizetype kWindowChars = 250;
// A piece of text between two marks holds no more than this many characters, so that a pause
// waits no longer than a word for its mark.
constexpr qsizetype kPieceChars = 36;
// A run of letters without a space that is longer than this has a mark every kRunMarkEvery
// letters (graphemes) too; a letter of a script written without spaces (Chinese, Japanese,
// Thai...) has one after it, and counts as kSpacelessChars characters of a piece and a window.
constexpr qsizetype kLongRun = 32;
constexpr qsizetype kRunMarkEvery = 12;
constexpr qsizetype kSpacelessChars = 8;

// One window of a story: SSML with a mark after every word, and inside long runs of letters,
// each mark named by the offset into the text at which it stands, so that the last mark heard
// is the place to go on from. A mark never stands inside a grapheme.
struct Window {
    QString ssml;            // empty when nothing is left to say
    qsizetype end = 0;       // the text up to here is in this window
    QList<qsizetype> marks;  // the places of its marks, in order
};

// The window that starts at `from` (spaces there are skipped).
Window WindowFrom(QStringView text, qsizetype from);

// Appends the text to SSML: the XML specials escaped, and a character that XML may not hold
// read as a space.
void AppendEscaped(QString& out, QStringView text);

}  // namespace SpeechText
