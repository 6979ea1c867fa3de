// rand_s, from msvcrt.dll, which the library imports already.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <utility>

#include "queue_module/data_file/file_store.h"

namespace vornel {

namespace {

// Share mode 0: no other opener may read, write or delete the file while this one holds it.
constexpr DWORD kShareNone = 0;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The longest path that the functions take without the long form (MAX_PATH less the zero).
constexpr std::size_t kShortPathLimit = MAX_PATH - 1;

// How many times, and how far apart, a save tries again while another program holds the file
// for a moment (a virus scanner, an indexer): about a second in all.
constexpr int kHeldAttempts = 10;
constexpr DWORD kHeldPauseMs = 100;

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A zero-terminated wide-character path in storage of its own; empty until it is set.
class WidePath {
 public:
  WidePath() = default;
  ~WidePath() { std::free(text_); }
  WidePath(const WidePath&) = delete;
  WidePath& operator=(const WidePath&) = delete;

  const wchar_t* c_str() const { return text_; }
  std::size_t size() const { return size_; }
  bool startsWith(const wchar_t* prefix) const {
    return text_ != nullptr && std::wcsncmp(text_, prefix, std::wcslen(prefix)) == 0;
  }
  void swap(WidePath& other) {
    std::swap(text_, other.text_);
    std::swap(size_, other.size_);
  }

  // Sets the text to `a` (`na` characters) followed by `b` (`nb` characters).
  bool join(const wchar_t* a, std::size_t na, const wchar_t* b, std::size_t nb) {
    if (!reserve(na + nb)) return false;
    std::wmemcpy(text_, a, na);
    std::wmemcpy(text_ + na, b, nb);
    return true;
  }
  bool copy(const WidePath& other) { return join(other.c_str(), other.size(), L"", 0); }

  // Sets the text to what `write(buffer, room)` puts in a buffer of `room` characters: `room`
  // is a size that a first call of the same function asked for, its terminating zero included;
  // `write` answers the characters it wrote, the zero left out, or 0 on failure.
  template <typename Write>
  bool fill(DWORD room, Write write) {
    if (room == 0 || !reserve(room - 1)) return false;
    const DWORD written = write(text_, room);
    if (written == 0 || written >= room) return false;
    text_[written] = L'\0';
    size_ = written;
    return true;
  }

  // The host's 8-bit text, converted with the ANSI code page as the ANSI functions convert it.
  bool fromAnsi(const char* text) {
    const int room = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    return fill(static_cast<DWORD>(room), [&](wchar_t* buffer, DWORD n) {
      const int written = ::MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, static_cast<int>(n));
      return written > 0 ? static_cast<DWORD>(written - 1) : 0;
    });
  }
  bool fullPathOf(const WidePath& path) {
    const DWORD room = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    return fill(room, [&](wchar_t* buffer, DWORD n) {
      return ::GetFullPathNameW(path.c_str(), n, buffer, nullptr);
    });
  }
  // The path of the open file with every link followed, in the long form (\\?\).
  bool finalPathOf(HANDLE file) {
    constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    const DWORD room = ::GetFinalPathNameByHandleW(file, nullptr, 0, kFlags);
    return fill(room, [&](wchar_t* buffer, DWORD n) {
      return ::GetFinalPathNameByHandleW(file, buffer, n, kFlags);
    });
  }

 private:
  bool reserve(std::size_t size) {
    wchar_t* text = static_cast<wchar_t*>(std::malloc((size + 1) * sizeof(wchar_t)));
    if (text == nullptr) return false;
    std::free(text_);
    text_ = text;
    text_[size] = L'\0';
    size_ = size;
    return true;
  }

