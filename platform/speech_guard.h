#pragma once

// speech-dispatcher goes on reading what a client queued after the client has gone. When the
// program dies without closing its connections (a crash, SIGKILL, the OOM killer), a story would
// go on being read to nobody's wish. A small process of the program's own, the guard, outlives it
// for a moment and cancels the speech of the connections that were still open.

#include <cstddef>
#include <memory>

namespace SpeechGuard {

// While it lives, the speech that one client of the daemon has queued ends as soon as this
// process ends, however it ends.
class Watch {
public:
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    // The client is forgotten: its connection has closed, which ended its speech already.
    ~Watch();

    struct Entry;

private:
    Watch(Entry* entry, size_t client) : entry_(entry), client_(client) {}
    friend std::unique_ptr<Watch> Start(size_t client);

    Entry* entry_;
    size_t client_;
};

// Watches a client of the daemon at libspeechd's default address, to which its connection has
// just been made. Null when no guard can be had; the client's speech then outlives a crash.
// Safe on any thread.
std::unique_ptr<Watch> Start(size_t client);

}  // namespace SpeechGuard
