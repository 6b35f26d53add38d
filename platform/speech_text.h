#pragma once

// How a story is cut into the SSML windows that the speech service is given.

#include <QString>
#include <QStringView>

namespace SpeechText {

// One window of a story: SSML with a mark after every word, each mark named by the offset
// into the text just past it, so that the last mark heard is the place to go on from.
struct Window {
    QString ssml;       // empty when nothing is left to say
    qsizetype end = 0;  // the text up to here is in this window
};

// The words from `from` on, about `budget` characters of them, ending at the end of a sentence
// when one is near.
Window WindowFrom(QStringView text, qsizetype from, qsizetype budget);

// Appends the text to SSML: the XML specials escaped, and a character that XML may not hold
// read as a space.
void AppendEscaped(QString& out, QStringView text);

}  // namespace SpeechText
