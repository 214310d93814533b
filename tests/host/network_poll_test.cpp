// The network poll's own files without a mailer: the network file, the signed count file,
// the outbound's flow files and busy flags, and the import of an inbound, each refusal named.
#include "host/network/network_poll.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/case_name.h"
#include "harness/scenario.h"
#include "host/network/bso_outbound.h"
#include "host/network/count_file.h"
#include "host/network/network_file.h"
#include "host/network/signing_key.h"

namespace electa::host::network {
namespace {

using electa::testing::TempFolder;

// Takes a full path, where the folder_ helpers take names relative to the temporary folder; the
// spool folders that SpoolFolder returns are full paths. A file that cannot be opened reads as the
// empty string, so its absence shows up as a failed comparison in the caller.
std::string ReadFileAt(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Names that start with a dot are left out, which drops "." and ".." as well as hidden files. A
// folder that cannot be opened gives an empty list. The names come in readdir's order, which is
// not sorted, so callers here compare only a single name or the size.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  return names;
}

// EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and so work only in
// functions returning void.
SecretKey NewKey() {
  Result<SecretKey> key = SecretKey::Generate();
  EXPECT_TRUE(key.ok());
  return std::move(*key);
}

// The parse result is taken without a check, so the text has to be a well-formed address;
// malformed ones go to ParseFtnAddress directly.
FtnAddress At(const char* text) {
  return *ParseFtnAddress(text);
}

// The board 21:1/100 of a network of three, its door folder, outbound and inbound in one
// temporary folder; the two peers' keys kept to sign their counts with.
class NetworkFixture : public ::testing::Test {
 protected:
  // The folders come first because the key file is written into door. The chmod is needed because
  // ReadKeyFile refuses a key whose mode gives the group or others any access, as a file made
  // under a usual umask does, and LoadKey in Board would then fail.
  NetworkFixture() {
    for (const char* name : {"door", "out", "in"})
      mkdir(folder_.File(name).c_str(), 0755);
    own_key_text_ = own_key_.FileText();
    folder_.WriteFile("door/board.key", own_key_text_);
    chmod(folder_.File("door/board.key").c_str(), 0600);
  }

  std::string NetworkText(const std::string& extra = "") const {
    return "network = T1   # the test's\n"
           "board = 21:1/100\n"
           "key = board.key\n"
           "outbound = " +
           folder_.File("out") +
           "\n"
           "inbound = " +
           folder_.File("in") +
           "\n"
           "peer = 21:1/101 " +
           PublicKeyText(peer_key_.public_key()) +
           "\n"
           "peer = 21:1/102 " +
           PublicKeyText(other_peer_key_.public_key()) + "\n" + extra;
  }
  // Writes net.cfg anew on each call, reads it back through the real parser and hands the result
  // over to the NetworkPoll. The key is loaded here because SendOwnCount signs with it; a test
  // that builds its NetworkPoll by hand has to call LoadKey itself.
  NetworkPoll Board(const std::string& extra = "") {
    folder_.WriteFile("door/net.cfg", NetworkText(extra));
    Result<NetworkFile> file = ReadNetworkFile(folder_.File("door/net.cfg"));
    EXPECT_TRUE(file.ok()) << file.message();
    NetworkPoll board(std::move(*file), folder_.File("door"), poll::DefaultPoll());
    EXPECT_TRUE(board.LoadKey().ok());
    return board;
  }
  // Builds an unsigned count that fits the board's network and poll; a test spoils one field of it
  // to get one particular refusal. The signature is added later, in Arrives.
  BoardCount CountOf(const char* board, uint64_t sequence, std::vector<uint64_t> counts) const {
    BoardCount c;
    c.network = "T1";
    c.poll = PollIdentity(poll::DefaultPoll());
    c.board = At(board);
    c.sequence = sequence;
    // Fixed at 2027-01-15T08:00:00Z, so that the age in the standing line can be computed: a
    // caller asking at this time plus 7200 seconds sees a count 2 hours old.
    c.time = 1'800'000'000;
    c.counts = std::move(counts);
    return c;
  }
  // A count file in the inbound under its own name; its name for the test.
  std::string Arrives(const BoardCount& count, const SecretKey& key) {
    // The name follows from the board and the sequence, e.g. T1_21-1-101_2.ecn for sequence 2 of
    // 21:1/101. Two counts of one board with the same sequence therefore overwrite each other, so
    // a test that needs both files must number them apart. The key need not belong to the board,
    // which is how wrongly signed files are made.
    const std::string name = CountFileName("T1", count.board, count.sequence);
    folder_.WriteFile("in/" + name, CountFileText(count, key));
    return name;
  }
  // Starts with an empty list each time, so the notices returned are those of this one import.
  std::vector<std::string> Import(NetworkPoll& board) {
    std::vector<std::string> notices;
    board.Import(notices);
    return notices;
  }
  // Asks the board again on each call, so the result reflects the latest import. A failed Standing
  // is reported and gives an empty list, which the size checks of the callers then catch.
  std::vector<BoardStanding> Held(NetworkPoll& board) {
    Result<NetworkStanding> standing = board.Standing();
    EXPECT_TRUE(standing.ok());
    return standing.ok() ? standing->boards : std::vector<BoardStanding>{};
  }

