// A scratch current directory with a "Lang" folder, and writers of ".lang" files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RVALocalize.h"
#include "Startup.h"
#include "SysUtils.h"

class LangFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldDir = GetCurrentDir();
    char tmpl[] = "/tmp/rvlangXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    FDir = UTF8ToUnicode(tmpl);
    ASSERT_TRUE(SetCurrentDir(FDir));
  }
  void TearDown() override {
    RunUnitFinalizations();
    SetCurrentDir(FOldDir);
    std::string cmd = "rm -rf '" + UnicodeToUTF8(FDir) + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  void MakeLangFolder() { ASSERT_TRUE(ForceDirectories(u"Lang")); }

  // Lines of a ".lang" file: the four header lines, message texts "<tag> <n>" for every
  // identifier, then layoutCount page-layout lines "<tag> layout <j>".
  static std::vector<std::string> LangLines(const std::string& english, const std::string& native,
                                            const std::string& tag, int layoutCount, const std::string& charset = "0") {
    std::vector<std::string> lines = {english, native, charset, ""};
    for (int i = 0; i < RVA_MESSAGE_COUNT; i++) lines.push_back(tag + " " + std::to_string(i));
    for (int j = 0; j < layoutCount; j++) lines.push_back(tag + " layout " + std::to_string(j));
    return lines;
  }
  // Written as the translator's export writes: UTF-8 with a byte-order mark, CR LF after each line.
  static void WriteLang(const std::string& name, const std::vector<std::string>& lines, bool bom = true) {
    std::string bytes = bom ? "\xEF\xBB\xBF" : "";
    for (const auto& l : lines) bytes += l + "\r\n";
    WriteFileAtomically(UTF8ToUnicode("Lang/" + name), bytes);
  }

  UnicodeString FOldDir, FDir;
};
