/*
 * Joins the program's modes to the network poll: incoming counts are taken in and reported, this
 * board's count is read from its tally and sent, and the network's standing is shaped for the door
 * or for a results report. The door's part and the report each read the standing afresh, so counts
 * that have just arrived show only once Import has run. The two Run functions are whole
 * command-line modes, turning a failure into a message and an exit code.
 */
#include "host/command_line/board_network.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/console/stderr_console.h"
#include "host/console/sysop_lines.h"
#include "host/network/signing_key.h"
#include "platform/program_end.h"
#include "platform/regular_file.h"

namespace electa::host {
namespace {

int64_t Now() {
  return int64_t(std::time(nullptr));
}

// The network's notices for standard error, where no door's notices are.
class StderrNetworkNotices : public platform::NoticeSink {
 public:
  void Notice(std::string_view text) override { Complain(text); }
};

}  // namespace

// The poll is kept by reference, so it must outlive this object.
BoardNetwork::BoardNetwork(network::NetworkPoll poll_network, std::string folder,
                           const poll::Poll& poll, std::string log_path)
    : network_(std::move(poll_network)),
      folder_(std::move(folder)),
      poll_(poll),
      log_path_(std::move(log_path)) {}

Result<std::unique_ptr<BoardNetwork>> BoardNetwork::Open(const std::string& network_file,
                                                         const std::string& folder,
                                                         const poll::Poll& poll,
                                                         std::string log_path, bool sending) {
  Result<network::NetworkFile> file = network::ReadNetworkFile(network_file);
  if (!file.ok()) return Error{"--network=" + network_file + ": " + file.message()};
  network::NetworkPoll poll_network(std::move(*file), folder, poll);
  if (sending) {
    // Loaded here so that a key that cannot be used stops the start, not the first send; a caller
    // that only reads needs no key.
    if (const Status key = poll_network.LoadKey(); !key.ok())
      return Error{"--network=" + network_file + ": " + key.message()};
  }
  return std::unique_ptr<BoardNetwork>(
      new BoardNetwork(std::move(poll_network), folder, poll, std::move(log_path)));
}

// Opens and closes the file for each line. A failure to open or write is dropped, since Import has
// already given the text to its sink.
void BoardNetwork::Log(const std::string& text) const {
  if (log_path_.empty()) return;
  // As the call log is kept: appended in one write, never through a link.
  const int fd =
      platform::OpenRegularFile(log_path_, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0664);
  if (fd < 0) return;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
  const std::string line = std::string(when) + " network: " + text + "\n";
  (void)!write(fd, line.data(), line.size());
  close(fd);
}

void BoardNetwork::Import(platform::NoticeSink* notices) {
  StderrNetworkNotices standard_error;
  platform::NoticeSink& sink = notices ? *notices : standard_error;
  std::vector<std::string> said;
  network_.Import(said);
  for (const std::string& text : said) {
    sink.Notice(text);
    Log(text);
  }
}

// Returns a reference to a member, which the next call overwrites.
const poll::NetworkPart& BoardNetwork::DoorPart() {
  const Result<network::NetworkStanding> standing = network_.Standing();
  // An unreadable standing counts as an empty one here, so the door still gets its part;
  // AddToStanding returns the error instead.
  const network::NetworkStanding held = standing.ok() ? *standing : network::NetworkStanding{};
  part_.others = network::OtherBoardsCounts(network_.file(), held, network_.choices());
  part_.standing_line = network::StandingLine(network_.file(), held, Now());
  // Holds `this`, so the object must live as long as the door may store votes. An empty string
  // means the count was sent.
  part_.vote_stored = [this] {
    const Status sent = SendOwnCount();
    return sent.ok() ? std::string() : sent.message();
  };
  return part_;
}

Status BoardNetwork::SendOwnCount() {
  return network_.SendOwnCount([this] { return ReadTallyCounts(folder_, poll_); });
}

// Adds to the counts in place: a second call on the same standing would count the other boards
// twice. A failed read leaves it untouched.
Status BoardNetwork::AddToStanding(Standing& standing) const {
  const Result<network::NetworkStanding> read = network_.Standing();
  if (!read.ok()) return read.error();
  const network::NetworkStanding& held = *read;
  const network::NetworkFile& file = network_.file();
  NetworkReport report;
  report.name = file.name;
  report.standing_line = network::StandingLine(file, held, Now());
  // Must come before the sums below, while the counts are still this board's own. With 3 and 1
  // here and 2 and 4 elsewhere, this row keeps 3 and 1 while the standing becomes 5 and 5.
  report.boards.push_back({network::AddressText(file.board), standing.counts, held.own_sequence,
                           network::TimeText(Now())});
  for (const network::BoardStanding& board : held.boards) {
    if (!file.PeerAt(board.board)) continue;
    poll::Counts counts;
    for (const uint64_t count : board.counts)
      counts.push_back(float(count));
    report.boards.push_back(
        {network::AddressText(board.board), counts, board.sequence, network::TimeText(board.time)});
  }
  const poll::Counts others = network::OtherBoardsCounts(file, held, network_.choices());
  for (size_t i = 0; i < standing.counts.size() && i < others.size(); ++i)
    standing.counts[i] += others[i];
  // Total first, then percents, both from the summed counts.
  standing.total = poll::TotalVotes(standing.counts);
  standing.percents = poll::PercentsShown(standing.counts, standing.total);
  standing.network = std::move(report);
  return Status();
}

int RunNetworkKey(const std::string& path) {
  const Result<std::string> public_key = network::MakeKeyFile(path);
  if (!public_key.ok()) {
    Complain("--network-key=" + path + ": " + public_key.message());
    return platform::exit_code::kStartupFailed;
  }
  WriteAll(STDOUT_FILENO, *public_key + "\n");
  return 0;
}

int RunNetworkSync(const Options& options, const poll::Poll& poll) {
  Result<std::unique_ptr<BoardNetwork>> opened = BoardNetwork::Open(
      options.network_file, options.results_folder, poll, options.log_path, true);
  if (!opened.ok()) {
    Complain("--network-sync: " + opened.message());
    return platform::exit_code::kStartupFailed;
  }
  BoardNetwork& network = **opened;
  // Import returns no status, so what it refuses is only reported: the send still follows and
  // alone decides between 0 and a run-time error.
  network.Import(nullptr);
  if (const Status sent = network.SendOwnCount(); !sent.ok()) {
    Complain("--network-sync: this board's count not sent: " + sent.message());
    return platform::exit_code::kRunTimeError;
  }
  return 0;
}

}  // namespace electa::host