  TempFolder folder_;
  // NetworkText gives peer_key_ to 21:1/101 and other_peer_key_ to 21:1/102. A count meant to be
  // accepted must be signed with the key of the board it names.
  SecretKey own_key_ = NewKey(), peer_key_ = NewKey(), other_peer_key_ = NewKey();
  std::string own_key_text_;
};

TEST(NetworkFileTest, EachFaultIsNamedWithItsLine) {
  TempFolder folder;
  const std::string key = PublicKeyText(NewKey().public_key());
  const std::string head = "network = T1\nboard = 21:1/100\nkey = k\noutbound = o\ninbound = i\n";
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // after the path
  } cases[] = {
      {"UnknownKey", head + "colour = red\n",
       ":6: unknown key colour (network, board, key, outbound, inbound, peer, hub, relay)"},
      {"BadName", "network = T_1\n",
       ":1: the network's name is 1 to 32 letters, digits and hyphens"},
      {"BadAddress", "board = 21:1\n",
       ":1: board is an FTN address, zone:net/node[.point], e.g. 21:1/100"},
      {"PeerWithoutKey", head + "peer = 21:1/101\n",
       ":6: a peer is its address and its public key: peer = 21:1/101 KEY"},
      {"PeerKeyNotOne", head + "peer = 21:1/101 AAAA\n",
       ":6: the peer's public key is not one electa --network-key printed"},
      {"PeerTwice", head + "peer = 21:1/101 " + key + "\npeer = 21:1/101 " + key + "\n",
       ":7: the peer 21:1/101 is given twice"},
      {"BoardAsPeer", head + "peer = 21:1/100 " + key + "\n",
       ":6: the board 21:1/100 is also given as a peer"},
      {"HubNoPeer", head + "hub = 21:1/1\n", ":6: the hub 21:1/1 is no peer: give its peer line"},
      {"RelayWord", head + "relay = sure\n", ":6: relay is yes or no"},
      {"NoInbound", "network = T1\nboard = 21:1/100\nkey = k\noutbound = o\n",
       ":4: no inbound = line"},
      {"Twice", head + "board = 21:1/3\n", ":6: board is given twice"},
  };
  // Each case overwrites the same net.cfg, so the path in front of the message is the same
  // throughout. The case's name is printed with a failure because the line in the source would not
  // tell the cases apart.
  for (const Case& c : cases) {
    folder.WriteFile("net.cfg", c.text);
    const std::string path = folder.File("net.cfg");
    const Result<NetworkFile> file = ReadNetworkFile(path);
    ASSERT_FALSE(file.ok()) << c.name;
    EXPECT_EQ(file.message(), path + c.error) << c.name;
  }
}

// The file is read a second time because Board gives its parsed copy away. Its first line ends in
// a # comment, so a name of exactly T1 shows that the comment and the blanks before it are
// dropped; the bare board.key comes out as a path in net.cfg's own folder.
TEST_F(NetworkFixture, TheNetworkFileTakesCommentsAndPathsBesideIt) {
  Board("hub = 21:1/101\nrelay = yes\n");
  const Result<NetworkFile> file = ReadNetworkFile(folder_.File("door/net.cfg"));
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->name, "T1");
  EXPECT_EQ(file->key_path, folder_.File("door/board.key"));
  EXPECT_EQ(file->peers.size(), 2u);
  ASSERT_TRUE(file->hub.has_value());
  EXPECT_EQ(AddressText(*file->hub), "21:1/101");
  EXPECT_TRUE(file->relay);
}

