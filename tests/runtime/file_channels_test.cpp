// File channels over the emulated DOS: sequential input and output, append, random records,
// locks, the errors, and files by name.
#include "runtime/file_channels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "harness/case_name.h"
#include "harness/fakes.h"
#include "harness/file_size_limit.h"
#include "harness/run_time_error_of.h"
#include "harness/scenario.h"
#include "runtime/file_commands.h"
#include "runtime/number_rule.h"
#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

using testing::ErrorOf;
using testing::TempFolder;
using testing::TestPc;

// Runs file channels against real bytes on the host: the fixture builds an emulated PC whose
// working folder is a temporary host folder, then puts a FileChannels on its machine. A test seeds
// files through folder, drives the channels by DOS name, and checks the items returned, the error
// number raised or the bytes left behind. Where written bytes are compared, the channel is closed
// first. The parameterised suite reuses this fixture with three channels already open, so its
// cases can provoke errors that depend on a channel's mode.
class FileChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::MachineConfig config;
    // File names in the tests carry no drive, so they resolve in this folder, where folder can
    // seed and inspect the same files.
    config.working_folder = folder.path();
    config.drives = {{'C', "/"}, {'D', "/dev"}};
    pc.Build(config);
    // Has to follow Build, which makes the machine that the channels are given.
    files = std::make_unique<FileChannels>(*pc.machine);
  }

  // Writes on the host without going through the channels, as another process would. Binary mode
  // keeps CR LF as given, and the temporary stream closes at the end of the statement, so the
  // bytes are out before the method returns.
  void AppendHostFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder.File(name), std::ios::binary | std::ios::app) << bytes;
  }

  TempFolder folder;
  TestPc pc;
  // Held by pointer because the machine does not exist until SetUp. Members are destroyed in
  // reverse order, so being last makes the channels go before the machine and the folder.
  std::unique_ptr<FileChannels> files;
};

TEST_F(FileChannelsTest, TallyWrittenLineByLineReadsBackAsFourItems) {
  files->Open(1, "electa.dat", FileMode::kOutput);
  for (const char* count : {" 3", " 1", " 0", " 12345678"})
    files->PrintLine(1, count);
  files->Close(1);
  EXPECT_EQ(folder.ReadFile("electa.dat"), " 3\r\n 1\r\n 0\r\n 12345678\r\n");

  files->Open(1, "ELECTA.DAT", FileMode::kInput);  // the same file, whatever the case
  std::vector<float> counts;
  for (int i = 0; i < 4; ++i)
    counts.push_back(ValSingle(files->InputItem(1)));
  // True straight after the fourth item: reading an item also takes the line end behind it, so the
  // final CR LF does not count as more data.
  EXPECT_TRUE(files->Eof(1));
  files->Close(1);
  // 12345678 is below 2^24 (16777216), so a float holds it exactly and comparing for equality is
  // sound.
  EXPECT_EQ(counts, (std::vector<float>{3, 1, 0, 12345678}));
}

TEST_F(FileChannelsTest, ThreeItemsThenAFourthReadIsInputPastEnd) {
  folder.WriteFile("electa.dat", " 3\r\n 1\r\n 0\r\n");
  files->Open(1, "electa.dat", FileMode::kInput);
  for (int i = 0; i < 3; ++i)
    files->InputItem(1);
  // Running out of data raises an error; it does not yield an empty item that could pass for a
  // count.
  EXPECT_EQ(ErrorOf([&] { files->InputItem(1); }), error_number::kInputPastEnd);
}

TEST_F(FileChannelsTest, VoterListReadToTheEndTestingEofFirst) {
  // Three lines give four items: blanks before an item are dropped, and the comma splits DOE, JANE
  // in two.
  folder.WriteFile("electa.usr", "JOHN DOE\r\n  MARY LEE\r\nDOE, JANE\r\n");
  files->Open(1, "electa.usr", FileMode::kInput);
  std::vector<std::string> items;
  while (!files->Eof(1))
    items.push_back(files->InputItem(1));
  EXPECT_EQ(items, (std::vector<std::string>{"JOHN DOE", "MARY LEE", "DOE", "JANE"}));

  folder.WriteFile("empty.usr", "");
  files->Open(2, "empty.usr", FileMode::kInput);
  // Already true before a read, which is what lets the loop above skip an empty list without
  // raising an error.
  EXPECT_TRUE(files->Eof(2));
}

