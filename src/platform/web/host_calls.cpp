// The calls into the page's side of the host (host_files.js, host.js): the waits are
// EM_ASYNC_JS functions, which Asyncify suspends while the browser works.
#include "platform/web/host_calls.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// clang-format off
EM_ASYNC_JS(int, zobrix_open, (int root, const char* path, int kind, double* out), {
  return await Module.zobrixHost.openFile(root, UTF8ToString(path), kind, out);
});
// The position crosses as a double, which holds every 32-bit value exactly; as an int, 3000000000
// would arrive negative.
EM_ASYNC_JS(int, zobrix_read, (int id, double position, void* buffer, int count), {
  return await Module.zobrixHost.read(id, position, buffer, count);
});
// Two results come back at once: the bytes go into buffer and the file's size into out, while the
// return value is the byte count or an error.
EM_ASYNC_JS(int, zobrix_read_head, (int root, const char* path, void* buffer, int capacity, double* out), {
  return await Module.zobrixHost.readHead(root, UTF8ToString(path), buffer, capacity, out);
});
EM_ASYNC_JS(int, zobrix_write, (int id, double position, const void* data, int count), {
  return await Module.zobrixHost.write(id, position, data, count);
});
EM_ASYNC_JS(int, zobrix_truncate, (int id, double size), {
  return await Module.zobrixHost.truncate(id, size);
});
EM_ASYNC_JS(int, zobrix_close, (int id, int commit), {
  return await Module.zobrixHost.close(id, commit);
});
EM_ASYNC_JS(int, zobrix_stat, (int root, const char* path, double* out), {
  return await Module.zobrixHost.stat(root, UTF8ToString(path), out);
});
EM_ASYNC_JS(int, zobrix_remove, (int root, const char* path), {
  return await Module.zobrixHost.remove(root, UTF8ToString(path));
});
EM_ASYNC_JS(int, zobrix_list, (int root, const char* path, int details), {
  return await Module.zobrixHost.list(root, UTF8ToString(path), details);
});
EM_ASYNC_JS(int, zobrix_wait_key, (char* buffer, int capacity), {
  return await Module.zobrixHost.waitKey(buffer, capacity);
});
// From here on the calls are plain EM_JS: they await nothing, so the program is not suspended
// while they run.
EM_JS(double, zobrix_size, (int id), {
  return Module.zobrixHost.size(id);
});
// allocateUTF8 takes the text's memory from the C heap, so the caller owns it and must free it;
// TakeText does both steps.
EM_JS(char*, zobrix_listed_name, (int index), {
  return allocateUTF8(Module.zobrixHost.listedName(index));
});
EM_JS(int, zobrix_listed_kind, (int index), {
  return Module.zobrixHost.listedKind(index);
});
EM_JS(void, zobrix_listed_info, (int index, double* out), {
  Module.zobrixHost.listedInfo(index, out);
});
// No folder gives an empty name, not an error, and callers test for that.
EM_JS(char*, zobrix_folder_name, (), {
  return allocateUTF8(Module.zobrixFolder ? Module.zobrixFolder.name : "");
});
// The 4000 bytes are 2000 cells of two bytes each. slice copies them, so the page may keep them
// after this call returns, while the program goes on changing its own cells. Without a zobrixDraw
// on the module nothing is drawn.
EM_JS(void, zobrix_draw, (const unsigned char* cells, int row, int column, int visible), {
  if (Module.zobrixDraw) Module.zobrixDraw(HEAPU8.slice(cells, cells + 4000), row, column, !!visible);
});
// clang-format on

zobrix::web::EntryInfo InfoOf(const double* values) {
  zobrix::web::EntryInfo info;
  // The order is fixed by the page's side: kind, size, modification time, write permission. All
  // four travel as doubles, which hold whole numbers exactly up to 2^53, and the kind's number
  // must match EntryKind.
  info.kind = static_cast<zobrix::web::EntryKind>(static_cast<int>(values[0]));
  info.size = static_cast<std::uint64_t>(values[1]);
  info.modified_ms = static_cast<std::int64_t>(values[2]);
  info.writable = values[3] != 0;
  return info;
}