  wchar_t* text_ = nullptr;
  std::size_t size_ = 0;
};

// Puts a full path that passes the short limit in the long form: \\?\ ahead of a drive path,
// \\?\UNC\ in place of the \\ that starts a network path.
bool useLongFormIfLong(WidePath& path) {
  if (path.size() <= kShortPathLimit || path.startsWith(L"\\\\?\\")) return true;
  WidePath longForm;
  const bool network = path.startsWith(L"\\\\");
  const bool ok = network ? longForm.join(L"\\\\?\\UNC\\", 8, path.c_str() + 2, path.size() - 2)
                          : longForm.join(L"\\\\?\\", 4, path.c_str(), path.size());
  if (ok) path.swap(longForm);
  return ok;
}

// The host's path as the wide functions take it: converted, made full and, when it passes the
// short limit, in the long form. False for an empty path and for a device (\\.\, where
// GetFullPathNameW puts the reserved names such as nul, con or com1).
bool usablePath(const char* path, WidePath& usable) {
  WidePath wide;
  return *path != '\0' && wide.fromAnsi(path) && usable.fullPathOf(wide) &&
         !usable.startsWith(L"\\\\.\\") && useLongFormIfLong(usable);
}

// The length of the directory part of `path`, its last separator included.
std::size_t directoryLength(const WidePath& path) {
  std::size_t length = path.size();
  while (length > 0 && path.c_str()[length - 1] != L'\\' && path.c_str()[length - 1] != L'/') {
    --length;
  }
  return length;
}

enum class Presence { Absent, File, Other };

// What is at `path`, looked at without opening it: nothing, a file (or a link: followed where it
// leads to something, itself where it dangles), or anything else (a directory, or what the file
// system does not describe, as wine answers for a FIFO).
Presence presenceAt(const WidePath& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Presence::Absent
                                                                          : Presence::Other;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Presence::Other : Presence::File;
}

// An open handle names a data file only when it is a disk file and not a directory.
bool isDiskFile(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Runs `attempt` (which answers whether it succeeded) again while it fails with one of the
// `passing` errors, kHeldAttempts times at most; the last error stays that of the last attempt.
template <typename Attempt>
bool retryWhile(std::initializer_list<DWORD> passing, Attempt attempt) {
  for (int i = 1;; ++i) {
    if (attempt()) return true;
    const DWORD error = ::GetLastError();
    if (i == kHeldAttempts || std::find(passing.begin(), passing.end(), error) == passing.end()) {
      return false;
    }
    ::Sleep(kHeldPauseMs);
  }
}

// Takes a lock on the whole of an open file (LockFileEx: shared, or exclusive with
// LOCKFILE_EXCLUSIVE_LOCK in `flags`), waiting about a second at most for another holder. The
// lock goes with the handle.
bool lockWithin(HANDLE file, DWORD flags) {
  return retryWhile({ERROR_LOCK_VIOLATION}, [&] {
    OVERLAPPED whole = {};
    return ::LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) !=
           0;
  });
}

// Opens the regular file at `path` for reading, without sharing and under a shared lock;
// INVALID_HANDLE_VALUE otherwise.
HANDLE openDataFile(const char* path) {
  WidePath usable;
  if (!usablePath(path, usable) || presenceAt(usable) != Presence::File) {
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE file = ::CreateFileW(usable.c_str(), GENERIC_READ, kShareNone, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  BY_HANDLE_FILE_INFORMATION info;
  if (isDiskFile(file, info) && lockWithin(file, 0)) return file;
  ::CloseHandle(file);
  return INVALID_HANDLE_VALUE;
}

// ReadFile and WriteFile move at most a DWORD's worth of bytes per call.
DWORD chunkOf(std::size_t remaining) {
  constexpr std::size_t kMaxChunk = 0x40000000;
  return static_cast<DWORD>(remaining < kMaxChunk ? remaining : kMaxChunk);
}

bool writeAll(HANDLE file, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    if (!::WriteFile(file, bytes + done, chunkOf(size - done), &n, nullptr) || n == 0) {
      return false;
    }
    done += n;
  }
  return true;
}

bool fillRandom(unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) return false;
    bytes[i] = static_cast<unsigned char>(value);
  }
  return true;
}

enum class Found { NewFile, File, DanglingLink, Refused };

