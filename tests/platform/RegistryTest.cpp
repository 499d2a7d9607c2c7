// Registry keys changed in a batch: held in memory, written once, dropped when never ended.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "IniFiles.h"
#include "Registry.h"
#include "SysUtils.h"

namespace {

// Checks that TRegistryIniFile keeps changes made after BeginUpdate in memory until the matching
// outermost EndUpdate writes them. SetUp points XDG_CONFIG_HOME at a fresh temporary folder, and
// TearDown restores the variable and deletes the folder, so the user's own registry file stays out
// of the tests. They compare the file's raw bytes around a batch, because reads through the object
// also show changes that are still held.
class RegistryBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/registry-test-XXXXXX";
    // mkdtemp replaces the X's in place, so the template must be a writable array.
    FDir = mkdtemp(tmpl);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    FHadOld = old != nullptr;
    if (old) FOld = old;
    setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
  }
  void TearDown() override {
    if (FHadOld)
      setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(FDir);
  }
  static std::string FileBytes() {
    std::ifstream in(UnicodeToUTF8(RegistryCurrentUserFileName()), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // A key written at once, before any batch; the file's bytes then.
  static std::string SeedKeyAndRead() {
    TRegistryIniFile reg(u"Software\\Maker");
    reg.WriteString(u"Keep", u"A", u"1");
    return FileBytes();
  }
  std::string FDir, FOld;
  // Tells a variable that was unset from one set to an empty string, which FOld alone can't.
  bool FHadOld = false;
};

TEST_F(RegistryBatchTest, ChangesReachTheFileOnlyAtTheOutermostEnd) {
  const std::string before = SeedKeyAndRead();
  TRegistryIniFile reg(u"Software\\Maker");
  reg.BeginUpdate();
  reg.BeginUpdate();
  reg.EraseSection(u"Keep");
  reg.WriteString(u"New", u"B", u"2");
  EXPECT_EQ(reg.ReadString(u"New", u"B", u""), u"2") << "reads see the held changes";
  EXPECT_FALSE(reg.ValueExists(u"Keep", u"A"));
  reg.EndUpdate();
  EXPECT_EQ(FileBytes(), before) << "an inner end writes nothing";
  reg.EndUpdate();
  EXPECT_EQ(FileBytes(), "[Software\\Maker\\New]\r\nB=2\r\n");
  reg.WriteString(u"New", u"C", u"3");  // after the batch, at once again
  EXPECT_NE(FileBytes().find("C=3"), std::string::npos);
}

TEST_F(RegistryBatchTest, ABatchNeverEndedLeavesTheRegistryAsItWas) {
  const std::string before = SeedKeyAndRead();
  {
    TRegistryIniFile reg(u"Software\\Maker");
    reg.BeginUpdate();
    reg.EraseSection(u"Keep");
    reg.WriteString(u"Half", u"B", u"2");
  }
  EXPECT_EQ(FileBytes(), before);
  // A second object has none of the first one's held changes, so it reads what was really stored.
  TRegistryIniFile reg(u"Software\\Maker");
  EXPECT_EQ(reg.ReadString(u"Keep", u"A", u""), u"1");
}

}  // namespace
