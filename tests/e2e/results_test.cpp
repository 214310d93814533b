// `electa --results` run as a process on a folder of poll files, its JSON read by a script.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/child_process.h"
#include "harness/scenario.h"

namespace {

using electa::testing::Finished;
using electa::testing::RunElecta;
using electa::testing::Shell;

// Each test fills a fresh folder, runs the built program on it and compares the exit code and what
// it wrote. Results come with code 0, a malformed tally with code 1, and a path of the wrong kind
// with code 2. Failures must match standard error to the letter, so the wording and the path shown
// there are part of what is tested.
class ResultsCommand : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the program starts. Binary mode keeps CR LF as given.
    std::ofstream(folder_.File(name), std::ios::binary) << bytes;
  }

  const electa::testing::TempFolder folder_;
};

TEST_F(ResultsCommand, JsonForScriptsAndTextForPeople) {
  // Four votes in all, so 3 is 75% and 1 is 25%; the four names below give the matching voter
  // count.
  Write("ELECTA.dat", " 3\r\n 1\r\n 0\r\n 0\r\n");
  Write("ELECTA.USR", "ANN\r\nBOB\r\nCY\r\nDEE\r\n");
  const Finished json = RunElecta({"--results", folder_.path(), "--json"});
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.err, "");
  Write("results.json", json.out);
  std::string out;
  // The script sits in single quotes for the shell, so it may use only double quotes itself. A
  // failed assert ends Python with a nonzero code.
  EXPECT_EQ(Shell("python3 -c '"
                  "import json, sys\n"
                  "d = json.load(sys.stdin)\n"
                  "c = d[\"choices\"]\n"
                  "assert [x[\"name\"] for x in c] == "
                  "[\"VOSK\", \"MARRICK\", \"DELMA\", \"Undecided\"], c\n"
                  "assert [x[\"count\"] for x in c] == [3, 1, 0, 0], c\n"
                  "assert [x[\"percent\"] for x in c] == [75, 25, 0, 0], c\n"
                  "assert d[\"total\"] == 4 and d[\"voters\"] == 4, d\n"
                  "print(\"ok\")' < " +
                      folder_.File("results.json"),
                  out),
            0);
  EXPECT_EQ(out, "ok\n");

  // From inside the folder, with no argument.
  const Finished text = RunElecta({"--results"}, "", folder_.path());
  EXPECT_EQ(text.code, 0);
  EXPECT_NE(text.out.find("VOSK       3  75%  \u2588"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Total votes: 4\nVoters: 4\n"), std::string::npos) << text.out;
}

TEST_F(ResultsCommand, AMalformedTallyIsAMessageAndCode1) {
  Write("electa.dat", " 3\r\n 1\r\n");
  const Finished f = RunElecta({"--results", folder_.path()});
  EXPECT_EQ(f.code, 1);
  EXPECT_EQ(f.out, "");
  EXPECT_EQ(f.err, "electa: --results: " + folder_.path() +
                       "/electa.dat: the tally holds 2 counts, the poll has 4 choices; it is left "
                       "as it is\n");
}

TEST_F(ResultsCommand, ADataFileThatIsNoRegularFileIsAMessageAndCode2AtOnce) {
  const struct {
    const char* name;
    bool fifo;  // else a link to /dev/zero
    const char* kind;
  } kCases[] = {
      {"electa.usr", true, "a FIFO"},
      {"electa.usr", false, "a character device"},
      {"ELECTA.DAT", true, "a FIFO"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, and mkfifo and create_symlink fail on a name that exists.
    // Removing a link leaves its target alone.
    std::filesystem::remove(folder_.File("electa.usr"));
    std::filesystem::remove(folder_.File("ELECTA.DAT"));
    // The other file is a regular one, so only the file under test is of the wrong kind.
    Write(std::string(c.name) == "electa.usr" ? "ELECTA.DAT" : "electa.usr", " 1\r\n");
    const std::string path = folder_.File(c.name);
    if (c.fifo) {
      // Opening a FIFO to read blocks until a writer comes, and /dev/zero never ends, so a program
      // that simply read either would hang.
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", path);
    }
    const Finished f = RunElecta({"--results", folder_.path()});
    EXPECT_EQ(f.code, 2);
    EXPECT_EQ(f.out, "");
    // For a link, the message gives the link's own path but the kind of its target.
    EXPECT_EQ(f.err, "electa: --results: " + path + ": is " + c.kind + ", not a regular file\n");
  }
}

// A folder that is not there is a set-up fault as a data file that is no file is: code 2.
TEST_F(ResultsCommand, AFolderThatIsNotThereIsAMessageAndCode2) {
  const std::string missing = folder_.File("nowhere");
  const std::string file = folder_.File("electa.dat");
  Write("electa.dat", " 1\r\n 0\r\n 0\r\n 0\r\n");
  const struct {
    std::string folder, said;
  } kCases[] = {
      {missing, missing + ": No such file or directory"},
      {file, file + ": is a regular file, not a folder"},
  };
  for (const auto& c : kCases) {
    std::string out;
    // Standard error joins standard output here, so the exact match also shows that nothing else
    // was printed.
    EXPECT_EQ(Shell(std::string(ELECTA_BINARY) + " --results " + c.folder + " 2>&1", out), 2);
    EXPECT_EQ(out, "electa: --results: " + c.said + "\n");
  }
}

}  // namespace
