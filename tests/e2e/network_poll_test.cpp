// A poll across three boards, each with its own door folder and its own binkd mailer on a
// loopback port with password-protected sessions, set up as the README says: the key made
// with --network-key, the network file naming the mailer's outbound and inbound, the
// mailers' sessions and --network-sync carrying the counts. Once fully meshed and once
// through a hub that relays, every board shows the same network standing; forged, stale and
// foreign count files are refused and named; a vote never waits for the network.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Before the poll's namespace is seen, which would hide poll(2) from it.
#include "e2e/loopback.h"
// Then the rest.
#include "e2e/child_process.h"
#include "e2e/door_process.h"
#include "harness/scenario.h"

namespace electa::testing {
namespace {

constexpr const char* kDomain = "fsxnet";

std::string Binkd() {
  for (const char* path : {"/usr/sbin/binkd", "/usr/bin/binkd"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

struct Board {
  std::string name;     // a, b, c
  std::string address;  // 21:1/100
  std::string root;     // the board's folder: door/, ftn/ and binkd.conf in it
  int port = 0;
  std::string public_key;
  pid_t mailer = -1;
  std::string door() const { return root + "/door"; }
};

enum class Topology { kMesh, kHub };

// Three boards, the first the hub where there is one.
class NetworkOfBoards : public ::testing::Test {
 protected:
  void SetUp() override {
    binkd_ = Binkd();
    if (binkd_.empty()) GTEST_SKIP() << "binkd is not installed";
  }
  void TearDown() override {
    for (Board& b : boards_) {
      if (b.mailer > 0) {
        kill(b.mailer, SIGTERM);
        waitpid(b.mailer, nullptr, 0);
      }
    }
  }

  // Whether boards i and j hold mail sessions with each other.
  bool Linked(size_t i, size_t j) const {
    return i != j && (topology_ == Topology::kMesh || i == 0 || j == 0);
  }

  void Build(Topology topology) {
    topology_ = topology;
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      Board b;
      b.name = names[i];
      b.address = "21:1/" + std::to_string(100 + i);
      b.root = folder_.File(b.name);
      b.port = FreePort();
      for (const char* sub : {"", "/door", "/ftn", "/ftn/out", "/ftn/in", "/ftn/inins", "/ftn/tmp"})
        mkdir((b.root + sub).c_str(), 0755);
      // As the README says: the key made in the door's folder, its public key printed.
      std::string out;
      ASSERT_EQ(Shell("cd " + b.door() + " && " + ELECTA_BINARY + " --network-key=board.key", out),
                0);
      ASSERT_FALSE(out.empty());
      out.pop_back();
      b.public_key = out;
      boards_.push_back(b);
    }
    for (size_t i = 0; i < boards_.size(); ++i) {
      const Board& b = boards_[i];
      std::string conf =
          std::string("domain ") + kDomain + " " + b.root + "/ftn/out 21\n" + "address " +
          b.address + "@" + kDomain + "\n" + "sysname \"Board " + b.name +
          "\"\nsysop \"Sam\"\nlocation \"Here\"\n" + "nodeinfo 115200,TCP,BINKP\n" + "iport " +
          std::to_string(b.port) + "\n" + "inbound " + b.root + "/ftn/in\n" + "inbound-nonsecure " +
          b.root + "/ftn/inins\n" + "temp-inbound " + b.root + "/ftn/tmp\n" + "log " + b.root +
          "/binkd.log\nloglevel 4\n" + "pid-file " + b.root + "/binkd.pid\n";
      std::string network = "network = TEST2027\nboard = " + b.address +
                            "\nkey = board.key\noutbound = ../ftn/out\ninbound = ../ftn/in\n";
      for (size_t j = 0; j < boards_.size(); ++j) {
        if (j == i) continue;
        const Board& o = boards_[j];
        if (Linked(i, j)) {
          // One session password per pair, as two sysops agree on it.
          conf += "node " + o.address + "@" + kDomain + " 127.0.0.1:" + std::to_string(o.port) +
                  " pw" + std::min(b.name, o.name) + std::max(b.name, o.name) + "\n";
        }
        network += "peer = " + o.address + " " + o.public_key + "\n";
      }
      if (topology_ == Topology::kHub) network += i == 0 ? "relay = yes\n" : "hub = 21:1/100\n";
      WriteFileAt(b.root + "/binkd.conf", conf);
      WriteFileAt(b.door() + "/net.cfg", network);
    }
    for (Board& b : boards_)
      StartMailer(b);
  }

  void StopMailer(Board& b) {
    kill(b.mailer, SIGTERM);
    waitpid(b.mailer, nullptr, 0);
    b.mailer = -1;
  }
  void StartMailer(Board& b) {
    b.mailer = fork();
    if (b.mailer == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execl(binkd_.c_str(), binkd_.c_str(), "-s", (b.root + "/binkd.conf").c_str(), nullptr);
      _exit(127);
    }
    for (int tries = 0; tries < 200; ++tries) {
      const int fd = ConnectTo(b.port);
      if (fd >= 0) {
        close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "binkd of board " << b.name << " did not listen";
  }

  // Board i's mailer calls board j once: what each has queued for the other travels.
  void Session(size_t i, size_t j) {
    std::string out;
    ASSERT_EQ(Shell(binkd_ + " -p -P " + boards_[j].address + "@" + kDomain + " " +
                        boards_[i].root + "/binkd.conf >/dev/null 2>&1",
                    out),
              0);
  }
  void EverySession() {
    for (size_t i = 0; i < boards_.size(); ++i) {
      for (size_t j = i + 1; j < boards_.size(); ++j) {
        if (Linked(i, j)) Session(j, i);
      }
    }
  }

  // A caller votes on board i; the door's exit code.
  int Vote(size_t i, const std::string& caller, const std::string& choice,
           std::string* errors = nullptr) {
    DoorSetup setup;
    setup.options = {"--network=net.cfg", "--bulletin=NEWS.ANS", "--clock-rate=20"};
    DoorProcess door(boards_[i].door(), "NODE1", caller, choice, setup);
    const int code = door.RunToEnd(30'000);
    EXPECT_TRUE(door.voted()) << door.Errors();
    if (errors) *errors = door.Errors();
    return code;
  }
  // What a caller who has voted on board i sees of the standing: the results line and the
  // network's line below it.
  std::string Seen(size_t i, const std::string& caller, std::string* errors = nullptr) {
    DoorSetup setup;
    setup.options = {"--network=net.cfg", "--bulletin=NEWS.ANS", "--clock-rate=20"};
    DoorProcess door(boards_[i].door(), "NODE1", caller, "1", setup);
    EXPECT_EQ(door.RunToEnd(30'000), 0);
    EXPECT_FALSE(door.at_ballot());
    if (errors) *errors = door.Errors();
    // Colours, the centring's blanks and the rule between the lines aside.
    std::string plain;
    for (size_t k = 0; k < door.received.size(); ++k) {
      if (door.received[k] == '\x1b') {
        k = door.received.find('m', k);
        if (k == std::string::npos) break;
      } else if (door.received[k] != '\r' && door.received[k] != '\xDC') {
        plain += door.received[k];
      }
    }
    const size_t start = plain.find("VOSK:");
    const size_t end = plain.find("Press [ANY KEY]");
    if (start == std::string::npos || end == std::string::npos) return door.received;
    std::string text;
    for (const char c : plain.substr(start, end - start)) {
      if (!(c == ' ' && (text.empty() || text.back() == '\n')) &&
          !(c == '\n' && text.back() == '\n'))
        text += c;
    }
    return text;
  }
  int Sync(size_t i, std::string* errors = nullptr) {
    std::string out;
    const int code = Shell("cd " + boards_[i].door() + " && " + ELECTA_BINARY +
                               " --network-sync --network=net.cfg . 2>&1",
                           out);
    if (errors) *errors = out;
    return code;
  }
  std::string Results(size_t i) {
    std::string out;
    EXPECT_EQ(
        Shell("cd " + boards_[i].door() + " && " + ELECTA_BINARY + " --results --network=net.cfg",
              out),
        0);
    return out;
  }
  // Every board shows `expected`: the caller's results line and network line, the same.
  void EveryBoardShows(const std::string& expected, const char* callers[]) {
    for (size_t i = 0; i < boards_.size(); ++i)
      EXPECT_EQ(Seen(i, callers[i]), expected) << "board " << boards_[i].name;
  }

  TempFolder folder_{"electa-network"};
  std::string binkd_;
  Topology topology_ = Topology::kMesh;
  std::vector<Board> boards_;
};

TEST_F(NetworkOfBoards, FullyMeshedEveryBoardShowsTheSameStandingAndOneThatMissedARoundCatchesUp) {
  Build(Topology::kMesh);
  const char* voters[] = {"ANN ARBOR", "BOB BAKER", "CAT CARTER"};
  ASSERT_EQ(Vote(0, voters[0], "1"), 0);
  ASSERT_EQ(Vote(1, voters[1], "2"), 0);
  ASSERT_EQ(Vote(2, voters[2], "1"), 0);
  EverySession();
  const std::string three =
      "VOSK: 67%  Marrick: 33%  Delma: 0%  Undecided: 0%  Total Votes: 3\n"
      "Network: 3 of 3 boards counted, the oldest count is under a minute old\n";
  EveryBoardShows(three, voters);
  // The bulletin is the network's too.
  const std::string bulletin = ReadFileAt(boards_[0].door() + "/NEWS.ANS");
  EXPECT_NE(bulletin.find("Network: 3 of 3 boards counted"), std::string::npos);

  // A second round that board c misses, its mailer down: its standing stays as it was until
  // its mailer is back.
  StopMailer(boards_[2]);
  ASSERT_EQ(Vote(0, "AL ADAMS", "3"), 0);
  ASSERT_EQ(Vote(1, "BEA BROWN", "3"), 0);
  std::string out;
  Shell(binkd_ + " -p -P " + boards_[0].address + "@" + kDomain + " " + boards_[1].root +
            "/binkd.conf >/dev/null 2>&1",
        out);
  EXPECT_EQ(Seen(2, voters[2]), three);
  StartMailer(boards_[2]);
  const std::string five =
      "VOSK: 40%  Marrick: 20%  Delma: 40%  Undecided: 0%  Total Votes: 5\n"
      "Network: 3 of 3 boards counted, the oldest count is under a minute old\n";
  EXPECT_EQ(Seen(0, voters[0]), five);
  EverySession();
  EveryBoardShows(five, voters);

  // --results gives the network's counts and each board's.
  const std::string results = Results(2);
  EXPECT_NE(results.find("Total votes: 5\n"), std::string::npos) << results;
  EXPECT_NE(results.find("Voters: 1\n"), std::string::npos) << "this board's voters";
  for (const char* line : {"21:1/102  1 0 0 0", "21:1/100  1 0 1 0", "21:1/101  0 1 1 0"})
    EXPECT_NE(results.find(line), std::string::npos) << line << "\n" << results;
  out.clear();
  EXPECT_EQ(Shell("cd " + boards_[1].door() + " && " + ELECTA_BINARY +
                      " --results --json --network=net.cfg | python3 -c '"
                      "import json, sys\n"
                      "d = json.load(sys.stdin)\n"
                      "assert [c[\"count\"] for c in d[\"choices\"]] == [2, 1, 2, 0], d\n"
                      "n = d[\"network\"]\n"
                      "assert n[\"name\"] == \"TEST2027\", n\n"
                      "b = {x[\"address\"]: x for x in n[\"boards\"]}\n"
                      "assert b[\"21:1/101\"][\"counts\"] == [0, 1, 1, 0], b\n"
                      "assert b[\"21:1/102\"][\"counts\"] == [1, 0, 0, 0], b\n"
                      "assert b[\"21:1/100\"][\"sequence\"] > 0 and b[\"21:1/100\"][\"time\"], b\n"
                      "print(\"ok\")'",
                  out),
            0);
  EXPECT_EQ(out, "ok\n");
  // Nothing of a voter travels: the files queued and received hold counts alone.
  for (const Board& b : boards_) {
    std::string found;
    Shell("grep -rl -e ANN -e BOB -e CAT -e ADAMS -e BROWN " + b.root + "/ftn 2>/dev/null", found);
    EXPECT_EQ(found, "") << b.name;
  }
}

TEST_F(NetworkOfBoards, ThroughARelayingHubEveryBoardShowsTheSameStanding) {
  Build(Topology::kHub);
  const char* voters[] = {"ANN ARBOR", "BOB BAKER", "CAT CARTER"};
  ASSERT_EQ(Vote(1, voters[1], "1"), 0);
  ASSERT_EQ(Vote(2, voters[2], "3"), 0);
  ASSERT_EQ(Vote(0, voters[0], "2"), 0);
  Session(1, 0);
  Session(2, 0);
  // The hub takes both leaves' counts in and queues each for the other leaf, as it came.
  std::string errors;
  ASSERT_EQ(Sync(0, &errors), 0) << errors;
  EXPECT_EQ(errors, "");
  Session(1, 0);
  Session(2, 0);
  EveryBoardShows(
      "VOSK: 33%  Marrick: 33%  Delma: 33%  Undecided: 0%  Total Votes: 3\n"
      "Network: 3 of 3 boards counted, the oldest count is under a minute old\n",
      voters);
}

TEST_F(NetworkOfBoards, ForgedStaleAndForeignCountFilesAreRefusedAndNamed) {
  Build(Topology::kMesh);
  const char* voters[] = {"ANN ARBOR", "BOB BAKER", "CAT CARTER"};
  ASSERT_EQ(Vote(2, voters[2], "4"), 0);
  ASSERT_EQ(Vote(0, voters[0], "1"), 0);
  // Board a's count as it travels to board c, kept to send again later and to forge.
  const std::string spool = boards_[0].root + "/ftn/out/electa.spl/00010066";
  std::string name;
  Shell("ls " + spool, name);
  name.pop_back();
  const std::string original = ReadFileAt(spool + "/" + name);
  Session(2, 0);
  ASSERT_EQ(Sync(2), 0);
  ASSERT_EQ(Vote(0, voters[1], "1"), 0);
  Session(2, 0);
  ASSERT_EQ(Sync(2), 0);
  const std::string in = boards_[2].root + "/ftn/in/";
  // The older count again, after the newer one came.
  WriteFileAt(in + name, original);
  // Counts changed after signing, under a name of their own.
  std::string forged = original;
  forged.replace(forged.find("counts = 1"), 10, "counts = 9");
  const std::string forged_name = "TEST2027_21-1-100_99.ecn";
  WriteFileAt(in + forged_name, forged);
  // Signed by board b, for another poll of the same name, carried by the mailers.
  const std::string other_poll = boards_[1].root + "/other.poll";
  WriteFileAt(other_poll,
              "title = T\nquestion = Q\nprompt = P\nchoice = yes\nchoice = no\nchoice = maybe\n"
              "choice = never\n");
  std::string out;
  ASSERT_EQ(Shell("cd " + boards_[1].door() + " && " + ELECTA_BINARY +
                      " --network-sync --network=net.cfg --poll=" + other_poll + " . 2>/dev/null",
                  out),
            0);
  Session(2, 1);
  std::string errors;
  const std::string seen = Seen(2, voters[2], &errors);
  EXPECT_NE(seen.find("Total Votes: 3\n"), std::string::npos) << seen;
  for (const std::string& line :
       {"electa: network count not counted: " + in + name +
            ": older than the count held from 21:1/100",
        "electa: network count refused: " + in + forged_name +
            ": its signature is not 21:1/100's key: changed after signing, or signed by another "
            "key",
        std::string("electa: network count refused: ") + in + "TEST2027_21-1-101_"})
    EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
  EXPECT_NE(errors.find("a count of another poll under this network's name"), std::string::npos)
      << errors;
  EXPECT_EQ(access((in + forged_name + ".bad").c_str(), F_OK), 0);
  // Read once: the next start says nothing more.
  Seen(2, voters[2], &errors);
  EXPECT_EQ(errors, "");
  // --network-sync says the same, and in the log.
  WriteFileAt(in + forged_name, forged);
  out.clear();
  ASSERT_EQ(Shell("cd " + boards_[2].door() + " && " + ELECTA_BINARY +
                      " --network-sync --network=net.cfg --log=calls.log . 2>&1",
                  out),
            0);
  const std::string refused = "network count refused: " + in + forged_name + ": its signature";
  EXPECT_EQ(out.rfind("electa: " + refused, 0), 0u) << out;
  const std::string log = ReadFileAt(boards_[2].door() + "/calls.log");
  EXPECT_NE(log.find(" electa: " + refused), std::string::npos) << log;
  EXPECT_EQ(CountLines(log), 1);
}

TEST_F(NetworkOfBoards, AVoteNeverWaitsForTheNetworkAndStillCounts) {
  Build(Topology::kMesh);
  // A vote stored while another node's import holds the network's lock: the count follows
  // once the lock is free.
  const std::string lock_path = boards_[0].door() + "/electa.nlk";
  const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    close(lock);
  });
  std::string errors;
  EXPECT_EQ(Vote(0, "ANN ARBOR", "2", &errors), 0);
  release.join();
  EXPECT_EQ(errors, "");
  EXPECT_EQ(ReadFileAt(boards_[0].door() + "/electa.dat"), " 0\r\n 1\r\n 0\r\n 0\r\n");
  EverySession();
  EXPECT_NE(Results(1).find("Total votes: 1\n"), std::string::npos);

  // An outbound that is not there: one line for the sysop, and the vote counts on this board.
  std::string network = ReadFileAt(boards_[0].door() + "/net.cfg");
  network.replace(network.find("../ftn/out"), 10, "../ftn/gone");
  WriteFileAt(boards_[0].door() + "/net.cfg", network);
  EXPECT_EQ(Vote(0, "AL ADAMS", "2", &errors), 0);
  EXPECT_EQ(errors, "electa: network count not sent: " + boards_[0].root +
                        "/ftn/gone: the outbound is not there (is the mailer set up?) "
                        "(not queued for 2 of 2 boards)\n");
  EXPECT_EQ(ReadFileAt(boards_[0].door() + "/electa.dat"), " 0\r\n 2\r\n 0\r\n 0\r\n");
}

}  // namespace
}  // namespace electa::testing
