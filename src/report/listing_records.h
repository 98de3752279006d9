// The listing's records, and which of them the classification pass made,
// so that the record pass can take them over for files that did not change.
#pragma once

#include <deque>
#include <string>
#include <utility>

#include "platform/files/file_types.h"
#include "report/listing_record.h"

namespace zobrix {

// An image as its classification found it: its record, and the file's
// stamp when it was read.
struct ClassifiedImage {
  FileStamp stamp;
  ListingRecord record;
};

// The records of the listing, and which of them the classification pass
// made: by name in the order of its search, with the stamp, so that the
// record pass, which goes through its own search in the same order
// alongside, can tell whether a name still stands for that file,
// unchanged. Records stay where they are made (a deque: references to them
// stay valid) until the program ends.
class ListingRecords {
 public:
  const ListingRecord* Add(ListingRecord record) {
    records_.push_back(std::move(record));
    return &records_.back();
  }
  void AddClassified(std::string name, ClassifiedImage image) {
    classified_.push_back({std::move(name), image.stamp, Add(std::move(image.record))});
  }
  // The record made for this name while the file was as its stamp now
  // says; names are asked for in ascending order.
  const ListingRecord* FindClassified(const std::string& name, const FileStamp& stamp) {
    while (next_ < classified_.size() && classified_[next_].name < name) ++next_;
    if (next_ == classified_.size() || classified_[next_].name != name) return nullptr;
    return classified_[next_].stamp.SameAs(stamp) ? classified_[next_].record : nullptr;
  }
  // Once the record pass is over, only the records are needed.
  void ForgetClassified() { std::deque<Classified>().swap(classified_); }

 private:
  struct Classified {
    std::string name;
    FileStamp stamp;
    const ListingRecord* record;
  };

  std::deque<ListingRecord> records_;
  std::deque<Classified> classified_;  // grows without copying
  std::size_t next_ = 0;
};

}  // namespace zobrix
