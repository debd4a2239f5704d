// Directory searches, entries and files on top of POSIX calls. Every failure comes
// back as a result code; nothing here throws or ends the program.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/drive_paths.h"
#include "platform/wild_card.h"

using host_path::IsSeparator;
using host_path::Join;
using host_path::kDriveCount;
using host_path::LinkExists;
using host_path::ParentOf;

namespace {

// The text reader takes this byte as the end of the file, so whatever follows it is not read. The
// byte-wise reader further down does not look for it.
constexpr int kCtrlZ = 26;

// Links are followed, so a link to a folder counts as one. A failing stat, for lack of permission
// too, reads as false.
bool DirectoryExists(const std::string& host) {
  struct stat st{};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The PC code for errno; a missing file is "path not found" when the folder
// meant to hold it is missing too.
int CodeOfErrno(int err, const std::string& host) {
  // What is not listed falls to the default: EACCES, and also EEXIST from making a folder that is
  // there already or ENOTEMPTY from removing one with entries in it, come back as access denied.
  switch (err) {
    case 0:
      return kResultOk;
    case ENOENT:
      return DirectoryExists(ParentOf(host)) ? kResultFileNotFound : kResultPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kResultPathNotFound;
    case EXDEV:
      return kResultNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
      return kResultWriteError;
    default:
      return kResultAccessDenied;
  }
}

// The PC's code for errno, in the host's words.
Fault ResultFromErrno(int err, const std::string& host) {
  // Success gets a Fault without words, because strerror(0) would return a text as well.
  if (err == 0) return {};
  return {CodeOfErrno(err, host), std::strerror(err)};
}

// Directory calls on the PC know only "path not found" for a missing name.
Fault DirectoryResultFromErrno(int err, const std::string& host) {
  return err == ENOENT ? Fault{kResultPathNotFound, std::strerror(err)} : ResultFromErrno(err, host);
}

}  // namespace

// An invalid drive, a folder that cannot be opened and a folder without a match all give the same
// empty list, so a caller cannot tell them apart by the result.
std::vector<DirEntry> FileSystem::Search(std::string_view pattern) const {
  std::vector<DirEntry> entries;
  std::string_view dir_part = pattern;
  std::string_view name_part;
  // Split off the last component before lookup so that wild cards stay as typed.
  std::size_t cut = pattern.size();
  while (cut > 0 && !IsSeparator(pattern[cut - 1])) --cut;
  // "C:*.TXT" holds no separator, so the loop ends at 0 and the cut moves behind the colon: the
  // folder part is "C:" and the name part "*.TXT". Without this the drive would be matched as part
  // of the name.
  if (cut == 0 && pattern.size() >= 2 && pattern[1] == ':') cut = 2;
  dir_part = pattern.substr(0, cut);
  name_part = pattern.substr(cut);
  if (name_part.empty()) return entries;

  const auto dir = HostPath(dir_part);
  if (!dir) return entries;
  DIR* d = ::opendir(dir->c_str());
  if (d == nullptr) return entries;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!NameMatches(name_part, name)) continue;
    const std::string host = Join(*dir, name);
    struct stat st{};
    // A link is described by its target. When the target is gone, lstat describes the link itself,
    // which then gets the kind Other. An entry that vanished since readdir fails both calls and is
    // left out.
    if (::stat(host.c_str(), &st) != 0 && ::lstat(host.c_str(), &st) != 0) continue;
    DirEntry entry{};
    entry.name = name;
    // The entry's size has 32 bits: a file of 5 GiB is listed as 4294967295 bytes instead of
    // wrapping round to 1 GiB.
    entry.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu
                                         : static_cast<std::uint32_t>(std::max<off_t>(st.st_size, 0));
    std::tm tm{};
    const std::time_t when = st.st_mtime;
    if (::localtime_r(&when, &tm) != nullptr) {
      // tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3. If the time
      // cannot be converted, the entry keeps the date it started with.
      entry.year = tm.tm_year + 1900;
      entry.month = tm.tm_mon + 1;
      entry.day = tm.tm_mday;
      entry.hour = tm.tm_hour;
      entry.minute = tm.tm_min;
      entry.second = tm.tm_sec;
    }
    entry.kind = S_ISREG(st.st_mode) ? EntryKind::File
                 : S_ISDIR(st.st_mode) ? EntryKind::Directory
                                       : EntryKind::Other;
    // ".profile" is hidden; "." is spared by its length and ".." by name.
    entry.hidden = name.size() > 1 && name[0] == '.' && name != "..";
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  // readdir promises no order. The comparison goes by bytes, so "B" comes before "a".
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

bool FileSystem::Exists(std::string_view path) const {
  const auto host = HostPath(path);
  return host && LinkExists(*host);
}

bool FileSystem::IsDirectory(std::string_view path) const {
  const auto host = HostPath(path);
  return host && DirectoryExists(*host);
}

// Links are followed here, so a link to a device is special too. A missing path is not.
bool FileSystem::IsSpecialFile(std::string_view path) const {
  const auto host = HostPath(path);
  struct stat st{};
  return host && ::stat(host->c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// lstat looks at the link itself; stat would report on its target.
bool FileSystem::IsSymbolicLink(std::string_view path) const {
  const auto host = HostPath(path);
  struct stat st{};
  return host && ::lstat(host->c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// When the path ends in a link, unlink takes away the link and leaves its target alone.
Fault FileSystem::Erase(std::string_view path) {
  const auto host = HostPath(path);
  if (!host) return kResultInvalidDrive;
  if (::unlink(host->c_str()) != 0) return ResultFromErrno(errno, *host);
  return kResultOk;
}

// Both names are parsed before anything is touched. The dereferences below rely on HostPath giving
// a path whenever Parse accepts the name.
Fault FileSystem::Rename(std::string_view from, std::string_view to) {
  const auto source = Parse(from);
  const auto target = Parse(to);
  if (!source || !target) return kResultInvalidDrive;
  const auto from_host = HostPath(from);
  auto to_host = HostPath(to);
  // No call has failed yet, so ENOENT is passed by hand to get the usual choice between file and
  // path not found.
  if (!LinkExists(*from_host)) return ResultFromErrno(ENOENT, *from_host);
  if (*to_host == *from_host) {
    // The target found the source ignoring case: a change of case only.
    if (target->name.empty()) return kResultOk;
    // HostPath gave back the spelling on disk, so the name as typed is joined to the source's
    // folder. Renaming notes.txt to NOTES.TXT first finds notes.txt for both sides, then aims at
    // NOTES.TXT. If the two are still equal, nothing is left to change.
    to_host = Join(ParentOf(*from_host), target->name);
    if (*to_host == *from_host) return kResultOk;
  } else if (LinkExists(*to_host)) {
    return kResultAccessDenied;  // the PC never renames over a file
  }
  if (::rename(from_host->c_str(), to_host->c_str()) != 0) {
    const int err = errno;
    // The source was found above, so ENOENT is put down to the target's folder.
    return err == ENOENT ? kResultPathNotFound : ResultFromErrno(err, *to_host);
  }
  return kResultOk;
}

Fault FileSystem::MakeDirectory(std::string_view path) {
  const auto host = HostPath(path);
  if (!host) return kResultInvalidDrive;
  // The umask cuts 0777 down. A missing parent comes back as path not found.
  if (::mkdir(host->c_str(), 0777) != 0) return DirectoryResultFromErrno(errno, *host);
  return kResultOk;
}

Fault FileSystem::RemoveDirectory(std::string_view path) {
  const auto host = HostPath(path);
  if (!host) return kResultInvalidDrive;
  // Each drive keeps its own current folder, so the folder is refused if it is current on any
  // existing drive, not just on the one in use.
  for (int d = 0; d < kDriveCount; ++d) {
    if (DriveExists(d) && current_[d] == *host) return kResultCurrentDirectory;
  }
  if (::rmdir(host->c_str()) != 0) return DirectoryResultFromErrno(errno, *host);
  return kResultOk;
}

// "C:" alone switches the drive and keeps its folder. "C:" with a folder sets that drive's folder
// and switches to it, while a path without a drive leaves the drive in use as it is. The folder is
// checked before either field changes, so a failure leaves both as they were.
Fault FileSystem::ChangeDirectory(std::string_view path) {
  if (path.empty()) return kResultOk;
  const auto parsed = Parse(path);
  if (!parsed) return kResultInvalidDrive;
  const bool names_drive = path.size() >= 2 && path[1] == ':';
  if (names_drive && path.size() == 2) {
    current_drive_ = parsed->drive;
    return kResultOk;
  }
  const auto host = HostPath(path);
  if (!DirectoryExists(*host)) return kResultPathNotFound;
  current_[parsed->drive] = *host;
  if (names_drive) current_drive_ = parsed->drive;
  return kResultOk;
}

namespace {

// All of data to fd, or false with errno set.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take less than it was given: of 10000 bytes with 4096 taken, the next round offers
    // the remaining 5904.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes a rename in dir durable; a folder that cannot be opened is left be.
void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// The contents go to a new file in the same folder, which is then renamed over the target. Other
// programs thus see either the old file or the whole new one, and a failure up to the rename
// leaves the old one in place.
Fault FileSystem::ReplaceFile(std::string_view path, std::string_view contents) {
  const auto host = HostPath(path);
  if (!host) return kResultInvalidDrive;
  std::string target = *host;
  struct stat st{};
  // The link is resolved first, because a rename onto it would replace the link and leave the file
  // behind it unchanged. A link whose target is missing fails in realpath.
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) == nullptr) return ResultFromErrno(errno, target);
    target = resolved;
  }
  mode_t mode = 0666;
  bool keep_mode = false;
  if (::stat(target.c_str(), &st) == 0) {
    // The rename would put a plain file in the place of a device or FIFO, so only regular files
    // are replaced.
    if (!S_ISREG(st.st_mode)) return kResultAccessDenied;
    mode = st.st_mode & 07777;
    keep_mode = true;
  }
  const std::string dir = ParentOf(target);
  const std::string name = target.substr(target.find_last_of('/') + 1);
  std::string temp;
  int fd = -1;
  // For a.txt in process 321 the names tried are .a.txt.321-0.new, .a.txt.321-1.new and so on.
  // O_EXCL keeps a file already there from being reused, and only EEXIST leads to the next number.
  // Mode 0600 keeps the contents private until the final mode is set.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = Join(dir, "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".new");
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return ResultFromErrno(errno, temp);
  }
  if (fd < 0) return kResultAccessDenied;
  bool ok = WriteAll(fd, contents);
  int err = ok ? 0 : errno;
  if (ok && !keep_mode) {
    // The mode a new file gets from the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // fchmod ignores the umask, so it is applied by hand: 0666 under a umask of 022 becomes 0644.
    mode &= ~mask;
  }
  if (ok && ::fchmod(fd, mode) != 0) ok = false, err = errno;
  // The data must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file. The first step to fail skips the sync and the rename after it, and its errno
  // is the one reported.
  if (ok && ::fsync(fd) != 0) ok = false, err = errno;
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    return ResultFromErrno(err, target);
  }
  SyncDirectory(dir);
  return kResultOk;
}

namespace {

// A drive's folders may lie on other file systems than its root (a mount
// below it), so the folder itself is asked; one that is gone or not made
// yet is measured at the nearest folder above it, never above the root.
std::int64_t FreeBytesOfFolder(std::string host, const std::string& root) {
  struct statvfs vfs{};
  while (::statvfs(host.c_str(), &vfs) != 0) {
    // With the root /a/c and the folder /a/c/x/y, the loop may ask y, x and then /a/c. If the root
    // fails too, the answer is -1.
    if (host.size() <= root.size()) return -1;
    host = ParentOf(host);
  }
  // f_bavail counts blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096 bytes
  // are 4096000 bytes.
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

}  // namespace

std::int64_t FileSystem::FreeBytes(int drive_number) const {
  // 0 stands for the current drive and 1 for the first, which has index 0.
  const int drive = drive_number == 0 ? current_drive_ : drive_number - 1;
  if (!DriveExists(drive)) return -1;
  return FreeBytesOfFolder(current_[drive], DriveRoot(drive));
}

std::int64_t FileSystem::FreeBytesAt(std::string_view folder) const {
  const auto parsed = Parse(folder);
  if (!parsed) return -1;
  const std::string root = DriveRoot(parsed->drive);
  std::string host = root;
  // The path is built from the parsed parts, so the folder need not exist yet.
  for (const auto& part : parsed->parts) host = Join(host, part);
  return FreeBytesOfFolder(host, root);
}

// ---- TextFileReader ----

TextFileReader::~TextFileReader() { Close(); }

Fault TextFileReader::Open(const FileSystem& fs, std::string_view path) {
  Close();
  const auto host = fs.HostPath(path);
  if (!host) return kResultInvalidDrive;
  std::FILE* file = std::fopen(host->c_str(), "rbe");
  if (file == nullptr) return ResultFromErrno(errno, *host);
  struct stat st{};
  // fopen can succeed on a folder and fail only at the first read, so folders are turned away
  // here.
  if (::fstat(::fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(file);
    return kResultAccessDenied;
  }
  file_ = file;
  ended_ = false;
  return kResultOk;
}

// The character is pushed back for the next read, but a Ctrl-Z is not. ended_ makes the end stick;
// without it the next call would go on reading behind the Ctrl-Z.
int TextFileReader::Peek() {
  if (file_ == nullptr || ended_) return -1;
  const int c = std::getc(file_);
  if (c == EOF || c == kCtrlZ) {
    ended_ = true;
    return -1;
  }
  std::ungetc(c, file_);
  return c;
}

int TextFileReader::ReadChar() {
  if (file_ == nullptr || ended_) return -1;
  const int c = std::getc(file_);
  if (c == EOF || c == kCtrlZ) {
    ended_ = true;
    return -1;
  }
  return c;
}

bool TextFileReader::AtEnd() { return Peek() < 0; }

// A line ends at LF, CR LF or the end of the text; a lone CR stays in it. Characters beyond
// capacity are read and dropped: with capacity 5, "abcdefg" gives "abcde", and the next call
// starts on the following line. False means that no line was left, while an empty line gives true.
bool TextFileReader::ReadLine(std::string& line, std::size_t capacity) {
  line.clear();
  if (AtEnd()) return false;
  for (;;) {
    const int c = ReadChar();
    if (c < 0 || c == '\n') break;
    if (c == '\r' && Peek() == '\n') {
      ReadChar();
      break;
    }
    if (line.size() < capacity) line.push_back(static_cast<char>(c));
  }
  return true;
}

Fault TextFileReader::Close() {
  if (file_ == nullptr) return kResultFileNotOpen;
  std::fclose(file_);
  file_ = nullptr;
  ended_ = false;
  return kResultOk;
}

// ---- TextFileWriter ----

TextFileWriter::~TextFileWriter() { Close(); }

Fault TextFileWriter::Create(const FileSystem& fs, std::string_view path) {
  Close();
  const auto host = fs.HostPath(path);
  if (!host) return kResultInvalidDrive;
  // O_NONBLOCK only for the open, so a FIFO without a reader cannot hang it.
  const int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  // A FIFO without a reader fails here with ENXIO, which becomes access denied.
  if (fd < 0) return ResultFromErrno(errno, *host);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat st{};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kResultAccessDenied;
  }
  // From here on the stream owns the descriptor and fclose closes it. If fdopen fails, it must be
  // closed by hand, with errno saved first because close may change it.
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int err = errno;
    ::close(fd);
    return ResultFromErrno(err, *host);
  }
  return kResultOk;
}

namespace {

// A write that failed, in the words of the errno it left.
Fault WriteFault() { return {kResultWriteError, std::strerror(errno)}; }

}  // namespace

Fault TextFileWriter::Flush() {
  if (file_ == nullptr) return kResultFileNotOpen;
  return std::fflush(file_) != 0 ? WriteFault() : Fault{};
}

// Success means that the stream took the character. A full disk may show only at Flush or Close,
// so their results matter too.
Fault TextFileWriter::WriteChar(char c) {
  if (file_ == nullptr) return kResultFileNotOpen;
  return std::fputc(static_cast<unsigned char>(c), file_) == EOF ? WriteFault() : Fault{};
}

Fault TextFileWriter::WriteLine(std::string_view line) {
  if (file_ == nullptr) return kResultFileNotOpen;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) return kResultWriteError;
  return std::fputc('\n', file_) == EOF ? kResultWriteError : kResultOk;
}

