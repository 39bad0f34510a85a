// Every input that once found a fault, fed again through its fuzz target's entry point. A
// failure aborts inside the entry (a broken invariant) or shows as an exception here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzTargets.h"

namespace fs = std::filesystem;

namespace {

// The name has two uses: it is the folder searched under tests/fuzz/regressions and the suffix of
// the generated test name, so it must stay made of letters, digits and underscores.
struct Target {
  const char* name;
  int (*entry)(const uint8_t*, size_t);
};
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

const Target kTargets[] = {{"package", fuzz::Package},
                           {"profile", fuzz::Profile},
                           {"settings", fuzz::Settings},
                           {"rules", fuzz::Rules},
                           {"config", fuzz::Config}};

// A missing folder gives an empty list, not an exception; the test turns that into a failure of
// its own.
std::vector<fs::path> inputs(const char* target) {
  std::vector<fs::path> out;
  const fs::path dir = fs::path(PETALUNE_SOURCE_DIR) / "tests" / "fuzz" / "regressions" / target;
  if (fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) out.push_back(e.path());
  // Directory iteration has no fixed order; sorting makes runs repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

class FuzzRegression : public ::testing::TestWithParam<Target> {
 protected:
  static void SetUpTestSuite() { fuzz::quiet(); }
};

TEST_P(FuzzRegression, EveryKeptInputPassesItsTarget) {
  const auto files = inputs(GetParam().name);
  // Without this an empty or misplaced folder would pass, since the loop below would run zero
  // times.
  ASSERT_FALSE(files.empty()) << "no regression inputs for " << GetParam().name;
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    std::ifstream in(f, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An exception fails this file and the loop goes on to the next, while an abort inside the
    // entry ends the whole process.
    EXPECT_NO_THROW(GetParam().entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
