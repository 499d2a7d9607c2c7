// Saves that are killed, that meet a full disk or a read-only file: the target is always the
// whole old or the whole new content, and nothing readable by others is left beside it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "Classes.h"
#include "IniFiles.h"
#include "SysUtils.h"

namespace fs = std::filesystem;

namespace {
// Each test works in a fresh folder of its own, so whatever Others() lists was put there by that
// test.
class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the unique name over the six X's, so it needs a writable array and not a
    // literal. FDir then takes its own copy of the name.
    char tmpl[] = "/tmp/save-test-XXXXXX";
    FDir = mkdtemp(tmpl);
  }
  void TearDown() override {
    // With an error_code remove_all() reports a failure instead of throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(FDir, ec);
  }
  std::string Path(const char* name) const { return FDir + "/" + name; }
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. A file
  // that cannot be looked up gives 0.
  static mode_t ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  // Every file in the folder but the target.
  std::vector<std::string> Others(const std::string& target) const {
    std::vector<std::string> out;
    // The paths are compared as text, so target has to be spelled the way Path() spells it. The
    // order of the entries is unspecified, and callers that compare lists sort them first.
    for (auto& e : fs::directory_iterator(FDir))
      if (e.path().string() != target) out.push_back(e.path().filename().string());
    return out;
  }
  std::string FDir;
};
TEST_F(SaveTest, AKilledSaveLeavesOldOrNewAndNothingReadableByOthers) {
  const std::string target = Path("private.txt");
  // 1 MiB of one letter and 3 MiB of another: a cut-off or mixed file equals neither.
  const std::string oldText(1 << 20, 'o'), newText(3 << 20, 'n');
  WriteFileAtomically(UTF8ToUnicode(target), oldText);
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  // The fixed seed repeats the same delays, 0 to 39999 microseconds, in every run. Where in a save
  // the kill lands still varies.
  std::mt19937 rng(2024);
  int leftovers = 0;
  for (int round = 0; round < 50; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block: it loops until it is killed, or ends with _exit(), which
    // skips the exit handlers and stream buffers copied from the parent. Otherwise it would go on
    // running the tests a second time.
    if (child == 0) {
      // Saves one content after the other until killed.
      for (int i = 0;; ++i) {
        try {
          WriteFileAtomically(UTF8ToUnicode(target), i % 2 ? oldText : newText);
        } catch (...) {
          ::_exit(2);
        }
      }
    }
    ::usleep(static_cast<useconds_t>(rng() % 40000));
    ::kill(child, SIGKILL);
    // The child is waited for before the folder is looked at, so no save is still running during
    // the checks.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed on its own, round " << round;
    const std::string now = ReadFileBytes(UTF8ToUnicode(target));
    EXPECT_TRUE(now == oldText || now == newText) << "round " << round << ": " << now.size() << " bytes";
    EXPECT_EQ(ModeOf(target), 0600u) << round;
    // Leftovers are allowed here and only counted, since a kill may also land between two saves.
    // What matters is their mode: 0600 & 0077 is 0, while 0640 would give 040 and fail.
    for (const std::string& name : Others(target)) {
      ++leftovers;
      EXPECT_EQ(ModeOf(Path(name.c_str())) & 0077, 0u) << name << " is readable by others";
    }
  }
  // What the killed saves left behind goes with the next save.
  WriteFileAtomically(UTF8ToUnicode(target), "final");
  EXPECT_TRUE(Others(target).empty());
  EXPECT_EQ(ModeOf(target), 0600u);
  RecordProperty("LeftoversSeen", leftovers);
}

TEST_F(SaveTest, LeftoversOfTheSameTargetOnlyAreRemoved) {
  const std::string target = Path("doc.txt");
  WriteFileAtomically(UTF8ToUnicode(target), "old");
  // Only the first two must go with the next save of doc.txt. The others differ by a letter in
  // place of the number, by another target's name, and by the missing leading dot.
  for (const char* name : {".doc.txt.tmp123", ".doc.txt.tmp9", ".doc.txt.tmpx", ".other.txt.tmp1", "doc.txt.tmp1"})
    WriteFileAtomically(UTF8ToUnicode(Path(name)), "left");
  WriteFileAtomically(UTF8ToUnicode(target), "new");
  std::vector<std::string> others = Others(target);
  std::sort(others.begin(), others.end());
  EXPECT_EQ(others, (std::vector<std::string>{".doc.txt.tmpx", ".other.txt.tmp1", "doc.txt.tmp1"}));
  EXPECT_EQ(ReadFileBytes(UTF8ToUnicode(target)), "new");
}