TEST(FtnAddressTest, OutboundNamesFollowTheRules) {
  // Net and node are four hex digits each: net 1 is 0001 and node 101 is 0065. A point moves into
  // a folder named after its node with .pnt, under its own number in eight digits.
  EXPECT_EQ(OutboundBase(At("21:1/101")), "00010065");
  EXPECT_EQ(OutboundBase(At("21:1/101.5")), "00010065.pnt/00000005");
  // The second argument is the board's own zone and the third the receiver's. Mail within the own
  // zone uses the plain folder, with a trailing slash dropped, and zone 1 seen from zone 21 gets
  // the extension .001.
  EXPECT_EQ(ZoneOutbound("/f/out/", 21, 21), "/f/out");
  EXPECT_EQ(ZoneOutbound("/f/out", 21, 1), "/f/out.001");
  // Zone 0 and zone 4096 are out of range, the latter one more than three hex digits can hold;
  // 65536 is one more than 16 bits hold. The others lack a node, a point after the dot or a zone,
  // or have a letter for the zone.
  for (const char* bad : {"0:1/1", "4096:1/1", "1:65536/1", "1:1/", "1:1/1.", "1/1", "a:1/1"})
    EXPECT_FALSE(ParseFtnAddress(bad).has_value()) << bad;
  EXPECT_EQ(AddressText(At("2:5020/1042.7")), "2:5020/1042.7");
}

