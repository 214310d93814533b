// The emulated DOS's file layer: opening in every mode, reading and writing, errors, rename,
// delete, locks between processes, and find first and next.
#include "platform/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/fakes.h"
#include "harness/file_size_limit.h"
#include "harness/scenario.h"

namespace electa::platform {
namespace {

using testing::TempFolder;
using testing::TestPc;

// The base fixture for the file layer tests. Its one temporary folder is seen from both sides: the
// tests act through dos() with DOS names and then check the result on the host through folder, so
// a wrong case, a stray file or a lost byte shows even when DOS reports success.
class DosFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineConfig config;
    config.working_folder = folder.path();
    // D: has the working folder itself as its root, so the same files can be searched both as a
    // plain folder and as a drive's root. The find tests need this: "*.*" lists "." and "..",
    // while "D:\*.*" does not.
    config.drives = {{'D', folder.path()}};
    pc.Build(config);
  }
  Dos& dos() { return pc.machine->dos(); }

  // A failed open is recorded but does not stop the test, because EXPECT_EQ goes on. The handle is
  // returned either way, and starts as -1 so that it is never uninitialised.
  int OpenOk(const std::string& path, OpenMode mode) {
    int handle = -1;
    EXPECT_EQ(dos().Open(path, mode, handle), dos_error::kNone) << path;
    return handle;
  }
  // The count is checked as well as the error, since a write cut short by a full disk also returns
  // kNone.
  void WriteOk(int handle, const std::string& bytes) {
    size_t done = 0;
    EXPECT_EQ(dos().Write(handle, bytes.data(), bytes.size(), done), dos_error::kNone);
    EXPECT_EQ(done, bytes.size());
  }
  // Makes a single Read from the handle's current position, so it returns at most 4096 bytes and
  // leaves the position after them. A test with a larger file would need a loop.
  std::string ReadAll(int handle) {
    std::string out(4096, '\0');
    size_t done = 0;
    EXPECT_EQ(dos().Read(handle, out.data(), out.size(), done), dos_error::kNone);
    out.resize(done);
    return out;
  }

  // The order of these two matters: members are destroyed in reverse, so the machine is gone
  // before the folder it works in.
  TempFolder folder;
  TestPc pc;
};

// The disk has "door.sys" and the program asks for "DOOR.SYS". Both the read and the emptying
// write must settle on the file that is there.
TEST_F(DosFileTest, AFileInAnotherCaseIsReadAndRewrittenNeverDoubled) {
  folder.WriteFile("door.sys", "COM1:\r\n");
  int handle = OpenOk("DOOR.SYS", OpenMode::kRead);
  EXPECT_EQ(ReadAll(handle), "COM1:\r\n");
  EXPECT_EQ(dos().Close(handle), dos_error::kNone);

  handle = OpenOk("DOOR.SYS", OpenMode::kWrite);
  WriteOk(handle, "COM2:\r\n");
  EXPECT_EQ(dos().Close(handle), dos_error::kNone);
  // On a host that tells case apart, a write that created its own "DOOR.SYS" would show here as a
  // second entry.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"door.sys"});
  EXPECT_EQ(folder.ReadFile("door.sys"), "COM2:\r\n");
}

