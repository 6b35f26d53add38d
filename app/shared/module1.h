#pragma once

#include <QString>

#include <memory>

class SpeechMBS;
class VoiceMBS;
class SpeechChannelMBS;

// The shared globals. They live for the whole run; none is saved between runs.
namespace Module1 {
// The text last taken: a built-in story whose text area got the focus, or the file last loaded
// into the story editor.
extern QString Book;
// The text last handed to the reading channel.
extern QString S;
extern std::shared_ptr<SpeechMBS> sp;
extern std::shared_ptr<VoiceMBS> vo;
extern std::shared_ptr<SpeechChannelMBS> sc;
// The story editor's load-folder choice: 0 none remembered yet, 1 the library folder,
// 2 "My Documents".
extern int DefaultFolder;

// Empties every global and drops its reference; releasing the channel ends a reading.
void Release();
}  // namespace Module1
