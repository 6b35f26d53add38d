#pragma once

// How a story is cut into the SSML windows that the speech service is given.

#include <QList>
#include <QString>
#include <QStringView>

namespace SpeechText {

// A window holds about this many characters: what the speech service holds of a story is the
// rest of the window being spoken and at most one more, and it goes on speaking that after the
// program has died.
constexpr qsizetype kWindowChars = 36;
// A window ends at the end of a clause once it holds this many characters: the synthesiser
// pauses at the end of each window, and there a pause is due anyway. It always ends at the end
// of a sentence.
constexpr qsizetype kClauseChars = 16;
// A run of letters without a space that is longer than this has a mark every kRunMarkEvery
// letters (graphemes) too; a letter of a script written without spaces (Chinese, Japanese,
// Thai...) has one after it, and counts as kSpacelessChars characters of the window.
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
