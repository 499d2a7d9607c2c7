// Number text does not follow the process locale: a GUI process runs in the user's locale, and
// files must still get "1.5", never "1,5".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "SysUtils.h"

namespace {

// Puts the whole process into a locale whose decimal separator is a comma, as a desktop session
// in much of Europe does, and restores the previous locale afterwards.
class CommaLocale : public testing::Test {
 protected:
  void SetUp() override {
    FPrevious = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
      if (std::setlocale(LC_NUMERIC, name)) return;
    // None installed: build one that only changes the numbers.
    namespace fs = std::filesystem;
    FDir = fs::temp_directory_path() / ("comma_locale_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
    std::ofstream(FDir / "source") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                      "grouping 3;3\nEND LC_NUMERIC\n";
    std::string cmd = "localedef -c -f UTF-8 -i '" + (FDir / "source").string() + "' '" + (FDir / "comma").string() +
                      "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == -1) return;
    ::setenv("LOCPATH", FDir.c_str(), 1);
    std::setlocale(LC_NUMERIC, "comma");
  }
  void TearDown() override {
    std::setlocale(LC_ALL, FPrevious.c_str());
    if (!FDir.empty()) {
      ::unsetenv("LOCPATH");
      std::error_code ec;
      std::filesystem::remove_all(FDir, ec);
    }
  }
  // Whether the C library now writes a decimal comma.
  static bool InEffect() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    return std::string(buf) == "1,5";
  }

  std::string FPrevious;
  std::filesystem::path FDir;
};

TEST_F(CommaLocale, NumbersAreWrittenAndReadWithADot) {
  if (!InEffect()) GTEST_SKIP() << "no locale with a decimal comma can be set here";
  EXPECT_EQ(Format(u"%.2f|%f|%n|%m", {0.75, 1.5, 1234567.891, 2.5}), u"0.75|1.50|1,234,567.89|$2.50");
  EXPECT_EQ(Format(u"%e|%g|%.3g", {1500.0, 0.5, 2.25}), u"1.50000000000000E+003|0.5|2.25");
  EXPECT_EQ(FloatToStr(-0.125L), u"-0.125");
  EXPECT_EQ(FormatA("%.1f", {2.5}), "2.5");
  long double v = 0;
  EXPECT_TRUE(TryStrToFloat(u"0.75", v));
  EXPECT_EQ(v, 0.75L);
  EXPECT_EQ(StrToFloat(u"-12.5e1"), -125.0L);
  EXPECT_FALSE(TryStrToFloat(u"0,75", v));
  // The rest of the process keeps its locale.
  EXPECT_TRUE(InEffect());
}

}  // namespace
