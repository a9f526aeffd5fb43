// The converting layer of the log access over arbitrary bytes declared
// UTF-8 or EUC-JP: reading must end, positions must only grow, and a seek
// to any position the reading passed must deliver again what was delivered
// from there.
//
// The first byte chooses the encoding and the block size, the second the
// sizes of the pieces read; the rest is the log.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "reader/log_file.h"

using namespace rova;

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool dropped(char c) { return c == '\0' || c == '\r' || c == '\x1a'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const std::string path = "/tmp/rova-log-codec-fuzz-" + std::to_string(getpid()) + ".log";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 2, 1, size - 2, f);
    std::fclose(f);

    log_set_forced_encoding((data[0] & 1) ? TextEncoding::euc_jp : TextEncoding::utf8);
    if (!log_open(path.c_str())) return 0;
    log_set_block_size(1 + (data[0] >> 1) * 67);

    // Pieces of 2 to 17 bytes, and of 81 now and then.
    struct Piece {
        uint32_t at;
        std::string text;
        int n;
    };
    std::vector<Piece> pieces;
    std::string all;
    char buf[82];
    for (int k = 0;; ++k) {
        const int n = (k + data[1]) % 7 == 0 ? 81 : 2 + (data[1] + k * 5) % 16;
        const uint32_t at = log_tell();
        if (!log_gets(buf, n)) break;
        const std::size_t len = std::strlen(buf);
        check(len >= 1 && len <= static_cast<std::size_t>(n - 1));
        check(log_tell() > at && log_tell() <= log_access.log_size);
        pieces.push_back({at, buf, n});
        all += buf;
        check(pieces.size() <= size + 1);  // every piece moves on by a byte at least
    }
    check(log_eof() == 1);

    for (std::size_t k = 0; k < pieces.size(); k += 1 + pieces.size() / 64) {
        check(log_seek(pieces[k].at) == 0);
        check(log_gets(buf, pieces[k].n) != nullptr);
        check(pieces[k].text == buf);
    }

    // Byte by byte, the same text with the bytes log_gets drops.
    log_seek(0);
    std::string bytes;
    for (int c; (c = log_getc()) >= 0;) {
        check(bytes.size() <= 2 * size);
        if (!dropped(static_cast<char>(c))) bytes += static_cast<char>(c);
    }
    check(bytes == all);

    log_close();
    log_set_forced_encoding(std::nullopt);
    return 0;
}
