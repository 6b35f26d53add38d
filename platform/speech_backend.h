#pragma once

#include "platform/speech.h"

#include <QString>

#include <memory>

// The engine behind the public speech classes: speech-dispatcher in the program, a recorder in the
// handler tests. Every call comes from the user-interface thread.
namespace SpeechBackend {

struct Probe {
    bool available = false;
    bool hasVoice = false;
};

class Engine {
public:
    virtual ~Engine() = default;
    // Asked once for each new SpeechMBS: what the service offers at this moment.
    virtual Probe Query() = 0;
    virtual std::shared_ptr<SpeechChannelMBS> NewChannel() = 0;
    virtual void SpeakSystem(const QString& text, bool interrupt) = 0;
};

// The engine that new speech objects use; objects made earlier keep the engine they were made on.
std::shared_ptr<Engine> Current();
void SetCurrent(std::shared_ptr<Engine> engine);

// speech-dispatcher, made on first use and kept for the life of the process.
std::shared_ptr<Engine> Dispatcher();

}  // namespace SpeechBackend
