// tcp:HOST:PORT: the connection to a board's temporary socket server, made before the door
// starts. HOST may be a name, an IPv4 or an IPv6 address; each of its addresses is tried in
// turn. The attempt waits as long as the system lets a connection take, unless a hang-up or
// termination signal ends it first.
#pragma once

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include "host/status.h"

struct addrinfo;

namespace electa::host {

// HOST's addresses for a stream socket on PORT, in the order they are to be tried.
// `flags` are getaddrinfo()'s (AI_PASSIVE to listen).
using AddressList = std::unique_ptr<addrinfo, void (*)(addrinfo*)>;
Result<AddressList> FindAddresses(const std::string& host, int port, int flags);

// The first of those addresses that a socket (non-blocking, close-on-exec) is readied for:
// `ready` connects or binds the socket for its address, and when it fails the socket is
// closed and the next address tried. Returns the readied socket, or the failure of the last
// attempt (`none` when there were no addresses); the caller words it from its errno. A
// signal that stopped an attempt (EINTR) ends the attempts.
Result<int> FirstReadySocket(const AddressList& addresses, const Error& none,
                             const std::function<Status(int fd, const addrinfo& address)>& ready);

// The connected socket (close-on-exec, no delay for small writes: the line side batches
// them itself). `wake_fd` becomes readable on a signal (-1: none); the attempt is given up
// once `hangup` (the process's hang-up flag, or null) is set, with EINTR as its errno.
Result<int> ConnectTcp(const std::string& host, int port, int wake_fd,
                       const volatile sig_atomic_t* hangup);

// Sets TCP_NODELAY: every write of a batching line side is meant to leave at once.
void SendWithoutDelay(int fd);

}  // namespace electa::host
