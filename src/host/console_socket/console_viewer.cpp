/*
 * Holds one viewer's connection: output waits in out_ until the socket takes it, and input waits
 * in in_ until it makes whole keys. A new screen is turned into messages only when out_ is empty,
 * as the difference from sent_; otherwise the viewer is marked as behind, and CatchUp() later
 * sends the newest screen in one go. No call waits for the peer. A failed send, the end of the
 * stream or a faulty message closes the connection, and the owner has to notice that and drop the
 * viewer.
 */
#include "host/console_socket/console_viewer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace electa::host {
namespace {

// How much one read takes: a few hundred keys, more than anyone types between two looks.
constexpr size_t kReadBytes = 1024;

}  // namespace

ConsoleViewer::ConsoleViewer(int fd, const console::Screen* screen) : fd_(fd) {
  // The hello must be the first thing in the queue. It is sent without waiting for the viewer's
  // own, which Read() checks later.
  out_ = console::kHello;
  if (screen) {
    console::AppendFrame(out_, *screen);
    sent_ = *screen;
    sent_valid_ = true;
  }
  Write();
}

ConsoleViewer::~ConsoleViewer() {
  Close();
}

void ConsoleViewer::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  // What was queued can no longer reach anyone.
  out_.clear();
}

void ConsoleViewer::Update(const console::Screen& screen) {
  if (closed() || ended_) return;
  // Skipped screens are not stored here, and sent_ stays as it is, so the next difference covers
  // everything missed since.
  if (!out_.empty()) {
    behind_ = true;
    return;
  }
  behind_ = false;
  if (sent_valid_) {
    console::AppendChanges(out_, sent_, screen);
  } else {
    console::AppendFrame(out_, screen);
  }
  // Set when the messages are queued, not when they have left: the stream keeps their order, so
  // the viewer will have this screen before the next change arrives.
  sent_ = screen;
  sent_valid_ = true;
  Write();
}

void ConsoleViewer::Bell() {
  // A bell is dropped when output is waiting, since it would ring late.
  if (closed() || ended_ || !out_.empty()) return;
  console::AppendBell(out_);
  Write();
}

void ConsoleViewer::Notice(std::string_view cp437) {
  if (closed() || ended_) return;
  if (!out_.empty()) {
    // One notice can wait, and the first stays: pressing F5 five times while behind gives one
    // line.
    if (!notice_waiting_) waiting_notice_.assign(cp437);
    notice_waiting_ = true;
    return;
  }
  console::AppendNotice(out_, cp437);
  Write();
}

void ConsoleViewer::CatchUp(const console::Screen* screen) {
  if (closed() || ended_ || !out_.empty()) return;
  if (behind_ && screen) Update(*screen);
  if (notice_waiting_) {
    notice_waiting_ = false;
    // The screen update may still be partly queued. Adding behind it is fine, because messages
    // follow one another whole.
    console::AppendNotice(out_, waiting_notice_);
    Write();
  }
}

void ConsoleViewer::End() {
  if (closed() || ended_) return;
  console::AppendEnd(out_);
  ended_ = true;
  Write();
}

void ConsoleViewer::Write() {
  while (!closed() && !out_.empty()) {
    const ssize_t n = send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // The socket may take only part, even half a message; the rest stays at the front and goes
      // out first next time.
      out_.erase(0, size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      Close();  // gone
    }
  }
}

void ConsoleViewer::Read(std::vector<platform::PcKey>& keys) {
  if (closed()) return;
  char buffer[kReadBytes];
  ssize_t n;
  do {
    // One read per call: what is left stays in the socket, and the next poll reports it again.
    n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // Zero means that the peer has closed its side.
  if (n <= 0) {
    Close();
    return;
  }
  in_.append(buffer, size_t(n));
  if (!hello_taken_) {
    std::string reason;
    switch (console::TakeHello(in_, reason)) {
      case console::Hello::kIncomplete:
        return;
      case console::Hello::kAccepted:
        hello_taken_ = true;
        break;
      case console::Hello::kRefused:
      case console::Hello::kForeign:
        Close();
        return;
    }
  }
  // Keys that came in the same read as the hello are taken at once. Those ahead of a faulty
  // message have already been handed over when the connection closes.
  size_t at = 0;
  for (;;) {
    size_t used = 0;
    platform::PcKey key;
    const console::Take take =
        console::TakeViewerMessage(std::string_view(in_).substr(at), used, key);
    if (take == console::Take::kIncomplete) break;
    if (take == console::Take::kFault) {
      Close();
      return;
    }
    keys.push_back(key);
    at += used;
  }
  // The start of an unfinished key stays for the next read: of 7 bytes, 6 make two keys and 1 is
  // kept.
  in_.erase(0, at);
}

}  // namespace electa::host