TEST_F(DosFileTest, OpenModesCreateEmptyOrKeepAsDosDoes) {
  const struct {
    OpenMode mode;
    bool existing;      // the file is there before the open
    int error;          // of the open
    std::string after;  // the file after writing "new" (when it opened)
  } cases[] = {
      {OpenMode::kRead, false, dos_error::kFileNotFound, ""},
      {OpenMode::kWrite, false, dos_error::kNone, "new"},
      {OpenMode::kWrite, true, dos_error::kNone, "new"},  // emptied
      {OpenMode::kAppend, false, dos_error::kNone, "new"},
      {OpenMode::kAppend, true, dos_error::kNone, "oldnew"},
      {OpenMode::kReadWrite, false, dos_error::kNone, "new"},
      {OpenMode::kReadWrite, true, dos_error::kNone, "new"},  // written over from the start
  };
  // Numbers the files F0.TXT, F1.TXT and so on, so that what one case leaves behind is not an
  // existing file for the next.
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "F" + std::to_string(n++) + ".TXT";
    if (c.existing) folder.WriteFile(name, "old");
    int handle = -1;
    ASSERT_EQ(dos().Open(name, c.mode, handle), c.error) << name;
    if (c.error != dos_error::kNone) {
      // A read of a missing file must not create it as a side effect.
      EXPECT_FALSE(std::filesystem::exists(folder.File(name)));
      continue;
    }
    // DOS keeps handles 0 to 4 for its standard devices, so files start at 5.
    EXPECT_GE(handle, 5);
    WriteOk(handle, "new");
    EXPECT_EQ(dos().Close(handle), dos_error::kNone);
    EXPECT_EQ(folder.ReadFile(name), c.after) << name;
  }
}

// Follows one position through the calls: 256 bytes are written, the seek goes to 128, "BB" moves
// it to 130, two back is 128 again, and reading two bytes returns to 130. Seek's third argument is
// the origin: 0 for the start, 1 for the current position, 2 for the end.
TEST_F(DosFileTest, RandomAccessThroughSeekAndSize) {
  const int handle = OpenOk("RECORDS.DAT", OpenMode::kReadWrite);
  WriteOk(handle, std::string(256, 'a'));
  int64_t position = -1;
  EXPECT_EQ(dos().Seek(handle, 128, 0, position), dos_error::kNone);
  EXPECT_EQ(position, 128);
  WriteOk(handle, "BB");
  EXPECT_EQ(dos().Seek(handle, -2, 1, position), dos_error::kNone);
  EXPECT_EQ(position, 128);
  char two[2];
  size_t done = 0;
  EXPECT_EQ(dos().Read(handle, two, 2, done), dos_error::kNone);
  EXPECT_EQ(std::string(two, done), "BB");
  // Still 256, since "BB" replaced two bytes in the middle and added none.
  EXPECT_EQ(dos().Seek(handle, 0, 2, position), dos_error::kNone);
  EXPECT_EQ(position, 256);
  // Reading at the end is no error, just nothing.
  EXPECT_EQ(dos().Read(handle, two, 2, done), dos_error::kNone);
  EXPECT_EQ(done, 0u);
  int64_t size = 0;
  EXPECT_EQ(dos().Size(handle, size), dos_error::kNone);
  EXPECT_EQ(size, 256);
  EXPECT_EQ(dos().Commit(handle), dos_error::kNone);
  // There is no origin 3, and the error is that of a bad function, not of a bad handle.
  EXPECT_EQ(dos().Seek(handle, 0, 3, position), dos_error::kInvalidFunction);
  EXPECT_EQ(dos().Close(handle), dos_error::kNone);
}

TEST_F(DosFileTest, HandleErrors) {
  char byte;
  size_t done = 0;
  int64_t value = 0;
  // Nothing is open yet, so 5 is a possible file handle that is merely free; 99, -1 and 4 below
  // lie outside the range that files get. These cases give the same error.
  EXPECT_EQ(dos().Read(5, &byte, 1, done), dos_error::kInvalidHandle);
  EXPECT_EQ(dos().Write(99, &byte, 1, done), dos_error::kInvalidHandle);
  EXPECT_EQ(dos().Size(-1, value), dos_error::kInvalidHandle);
  EXPECT_EQ(dos().Close(4), dos_error::kInvalidHandle);

  const int output = OpenOk("OUT.TXT", OpenMode::kWrite);
  // The handle is valid but was opened for the other direction, so the error is access denied. The
  // same holds for the write to the input handle below.
  EXPECT_EQ(dos().Read(output, &byte, 1, done), dos_error::kAccessDenied);
  EXPECT_EQ(dos().Close(output), dos_error::kNone);
  EXPECT_EQ(dos().Close(output), dos_error::kInvalidHandle);  // closed already
  const int input = OpenOk("OUT.TXT", OpenMode::kRead);
  EXPECT_EQ(dos().Write(input, "x", 1, done), dos_error::kAccessDenied);
}