// Finds what a save of `path` replaces, in `target`: the file itself, or a link's final target.
// Refused: anything but a file there, a file with the read-only attribute, a file this user may
// not write, a file that another program holds throughout the retries.
Found findTarget(const WidePath& path, WidePath& target) {
  switch (presenceAt(path)) {
    case Presence::Absent: return target.copy(path) ? Found::NewFile : Found::Refused;
    case Presence::Other: return Found::Refused;
    case Presence::File: break;
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  const bool opened = retryWhile({ERROR_SHARING_VIOLATION}, [&] {
    file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_DATA, kShareAll, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  // Something that is there but cannot be found when followed: a link whose target is missing.
  if (!opened) {
    return ::GetLastError() == ERROR_FILE_NOT_FOUND ? Found::DanglingLink : Found::Refused;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool writable =
      isDiskFile(file, info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  // Where the final path cannot be had (wine answers no for long ones), the path itself.
  const bool named = writable && (target.finalPathOf(file) || target.copy(path));
  ::CloseHandle(file);
  return named ? Found::File : Found::Refused;
}

// Sets `name` to a fresh temporary name in the directory of `target`, in the long form when long.
bool spellNameBeside(const WidePath& target, WidePath& name) {
  unsigned char random[kTemporaryRandomLength];
  if (!fillRandom(random, sizeof random)) return false;
  char spelt[kTemporaryNameLength + 1];
  spellTemporaryName(random, spelt);
  wchar_t wide[kTemporaryNameLength + 1];
  for (std::size_t i = 0; i <= kTemporaryNameLength; ++i) wide[i] = spelt[i];
  return name.join(target.c_str(), directoryLength(target), wide, kTemporaryNameLength) &&
         useLongFormIfLong(name);
}

// Creates a temporary file in the directory of `target`; its path goes to `temporary`.
NewFile::Outcome createTemporaryBeside(const WidePath& target, WidePath& temporary, NewFile& file) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!spellNameBeside(target, temporary)) return NewFile::Outcome::Failed;
    const NewFile::Outcome outcome = file.create(temporary.c_str());
    if (outcome != NewFile::Outcome::Taken) return outcome;
  }
  return NewFile::Outcome::Failed;
}

// A temporary name in the directory of `target` at which nothing is, for the replaced file's
// backup.
bool findFreeNameBeside(const WidePath& target, WidePath& name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!spellNameBeside(target, name)) return false;
    if (presenceAt(name) == Presence::Absent) return true;
  }
  return false;
}

