// The DOS file services in the browser: the folder the user gave the page
// is the current directory, drive C: the page's private storage (where the
// work file lives); no CD-ROM drive.
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/web/open_file.h"

namespace zobrix::web {

// The work file's name in the private storage.
inline constexpr const char* WorkFileStorageName = "zobrix-work.$$$";

class WebFileSystem : public FileSystem {
 public:
  std::optional<File> TryOpenRead(const std::string& path) override;
  std::optional<File> TryOpenLocked(const std::string& path, LockWait wait,
                                    const LockWaitNotice& notice) override;
  File OpenRead(const std::string& path) override;
  File Create(const std::string& path) override;
  ReplacementFile CreateReplacement(const std::string& path, ReadOnlyDestination read_only,
                                    LinkRule links) override;
  void PrepareReplacements() override {}
  void Delete(const std::string& path) override;
  std::optional<Attributes> GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, Attributes attributes) override;
  DirectorySearch SearchDirectory(const std::string& pattern, std::uint8_t mask,
                                  NameMatch match) override;
  std::string CurrentDirectory() override;
  std::string ExpandPath(const std::string& path) override;
  CdromDrives QueryCdromDrives() const override { return {}; }
  bool MayBeCdromDrive(char) const override { return false; }
  void DeleteAbandonedWorkFiles() override;
  bool IsReservedName(const std::string& path) override;
  std::string HostFileOf(const std::string& path) override;

  // Where a path as the program names it lies: a DOS path on C: in the
  // private storage (its work file under its storage name), any other path
  // in the folder. Throws IoError (path not found) for another drive.
  static WebFilePlace PlaceOf(const std::string& path);

 private:
  // The open of a file that exists; nothing when it is missing or a folder.
  std::optional<File> OpenExisting(const std::string& path, const WebFilePlace& place);
};

}  // namespace zobrix::web