Fault TextFileWriter::Close() {
  if (file_ == nullptr) return kResultFileNotOpen;
  // A failure kept in the stream's buffer shows only at the flush.
  Fault fault = std::fflush(file_) != 0 ? WriteFault() : std::ferror(file_) != 0 ? Fault{kResultWriteError} : Fault{};
  // The stream is closed even after a failed flush, and the first fault is the one returned.
  if (std::fclose(file_) != 0 && !fault) fault = WriteFault();
  file_ = nullptr;
  return fault;
}

// ---- ByteFile ----

ByteFile::~ByteFile() { Close(); }

Fault ByteFile::OpenRead(const FileSystem& fs, std::string_view path, std::size_t buffer_size) {
  Close();
  const auto host = fs.HostPath(path);
  if (!host) return result_ = kResultInvalidDrive;
  const int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return result_ = ResultFromErrno(errno, *host);
  struct stat st{};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return result_ = kResultAccessDenied;
  }
  fd_ = fd;
  writing_ = false;
  // A buffer of at least one byte is needed: a read into an empty one returns 0, which Read would
  // take for the end of the file.
  buffer_.assign(std::max<std::size_t>(buffer_size, 1), 0);
  fill_ = pos_ = 0;
  return result_ = kResultOk;
}

Fault ByteFile::Create(const FileSystem& fs, std::string_view path, std::size_t buffer_size, CreateMode mode) {
  Close();
  const auto host = fs.HostPath(path);
  if (!host) return result_ = kResultInvalidDrive;
  // A link that takes the name between a check and the open makes the open
  // fail (O_NOFOLLOW, O_EXCL) instead of writing to the link's target.
  // O_NONBLOCK only for the open, so a FIFO without a reader cannot hang it.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  struct stat st{};
  // New fails if the name is taken, even by a link. Otherwise a link is removed and a fresh file
  // made in its place, and an existing file is emptied.
  if (mode == CreateMode::New) {
    flags |= O_EXCL;
  } else if (::lstat(host->c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (::unlink(host->c_str()) != 0) return result_ = ResultFromErrno(errno, *host);
    flags |= O_EXCL;  // whatever took the name since is not written through either
  } else {
    flags |= O_TRUNC;
  }
  const int fd = ::open(host->c_str(), flags, 0666);
  if (fd < 0) return result_ = ResultFromErrno(errno, *host);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  writing_ = true;
  buffer_.assign(std::max<std::size_t>(buffer_size, 1), 0);
  fill_ = pos_ = 0;
  return result_ = kResultOk;
}

// Fewer bytes than asked for mean the end of the file or an error after some had come; result_
// tells which. With a 512-byte buffer over a long file, asking for 700 copies 512, refills, copies
// 188 and leaves the rest of the buffer for the next call.
long ByteFile::Read(std::uint8_t* data, std::size_t count) {
  if (fd_ < 0) {
    result_ = kResultFileNotOpen;
    return -1;
  }
  if (writing_) {
    result_ = kResultAccessDenied;
    return -1;
  }
  std::size_t done = 0;
  while (done < count) {
    if (pos_ == fill_) {
      ssize_t got;
      do {
        got = ::read(fd_, buffer_.data(), buffer_.size());
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        result_ = kResultReadError;
        return done > 0 ? static_cast<long>(done) : -1;
      }
      pos_ = 0;
      fill_ = static_cast<std::size_t>(got);
      if (got == 0) break;
    }
    const std::size_t take = std::min(count - done, fill_ - pos_);
    std::memcpy(data + done, buffer_.data() + pos_, take);
    pos_ += take;
    done += take;
  }
  result_ = kResultOk;
  return static_cast<long>(done);
}

Fault ByteFile::Write(const std::uint8_t* data, std::size_t count) {
  if (fd_ < 0) return result_ = kResultFileNotOpen;
  if (!writing_) return result_ = kResultAccessDenied;
  std::size_t done = 0;
  while (done < count) {
    const std::size_t take = std::min(count - done, buffer_.size() - fill_);
    std::memcpy(buffer_.data() + fill_, data + done, take);
    fill_ += take;
    done += take;
    // Emptying a full buffer at once keeps fill_ below the buffer's size, so each round can take
    // at least one byte. A write of 700 into an empty 512-byte buffer sends 512 and holds back 188
    // until a later flush.
    if (fill_ == buffer_.size()) {
      if (Fault r = Flush()) return result_ = std::move(r);
    }
  }
  return result_ = kResultOk;
}

// Belongs to files opened by Create, where fill_ counts bytes still to be sent; when reading it
// counts bytes received. result_ is left to the callers Write and Close.
Fault ByteFile::Flush() {
  std::size_t sent = 0;
  while (sent < fill_) {
    const ssize_t n = ::write(fd_, buffer_.data() + sent, fill_ - sent);
    if (n < 0) {
      if (errno == EINTR) continue;
      fill_ = 0;  // the data is lost; later writes report their own fate
      return WriteFault();
    }
    sent += static_cast<std::size_t>(n);
  }
  fill_ = 0;
  return kResultOk;
}

// Bytes still waiting in the write buffer are not counted.
std::int64_t ByteFile::Size() const {
  if (fd_ < 0) return -1;
  struct stat st{};
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

Fault ByteFile::Close() {
  if (fd_ < 0) return result_ = kResultFileNotOpen;
  Fault r;
  if (writing_) r = Flush();
  // A failing close matters only for a written file, and does not replace an earlier flush fault.
  // The descriptor is given up either way, so it is not closed twice.
  if (::close(fd_) != 0 && writing_ && !r) r = WriteFault();
  fd_ = -1;
  writing_ = false;
  fill_ = pos_ = 0;
  buffer_.clear();
  buffer_.shrink_to_fit();
  return result_ = r;
}
