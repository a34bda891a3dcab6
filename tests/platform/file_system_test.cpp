// Game paths on a Linux disk, the safe whole-file write and the path helpers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::literals;
namespace fs = std::filesystem;

// u8 literals hold char8_t in C++20, which std::string does not take. The bytes are copied
// unchanged, so an expected Linux name stays UTF-8 whatever encoding the plain literals are built
// in.
std::string U8(std::u8string_view text) { return std::string(reinterpret_cast<const char*>(text.data()), text.size()); }

// CP932 forms of the Japanese names used below.
const std::string kSave = "\x83\x5A\x81\x5B\x83\x75";  // セーブ
// The trail byte equals an ASCII backslash. Code that splits a game path byte by byte, without
// skipping trail bytes, would cut this character in two.
const std::string kHyo = "\x95\x5C";                   // 表, trail byte 0x5C
const std::string kData = "\x83\x66\x81\x5B\x83\x5E";  // データ
const std::string kHyoji = "\x95\x5C\x8E\xA6";         // 表示
const std::string kA = "\x83\x41";                     // ア
// 0x41 + 0x20 = 0x61: folding case on raw bytes would turn ア into ヂ, so a file with this name
// shows up such a mistake.
const std::string kDi = "\x83\x61";                    // ヂ: ア with its trail byte "lowercased"

// Directory order is unspecified, hence the sort. It compares bytes, so "Slot2.dat" comes before
// "slot1.dat". Hidden names are listed too, which is how a forgotten temporary gets noticed.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes missing parents as well and accepts a folder that exists already. Relative paths start at
// the current folder.
void MakeFolder(const std::string& path) { fs::create_directories(path); }

// The game folder as the game sees it: "\\tmp\\lumenfold-test-..." (ASCII).
std::string GameFormOf(const std::string& native) {
  // Swapping single bytes is enough for an ASCII path. Japanese names need a conversion to CP932
  // too, so tests append those in game form themselves.
  std::string game = native;
  std::replace(game.begin(), game.end(), '/', '\\');
  return game;
}

class FileSystem : public testing::Test {
 protected:
  // Built before SetUp and destroyed after the test body. Its path is the current folder when a
  // test starts, as CurrentFolderIsInGameForm checks, so relative names in the tests land inside
  // it.
  ScopedGameFolder m_folder;
};

// ---- path translation -------------------------------------------------------

class PathTranslation : public FileSystem {
 protected:
  // Lays out one disk that mixes UTF-8 names, raw CP932 names and names differing in case alone.
  // The expectations depend on which of these exist together, so adding a file here can change
  // what another case matches.
  void SetUp() override {
    MakeFolder("Data");
    WriteText("Data/system.DAT", "sys");
    MakeFolder(U8(u8"セーブ"));
    WriteText(U8(u8"セーブ/表.txt"), "utf8 name");
    MakeFolder(kData);  // unpacked with raw CP932 names
    WriteText(kData + "/" + kHyoji + ".TXT", "raw name");
    // There is no file named ア in either encoding. Looking for ア must therefore not arrive at this
    // one.
    WriteText(kDi, "raw di");
    MakeFolder("both");
    // Both files answer to the same game path, one through its UTF-8 name and one through its raw
    // bytes, so the lookup has to prefer one of them.
    WriteText(U8(u8"both/表"), "utf8");
    WriteText("both/" + kHyo, "raw");
    // Three spellings of one name. In byte order "CONFIG.ini" comes first, then "Config.ini", then
    // "config.ini", which settles a lookup that has no exact match.
    WriteText("Config.ini", "upper");
    WriteText("config.ini", "lower");
    WriteText("CONFIG.ini", "all upper");
  }
};

struct TranslationCase {
  // A std::string and not a char pointer, because one case carries a NUL in the middle.
  std::string game;
  std::string native;
  const char* why;
};