std::string TakeText(char* text) {
  // The text is copied before its memory is freed. A null pointer gives an empty string, and
  // freeing null does nothing.
  std::string taken = text != nullptr ? text : "";
  std::free(text);
  return taken;
}

}  // namespace

namespace zobrix::web {

int OpenHostFile(Root root, const std::string& path, OpenKind kind, EntryInfo& info) {
  // An open fills three values, without the kind that InfoOf expects in front, so they are
  // unpacked here: size at 0, time at 1, permission at 2.
  double values[3] = {};
  const int id = zobrix_open(static_cast<int>(root), path.c_str(), static_cast<int>(kind), values);
  // On failure info is left as the caller passed it; only a positive id fills it in.
  if (id > 0) {
    info.kind = EntryKind::File;
    info.size = static_cast<std::uint64_t>(values[0]);
    info.modified_ms = static_cast<std::int64_t>(values[1]);
    info.writable = values[2] != 0;
  }
  return id;
}

int ReadHostFile(int id, std::uint32_t position, void* buffer, std::uint32_t count) {
  return zobrix_read(id, position, buffer, static_cast<int>(count));
}

int ReadHostFileHead(Root root, const std::string& path, void* buffer, std::uint32_t capacity,
                     std::uint64_t& size) {
  double values[1] = {};
  const int result = zobrix_read_head(static_cast<int>(root), path.c_str(), buffer,
                                      static_cast<int>(capacity), values);
  // The size is set on failure too, and is 0 if the page wrote none, so callers must check the
  // result first.
  size = static_cast<std::uint64_t>(values[0]);
  return result;
}

int WriteHostFile(int id, std::uint32_t position, const void* data, std::uint32_t count) {
  return zobrix_write(id, position, data, static_cast<int>(count));
}

std::uint32_t HostFileSize(int id) {
  return static_cast<std::uint32_t>(zobrix_size(id));
}

int TruncateHostFile(int id, std::uint32_t size) {
  return zobrix_truncate(id, size);
}

int CloseHostFile(int id, bool commit) {
  return zobrix_close(id, commit ? 1 : 0);
}

int StatHostPath(Root root, const std::string& path, EntryInfo& info) {
  double values[4] = {};
  const int result = zobrix_stat(static_cast<int>(root), path.c_str(), values);
  // A failed stat resets info to its default, kind Missing, so nothing from an earlier use of the
  // same object remains.
  info = result == 0 ? InfoOf(values) : EntryInfo{};
  return result;
}

int RemoveHostPath(Root root, const std::string& path) {
  return zobrix_remove(static_cast<int>(root), path.c_str());
}

int ListHostFolder(Root root, const std::string& path, bool details) {
  // This call comes before ListedName, ListedKind and ListedInfo, whose indexes run from 0 to one
  // below the count it returns.
  return zobrix_list(static_cast<int>(root), path.c_str(), details ? 1 : 0);
}

std::string ListedName(int index) {
  return TakeText(zobrix_listed_name(index));
}

EntryKind ListedKind(int index) {
  return static_cast<EntryKind>(zobrix_listed_kind(index));
}

EntryInfo ListedInfo(int index) {
  double values[4] = {};
  // Sizes and stamps are there only if the folder was listed with details.
  zobrix_listed_info(index, values);
  return InfoOf(values);
}

std::string FolderName() {
  return TakeText(zobrix_folder_name());
}

int WaitForKeyBytes(char* buffer, int capacity) {
  return zobrix_wait_key(buffer, capacity);
}

void DrawCells(const std::uint8_t* cells, int row, int column, bool cursor_visible) {
  zobrix_draw(cells, row, column, cursor_visible ? 1 : 0);
}

}  // namespace zobrix::web
