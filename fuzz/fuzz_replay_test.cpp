// Every fuzz target's seed corpus (and every input a fuzz run found and kept there) run once
// through its entry function, so the tests prove the corpora still run clean; in the
// sanitizer build this happens under address and undefined-behaviour checks. A broken rule
// or a crash in a target ends this program, which fails the target's test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// The entry functions, each target's LLVMFuzzerTestOneInput under its own name.
#define ELECTA_FUZZ_TARGET(name) extern "C" int FuzzEntry_##name(const uint8_t*, size_t);
#include "fuzz_targets.inc"
#undef ELECTA_FUZZ_TARGET

namespace {

struct FuzzTarget {
  const char* name;
  int (*entry)(const uint8_t*, size_t);
};

const FuzzTarget kTargets[] = {
#define ELECTA_FUZZ_TARGET(name) {#name, FuzzEntry_##name},
#include "fuzz_targets.inc"
#undef ELECTA_FUZZ_TARGET
};

// How the test list names a target.
void PrintTo(const FuzzTarget& target, std::ostream* out) {
  *out << target.name;
}

std::vector<std::filesystem::path> CorpusOf(const std::string& target) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path folder = std::filesystem::path(ELECTA_FUZZ_CORPUS) / target;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CorpusReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(CorpusReplay, RunsEveryInputClean) {
  const std::vector<std::filesystem::path> files = CorpusOf(GetParam().name);
  ASSERT_FALSE(files.empty()) << "no seed corpus in fuzz/corpus/" << GetParam().name;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    // Printed first, so a crash shows which input it was.
    std::fprintf(stderr, "replaying %s\n", file.string().c_str());
    const std::string bytes = ReadBytes(file);
    EXPECT_EQ(GetParam().entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

std::string TargetName(const ::testing::TestParamInfo<FuzzTarget>& target) {
  return target.param.name;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, ::testing::ValuesIn(kTargets), TargetName);

}  // namespace
