#pragma once

#include <QFile>
#include <QRandomGenerator>
#include <QString>

// Writes short story files numbered `from` up to `to` (not included) into the library folder, with
// titles of random letters: the same titles for the same `seed` on every run.
inline void WriteRandomStories(const QString& library, int from, int to, quint32 seed) {
    QRandomGenerator random(seed);
    for (int i = from; i < to; ++i) {
        QString title;
        for (int c = 0; c < 12; ++c) {
            const auto letter = char('a' + random.bounded(26));
            title += QChar(c == 0 ? QChar::toUpper(letter) : letter);
        }
        QFile file(QStringLiteral("%1/%2 %3.txt").arg(library, title).arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("Once upon a time.");
    }
}
