// Answers requests to the core through the C interface of the web edition, one per line, so
// that the WebAssembly build and the desktop build can be compared on the same requests.
// Texts are hex-encoded UTF-8 ("-" for an empty text), separators and keys decimal code points.
//   C sep text            -> N <bits of the double, 16 hex digits> | X (not a number) | O
//   F sep bits            -> the general form, hex
//   K key tag sep text    -> <key> <focus>
//   Y tag sep before selected after typed -> <the characters inserted> <focus>
//   T sep ticked d p c    -> S <cost sentence> <fuel sentence> | R <focus> | O
// A malformed line is answered with "?".

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "interface.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unhex(std::string_view field, std::string& out) {
    out.clear();
    if (field == "-") return true;
    if (field.size() % 2 != 0) return false;
    out.reserve(field.size() / 2);
    for (std::size_t i = 0; i < field.size(); i += 2) {
        const int hi = hexDigit(field[i]);
        const int lo = hexDigit(field[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

void putHex(std::string_view text) {
    if (text.empty()) {
        std::fputs("-", stdout);
        return;
    }
    for (const char c : text) std::printf("%02x", static_cast<unsigned char>(c));
}

std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = line.find(' ', start);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        fields.push_back(line.substr(start, stop - start));
        start = stop + 1;
    }
    return fields;
}

std::uint32_t number(std::string_view field) {
    return static_cast<std::uint32_t>(std::strtoul(std::string(field).c_str(), nullptr, 10));
}

bool answer(std::string_view line) {
    const std::vector<std::string_view> f = split(line);
    std::string a, b, c;
    if (f[0] == "C" && f.size() == 3 && unhex(f[2], a)) {
        const PoezdkaConversion& r = web::convert(a, number(f[1]));
        if (r.status == POEZDKA_NUMBER) {
            std::printf("N %016" PRIX64, std::bit_cast<std::uint64_t>(r.value));
        } else {
            std::fputs(r.status == POEZDKA_NOT_A_NUMBER ? "X" : "O", stdout);
        }
        return true;
    }
    if (f[0] == "F" && f.size() == 3) {
        const auto bits = std::strtoull(std::string(f[2]).c_str(), nullptr, 16);
        putHex(web::format(std::bit_cast<double>(static_cast<std::uint64_t>(bits)), number(f[1])));
        return true;
    }
    if (f[0] == "K" && f.size() == 5 && unhex(f[4], a)) {
        const PoezdkaKeyDecision& d = web::decide(
            number(f[1]), static_cast<int>(std::strtol(std::string(f[2]).c_str(), nullptr, 10)), a,
            number(f[3]));
        std::printf("%" PRIu32 " %" PRId32, d.key, d.focus);
        return true;
    }
    std::string d;
    if (f[0] == "Y" && f.size() == 7 && unhex(f[3], a) && unhex(f[4], b) && unhex(f[5], c) &&
        unhex(f[6], d)) {
        const web::Typed t =
            web::typed(d, static_cast<int>(std::strtol(std::string(f[1]).c_str(), nullptr, 10)), a,
                       b, c, number(f[2]));
        putHex(t.characters);
        std::printf(" %" PRId32, t.focus);
        return true;
    }
    if (f[0] == "T" && f.size() == 6 && unhex(f[3], a) && unhex(f[4], b) && unhex(f[5], c)) {
        const PoezdkaTrip& t = web::trip(a, b, c, f[2] == "1", number(f[1]));
        if (t.outcome == POEZDKA_SENTENCES) {
            std::fputs("S ", stdout);
            putHex(web::cost(t));
            std::fputs(" ", stdout);
            putHex(web::fuel(t));
        } else if (t.outcome == POEZDKA_REJECTED) {
            std::printf("R %" PRId32, t.focus);
        } else {
            std::fputs("O", stdout);
        }
        return true;
    }
    return false;
}

}  // namespace

int main() {
    char* line = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, stdin)) > 0) {
        std::string_view text(line, static_cast<std::size_t>(length));
        if (text.back() == '\n') text.remove_suffix(1);
        if (!answer(text)) std::fputs("?", stdout);
        std::fputs("\n", stdout);
    }
    std::free(line);
    return 0;
}
