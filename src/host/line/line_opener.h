// Opens the stream a LINK names, with the layers its suffixes ask for: telnet nearest the
// connection, then UTF-8 (or the clear screen alone) nearest the door, so the telnet protocol
// carries the converted text. Where the door is the caller's telnet server and no suffix
// chose the character set, the client's terminal type chooses it (terminal_types.h): the
// door asks for it and waits up to kTerminalTypeWaitMs for the answer before it goes on.
#pragma once

#include <memory>
#include <string>

#include "host/line/link.h"
#include "host/line/stream_line.h"
#include "host/status.h"

namespace electa::host {

// How long the door waits for a client's terminal type before it sends code page 437 as it
// is: a telnet client answers within two round trips; a client that speaks no telnet never
// does.
constexpr int kTerminalTypeWaitMs = 2000;

// Fails when the stream cannot be opened.
OpenedLine OpenStreamLine(const Link& link, const LineContext& context);

// The connections of the forms, as their rows in LinkForms() name them.
OpenedLine OpenStdio(const Link& link, const LineContext& context);
OpenedLine OpenFd(const Link& link, const LineContext& context);
OpenedLine OpenTcp(const Link& link, const LineContext& context);
OpenedLine OpenListened(const Link& link, const LineContext& context);
OpenedLine OpenInetd(const Link& link, const LineContext& context);
OpenedLine OpenDevice(const Link& link, const LineContext& context);

}  // namespace electa::host