TEST_F(PathTranslation, GamePathsFindTheirFiles) {
  // The NUL case gives its length: 15 bytes of path, the NUL and 4 bytes of junk make 20. Built
  // from the bare literal, the string would end at byte 15 and the NUL would not reach the
  // translation. "CONFIG.INI" has no exact match and takes the smallest of the three candidates.
  const TranslationCase kCases[] = {
      {"data\\System.dat", "Data/system.DAT", "case-blind per component"},
      {"Data/system.DAT", "Data/system.DAT", "forward slashes, exact names"},
      {".\\data\\\\.\\System.dat\\", "Data/system.DAT", "empty parts and . skipped"},
      {"data\\..\\DATA\\..\\data\\System.dat", "Data/system.DAT", ".. goes up"},
      {kSave + "\\" + kHyo + ".txt", U8(u8"セーブ/表.txt"), "CP932 name stored as UTF-8; 0x5C trail"},
      {kSave + "\\" + kHyo + ".new", U8(u8"セーブ/表.new"), "missing file converted as written"},
      {kData + "\\" + kHyoji + ".txt", kData + "/" + kHyoji + ".TXT", "raw CP932 names, case-blind"},
      {kDi, kDi, "raw name found exactly"},
      {kA, U8(u8"ア"), "a trail byte is never case-folded"},
      {"both\\" + kHyo, U8(u8"both/表"), "the UTF-8 name wins over the raw one"},
      {"config.ini", "config.ini", "an exact name wins over case-blind ones"},
      {"CONFIG.INI", "CONFIG.ini", "among case-blind matches the smallest name wins"},
      {"\xB1\\x", U8(u8"ｱ/x"), "a half-width katakana is no lead byte"},
      {"Missing\\" + kHyo + "\\Data", U8(u8"Missing/表/Data"), "below a missing folder nothing matches"},
      {"data\\New.dat", "Data/New.dat", "a new file goes into the matched folder"},
      {std::string("data\\System.dat\0junk", 20), "Data/system.DAT", "a NUL ends the path"},
      {".", ".", "the current folder"},
      {"data\\..", ".", "folded to the current folder"},
      {"", "", "no path at all"},
  };
  // EXPECT lets the remaining cases run after a failure, and the reason printed with it tells
  // which rule broke.
  for (const TranslationCase& c : kCases) EXPECT_EQ(ToNativePath(c.game), c.native) << c.why;
  // Opens the file through the translated path, which shows that the raw bytes name a real file
  // and do not merely equal the expected string.
  EXPECT_EQ(ReadText(ToNativePath(kData + "\\" + kHyoji + ".txt")), "raw name");
}

TEST_F(PathTranslation, AbsolutePathsStartAtTheRoot) {
  // The folder's path is absolute, so its game form already begins with a backslash and can follow
  // a drive directly.
  const std::string root = GameFormOf(m_folder.Path());
  EXPECT_EQ(ToNativePath(root + "\\DATA\\SYSTEM.DAT"), m_folder.Path() + "/Data/system.DAT");
  EXPECT_EQ(ToNativePath("C:" + root + "\\data"), m_folder.Path() + "/Data") << "a drive is dropped";
  // substr(1) drops that leading backslash, as the prefix ends in one already. Both ".." parts are
  // used up at the root before the real path begins.
  EXPECT_EQ(ToNativePath("\\..\\..\\" + root.substr(1)), m_folder.Path()) << "above the root is the root";
  EXPECT_EQ(ToNativePath("\\"), "/");
}

TEST_F(PathTranslation, LinuxPathsGoBackInGameForm) {
  EXPECT_EQ(FromNativePath("Data/system.DAT"), "Data\\system.DAT");
  // Each name is converted from UTF-8 to CP932 by itself. The result holds 0x5C both as a
  // separator and as the trail byte of 表.
  EXPECT_EQ(FromNativePath(U8(u8"/x/セーブ/表.txt")), "\\x\\" + kSave + "\\" + kHyo + ".txt");
  EXPECT_EQ(FromNativePath("/"), "\\");
  // U+00A5 would come back as 0x5C, a separator: the name stays raw.
  EXPECT_EQ(FromNativePath(U8(u8"a/¥100")), "a\\" + U8(u8"¥100"));
}

