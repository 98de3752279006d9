// A file's hold (the lock that makes runs take turns on it) goes before the
// file closes, however the file ends: while a file is open its identity
// cannot pass to a new file, so a lock held a moment longer than the file
// would make a new, unrelated file look in use.
#include "platform/files/file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zobrix {
namespace {

using Events = std::vector<std::string>;

class RecordedOpenFile : public OpenFile {
 public:
  RecordedOpenFile(Events& events, std::string name) : events_(events), name_(std::move(name)) {}
  ~RecordedOpenFile() override {
    if (!closed_) events_.push_back(name_ + " closed");
  }
  std::uint32_t Read(void*, std::uint32_t) override { return 0; }
  void Write(const void*, std::uint32_t) override {}
  void Seek(std::uint32_t) override {}
  std::uint32_t Position() override { return 0; }
  std::uint32_t Size() override { return 0; }
  void Truncate() override {}
  FileStamp StampNow() const override { return {}; }
  Attributes CurrentAttributes() const override { return {}; }
  bool ChangeAttributes(const Attributes&) override { return false; }
  bool writable() const override { return false; }
  void Close() override {
    closed_ = true;
    events_.push_back(name_ + " closed");
  }

 private:
  Events& events_;
  std::string name_;
  bool closed_ = false;
};

class RecordedHold : public FileHold {
 public:
  RecordedHold(Events& events, std::string name) : events_(events), name_(std::move(name)) {}
  ~RecordedHold() override { events_.push_back(name_ + " let go"); }

 private:
  Events& events_;
  std::string name_;
};

File HeldFile(Events& events, const std::string& name) {
  File file(name, std::make_unique<RecordedOpenFile>(events, name));
  file.HoldUntilClosed(std::make_unique<RecordedHold>(events, name));
  return file;
}

TEST(FileHoldTest, HoldGoesJustBeforeTheFileCloses) {
  struct Ending {
    const char* name;
    void (*end)(Events&);
  };
  const Ending endings[] = {
      {"Close", [](Events& events) { HeldFile(events, "a").Close(); }},
      {"Destruction", [](Events& events) { File file = HeldFile(events, "a"); }},
      {"MovedAndDestroyed",
       [](Events& events) {
         File file = HeldFile(events, "a");
         File moved(std::move(file));
       }},
      {"AssignedOver",
       [](Events& events) {
         File file = HeldFile(events, "a");
         file = File("b", std::make_unique<RecordedOpenFile>(events, "b"));
         events.push_back("assigned");
       }},
  };
  for (const Ending& ending : endings) {
    Events events;
    ending.end(events);
    ASSERT_GE(events.size(), 2u) << ending.name;
    EXPECT_EQ(events[0], "a let go") << ending.name;
    EXPECT_EQ(events[1], "a closed") << ending.name;
  }
}

}  // namespace
}  // namespace zobrix
