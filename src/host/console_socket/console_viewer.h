// One sysop's console attached to the door, as the door sees it: the connection, what the
// viewer has been sent, and what it types.
//
// Nothing a viewer does can hold the door up or make its memory grow. Its socket is
// non-blocking, and while it has not taken what was queued for it, it is sent no new
// screens: it is marked behind, and once its queue is empty it gets what changed since its
// last screen, in one go. A notice for a viewer that is behind waits, and only one does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/console_socket/console_protocol.h"
#include "platform/wiring.h"

namespace electa::host {

class ConsoleViewer {
 public:
  // Takes `fd`, a connection whose peer was checked, and queues the hello and, when the
  // door has shown a screen, that screen.
  ConsoleViewer(int fd, const console::Screen* screen);
  ~ConsoleViewer();
  ConsoleViewer(const ConsoleViewer&) = delete;
  ConsoleViewer& operator=(const ConsoleViewer&) = delete;

  // The door's screen as it is now: sent, as the changes since the last one sent, unless
  // the viewer has not yet taken what was queued.
  void Update(const console::Screen& screen);
  // A bell is dropped for a viewer that is behind: rung late, it would mean nothing.
  void Bell();
  // For a viewer that is behind, the notice waits for it to catch up; further ones that
  // come meanwhile are dropped.
  void Notice(std::string_view cp437);
  // Once the queue is empty: the screen as it is now (null: none yet) if the viewer was
  // behind, and the notice that waited.
  void CatchUp(const console::Screen* screen);
  void End();

  // Sends what is queued, as much as the socket takes now.
  void Write();
  // Reads what the viewer sent and appends its keys to `keys`. Keys count only after the
  // viewer's hello; a wrong hello or message closes the viewer.
  void Read(std::vector<platform::PcKey>& keys);
  // Closes the connection (the viewer's end, an error, a fault).
  void Close();

  int fd() const { return fd_; }
  bool closed() const { return fd_ < 0; }
  bool wants_write() const { return !out_.empty(); }
  bool behind() const { return behind_; }
  bool ended() const { return ended_; }

 private:
  int fd_;
  std::string out_;  // queued, not yet taken by the socket
  std::string in_;   // received, not yet a whole message
  bool hello_taken_ = false;
  console::Screen sent_;
  bool sent_valid_ = false;
  bool behind_ = false;
  std::string waiting_notice_;
  bool notice_waiting_ = false;
  bool ended_ = false;
};

}  // namespace electa::host
