/*
 * Tries the session bus with a handshake of its own and a time limit, and takes the bus out of the
 * environment if it stays silent. The addresses are taken in order; one where nothing can be
 * reached leads to the next, and the first that gives any other result ends the search. The
 * outcome is passed on only through DBUS_SESSION_BUS_ADDRESS, so the check has to run before the
 * toolkit's clients read that variable.
 */
#include "session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

namespace components {

namespace {

// An address of no transport libdbus knows: its clients fail to connect at once.
constexpr const char* kNoBus = "disabled:";

struct UnixSocket {
    sockaddr_un address{};
    socklen_t size = 0;
};

std::optional<UnixSocket> socketAt(const QByteArray& name, bool abstract) {
    UnixSocket socket;
    socket.address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    // The strict bound leaves room for a path's closing null. With Linux's 108-byte sun_path, a
    // path may have 107 bytes and an abstract name 106 after its leading null.
    if (name.isEmpty() ||
        offset + static_cast<std::size_t>(name.size()) >= sizeof socket.address.sun_path) {
        return std::nullopt;
    }
    // The address starts zeroed, which supplies both the null before an abstract name and the one
    // after a path.
    std::memcpy(socket.address.sun_path + offset, name.constData(),
                static_cast<std::size_t>(name.size()));
    // An abstract name is delimited by this length, so a surplus byte would name another socket.
    // "/run/user/1000/bus" has 18 bytes: as a path it gives 2 + 0 + 18 + 1 = 21.
    socket.size =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                               static_cast<std::size_t>(name.size()) + (abstract ? 0 : 1));
    return socket;
}

// "unix:path=/run/user/1000/bus,guid=..." -> that socket; none for another transport.
std::optional<UnixSocket> unixSocket(const QByteArray& address) {
    if (!address.startsWith("unix:")) return std::nullopt;
    for (const QByteArray& pair : address.mid(5).split(',')) {
        // Decoding follows the split, so an escaped comma stays part of its value. Keys other than
        // the two below, such as guid, are passed over.
        const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(pair.indexOf('=') + 1));
        if (pair.startsWith("path=")) return socketAt(value, false);
        if (pair.startsWith("abstract=")) return socketAt(value, true);
    }
    return std::nullopt;
}

enum class Reply { Answers, Silent, NotThere };

// A bus answers the request for its mechanisms, "AUTH", at once, before any authentication.
Reply ask(const UnixSocket& socket, std::chrono::milliseconds wait) {
    // Non-blocking, so that connect() cannot itself hang on a full backlog; it fails instead and
    // counts as NotThere.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Reply::NotThere;
    Reply reply = Reply::NotThere;
    // The protocol opens with a null byte ahead of the first command. Leaving out the literal's
    // own terminator, 1 + 4 + 2 = 7 bytes are sent.
    static constexpr char kRequest[] = "\0AUTH\r\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&socket.address), socket.size) == 0 &&
        ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) > 0) {
        pollfd readable{fd, POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + wait;
        int ready = 0;
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // A signal restarts the wait with only the time left. The floor of 0 matters because
            // poll() takes a negative timeout as no limit at all.
            ready = ::poll(&readable, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        } while (ready < 0 && errno == EINTR);
        // A hang-up also counts as Answers, since a closed connection does not keep a client
        // waiting.
        reply = ready == 0 ? Reply::Silent : Reply::Answers;
    }
    ::close(fd);
    return reply;
}

}  // namespace

void SessionBus::giveUpIfSilent(const char* program, std::chrono::milliseconds wait) {
    QList<QByteArray> addresses;
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        addresses = qgetenv("DBUS_SESSION_BUS_ADDRESS").split(';');
    } else if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        addresses = {"unix:path=" + qgetenv("XDG_RUNTIME_DIR") + "/bus"};
    }
    // libdbus tries the addresses in turn until one connects.
    for (const QByteArray& address : addresses) {
        const std::optional<UnixSocket> socket = unixSocket(address);
        // A transport that cannot be tried here ends the check, as a client might connect there
        // and never get to the later addresses.
        if (!socket) return;
        switch (ask(*socket, wait)) {
            case Reply::Answers:
                return;
            case Reply::NotThere:
                continue;
            case Reply::Silent:
                // Leaves only the switch; the lines after it give the bus up.
                break;
        }
        const QByteArray line = QByteArray(program) + ": the session bus at " + address +
                                " does not answer; going on without it (no accessibility)\n";
        static_cast<void>(
            !::write(STDERR_FILENO, line.constData(), static_cast<std::size_t>(line.size())));
        // This replaces the whole list, including any addresses after the silent one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBus);
        return;
    }
}

}  // namespace components
