#pragma once

#include <QByteArray>

// A story file that takes minutes to read aloud: a test that acts on a reading finds it still
// going on, whatever it waited for first.
[[nodiscard]] inline QByteArray LongTale() {
    return QByteArray(
               "Once upon a time a little red car lived in a garage at the end of a long and "
               "winding road, and every morning it went out to see the world. ")
        .repeated(40);
}