TEST_F(PathTranslation, EveryNameOnDiskSurvivesTheRoundTrip) {
  // Names that a plain conversion could lose: the yen sign, an emoji without a CP932 form, a wave
  // dash (U+301C) where Windows' CP932 table has U+FF5E, and raw bytes that are not UTF-8.
  // "Mixed.Case" checks that the spelling is kept.
  const std::string kNames[] = {U8(u8"¥100.txt"), U8(u8"😀.txt"), U8(u8"表.txt"), U8(u8"〜wave"), kDi, "Mixed.Case"};
  for (const std::string& name : kNames) {
    // The file must exist before the round trip: a raw name is recognised by finding it on disk,
    // while a missing one would be converted to UTF-8.
    WriteText("Data/" + name, name);
    EXPECT_EQ(ToNativePath(FromNativePath("Data/" + name)), "Data/" + name) << testing::PrintToString(name);
  }
}

// ---- the safe whole-file write ----------------------------------------------

const std::string kOldSave = "old\0save\xFF\x95\x5C contents"s;

class AtomicWrite : public FileSystem {
 protected:
  void SetUp() override {
    MakeFolder("Save");
    WriteText("Save/slot1.dat", kOldSave);
  }
  // Only the old save is there: nothing changed and no temporary is left.
  void ExpectOldSaveAlone() {
    EXPECT_EQ(ReadText("Save/slot1.dat"), kOldSave);
    // The listing includes hidden files, so a temporary beside the save makes this fail even when
    // the save itself is intact.
    EXPECT_EQ(Listing("Save"), std::vector<std::string>{"slot1.dat"});
  }
};

TEST_F(AtomicWrite, ANewFileIsWrittenWholeWithMode0644) {
  // The s suffix keeps the bytes after the NUL, 11 in all. The NUL and the "\r\n" must arrive
  // unchanged.
  const std::string bytes = "new\0bytes\r\n"s;
  std::string error;
  // "save" matches the folder "Save", whereas the new file keeps the spelling it was given.
  ASSERT_TRUE(WriteFileAtomic("save\\Slot2.dat", bytes.data(), bytes.size(), &error)) << error;
  EXPECT_EQ(ReadText("Save/Slot2.dat"), bytes);
  struct stat st;
  ASSERT_EQ(stat("Save/Slot2.dat", &st), 0);
  // mkstemp creates its file with mode 0600, so a temporary made that way needs its mode widened
  // before it becomes the save. The mask removes the file type bits from st_mode.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(Listing("Save"), (std::vector<std::string>{"Slot2.dat", "slot1.dat"}));
}

