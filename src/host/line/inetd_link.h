// inetd: the caller's connection that a super-server accepted and handed over as standard
// input and output (inetd, or a systemd socket unit with Accept=yes), one process per call.
// Nothing else stands between the caller and the door, so the door is the caller's telnet
// server there, as after a listen: link's accept.
#pragma once

#include <csignal>
#include <memory>
#include <string>

#include "host/line/stream_line.h"
#include "host/status.h"

namespace electa::host {

// Takes the connected stream socket on standard input for the call: the door owns it from
// here on, on a descriptor of its own, and standard input and output (and standard error,
// where the super-server put the socket there too) read and write /dev/null instead, so no
// stray byte reaches the caller past the telnet layer. Fails when standard input is no
// connected stream socket.
Result<std::unique_ptr<StreamLine>> OpenInetdLine(const volatile sig_atomic_t* hangup);

}  // namespace electa::host