TEST_F(DosFileTest, TheTableHoldsTwentyFilesAndCloseAllEmptiesIt) {
  std::vector<int> handles;
  for (int i = 0; i < 20; ++i)
    handles.push_back(OpenOk("F" + std::to_string(i), OpenMode::kWrite));
  int handle = -1;
  EXPECT_EQ(dos().Open("ONE.MORE", OpenMode::kWrite, handle), dos_error::kTooManyOpenFiles);
  // Frees one place in the middle of the full table, so that the next open shows which handle is
  // chosen.
  EXPECT_EQ(dos().Close(handles[3]), dos_error::kNone);
  EXPECT_EQ(dos().Open("ONE.MORE", OpenMode::kWrite, handle), dos_error::kNone);
  EXPECT_EQ(handle, handles[3]);  // the lowest free handle, as DOS gives
  // Also closes ONE.MORE, which now has the number handles[3]; that is why the loop below may
  // expect an invalid handle for the whole list.
  dos().CloseAll();
  for (int h : handles)
    EXPECT_EQ(dos().Close(h), dos_error::kInvalidHandle);
}

TEST_F(DosFileTest, AFullDiskIsAShortCountNotAnError) {
  int handle = -1;
  ASSERT_EQ(dos().Open("FULL.DAT", OpenMode::kWrite, handle), dos_error::kNone);
  // The file is opened first, so that only the write meets the limit.
  testing::FileSizeLimit full(0);
  // Starts at a value the write cannot give, so the 0 below proves that Write set the count
  // itself.
  size_t done = 99;
  EXPECT_EQ(dos().Write(handle, "abc", 3, done), dos_error::kNone);
  EXPECT_EQ(done, 0u);
}

// Opening a FIFO for reading normally blocks until a writer comes, and here none ever does: an
// open that waited would hang the test instead of failing it.
TEST_F(DosFileTest, OnlyARegularFileOpensAndNothingWaitsForAFifo) {
  ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
  // The link belongs to the user running the test, so it may be followed; the refusal then comes
  // from what it leads to, a character device.
  std::filesystem::create_symlink("/dev/zero", folder.File("zero"));
  std::filesystem::create_directory(folder.File("dir"));
  const struct {
    const char* name;
    const char* kind;
  } kCases[] = {{"FIFO", "a FIFO"}, {"ZERO", "a character device"}, {"DIR", "a folder"}};
  for (const auto& c : kCases) {
    for (OpenMode mode :
         {OpenMode::kRead, OpenMode::kWrite, OpenMode::kAppend, OpenMode::kReadWrite}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(mode)));
      int handle = -1;
      // Without this, a message left by the previous mode could pass for the one this open should
      // give.
      dos().ClearLastFailure();
      EXPECT_EQ(dos().Open(c.name, mode, handle), dos_error::kAccessDenied);
      const std::string host = folder.File(c.name);
      // The failure names the file as it stands on disk, in lower case, and not as the program
      // asked for it.
      std::string lower = c.name;
      for (char& ch : lower)
        ch = char(tolower(uint8_t(ch)));
      EXPECT_EQ(dos().last_failure(),
                folder.File(lower) + ": is " + c.kind + ", not a regular file");
    }
  }
  // Rewrite opens the file by itself, with no handle from the caller, so it needs the same check
  // as Open.
  EXPECT_EQ(dos().Rewrite("FIFO", "x"), dos_error::kAccessDenied);
  EXPECT_EQ(dos().last_failure(), folder.File("fifo") + ": is a FIFO, not a regular file");
}

