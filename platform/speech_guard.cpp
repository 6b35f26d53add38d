#include "platform/speech_guard.h"

#include "platform/speech_connection.h"

#include <QByteArray>

#include <libspeechd.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

// The program holds the write end of a pipe, the guard its read end. The program writes
// "+<client id>\n" when a story's connection is made and "-<client id>\n" once it has closed.
// When the program is gone, however it ended, the kernel closes the write end and the guard reads
// the end of the file: it connects to the daemon, sends "CANCEL <client id>" (what libspeechd's
// spd_cancel_uid sends) for every client still listed, and ends. After a normal exit the list is
// empty and it just ends.
//
// The guard is forked from a program that runs many threads, so until it ends it may call only
// async-signal-safe functions: plain system calls, no allocation, no Qt, no libspeechd, no stdio.
// Everything it needs is made before the fork.

namespace {

// Far more than a program ever holds open at once: it has one or two story connections.
constexpr int kMostClients = 256;
// How long the guard waits for the daemon at each step before it gives up.
constexpr int kStepMs = 2000;

struct DaemonAddress {
    sockaddr_storage peer{};
    socklen_t length = 0;
};

// Where libspeechd connects now: the key that tells addresses apart, and the socket address,
// resolved here because the guard cannot look a host name up.
bool ResolveDaemon(QByteArray& key, DaemonAddress& address) {
    key = SpeechDispatcher::DefaultAddress();
    char* error = nullptr;
    SPDConnectionAddress* spd = key.isEmpty() ? nullptr : spd_get_default_address(&error);
    std::free(error);
    if (!spd) {
        return false;
    }
    bool ok = false;
    if (spd->method == SPD_METHOD_UNIX_SOCKET && spd->unix_socket_name) {
        if (const auto peer = SpeechDispatcher::UnixSocketAddress(spd->unix_socket_name)) {
            std::memcpy(&address.peer, &*peer, sizeof *peer);
            address.length = sizeof *peer;
            ok = true;
        }
    } else if (spd->method == SPD_METHOD_INET_SOCKET && spd->inet_socket_host) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const QByteArray port = QByteArray::number(spd->inet_socket_port);
        if (getaddrinfo(spd->inet_socket_host, port.constData(), &hints, &found) == 0) {
            if (found->ai_addrlen <= sizeof address.peer) {
                std::memcpy(&address.peer, found->ai_addr, found->ai_addrlen);
                address.length = found->ai_addrlen;
                ok = true;
            }
            freeaddrinfo(found);
        }
    }
    SPDConnectionAddress__free(spd);
    return ok;
}

// ---- The guard process: async-signal-safe from here to the end of RunGuard.

bool WaitFor(int fd, short events) {
    pollfd wanted{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&wanted, 1, kStepMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (wanted.revents & events) != 0;
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT)) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

size_t AppendNumber(char* out, size_t number) {
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    for (size_t i = 0; i < count; ++i) {
        out[i] = digits[count - 1 - i];
    }
    return count;
}

void CancelClients(const DaemonAddress& daemon, const size_t* clients, int count) {
    const int fd = ::socket(daemon.peer.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return;
    }
    // A daemon that has stopped answering must not keep the guard for long.
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&daemon.peer), daemon.length) == 0 ||
        ((errno == EINPROGRESS || errno == EAGAIN) && WaitFor(fd, POLLOUT));
    if (connected) {
        static constexpr char kCancel[] = "CANCEL ";
        char commands[kMostClients * 32];
        size_t size = 0;
        for (int i = 0; i < count; ++i) {
            std::memcpy(commands + size, kCancel, sizeof kCancel - 1);
            size += sizeof kCancel - 1;
            size += AppendNumber(commands + size, clients[i]);
            commands[size++] = '\r';
            commands[size++] = '\n';
        }
        if (SendAll(fd, commands, size)) {
            // Each command has a one-line reply; the daemon has acted on all once they are in.
            int replies = 0;
            char reply[256];
            while (replies < count && WaitFor(fd, POLLIN)) {
                const ssize_t got = ::read(fd, reply, sizeof reply);
                if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
                    continue;
                }
                if (got <= 0) {
                    break;
                }
                replies += static_cast<int>(std::count(reply, reply + got, '\n'));
            }
        }
    }
    ::close(fd);
}

void CloseAllBut(int keep, int highestFd) {
    if (keep > 0 && ::close_range(0, static_cast<unsigned>(keep) - 1, 0) != 0) {
        for (int fd = 0; fd < keep; ++fd) {
            ::close(fd);
        }
    }
    if (::close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) != 0) {
        for (int fd = keep + 1; fd <= highestFd; ++fd) {
            ::close(fd);
        }
    }
}