TEST_F(FileChannelsTest, ReadingSeesWhatAnotherProcessAppendedMeanwhile) {
  folder.WriteFile("electa.usr", "JOHN DOE\r\n");
  files->Open(1, "electa.usr", FileMode::kInput);
  EXPECT_EQ(files->InputItem(1), "JOHN DOE");
  // End of file is not remembered: after the append below, the same open channel must look at the
  // file again and find the new line.
  EXPECT_TRUE(files->Eof(1));
  AppendHostFile("electa.usr", "MARY LEE\r\n");
  EXPECT_FALSE(files->Eof(1));
  EXPECT_EQ(files->InputItem(1), "MARY LEE");
}

TEST_F(FileChannelsTest, ItemsLongerThanTheReadAheadArriveWhole) {
  const std::string long_name(1500, 'X');
  folder.WriteFile("long.txt", long_name + "\r\nNEXT\r\n");
  files->Open(3, "long.txt", FileMode::kInput);
  EXPECT_EQ(files->InputItem(3), long_name);
  EXPECT_EQ(files->InputItem(3), "NEXT");
}

TEST_F(FileChannelsTest, ListsLongerThanEachReadAheadArriveWholeAndInOrder) {
  // The first read ahead is 4 kB, those after it 64 kB: lists that end just before, on and
  // after those sizes, and one that runs over several of the larger reads.
  for (const size_t bytes : {size_t(4095), size_t(4096), size_t(4097), size_t(4096 + 65536),
                             size_t(4096 + 65536 + 1), size_t(300'000)}) {
    SCOPED_TRACE(bytes);
    std::vector<std::string> names;
    std::string list;
    while (list.size() < bytes) {
      std::string name = "VOTER " + std::to_string(names.size());
      // Makes the list end exactly on the wanted size. If this name and its CR LF would reach the
      // limit, it is cut or padded with X to fill what is left. For 4095 bytes, the list stands at
      // 4092 when VOTER 382 comes up; 4092 + 9 + 2 passes 4095, so the name is cut to VOT.
      if (list.size() + name.size() + 2 >= bytes) name.resize(bytes - list.size(), 'X');
      list += name;
      names.push_back(name);
      // The last name gets no CR LF, so the end of the file has to finish that item.
      if (list.size() < bytes) list += "\r\n";
    }
    folder.WriteFile("electa.usr", list);
    files->Open(1, "electa.usr", FileMode::kInput);
    std::vector<std::string> items;
    while (!files->Eof(1))
      items.push_back(files->InputItem(1));
    files->Close(1);
    EXPECT_EQ(items, names);
  }
}

TEST_F(FileChannelsTest, AppendCreatesTheFileThenAddsAtItsEnd) {
  EXPECT_FALSE(folder.Exists("electa.usr"));
  files->Open(1, "electa.usr", FileMode::kAppend);
  files->PrintLine(1, "JOHN DOE");
  files->Close(1);
  files->Open(1, "ELECTA.USR", FileMode::kAppend);
  // Print adds no line end, so the next PrintLine carries on the same line and the two calls make
  // MARY LEE.
  files->Print(1, "MARY");
  files->PrintLine(1, " LEE");
  files->Close(1);
  EXPECT_EQ(folder.ReadFile("electa.usr"), "JOHN DOE\r\nMARY LEE\r\n");
}

TEST_F(FileChannelsTest, OutputEmptiesAnExistingFile) {
  folder.WriteFile("electa.dat", " 9\r\n 9\r\n 9\r\n 9\r\n 9\r\n");
  files->Open(1, "electa.dat", FileMode::kOutput);
  // The new line is 4 bytes and the old content 20, so without emptying on open 16 old bytes would
  // remain behind it.
  files->PrintLine(1, " 1");
  files->Close(1);
  EXPECT_EQ(folder.ReadFile("electa.dat"), " 1\r\n");
}

TEST_F(FileChannelsTest, LineInputAndValueReadsOfADropFile) {
  folder.WriteFile(
      "DOOR.SYS", "COM2:\r\n2400\r\n8\r\n3\r\nY\r\nJOHN DOE\r\nSPRINGFIELD, IL\r\n1,2,3\r\n42\r\n");
  files->Open(1, "door.sys", FileMode::kInput);
  EXPECT_EQ(files->InputTextValue(1), "COM2:");
  EXPECT_EQ(files->InputNumber(1), 2400);
  EXPECT_EQ(files->InputNumber(1), 8);
  EXPECT_EQ(files->InputNumber(1), 3);
  EXPECT_EQ(files->InputTextValue(1), "Y");
  EXPECT_EQ(files->InputTextValue(1), "JOHN DOE");
  // LineInput keeps the comma, where an item read would stop at it.
  EXPECT_EQ(files->LineInput(1), "SPRINGFIELD, IL");
  // A value read takes the text up to the comma and gives up the rest of the line, so 2 and 3 are
  // skipped and the next read finds 42.
  EXPECT_EQ(files->InputTextValue(1), "1");
  EXPECT_EQ(files->InputNumber(1), 42);
  EXPECT_TRUE(files->Eof(1));
  EXPECT_EQ(ErrorOf([&] { files->LineInput(1); }), error_number::kInputPastEnd);
}

TEST_F(FileChannelsTest, RandomRecordsAreReadAndPatchedInPlace) {
  std::string record(128, ' ');
  record.replace(84, 8, "JOHN DOE");
  // The file is 128 + 16 bytes, so the last comparison shows that neither a random open nor the
  // Put cuts off or shifts what follows the record.
  folder.WriteFile("PCBOARD.SYS", record + "TAIL OF THE FILE");
  files->Open(1, "pcboard.sys", FileMode::kRandom, 128);
  EXPECT_EQ(files->Get(1, 1), record);
  EXPECT_FALSE(files->Eof(1));
  record.replace(0, 2, "-1");
  files->Put(1, 1, record);
  files->Close(1);
  EXPECT_EQ(folder.ReadFile("PCBOARD.SYS"), record + "TAIL OF THE FILE");
}

TEST_F(FileChannelsTest, RecordPastTheDataReadsAsZeroBytes) {
  folder.WriteFile("short.sys", "-1 0");
  files->Open(1, "short.sys", FileMode::kRandom);
  // The file holds 4 bytes, so 124 zero bytes fill the record up to 128, the length used when Open
  // is given none. A short read like this sets end of file but raises no error.
  EXPECT_EQ(files->Get(1, 1), "-1 0" + std::string(124, '\0'));
  EXPECT_TRUE(files->Eof(1));
  EXPECT_EQ(files->Get(1, 2), std::string(128, '\0'));
  // A short record is padded; a later record grows the file.
  files->Put(1, 2, "AB");
  files->Close(1);
  const std::string bytes = folder.ReadFile("short.sys");
  ASSERT_EQ(bytes.size(), 256u);
  // Record 2 starts at byte 128. The explicit length 3 keeps the zero byte in the expected string;
  // without it the literal would end after AB.
  EXPECT_EQ(bytes.substr(128, 3), std::string("AB\0", 3));
}

TEST_F(FileChannelsTest, RandomOpenCreatesAMissingFile) {
  // Unlike input mode, which raises file not found for a missing name.
  files->Open(1, "new.sys", FileMode::kRandom);
  EXPECT_EQ(files->Get(1, 1), std::string(128, '\0'));
  files->Close(1);
  EXPECT_TRUE(folder.Exists("new.sys"));
}

TEST_F(FileChannelsTest, LockCommitAndUnlockAWholeFile) {
  folder.WriteFile("electa.dat", " 1\r\n");
  files->Open(1, "electa.dat", FileMode::kAppend);
  EXPECT_TRUE(files->TryLock(1));
  files->PrintLine(1, " 2");
  // Commit comes before Unlock, since a line still held back at that point could be missed by
  // whoever locks the file next.
  files->Commit(1);
  files->Unlock(1);
  files->Close(1);
  EXPECT_EQ(folder.ReadFile("electa.dat"), " 1\r\n 2\r\n");
}

TEST_F(FileChannelsTest, ClosingIsHarmlessAndFreesTheChannel) {
  files->Close(1);  // nothing open: nothing happens
  files->Open(1, "a.txt", FileMode::kOutput);
  // 15 is the highest channel number; the error cases below show that 16 is refused.
  files->Open(15, "b.txt", FileMode::kOutput);
  EXPECT_TRUE(files->IsOpen(1));
  files->CloseAll();
  EXPECT_FALSE(files->IsOpen(1));
  EXPECT_FALSE(files->IsOpen(15));
  // Would raise the already open error if CloseAll had left the channel taken. The file is there
  // to read because opening for output created it, though nothing was printed.
  files->Open(1, "a.txt", FileMode::kInput);  // free again
}

// One misuse and the error number it must raise. The action runs after the test has opened
// channels 1 to 3.
struct ErrorCase {
  const char* name;
  std::function<void(FileChannels&)> action;
  int error;
};
using electa::testing::PrintTo;  // a case prints as its name

class FileChannelErrorTest : public FileChannelsTest,
                             public ::testing::WithParamInterface<ErrorCase> {};

// Sets the scene the cases count on: channel 1 reads, 2 writes, 3 is random with 128-byte records,
// and FOLDER is a directory. Channels 4 and up stay closed, so a case can open 4 or use 5 as one
// that is not open. Changing a mode here changes what several cases test.
TEST_P(FileChannelErrorTest, RaisesTheClassicError) {
  folder.WriteFile("in.txt", "A\r\n");
  std::filesystem::create_directory(folder.File("FOLDER"));
  files->Open(1, "in.txt", FileMode::kInput);
  files->Open(2, "out.txt", FileMode::kOutput);
  files->Open(3, "rec.dat", FileMode::kRandom);
  EXPECT_EQ(ErrorOf([&] { GetParam().action(*files); }), GetParam().error);
}

// Channel numbers are checked before anything else matters: Close(16) raises an error, while
// closing an unopened channel within range does nothing. RecordTooLong passes 129 bytes, one more
// than channel 3's record length.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileChannelErrorTest,
    ::testing::Values(
        ErrorCase{"MissingFile",
                  [](FileChannels& f) { f.Open(4, "nothere.dat", FileMode::kInput); },
                  error_number::kFileNotFound},
        ErrorCase{"MissingFolder",
                  [](FileChannels& f) { f.Open(4, "NOFOLDER\\X.DAT", FileMode::kOutput); },
                  error_number::kPathNotFound},
        ErrorCase{"FolderAsFile", [](FileChannels& f) { f.Open(4, "FOLDER", FileMode::kInput); },
                  error_number::kPathFileAccessError},
        ErrorCase{"EmptyName", [](FileChannels& f) { f.Open(4, "", FileMode::kInput); },
                  error_number::kBadFileName},
        ErrorCase{"ChannelZero", [](FileChannels& f) { f.Open(0, "x", FileMode::kOutput); },
                  error_number::kBadFileNameOrNumber},
        ErrorCase{"ChannelSixteen", [](FileChannels& f) { f.Close(16); },
                  error_number::kBadFileNameOrNumber},
        ErrorCase{"NotOpen", [](FileChannels& f) { f.InputItem(5); },
                  error_number::kBadFileNameOrNumber},
        ErrorCase{"AlreadyOpen", [](FileChannels& f) { f.Open(1, "x", FileMode::kOutput); },
                  error_number::kFileAlreadyOpen},
        ErrorCase{"PrintToInput", [](FileChannels& f) { f.PrintLine(1, "X"); },
                  error_number::kBadFileMode},
        ErrorCase{"InputFromOutput", [](FileChannels& f) { f.InputItem(2); },
                  error_number::kBadFileMode},
        ErrorCase{"GetFromSequential", [](FileChannels& f) { f.Get(1, 1); },
                  error_number::kBadFileMode},
        ErrorCase{"LineInputFromRandom", [](FileChannels& f) { f.LineInput(3); },
                  error_number::kBadFileMode},
        ErrorCase{"RecordZero", [](FileChannels& f) { f.Get(3, 0); },
                  error_number::kBadRecordNumber},
        ErrorCase{"RecordTooLong", [](FileChannels& f) { f.Put(3, 1, std::string(129, 'X')); },
                  error_number::kFieldOverflow},
        ErrorCase{"RecordLengthZero",
                  [](FileChannels& f) { f.Open(4, "r.dat", FileMode::kRandom, 0); },
                  error_number::kIllegalFunctionCall},
        ErrorCase{"DiskFull",
                  [](FileChannels& f) {
                    f.Open(4, "full.dat", FileMode::kOutput);
                    // Set after the open, so that just the print meets the limit of 0 bytes. The
                    // error must come from PrintLine itself, as the case neither commits nor
                    // closes. Being a local object, the limit ends when the error leaves the
                    // lambda.
                    testing::FileSizeLimit full(0);
                    f.PrintLine(4, "X");
                  },
                  error_number::kDiskFull}),
    electa::testing::CaseName{});

TEST_F(FileChannelsTest, FilesAreDeletedAndRenamedByName) {
  folder.WriteFile("QW40.BSV", "screen");
  DeleteFile(*pc.machine, "qw40.bsv");
  EXPECT_FALSE(folder.Exists("QW40.BSV"));
  EXPECT_EQ(ErrorOf([&] { DeleteFile(*pc.machine, "qw40.bsv"); }), error_number::kFileNotFound);

  folder.WriteFile("electa.new", " 1\r\n");
  folder.WriteFile("electa.dat", " 0\r\n");
  // The target already exists and is replaced: electa.dat held 0 before and holds 1 afterwards.
  RenameFile(*pc.machine, "ELECTA.NEW", "ELECTA.DAT");
  EXPECT_FALSE(folder.Exists("electa.new"));
  EXPECT_EQ(folder.ReadFile("electa.dat"), " 1\r\n");
  // The first rename used up the source, so the same name is now not found.
  EXPECT_EQ(ErrorOf([&] { RenameFile(*pc.machine, "electa.new", "x"); }),
            error_number::kFileNotFound);
}

}  // namespace
}  // namespace electa::runtime
