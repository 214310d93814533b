// Opens the stream a LINK names, with the layers its suffixes ask for: telnet nearest the
// connection, then UTF-8 (or the clear screen alone) nearest the door, so the telnet protocol
// carries the converted text.
#pragma once

#include <csignal>
#include <memory>
#include <string>

#include "host/line/link.h"
#include "host/line/stream_line.h"
#include "host/status.h"

namespace electa::host {

// `caller_fd` is the connection a listen: link's listener took, owned from here on (-1 for
// the other kinds). `hangup` is the process's hang-up flag and `wake_fd` its signal wake-up
// (both may be absent). Fails when the stream cannot be opened.
Result<std::unique_ptr<StreamLine>> OpenStreamLine(const Link& link, int caller_fd,
                                                   const volatile sig_atomic_t* hangup,
                                                   int wake_fd);

}  // namespace electa::host