TEST(CountFileTest, ASignedCountReadsBackAndAnyChangedByteBreaksItsSignature) {
  const SecretKey key = NewKey();
  BoardCount count{
      "T1", PollIdentity(poll::DefaultPoll()), At("21:1/100"), 7, 1'800'000'000, {3, 1, 0, 12}};
  const std::string text = CountFileText(count, key);
  EXPECT_EQ(text.find("JOHN"), std::string::npos);
  const Result<ParsedCountFile> parsed = ParseCountFile(text);
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  EXPECT_EQ(parsed->count.counts, count.counts);
  EXPECT_EQ(parsed->count.sequence, 7u);
  EXPECT_EQ(TimeText(parsed->count.time), "2027-01-15T08:00:00Z");
  // Parsing only splits the text into the count, the part that was signed and the signature. The
  // check against a key is a separate step the caller has to make, and it must fail for another
  // board's key.
  EXPECT_TRUE(Verify(key.public_key(), parsed->signed_part, parsed->signature));
  EXPECT_FALSE(Verify(NewKey().public_key(), parsed->signed_part, parsed->signature));
  std::string changed = text;
  // "counts = " is nine characters, so offset 9 is the digit 3. Making it a 4 leaves a well-formed
  // file, which is why the parse below still succeeds and the signature alone gives the change
  // away.
  changed[changed.find("counts = 3") + 9] = '4';
  const Result<ParsedCountFile> forged = ParseCountFile(changed);
  ASSERT_TRUE(forged.ok());
  EXPECT_FALSE(Verify(key.public_key(), forged->signed_part, forged->signature));
}

TEST(CountFileTest, WhatIsNoCountFileIsSaidSo) {
  const SecretKey key = NewKey();
  const std::string good = CountFileText(
      {"T1", PollIdentity(poll::DefaultPoll()), At("21:1/100"), 7, 1'800'000'000, {3, 1, 0, 0}},
      key);
  // Replaces the first occurrence of from in a fresh copy of the good text. The piece has to be in
  // it exactly as written, since std::string::replace throws std::out_of_range when find returned
  // npos.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // One form is accepted for each value: two blanks between counts and the node written 21:01 are
  // refused although their meaning is plain. 16777217 is 2^24 + 1, and sequence 0 is refused, so
  // sequences start at 1.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "is no count file"},
      {std::string(kLargestCountFile + 1, 'x'), "larger than a count file can be (1025 bytes)"},
      {with("counts = 3 1 0 0", "counts = 3 -1 0 0"), "is no count file: counts is not one"},
      {with("counts = 3 1 0 0", "counts = 3  1 0 0"), "is no count file: counts is not one"},
      {with("counts = 3", "counts = 16777217"), "is no count file: counts is not one"},
      {with("sequence = 7", "sequence = 0"), "is no count file: sequence is not one"},
      {with("T08:00:00Z", "T25:00:00Z"), "is no count file: time is not one"},
      {with("board = 21:1/100", "board = 21:01/100"), "is no count file: board is not one"},
      {with("network = T1\n", ""), "is no count file: line network = is missing"},
      {good + "more\n", "is no count file: something follows its signature"},
  };
  for (const auto& c : cases) {
    const Result<ParsedCountFile> parsed = ParseCountFile(c.text);
    ASSERT_FALSE(parsed.ok()) << c.error;
    EXPECT_EQ(parsed.message(), c.error);
  }
  // The colon, slash and dot of the address become hyphens in the file name, and underscores
  // separate network, address and sequence. A network's name cannot hold an underscore, so T1 does
  // not match a file of T1-B. Anything after .ecn makes it no count file name, which lets a
  // refused file be set aside by a suffix.
  EXPECT_TRUE(IsCountFileName("T1", CountFileName("T1", At("21:1/100"), 5)));
  EXPECT_EQ(CountFileName("T1", At("21:1/100.2"), 5), "T1_21-1-100-2_5.ecn");
  EXPECT_FALSE(IsCountFileName("T1", CountFileName("T1-B", At("21:1/100"), 5)));
  EXPECT_FALSE(IsCountFileName("T1", "T1_21-1-100_5.ecn.bad"));
}

// The title shown after the board's name is left out of the identity, so boards that differ in it
// can still share a network. One changed choice is enough to make it another poll, whose counts
// Import refuses.
TEST(CountFileTest, ThePollsIdentityIsItsQuestionAndChoices) {
  poll::Poll other = poll::DefaultPoll();
  const std::string own = PollIdentity(other);
  other.title_after_board_name = " Another Title";
  EXPECT_EQ(PollIdentity(other), own);
  other.choices[3].name = "Nobody";
  EXPECT_NE(PollIdentity(other), own);
}

TEST_F(NetworkFixture, TheSecretKeyFileIsMadeForItsOwnerAloneAndRefusedOtherwise) {
  const std::string path = folder_.File("new.key");
  const Result<std::string> public_key = MakeKeyFile(path);
  ASSERT_TRUE(public_key.ok()) << public_key.message();
  EXPECT_TRUE(ParsePublicKey(*public_key).has_value());
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask keeps only the permission bits, because st_mode also holds the file type.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const Result<SecretKey> read = ReadKeyFile(path);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(PublicKeyText(read->public_key()), *public_key);
  // Never over a key that is there.
  EXPECT_EQ(MakeKeyFile(path).message(), path + ": is there already; it is not replaced");
  // Read access for the group alone or for others alone is enough for a refusal, as is read and
  // write for the group.
  for (const mode_t mode : {0640, 0604, 0660}) {
    chmod(path.c_str(), mode);
    const Result<SecretKey> refused = ReadKeyFile(path);
    ASSERT_FALSE(refused.ok()) << mode;
    EXPECT_EQ(refused.message(), path +
                                     ": others may read or change this secret key; it is not "
                                     "used (chmod 600 " +
                                     path + ")");
  }
  // The secret itself is never in a message.
  chmod(path.c_str(), 0600);
  // The mode has to be 0600 again by now, or the permissions would be refused before the contents
  // are looked at. The expected message holds the path and nothing of the line that was read.
  folder_.WriteFile("new.key", "electa ed25519 secret key AAAA\n");
  const Result<SecretKey> bad = ReadKeyFile(path);
  EXPECT_EQ(bad.message(), path + ": is no key file of electa --network-key");
}

TEST_F(NetworkFixture, AValidCountIsKeptAndEveryOtherFileRefusedAndNamed) {
  NetworkPoll board = Board();
  SecretKey stranger = NewKey();
  BoardCount other_poll = CountOf("21:1/101", 3, {1, 1, 1, 1});
  // The parser takes these 64 letters as an identity, so the refusal comes from the comparison
  // with the board's own poll.
  other_poll.poll = std::string(64, 'a');
  BoardCount other_network = CountOf("21:1/101", 4, {1, 1, 1, 1});
  other_network.network = "T2";
  // The table's entries write their files while it is being built, through Arrives. The sequences
  // differ throughout the test for that reason: a repeated one for the same board would replace an
  // earlier file and its notice would be lacking. The stranger signs once for a known peer, where
  // the key does not match, and once for 21:1/109, which has no key to match.
  const struct {
    std::string name;  // in the inbound
    std::string why;
  } refused[] = {
      {Arrives(CountOf("21:1/101", 2, {9, 9, 9, 9}), stranger),
       "its signature is not 21:1/101's key: changed after signing, or signed by another key"},
      {Arrives(other_poll, peer_key_),
       "a count of another poll under this network's name (its question or choices differ)"},
      {Arrives(CountOf("21:1/101", 5, {1, 1, 1}), peer_key_),
       "holds 3 counts, the poll has 4 choices"},
      {Arrives(CountOf("21:1/109", 6, {1, 1, 1, 1}), stranger),
       "from 21:1/109, which is no peer in " + folder_.File("door/net.cfg")},
  };
  // Another network's file under this network's name.
  const std::string foreign = CountFileName("T1", At("21:1/101"), 4);
  // The file name says T1 and the peer's signature is right, but the signed text says T2, and the
  // text decides.
  folder_.WriteFile("in/" + foreign, CountFileText(other_network, peer_key_));
  // Counts changed after signing.
  const std::string changed = Arrives(CountOf("21:1/102", 8, {2, 0, 0, 0}), other_peer_key_);
  std::string text = folder_.ReadFile("in/" + changed);
  // Both strings are ten characters, and the result 7 0 0 0 still parses, so this file gets as far
  // as the signature check.
  text.replace(text.find("counts = 2"), 10, "counts = 7");
  folder_.WriteFile("in/" + changed, text);
  const std::string too_large = CountFileName("T1", At("21:1/102"), 9);
  // The notice for these 5000 blanks gives the same 1025 bytes as the one for a text one byte over
  // kLargestCountFile, so the figure is not the length of the file.
  folder_.WriteFile("in/" + too_large, std::string(5000, ' '));
  // What this network's import leaves alone: the board's other mail and another network's.
  folder_.WriteFile("in/0000ffff.pkt", "mail");
  // Its contents are no count file at all, yet no notice is expected: the name alone keeps it out
  // of this import.
  folder_.WriteFile("in/" + CountFileName("T2", At("21:1/101"), 1), "other");
  const std::string good = Arrives(CountOf("21:1/101", 10, {4, 0, 1, 0}), peer_key_);

  const std::vector<std::string> notices = Import(board);
  std::vector<std::string> expected;
  for (const auto& r : refused)
    expected.push_back("network count refused: " + folder_.File("in/" + r.name) + ": " + r.why);
  expected.push_back("network count refused: " + folder_.File("in/" + foreign) +
                     ": a count of another network (T2)");
  expected.push_back("network count refused: " + folder_.File("in/" + changed) +
                     ": its signature is not 21:1/102's key: changed after signing, or signed "
                     "by another key");
  expected.push_back("network count refused: " + folder_.File("in/" + too_large) +
                     ": larger than a count file can be (1025 bytes)");
  // Both lists are sorted because the test does not depend on the order in which the inbound is
  // read.
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> sorted = notices;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, expected);
  // One board is held and its counts are those of sequence 10, so none of the refused files left a
  // trace, including the 9 9 9 9 that claimed to come from the same board.
  const std::vector<BoardStanding> held = Held(board);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(AddressText(held[0].board), "21:1/101");
  EXPECT_EQ(held[0].counts, (std::vector<uint64_t>{4, 0, 1, 0}));
  // Set aside, read once; the valid one taken; the rest untouched.
  EXPECT_FALSE(folder_.Exists("in/" + good));
  EXPECT_TRUE(folder_.Exists("in/" + changed + kRefusedSuffix));
  EXPECT_TRUE(folder_.Exists("in/0000ffff.pkt"));
  EXPECT_TRUE(folder_.Exists("in/" + CountFileName("T2", At("21:1/101"), 1)));
  EXPECT_TRUE(Import(board).empty());
}

