// Key assignment: decoding the items and labels of the "キ" block.
#include "config/key_assign.h"

#include <cstring>

#include "config/command_codes.h"
#include "config/settings.h"
#include "platform/text.h"

namespace rova {
namespace {

// Command codes of the 68 positions, in runs: positions first..first+count-1
// carry the codes code..code+count-1.
struct PositionRun {
    int first;
    int count;
    uint8_t code;
};
constexpr PositionRun kPositionRuns[] = {
    {0, 10, cmd::quit},  // PF1-PF10: 終了 ... ｺﾒﾝﾄ
    {10, 10, cmd::dos},  // S+PF1-PF10: DOS ... 発言
    {20, 10, cmd::write_quit},  // C+PF1-PF10: 書終 ... ｵｰﾄ表
    {30, 10, cmd::cancel_quit},  // SC+PF1-PF10: ｷｬﾝ終 ... 発言2
    {40, 4, cmd::up},  // ↑ ↓ ← →
    {44, 1, cmd::select},
    {45, 1, cmd::ret},
    {46, 1, cmd::esc},
    {47, 2, cmd::parent_back},  // 親← 親→
    {49, 15, cmd::user_first},  // user commands 1-9, A-F
    {64, 4, cmd::select_up_to},  // ↑選 →選 元CMT 無CMT
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The key code of an item of `len` bytes (len >= 1).
uint8_t item_key_code(const char* item, std::size_t len) {
    if (item[0] == '\'' && len >= 2) return static_cast<uint8_t>(item[1]);
    if (item[0] == '^' && len >= 2 && item[1] >= '@' && item[1] <= '_')
        return static_cast<uint8_t>(item[1] - 0x40);
    if (len == 1) return static_cast<uint8_t>(hex_value(item[0]));
    return static_cast<uint8_t>(hex_value(item[0]) * 16 + hex_value(item[1]));
}

// A label of at most 5 bytes (a double-byte character is never split),
// padded with blanks to 5.
void store_label(char (&field)[6], const char* text, std::size_t len) {
    char piece[6];
    char source[256];
    if (len > sizeof source - 1) len = sizeof source - 1;
    std::memcpy(source, text, len);
    source[len] = 0;
    std::size_t n = sjis_copy_cut(piece, source, 5);
    std::memset(field, ' ', 5);
    std::memcpy(field, piece, n);
    field[5] = 0;
}

}  // namespace

uint8_t key_position_command(int position) {
    for (const PositionRun& r : kPositionRuns)
        if (position >= r.first && position < r.first + r.count)
            return static_cast<uint8_t>(r.code + (position - r.first));
    return 0;
}

void key_block_begin() { settings.key_command_map.fill(0); }

void key_block_line(int position, const char* value) {
    if (position < 0 || position >= kKeyPositions) return;
    const uint8_t command = key_position_command(position);
    const char* p = value;
    for (;;) {
        const char* comma = std::strchr(p, ',');
        const bool last = comma == nullptr;
        std::size_t len = last ? std::strlen(p) : static_cast<std::size_t>(comma - p);
        if (last) {
            // Only the last item carries labels: "keys:primary/alternate".
            if (const char* colon = static_cast<const char*>(std::memchr(p, ':', len))) {
                const char* label = colon + 1;
                const char* slash = std::strchr(label, '/');
                KeyLabel& kl = settings.key_labels[position];
                if (slash) {
                    store_label(kl.primary, label, static_cast<std::size_t>(slash - label));
                    store_label(kl.alternate, slash + 1, std::strlen(slash + 1));
                } else {
                    // Without '/' the alternate label stays as it was, so the
                    // built-in alternate text is still used.
                    store_label(kl.primary, label, std::strlen(label));
                }
                len = static_cast<std::size_t>(colon - p);
            }
        }
        // An empty item (",," or a ',' at the end) would decode to key code 0,
        // which the key reader uses for the auto display tick: bind nothing.
        if (len > 0) settings.key_command_map[item_key_code(p, len)] = command;
        if (last) break;
        p = comma + 1;
    }
}

uint8_t lookup_command(uint8_t key_code) { return settings.key_command_map[key_code]; }

}  // namespace rova
