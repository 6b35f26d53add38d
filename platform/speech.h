#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Speech synthesis on the system's speech service. The objects are held by shared pointers:
// releasing the last reference to a channel ends whatever it was speaking, at once.

class SpeechChannelMBS {
public:
    virtual ~SpeechChannelMBS() = default;
    // Takes a copy of the text and starts speaking it in the background; returns at once. A text
    // handed over while the channel is still speaking takes the place of the earlier one.
    virtual bool Speak(const QString& text) = 0;
    // Stops at the end of the word being spoken and keeps the place.
    virtual bool PauseEndOfWord() = 0;
    // Goes on from the word after the place where the channel paused.
    virtual bool ContinueSpeech() = 0;
};

class VoiceMBS {
public:
    virtual ~VoiceMBS() = default;
    // A new channel that speaks with this voice at the system's speaking rate.
    virtual std::shared_ptr<SpeechChannelMBS> NewChannel() = 0;
};

class SpeechMBS {
public:
    SpeechMBS();
    ~SpeechMBS();
    // True when the system's speech synthesis can be used.
    [[nodiscard]] bool Available() const;
    // The system's default voice, or null when there is none.
    [[nodiscard]] std::shared_ptr<VoiceMBS> DefaultVoice() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The system speech call: speaks the text with the system voice and returns at once. With
// interrupt true it first cuts off whatever this call is still saying; it never touches a
// channel's speech.
void SpeakSystem(const QString& text, bool interrupt);