TEST_F(NetworkFixture, EachBoardsHighestSequenceStandsWhateverOrderFilesComeIn) {
  NetworkPoll board = Board();
  // Both files arrive before the first import. The lower sequence is passed over without a notice
  // there, since it was merely overtaken within one batch; notices are for files that lose against
  // a count held from an earlier import.
  Arrives(CountOf("21:1/101", 20, {5, 0, 0, 0}), peer_key_);
  Arrives(CountOf("21:1/101", 10, {1, 0, 0, 0}), peer_key_);  // older, in the same import
  EXPECT_TRUE(Import(board).empty());
  ASSERT_EQ(Held(board).size(), 1u);
  EXPECT_EQ(Held(board)[0].sequence, 20u);

  // Sequence 15 is below the held 20 and sequence 20 equals it, and each gets its own wording.
  // Neither replaces what is held.
  const std::string older = Arrives(CountOf("21:1/101", 15, {2, 0, 0, 0}), peer_key_);
  const std::string again = Arrives(CountOf("21:1/101", 20, {5, 0, 0, 0}), peer_key_);
  std::vector<std::string> notices = Import(board);
  // The notices differ first in the sequence within the file name, so sorted order puts 15 before
  // 20, as the expected list has them.
  std::sort(notices.begin(), notices.end());
  EXPECT_EQ(notices, (std::vector<std::string>{
                         "network count not counted: " + folder_.File("in/" + older) +
                             ": older than the count held from 21:1/101 (sequence 15, held 20)",
                         "network count not counted: " + folder_.File("in/" + again) +
                             ": the count already held from 21:1/101 (sequence 20, held 20)"}));
  EXPECT_EQ(Held(board)[0].counts, (std::vector<uint64_t>{5, 0, 0, 0}));
  // An overtaken count is taken out of the inbound, so that it is not reported again at the next
  // import.
  EXPECT_FALSE(folder_.Exists("in/" + older));

  // The sum and the line the caller sees.
  Result<NetworkStanding> standing = board.Standing();
  ASSERT_TRUE(standing.ok());
  // Of the other boards only 21:1/101 has a count, so the sum is its 5 0 0 0; the 4 is the number
  // of choices.
  EXPECT_EQ(OtherBoardsCounts(board.file(), *standing, 4), (poll::Counts{5, 0, 0, 0}));
  // The board itself is included: it and 21:1/101 make 2, and 21:1/102, from which nothing came,
  // makes the 3 of the total.
  EXPECT_EQ(StandingLine(board.file(), *standing, 1'800'000'000 + 7200),
            "Network: 2 of 3 boards counted, the oldest count is 2 hours old");
}

TEST_F(NetworkFixture, OwnCountIsQueuedOncePerPeerReplacingTheUnsentOne) {
  NetworkPoll board = Board();
  // This is the flow file of 21:1/101, already holding mail that is not the door's. That line must
  // survive both sends.
  folder_.WriteFile("out/00010065.flo", "^/some/mail.pkt\n");
  poll::Counts counts{1, 0, 0, 0};
  // Captures counts by reference, so the second send tallies the new values set between the two
  // calls.
  auto tally = [&] { return Result<poll::Counts>(counts); };
  ASSERT_TRUE(board.SendOwnCount(tally).ok());
  counts = {2, 0, 0, 0};
  ASSERT_TRUE(board.SendOwnCount(tally).ok());
  Result<NetworkStanding> standing = board.Standing();
  ASSERT_TRUE(standing.ok());
  // The file name depends on the sequence SendOwnCount chose, so it is asked for here and not
  // assumed.
  const uint64_t sequence = standing->own_sequence;
  const Outbound outbound{folder_.File("out"), 21};
  const struct {
    const char* node;
    const char* flow;
    const char* mail;  // what the flow file held before
  } peers[] = {{"21:1/101", "out/00010065.flo", "^/some/mail.pkt\n"},
               {"21:1/102", "out/00010066.flo", ""}};
  for (const auto& [node, flow_file, mail] : peers) {
    const std::string spool = SpoolFolder(outbound, At(node));
    const std::string name = CountFileName("T1", At("21:1/100"), sequence);
    // A leading ^ tells the mailer to delete the file once it is sent. After two sends there is
    // one such line, behind the older mail, so the line of the first count was removed and not
    // just followed by a second.
    EXPECT_EQ(folder_.ReadFile(flow_file), mail + ("^" + spool + "/" + name + "\n")) << node;
    EXPECT_EQ(Entries(spool), std::vector<std::string>{name}) << "the unsent one is gone";
    const std::string text = ReadFileAt(spool + "/" + name);
    const Result<ParsedCountFile> parsed = ParseCountFile(text);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->count.counts, (std::vector<uint64_t>{2, 0, 0, 0}));
    EXPECT_TRUE(Verify(own_key_.public_key(), parsed->signed_part, parsed->signature));
  }
  EXPECT_FALSE(folder_.Exists("out/00010065.bsy"));
}

