// The run's runtime: command tail, exit routines and the program's end through DOS, the
// report of an uncaught run-time error, and the mapping of DOS errors.
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/end_code.h"
#include "harness/fakes.h"
#include "harness/scenario.h"
#include "platform/dos.h"
#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

using testing::EndCode;

class RuntimeTest : public ::testing::Test {
 protected:
  // The hook goes in after the runtime is built and chains to the handler it found, so DOS still
  // carries out each call.
  void SetUp() override {
    platform::MachineConfig config;
    config.working_folder = folder.path();
    pc.Build(config);
    runtime = std::make_unique<Runtime>(*pc.machine, " electa.cfg local");
    // What DOS's terminate service is asked, as a hook on INT 21h sees it.
    const platform::FarPtr dos = pc.machine->GetVector(0x21);
    // The old vector is read before this call and captured by value; reading it inside the routine
    // would find the routine itself and recurse without end.
    pc.machine->SetVector(0x21, pc.machine->InstallRoutine([this, dos](platform::Registers& regs) {
      // AH = 4Ch is DOS's terminate service, with the exit code in AL. It is noted before the call
      // is passed on, since the program ends there.
      if (regs.Ah() == 0x4C) events.push_back("DOS 4Ch " + std::to_string(regs.Al()));
      pc.machine->CallRoutine(dos, regs);
    }));
  }

  // Members are destroyed in reverse order, so the runtime goes before the machine it was built
  // on, and the folder goes last.
  testing::TempFolder folder;
  testing::TestPc pc;
  std::unique_ptr<Runtime> runtime;
  // Exit routines and the DOS hook write to this one list, so comparing it checks their order
  // against each other.
  std::vector<std::string> events;
};

TEST_F(RuntimeTest, KeepsTheCommandTailAsDosPassedIt) {
  EXPECT_EQ(runtime->CommandTail(), " electa.cfg local");
}

TEST_F(RuntimeTest, EndRunsTheExitRoutinesLastFirstClosesFilesThenTerminates) {
  runtime->files().Open(1, "electa.cfg", FileMode::kOutput);
  runtime->OnExit([&] { events.push_back("first"); });
  runtime->OnExit([&] {
    // Asking from inside an exit routine shows that files are still open while the routines run;
    // the check after the end shows them closed.
    events.push_back(runtime->files().IsOpen(1) ? "second, file open" : "second, file closed");
  });
  EXPECT_EQ(EndCode([&] { runtime->End(5); }), 5);
  EXPECT_EQ(events, (std::vector<std::string>{"second, file open", "first", "DOS 4Ch 5"}));
  EXPECT_FALSE(runtime->files().IsOpen(1));
}

// The nested End takes over: c runs, b calls End(7), that call runs the remaining a and terminates
// with 7, and the outer code 0 never reaches DOS. This needs b to be off the list before it is
// called, or it would run again.
TEST_F(RuntimeTest, AnEndInsideAnExitRoutineRunsEachRoutineOnce) {
  runtime->OnExit([&] { events.push_back("a"); });
  runtime->OnExit([&] {
    events.push_back("b");
    runtime->End(7);
  });
  runtime->OnExit([&] { events.push_back("c"); });
  EXPECT_EQ(EndCode([&] { runtime->End(0); }), 7);
  EXPECT_EQ(events, (std::vector<std::string>{"c", "b", "a", "DOS 4Ch 7"}));
  // Ending again finds no routine left.
  events.clear();
  EXPECT_EQ(EndCode([&] { runtime->End(0); }), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"DOS 4Ch 0"}));
}

TEST_F(RuntimeTest, AnUncaughtErrorIsReportedOnItsOwnLineAndEndsWithCodeOne) {
  // The text is left without a line end, so the report has to supply one before its own message;
  // the console text below shows it between the two.
  runtime->console().Print("Reading the configuration", false);
  const int code = EndCode([&] {
    try {
      runtime->files().Open(1, "missing.cfg", FileMode::kInput);
      runtime->files().LineInput(1);
    } catch (const RunTimeError& e) {
      runtime->ReportAndEnd(e);
    }
  });
  EXPECT_EQ(code, 1);
  // Only the first 31 characters of the row are compared; the console text checks the whole
  // message.
  EXPECT_EQ(testing::ScreenRow(*pc.machine, 2).substr(0, 31), "Run-time error 53: File not fou");
  EXPECT_EQ(pc.console.text, "Reading the configuration\r\nRun-time error 53: File not found\r\n");
  EXPECT_EQ(events, (std::vector<std::string>{"DOS 4Ch 1"}));
}

TEST(RunTimeErrorTest, CarriesTheNumberAndTheClassicMessage) {
  const RunTimeError error(error_number::kInputPastEnd);
  EXPECT_EQ(error.number(), 62);
  EXPECT_STREQ(error.what(), "Input past end of file");
  EXPECT_EQ(RunTimeError(75).message(), "Path/File access error");
  // A number without a message of its own falls back to this text.
  EXPECT_EQ(RunTimeError(999).message(), "Unprintable error");
}

TEST(RunTimeErrorTest, MapsDosErrorsToRunTimeErrors) {
  namespace dos = platform::dos_error;
  // Several DOS codes share one run-time number: sharing, lock and write-protect errors all become
  // 70, so the DOS code cannot be recovered from the result.
  const std::pair<int, int> cases[] = {{dos::kFileNotFound, 53},     {dos::kNoMoreFiles, 53},
                                       {dos::kPathNotFound, 76},     {dos::kInvalidDrive, 76},
                                       {dos::kTooManyOpenFiles, 67}, {dos::kAccessDenied, 75},
                                       {dos::kInvalidHandle, 52},    {dos::kSharingViolation, 70},
                                       {dos::kLockViolation, 70},    {dos::kWriteProtected, 70},
                                       {dos::kDiskFull, 61},         {dos::kFileExists, 58},
                                       {dos::kInvalidFunction, 5},   {8, 7},
                                       {dos::kGeneralFailure, 57}};
  for (const auto& [dos_code, number] : cases)
    EXPECT_EQ(ErrorFromDos(dos_code), number) << dos_code;
  // The second argument replaces the number given for a general failure: 61 here, against 57 in
  // the table, where it is left out.
  EXPECT_EQ(ErrorFromDos(dos::kGeneralFailure, error_number::kDiskFull), 61);
  EXPECT_NO_THROW(CheckDos(dos::kNone));
}

}  // namespace
}  // namespace electa::runtime