TEST_F(DosFileTest, AHeldFileIsWrittenOnlyWhileThePathStillNamesTheFileFirstOpened) {
  folder.WriteFile("door.sys", "OLD\r\n");
  folder.WriteFile("electa.dat", " 4\r\n");
  // Holding comes before the first open. That open settles which file the name stands for, and
  // later calls on the name are measured against it.
  dos().HoldFile("DOOR.SYS");
  dos().Close(OpenOk("DOOR.SYS", OpenMode::kRead));
  EXPECT_EQ(dos().Rewrite("DOOR.SYS", "NEW\r\n"), dos_error::kNone);  // still the one
  EXPECT_EQ(folder.ReadFile("door.sys"), "NEW\r\n");
  const std::string swapped =
      ": is no longer the file that was read (it was replaced "
      "meanwhile); it is left alone";
  // Swapped for a link to another file, then for a new file of its own. (The first stays
  // alive aside: a new file could otherwise get its freed inode, and be the drop file's
  // place still.)
  std::filesystem::rename(folder.File("door.sys"), folder.File("door.old"));
  // A relative target is resolved from the link's own folder, so door.sys now leads to the tally
  // beside it.
  std::filesystem::create_symlink("electa.dat", folder.File("door.sys"));
  int handle = -1;
  EXPECT_EQ(dos().Open("DOOR.SYS", OpenMode::kRead, handle), dos_error::kAccessDenied);
  EXPECT_EQ(dos().last_failure(), folder.File("door.sys") + swapped);
  EXPECT_EQ(dos().Rewrite("DOOR.SYS", "NEW\r\n"), dos_error::kAccessDenied);
  EXPECT_EQ(dos().last_failure(), folder.File("door.sys") + swapped);
  // The refusal must come before anything is emptied or written, or the tally would be lost
  // through the link.
  EXPECT_EQ(folder.ReadFile("electa.dat"), " 4\r\n");
  std::filesystem::remove(folder.File("door.sys"));
  // This time the path holds an ordinary file with the right name and no link at all; only its
  // identity tells it from the one first opened.
  folder.WriteFile("door.sys", "ANOTHER\r\n");
  EXPECT_EQ(dos().Rewrite("DOOR.SYS", "NEW\r\n"), dos_error::kAccessDenied);
  EXPECT_EQ(folder.ReadFile("door.sys"), "ANOTHER\r\n");
  // A file nobody held is opened by its path as always.
  EXPECT_EQ(dos().Rewrite("ELECTA.DAT", " 5\r\n"), dos_error::kNone);
}

TEST_F(DosFileTest, AHeldFileRemovedLeavesItsIdentityToNoNewFile) {
  // The drop file removed outright, then the tally written anew by a scratch file (as a vote
  // stores it) and linked in its place: a file system hands the freed inode number to the next
  // new file, so without the file itself kept open the tally would pass for the drop file.
  folder.WriteFile("door.sys", "OLD\r\n");
  dos().HoldFile("DOOR.SYS");
  dos().Close(OpenOk("DOOR.SYS", OpenMode::kRead));
  std::filesystem::remove(folder.File("door.sys"));
  folder.WriteFile("electa.dat", " 5\r\n");
  // The link is the test user's own, so it is not its owner that gets the rewrite refused, but the
  // identity of the file it leads to.
  std::filesystem::create_symlink("electa.dat", folder.File("door.sys"));
  EXPECT_EQ(dos().Rewrite("DOOR.SYS", "NEW\r\n"), dos_error::kAccessDenied);
  EXPECT_EQ(folder.ReadFile("electa.dat"), " 5\r\n");
}

