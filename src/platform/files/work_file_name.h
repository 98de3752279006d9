// The names of the program's own files, the same on every host: the DOS
// name of its one work file, each run's work file and lock, the lock files
// named by a file's identity through which one user's runs take turns, and
// the temporary files a commit writes beside its destination.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zobrix {

// The work file's name in the root of the work drive; every other name
// there is a file like any other.
inline constexpr std::string_view WorkFileDosName{"ZOBRIX\xFF\xFF.$$$", 12};
// Its part before the dot.
inline constexpr std::string_view WorkFileDosStem = WorkFileDosName.substr(0, 8);

// True for the work file's name (in any letter case, as on DOS).
bool IsWorkFileDosName(std::string_view dos_file_name);

// True for a run's token: 16 lower-case hex digits.
bool IsToken(std::string_view text);
// The token that writes these random bits.
std::string TokenOf(std::uint64_t random_bits);

// A run's own files in the work directory: "<stem>.<token>.$$$" (stem: the
// work file's stem as the host writes it) and "run.<token>.lock".
std::string RunWorkFileName(std::string_view stem, std::string_view token);
std::string RunLockFileName(std::string_view token);
// The token of a run's lock name; empty for every other name.
std::string TokenOfRunLock(std::string_view name);
// True for a name that runs keep for their own files: the bare work file
// "<stem>.$$$", a run's work file or lock, a file's lock.
bool IsRunFileName(std::string_view name, std::string_view stem);

// The lock file of the file with this device and inode (or volume serial
// and file index): "file.<16 hex digits>.<16 hex digits>.lock".
std::string InputLockFileName(std::uint64_t device, std::uint64_t inode);
// True for such a name, lower-case hex digits as InputLockFileName writes.
bool IsInputLockName(std::string_view name);

// ".zobrix-<token>.tmp": the only names a temporary file gets.
std::string TemporaryFileNameOf(std::string_view token);
// True for a name of that pattern exactly (no folder).
bool IsTemporaryFileName(std::string_view name);

// The folder and the name of a record that a run's lock keeps of its
// temporary file: each ended by a zero byte, nothing after them, the name
// a temporary file name. False for anything else; whether the folder is
// absolute is the host's to check.
bool SplitTemporaryFileRecord(std::string_view record, std::string& directory, std::string& name);

}  // namespace zobrix
