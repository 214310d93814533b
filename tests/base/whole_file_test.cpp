/*
 * Reads files of several lengths and kinds through ReadWholeFile with a limit of 16 bytes, and
 * checks either the bytes or the refusal. In the table an empty error means that the read must
 * succeed; otherwise the message must be the path followed by that error.
 */
#include "base/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "harness/case_name.h"
#include "harness/scenario.h"

namespace electa::base {
namespace {

constexpr size_t kLargest = 16;

TEST(WholeFile, ReadsAFileUpToItsLimitAndRefusesOneLongerInOneForm) {
  const testing::TempFolder folder;
  folder.WriteFile("small", "four lines\r\n");
  // These two files fix the boundary: 16 bytes are read, 17 are refused.
  folder.WriteFile("just", std::string(kLargest, 'x'));
  folder.WriteFile("over", std::string(kLargest + 1, 'x'));
  // A file that says it is a gigabyte long costs no more than its limit to refuse.
  folder.WriteFile("huge", "");
  // Sets the length without writing any data; 1 << 30 is the 1073741824 the refusal has to quote.
  ASSERT_EQ(truncate(folder.File("huge").c_str(), off_t(1) << 30), 0);
  mkfifo(folder.File("fifo").c_str(), 0600);  // read without waiting for a writer
  std::filesystem::create_directory(folder.File("folder"));

  struct Case {
    const char* name;
    std::string bytes;  // what is read, or
    std::string error;  // the words after the path
    // kTooLong for a length over the limit, the errno of a failed system call, and 0 where the
    // kind of file is the reason.
    int system_error;
  };
  const Case cases[] = {
      {"small", "four lines\r\n", "", 0},
      {"just", std::string(kLargest, 'x'), "", 0},
      {"over", "", ": is 17 bytes long, more than any drop file (16 at most)", kTooLong},
      {"huge", "", ": is 1073741824 bytes long, more than any drop file (16 at most)", kTooLong},
      {"fifo", "", ": is a FIFO, not a regular file", 0},
      {"folder", "", ": is a folder, not a regular file", 0},
      {"missing", "", ": No such file or directory", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::string> read = ReadWholeFile(folder.File(c.name), kLargest, "drop file");
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.message();
      EXPECT_EQ(*read, c.bytes);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.message(), folder.File(c.name) + c.error);
      EXPECT_EQ(read.system_error(), c.system_error);
    }
  }
}

}  // namespace
}  // namespace electa::base
