// The ZIP package writer: every archive the tests write is read back by a strict reader written
// here from the format's published description (and, in the property test, by unzip and Python's
// zipfile); the exact bytes of the records; the CRC; failures that must never leave a corrupt
// archive; and pictures stored through the DocX saving state.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Classes.h"
#include "Deflate.h"
#include "Graphics.h"
#include "RVDocX.h"
#include "RVErrors.h"
#include "RVZip.h"
#include "RandomSeeds.h"
#include "SysUtils.h"
#include "ToolOutput.h"
#include "engine/io/ZipTestReader.h"

namespace {

using namespace zip_test_reader;

// These tests drive TRVZipPacker through its call order: a target from CreateZipInStream or
// CreateZipFile, then Add for the entries, then Close, which writes the directory and reports
// whether the archive is good. AddString feeds text entries in, and the bytes that come out go to
// ReadZip, which returns an empty string when the records agree. TFarStream imitates huge offsets
// without storing data, and TFailingStream turns write errors on and off, so that limits and
// failures can be reached cheaply. The later tests compare DeflateBytes with plain zlib and follow
// bitmaps through TRVDocXSavingData into the archive.
std::string Hex(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string h;
  for (unsigned char c : s) {
    if (!h.empty()) h += ' ';
    h += digits[c >> 4];
    h += digits[c & 15];
  }
  return h;
}

std::string Bytes(const TMemoryStream& m) { return m.Bytes(); }

// The length comes from the string's size, so zero bytes inside the content are stored like
// others. The result is the packer's own: false means the entry was refused.
bool AddString(TRVZipPacker& zip, const std::string& name, const std::string& content) {
  return zip.Add(name, content.data(), Cardinal(content.size()));
}

// ---- streams that misbehave --------------------------------------------------------------------

// Counts what it is given and keeps nothing; it may start far into a (virtual) stream.
class TFarStream : public TStream {
 public:
  // The start is only a number. Nothing is allocated for the bytes before it, so a position near
  // 2^32 costs no memory.
  explicit TFarStream(Int64 start) : FPos(start) {}
  Integer Read(void*, Integer) override { return 0; }
  Integer Write(const void*, Integer count) override {
    FPos += count;
    return count;
  }
  // An offset from the end matches neither test, so the position stays where it is and is
  // returned.
  Int64 Seek(Int64 offset, TSeekOrigin origin) override {
    if (origin == soBeginning) FPos = offset;
    if (origin == soCurrent) FPos += offset;
    return FPos;
  }
  Int64 FPos;
};

// A memory stream whose writes raise while FailWrites is set.
class TFailingStream : public TMemoryStream {
 public:
  // The exception is raised before the base class sees the data, so a failed write leaves the
  // stream's size and content unchanged. The tests rely on this when they compare sizes before and
  // after.
  Integer Write(const void* buffer, Integer count) override {
    if (FailWrites) throw EWriteError(u"Stream write error");
    return TMemoryStream::Write(buffer, count);
  }
  bool FailWrites = false;
};

// mkdtemp replaces the six X characters in the buffer of t itself, so t holds the real path once
// the call succeeds. An empty result means that the folder could not be made. An empty TMPDIR
// counts as unset.
std::string TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/zippackerXXXXXX";
  return mkdtemp(t.data()) ? t : std::string();
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }


// ---- the bytes of the records ------------------------------------------------------------------

struct THexAt {
  // Counted from the start of the stream, with the prefix included: in the case with 100 bytes in
  // front, the local header is looked for at 100, not at 0.
  size_t At;
  const char* Hex;
};

struct TRecordCase {
  const char* What;
  size_t Prefix;  // bytes already in the stream
  std::vector<std::pair<std::string, std::string>> Entries;
  // Zero switches the size check off, for cases whose content is really compressed and whose
  // length is left to the deflater.
  size_t Size;  // of the stream afterwards
  std::vector<THexAt> Expected;
};

