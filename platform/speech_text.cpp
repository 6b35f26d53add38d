#include "platform/speech_text.h"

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

Window WindowFrom(QStringView text, qsizetype from, qsizetype budget) {
    const qsizetype size = text.size();
    qsizetype start = from;
    while (start < size && IsSpace(text.at(start))) {
        ++start;
    }
    if (start >= size) {
        return {{}, size};
    }
    QString ssml = QStringLiteral("<speak>");
    ssml.reserve(budget * 2);
    qsizetype at = start;
    while (at < size) {
        qsizetype wordEnd = at;
        while (wordEnd < size && !IsSpace(text.at(wordEnd))) {
            ++wordEnd;
        }
        AppendEscaped(ssml, text.mid(at, wordEnd - at));
        ssml += QStringLiteral("<mark name=\"%1\"/>").arg(wordEnd);
        const QChar last = text.at(wordEnd - 1);
        const bool endsSentence = last == u'.' || last == u'!' || last == u'?';
        qsizetype next = wordEnd;
        while (next < size && IsSpace(text.at(next))) {
            ++next;
        }
        AppendEscaped(ssml, text.mid(wordEnd, next - wordEnd));
        at = next;
        const qsizetype used = at - start;
        if (used >= budget || (endsSentence && used >= budget / 2)) {
            break;
        }
    }
    ssml += QStringLiteral("</speak>");
    return {ssml, at};
}

}  // namespace SpeechText
