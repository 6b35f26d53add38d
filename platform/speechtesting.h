#pragma once

#include <QStringList>

// Replaces the speech service for tests of the code that uses speech: every operation is written
// to a log instead of being spoken, and the results it gives are the ones set here.
namespace SpeechTesting {

struct Settings {
    bool available = true;       // SpeechMBS::Available
    bool hasVoice = true;        // DefaultVoice non-null
    bool speakResult = true;     // what Speak returns
    bool pauseResult = true;     // PauseEndOfWord
    bool continueResult = true;  // ContinueSpeech
};

// No speech service: every operation is recorded. Channels are numbered from 1 again and the log
// starts empty; channels made before keep writing to the log they were made with.
void UseRecorder(Settings settings = {});
// The real speech service (the default).
void UseSystem();

// The recorded operations, oldest first:
//   "new channel N", "N speak: <text>", "N pause", "N continue", "N release",
//   "system: <text>" (interrupt false), "system interrupt: <text>" (interrupt true).
// Empty while the real service is in use.
[[nodiscard]] QStringList Log();
void ClearLog();

}  // namespace SpeechTesting
