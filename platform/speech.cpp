/*
 * Connects the public speech classes to a replaceable engine kept in one process-wide slot. A
 * SpeechMBS takes the current engine and queries it once when it is made; Available and
 * DefaultVoice then answer from that stored result. SpeakSystem looks up the current engine at
 * each call instead.
 */
#include "platform/speech.h"

#include "platform/speech_backend.h"

#include <utility>

namespace SpeechBackend {

namespace {
std::shared_ptr<Engine>& CurrentSlot() {
    static std::shared_ptr<Engine> engine;
    return engine;
}
}  // namespace

std::shared_ptr<Engine> Current() {
    auto& engine = CurrentSlot();
    // Setting a null engine empties the slot, so the next call here falls back to Dispatcher().
    if (!engine) {
        engine = Dispatcher();
    }
    return engine;
}

void SetCurrent(std::shared_ptr<Engine> engine) {
    CurrentSlot() = std::move(engine);
}

}  // namespace SpeechBackend

namespace {

class EngineVoice final : public VoiceMBS {
public:
    explicit EngineVoice(std::shared_ptr<SpeechBackend::Engine> engine)
        : engine_(std::move(engine)) {}
    std::shared_ptr<SpeechChannelMBS> NewChannel() override { return engine_->NewChannel(); }

private:
    // Shared, so a voice can outlive its SpeechMBS and a change of the current engine.
    std::shared_ptr<SpeechBackend::Engine> engine_;
};

}  // namespace

struct SpeechMBS::State {
    std::shared_ptr<SpeechBackend::Engine> engine;
    SpeechBackend::Probe probe;
};

SpeechMBS::SpeechMBS() : state_(std::make_unique<State>()) {
    state_->engine = SpeechBackend::Current();
    state_->probe = state_->engine->Query();
}

SpeechMBS::~SpeechMBS() = default;

bool SpeechMBS::Available() const {
    return state_->probe.available;
}

std::shared_ptr<VoiceMBS> SpeechMBS::DefaultVoice() const {
    if (!state_->probe.hasVoice) {
        return nullptr;
    }
    return std::make_shared<EngineVoice>(state_->engine);
}

void SpeakSystem(const QString& text, bool interrupt) {
    SpeechBackend::Current()->SpeakSystem(text, interrupt);
}
