// The call log's line and how the host writes it: one whole line per call, appended.
#include "host/call_log_file.h"

#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "host/command_line/options.h"

namespace electa::host {
namespace {

// A call on port 1 from a fixed start. Machine time counts microseconds, so 61 seconds are added
// as 61,000,000.
platform::CallSummary Call(const std::string& ending, double seconds) {
  platform::CallSummary call;
  call.started = platform::FromCivil(2026, 12, 20, 21, 4, 17);
  call.ended = call.started + platform::MachineTime(seconds * 1e6);
  call.node = 3;
  call.caller = "JOHN DOE";
  call.port = 1;
  call.ending = ending;
  return call;
}

TEST(CallLogLine, NamesWhenWhoWhereHowAndTheMinutesBegun) {
  // After 61 seconds a second minute has begun, so the line says 2; further down, 0 seconds give 0
  // and exactly 60 give 1.
  EXPECT_EQ(CallLogLine(Call("voted for 2", 61), "stdio"),
            "2026-12-20 21:04:17 node=3 caller=\"JOHN DOE\" line=stdio ended=\"voted for 2\" "
            "minutes=2\n");
  const std::string quick = CallLogLine(Call("had voted", 0), "fd:3");
  // The minutes are the last field, so the text from the last space on is that field and the
  // line's end.
  EXPECT_EQ(quick.substr(quick.rfind(' ')), " minutes=0\n");
  // A field never breaks the line or its quotes; the caller's code page 437 becomes UTF-8.
  platform::CallSummary odd = Call("vote not stored: /a \"b\"\nc: No space left on device", 60);
  // 0x81 is u with diaeresis in code page 437, hence C3 BC in the line. In the ending, double
  // quotes become single ones and the newline a space.
  odd.caller = "J\x81RGEN";
  EXPECT_EQ(CallLogLine(odd, "local"),
            "2026-12-20 21:04:17 node=3 caller=\"J\xc3\xbcRGEN\" line=local ended=\"vote not "
            "stored: /a 'b' c: No space left on device\" minutes=1\n");
  // Nor does a terminal's command of a path reach the log raw.
  const std::string csi = CallLogLine(Call("failed: /a\xC2\x9B"
                                           "2J\x9B",
                                           60),
                                      "local");
  // C2 9B is the UTF-8 form of the control character U+009B and comes out spelled as its code
  // point; the lone byte 9B is not valid UTF-8 and comes out as a hex escape.
  EXPECT_NE(csi.find("ended=\"failed: /aU+009B2J\\x9b\""), std::string::npos) << csi;
}

TEST(HostCallLog, AppendsOneLinePerCallNamingTheLineSideOfItsPort) {
  testing::TempFolder folder;
  const std::string path = folder.File("calls.log");
  folder.WriteFile("calls.log", "an earlier line\n");
  Options options;
  options.log_path = path;
  options.ports = {{0x3F8, 4, Link{}, "--com1=fd:3"}, {0x2F8, 3, Link{}, "--com2=stdio"}};
  HostCallLog log(options);
  const Status opened = log.Open();
  ASSERT_TRUE(opened.ok()) << opened.message();
  platform::CallSummary second = Call("carrier lost", 5);
  // Ports count from 1 in the order of `options.ports`, so 2 is the stdio entry.
  second.port = 2;
  platform::CallSummary local = Call("had voted", 5);
  // `port` is still 1 here, yet the line must say local and not fd:3.
  local.local = true;
  log.CallEnded(Call("time up", 5));
  log.CallEnded(second);
  log.CallEnded(local);
  const std::string text = folder.ReadFile("calls.log");
  // The 16 bytes written before Open() must still lead the file.
  EXPECT_EQ(text.substr(0, 16), "an earlier line\n");
  EXPECT_NE(text.find("line=fd:3 ended=\"time up\""), std::string::npos);
  EXPECT_NE(text.find("line=stdio ended=\"carrier lost\""), std::string::npos);
  EXPECT_NE(text.find("line=local ended=\"had voted\""), std::string::npos);

  Options nowhere;
  // The folder `missing` does not exist, and Open() must report that instead of creating it.
  nowhere.log_path = folder.File("missing/calls.log");
  HostCallLog refused(nowhere);
  const Status failed = refused.Open();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.message(), "--log=" + nowhere.log_path + ": No such file or directory");
}

}  // namespace
}  // namespace electa::host
