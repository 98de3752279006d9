// The browser's services as the web host calls them: each one a call into
// the page's side of the host (host_files.js, host.js), the file operations and the key
// wait awaited through Asyncify, so that the page goes on while they wait.
// A negative result is a DOS error number, negated.
#pragma once

#include <cstdint>
#include <string>

namespace zobrix::web {

// Where a path lies: the folder the user gave the page (the current
// directory), or the page's private storage (drive C:).
enum class Root : int { Folder = 0, Storage = 1 };
// How a file is opened: for reading; created for writing and reading back;
// as a replacement, put in its destination's place when it closes.
enum class OpenKind : int { Read = 0, Create = 1, Replace = 2 };
// What the browser tells of a file or folder.
enum class EntryKind : int { Missing = 0, File = 1, Folder = 2 };

struct EntryInfo {
  EntryKind kind = EntryKind::Missing;
  std::uint64_t size = 0;
  std::int64_t modified_ms = 0;
  bool writable = false;
};

// Opens a file (path: '/'-separated, relative to the root); the file's id,
// or a negated error. info: its size, stamp and write permission.
int OpenHostFile(Root root, const std::string& path, OpenKind kind, EntryInfo& info);
// Bytes read or written, or a negated error.
int ReadHostFile(int id, std::uint32_t position, void* buffer, std::uint32_t count);
// A file's size and up to capacity of its first bytes, in one call: the
// bytes read, or a negated error (2 for anything but a file).
int ReadHostFileHead(Root root, const std::string& path, void* buffer, std::uint32_t capacity,
                     std::uint64_t& size);
int WriteHostFile(int id, std::uint32_t position, const void* data, std::uint32_t count);
std::uint32_t HostFileSize(int id);
int TruncateHostFile(int id, std::uint32_t size);
// commit: a written file's stream closes and the file takes its content;
// otherwise a replacement's content is discarded.
int CloseHostFile(int id, bool commit);
// 0, or a negated error (2: no such entry, 3: no such folder).
int StatHostPath(Root root, const std::string& path, EntryInfo& info);
int RemoveHostPath(Root root, const std::string& path);
// Reads a folder: how many entries, or a negated error. details: with
// sizes and stamps (the files' metadata, never their content).
int ListHostFolder(Root root, const std::string& path, bool details);
std::string ListedName(int index);
EntryKind ListedKind(int index);
EntryInfo ListedInfo(int index);
// The name of the folder the user gave the page.
std::string FolderName();

// The bytes of the next key as a terminal sends them; waits for one.
int WaitForKeyBytes(char* buffer, int capacity);
// Shows the page: 2000 cells of character and attribute, the cursor.
void DrawCells(const std::uint8_t* cells, int row, int column, bool cursor_visible);

}  // namespace zobrix::web