// Moves the file's end to `size` bytes.
bool endAt(HANDLE file, std::size_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

// Whether `path` lies on a fixed or a removable disk's volume (not a network share, a RAM disk
// or a CD), the only places where a file is written in place.
bool isOnLocalDisk(const WidePath& path) {
  WidePath volume;
  const DWORD room = static_cast<DWORD>(path.size() + 2);
  if (!volume.fill(room, [&](wchar_t* buffer, DWORD n) {
        return ::GetVolumePathNameW(path.c_str(), buffer, n)
                   ? static_cast<DWORD>(std::wcslen(buffer))
                   : 0;
      })) {
    return false;
  }
  const UINT type = ::GetDriveTypeW(volume.c_str());
  return type == DRIVE_FIXED || type == DRIVE_REMOVABLE;
}

// The plain create-or-truncate write, for a directory that takes no temporary and for a link
// whose target is missing (which a plain create through the link makes), on a local disk only
// and under the file's exclusive lock. It is not atomic: a failure or a crash part-way leaves
// the old text partly overwritten. The file is first made at least as long as the new text, so
// that a full disk or a quota fails before any old byte changes, and the old text is
// overwritten and then cut to the new size.
// An existing file is opened as such (wine would otherwise create it, which a sticky directory
// may refuse for another user's file).
bool writeInPlace(const WidePath& path, bool exists, const char* bytes, std::size_t size) {
  if (!isOnLocalDisk(path)) return false;
  const DWORD disposition = exists ? OPEN_EXISTING : OPEN_ALWAYS;
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareNone, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info = {};
  bool ok = isDiskFile(file, info) && lockWithin(file, LOCKFILE_EXCLUSIVE_LOCK);
  const std::uint64_t oldSize =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  LARGE_INTEGER start;
  start.QuadPart = 0;
  ok = ok && (size <= oldSize || endAt(file, size)) &&
       ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && writeAll(file, bytes, size) &&
       endAt(file, size) && ::FlushFileBuffers(file);
  ok = ::CloseHandle(file) && ok;
  return ok;
}

// Replacing a file that another program has open fails with a sharing violation, or with access
// denied where that program lets others delete it (as virus scanners do; wine answers so always).
bool moveOver(const WidePath& from, const WidePath& to) {
  return retryWhile({ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}, [&] {
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
}

// Waits about a second at most while another program holds the file at `path` (a virus
// scanner, an indexer): only then may a save replace it. It asks for write access only, which a
// save needs anyway.
bool waitWhileHeld(const WidePath& path) {
  return retryWhile({ERROR_SHARING_VIOLATION}, [&] {
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_DATA, kShareNone, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
  });
}

// Puts the flushed temporary `from` in the place of the existing file `to` with ReplaceFileW,
// which keeps the replaced file's security (its DACL), attributes, streams and creation time;
// the replaced file goes to the free name `backup` on the way and is deleted once the save is
// done. Where ReplaceFileW could not move the replaced file away, or could not rename the
// temporary and left both names as they were, the move does the replacement; where it moved
// the replaced file to `backup` but could not rename the temporary, the move finishes the save,
// or the backup goes back, so that no failure leaves neither file.
bool replaceExisting(const WidePath& from, const WidePath& to, const WidePath& backup) {
  if (!waitWhileHeld(to)) return false;
  const bool replaced = retryWhile({ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}, [&] {
    return ::ReplaceFileW(to.c_str(), from.c_str(), backup.c_str(), 0, nullptr, nullptr) != 0;
  });
  bool saved = replaced;
  if (!replaced) {
    const DWORD error = ::GetLastError();
    const bool bothInPlace =
        error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
    if (!bothInPlace && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) return false;
    saved = moveOver(from, to);
    if (!saved && !bothInPlace) {
      ::MoveFileExW(backup.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
      ::SetLastError(error);
    }
  }
  if (saved) ::DeleteFileW(backup.c_str());
  return saved;
}

}  // namespace

FileReader::~FileReader() {
  if (handle_ != -1) ::CloseHandle(handleOf(handle_));
}

bool FileReader::open(const char* path) noexcept {
  if (handle_ != -1) return false;
  const HANDLE file = openDataFile(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

std::ptrdiff_t FileReader::read(char* into, std::size_t room) noexcept {
  if (handle_ == -1) return -1;
  DWORD n = 0;
  if (!::ReadFile(handleOf(handle_), into, chunkOf(room), &n, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(n);
}

NewFile::~NewFile() {
  if (handle_ != -1) ::CloseHandle(handleOf(handle_));
}

NewFile::Outcome NewFile::create(const char* path, Permissions) noexcept {
  WidePath usable;
  return usablePath(path, usable) ? create(usable.c_str()) : Outcome::Failed;
}

NewFile::Outcome NewFile::create(const wchar_t* path) noexcept {
  if (handle_ != -1) return Outcome::Failed;
  const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, kShareNone, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return Outcome::Created;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return Outcome::Taken;
  if (error != ERROR_ACCESS_DENIED) return Outcome::Failed;
  // A directory of that name answers access denied too.
  return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? Outcome::Taken : Outcome::Refused;
}

bool NewFile::write(const char* bytes, std::size_t size) noexcept {
  const HANDLE file = handleOf(handle_);
  return handle_ != -1 && writeAll(file, bytes, size) && ::FlushFileBuffers(file);
}

bool NewFile::close() noexcept {
  if (handle_ == -1) return false;
  const HANDLE file = handleOf(handle_);
  handle_ = -1;
  return ::CloseHandle(file) != 0;
}

bool replaceFile(const char* path, const char* bytes, std::size_t size) noexcept {
  WidePath named;
  WidePath target;
  if (!usablePath(path, named)) return false;
  const Found found = findTarget(named, target);
  switch (found) {
    case Found::NewFile:
    case Found::File: break;
    case Found::DanglingLink: return writeInPlace(named, false, bytes, size);
    case Found::Refused: return false;
  }
  const bool exists = found == Found::File;
  WidePath temporary;
  NewFile file;
  switch (createTemporaryBeside(target, temporary, file)) {
    case NewFile::Outcome::Created: break;
    case NewFile::Outcome::Refused: return writeInPlace(target, exists, bytes, size);
    case NewFile::Outcome::Taken:
    case NewFile::Outcome::Failed: return false;
  }
  bool ok = file.write(bytes, size);
  ok = file.close() && ok;
  WidePath backup;
  if (ok && exists && !findFreeNameBeside(target, backup)) ok = false;
  if (ok && (exists ? replaceExisting(temporary, target, backup) : moveOver(temporary, target))) {
    return true;
  }
  // A directory may let this user create files but not replace this one: the file itself may
  // still be written.
  const bool moveRefused = ok && ::GetLastError() == ERROR_ACCESS_DENIED;
  ::DeleteFileW(temporary.c_str());
  return moveRefused && writeInPlace(target, exists, bytes, size);
}

// A link goes whatever it leads to; a file only when a save could replace it: this user may
// write it and it has not the read-only attribute.
bool deleteFile(const char* path) noexcept {
  WidePath usable;
  if (!usablePath(path, usable) || presenceAt(usable) != Presence::File) return false;
  const HANDLE file =
      ::CreateFileW(usable.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_DATA, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool writable =
      isDiskFile(file, info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  ::CloseHandle(file);
  return writable && ::DeleteFileW(usable.c_str()) != 0;
}

}  // namespace vornel