TEST_F(AtomicWrite, AnOldFileIsReplacedInPlaceAndKeepsItsMode) {
  // 0600 differs from the 0644 of a new file, so the check below can tell a kept mode from a
  // default one.
  ASSERT_EQ(chmod("Save/slot1.dat", 0600), 0);
  // The error argument may be left out. The length 5 does not count the literal's terminator.
  ASSERT_TRUE(WriteFileAtomic("SAVE\\SLOT1.DAT", "fresh", 5));
  EXPECT_EQ(ReadText("Save/slot1.dat"), "fresh");
  EXPECT_EQ(Listing("Save"), std::vector<std::string>{"slot1.dat"}) << "the case-blind match was replaced";
  struct stat st;
  ASSERT_EQ(stat("Save/slot1.dat", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(AtomicWrite, AProducerThatGivesUpMidwayChangesNothing) {
  std::string error;
  const bool written = WriteFileAtomic(
      "save\\slot1.dat",
      [](std::FILE* f) {
        // These bytes may still sit in the stream's buffer or may have reached the temporary. In
        // neither case may they show up in the save.
        std::fputs("half of a new save", f);
        return false;
      },
      &error);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("abandoned"), std::string::npos) << error;
  ExpectOldSaveAlone();
}

TEST_F(AtomicWrite, AProducerThatThrowsChangesNothing) {
  // The exception must reach the caller with its type intact, and the temporary has to be gone
  // once the stack is unwound.
  EXPECT_THROW(WriteFileAtomic("save\\slot1.dat",
                               [](std::FILE* f) -> bool {
                                 std::fputs("half", f);
                                 throw std::runtime_error("out of memory");
                               }),
               std::runtime_error);
  ExpectOldSaveAlone();
}

// A full disk: the producer ignores its failed writes, the write must not.
TEST_F(AtomicWrite, AFailedWriteOfTheStreamIsCaught) {
  rlimit previous;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  // The producer writes 100 blocks of 1000 bytes, 100000 in all, so the limit is hit early on.
  // Lowering the soft limit alone lets the process raise it again without privileges.
  small.rlim_cur = 4096;
  // Passing the size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error instead, much as on a full disk.
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = WriteFileAtomic(
      "save\\slot1.dat",
      [](std::FILE* f) {
        const std::string block(1000, 'x');
        // The results of fwrite are dropped on purpose and the producer reports success, so the
        // failure has to be found from the stream itself.
        for (int i = 0; i < 100; ++i) std::fwrite(block.data(), 1, block.size(), f);
        return true;
      },
      &error);
  // The limit and the handler belong to the whole process. Both are put back before the checks, so
  // that reading files, reporting and later tests do not run under them.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("write failed"), std::string::npos) << error;
  ExpectOldSaveAlone();
}

TEST_F(AtomicWrite, AMissingFolderFailsAndSaysSo) {
  std::string error;
  EXPECT_FALSE(WriteFileAtomic("nofolder\\x.dat", "x", 1, &error));
  // The message repeats the path in game form, as the caller wrote it, and not its Linux
  // translation.
  EXPECT_NE(error.find("nofolder\\x.dat"), std::string::npos) << error;
  EXPECT_NE(error.find("folder does not exist"), std::string::npos) << error;
  // A write does not create the missing folder on its way to failing.
  EXPECT_FALSE(Exists("nofolder"));
}

TEST_F(AtomicWrite, AFolderIsNoTarget) {
  std::string error;
  // The name matches the existing folder "Save" case-blind, so the target is found but is of the
  // wrong kind.
  EXPECT_FALSE(WriteFileAtomic("save", "x", 1, &error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  ExpectOldSaveAlone();
}

TEST_F(AtomicWrite, ALinkStaysALink) {
  // A relative link target is resolved from the link's own folder, hence "slot1.dat" without
  // "Save/".
  ASSERT_EQ(symlink("slot1.dat", "Save/link.dat"), 0);
  ASSERT_TRUE(WriteFileAtomic("save\\link.dat", "through", 7));
  // Renaming a temporary onto the link's own path would replace the link with a plain file. The
  // write has to follow the link first and replace what it points to.
  EXPECT_TRUE(fs::is_symlink("Save/link.dat"));
  EXPECT_EQ(ReadText("Save/slot1.dat"), "through");
}

// ---- temporaries left by killed writers ------------------------------------

enum class Leftover { kFile, kFolder, kLink };

// A name beside a save, whether the clearing under test removes it, and why.
struct LeftoverCase {
  std::string path;
  Leftover kind;
  // The expectation for the clearing under test; ExpectRemovedExactly compares it with what is
  // left on disk.
  bool removed;
  const char* why;
};

// Folders get a child, so they are not empty, and links point at the save beside them. The parent
// folder of a file or link must exist before this runs.
void MakeLeftovers(std::span<const LeftoverCase> cases) {
  for (const LeftoverCase& c : cases) {
    switch (c.kind) {
      case Leftover::kFile: WriteText(c.path, "half a save"); break;
      case Leftover::kFolder: MakeFolder(c.path + "/inside"); break;
      case Leftover::kLink: fs::create_symlink("slot1.dat", c.path); break;
    }
  }
}

// symlink_status looks at the entry itself. Following a link would report on slot1.dat and say
// nothing about whether the link was removed.
void ExpectRemovedExactly(std::span<const LeftoverCase> cases) {
  for (const LeftoverCase& c : cases)
    EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.removed) << c.path << ": " << c.why;
}

TEST_F(AtomicWrite, TheNextWriteRemovesOnlyTheTargetsOwnStaleTemporaries) {
  MakeFolder("Other");
  // A removable name is a dot, the target's name, ".tmp-" and six letters or digits. "Folder" and
  // "ToSave" have six letters and fit, so their kind alone spares them. "é" takes two bytes in
  // UTF-8, which with "xZ9a" makes six bytes but not six such characters.
  const LeftoverCase kCases[] = {
      {"Save/.slot1.dat.tmp-aB3xZ9", Leftover::kFile, true, "left by a killed writer"},
      {"Save/.slot1.dat.tmp-000000", Leftover::kFile, true, "digits are mkstemp characters too"},
      {"Save/.slot2.dat.tmp-aB3xZ9", Leftover::kFile, false, "another file's"},
      {"Save/.SLOT1.DAT.tmp-aB3xZ9", Leftover::kFile, false, "the name is matched exactly"},
      {"Save/slot1.dat.tmp-aB3xZ9", Leftover::kFile, false, "not hidden"},
      {"Save/.slot1.dat.bak-aB3xZ9", Leftover::kFile, false, "another suffix"},
      {"Save/.slot1.dat.tmp-aB3xZ", Leftover::kFile, false, "five characters"},
      {"Save/.slot1.dat.tmp-aB3xZ9a", Leftover::kFile, false, "seven characters"},
      {"Save/.slot1.dat.tmp-aB3.Z9", Leftover::kFile, false, "not a mkstemp character"},
      {"Save/.slot1.dat.tmp-" + U8(u8"é") + "xZ9a", Leftover::kFile, false, "six bytes, not six characters"},
      {"Save/.slot1.dat.tmp-Folder", Leftover::kFolder, false, "a folder"},
      {"Save/.slot1.dat.tmp-ToSave", Leftover::kLink, false, "a link"},
      {"Other/.slot1.dat.tmp-aB3xZ9", Leftover::kFile, false, "another folder"},
  };
  MakeLeftovers(kCases);
  std::string error;
  ASSERT_TRUE(WriteFileAtomic("save\\slot1.dat", "fresh", 5, &error)) << error;
  EXPECT_EQ(ReadText("Save/slot1.dat"), "fresh");
  ExpectRemovedExactly(kCases);
}

// A write of the same file still under way owns its temporary: the write made
// meanwhile must leave it, so both renames succeed and the later one wins.
TEST_F(AtomicWrite, ATemporaryStillBeingWrittenIsLeftToItsWriter) {
  std::string inner, outer;
  const bool written = WriteFileAtomic(
      "save\\slot1.dat",
      [&](std::FILE* f) {
        std::fputs("outer", f);
        // Runs while the outer temporary is open and holds "outer". The inner write finishes first
        // and puts "inner" in place, then the outer rename replaces it. If the inner write failed,
        // its false would make the outer one give up as well.
        return WriteFileAtomic("save\\slot1.dat", "inner", 5, &inner);
      },
      &outer);
  // An empty message stands for success of the inner write, whose result is otherwise seen only
  // through the outer one.
  EXPECT_TRUE(inner.empty()) << inner;
  EXPECT_TRUE(written) << outer;
  EXPECT_EQ(ReadText("Save/slot1.dat"), "outer");
  EXPECT_EQ(Listing("Save"), std::vector<std::string>{"slot1.dat"});
}

// What writers killed before the start left in a folder, whatever file they
// were writing, goes; a write under way keeps its temporary, and nothing that
// is not a temporary of this folder's is touched.
TEST_F(AtomicWrite, AFolderIsClearedOfEveryAbandonedTemporaryAndOfNothingElse) {
  MakeFolder("Save/Deeper");
  // No single target is named here, so the temporaries of other files go as well. "..tmp-aB3xZ9"
  // has nothing between the leading dot and ".tmp-", so it does not count as one.
  const LeftoverCase kCases[] = {
      {"Save/.slot1.dat.tmp-aB3xZ9", Leftover::kFile, true, "left by a killed writer"},
      {"Save/.Option.dat.tmp-000000", Leftover::kFile, true, "another file's"},
      {"Save/.x.tmp-Zz09aa", Leftover::kFile, true, "a one-letter name"},
      {"Save/..tmp-aB3xZ9", Leftover::kFile, false, "no name before the mark"},
      {"Save/slot1.dat.tmp-aB3xZ9", Leftover::kFile, false, "not hidden"},
      {"Save/.slot1.dat.bak-aB3xZ9", Leftover::kFile, false, "another suffix"},
      {"Save/.slot1.dat.tmp-aB3xZ", Leftover::kFile, false, "five characters"},
      {"Save/.slot1.dat.tmp-aB3.Z9", Leftover::kFile, false, "not a mkstemp character"},
      {"Save/.slot1.dat.tmp-Folder", Leftover::kFolder, false, "a folder"},
      {"Save/.slot1.dat.tmp-ToSave", Leftover::kLink, false, "a link"},
      {"Save/Deeper/.slot1.dat.tmp-aB3xZ9", Leftover::kFile, false, "below the folder"},
  };
  MakeLeftovers(kCases);
  // A writer still at work holds its temporary locked.
  const std::string live = "Save/.slot2.dat.tmp-Live01";
  // "Live01" fits the six-character pattern, so nothing but the lock tells this file from an
  // abandoned one.
  WriteText(live, "half");
  // A flock lock belongs to the open file description, so it also holds against another open of
  // the file within this process. An fcntl record lock would not conflict there.
  const int lock = open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);

  RemoveAbandonedTemporaries("save");
  // Closing the descriptor releases the lock, so this must come after the clearing.
  close(lock);
  ExpectRemovedExactly(kCases);
  EXPECT_TRUE(fs::exists(live)) << "the live writer's";
  EXPECT_EQ(ReadText("Save/slot1.dat"), kOldSave);
}

// ---- files and folders ------------------------------------------------------

TEST_F(FileSystem, AttributesTellFoldersFilesAndReadOnlyFiles) {
  MakeFolder("Data");
  WriteText("Data/a.txt", "a");
  WriteText("Data/locked.txt", "b");
  ASSERT_EQ(chmod("Data/locked.txt", 0444), 0);
  const struct {
    const char* path;
    DWORD attributes;
  } kCases[] = {
      {"data", FILE_ATTRIBUTE_DIRECTORY},       {".", FILE_ATTRIBUTE_DIRECTORY},
      {"DATA\\A.TXT", FILE_ATTRIBUTE_NORMAL},   {"data\\locked.txt", FILE_ATTRIBUTE_READONLY},
      {"data\\b.txt", INVALID_FILE_ATTRIBUTES}, {"", INVALID_FILE_ATTRIBUTES},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GetFileAttributesA(c.path), c.attributes) << c.path;
    // FileExists is true for folders too: it asks whether there is anything at the path.
    // DirectoryExists below is the narrower question.
    EXPECT_EQ(FileExists(c.path), c.attributes != INVALID_FILE_ATTRIBUTES) << c.path;
    EXPECT_EQ(DirectoryExists(c.path), c.attributes == FILE_ATTRIBUTE_DIRECTORY) << c.path;
  }
}

TEST_F(FileSystem, AWholeFileIsReadByteForByteAtEverySize) {
  MakeFolder("data");
  // An empty file, then one byte below, exactly at and one byte above 16384, and a size that is no
  // multiple of it. Mistakes at the edge of a block show up at such sizes.
  for (const std::size_t size : {0u, 1u, 16383u, 16384u, 16385u, 100003u}) {
    std::string bytes(size, '\0');
    // i * 131 alone repeats every 256 bytes, so a swapped or repeated block could pass unnoticed.
    // i / 251 shifts the pattern: byte 0 is 0 while byte 16384 is 65.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 251);
    WriteText("data/whole.dat", bytes);
    // The old content must be replaced, not appended to, and that holds for the empty file as
    // well.
    std::string read = "untouched";
    ASSERT_TRUE(ReadWholeFile("data\\whole.dat", read)) << size;
    EXPECT_EQ(read, bytes) << size;
  }
}

TEST_F(FileSystem, OpenAndReadFindFilesCaseBlindButNeverOpenAFolder) {
  MakeFolder("Data");
  const std::string bytes = "a\0b\r\n\xFF"s;
  WriteText("Data/Bin.dat", bytes);
  std::string read = "untouched";
  ASSERT_TRUE(ReadWholeFile("data\\bin.DAT", read));
  EXPECT_EQ(read, bytes);
  read = "untouched";
  EXPECT_FALSE(ReadWholeFile("data\\none.dat", read));
  EXPECT_FALSE(ReadWholeFile("data", read));
  // Neither failed read may clear or partly fill the caller's string.
  EXPECT_EQ(read, "untouched");
  EXPECT_EQ(OpenGameFile("data", "rb"), nullptr);
  // On Linux, fopen with "rb" opens a folder and the failure comes with the first read. The
  // refusal and this errno therefore have to come from OpenGameFile.
  EXPECT_EQ(errno, EISDIR);

  std::FILE* f = OpenGameFile("DATA\\New.txt", "wt");
  ASSERT_NE(f, nullptr);
  std::fputs("line\n", f);
  std::fclose(f);
  // On Windows, "t" would turn "\n" into "\r\n". Here the byte must stay alone.
  EXPECT_EQ(ReadText("Data/New.txt"), "line\n") << "no text-mode translation";
}

TEST_F(FileSystem, FoldersAreMadeOneLevelOrAsATree) {
  MakeFolder("Data");
  WriteText("Data/file", "f");
  EXPECT_TRUE(CreateDirectoryA("data\\Sub"));
  EXPECT_TRUE(fs::is_directory("Data/Sub"));
  EXPECT_TRUE(CreateDirectoryA("DATA\\SUB")) << "it exists afterwards";
  EXPECT_FALSE(CreateDirectoryA("data\\x\\y")) << "one level only";
  EXPECT_FALSE(CreateDirectoryA("data\\file")) << "a file is in the way";
  // Makes x, セーブ and z in one call below the folder matched as "Data". The Japanese level is
  // stored under its UTF-8 name.
  EXPECT_TRUE(CreateDirectoryTree("data\\x\\" + kSave + "\\z"));
  EXPECT_TRUE(fs::is_directory(U8(u8"Data/x/セーブ/z")));
  EXPECT_FALSE(CreateDirectoryTree("data\\file\\z"));
}

TEST_F(FileSystem, DeleteAndMoveFollowWindowsRules) {
  MakeFolder("Data");
  WriteText("Data/a.txt", "a");
  WriteText("Data/b.txt", "b");
  // rename on Linux silently replaces an existing file, so the move has to refuse by itself. The
  // target is recognised as "Data/b.txt" although its case differs.
  EXPECT_FALSE(MoveFileA("data\\a.txt", "DATA\\B.TXT")) << "the target exists";
  EXPECT_EQ(ReadText("Data/a.txt"), "a");
  EXPECT_EQ(ReadText("Data/b.txt"), "b");
  EXPECT_TRUE(MoveFileA("DATA\\A.TXT", "data\\c.txt"));
  EXPECT_EQ(Listing("Data"), (std::vector<std::string>{"b.txt", "c.txt"}));
  EXPECT_FALSE(MoveFileA("data\\a.txt", "data\\d.txt")) << "nothing to move";
  EXPECT_FALSE(DeleteFileA("data")) << "a folder is no file";
  EXPECT_TRUE(DeleteFileA("data\\B.txt"));
  // The file is gone after the first call, and deleting nothing counts as a failure.
  EXPECT_FALSE(DeleteFileA("data\\B.txt"));
  EXPECT_EQ(Listing("Data"), std::vector<std::string>{"c.txt"});
}

TEST_F(FileSystem, CurrentFolderIsInGameForm) {
  MakeFolder(U8(u8"Data/セーブ"));
  std::string current;
  ASSERT_TRUE(GetCurrentDirectoryA(current));
  EXPECT_EQ(current, GameFormOf(m_folder.Path()));
  // Changes the current folder of the process, so the relative lookup of "none" below starts in
  // the Japanese folder.
  ASSERT_TRUE(SetCurrentDirectoryA("data\\" + kSave));
  ASSERT_TRUE(GetCurrentDirectoryA(current));
  // "data" was asked for but "Data" comes back: the answer has the spelling on disk, with the
  // UTF-8 folder name turned back into CP932.
  EXPECT_EQ(current, GameFormOf(m_folder.Path()) + "\\Data\\" + kSave);
  EXPECT_FALSE(SetCurrentDirectoryA("none"));
}

// ---- path helpers -----------------------------------------------------------

TEST_F(FileSystem, FullPathsFoldDotsAndJoinTheCurrentFolder) {
  const std::string here = GameFormOf(m_folder.Path());
  // In the last case the bytes are 95 5C 2E 2E 5C 78. Split at each 0x5C, the middle part would
  // look like ".." and remove a folder; read as characters, the first part is "表..", an ordinary
  // name.
  const struct {
    std::string path;
    std::string full;
  } kCases[] = {
      {"data\\System.dat", here + "\\data\\System.dat"},  // no disk look-up, case kept
      {".\\a\\..\\b", here + "\\b"},
      {".", here},
      {"..", here.substr(0, here.rfind('\\'))},
      {"\\x\\..\\..\\y", "\\y"},
      {"\\a\\.\\b\\.", "\\a\\b"},
      {"/a//b/", "\\a\\b\\"},  // a trailing separator stays, as on Windows
      {"\\", "\\"},
      {"C:\\a", "\\a"},
      {kHyo + "..\\x", here + "\\" + kHyo + "..\\x"},  // 0x5C inside 表 is no separator
  };
  for (const auto& c : kCases) {
    std::string full;
    ASSERT_TRUE(GetFullPathNameA(c.path, full)) << c.path;
    EXPECT_EQ(full, c.full) << c.path;
  }
  std::string full = "untouched";
  // An empty path has no full form. The call fails and leaves the output as it was.
  EXPECT_FALSE(GetFullPathNameA("", full));
  EXPECT_EQ(full, "untouched");
}

TEST(PathHelpers, RelativePathsFromAFolderToAFile) {
  // The common leading parts are dropped, each part left in "from" becomes "..", and the rest of
  // "to" follows. "\a\b\c" to "\x" shares nothing, so three ".." come before "x". "b" and "bc"
  // differ as whole parts, which gives "..\bc\d".
  const struct {
    std::string from;
    std::string to;
    std::string relative;
  } kCases[] = {
      {"\\a\\b", "\\a\\b\\name", "name"},
      {"\\a\\b", "\\a\\b\\sub\\name", "sub\\name"},
      {"\\a\\b", "\\a\\x\\y", "..\\x\\y"},
      {"\\a\\b\\c", "\\x", "..\\..\\..\\x"},
      {"\\a\\b\\", "\\A\\B\\Name", "Name"},   // case-blind; the file's spelling kept
      {"\\a\\b", "\\a\\bc\\d", "..\\bc\\d"},  // whole components, not string prefixes
      {"\\", "\\x\\y", "x\\y"},
      {"\\a\\b\\..\\c", "/a/c/./f", "f"},
      {"\\a\\" + kA, "\\a\\" + kDi + "\\f", "..\\" + kDi + "\\f"},
      {"\\a\\" + kHyo, "\\a\\" + kHyo + "\\f", "f"},
      {"\\a\\b", "\\a\\b", "."},
  };
  for (const auto& c : kCases) {
    std::string relative;
    // The output comes first, then the starting folder, then the file. Both paths may contain dots
    // and forward slashes, which are resolved before the comparison.
    ASSERT_TRUE(PathRelativePathToA(relative, c.from, c.to)) << c.from << " -> " << c.to;
    EXPECT_EQ(relative, c.relative) << c.from << " -> " << c.to;
  }
  std::string relative = "untouched";
  EXPECT_FALSE(PathRelativePathToA(relative, "", "\\a"));
  EXPECT_FALSE(PathRelativePathToA(relative, "\\a", ""));
  EXPECT_EQ(relative, "untouched");
}

TEST(PathHelpers, RelativeOrRooted) {
  // A leading separator of either kind or a drive makes a path rooted. The empty path counts as
  // relative.
  const struct {
    const char* path;
    bool relative;
  } kCases[] = {
      {"data\\x", true}, {"..\\x", true}, {"", true}, {"\\x", false}, {"/x", false}, {"C:\\x", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(PathIsRelativeA(c.path), c.relative) << c.path;
}

}  // namespace
