/*
 * Holds the shared globals and empties them together at shutdown.
 */
#include "module1.h"

#include "platform/speech.h"

namespace Module1 {
QString Book;
QString S;
std::shared_ptr<SpeechMBS> sp;
std::shared_ptr<VoiceMBS> vo;
std::shared_ptr<SpeechChannelMBS> sc;
int DefaultFolder = 0;

void Release() {
    Book.clear();
    S.clear();
    // The channel goes before the speech and voice objects.
    sc.reset();
    sp.reset();
    vo.reset();
    DefaultFolder = 0;
}
}  // namespace Module1
