#include "platform/speech_backend.h"

namespace {

class DispatcherEngine final : public SpeechBackend::Engine {
public:
    SpeechBackend::Probe Query() override { return {}; }
    std::shared_ptr<SpeechChannelMBS> NewChannel() override { return nullptr; }
    void SpeakSystem(const QString&, bool) override {}
};

}  // namespace

namespace SpeechBackend {

std::shared_ptr<Engine> Dispatcher() {
    static const std::shared_ptr<Engine> engine = std::make_shared<DispatcherEngine>();
    return engine;
}

}  // namespace SpeechBackend
