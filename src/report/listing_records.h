// The listing's records, and what the classification pass found under
// each name, so that the record pass takes its records over.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/file_types.h"
#include "report/listing_record.h"

namespace zobrix {

// The records of the listing, and each name the classification pass
// classified, in the order of its search, with the record it made for an
// image (nothing for any other file). The record pass goes through its
// own search in the same order alongside and takes these over; it reads
// only a name the classification did not see. Records stay where they are
// made (a deque: references to them stay valid) until the program ends.
class ListingRecords {
 public:
  const ListingRecord* Add(ListingRecord record) {
    records_.push_back(std::move(record));
    return &records_.back();
  }
  // The names of the classification pass, in byte order; then, one for
  // each of them, the record of an image or nothing.
  void SetClassifiedNames(std::vector<std::string> names) {
    classified_names_ = std::move(names);
    classified_records_.clear();
    classified_records_.reserve(classified_names_.size());
  }
  const std::vector<std::string>& ClassifiedNames() const { return classified_names_; }
  void AddClassified(const ListingRecord* record) { classified_records_.push_back(record); }
  // Whether the classification pass classified this name; then record is
  // its image's record, or nothing for any other file. Names are asked for
  // in ascending order.
  bool FindClassified(const std::string& name, const ListingRecord*& record) {
    while (next_ < classified_records_.size() && classified_names_[next_] < name) ++next_;
    if (next_ == classified_records_.size() || classified_names_[next_] != name) return false;
    record = classified_records_[next_];
    return true;
  }
  // Once the record pass is over, only the records are needed.
  void ForgetClassified() {
    std::vector<std::string>().swap(classified_names_);
    std::vector<const ListingRecord*>().swap(classified_records_);
  }

 private:
  std::deque<ListingRecord> records_;
  std::vector<std::string> classified_names_;
  std::vector<const ListingRecord*> classified_records_;
  std::size_t next_ = 0;
};

}  // namespace zobrix