TEST_F(DosFileTest, AnotherUsersLinkIsNeverFollowedTheProgramsOwnIs) {
  // Giving a link to another user takes root's rights, so the test is skipped without them.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's link";
  folder.WriteFile("target", "KEPT\r\n");
  std::filesystem::create_symlink(folder.File("target"), folder.File("theirs"));
  // lchown changes the owner of the link itself; chown would follow it and change the target
  // instead.
  ASSERT_EQ(lchown(folder.File("theirs").c_str(), 61003, 61003), 0);
  std::filesystem::create_symlink(folder.File("target"), folder.File("ours"));
  const std::string refused = folder.File("theirs") +
                              ": is another user's symbolic link; it "
                              "is not followed";
  for (OpenMode mode :
       {OpenMode::kRead, OpenMode::kWrite, OpenMode::kAppend, OpenMode::kReadWrite}) {
    SCOPED_TRACE(int(mode));
    int handle = -1;
    EXPECT_EQ(dos().Open("THEIRS", mode, handle), dos_error::kAccessDenied);
    EXPECT_EQ(dos().last_failure(), refused);
  }
  EXPECT_EQ(dos().Rewrite("THEIRS", "X"), dos_error::kAccessDenied);
  EXPECT_EQ(dos().PrepareReplace("THEIRS", "X"), dos_error::kAccessDenied);
  EXPECT_EQ(dos().CheckWritable("THEIRS"), dos_error::kAccessDenied);
  EXPECT_EQ(dos().last_failure(), refused);
  // OpenMode::kWrite empties an existing file, so the old text shows that the refusals came before
  // the target was touched.
  EXPECT_EQ(folder.ReadFile("target"), "KEPT\r\n");
  // Both links lead to the same target, so the owner of the link is the only difference between
  // this success and the refusals above.
  EXPECT_EQ(dos().Rewrite("OURS", "NEW\r\n"), dos_error::kNone);
  EXPECT_EQ(folder.ReadFile("target"), "NEW\r\n");
}

TEST_F(DosFileTest, RenameReplacesAnExistingFileUnderItsOwnName) {
  folder.WriteFile("electa.tmp", "new tally");
  folder.WriteFile("electa.dat", "old tally");
  // The new name is matched without regard to case as well: "ELECTA.DAT" finds "electa.dat" and
  // takes over that spelling, so no second file appears.
  EXPECT_EQ(dos().Rename("ELECTA.TMP", "ELECTA.DAT"), dos_error::kNone);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"electa.dat"});
  EXPECT_EQ(folder.ReadFile("electa.dat"), "new tally");

  // No file has this name in any case, so the spelling given is kept.
  EXPECT_EQ(dos().Rename("ELECTA.DAT", "Fresh.Dat"), dos_error::kNone);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Fresh.Dat"});
  EXPECT_EQ(dos().Rename("MISSING", "X"), dos_error::kFileNotFound);
  // The source exists; it is the missing folder of the new name that decides the error.
  EXPECT_EQ(dos().Rename("FRESH.DAT", "NOWHERE\\X"), dos_error::kPathNotFound);
}

TEST_F(DosFileTest, DeleteRemovesFilesOnly) {
  folder.WriteFile("qw40.bsv", "screen");
  std::filesystem::create_directory(folder.File("sub"));
  EXPECT_EQ(dos().Delete("QW40.BSV"), dos_error::kNone);
  EXPECT_FALSE(std::filesystem::exists(folder.File("qw40.bsv")));
  EXPECT_EQ(dos().Delete("QW40.BSV"), dos_error::kFileNotFound);
  // A folder is refused, not reported as missing, and a missing folder in the path below has an
  // error of its own.
  EXPECT_EQ(dos().Delete("SUB"), dos_error::kAccessDenied);
  EXPECT_EQ(dos().Delete("NOWHERE\\X"), dos_error::kPathNotFound);
  EXPECT_TRUE(std::filesystem::exists(folder.File("sub")));
}