TEST_F(SaveTest, AReadOnlyTargetIsRefusedAndKeepsItsContent) {
  const std::string target = Path("readonly.txt");
  WriteFileAtomically(UTF8ToUnicode(target), "keep me");
  // Replacing a file by rename needs write permission on the folder, not on the file, so the mode
  // alone would not stop such a save. It has to be refused explicitly.
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  const UnicodeString name = UTF8ToUnicode(target);
  EXPECT_THROW(WriteFileAtomically(name, "lost"), EFCreateError);
  TStringList list;
  list.Add(u"lost");
  EXPECT_THROW(list.SaveToFile(name), EFCreateError);
  // The change is made in memory first, and the refusal is expected only from UpdateFile(), as the
  // ini file's own exception class.
  TMemIniFile ini(name);
  ini.WriteString(u"S", u"K", u"v");
  EXPECT_THROW(ini.UpdateFile(), EIniFileException);
  EXPECT_EQ(ReadFileBytes(name), "keep me");
  EXPECT_EQ(ModeOf(target), 0444u);
  EXPECT_TRUE(Others(target).empty());
  // The message is the platform's for a file that cannot be created.
  try {
    // That this call throws is already demanded above; here only the text is looked at.
    WriteFileAtomically(name, "lost");
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find(u"Cannot create file"), UnicodeString::npos) << UnicodeToUTF8(e.Message());
  }
}

TEST_F(SaveTest, NewFilesGetTheUsersMaskAndReplacedOnesTheirOwnMode) {
  // A new file gets 0666 without the bits of the mask: 0666 & ~027 = 0640. The mask belongs to the
  // whole process, so it is put back right after the save.
  const mode_t oldMask = ::umask(027);
  WriteFileAtomically(UTF8ToUnicode(Path("new.txt")), "x");
  ::umask(oldMask);
  EXPECT_EQ(ModeOf(Path("new.txt")), 0640u);
  // 0604 is not what the mask 027 gives, so finding it again after the save shows that the mode
  // was taken from the replaced file.
  ASSERT_EQ(::chmod(Path("new.txt").c_str(), 0604), 0);
  WriteFileAtomically(UTF8ToUnicode(Path("new.txt")), "y");
  EXPECT_EQ(ModeOf(Path("new.txt")), 0604u);
}

TEST_F(SaveTest, AFullDiskRaisesAndKeepsTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; the tests run as uid " << ::geteuid();
  const std::string mnt = Path("small");
  fs::create_directories(mnt);
  if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  // The destructor unmounts on every way out of the test, a failed check or an exception included,
  // and before TearDown() removes the folder. MNT_DETACH works even while the mount is busy.
  struct Unmount {
    std::string dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{mnt};
  const std::string target = mnt + "/doc.txt";
  const std::string oldText(64 * 1024, 'o');
  WriteFileAtomically(UTF8ToUnicode(target), oldText);
  // The old 64 KiB fit into the 256 KiB, the new 1 MiB does not. The error is one of writing, not
  // of creating as with a read-only target.
  EXPECT_THROW(WriteFileAtomically(UTF8ToUnicode(target), std::string(1 << 20, 'n')), EWriteError);
  EXPECT_EQ(ReadFileBytes(UTF8ToUnicode(target)), oldText);
  int entries = 0;
  for (auto& e : fs::directory_iterator(mnt)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "the failed save left its temporary file";
  // The disk has room again for what fits.
  WriteFileAtomically(UTF8ToUnicode(target), "small");
  EXPECT_EQ(ReadFileBytes(UTF8ToUnicode(target)), "small");
}

}  // namespace
