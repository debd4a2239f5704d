// Files, directories and drives as the program sees them: drive letters,
// "\" or "/" separators, wild cards and upper-cased names, mapped onto the
// Linux file system. Drive C: is the root file system; A:, B: and D: are
// folders given at construction (an empty folder means no such drive). Each
// drive keeps its own current directory; the process's own never changes.
//
// Operations report a Fault whose code is the PC's result code: 0 success, 2 file not found, 3 path not
// found, 5 access denied, 15 invalid drive, 16 the current directory, 17 not
// the same device, 100 read error, 101 write error, 103 file not open.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fault.h"

inline constexpr int kResultOk = 0;
inline constexpr int kResultFileNotFound = 2;
inline constexpr int kResultPathNotFound = 3;
inline constexpr int kResultAccessDenied = 5;
inline constexpr int kResultInvalidDrive = 15;
inline constexpr int kResultCurrentDirectory = 16;
inline constexpr int kResultNotSameDevice = 17;
inline constexpr int kResultReadError = 100;
inline constexpr int kResultWriteError = 101;
inline constexpr int kResultFileNotOpen = 103;

enum class EntryKind : std::uint8_t { File, Directory, Other };

struct DirEntry {
  std::string name;    // as stored, not cut to 8.3
  std::uint32_t size;  // bytes, at most 0xFFFFFFFF
  int year, month, day, hour, minute, second;
  EntryKind kind;
  bool hidden;  // a dot file
};

struct DriveMap {
  std::array<std::string, 4> folders;  // A..D; C is "/" unless given
};

class FileSystem {
 public:
  // c_directory is drive C's current directory (the process's at start).
  FileSystem(DriveMap drives, std::string c_directory);

  bool DriveExists(int drive) const;  // 0 = A:
  int CurrentDrive() const;
  bool SelectDrive(int drive);  // false, nothing changed, when it does not exist

  // The host path of a program path: drive, current directory and each
  // component looked up exactly, then ignoring case; a component not found
  // keeps the name as given. nullopt when the drive does not exist.
  std::optional<std::string> HostPath(std::string_view path) const;
  // The current directory of drive (0 = A:) as a host path.
  std::string CurrentHostDirectory(int drive) const;
  // The current directory of the current drive in program form, "C:\DATA".
  std::string CurrentDirectoryName() const;

  // Every entry whose name matches the pattern's last component ("*", "?",
  // ignoring case, "*.*" matches all), in name order, "." and ".." included.
  std::vector<DirEntry> Search(std::string_view pattern) const;
  bool Exists(std::string_view path) const;
  bool IsDirectory(std::string_view path) const;
  // A device, a FIFO or a socket (links followed): no text to read, and a
  // read could block or never end.
  bool IsSpecialFile(std::string_view path) const;
  // The entry itself is a symbolic link, whatever it points at.
  bool IsSymbolicLink(std::string_view path) const;

  Fault Erase(std::string_view path);
  Fault Rename(std::string_view from, std::string_view to);
  Fault MakeDirectory(std::string_view path);
  Fault RemoveDirectory(std::string_view path);
  // A path that begins with a drive letter also selects that drive.
  Fault ChangeDirectory(std::string_view path);
  // The file at path gets exactly contents, or stays as it was: they are
  // written to a new file beside it, made durable and renamed into place. A
  // symbolic link keeps pointing where it did; the file keeps its mode.
  Fault ReplaceFile(std::string_view path, std::string_view contents);
  // Free bytes of the file system that holds the drive's current directory:
  // drive_number 1 = A:, 0 = the current drive; -1 when it does not exist.
  std::int64_t FreeBytes(int drive_number) const;
  // Free bytes of the file system that holds a folder given as a program
  // path ("" the current directory; a folder not there yet counts as the
  // nearest one above it on its drive); -1 when its drive does not exist.
  std::int64_t FreeBytesAt(std::string_view folder) const;

 private:
  struct Parsed;
  std::optional<Parsed> Parse(std::string_view path) const;
  std::string DriveRoot(int drive) const;

  DriveMap drives_;
  std::array<std::string, 4> current_;  // host directory of each drive
  int current_drive_ = 2;
};

// A text file read line by line or character by character. The text ends at
// the physical end or at the first Ctrl-Z; LF and CR LF both end a line.
class TextFileReader {
 public:
  TextFileReader() = default;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  // The open file goes along; the one moved from is closed.
  TextFileReader(TextFileReader&& other) noexcept
      : file_(std::exchange(other.file_, nullptr)), ended_(std::exchange(other.ended_, false)) {}
  TextFileReader& operator=(TextFileReader&& other) noexcept {
    if (this != &other) {
      Close();
      file_ = std::exchange(other.file_, nullptr);
      ended_ = std::exchange(other.ended_, false);
    }
    return *this;
  }
  ~TextFileReader();
  Fault Open(const FileSystem& fs, std::string_view path);
  bool IsOpen() const { return file_ != nullptr; }
  // One line without its end, cut to capacity; false at the end of the text.
  bool ReadLine(std::string& line, std::size_t capacity = 255);
  int ReadChar();  // -1 at the end of the text
  bool AtEnd();
  Fault Close();

 private:
  int Peek();
  std::FILE* file_ = nullptr;
  bool ended_ = false;
};

// A text file written a character or a line at a time (line end LF).
class TextFileWriter {
 public:
  TextFileWriter() = default;
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  ~TextFileWriter();
  // Empties an existing file; a FIFO without a reader fails rather than hangs.
  Fault Create(const FileSystem& fs, std::string_view path);
  bool IsOpen() const { return file_ != nullptr; }
  Fault WriteChar(char c);
  // Hands what is buffered to the file, so a failed write shows now.
  Fault Flush();
  Fault WriteLine(std::string_view line);
  Fault Close();

 private:
  std::FILE* file_ = nullptr;
};

// How ByteFile::Create treats an entry that already has the name. Neither
// ever writes through a symbolic link.
enum class CreateMode : std::uint8_t {
  Replace,  // a file is emptied; a link is removed and a new file takes its place
  New,      // fails when any entry has the name, a dangling link included
};

// A byte file read or written through a buffer of the caller's size.
class ByteFile {
 public:
  ByteFile() = default;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ~ByteFile();
  Fault OpenRead(const FileSystem& fs, std::string_view path, std::size_t buffer_size);
  Fault Create(const FileSystem& fs, std::string_view path, std::size_t buffer_size,
             CreateMode mode = CreateMode::Replace);
  bool IsOpen() const { return fd_ >= 0; }
  // Bytes read into data (0 at the end), or -1 with result set.
  long Read(std::uint8_t* data, std::size_t count);
  Fault Write(const std::uint8_t* data, std::size_t count);
  std::int64_t Size() const;  // of a file open for reading
  Fault Close();
  const Fault& result() const { return result_; }

 private:
  Fault Flush();
  int fd_ = -1;
  bool writing_ = false;
  std::vector<std::uint8_t> buffer_;
  std::size_t fill_ = 0, pos_ = 0;
  Fault result_;
};
