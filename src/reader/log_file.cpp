#include "reader/log_file.h"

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

}  // namespace

DosFile* log_open(const char* path) {
    LogAccess& a = log_access;
    log_close();
    if (!path || !a.log_stream.open(path, FileMode::read_binary)) return nullptr;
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
    int stored = 0;
    while (stored < n - 1 && a.log_pos < a.log_size) {
        if (!fill_block()) break;
        // Take bytes straight from the buffer until the block, the data,
        // the room in buf or the line ends.
        uint32_t stop = a.block_end < a.log_size ? a.block_end : a.log_size;
        const uint8_t* p = a.log_block.data() + (a.log_pos - a.block_start);
        bool line_end = false;
        while (a.log_pos < stop && stored < n - 1) {
            uint8_t c = *p++;
            ++a.log_pos;
            if (c == 0x00 || c == 0x0D || c == 0x1A) continue;
            buf[stored++] = static_cast<char>(c);
            if (c == '\n') {
                line_end = true;
                break;
            }
        }
        if (line_end) break;
    }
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
