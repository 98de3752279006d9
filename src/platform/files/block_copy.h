// Copying a file into another block by block, in large pieces through one
// buffer.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/files/aligned_buffer.h"
#include "platform/files/file.h"

namespace zobrix {

// Copies source, from its position, to destination, at its position, until
// a read yields no bytes, as a loop of block reads and writes would: step
// runs once for every block of block_size bytes (shorter only where a read
// came short), once the block is in the destination. The file is read in
// pieces of the buffer's size, straight into the buffer, and written from
// there; every piece but the first begins on a multiple of that size in
// the destination. After a read error the whole blocks before the failing
// byte have been written and counted, and nothing after them (a block that
// began in the piece before is cut off the destination again); after a
// write error the blocks that reached the file have been counted (a full
// disk keeps the bytes that fitted). Then the error is thrown.
void CopyFileBlocks(File& source, File& destination, std::uint32_t block_size,
                    AlignedBuffer& buffer, const std::function<void(std::uint32_t copied)>& step);

}  // namespace zobrix