TEST(ZipPacker, RecordBytes) {
  // The numbers for the empty entry add up like this: a local header of 30 bytes, a name of 1 and
  // deflate data of 2 put the directory at 33 (21 hex). Its one record takes 46 + 1 = 47 bytes (2F
  // hex), so the end record starts at 80, and its 22 bytes bring the stream to 102. With 100 bytes
  // in front, the stored offsets move along: the entry is at 100 (64 hex) and the directory at 133
  // (85 hex).
  const std::vector<TRecordCase> cases = {
      {"no entries", 0, {}, 22, {{0, "50 4B 05 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}}},
      {"no entries after 7 bytes",
       7,
       {},
       29,
       {{7, "50 4B 05 06 00 00 00 00 00 00 00 00 00 00 00 00 07 00 00 00 00 00"}}},
      {"an empty entry",
       0,
       {{"a", ""}},
       102,
       {{0, "50 4B 03 04 14 00 00 00 08 00"},
        {14, "00 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00 61 03 00"},
        {33, "50 4B 01 02 14 00 14 00 00 00 08 00"},
        {49, "00 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 61"},
        {80, "50 4B 05 06 00 00 00 00 01 00 01 00 2F 00 00 00 21 00 00 00 00 00"}}},
      {"the CRC and sizes of abc", 0, {{"x", "abc"}}, 0, {{14, "C2 41 24 35"}, {22, "03 00 00 00 01 00 00 00"}}},
      {"a name byte above 127 as it is, flag bit 11 clear",
       0,
       {{"\xE9.xml", "z"}},
       0,
       {{6, "00 00"}, {26, "05 00 00 00 E9 2E 78 6D 6C"}}},
      {"an archive after 100 bytes",
       100,
       {{"a", ""}},
       202,
       {{100, "50 4B 03 04"}, {133, "50 4B 01 02"}, {175, "64 00 00 00 61"}, {196, "85 00 00 00"}}},
  };
  for (const TRecordCase& c : cases) {
    SCOPED_TRACE(c.What);
    TMemoryStream m;
    const std::string prefix(c.Prefix, 'p');
    // Writing the prefix leaves the position behind it, and the archive has to begin there.
    m.WriteString(prefix);
    TRVZipPacker zip;
    zip.CreateZipInStream(&m);
    for (const auto& [name, content] : c.Entries) EXPECT_TRUE(AddString(zip, name, content));
    EXPECT_TRUE(zip.Close());
    const std::string b = Bytes(m);
    if (c.Size) { EXPECT_EQ(b.size(), c.Size); }
    EXPECT_EQ(b.substr(0, c.Prefix), prefix);
    for (const THexAt& x : c.Expected) {
      // A dump of n bytes has 3n - 1 characters, two digits for a byte and a space between bytes.
      // Eleven characters therefore give (11 + 1) / 3 = 4 bytes.
      const size_t len = (std::string(x.Hex).size() + 1) / 3;
      EXPECT_EQ(Hex(b.substr(x.At, len)), x.Hex) << "at " << x.At;
    }
    std::vector<TZipEntryRead> read;
    // The whole stream is passed together with the prefix length, because the offsets in the
    // records count from the start of the stream and the reader expects the first entry exactly at
    // c.Prefix.
    ASSERT_EQ(ReadZip(b, read, c.Prefix), "");
    ASSERT_EQ(read.size(), c.Entries.size());
    for (size_t i = 0; i < read.size(); i++) {
      EXPECT_EQ(read[i].Name, c.Entries[i].first);
      EXPECT_EQ(read[i].Data, c.Entries[i].second);
    }
  }
}

TEST(ZipPacker, CRC32) {
  // RecordBytes expects this same value in the file as C2 41 24 35, low byte first.
  EXPECT_EQ(RVCalcCRC32("abc", 3), 0x352441C2u);
  EXPECT_EQ(RVCalcCRC32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(RVCalcCRC32(nullptr, 0), 0u);
  // Every length around the eight-byte steps, every byte value, against zlib's and the bitwise CRC.
  std::mt19937 rng(3);
  std::string s;
  for (int n = 0; n < 300; n++) {
    const uint32_t ours = RVCalcCRC32(s.data(), s.size());
    ASSERT_EQ(ours, ZlibCRC32(s.data(), s.size())) << n;
    ASSERT_EQ(ours, BitwiseCRC32(s)) << n;
    // Appending after the checks makes n the length just tested, beginning with the empty string.
    // The first 256 appended bytes are 0 to 255 in order, and random ones follow.
    s += char(n < 256 ? n : rng());
  }
}

TEST(ZipPacker, EntriesCarryTheTimeOfTheirAdd) {
  // Converts through local time, as the stamp in the entry is expected to be local time too. The
  // same conversion serves both limits, so they can be compared directly with the stored value.
  auto dos = [](std::time_t t) {
    std::tm lt{};
    localtime_r(&t, &lt);
    return RVDateTimeToDosDateTime(lt);
  };
  // Two-second steps: the start is taken down to its step.
  const Cardinal before = dos(std::time(nullptr));
  TMemoryStream m;
  TRVZipPacker zip;
  zip.CreateZipInStream(&m);
  ASSERT_TRUE(AddString(zip, "t", "time"));
  ASSERT_TRUE(zip.Close());
  // Taken only after Close, so the moment of the Add lies between the two readings even if the
  // clock moves on to another two-second step meanwhile.
  const Cardinal after = dos(std::time(nullptr));
  std::vector<TZipEntryRead> read;
  ASSERT_EQ(ReadZip(Bytes(m), read), "");
  // Date in the high word, time in the low: the values order as the moments do.
  EXPECT_GE(read[0].DosTimeDate, before);
  EXPECT_LE(read[0].DosTimeDate, after);
}

TEST(ZipPacker, DosDatesOutsideTheRangeTakeTheNearestEnd) {
  // The high word is years since 1980 << 9 | month << 5 | day, and the low word is hour << 11 |
  // minute << 5 | seconds / 2. The first of January 1980 gives 0 | 1 << 5 | 1 = 0x21 above a zero
  // time. The last moment has year 127: 0xFE00 | 0x180 | 0x1F = 0xFF9F, with the time 0xBF7D. An
  // odd second is rounded down, 31 to 15, and second 60 becomes 29, because a step of 30 would not
  // be a valid time.
  struct {
    int Year, Month, Day, Hour, Min, Sec;
    Cardinal Expected;
  } cases[] = {
      {1980, 1, 1, 0, 0, 0, 0x00210000},
      {1979, 12, 31, 23, 59, 59, 0x00210000},
      {1970, 1, 1, 0, 0, 0, 0x00210000},
      {2107, 12, 31, 23, 59, 59, 0xFF9FBF7D},
      {2108, 1, 1, 0, 0, 0, 0xFF9FBF7D},
      {3000, 6, 1, 12, 0, 0, 0xFF9FBF7D},
      {2024, 2, 29, 13, 45, 31, (44u << 9 | 2 << 5 | 29) << 16 | (13u << 11 | 45 << 5 | 15)},
      {2024, 6, 30, 23, 59, 60, (44u << 9 | 6 << 5 | 30) << 16 | (23u << 11 | 59 << 5 | 29)},  // a leap second
  };
  for (const auto& c : cases) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, while the table uses calendar numbers.
    t.tm_year = c.Year - 1900;
    t.tm_mon = c.Month - 1;
    t.tm_mday = c.Day;
    t.tm_hour = c.Hour;
    t.tm_min = c.Min;
    t.tm_sec = c.Sec;
    EXPECT_EQ(RVDateTimeToDosDateTime(t), c.Expected) << c.Year << "-" << c.Month << "-" << c.Day;
  }
}

// ---- failures -------------------------------------------------------------------------------

TEST(ZipPacker, AWriteErrorFailsThePackerForGood) {
  TFailingStream m;
  TRVZipPacker zip;
  zip.CreateZipInStream(&m);
  ASSERT_TRUE(AddString(zip, "first", "kept"));
  // The size after one complete entry is the mark that the stream must still have at the end,
  // after two refused entries and a refused Close.
  const Int64 good = m.Size();
  m.FailWrites = true;
  EXPECT_FALSE(AddString(zip, "second", "lost"));
  EXPECT_TRUE(zip.Failed);
  // The stream works again from here, so the refusals that follow can come only from the failure
  // the packer remembers.
  m.FailWrites = false;
  EXPECT_FALSE(AddString(zip, "third", "not written"));
  EXPECT_FALSE(zip.Close());
  // The caller's stream keeps what it had and gets nothing more.
  EXPECT_EQ(m.Size(), good);
}

TEST(ZipPacker, NoTargetNoArchive) {
  TRVZipPacker zip;
  EXPECT_FALSE(AddString(zip, "a", "b"));
  EXPECT_FALSE(zip.Close());
  // A second Close is refused and adds nothing: the 22 bytes are a single end record.
  TRVZipPacker closedTwice;
  TMemoryStream m;
  closedTwice.CreateZipInStream(&m);
  EXPECT_TRUE(closedTwice.Close());
  EXPECT_FALSE(closedTwice.Close());
  EXPECT_EQ(m.Size(), 22);
}

// Without zip64 the sizes, offsets and counts have 32 and 16 bits: what would not fit is refused
// and nothing of it recorded.
TEST(ZipPacker, WhatTheFormatCannotHoldIsRefused) {
  {
    SCOPED_TRACE("a local header at offset 2^32");
    TFarStream far(0xFFFFFFFFLL);
    TRVZipPacker zip;
    zip.CreateZipInStream(&far);
    EXPECT_TRUE(AddString(zip, "a", ""));  // at 0xFFFFFFFF: the last offset there is
    EXPECT_FALSE(AddString(zip, "b", ""));
    // Only the first entry moved the position: 30 bytes of header, 1 of name and 2 of empty
    // deflate data. The second would have started at 0xFFFFFFFF + 33, which 32 bits cannot hold,
    // and it was refused before a byte was written.
    EXPECT_EQ(far.FPos, 0xFFFFFFFFLL + 33);
    EXPECT_FALSE(zip.Close());
    EXPECT_EQ(far.FPos, 0xFFFFFFFFLL + 33);
  }
  {
    SCOPED_TRACE("a central directory at offset 2^32");
    // The entry starts 16 bytes below 2^32, so its offset still fits. Its header and name alone
    // take 31 bytes, which pushes the directory past the limit, and so it is Close that has to
    // refuse, without writing anything.
    TFarStream far(0xFFFFFFF0LL);
    TRVZipPacker zip;
    zip.CreateZipInStream(&far);
    EXPECT_TRUE(AddString(zip, "a", std::string(20, 'x')));
    const Int64 end = far.FPos;
    EXPECT_GT(end, 0xFFFFFFFFLL);
    EXPECT_FALSE(zip.Close());
    EXPECT_EQ(far.FPos, end);
  }
  {
    SCOPED_TRACE("a name of 65536 bytes");
    TMemoryStream m;
    TRVZipPacker zip;
    zip.CreateZipInStream(&m);
    EXPECT_FALSE(AddString(zip, std::string(65536, 'n'), "x"));
    // The name is checked before the header is written, so the stream stays empty. The refusal
    // also makes the following Close fail: an archive that lacks an entry is not finished as if it
    // were complete.
    EXPECT_EQ(m.Size(), 0);
    EXPECT_FALSE(zip.Close());
  }
  {
    // The longest name the 16-bit length field can express, to show that the limit itself is still
    // accepted.
    SCOPED_TRACE("a name of 65535 bytes");
    TMemoryStream m;
    TRVZipPacker zip;
    zip.CreateZipInStream(&m);
    EXPECT_TRUE(AddString(zip, std::string(65535, 'n'), "x"));
    EXPECT_TRUE(zip.Close());
    std::vector<TZipEntryRead> read;
    EXPECT_EQ(ReadZip(Bytes(m), read), "");
  }
  {
    SCOPED_TRACE("the 65536th entry");
    TFarStream far(0);
    TRVZipPacker zip;
    zip.CreateZipInStream(&far);
    // The entries share one name, so duplicates are accepted and only the count matters. At 33
    // bytes each they end near 2.1 MB, far below the offset limit, so the refusal of the next
    // entry is due to the 16-bit count.
    for (int i = 0; i < 65535; i++) ASSERT_TRUE(AddString(zip, "e", "")) << i;
    const Int64 end = far.FPos;
    EXPECT_FALSE(AddString(zip, "e", ""));
    EXPECT_EQ(far.FPos, end);
  }
}

TEST(ZipPacker, AFileOfAFailedArchiveIsDeleted) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/failed.zip";
  {
    SCOPED_TRACE("an entry refused");
    TRVZipPacker zip;
    ASSERT_TRUE(zip.CreateZipFile(UTF8ToUnicode(path)));
    EXPECT_TRUE(AddString(zip, "ok", "fine"));
    EXPECT_FALSE(AddString(zip, std::string(70000, 'n'), "x"));
    EXPECT_FALSE(zip.Close());
    EXPECT_FALSE(FileExists(path));
  }
  {
    SCOPED_TRACE("a write error of the file");
    // The file may not grow beyond 4 KB: writing more fails with EFBIG (the signal it would send
    // is ignored meanwhile).
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Must come before the limit is lowered: by default SIGXFSZ ends the process, and the write
    // would never return its error.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    // Copying the old limits keeps the hard one, so that the soft limit can be raised again
    // afterwards.
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TRVZipPacker zip;
    const bool created = zip.CreateZipFile(UTF8ToUnicode(path));
    // Random bytes hardly compress, so the 20000 bytes are sure to exceed the 4096 allowed. Text
    // could shrink enough to fit.
    std::string noise(20000, '\0');
    std::mt19937 rng(5);
    for (char& c : noise) c = char(rng());
    const bool added = created && AddString(zip, "noise", noise);
    // The limit and the signal handler are put back before the results are checked, because a
    // failing ASSERT leaves the test at once and the rest of the process would go on with a 4 KB
    // limit.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(created);
    EXPECT_FALSE(added);
    EXPECT_FALSE(zip.Close());
    EXPECT_FALSE(FileExists(path));
  }
  {
    SCOPED_TRACE("a packer freed before Close");
    {
      // The inner block ends the packer's life before the file is looked for, so it is the
      // destructor that has to delete the unfinished archive.
      TRVZipPacker zip;
      ASSERT_TRUE(zip.CreateZipFile(UTF8ToUnicode(path)));
      EXPECT_TRUE(AddString(zip, "ok", "fine"));
    }
    EXPECT_FALSE(FileExists(path));
  }
  {
    SCOPED_TRACE("a file that cannot be created");
    TRVZipPacker zip;
    EXPECT_FALSE(zip.CreateZipFile(UTF8ToUnicode(dir + "/no/such/folder.zip")));
    EXPECT_FALSE(AddString(zip, "a", "b"));
    EXPECT_FALSE(zip.Close());
  }
  {
    SCOPED_TRACE("a closed archive stays, replacing the file that was there");
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the packer opens the same path. Old bytes left before or after the archive would make
    // the strict reader fail.
    std::ofstream(path) << "old content";
    TRVZipPacker zip;
    ASSERT_TRUE(zip.CreateZipFile(UTF8ToUnicode(path)));
    EXPECT_TRUE(AddString(zip, "word/document.xml", "<w:document/>"));
    EXPECT_TRUE(zip.Close());
    std::vector<TZipEntryRead> read;
    EXPECT_EQ(ReadZip(ReadFileBytes(path), read), "");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Data, "<w:document/>");
  }
  // rmdir removes only an empty folder, so the archive has to go first.
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

// ---- random archives read by other programs -----------------------------------------------------

std::string RandomEntryContent(std::mt19937& rng, size_t size) {
  std::string s(size, '\0');
  switch (rng() % 3) {
    case 0:  // noise
      for (char& c : s) c = char(rng());
      break;
    case 1: {  // markup repeating with small changes
      const std::string unit = "<w:p><w:r><w:t xml:space=\"preserve\">Paragraph text </w:t></w:r></w:p>";
      // About one character in 64 becomes a random digit, so matches are long but broken at
      // irregular places.
      for (size_t i = 0; i < size; i++) s[i] = rng() % 64 ? unit[i % unit.size()] : char('0' + rng() % 10);
      break;
    }
    default:  // a few bytes in long runs
      for (size_t i = 0; i < size;) {
        // Clipping the run to what is left makes i land exactly on size. The replace swaps run
        // characters for as many copies of one letter, so the string keeps its length.
        const size_t run = std::min(size - i, size_t(1 + rng() % 300));
        s.replace(i, run, run, char('a' + rng() % 4));
        i += run;
      }
  }
  return s;
}

// The Python of the system (which scripts/setup installs) where there is one: it starts at once.
std::string PythonCommand() {
  if (access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
  return std::system("python3 -c 'import zipfile' >/dev/null 2>&1") == 0 ? "python3" : "";
}

TEST(ZipPacker, RandomArchivesAreReadBackByOtherPrograms) {
  const bool haveUnzip = std::system("unzip -v >/dev/null 2>&1") == 0;
  const std::string python = PythonCommand();
  for (const unsigned seed : RandomRunSeeds("ZIP_PROPERTY_SEED", 1)) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::string dir = TempDir();
    ASSERT_FALSE(dir.empty());
    constexpr int archives = 3;
    std::vector<size_t> counts;
    for (int archive = 0; archive < archives; archive++) {
      SCOPED_TRACE("archive " + std::to_string(archive));
      const std::string zipPath = dir + "/random" + std::to_string(archive) + ".zip";
      const int count = 1 + int(rng() % 12);
      std::vector<std::pair<std::string, std::string>> entries;
      for (int i = 0; i < count; i++) {
        std::string name;
        const int depth = int(rng() % 4);
        // Gives names such as "word/part3/part7/entry2.xml", or no folder at all when depth is 0.
        // The entry number keeps the names within an archive distinct.
        for (int d = 0; d < depth; d++) name += (d == 0 ? "word" : "part" + std::to_string(rng() % 9)) + "/";
        name += "entry" + std::to_string(i) + (rng() % 5 ? ".xml" : "\xE9.bin");
        // Mostly small parts, now and then several megabytes.
        const uint32_t kind = rng() % 16;
        // Of the 16 kinds, one is empty, ten are below 5000 bytes, four are below 200000, and one
        // has from 1000000 to 3999999 bytes.
        const size_t size = kind == 0 ? 0 : kind < 11 ? rng() % 5000 : kind < 15 ? rng() % 200000 : 1000000 + rng() % 3000000;
        entries.emplace_back(name, RandomEntryContent(rng, size));
      }
      const std::string prefix(rng() % 2 ? 0 : rng() % 50, 'p');
      {
        // The block closes the file, and so flushes the prefix, before TFileStream opens it.
        std::ofstream f(zipPath, std::ios::binary);
        f << prefix;
      }
      TFileStream file(UTF8ToUnicode(zipPath), fmOpenReadWrite);
      // Without this the archive would start at 0 and overwrite the prefix.
      file.Seek(0, soEnd);
      TRVZipPacker zip;
      zip.CreateZipInStream(&file);
      for (const auto& [name, content] : entries) {
        ASSERT_TRUE(AddString(zip, name, content));
        // The stored data is zlib's output for the same settings without its header and trailer.
        const TDeflatedBytes raw = DeflateBytes(content.data(), content.size(), TDeflateFormat::Raw);
        const TDeflatedBytes wrapped = DeflateBytes(content.data(), content.size(), TDeflateFormat::Zlib);
        // The zlib wrapping is a header of 2 bytes and an Adler-32 trailer of 4. That is why the
        // comparison below skips 2 bytes and takes raw.Size from there.
        ASSERT_EQ(raw.Size + 6, wrapped.Size);
        ASSERT_EQ(std::string(reinterpret_cast<char*>(raw.Data.get()), raw.Size),
                  std::string(reinterpret_cast<char*>(wrapped.Data.get()) + 2, raw.Size));
      }
      ASSERT_TRUE(zip.Close());
      file.Seek(0, soBeginning);
      std::vector<TZipEntryRead> read;
      ASSERT_EQ(ReadZip(file.ReadAll(), read, prefix.size()), "");
      ASSERT_EQ(read.size(), entries.size());
      for (size_t i = 0; i < read.size(); i++) {
        EXPECT_EQ(read[i].Name, entries[i].first);
        EXPECT_TRUE(read[i].Data == entries[i].second) << entries[i].first;
        // The Python script opens these files by the same pattern, expected<archive>_<entry>, so
        // the names here and there must change together.
        std::ofstream(dir + "/expected" + std::to_string(archive) + "_" + std::to_string(i), std::ios::binary)
            << entries[i].second;
      }
      counts.push_back(entries.size());
      if (haveUnzip) {
        // The echo puts unzip's exit code into the captured text, where it can be checked beside
        // the messages.
        const std::string out = RunTool("unzip -tq " + zipPath + " 2>&1; echo rc=$?");
        EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
        // A prefix before the archive is reported as extra bytes, which unzip then allows for.
        if (prefix.empty()) { EXPECT_NE(out.find("rc=0"), std::string::npos) << out; }
      }
    }
    if (!python.empty()) {
      // Python reads each entry of each archive and compares it with the bytes kept beside it.
      const std::string script =
          "import sys, zipfile\n"
          "d = sys.argv[1]\n"
          "for a in range(int(sys.argv[2])):\n"
          "    with zipfile.ZipFile('%s/random%d.zip' % (d, a)) as z:\n"
          "        infos = z.infolist()\n"
          "        for i, info in enumerate(infos):\n"
          "            if z.read(info) != open('%s/expected%d_%d' % (d, a, i), 'rb').read():\n"
          "                print('archive', a, 'entry', i, 'differs')\n"
          "        print(len(infos))\n";
      std::ofstream(dir + "/check.py") << script;
      std::string expected;
      // The script prints one line with the entry count for each archive, so counts of 3, 12 and 7
      // must give exactly those three lines. A differing entry or an error message adds text and
      // breaks the equality.
      for (size_t n : counts) expected += std::to_string(n) + "\n";
      EXPECT_EQ(RunTool(python + " " + dir + "/check.py " + dir + " " + std::to_string(archives) + " 2>&1"), expected);
    }
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    // GTEST_SKIP returns from the test, so it stands after the checks that were possible and after
    // the folder has been removed.
    if (!haveUnzip || python.empty()) GTEST_SKIP() << "unzip or python3 is missing (scripts/setup installs them)";
  }
}

// A large part is deflated in pieces on several threads; the pieces joined must still be one raw
// deflate stream that inflates to exactly the part, with the CRC of the whole part. A part below
// the threshold is zlib's one-pass output, as before.
std::string ZipOnePassRawDeflate(const std::string& content) {
  z_stream z{};
  // Window bits of -15 mean a 32 KB window and a raw stream, without zlib's header and trailer.
  EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound needs the initialised stream. Its upper limit leaves room for the whole output,
  // so the single call with Z_FINISH must end the stream.
  std::string out(deflateBound(&z, uLong(content.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  z.avail_in = uInt(content.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

TEST(ZipPacker, LargePartsAreDeflatedInPiecesThatFormOneStream) {
  std::mt19937 rng(7);
  // Document-like text: a piece's matches reach back into the piece before it.
  std::string xml;
  // The text ends more than half a chunk past the threshold, so it is longer than the case cut
  // exactly at the threshold.
  while (xml.size() < kDeflateChunkedMin + kDeflateChunk / 2 + 123)
    xml += "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">text " + std::to_string(rng() % 100000) + "</w:t></w:r>";
  // Chunked tells which check applies. The sizes kDeflateChunkedMin - 1 and kDeflateChunkedMin pin
  // the boundary: the threshold itself already goes the chunked way.
  struct TCase {
    const char* Name;
    std::string Content;
    bool Chunked;
  } cases[] = {
      {"empty", "", false},
      {"small", xml.substr(0, 5000), false},
      {"just below the threshold", xml.substr(0, kDeflateChunkedMin - 1), false},
      {"at the threshold", xml.substr(0, kDeflateChunkedMin), true},
      {"document text", xml, true},
      {"noise", RandomEntryContent(rng, kDeflateChunkedMin + 77), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDeflatedBytes packed = DeflateBytes(c.Content.data(), c.Content.size(), TDeflateFormat::Raw);
    const std::string bytes(reinterpret_cast<const char*>(packed.Data.get()), packed.Size);
    EXPECT_EQ(packed.Crc32, RVCalcCRC32(c.Content.data(), c.Content.size()));
    std::string back;
    // Success also means that no input is left over, so a final block placed too early, at the end
    // of an inner piece, would be caught here.
    ASSERT_TRUE(InflateExactly(bytes, uint32_t(c.Content.size()), back));
    EXPECT_TRUE(back == c.Content);
    if (c.Chunked) {
      // Each piece but the last ends with a sync flush's empty stored block.
      EXPECT_NE(bytes.find(std::string("\0\0\xFF\xFF", 4)), std::string::npos);
      // Only the full document text must shrink below a third. The others get their own size added
      // to the limit, since noise cannot be compressed but must not grow much either.
      EXPECT_LT(bytes.size(), c.Content.size() / 3 + (c.Content == xml ? 0 : c.Content.size()));
    } else {
      EXPECT_TRUE(bytes == ZipOnePassRawDeflate(c.Content));
    }
  }
  // The smallest raw stream takes ten bits: the final-block flag, two bits for fixed Huffman codes
  // and a seven-bit end-of-block code, padded to two bytes. Each temporary result lives until the
  // statement ends, so its data is still there when the string copies it.
  EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(DeflateBytes("", 0).Data.get()), DeflateBytes("", 0).Size)),
            "03 00");
  // Through the packer, read back by the strict reader.
  TMemoryStream ms;
  TRVZipPacker zip;
  zip.CreateZipInStream(&ms);
  ASSERT_TRUE(AddString(zip, "word/document.xml", xml));
  ASSERT_TRUE(AddString(zip, "word/styles.xml", xml.substr(0, 700)));
  ASSERT_TRUE(zip.Close());
  std::vector<TZipEntryRead> read;
  ASSERT_EQ(ReadZip(ms.Bytes(), read), "");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read[0].Data == xml);
  EXPECT_EQ(read[1].Data, xml.substr(0, 700));
}

// ---- pictures through the DocX saving state -----------------------------------------------------

TEST(ZipPacker, DocXPicturesGoToTheMediaFolderUntilThePackerFails) {
  TFailingStream m;
  TRVZipPacker zip;
  zip.CreateZipInStream(&m);
  TRVDocXSavingData data(&zip);
  TBitmap bmp;
  bmp.SetSize(3, 2);
  // Succeeds and so shows that the state and the bitmap are fine before writes begin to fail.
  data.AddGraphic(&bmp, "img1.bmp");
  m.FailWrites = true;
  try {
    data.AddGraphic(&bmp, "img2.bmp");
    ADD_FAILURE() << "no exception";
  } catch (const EVazeVedaError& e) {
    // The stream raised EWriteError, but the caller of AddGraphic gets the DocX error with its own
    // message.
    EXPECT_EQ(e.Message(), u"Error while saving image to DocX");
  }
  m.FailWrites = false;
  // Once the packer has failed, every later picture raises too.
  EXPECT_THROW(data.AddGraphic(&bmp, "img3.bmp"), EVazeVedaError);
  EXPECT_FALSE(zip.Close());

  TMemoryStream good;
  TRVZipPacker zip2;
  zip2.CreateZipInStream(&good);
  TRVDocXSavingData data2(&zip2);
  data2.AddGraphic(&bmp, "img1.bmp");
  ASSERT_TRUE(zip2.Close());
  std::vector<TZipEntryRead> read;
  ASSERT_EQ(ReadZip(Bytes(good), read), "");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Name, "word/media/img1.bmp");
  // The bitmap saved directly gives the expected bytes: a picture is stored in its own format,
  // under the given name with word/media/ in front.
  TMemoryStream native;
  bmp.SaveToStream(&native);
  EXPECT_TRUE(read[0].Data == native.Bytes());
}

}  // namespace
