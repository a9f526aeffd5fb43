#include "reader/log_file.h"

#include <bit>
#include <cstring>

#include "reader/log_files.h"
#include "store/title_store.h"

namespace rova {

LogAccess log_access;

namespace {

// Brings the block holding log_pos into the buffer. false at the end of the
// data (nothing could be read there): the position is then log_size.
bool fill_block() {
    LogAccess& a = log_access;
    if (a.block_valid && a.log_pos >= a.block_start && a.log_pos < a.block_end) return true;
    a.block_start = a.log_pos - a.log_pos % a.block_size;
    std::size_t got = 0;
    if (a.log_stream.seek(a.block_start)) got = a.log_stream.read(a.log_block.data(), a.block_size);
    a.block_end = a.block_start + static_cast<uint32_t>(got);
    a.block_valid = true;
    if (a.log_pos >= a.block_end) {
        // Nothing there (the file shrank while open): treat it as the end.
        a.log_pos = a.log_size;
        return false;
    }
    return true;
}

// Index of the first NUL, CR or 1Ah byte in p[0..n), or n. Eight bytes at
// a time: a word has a byte equal to b where (x ^ b*0101..) has a zero byte,
// and the lowest flagged byte of the zero-byte test is exact.
std::size_t first_dropped_byte(const uint8_t* p, std::size_t n) {
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    auto zero_bytes = [](uint64_t x) { return (x - ones) & ~x & highs; };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        const uint64_t m = zero_bytes(x) | zero_bytes(x ^ (ones * 0x0D)) | zero_bytes(x ^ (ones * 0x1A));
        if (m) return i + static_cast<std::size_t>(std::countr_zero(m) / 8);
    }
    for (; i < n; ++i)
        if (p[i] == 0x00 || p[i] == 0x0D || p[i] == 0x1A) return i;
    return n;
}

}  // namespace

DosFile* log_open(const char* path) {
    LogAccess& a = log_access;
    log_close();
    // Only a plain file is a log: a FIFO or a device would block the
    // program or never end.
    if (!path || !a.log_stream.open(path, FileMode::read_binary, OpenCheck::regular)) return nullptr;
    int64_t size = a.log_stream.size();
    if (size < 0) {
        a.log_stream.close();
        return nullptr;
    }
    if (size > 0) {
        uint8_t last = 0;
        if (a.log_stream.seek(size - 1) && a.log_stream.read(&last, 1) == 1 && last == 0x1A) --size;
    }
    // Positions are 32-bit: a larger file is read up to its first 4 GB.
    if (size > 0xFFFFFFFELL) size = 0xFFFFFFFELL;
    a.log_size = static_cast<uint32_t>(size);
    a.log_pos = 0;
    a.block_start = a.block_end = 0;
    a.block_valid = false;
    return &a.log_stream;
}

int log_open_file(int n) {
    if (!log_open(log_file_path(n))) return -1;
    log_access.cur_file = static_cast<int16_t>(n);
    return 0;
}

bool log_is_open() { return log_access.log_stream.is_open(); }

void log_close() {
    LogAccess& a = log_access;
    a.log_stream.close();
    a.log_size = 0;
    a.log_pos = 0;
    a.block_start = a.block_end = 0;
    a.block_valid = false;
}

int log_seek(uint32_t pos) {
    if (pos >= log_access.log_size) return -1;
    log_access.log_pos = pos;
    return 0;
}

void log_seek_end() { log_access.log_pos = log_access.log_size; }

uint32_t log_tell() { return log_access.log_pos; }

int log_eof() { return log_access.log_pos >= log_access.log_size ? 1 : 0; }

int log_getc() {
    LogAccess& a = log_access;
    if (a.log_pos >= a.log_size || !fill_block()) return -1;
    return a.log_block[a.log_pos++ - a.block_start];
}

char* log_gets(char* buf, int n) {
    LogAccess& a = log_access;
    if (n <= 0 || a.log_pos >= a.log_size) return nullptr;
    // Work on locals: stores through buf may alias the access state, and
    // this runs for every line of every log.
    int stored = 0;
    uint32_t pos = a.log_pos;
    const uint32_t size = a.log_size;
    while (stored < n - 1 && pos < size) {
        a.log_pos = pos;
        if (!fill_block()) {
            pos = a.log_pos;
            break;
        }
        const uint32_t stop = a.block_end < size ? a.block_end : size;
        const uint8_t* p = a.log_block.data() + (pos - a.block_start);
        std::size_t window = stop - pos;
        const std::size_t room = static_cast<std::size_t>(n - 1 - stored);
        if (window > room) window = room;
        // Up to and including the line end, or the whole window.
        const void* lf = std::memchr(p, '\n', window);
        const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const uint8_t*>(lf) - p) + 1 : window;
        // Copy, dropping NUL, CR and 1Ah. A line usually holds only its CR
        // of them, just before the LF: copy whole, then close up from the
        // first dropped byte on.
        char* const d0 = buf + stored;
        std::memcpy(d0, p, take);
        std::size_t i = first_dropped_byte(p, take);
        char* d = d0 + i;
        for (; i < take; ++i) {
            const uint8_t c = p[i];
            *d = static_cast<char>(c);
            d += !(c == 0x00 || c == 0x0D || c == 0x1A);
        }
        stored += static_cast<int>(d - d0);
        pos += static_cast<uint32_t>(take);
        if (lf) break;
    }
    a.log_pos = pos;
    buf[stored] = 0;
    return stored > 0 ? buf : nullptr;
}

int title_seek(TitleRecord* rec, uint32_t pos) {
    TitleInfo* info = title_info(rec);
    if (!info) return -1;
    if (info->file_no != log_access.cur_file || !log_is_open()) {
        if (log_open_file(info->file_no) != 0) return -1;
    }
    return log_seek(pos);
}

void log_set_block_size(uint32_t size) {
    if (size < 1) size = 1;
    if (size > kLogBlockSize) size = kLogBlockSize;
    log_access.block_size = size;
    log_access.block_valid = false;
}

}  // namespace rova