[[noreturn]] void RunGuard(int input, const DaemonAddress& daemon, int highestFd) {
    // A Ctrl+C in a terminal reaches the whole process group: the guard must not end before the
    // program does. The program's own handlers would write to descriptors that are not there.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, nullptr);
    ::sigaction(SIGHUP, &ignore, nullptr);
    ::sigaction(SIGTERM, &ignore, nullptr);
    // Nothing that the program holds may be held by the guard too: not the write end of its own
    // pipe, nor the X connection, nor the output of a terminal or a test run that waits for them.
    CloseAllBut(input, highestFd);

    size_t clients[kMostClients];
    int count = 0;
    char sign = 0;
    size_t number = 0;
    bool digits = false;
    char buffer[512];
    while (true) {
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;  // the program is gone
        }
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c == '+' || c == '-') {
                sign = c;
                number = 0;
                digits = false;
            } else if (c >= '0' && c <= '9') {
                number = number * 10 + static_cast<size_t>(c - '0');
                digits = true;
            } else if (c == '\n' && digits) {
                int at = 0;
                while (at < count && clients[at] != number) {
                    ++at;
                }
                if (sign == '+' && at == count && count < kMostClients) {
                    clients[count++] = number;
                } else if (sign == '-' && at < count) {
                    clients[at] = clients[--count];
                }
                digits = false;
            }
        }
    }
    if (count > 0) {
        CancelClients(daemon, clients, count);
    }
    ::_exit(0);
}

// ---- The program's side

class GuardProcess {
public:
    // Null when the process cannot be made.
    static std::unique_ptr<GuardProcess> Start(const DaemonAddress& daemon) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return nullptr;
        }
        // A guard that stops reading must not stop the program.
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        rlimit files{};
        const int highestFd = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                                  ? static_cast<int>(files.rlim_cur) - 1
                                  : 65535;
        const pid_t middle = ::fork();
        if (middle == 0) {
            // The guard is the child of a child that ends at once: init takes it over and
            // reaps it, so that it is never left a zombie of the program's.
            const pid_t guard = ::_Fork();
            if (guard == 0) {
                RunGuard(ends[0], daemon, highestFd);
            }
            ::_exit(guard < 0 ? 1 : 0);
        }
        ::close(ends[0]);
        int status = 0;
        pid_t waited = -1;
        if (middle > 0) {
            do {
                waited = ::waitpid(middle, &status, 0);
            } while (waited < 0 && errno == EINTR);
        }
        if (waited != middle || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ::close(ends[1]);
            return nullptr;
        }
        return std::unique_ptr<GuardProcess>(new GuardProcess(ends[1]));
    }

    ~GuardProcess() { ::close(fd_); }
    GuardProcess(const GuardProcess&) = delete;
    GuardProcess& operator=(const GuardProcess&) = delete;

    // False when the guard is gone (it was killed) or does not keep up.
    bool Tell(char sign, size_t client) {
        char line[32];
        size_t size = 0;
        line[size++] = sign;
        size += AppendNumber(line + size, client);
        line[size++] = '\n';
        // One short write is never split up, whichever thread writes at the same time.
        SpeechDispatcher::SigpipeGuard noSigpipe;
        ssize_t written;
        do {
            written = ::write(fd_, line, size);
        } while (written < 0 && errno == EINTR);
        return written == static_cast<ssize_t>(size);
    }

private:
    explicit GuardProcess(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace

namespace SpeechGuard {

// One guard for each daemon address that story connections were made to: a client id means
// nothing to another daemon.
struct Watch::Entry {
    DaemonAddress daemon;
    std::unique_ptr<GuardProcess> guard;
    std::set<size_t> clients;
};

namespace {

std::mutex& Lock() {
    static std::mutex mutex;
    return mutex;
}

std::map<QByteArray, Watch::Entry>& Entries() {
    // Never destroyed: a connection may close up to the last moment of the process.
    static auto* entries = new std::map<QByteArray, Watch::Entry>;
    return *entries;
}

}  // namespace

std::unique_ptr<Watch> Start(size_t client) {
    QByteArray key;
    DaemonAddress daemon;
    if (client == 0 || !ResolveDaemon(key, daemon)) {
        return nullptr;
    }
    std::lock_guard lock(Lock());
    auto [found, made] = Entries().try_emplace(key);
    Watch::Entry& entry = found->second;
    if (made) {
        entry.daemon = daemon;
    }
    entry.clients.insert(client);
    if (!entry.guard || !entry.guard->Tell('+', client)) {
        // The first story connection to this daemon, or its guard was killed: a new guard
        // watches every client that is still open.
        entry.guard = GuardProcess::Start(entry.daemon);
        for (const size_t open : entry.clients) {
            if (!entry.guard || !entry.guard->Tell('+', open)) {
                entry.clients.erase(client);
                return nullptr;
            }
        }
    }
    return std::unique_ptr<Watch>(new Watch(&entry, client));
}

Watch::~Watch() {
    std::lock_guard lock(Lock());
    entry_->clients.erase(client_);
    if (entry_->guard) {
        entry_->guard->Tell('-', client_);
    }
}

}  // namespace SpeechGuard
