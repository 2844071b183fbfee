#pragma once
// Moving a large stored (-lh0-) member on two threads: a second thread reads ahead into a few large
// buffers and takes the CRC-16 of each piece, while the calling thread writes the pieces before it, to
// the archive when packing or to the member's file when extracting. Reading and writing then overlap
// instead of adding up; every byte is still read once, and the CRC is that of exactly the bytes written,
// whatever happens to the file meanwhile.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/FileSystem.h"
#include "platform/unlha32/ByteSource.h"
#include "platform/unlha32/FileWriter.h"
#include "platform/unlha32/LhaHeader.h"
#include "platform/unlha32/Progress.h"
#include "platform/unlha32/Sink.h"

namespace corvane::lha {

// Returned when the two threads do not pay (less than 1 MiB, one processor): nothing was read or
// written, and the caller moves the data in one pass through its own buffer.
inline constexpr int kOnOneThread = -1;

// Packing: reads `file` from its current offset to its end (growth included, as a single pass would) and
// appends it to `out`, giving its CRC and size and reporting progress. 0, kOnOneThread, or an UNLHA_ERROR
// status (UNLHA_ERROR_FILE_OPEN for a read error, the writer's status, UNLHA_ERROR_CANCELLED).
int StoreOnTwoThreads(fsys::TFile& file, TFileWriter& out, TProgress& progress, uint16_t& crc,
                      uint64_t& total);

// Extracting: the member's stored bytes from `source` into `sink`, giving their CRC (which the caller
// checks). 0, kOnOneThread, UNLHA_ERROR_FILE_OPEN when the archive cannot be read, or the sink's status.
int ExtractOnTwoThreads(const TByteSource& source, const TMember& member, TSink& sink, uint16_t& crc);

// Reads `size` bytes of file into buffer (fewer only at its end), giving the count; 0, or
// UNLHA_ERROR_FILE_OPEN for a read error. Every read of a file being packed goes through it.
int ReadChunk(fsys::TFile& file, uint8_t* buffer, size_t size, size_t& got);

// For the tests: false makes both answer kOnOneThread always; and a stand-in for TFile::Read in every
// read of a file being packed (nullptr restores the real one): 0 or an errno value, as that gives.
void UseTwoThreads(bool use);
using TReadFunction = int (*)(fsys::TFile& file, void* buffer, size_t size, size_t& got);
void SetReadForTesting(TReadFunction read);

}  // namespace corvane::lha
