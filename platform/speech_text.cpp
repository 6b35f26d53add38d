#include "platform/speech_text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace SpeechText {

namespace {

// XML text may not hold most control characters, lone surrogates or U+FFFE/U+FFFF: one of them
// in a story would make the whole window unreadable to the synthesiser, so it is read as a space.
bool XmlAllowed(char16_t c) {
    if (c < 0x20) {
        return c == u'\t' || c == u'\n' || c == u'\r';
    }
    return c != 0xFFFE && c != 0xFFFF;
}

bool IsSpace(QChar c) {
    return c.isSpace() || !XmlAllowed(c.unicode());
}

}  // namespace

void AppendEscaped(QString& out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || !XmlAllowed(c.unicode())) {
            out += QLatin1Char(' ');
            continue;
        }
        switch (c.unicode()) {
            case u'<':
                out += QLatin1String("&lt;");
                break;
            case u'>':
                out += QLatin1String("&gt;");
                break;
            case u'&':
                out += QLatin1String("&amp;");
                break;
            case u'"':
                out += QLatin1String("&quot;");
                break;
            case u'\'':
                out += QLatin1String("&apos;");
                break;
            default:
                out += c;
        }
    }
}

namespace {

// Where the window may stop: after a mark, and after the spaces that follow it.
struct Piece {
    qsizetype mark = 0;  // the place of the mark that ends it
    qsizetype end = 0;   // past the spaces after the mark
    qsizetype chars = 0;
    bool endsSentence = false;
    bool endsClause = false;
};

// Closing quotes and brackets after a sentence's or clause's last mark.
bool IsCloser(char32_t c) {
    switch (c) {
        case u'"':
        case u'\'':
        case u')':
        case u']':
        case u'\u2019':
        case u'\u201D':
        case u'\u00BB':
        case u'\u300D':
        case u'\u300F':
            return true;
        default:
            return false;
    }
}

char16_t LastSign(QStringView word) {
    qsizetype last = word.size() - 1;
    while (last > 0 && IsCloser(word.at(last).unicode())) {
        --last;
    }
    return last >= 0 ? word.at(last).unicode() : u' ';
}

bool EndsSentence(QStringView word) {
    switch (LastSign(word)) {
        case u'.':
        case u'!':
        case u'?':
        case u'\u2026':
        case u'\u3002':
        case u'\uFF01':
        case u'\uFF1F':
            return true;
        default:
            return false;
    }
}

bool EndsClause(QStringView word) {
    switch (LastSign(word)) {
        case u',':
        case u';':
        case u':':
        case u'\u2013':
        case u'\u2014':
        case u'\u3001':
        case u'\uFF0C':
        case u'\uFF1B':
        case u'\uFF1A':
            return true;
        default:
            return false;
    }
}

// Scripts written without spaces between words: each letter is read as a word of its own.
bool WrittenWithoutSpaces(char32_t c) {
    switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Thai:
        case QChar::Script_Lao:
        case QChar::Script_Khmer:
        case QChar::Script_Myanmar:
            return true;
        default:
            return false;
    }
}

char32_t CodePointAt(QStringView text, qsizetype at) {
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    }
    return c.unicode();
}

// No more than this of a run is looked at for one piece, so that a text without a space
// costs no more to cut than any other.
constexpr qsizetype kScanChars = 4096;

// The piece of text that starts at `at`, where there is no space.
Piece PieceAt(QStringView text, qsizetype at) {
    const qsizetype size = text.size();
    const qsizetype limit = std::min(size, at + kScanChars);
    qsizetype runEnd = at;
    while (runEnd < limit && !IsSpace(text.at(runEnd))) {
        ++runEnd;
    }
    const bool cutShort = runEnd == limit && limit < size && !IsSpace(text.at(limit));
    // A reading that goes on from a mark inside a run starts a piece there.
    qsizetype runStart = at;
    while (runStart > std::max<qsizetype>(0, at - kScanChars) && !IsSpace(text.at(runStart - 1))) {
        --runStart;
    }
    const bool longRun = cutShort || runEnd - runStart > kLongRun;

    const QStringView run = text.mid(at, runEnd - at);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run);
    Piece piece;
    qsizetype from = 0;
    qsizetype count = 0;
    while (from < run.size()) {
        qsizetype to = graphemes.toNextBoundary();
        if (to <= from) {
            to = run.size();
        }
        const bool spaceless = WrittenWithoutSpaces(CodePointAt(run, from));
        const qsizetype chars = spaceless ? kSpacelessChars : to - from;
        if (count > 0 && piece.chars + chars > kPieceChars) {
            to = from;  // the mark goes before this grapheme
        } else {
            piece.chars += chars;
            ++count;
        }
        const bool full = to == from;
        from = to;
        if (from < run.size() &&
            (full || spaceless || WrittenWithoutSpaces(CodePointAt(run, from)) ||
             (longRun && count >= kRunMarkEvery))) {
            piece.mark = piece.end = at + from;
            piece.endsSentence = EndsSentence(run.first(from));
            piece.endsClause = EndsClause(run.first(from));
            return piece;
        }
    }
    piece.mark = runEnd;
    if (cutShort) {
        // A grapheme longer than the part looked at: at least its surrogate pairs stay whole.
        if (text.at(runEnd - 1).isHighSurrogate() && runEnd - 1 > at) {
            --piece.mark;
        }
        piece.end = piece.mark;
        return piece;
    }
    piece.endsSentence = EndsSentence(run);
    piece.endsClause = EndsClause(run);
    piece.end = runEnd;
    while (piece.end < size && IsSpace(text.at(piece.end))) {
        ++piece.end;
    }
    return piece;
}

}  // namespace

Window WindowFrom(QStringView text, qsizetype from) {
    const qsizetype size = text.size();
    qsizetype at = std::max<qsizetype>(from, 0);
    while (at < size && IsSpace(text.at(at))) {
        ++at;
    }
    Window window;
    window.end = at;
    if (at >= size) {
        return window;
    }
    window.ssml = QStringLiteral("<speak>");
    // Where the window can end instead, should it fill up before a sentence ends it.
    struct Cut {
        qsizetype ssml = -1;
        qsizetype marks = 0;
        qsizetype end = 0;
    };
    Cut sentence;
    Cut clause;
    qsizetype chars = 0;
    while (at < size) {
        const Piece piece = PieceAt(text, at);
        if (!window.marks.isEmpty() && chars + piece.chars > kWindowChars) {
            const Cut& cut = sentence.ssml >= 0 ? sentence : clause;
            if (cut.ssml >= 0) {
                window.ssml.truncate(cut.ssml);
                window.marks.resize(cut.marks);
                at = cut.end;
            }
            break;
        }
        AppendEscaped(window.ssml, text.mid(at, piece.mark - at));
        window.ssml += QStringLiteral("<mark name=\"%1\"/>").arg(piece.mark);
        AppendEscaped(window.ssml, text.mid(piece.mark, piece.end - piece.mark));
        window.marks.append(piece.mark);
        chars += piece.chars + (piece.end - piece.mark);  // the spaces take their time too
        at = piece.end;
        if (piece.endsSentence && chars >= kFewestChars) {
            break;
        }
        if (piece.endsSentence || piece.endsClause) {
            (piece.endsSentence ? sentence : clause) = {window.ssml.size(), window.marks.size(),
                                                        at};
        }
    }
    window.ssml += QStringLiteral("</speak>");
    window.end = at;
    return window;
}

}  // namespace SpeechText