TEST_F(DosFileTest, ALockAnotherProcessHoldsIsRefusedAtOnceUntilItLetsGo) {
  folder.WriteFile("electa.usr", "");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child gets a copy of the emulated machine and opens the file for itself, so the two locks
  // belong to separate processes, as with two nodes.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other node: holds the list a moment, adds its voter, lets go.
    int handle = -1;
    size_t done = 0;
    if (dos().Open("ELECTA.USR", OpenMode::kAppend, handle) != 0) _exit(1);
    if (dos().Lock(handle, true) != 0) _exit(2);
    // Sent only after the lock is granted. The parent's blocking read waits for it, so its first
    // try cannot come too early.
    if (write(ready[1], "L", 1) != 1) _exit(3);
    // Keeps the lock long enough for the parent to be refused, both at its first try and in its
    // loop.
    usleep(200'000);
    dos().Write(handle, "OTHER NODE\r\n", 12, done);
    // _exit leaves without running destructors or exit handlers, so the child does not tear down
    // the fixture or finish the test run a second time. The codes 1 to 4 tell which step failed.
    _exit(dos().Close(handle) == 0 ? 0 : 4);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const int handle = OpenOk("ELECTA.USR", OpenMode::kReadWrite);
  // Never a wait inside the call: the program decides how long to try.
  EXPECT_EQ(dos().Lock(handle, true), dos_error::kLockViolation);
  // Counts the refused try above. The loop sleeps 10 ms between tries and gives up at 1000, so a
  // lock that is never released costs about ten seconds and not a hang.
  int tries = 1;
  while (dos().Lock(handle, true) == dos_error::kLockViolation && tries < 1000) {
    usleep(10'000);
    ++tries;
  }
  EXPECT_GT(tries, 1);
  // Granted only once the other node had written and closed.
  EXPECT_EQ(ReadAll(handle), "OTHER NODE\r\n");
  EXPECT_EQ(dos().Unlock(handle), dos_error::kNone);
  int status = -1;
  // Collects the child, so it does not remain as a zombie, and brings its exit code into the
  // result.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(DosFileTest, AHeldLockSignalsWhenItsHolderLetsGoByClosingIt) {
  folder.WriteFile("electa.lck", "");
  // Two pipes, one for each direction: ready tells the parent that the lock is held, go tells the
  // child to release it. The parent thus decides when the close happens, with no reliance on
  // sleeps.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other node: holds the lock until told, reads the file meanwhile, lets go.
    int handle = -1;
    char byte;
    if (dos().Open("ELECTA.LCK", OpenMode::kReadWrite, handle) != 0) _exit(1);
    if (dos().Lock(handle, true) != 0) _exit(2);
    if (write(ready[1], "L", 1) != 1 || read(go[0], &byte, 1) != 1) _exit(3);
    _exit(dos().Close(handle) == 0 ? 0 : 4);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const int handle = OpenOk("ELECTA.LCK", OpenMode::kReadWrite);
  ASSERT_EQ(dos().Lock(handle, true), dos_error::kLockViolation);
  // Asked for after the refused lock and before the child is let go, so the close cannot happen
  // before there is something to notice it.
  const int signal = dos().CloseSignal(handle);
  ASSERT_GE(signal, 0);
  EXPECT_EQ(dos().CloseSignal(handle), signal);  // one for the handle, however often asked
  pollfd p{signal, POLLIN, 0};
  // A timeout of 0 only looks and does not wait; the later poll allows up to ten seconds.
  EXPECT_EQ(poll(&p, 1, 0), 0);  // held: nothing to wake for
  ASSERT_EQ(write(go[1], "G", 1), 1);
  EXPECT_EQ(poll(&p, 1, 10'000), 1);  // the holder's close
  EXPECT_EQ(dos().Lock(handle, true), dos_error::kNone);
  // The try took in what the signal had shown: the next wait is for a later close.
  EXPECT_EQ(poll(&p, 1, 0), 0);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dos().Close(handle), dos_error::kNone);
  // fcntl fails on a descriptor that is not open. The check comes straight after the Close, before
  // anything else could be given the same number.
  EXPECT_EQ(fcntl(signal, F_GETFD), -1);  // closed with its handle
  for (int fd : {ready[0], ready[1], go[0], go[1]})
    close(fd);
}

// Two handles of one process on one file, named in different case. A lock that waited would never
// return, as the only one who could release it is the caller itself.
TEST_F(DosFileTest, LocksBetweenOwnHandlesConflictInsteadOfWaitingForever) {
  const int first = OpenOk("SHARED.DAT", OpenMode::kReadWrite);
  const int second = OpenOk("shared.dat", OpenMode::kRead);
  EXPECT_EQ(dos().Lock(first, false), dos_error::kNone);
  EXPECT_EQ(dos().Lock(second, false), dos_error::kNone);  // readers share
  EXPECT_EQ(dos().Unlock(second), dos_error::kNone);
  // The second unlock finds nothing to release. It is an error, but it leaves the first handle's
  // lock in place.
  EXPECT_EQ(dos().Unlock(second), dos_error::kLockViolation);  // not held
  EXPECT_EQ(dos().Unlock(first), dos_error::kNone);
  EXPECT_EQ(dos().Lock(first, true), dos_error::kNone);
  EXPECT_EQ(dos().Lock(second, false), dos_error::kLockViolation);
  EXPECT_EQ(dos().Close(first), dos_error::kNone);  // the close lets go
  // An exclusive lock is granted even to a handle opened for reading.
  EXPECT_EQ(dos().Lock(second, true), dos_error::kNone);
}

// Find first and next: what a search reports, with the attribute rule.
class DosFindTest : public DosFileTest {
 protected:
  void SetUp() override {
    // The base must run first: it builds the machine on the folder that is filled below.
    DosFileTest::SetUp();
    folder.WriteFile("electa.usr", "JOHN DOE\r\n");
    folder.WriteFile(".hidden", "");
    folder.WriteFile("a_long_host_name.text", "");
    std::filesystem::create_directory(folder.File("votes"));
    folder.WriteFile("votes/readonly.txt", "r");
    // Taking away the write permission is what makes the file read-only to DOS.
    chmod(folder.File("votes/readonly.txt").c_str(), 0444);
  }
  // Collects names in the order the search gives them, and the tests compare that order too. Any
  // error ends the loop, so a missing folder and a search without matches both give an empty list;
  // a test that must tell them apart calls FindFirst itself.
  std::vector<std::string> FindAll(const std::string& pattern, uint8_t mask) {
    std::vector<std::string> names;
    FindData found;
    for (int r = dos().FindFirst(pattern, mask, found); r == 0; r = dos().FindNext(found))
      names.push_back(found.name);
    return names;
  }
};

// A plain name that is missing is "file not found", while a wildcard without matches is "no more
// files". An unknown drive counts as a bad path here.
TEST_F(DosFindTest, ErrorsTellMissingFileFolderAndNoMatch) {
  FindData found;
  EXPECT_EQ(dos().FindFirst("MISSING.TXT", 63, found), dos_error::kFileNotFound);
  EXPECT_EQ(dos().FindFirst("NOWHERE\\ELECTA.USR", 63, found), dos_error::kPathNotFound);
  EXPECT_EQ(dos().FindFirst("Q:\\ELECTA.USR", 63, found), dos_error::kPathNotFound);
  EXPECT_EQ(dos().FindFirst("*.ZIP", 63, found), dos_error::kNoMoreFiles);
  // The folder exists, but no name follows the separator, so there is nothing to search for.
  EXPECT_EQ(dos().FindFirst("VOTES\\", 63, found), dos_error::kPathNotFound);
  EXPECT_EQ(dos().FindFirst("ELECTA.USR", 0, found), dos_error::kNone);
  EXPECT_EQ(dos().FindNext(found), dos_error::kNoMoreFiles);
}

// A configuration name off the command line goes through find first as a pattern; a run of
// stars once took time exponential in their number (found by fuzzing).
TEST_F(DosFindTest, APatternOfManyStarsIsMatchedInReasonableTime) {
  FindData found;
  // No name in the folder contains a 7, so the match must fail, which is the costly case for a
  // matcher that tries each way of sharing the letters among the stars.
  EXPECT_EQ(dos().FindFirst(std::string(47, '*') + "7***", 63, found), dos_error::kNoMoreFiles);
  // Here the match succeeds: the stars cover "electa." with its dot, and "USR" fits "usr" without
  // regard to case.
  EXPECT_EQ(dos().FindFirst(std::string(60, '*') + "USR", 63, found), dos_error::kNone);
  EXPECT_EQ(found.name, "electa.usr");
}

// Hidden files and folders appear only when their bit is in the mask; ordinary and read-only files
// need no bit. So "votes" is not found with mask 0 but is with kDirectory, and "*.*" with mask 0
// leaves out ".hidden", "votes" and the dot entries.
TEST_F(DosFindTest, TheMaskAdmitsHiddenFilesAndFoldersOnlyWhenAsked) {
  const struct {
    std::string pattern;
    uint8_t mask;
    std::vector<std::string> names;
  } cases[] = {
      {"ELECTA.USR", 0, {"electa.usr"}},
      {"votes", 0, {}},
      {"votes", dos_attribute::kDirectory, {"votes"}},
      {"VOTES", 63, {"votes"}},
      {".HIDDEN", 0, {}},
      {".hidden", dos_attribute::kHidden, {".hidden"}},
      {"*.*", 0, {"a_long_host_name.text", "electa.usr"}},
      // Outside a drive's root a wildcard search lists "." and ".." as DOS does; a plain name
      // never finds them.
      {"*.*", 63, {".", "..", ".hidden", "a_long_host_name.text", "electa.usr", "votes"}},
      {"votes\\*.*", 63, {".", "..", "readonly.txt"}},
      {"D:\\*.*", 63, {".hidden", "a_long_host_name.text", "electa.usr", "votes"}},
      {"votes\\*.*", 0, {"readonly.txt"}},
      {"votes\\..", 63, {}},
      {"votes\\readonly.txt", 8, {}},  // the volume label alone: the host has none
  };
  for (const auto& c : cases) {
    // The mask is cast because a uint8_t would be printed as a character.
    EXPECT_EQ(FindAll(c.pattern, c.mask), c.names) << c.pattern << " mask " << int(c.mask);
  }
}

TEST_F(DosFindTest, ReportsAttributesSizeAndDosTimeStamps) {
  std::filesystem::last_write_time(
      folder.File("electa.usr"),
      std::filesystem::file_time_type::clock::now());  // a date DOS can hold
  FindData found;
  ASSERT_EQ(dos().FindFirst("ELECTA.USR", 63, found), dos_error::kNone);
  EXPECT_EQ(found.name, "electa.usr");
  // Eight characters and the CR LF: the size is in bytes as stored on the host.
  EXPECT_EQ(found.size, 10u);
  EXPECT_EQ(found.attributes, dos_attribute::kArchive);
  // A DOS date keeps the years since 1980 in its top seven bits, above four for the month and five
  // for the day. Shifting by 9 leaves the years: 2024 would give 44, which is at least 40.
  EXPECT_GE(found.date >> 9, 2020 - 1980);
  ASSERT_EQ(dos().FindFirst("VOTES\\READONLY.TXT", 63, found), dos_error::kNone);
  EXPECT_EQ(found.attributes, dos_attribute::kArchive | dos_attribute::kReadOnly);
  ASSERT_EQ(dos().FindFirst("VOTES", 63, found), dos_error::kNone);
  // A folder has the directory bit alone, without the archive bit that files get.
  EXPECT_EQ(found.attributes, dos_attribute::kDirectory);
  ASSERT_EQ(dos().FindFirst(".HIDDEN", 63, found), dos_error::kNone);
  // The leading dot of the host name is what makes the file hidden.
  EXPECT_EQ(found.attributes, dos_attribute::kArchive | dos_attribute::kHidden);
}

}  // namespace
}  // namespace electa::platform