TEST_F(NetworkFixture, ABusyOrMissingOutboundIsOneFailureAndTheCountWaits) {
  NetworkPoll board = Board("hub = 21:1/101\n");
  auto tally = [] { return Result<poll::Counts>(poll::Counts{1, 0, 0, 0}); };
  // An empty .bsy file is enough: its presence is what marks the node as in use.
  folder_.WriteFile("out/00010065.bsy", "");
  const Status busy = board.SendOwnCount(tally);
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(busy.message(), folder_.File("out/00010065.bsy") +
                                ": the mailer is using this node's outbound; the count waits for "
                                "the next vote or --network-sync (not queued for 1 of 1 boards)");
  EXPECT_FALSE(folder_.Exists("out/00010065.flo"));
  EXPECT_FALSE(folder_.Exists("out/00010066.flo")) << "only the hub";
  unlink(folder_.File("out/00010065.bsy").c_str());
  ASSERT_TRUE(board.SendOwnCount(tally).ok());
  // The count that never reached the flow file is gone with the newer one queued.
  const std::string flow = folder_.ReadFile("out/00010065.flo");
  EXPECT_EQ(std::count(flow.begin(), flow.end(), '\n'), 1) << flow;
  EXPECT_EQ(Entries(SpoolFolder(Outbound{folder_.File("out"), 21}, At("21:1/101"))).size(), 1u);

  // An outbound that is not there is the mailer's to make, not the door's.
  const std::string missing = folder_.File("nowhere");
  // Board always writes the fixture's own outbound, so this net.cfg is made by hand. The first
  // occurrence of the path is replaced, which is the outbound line, as it stands before the
  // inbound one.
  std::string text = NetworkText("hub = 21:1/101\n");
  text.replace(text.find(folder_.File("out")), folder_.File("out").size(), missing);
  folder_.WriteFile("door/net.cfg", text);
  Result<NetworkFile> file = ReadNetworkFile(folder_.File("door/net.cfg"));
  ASSERT_TRUE(file.ok());
  NetworkPoll elsewhere(std::move(*file), folder_.File("door"), poll::DefaultPoll());
  ASSERT_TRUE(elsewhere.LoadKey().ok());
  EXPECT_EQ(elsewhere.SendOwnCount(tally).message(),
            missing +
                ": the outbound is not there (is the mailer set up?) (not queued for 1 of "
                "1 boards)");
  EXPECT_FALSE(folder_.Exists("nowhere"));
}

TEST_F(NetworkFixture, ARelayingBoardQueuesEveryNewCountForItsOtherPeersUnchanged) {
  NetworkPoll board = Board("relay = yes\n");
  const std::string name = Arrives(CountOf("21:1/101", 30, {0, 3, 0, 0}), peer_key_);
  // Read before the import, because an accepted count is removed from the inbound.
  const std::string sent = folder_.ReadFile("in/" + name);
  EXPECT_TRUE(Import(board).empty());
  const std::string spool = SpoolFolder(Outbound{folder_.File("out"), 21}, At("21:1/102"));
  // The bytes and the file name must stay the same, since the signature is that of 21:1/101 and
  // the relaying board could not renew it.
  EXPECT_EQ(ReadFileAt(spool + "/" + name), sent);
  EXPECT_EQ(folder_.ReadFile("out/00010066.flo"), "^" + spool + "/" + name + "\n");
  EXPECT_FALSE(folder_.Exists("out/00010065.flo")) << "never back to the board it came from";
}

}  // namespace
}  // namespace electa::host::network
