/*
 * Runs DOS-style paths through a FileSystem whose drives are folders of a real temporary tree,
 * then checks the outcome with the returned codes and with a direct look at the host's files. A
 * typical test writes its host files first, builds the FileSystem, and works on upper-case or
 * mixed-case names to show that lookup ignores case. The text reader, text writer and byte file
 * find their files through that same FileSystem, which is handed to them on opening. Operations
 * give back a fault that compares with a result code and also carries text. Tests that need a
 * special device or two separate file systems skip themselves where the host lacks them.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <numeric>
#include <vector>

#include "free_space.h"
#include "temp_dir.h"

namespace {

// A: is folder a, B: does not exist, C: is "/" with its current directory in
// folder c, D: is folder d.
class FileSystemTest : public ::testing::Test {
 protected:
  FileSystemTest() {
    tmp_.MakeDir("a");
    tmp_.MakeDir("c");
    tmp_.MakeDir("d");
  }
  // The map's entries stand for A:, B:, C: and D: in that order. An empty entry means no drive for
  // B:, but for C: it means the host's root. The second argument is C:'s current directory, and C:
  // is the drive selected at the start. Each call builds a new object, so changes of drive or
  // directory do not carry over from one test to the next.
  FileSystem MakeFs() const { return FileSystem(DriveMap{{tmp_ / "a", "", "", tmp_ / "d"}}, tmp_ / "c"); }

  // The / operator joins a relative path to the temporary folder and yields the host path that
  // results are compared with.
  TempDir tmp_;
};

// Keeps the order of the search result, so comparing the returned list checks the sorting as well
// as the matching.
std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

TEST_F(FileSystemTest, MapsProgramPathsOntoHostPaths) {
  tmp_.Write("a/Data/Report.txt", "r");
  tmp_.MakeDir("a/Both");
  tmp_.MakeDir("a/BOTH");
  tmp_.Write("c/Notes.md", "n");
  FileSystem fs = MakeFs();

  struct Case {
    const char* path;
    const char* host;  // below the temporary folder; "/..." is absolute; null: no drive
  };
  // A component that exists takes the host's spelling, so DATA becomes Data; one that does not
  // exist keeps the spelling given, so A:DATA/New.TXT ends in Data/New.TXT. Where two names differ
  // in case alone, the exact spelling wins, as BOTH and Both show. Surplus ".." steps stop at the
  // drive's root: A:\..\..\DATA is still a/Data and does not climb out of folder a.
  const Case cases[] = {
      {"A:\\DATA\\REPORT.TXT", "a/Data/Report.txt"},
      {"a:/data/report.txt", "a/Data/Report.txt"},
      {"A:\\Data\\\\Report.txt", "a/Data/Report.txt"},
      {"A:\\.\\DATA\\.\\REPORT.TXT", "a/Data/Report.txt"},
      {"A:DATA/New.TXT", "a/Data/New.TXT"},
      {"A:\\MISSING\\Sub\\F.TXT", "a/MISSING/Sub/F.TXT"},
      {"A:\\..\\..\\DATA", "a/Data"},
      {"A:\\DATA\\..\\..\\x", "a/x"},
      {"A:\\BOTH", "a/BOTH"},
      {"A:\\Both", "a/Both"},
      {"D:\\", "d"},
      {"D:", "d"},
      {"NOTES.MD", "c/Notes.md"},
      {"new.Txt", "c/new.Txt"},
      {"C:\\", "/"},
      {"\\", "/"},
      {"\\..", "/"},
      {"B:\\X", nullptr},
      {"b:", nullptr},
      {"E:\\X", nullptr},
      {"Z:X", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto host = fs.HostPath(c.path);
    if (c.host == nullptr) {
      EXPECT_FALSE(host.has_value());
      continue;
    }
    const std::string want = c.host[0] == '/' ? std::string(c.host) : tmp_ / c.host;
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(*host, want);
  }
}

TEST_F(FileSystemTest, DrivesExistOnlyWhenGiven) {
  FileSystem fs = MakeFs();
  // Drive numbers here count from 0 for A:, so index 1 is the absent B: and 2 is C:. FreeBytes
  // counts differently: there 0 is the current drive and 1 is A:.
  const bool want[] = {true, false, true, true, false, false};
  for (int d = 0; d < 6; ++d) EXPECT_EQ(fs.DriveExists(d), want[d]) << d;
  EXPECT_FALSE(fs.DriveExists(-1));
  EXPECT_EQ(fs.CurrentDrive(), 2);
  EXPECT_EQ(fs.CurrentHostDirectory(2), tmp_ / "c");
  EXPECT_EQ(fs.CurrentHostDirectory(0), tmp_ / "a");
  EXPECT_EQ(fs.CurrentHostDirectory(3), tmp_ / "d");

  // A refused selection must leave the current drive alone, which the check for drive 2 below
  // confirms.
  EXPECT_FALSE(fs.SelectDrive(1));
  EXPECT_FALSE(fs.SelectDrive(4));
  EXPECT_EQ(fs.CurrentDrive(), 2);
  EXPECT_TRUE(fs.SelectDrive(3));
  EXPECT_EQ(fs.CurrentDrive(), 3);
  EXPECT_EQ(fs.CurrentDirectoryName(), "D:\\");
}

TEST_F(FileSystemTest, EachDriveKeepsItsOwnCurrentDirectory) {
  tmp_.Write("a/Data/Sub/x.txt", "x");
  tmp_.Write("a/plain.txt", "p");
  FileSystem fs = MakeFs();
  // The working directory of the process is noted now and compared at the end: current directories
  // have to live inside the FileSystem, since moving the process would affect everything else
  // running in it.
  char before[4096], after[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);

  // A path with a drive letter changes that drive's directory and selects the drive too. The
  // reported name uses the host's spelling, so a:\data\sub comes back as A:\Data\Sub.
  EXPECT_EQ(fs.ChangeDirectory("a:\\data\\sub"), kResultOk);
  EXPECT_EQ(fs.CurrentDrive(), 0);
  EXPECT_EQ(fs.CurrentDirectoryName(), "A:\\Data\\Sub");
  EXPECT_EQ(fs.CurrentHostDirectory(0), tmp_ / "a/Data/Sub");
  EXPECT_EQ(fs.CurrentHostDirectory(2), tmp_ / "c");
  EXPECT_EQ(fs.HostPath("X.TXT"), tmp_ / "a/Data/Sub/x.txt");
  // Two steps up from a/Data/Sub reach folder a, and plain.txt is looked up there.
  EXPECT_EQ(fs.HostPath("A:..\\..\\PLAIN.TXT"), tmp_ / "a/plain.txt");

  EXPECT_EQ(fs.ChangeDirectory(".."), kResultOk);
  EXPECT_EQ(fs.CurrentDirectoryName(), "A:\\Data");

  // Failures change nothing.
  EXPECT_EQ(fs.ChangeDirectory("B:\\"), kResultInvalidDrive);
  // D: exists but the folder does not, so this would leave D: selected if the drive were switched
  // before the path was checked.
  EXPECT_EQ(fs.ChangeDirectory("D:\\NOWHERE"), kResultPathNotFound);
  EXPECT_EQ(fs.ChangeDirectory("A:\\PLAIN.TXT"), kResultPathNotFound);
  // An empty path counts as success and moves nothing.
  EXPECT_EQ(fs.ChangeDirectory(""), kResultOk);
  EXPECT_EQ(fs.CurrentDirectoryName(), "A:\\Data");

  // A bare drive letter selects the drive and keeps the directory it already had, rather than
  // going to its root.
  EXPECT_EQ(fs.ChangeDirectory("C:"), kResultOk);
  EXPECT_EQ(fs.CurrentDrive(), 2);
  EXPECT_EQ(fs.CurrentHostDirectory(2), tmp_ / "c");
  // A: still remembers where it was.
  EXPECT_EQ(fs.HostPath("A:SUB"), tmp_ / "a/Data/Sub");
  // Without a drive letter the backslash means the root of the current drive, which is C: by now;
  // A: keeps its own directory.
  EXPECT_EQ(fs.ChangeDirectory("\\"), kResultOk);
  EXPECT_EQ(fs.CurrentDirectoryName(), "C:\\");
  // The process itself never moved.
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before);
}

TEST_F(FileSystemTest, SearchMatchesWildCardsIgnoringCase) {
  tmp_.Write("a/w/README", "");
  tmp_.Write("a/w/a.txt", "hello");
  tmp_.Write("a/w/B.TXT", "");
  tmp_.Write("a/w/ab.txt", "");
  tmp_.Write("a/w/abc.doc", "");
  tmp_.Write("a/w/.hidden", "");
  tmp_.MakeDir("a/w/sub");
  FileSystem fs = MakeFs();

  using V = std::vector<std::string>;
  // Names come in byte order: the dot sorts before capitals and capitals before small letters, so
  // README stands ahead of a.txt. The entries "." and ".." are part of the result.
  const V all = {".", "..", ".hidden", "B.TXT", "README", "a.txt", "ab.txt", "abc.doc", "sub"};
  struct Case {
    const char* pattern;
    V names;
  };
  const Case cases[] = {
      {"A:\\W\\*.*", all},
      {"A:\\w\\*", all},
      {"a:/w/?.TXT", {"B.TXT", "a.txt"}},
      {"A:\\W\\A*.TXT", {"a.txt", "ab.txt"}},
      {"A:\\W\\*B*", {"B.TXT", "ab.txt", "abc.doc", "sub"}},
      {"A:\\W\\README.*", {"README"}},
      {"A:\\W\\readme", {"README"}},
      {"A:\\W\\*.DOC", {"abc.doc"}},
      {"A:\\W\\S*", {"sub"}},
      {"A:\\W\\.*", {".", "..", ".hidden"}},
      {"A:\\W\\?", {"."}},
      {"A:\\W\\??", {".."}},
      {"A:\\W\\NOMATCH*", {}},
      {"A:\\W\\", {}},
      {"A:\\NOWHERE\\*.*", {}},
      {"B:\\*.*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Names(fs.Search(c.pattern)), c.names);
  }

  // A pattern relative to the drive's current directory, after "A:".
  ASSERT_EQ(fs.ChangeDirectory("A:\\W"), kResultOk);
  // The drive prefix has to be split off before matching, since "A:" is no part of any name in the
  // folder.
  EXPECT_EQ(Names(fs.Search("A:?.txt")), (V{"B.TXT", "a.txt"}));
  EXPECT_EQ(Names(fs.Search("*.doc")), (V{"abc.doc"}));
}

TEST_F(FileSystemTest, SearchEntriesCarrySizeDateKindAndHiddenFlag) {
  tmp_.Write("a/file.txt", "hello");
  tmp_.Write("a/.dot", "");
  tmp_.MakeDir("a/dir");
  std::tm when{};
  // The tm structure counts years from 1900 and months from 0, so 121 and 2 mean March 2021, while
  // the entry is expected to hold 2021 and 3.
  when.tm_year = 2021 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 4;
  when.tm_hour = 5;
  when.tm_min = 6;
  when.tm_sec = 8;
  // A negative value lets mktime work out whether daylight saving applies, so the local hour of 5
  // survives the round trip in any time zone setting.
  when.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
  // The first time is that of last access and the second that of last change; both are set alike,
  // so the expected date holds for either.
  ASSERT_EQ(::utimensat(AT_FDCWD, (tmp_ / "a/file.txt").c_str(), times, 0), 0);
  FileSystem fs = MakeFs();

  const auto entries = fs.Search("A:\\*.*");
  ASSERT_EQ(Names(entries), (std::vector<std::string>{".", "..", ".dot", "dir", "file.txt"}));
  // The indexes below rely on the sorted order just asserted: 2 is .dot, 3 is dir and 4 is
  // file.txt.
  const DirEntry& file = entries[4];
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.kind, EntryKind::File);
  EXPECT_FALSE(file.hidden);
  EXPECT_EQ(std::vector<int>({file.year, file.month, file.day, file.hour, file.minute, file.second}),
            std::vector<int>({2021, 3, 4, 5, 6, 8}));
  EXPECT_EQ(entries[3].kind, EntryKind::Directory);
  EXPECT_TRUE(entries[2].hidden);
  // A leading dot marks a name as hidden, but "." and ".." are exceptions.
  EXPECT_FALSE(entries[0].hidden);
  EXPECT_FALSE(entries[1].hidden);
  EXPECT_EQ(entries[0].kind, EntryKind::Directory);
}

TEST_F(FileSystemTest, SearchClampsSizeOfHugeFile) {
  const std::string big = tmp_ / "a/big.bin";
  tmp_.Write("a/big.bin", "");
  // 5 << 30 is 5368709120, above the 32-bit limit of 4294967295. Plain truncation to 32 bits would
  // give 1073741824, a believable but wrong size; the entry must hold the limit instead.
  ASSERT_EQ(::truncate(big.c_str(), 5LL << 30), 0);  // sparse, takes no room
  FileSystem fs = MakeFs();
  const auto entries = fs.Search("A:\\BIG.BIN");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size, 0xFFFFFFFFu);
}

TEST_F(FileSystemTest, ExistsAndIsDirectory) {
  tmp_.Write("a/f.txt", "");
  tmp_.MakeDir("a/sub");
  FileSystem fs = MakeFs();
  EXPECT_TRUE(fs.Exists("A:\\F.TXT"));
  EXPECT_FALSE(fs.IsDirectory("A:\\F.TXT"));
  EXPECT_TRUE(fs.Exists("A:\\SUB"));
  EXPECT_TRUE(fs.IsDirectory("A:\\SUB"));
  EXPECT_FALSE(fs.Exists("A:\\NONE"));
  // A drive that does not exist answers false to both questions, just as a missing name does.
  EXPECT_FALSE(fs.Exists("B:\\F.TXT"));
  EXPECT_FALSE(fs.IsDirectory("B:\\"));
}

TEST_F(FileSystemTest, SpecialFilesAreNeitherFilesNorFolders) {
  tmp_.Write("a/f.txt", "");
  tmp_.MakeDir("a/sub");
  ASSERT_EQ(::mkfifo((tmp_ / "a/pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (tmp_ / "a/zero").c_str()), 0);
  FileSystem fs = MakeFs();
  // C: is the host's root, so this reaches /dev/zero, with both components matched regardless of
  // case.
  EXPECT_TRUE(fs.IsSpecialFile("C:\\DEV\\ZERO"));
  EXPECT_TRUE(fs.IsSpecialFile("A:\\PIPE"));
  EXPECT_TRUE(fs.IsSpecialFile("A:\\ZERO"));  // through the link
  EXPECT_FALSE(fs.IsSpecialFile("A:\\F.TXT"));
  EXPECT_FALSE(fs.IsSpecialFile("A:\\SUB"));
  EXPECT_FALSE(fs.IsSpecialFile("A:\\NONE"));
}

TEST_F(FileSystemTest, SymbolicLinksAreToldWhereverTheyPoint) {
  tmp_.Write("a/f.txt", "");
  tmp_.MakeDir("a/sub");
  ASSERT_EQ(::symlink("f.txt", (tmp_ / "a/in.txt").c_str()), 0);
  // The target is relative to folder a and is not created, so this link dangles. A test that
  // followed links would find nothing there, hence the link itself has to be examined.
  ASSERT_EQ(::symlink("../outside.txt", (tmp_ / "a/out.txt").c_str()), 0);
  ASSERT_EQ(::symlink("sub", (tmp_ / "a/folder").c_str()), 0);
  FileSystem fs = MakeFs();
  EXPECT_TRUE(fs.IsSymbolicLink("A:\\IN.TXT"));
  EXPECT_TRUE(fs.IsSymbolicLink("A:\\OUT.TXT"));  // dangling
  EXPECT_TRUE(fs.IsSymbolicLink("A:\\FOLDER"));
  EXPECT_FALSE(fs.IsSymbolicLink("A:\\F.TXT"));
  EXPECT_FALSE(fs.IsSymbolicLink("A:\\SUB"));
  EXPECT_FALSE(fs.IsSymbolicLink("A:\\NONE"));
}

TEST_F(FileSystemTest, OperationsReportResultCodes) {
  tmp_.Write("a/f.txt", "f");
  tmp_.Write("a/g.txt", "g");
  tmp_.Write("a/full/x", "x");
  tmp_.MakeDir("a/empty");
  tmp_.MakeDir("a/cur");
  FileSystem fs = MakeFs();
  // Makes a/cur the current directory of A:, which sets up the refusals to remove it further down.
  ASSERT_EQ(fs.ChangeDirectory("A:\\CUR"), kResultOk);

  // The code depends on which part is missing: the last name gives file not found, a folder on the
  // way gives path not found. A plain file used as a folder, as in A:\F.TXT\X, counts as a missing
  // path too.
  EXPECT_EQ(fs.Erase("A:\\MISSING.TXT"), kResultFileNotFound);
  EXPECT_EQ(fs.Erase("A:\\NODIR\\F.TXT"), kResultPathNotFound);
  EXPECT_EQ(fs.Erase("A:\\F.TXT\\X"), kResultPathNotFound);
  EXPECT_EQ(fs.Erase("A:\\EMPTY"), kResultAccessDenied);
  EXPECT_EQ(fs.Erase("B:\\F.TXT"), kResultInvalidDrive);
  EXPECT_EQ(fs.Erase("A:\\G.TXT"), kResultOk);
  EXPECT_FALSE(fs.Exists("A:\\g.txt"));

  EXPECT_EQ(fs.MakeDirectory("A:\\NEW"), kResultOk);
  EXPECT_TRUE(fs.IsDirectory("A:\\NEW"));
  EXPECT_TRUE(::access((tmp_ / "a/NEW").c_str(), F_OK) == 0);
  // The host could hold both NEW and new, but names differing in case alone are one name here, so
  // the second request is refused.
  EXPECT_EQ(fs.MakeDirectory("A:\\new"), kResultAccessDenied);
  EXPECT_EQ(fs.MakeDirectory("A:\\F.TXT"), kResultAccessDenied);
  EXPECT_EQ(fs.MakeDirectory("A:\\NODIR\\SUB"), kResultPathNotFound);
  EXPECT_EQ(fs.MakeDirectory("B:\\NEW"), kResultInvalidDrive);

  EXPECT_EQ(fs.RemoveDirectory("A:\\FULL"), kResultAccessDenied);
  // For folders a missing last name is path not found, unlike Erase, and so is a name that belongs
  // to a file.
  EXPECT_EQ(fs.RemoveDirectory("A:\\NODIR"), kResultPathNotFound);
  EXPECT_EQ(fs.RemoveDirectory("A:\\F.TXT"), kResultPathNotFound);
  EXPECT_EQ(fs.RemoveDirectory("A:\\CUR"), kResultCurrentDirectory);
  // The same folder reached by way of C:, whose own current directory is elsewhere. The refusal
  // therefore has to compare host folders; comparing drive letters and program paths would let
  // A:'s current directory be removed.
  EXPECT_EQ(fs.RemoveDirectory("C:" + tmp_.path() + "/a/cur"), kResultCurrentDirectory);
  EXPECT_EQ(fs.RemoveDirectory("B:\\X"), kResultInvalidDrive);
  EXPECT_EQ(fs.RemoveDirectory("A:\\EMPTY"), kResultOk);
  EXPECT_FALSE(fs.Exists("A:\\EMPTY"));

  // Here drives count from 1 and 0 means the current one, so 2 is B: and 5 is E:. Failure is -1,
  // which keeps it distinct from a full drive's 0.
  EXPECT_EQ(fs.FreeBytes(2), -1);  // B:
  EXPECT_EQ(fs.FreeBytes(5), -1);  // E:
  EXPECT_EQ(fs.FreeBytes(-1), -1);
  EXPECT_GT(fs.FreeBytes(1), 0);
  EXPECT_GT(fs.FreeBytes(0), 0);
  EXPECT_GT(fs.FreeBytes(3), 0);
}

// A fault keeps the host's words beside the code: what a caller can show.
TEST_F(FileSystemTest, FaultsCarryTheHostsWordsBesideTheCode) {
  tmp_.MakeDir("a/empty");
  FileSystem fs = MakeFs();
  const Fault missing = fs.Erase("A:\\MISSING.TXT");
  EXPECT_EQ(missing.code, kResultFileNotFound);
  // The text is the host's own message for the error, so it is compared with strerror and not with
  // fixed words.
  EXPECT_EQ(missing.text, std::strerror(ENOENT));
  const Fault folder = fs.Erase("A:\\EMPTY");
  EXPECT_EQ(folder.code, kResultAccessDenied);
  // Hosts differ in the error they give for unlinking a folder, so the exact words are left open.
  EXPECT_FALSE(folder.text.empty());
  const Fault drive = fs.MakeDirectory("B:\\NEW");
  EXPECT_EQ(drive.code, kResultInvalidDrive);
  // No host call stands behind this failure, so there is no errno to translate and the text is a
  // fixed one.
  EXPECT_EQ(drive.text, "Invalid drive");
  const Fault fine = fs.MakeDirectory("A:\\NEW");
  // A fault converts to true when something went wrong; success is false and has empty text.
  EXPECT_FALSE(fine);
  EXPECT_EQ(fine.text, "");
  if (::access("/dev/full", W_OK) == 0) {
    TextFileWriter writer;
    ASSERT_FALSE(writer.Create(fs, "C:\\dev\\full"));
    // The line fits in the writer's buffer, so no error shows yet. Writing to /dev/full fails with
    // ENOSPC once the buffer is flushed, which Close does and reports.
    EXPECT_FALSE(writer.WriteLine("lost"));
    const Fault full = writer.Close();
    EXPECT_EQ(full.code, kResultWriteError);
    EXPECT_EQ(full.text, std::strerror(ENOSPC));
  }
}

TEST_F(FileSystemTest, RenameMovesWithinTheDrivesAndRefusesToOverwrite) {
  tmp_.Write("a/f.txt", "f");
  tmp_.Write("a/other.txt", "o");
  tmp_.MakeDir("d/In");
  FileSystem fs = MakeFs();

  EXPECT_EQ(fs.Rename("A:\\MISSING", "A:\\X"), kResultFileNotFound);
  EXPECT_EQ(fs.Rename("A:\\NODIR\\F", "A:\\X"), kResultPathNotFound);
  EXPECT_EQ(fs.Rename("A:\\F.TXT", "A:\\NODIR\\X"), kResultPathNotFound);
  // The host's rename would silently replace the target, so the existing name must be detected
  // beforehand. The read below confirms that other.txt kept its content.
  EXPECT_EQ(fs.Rename("A:\\F.TXT", "A:\\OTHER.TXT"), kResultAccessDenied);
  EXPECT_EQ(fs.Rename("A:\\F.TXT", "B:\\X"), kResultInvalidDrive);
  EXPECT_EQ(fs.Rename("B:\\F.TXT", "A:\\X"), kResultInvalidDrive);
  EXPECT_EQ(tmp_.Read("a/other.txt"), "o");

  EXPECT_EQ(fs.Rename("A:\\F.TXT", "A:\\G.Txt"), kResultOk);
  EXPECT_EQ(tmp_.Read("a/G.Txt"), "f");
  // A change of case only.
  EXPECT_EQ(fs.Rename("A:\\G.TXT", "A:\\g.txt"), kResultOk);
  EXPECT_EQ(tmp_.Read("a/g.txt"), "f");
  EXPECT_EQ(Names(fs.Search("A:\\G*")), (std::vector<std::string>{"g.txt"}));
  // Into another drive's folder on the same device.
  EXPECT_EQ(fs.Rename("A:\\G.TXT", "D:\\IN\\moved.txt"), kResultOk);
  EXPECT_EQ(tmp_.Read("d/In/moved.txt"), "f");
}

TEST(FileSystemDevices, RenameAcrossDevicesGives17) {
  TempDir here;
  // mkdtemp overwrites the six X characters in place, which is why the string is not const and its
  // data is passed directly.
  std::string shm = "/dev/shm/zvk-XXXXXX";
  if (::mkdtemp(shm.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
  struct stat a{}, b{};
  // Different device numbers mean different file systems, the condition under which the host's
  // rename fails with EXDEV.
  const bool apart = ::stat(here.path().c_str(), &a) == 0 && ::stat(shm.c_str(), &b) == 0 &&
                     a.st_dev != b.st_dev;
  here.Write("f.txt", "f");
  FileSystem fs(DriveMap{{here.path(), "", "", shm}}, "/");
  // The code is stored first so that the folder can be removed before the skip or the assertion,
  // since both may end the test. The error_code overload keeps a failed removal from throwing.
  const int result = fs.Rename("A:\\F.TXT", "D:\\F.TXT").code;
  std::error_code ec;
  std::filesystem::remove_all(shm, ec);
  if (!apart) GTEST_SKIP() << "the temporary folders share one device";
  EXPECT_EQ(result, kResultNotSameDevice);
}

// Free space is that of the file system a folder lies on, which need not be
// the one its drive's root lies on.
TEST(FileSystemFreeSpace, IsThatOfTheFileSystemHoldingTheFolder) {
  FoldersApart apart;
  if (const std::string why = apart.WhyNot(); !why.empty()) GTEST_SKIP() << why;
  std::filesystem::create_directories(apart.shm() + "/sub");
  // C: is the root with its current directory in /dev/shm; A: is a folder
  // of the temporary directory.
  FileSystem fs(DriveMap{{apart.here(), "", "", ""}}, apart.shm());
  EXPECT_TRUE(apart.MeasuredOn(fs.FreeBytes(0), apart.shm()));  // the current drive, C:
  EXPECT_TRUE(apart.MeasuredOn(fs.FreeBytes(3), apart.shm()));
  EXPECT_TRUE(apart.MeasuredOn(fs.FreeBytes(1), apart.here()));

  struct Case {
    // A reference and not a copy: the string it names has to outlive the table.
    std::string folder;
    const std::string& on;
  };
  // Relative folders start from C:'s current directory in /dev/shm. For sub/not/there/ the nearest
  // folder that exists, sub, is measured. The entry that names the temporary folder through C:
  // shows that the folder decides and not the drive letter.
  const Case cases[] = {
      {"", apart.shm()},
      {"SUB\\", apart.shm()},
      {"sub/not/there/", apart.shm()},  // where it would be made
      {"C:" + apart.here() + "/", apart.here()},
      {"C:\\DEV\\SHM\\", apart.shm()},
      {"A:", apart.here()},
      {"a:\\", apart.here()},
      {"A:\\NOT\\THERE\\", apart.here()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_TRUE(apart.MeasuredOn(fs.FreeBytesAt(c.folder), c.on)) << fs.FreeBytesAt(c.folder);
  }
  EXPECT_EQ(fs.FreeBytesAt("B:"), -1);
  EXPECT_EQ(fs.FreeBytesAt("B:\\X\\"), -1);
  // A digit is no drive letter, so the answer is the same -1 as for an absent drive.
  EXPECT_EQ(fs.FreeBytesAt("1:"), -1);

  // A drive whose folder is gone is measured nowhere above it.
  FileSystem gone(DriveMap{{apart.here() + "/gone", "", "", ""}}, "/");
  // The climb to an existing parent must stop at the drive's root. One step further would reach
  // the temporary folder, which exists, and give a plausible figure for a drive that is not there.
  EXPECT_EQ(gone.FreeBytes(1), -1);
  EXPECT_EQ(gone.FreeBytesAt("A:\\X\\"), -1);
}

// ---- text files ----

TEST_F(FileSystemTest, TextReaderSplitsLinesAndStopsAtCtrlZ) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t capacity;
    std::vector<std::string> lines;
  };
  // A carriage return is dropped just before a line feed and kept elsewhere. Ctrl-Z ends the text
  // even inside a line: "tw" is still delivered, while the rest of that line and "three" are not.
  // An overlong line is cut and its remainder skipped: with capacity 3, "abcdef" gives "abc" and
  // the next line is "xy", not "def". Capacity 0 still yields one empty string per line.
  const Case cases[] = {
      {"lf", "one\ntwo\n", 255, {"one", "two"}},
      {"crlf", "one\r\ntwo\r\n", 255, {"one", "two"}},
      {"mixed", "one\r\ntwo\nthree\r\n", 255, {"one", "two", "three"}},
      {"last line without end", "one\r\ntwo", 255, {"one", "two"}},
      {"empty lines", "\n\r\n\n", 255, {"", "", ""}},
      {"lone cr stays", "a\rb\n", 255, {"a\rb"}},
      {"ctrl-z ends text", std::string("one\ntw\x1Ao\nthree\n"), 255, {"one", "tw"}},
      {"ctrl-z first", std::string("\x1A\n"), 255, {}},
      {"empty file", "", 255, {}},
      {"cut to capacity", "abcdef\nxy\r\nlonger\r\n", 3, {"abc", "xy", "lon"}},
      {"capacity zero", "abc\nd\n", 0, {"", ""}},
  };
  FileSystem fs = MakeFs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp_.Write("a/t.txt", c.content);
    TextFileReader reader;
    ASSERT_EQ(reader.Open(fs, "A:\\T.TXT"), kResultOk);
    // AtEnd has to look ahead before anything is read: it must be true at once for an empty file
    // and for one that begins with Ctrl-Z.
    EXPECT_EQ(reader.AtEnd(), c.lines.empty());
    std::vector<std::string> lines;
    // Starts with leftover text to show that ReadLine replaces the string instead of appending to
    // it.
    std::string line = "junk";
    while (reader.ReadLine(line, c.capacity)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_TRUE(reader.AtEnd());
    // Reading past the end is harmless and repeatable: the answers stay false and -1.
    EXPECT_FALSE(reader.ReadLine(line, c.capacity));
    EXPECT_EQ(reader.ReadChar(), -1);
    EXPECT_EQ(reader.Close(), kResultOk);
  }
}

TEST_F(FileSystemTest, TextReaderGivesEveryCharacterUntilCtrlZ) {
  // The literal is split because c is a hexadecimal digit and would otherwise be read as part of
  // the \x1A escape.
  tmp_.Write("a/t.txt", std::string("a\r\nb\x1A" "c"));
  FileSystem fs = MakeFs();
  TextFileReader reader;
  ASSERT_EQ(reader.Open(fs, "A:\\t.txt"), kResultOk);
  std::vector<int> got;
  // The result must be kept in an int so that -1 stays apart from every character value. Unlike
  // ReadLine, ReadChar passes carriage returns and line feeds through.
  for (int c; (c = reader.ReadChar()) >= 0;) got.push_back(c);
  EXPECT_EQ(got, (std::vector<int>{'a', '\r', '\n', 'b'}));
  EXPECT_EQ(reader.ReadChar(), -1);
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(FileSystemTest, TextReaderAtEndAfterLastLine) {
  tmp_.Write("a/t.txt", "only\n");
  FileSystem fs = MakeFs();
  TextFileReader reader;
  ASSERT_EQ(reader.Open(fs, "A:\\T.TXT"), kResultOk);
  std::string line;
  EXPECT_FALSE(reader.AtEnd());
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "only");
  // True as soon as the last line feed is consumed, without a failed read first, so a loop testing
  // AtEnd does not see an extra empty line.
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(FileSystemTest, TextFilesReportOpenAndCloseFailures) {
  tmp_.MakeDir("a/dir");
  FileSystem fs = MakeFs();
  TextFileReader reader;
  EXPECT_EQ(reader.Close(), kResultFileNotOpen);
  EXPECT_EQ(reader.Open(fs, "A:\\MISSING.TXT"), kResultFileNotFound);
  EXPECT_EQ(reader.Open(fs, "A:\\NODIR\\X.TXT"), kResultPathNotFound);
  EXPECT_EQ(reader.Open(fs, "A:\\DIR"), kResultAccessDenied);
  EXPECT_EQ(reader.Open(fs, "B:\\X.TXT"), kResultInvalidDrive);
  // A failed Open leaves the reader closed, and reading from it then looks like the end of a file.
  EXPECT_FALSE(reader.IsOpen());
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(reader.ReadChar(), -1);

  TextFileWriter writer;
  EXPECT_EQ(writer.Close(), kResultFileNotOpen);
  EXPECT_EQ(writer.WriteLine("x"), kResultFileNotOpen);
  EXPECT_EQ(writer.WriteChar('x'), kResultFileNotOpen);
  EXPECT_EQ(writer.Create(fs, "A:\\NODIR\\X.TXT"), kResultPathNotFound);
  EXPECT_EQ(writer.Create(fs, "A:\\DIR"), kResultAccessDenied);
  EXPECT_EQ(writer.Create(fs, "B:\\X.TXT"), kResultInvalidDrive);
  EXPECT_FALSE(writer.IsOpen());
}

TEST_F(FileSystemTest, TextWriterEmptiesFileAndEndsLinesWithLf) {
  tmp_.Write("a/out.txt", "old content that is longer");
  FileSystem fs = MakeFs();
  TextFileWriter writer;
  // OUT.TXT finds the existing out.txt, so that file is emptied and no second one appears beside
  // it.
  ASSERT_EQ(writer.Create(fs, "A:\\OUT.TXT"), kResultOk);
  EXPECT_TRUE(writer.IsOpen());
  EXPECT_EQ(writer.WriteLine("first"), kResultOk);
  EXPECT_EQ(writer.WriteLine(""), kResultOk);
  EXPECT_EQ(writer.WriteChar('z'), kResultOk);
  EXPECT_EQ(writer.Close(), kResultOk);
  // WriteLine adds a single line feed with no carriage return, and WriteChar adds nothing, which
  // gives "first\n", "\n" and "z".
  EXPECT_EQ(tmp_.Read("a/out.txt"), "first\n\nz");
  EXPECT_EQ(writer.Close(), kResultFileNotOpen);

  // A new name is created as given.
  ASSERT_EQ(writer.Create(fs, "A:\\New.Txt"), kResultOk);
  EXPECT_EQ(writer.Close(), kResultOk);
  EXPECT_EQ(::access((tmp_ / "a/New.Txt").c_str(), F_OK), 0);
}

TEST_F(FileSystemTest, TextWriterReportsFailedFlush) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  FileSystem fs = MakeFs();
  TextFileWriter writer;
  ASSERT_EQ(writer.Create(fs, "C:\\dev\\full"), kResultOk);
  EXPECT_EQ(writer.WriteLine("lost"), kResultOk);  // still in the buffer
  EXPECT_EQ(writer.Close(), kResultWriteError);
  // Close ends in the closed state even when its flush failed.
  EXPECT_FALSE(writer.IsOpen());
}

// ---- byte files ----

class ByteFileRoundTrip : public FileSystemTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ByteFileRoundTrip, WritesAndReadsBackAcrossBufferBoundaries) {
  // The test sizes sit on and around these two buffer sizes, where an off-by-one in flushing or
  // refilling would show.
  constexpr std::size_t kWriteBuffer = 1280, kReadBuffer = 10240;
  const std::size_t size = GetParam();
  std::vector<std::uint8_t> data(size);
  // i * 7 alone repeats every 256 bytes, and 1280 is a multiple of 256, so swapped buffers would
  // look alike. Adding i / 251 tells them apart: byte 0 is 0, while byte 1280 is 8960 + 5, which
  // is 5 after the cast.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  FileSystem fs = MakeFs();

  ByteFile out;
  ASSERT_EQ(out.Create(fs, "A:\\DATA.BIN", kWriteBuffer), kResultOk);
  // Odd chunks so that writes straddle the buffer's end.
  for (std::size_t at = 0; at < size; at += 999) {
    // The second chunk covers bytes 999 to 1997 and so crosses the buffer's end at 1280. For size
    // 0 the loop does not run, and Create with Close must still leave an empty file.
    ASSERT_EQ(out.Write(data.data() + at, std::min<std::size_t>(999, size - at)), kResultOk);
  }
  ASSERT_EQ(out.Close(), kResultOk);
  const std::string on_disk = tmp_.Read("a/DATA.BIN");
  ASSERT_EQ(on_disk.size(), size);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), on_disk.begin(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));

  ByteFile in;
  ASSERT_EQ(in.OpenRead(fs, "a:\\data.bin", kReadBuffer), kResultOk);
  EXPECT_EQ(in.Size(), static_cast<std::int64_t>(size));
  std::vector<std::uint8_t> back;
  // 777 does not divide 10240: thirteen reads take 10101 bytes, so the fourteenth spans a refill.
  std::uint8_t chunk[777];
  for (;;) {
    const long n = in.Read(chunk, sizeof chunk);
    // A negative count means an error and must stop the test before it is used as a length in the
    // insert below.
    ASSERT_GE(n, 0);
    if (n == 0) break;
    back.insert(back.end(), chunk, chunk + n);
  }
  EXPECT_EQ(back, data);
  EXPECT_EQ(in.Read(chunk, sizeof chunk), 0);
  EXPECT_EQ(in.Close(), kResultOk);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ByteFileRoundTrip,
                         ::testing::Values(0, 1, 1279, 1280, 1281, 10240, 10241, 3 * 10240 + 5));

TEST_F(FileSystemTest, ByteFileReadTakesWholeRequestAcrossRefills) {
  tmp_.Write("a/f.bin", "0123456789abcdefghij");
  FileSystem fs = MakeFs();
  ByteFile in;
  ASSERT_EQ(in.OpenRead(fs, "A:\\F.BIN", 4), kResultOk);
  std::uint8_t buf[32] = {};
  // Seven bytes need two fills of the 4-byte buffer, yet arrive in one call. The next call asks
  // for 32 and gets the 13 that remain, so a short count signals the end of the file and not of
  // the buffer.
  EXPECT_EQ(in.Read(buf, 7), 7);
  EXPECT_EQ(std::string(buf, buf + 7), "0123456");
  EXPECT_EQ(in.Read(buf, sizeof buf), 13);
  EXPECT_EQ(std::string(buf, buf + 13), "789abcdefghij");
  EXPECT_EQ(in.Read(buf, sizeof buf), 0);
}

TEST_F(FileSystemTest, ByteFileReportsResultCodes) {
  tmp_.MakeDir("a/dir");
  tmp_.Write("a/f.bin", "abc");
  FileSystem fs = MakeFs();
  ByteFile file;
  std::uint8_t buf[4] = {1, 2, 3, 4};

  EXPECT_EQ(file.Close(), kResultFileNotOpen);
  // Read returns a count, so -1 can only say that it failed; the reason is fetched with result().
  // Write returns its code directly.
  EXPECT_EQ(file.Read(buf, 1), -1);
  EXPECT_EQ(file.result(), kResultFileNotOpen);
  EXPECT_EQ(file.Write(buf, 1), kResultFileNotOpen);
  EXPECT_EQ(file.Size(), -1);

  EXPECT_EQ(file.OpenRead(fs, "A:\\MISSING", 10240), kResultFileNotFound);
  EXPECT_EQ(file.OpenRead(fs, "A:\\NODIR\\F", 10240), kResultPathNotFound);
  EXPECT_EQ(file.OpenRead(fs, "A:\\DIR", 10240), kResultAccessDenied);
  EXPECT_EQ(file.OpenRead(fs, "B:\\F", 10240), kResultInvalidDrive);
  EXPECT_EQ(file.Create(fs, "A:\\DIR", 1280), kResultAccessDenied);
  EXPECT_EQ(file.Create(fs, "A:\\NODIR\\F", 1280), kResultPathNotFound);
  EXPECT_FALSE(file.IsOpen());

  // Writing a file opened for reading and the other way round.
  ASSERT_EQ(file.OpenRead(fs, "A:\\F.BIN", 10240), kResultOk);
  // The wrong direction is refused without spoiling the file object: Close still succeeds and the
  // object can be opened again.
  EXPECT_EQ(file.Write(buf, 1), kResultAccessDenied);
  EXPECT_EQ(file.Close(), kResultOk);
  ASSERT_EQ(file.Create(fs, "A:\\F.BIN", 1280), kResultOk);
  EXPECT_EQ(file.Read(buf, 1), -1);
  EXPECT_EQ(file.result(), kResultAccessDenied);
  EXPECT_EQ(file.Close(), kResultOk);
  EXPECT_EQ(tmp_.Read("a/f.bin"), "");  // Create empties it
}

// What stands at the output path before Create is called.
enum class Before { Nothing, File, Link, DanglingLink, Fifo };

struct CreateCase {
  const char* what;
  Before before;
  CreateMode mode;
  bool created;
};

TEST_F(FileSystemTest, ByteFileCreateNeverWritesThroughALink) {
  // Replace puts a regular file where a link stood and leaves the link's target alone; New refuses
  // whatever already has the name, a dangling link included. An ordinary open for writing waits on
  // a FIFO until a reader comes, so that case must fail instead of hanging.
  const CreateCase cases[] = {
      {"replace, nothing there", Before::Nothing, CreateMode::Replace, true},
      {"replace a file", Before::File, CreateMode::Replace, true},
      {"replace a link", Before::Link, CreateMode::Replace, true},
      {"replace a dangling link", Before::DanglingLink, CreateMode::Replace, true},
      {"replace a FIFO nobody reads", Before::Fifo, CreateMode::Replace, false},
      {"new, nothing there", Before::Nothing, CreateMode::New, true},
      {"new over a file", Before::File, CreateMode::New, false},
      {"new over a link", Before::Link, CreateMode::New, false},
      {"new over a dangling link", Before::DanglingLink, CreateMode::New, false},
  };
  int n = 0;
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = "a/" + std::to_string(n++);
    tmp_.MakeDir(folder);
    // The target's path is set in all cases, but the file is made just for Link; with DanglingLink
    // the name stays free, so a write through the link would create it.
    const std::string out = tmp_ / (folder + "/out.bin"), target = tmp_ / (folder + "/target.bin");
    if (c.before == Before::File) tmp_.Write(folder + "/out.bin", "old");
    if (c.before == Before::Link) tmp_.Write(folder + "/target.bin", "old");
    if (c.before == Before::Link || c.before == Before::DanglingLink) {
      ASSERT_EQ(::symlink(target.c_str(), out.c_str()), 0);
    }
    if (c.before == Before::Fifo) {
      ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    }
    FileSystem fs = MakeFs();
    ByteFile file;
    // n was already advanced when the folder was named, so n - 1 is this case's folder: the first
    // case uses a/0 and A:\0\out.bin.
    const int result = file.Create(fs, "A:\\" + std::to_string(n - 1) + "\\out.bin", 1280, c.mode).code;
    EXPECT_EQ(result == kResultOk, c.created) << result;
    if (result == kResultOk) {
      const std::uint8_t data[] = {'n', 'e', 'w'};
      ASSERT_EQ(file.Write(data, sizeof data), kResultOk);
      ASSERT_EQ(file.Close(), kResultOk);
      struct stat st{};
      // lstat does not follow links, so a regular file here proves that the link itself was
      // replaced; stat would also accept a link to a regular file.
      ASSERT_EQ(::lstat(out.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(tmp_.Read(folder + "/out.bin"), "new");
    } else if (c.before == Before::File) {
      EXPECT_EQ(tmp_.Read(folder + "/out.bin"), "old");
    }
    // What a link pointed at is never touched, nor created.
    EXPECT_EQ(::access(target.c_str(), F_OK) == 0, c.before == Before::Link);
    if (c.before == Before::Link) {
      EXPECT_EQ(tmp_.Read(folder + "/target.bin"), "old");
    }
  }
}

TEST_F(FileSystemTest, ByteFileReportsWriteErrorOnFullDevice) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  FileSystem fs = MakeFs();
  std::vector<std::uint8_t> data(100, 'x');
  {
    ByteFile file;
    ASSERT_EQ(file.Create(fs, "C:\\DEV\\FULL", 64), kResultOk);
    // 100 bytes overflow the 64-byte buffer, so the device is written to, and fails, during this
    // call.
    EXPECT_EQ(file.Write(data.data(), data.size()), kResultWriteError);
    EXPECT_EQ(file.Close(), kResultOk);  // the failure was reported already
  }
  {
    ByteFile file;
    ASSERT_EQ(file.Create(fs, "C:\\DEV\\FULL", 1280), kResultOk);
    // Now all 100 bytes fit in the buffer, so Write succeeds and the error first appears when
    // Close flushes. Callers must check both results to know that data reached the file.
    EXPECT_EQ(file.Write(data.data(), data.size()), kResultOk);
    EXPECT_EQ(file.Close(), kResultWriteError);
  }
}

}  // namespace
