// The listing's three passes over the directory: count, classification, records.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "report/listing_progress.h"
#include "report/listing_record.h"
#include "report/listing_records.h"

namespace zobrix {

// Count pass: every plain file of the directory (a text ending in a
// separator).
std::int64_t CountFiles(Machine& machine, const std::string& directory);
// Classification pass: counts the ROM images and keeps what it found under
// each name (the record of each image it read); each other file gives back
// the two steps it would have taken in the record and writing passes.
std::int64_t CountRoms(Machine& machine, const std::string& directory, ListingProgress& progress,
                       ListingRecords& records);
// Record pass: one record per ROM image its search finds, its reference
// entered in the table in the order of the search; the classification's
// record where it made one under that name, and a file only read when its
// name turned up since.
void BuildRecords(Machine& machine, const std::string& directory, ListingProgress& progress,
                  ListingRecords& records, RecordTable& table);

}  // namespace zobrix
