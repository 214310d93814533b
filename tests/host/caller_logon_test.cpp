#include "host/caller_logon.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/line/descriptor_line.h"

namespace electa::host {
namespace {

struct Typed {
  const char* keys;  // what the caller sends, all at once, then hangs up
  bool logged_on;
  const char* name;
  bool ansi;
};

class CallerLogon : public ::testing::TestWithParam<Typed> {};

// The caller's keys on a plain stream (no telnet layer, so Enter comes as it was typed).
TEST_P(CallerLogon, TakesTheNameAndTheAnsiAnswer) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const std::string keys = GetParam().keys;
  ASSERT_EQ(write(fds[1], keys.data(), keys.size()), ssize_t(keys.size()));
  shutdown(fds[1], SHUT_WR);
  DescriptorLine line(fds[0], fds[0], DescriptorLine::Ownership::kOwned, nullptr);
  LoggedOnCaller caller;
  EXPECT_EQ(LogOnCaller(line, -1, nullptr, 5, caller), GetParam().logged_on) << keys;
  if (GetParam().logged_on) {
    EXPECT_EQ(caller.name, GetParam().name);
    EXPECT_EQ(caller.ansi, GetParam().ansi);
  }
  close(fds[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallerLogon,
    ::testing::Values(Typed{"john smith\ry\r", true, "JOHN SMITH", true},
                      // CR LF is one Enter, and LF alone is one too.
                      Typed{"mary ann lee\r\nYes\r\n", true, "MARY ANN LEE", true},
                      Typed{"sysop\nn\n", true, "SYSOP", false},
                      // An empty or blank name is asked again; an empty answer is no.
                      Typed{"\r   \r\r\nbob\r\r", true, "BOB", false},
                      // Backspace and Delete erase; control codes and the escape key are not taken.
                      Typed{"bpb\b\bob\x7f\x7f\x7f\x7f\x1b\x01\x02"
                            "ann\r\x1by\r",
                            true, "ANN", true},
                      // Code page 437 letters stay; a name stops at 30 characters.
                      Typed{"J\x81rgen\ry\r", true, "J\x81RGEN", true},
                      Typed{"abcdefghijklmnopqrstuvwxyz0123456789\rn\r", true,
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", false},
                      // The caller goes before answering both questions.
                      Typed{"", false, "", false}, Typed{"ann", false, "", false},
                      Typed{"ann\r", false, "", false}));

TEST(CallerLogonDropFile, HoldsTheCallerAndGoesWithTheCall) {
  std::string folder;
  {
    Result<std::unique_ptr<LogonDropFile>> made = LogonDropFile::Make();
    ASSERT_TRUE(made.ok()) << made.message();
    const std::unique_ptr<LogonDropFile>& file = *made;
    folder = file->path().substr(0, file->path().rfind('/'));
    const Status written = file->Write({"ANN LEE", true});
    ASSERT_TRUE(written.ok()) << written.message();
    // What the door writes back beside it goes too.
    FILE* beside = fopen((folder + "/DOOR.NEW").c_str(), "w");
    ASSERT_NE(beside, nullptr);
    fclose(beside);
    FILE* in = fopen(file->path().c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buffer[1024];
    const std::string text(buffer, fread(buffer, 1, sizeof buffer, in));
    fclose(in);
    EXPECT_EQ(text, LogonDoorSys({"ANN LEE", true}));
  }
  EXPECT_NE(access(folder.c_str(), F_OK), 0) << folder << " stayed";
  const std::string text = LogonDoorSys({"BOB ROE", false});
  // COM1 first, the name on line 10, no graphics on line 20, 31 lines in CR LF.
  EXPECT_EQ(text.substr(0, 7), "COM1:\r\n");
  size_t at = 0;
  std::vector<std::string> lines;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[9], "BOB ROE");
  EXPECT_EQ(lines[19], "NG");
}

}  // namespace
}  // namespace electa::host
