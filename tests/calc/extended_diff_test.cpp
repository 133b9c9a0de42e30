// The software extended type against the x87 FPU, bit for bit, on random and edge operands:
// subnormals, the largest values, exact ties at every rounding position, carries out of the
// significand, overflow and underflow. Each operation runs on POEZDKA_DIFF_COUNT operands
// (10 million unless set), spread over up to eight threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "extended_soft.h"
#include "extended_x87.h"
#include "powers_of_ten.h"
#include "soft_wide.h"

namespace {

using Hard = calc::x87::Extended;
using Soft = calc::soft::Extended;
__extension__ typedef unsigned __int128 Uint128;

constexpr long kDefaultCount = 10'000'000;

long operandCount() {
    const char* text = std::getenv("POEZDKA_DIFF_COUNT");
    return text != nullptr ? std::strtol(text, nullptr, 10) : kDefaultCount;
}

constexpr int kBias = 16383;
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// The raw fields of an extended value.
struct Fields {
    bool negative;
    unsigned biased;
    std::uint64_t significand;
};

template <class T>
T make(Fields f) {
    const T x = T::fromBits({f.significand, static_cast<int>(f.biased) - kBias});
    return f.negative ? -x : x;
}

template <class T>
Fields fieldsOf(T x) {
    return {x.signBit(), x.biasedExponent(), x.significand()};
}

std::string show(Fields f) {
    char text[64];
    std::snprintf(text, sizeof text, "%c%04X:%016llX", f.negative ? '-' : '+', f.biased,
                  static_cast<unsigned long long>(f.significand));
    return text;
}

std::string show(std::optional<double> d) {
    if (!d) return "nullopt";
    char text[64];
    std::snprintf(text, sizeof text, "%a", *d);
    return text;
}

bool same(Fields a, Fields b) {
    return a.negative == b.negative && a.biased == b.biased && a.significand == b.significand;
}

bool same(std::optional<double> a, std::optional<double> b) {
    if (!a || !b) return !a && !b;
    return std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

std::string show(bool b) {
    return b ? "true" : "false";
}
bool same(bool a, bool b) {
    return a == b;
}
std::string show(std::uint64_t n) {
    return std::to_string(n);
}
bool same(std::uint64_t a, std::uint64_t b) {
    return a == b;
}

// Counts disagreements and keeps the first few, with their operands, for the report.
class Mismatches {
public:
    explicit Mismatches(const char* operation) : operation_(operation) {}
    // operands() describes the operands; it is called only for a disagreement.
    template <class R, class Describe>
    void check(R hard, R soft, Describe operands) {
        if (same(hard, soft)) return;
        const std::lock_guard lock(mutex_);
        if (++count_ <= 10) {
            report_ << operation_ << "(" << operands() << "): hardware " << show(hard)
                    << ", software " << show(soft) << "\n";
        }
    }
    ~Mismatches() { EXPECT_EQ(count_, 0) << report_.str(); }

private:
    const char* operation_;
    std::mutex mutex_;
    long count_ = 0;
    std::ostringstream report_;
};

// Operands drawn to reach the edges often: exponents near both ends of the range and near
// one, subnormals, significands with few or all bits set, and significands built to put an
// exact tie (or its nearest neighbours) at a chosen rounding position.
class Operands {
public:
    explicit Operands(std::uint64_t seed) : state_(seed) {}

    // splitmix64: fast, and good enough to spread operands.
    std::uint64_t bits() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n) by a multiplication, not a division.
    unsigned below(unsigned n) { return static_cast<unsigned>(((bits() >> 32) * n) >> 32); }
    bool oneIn(unsigned n) { return below(n) == 0; }
    int between(int lo, int hi) {
        return lo + static_cast<int>(below(static_cast<unsigned>(hi - lo + 1)));
    }

    std::uint64_t significand() {
        switch (below(8)) {
            case 0:
                return ~std::uint64_t{0};
            case 1:
                return kTop | (oneIn(2) ? 0 : std::uint64_t{1} << below(63));
            case 2:  // a few ones at the top, then zeros
                return ~std::uint64_t{0} << below(64);
            case 3:  // random with a run of trailing zeros
                return (bits() | kTop) & (~std::uint64_t{0} << below(64));
            case 4:
                return tieAt(1 + below(64));
            default:
                return bits() | kTop;
        }
    }

    // Bits below position p (the rounding position) set to an exact half, or one unit either
    // side of it, or random.
    std::uint64_t tieAt(unsigned p) {
        std::uint64_t m = bits() | kTop;
        p = std::min(p, 64u);
        const std::uint64_t low = p == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << p) - 1;
        const std::uint64_t half = std::uint64_t{1} << (p - 1);
        m &= ~low;
        switch (below(4)) {
            case 0:
                m |= half;
                break;
            case 1:
                m |= half | 1;
                break;
            case 2:
                m |= half - 1;
                break;
            default:
                m |= bits() & low;
                break;
        }
        return m | kTop;
    }

    unsigned exponent() {
        switch (below(6)) {
            case 0:
                return static_cast<unsigned>(between(1, 80));
            case 1:
                return static_cast<unsigned>(between(0x7FFE - 80, 0x7FFE));
            case 2:
                return static_cast<unsigned>(between(kBias - 80, kBias + 80));
            default:
                return static_cast<unsigned>(between(1, 0x7FFE));
        }
    }

    Fields subnormal() {
        const std::uint64_t m = significand() >> (1 + below(63));
        return {oneIn(2), 0, m != 0 ? m : 1};
    }

    Fields finite() {
        if (oneIn(64)) return {oneIn(2), 0, 0};
        if (oneIn(12)) return subnormal();
        return {oneIn(2), exponent(), significand()};
    }

    // Finite values with now and then an infinity or a NaN (quiet or signalling).
    Fields any() {
        if (oneIn(64)) return {oneIn(2), 0x7FFF, kTop};
        if (oneIn(256)) {
            const std::uint64_t payload = oneIn(2) ? 0 : bits() >> below(64);
            return {oneIn(2), 0x7FFF, kTop | (std::uint64_t{1} << 62) | payload};
        }
        if (oneIn(512)) {
            const std::uint64_t payload = (bits() & ((std::uint64_t{1} << 62) - 1)) | 1;
            return {oneIn(2), 0x7FFF, kTop | payload};
        }
        return finite();
    }

    // A value with unbiased exponent e, which may lie below the normal range (a subnormal,
    // or zero when the significand shifts out).
    Fields withExponent(bool negative, int e, std::uint64_t m) {
        if (e > kBias) return {negative, 0x7FFE, m};
        if (e >= 1 - kBias) return {negative, static_cast<unsigned>(e + kBias), m};
        const int shift = 1 - kBias - e;
        return {negative, 0, shift >= 64 ? 1 : m >> shift};
    }

    // The exponent of a result: near the overflow threshold, near the smallest normal, among
    // the subnormals, below them, or anywhere.
    int resultExponent() {
        switch (below(5)) {
            case 0:
                return between(kBias - 2, kBias + 1);
            case 1:
                return between(1 - kBias - 2, 1 - kBias + 1);
            case 2:
                return between(1 - kBias - 66, 1 - kBias);
            case 3:
                return between(1 - kBias - 70, 1 - kBias - 60);
            default:
                return between(-kBias, kBias);
        }
    }

    std::uint64_t state_;
};

// body(gen) for operandCount() operands, shared among a few threads, each drawing from its
// own generator.
template <class Body>
void forEachOperand(std::uint64_t seed, Body body) {
    const long n = operandCount();
    const long shards = std::clamp<long>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> threads;
    for (long s = 0; s < shards; ++s) {
        threads.emplace_back([=] {
            Operands gen(seed * 1000 + static_cast<std::uint64_t>(s));
            for (long i = s; i < n; i += shards) body(gen);
        });
    }
    for (std::thread& t : threads) t.join();
}

std::string show2(Fields a, Fields b) {
    return show(a) + ", " + show(b);
}

// The edges by name, each once: overflow by rounding, the carry out of the significand,
// subnormal results rounding to zero or up into the normal range, ties at the double's top and
// bottom, whole-number ties, the digit step at 2^64.
TEST(ExtendedDiff, NamedEdges) {
    constexpr Fields kOne{false, kBias, kTop};
    constexpr Fields kTwo{false, kBias + 1, kTop};
    constexpr Fields kHalf{false, kBias - 1, kTop};
    constexpr Fields kLargest{false, 0x7FFE, ~std::uint64_t{0}};
    constexpr Fields kOnePlusUnit{false, kBias, kTop | 1};
    constexpr Fields kBelowTwo{false, kBias, ~std::uint64_t{0}};
    constexpr Fields kBelowOne{false, kBias - 1, ~std::uint64_t{0}};
    constexpr Fields kSmallestNormal{false, 1, kTop};
    constexpr Fields kSmallest{false, 0, 1};
    constexpr Fields kThreeSmallest{false, 0, 3};
    const auto whole = [](std::uint64_t n, bool negative = false) {
        const Fields f = fieldsOf(Hard::fromUint64(n));
        return Fields{negative, f.biased, f.significand};
    };
    struct Case {
        const char* name;
        char operation;  // '*', '/', 'd' (timesTenPlus, b.significand the digit), 'f', 'w'
        Fields a;
        Fields b;
    };
    const Case cases[] = {
        {"largest × 1", '*', kLargest, kOne},
        {"largest × (1 + unit): overflow by rounding", '*', kLargest, kOnePlusUnit},
        {"(2 − unit) × (1 + unit): carry", '*', kBelowTwo, kOnePlusUnit},
        {"(2 − unit)²", '*', kBelowTwo, kBelowTwo},
        {"smallest normal × (1 − unit): up into the normal range", '*', kSmallestNormal, kBelowOne},
        {"smallest subnormal × 1/2: tie to zero", '*', kSmallest, kHalf},
        {"3 subnormal units × 1/2: tie to 2", '*', kThreeSmallest, kHalf},
        {"smallest subnormal ÷ 2", '/', kSmallest, kTwo},
        {"3 subnormal units ÷ 2", '/', kThreeSmallest, kTwo},
        {"1 ÷ largest: subnormal", '/', kOne, kLargest},
        {"largest ÷ smallest subnormal: overflow", '/', kLargest, kSmallest},
        {"(2^64 − 1) × 10 + 9", 'd', whole(~std::uint64_t{0}), {false, 0, 9}},
        {"1844674407370955161 × 10 + 6 = 2^64", 'd', whole(1844674407370955161), {false, 0, 6}},
        {"1844674407370955161 × 10 + 7: tie to 2^64",
         'd',
         whole(1844674407370955161),
         {false, 0, 7}},
        {"1844674407370955161 × 10 + 9", 'd', whole(1844674407370955161), {false, 0, 9}},
        {"-2^63 × 10 + 1", 'd', whole(std::uint64_t{1} << 63, true), {false, 0, 1}},
        {"DBL_MAX + half a unit: overflow", 'f', {false, kBias + 1023, 0xFFFFFFFFFFFFFC00u}, {}},
        {"just below DBL_MAX + half a unit", 'f', {false, kBias + 1023, 0xFFFFFFFFFFFFFBFFu}, {}},
        {"half the smallest subnormal double", 'f', {true, kBias - 1075, kTop}, {}},
        {"0.75 of the smallest subnormal double",
         'f',
         {false, kBias - 1075, 0xC000000000000000u},
         {}},
        {"just below the smallest normal double",
         'f',
         {false, kBias - 1023, ~std::uint64_t{0}},
         {}},
        {"2^63 − 1/2", 'w', {false, kBias + 62, ~std::uint64_t{0}}, {}},
        {"1/2", 'w', kHalf, {}},
        {"3/2", 'w', {false, kBias, 0xC000000000000000u}, {}},
        {"5/2", 'w', {false, kBias + 1, 0xA000000000000000u}, {}},
        {"-0", 'w', {true, 0, 0}, {}},
        {"-1/2", 'w', {true, kBias - 1, kTop}, {}},
    };
    const auto expectSame = [](const Case& c, auto hard, auto soft) {
        EXPECT_TRUE(same(hard, soft))
            << c.name << ": hardware " << show(hard) << ", software " << show(soft);
    };
    for (const Case& c : cases) {
        const Hard ha = make<Hard>(c.a), hb = make<Hard>(c.b);
        const Soft sa = make<Soft>(c.a), sb = make<Soft>(c.b);
        const auto digit = static_cast<unsigned>(c.b.significand);
        switch (c.operation) {
            case '*':
                expectSame(c, fieldsOf(ha * hb), fieldsOf(sa * sb));
                break;
            case '/':
                expectSame(c, fieldsOf(ha / hb), fieldsOf(sa / sb));
                break;
            case 'd':
                expectSame(c, fieldsOf(ha.timesTenPlus(digit)), fieldsOf(sa.timesTenPlus(digit)));
                break;
            case 'f':
                expectSame(c, ha.toDouble(), sa.toDouble());
                break;
            default:
                expectSame(c, fieldsOf(ha.roundToWhole()), fieldsOf(sa.roundToWhole()));
                break;
        }
    }
}

TEST(ExtendedDiff, Multiply) {
    Mismatches m("multiply");
    forEachOperand(1, [&](Operands& gen) {
        Fields a = gen.any();
        Fields b = gen.any();
        const unsigned kind = gen.below(4);
        if (kind == 1 && a.biased != 0 && a.biased != 0x7FFF) {
            // Aimed at a chosen result exponent: overflow, the subnormal range, underflow.
            const int e = gen.resultExponent() - (static_cast<int>(a.biased) - kBias);
            b = gen.withExponent(gen.oneIn(2), e + gen.between(-1, 0), gen.significand());
        } else if (kind == 2) {
            // Odd integers whose product has one bit more than the result can hold (at a
            // subnormal position, more): an exact tie, or a neighbour of one.
            const int extra = gen.oneIn(3) ? gen.between(0, 62) : 0;
            const int total = 65 + extra;
            const int wa = gen.between(total - 64, 64);
            const int wb = total - wa;
            const auto odd = [&](int w) {
                const std::uint64_t top = std::uint64_t{1} << (w - 1);
                const std::uint64_t low = w == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << w) - 1;
                return ((gen.bits() & low) | top | 1) << (64 - w);
            };
            const int ea = gen.between(-8000, 8000);
            a = {gen.oneIn(2), static_cast<unsigned>(ea + kBias), odd(wa)};
            const int target = extra > 0 ? 1 - kBias - extra : gen.between(-kBias, kBias);
            b = gen.withExponent(gen.oneIn(2), target - ea + gen.between(-1, 0), odd(wb));
        }
        m.check(fieldsOf(make<Hard>(a) * make<Hard>(b)), fieldsOf(make<Soft>(a) * make<Soft>(b)),
                [&] { return show2(a, b); });
    });
}

TEST(ExtendedDiff, Divide) {
    Mismatches m("divide");
    forEachOperand(2, [&](Operands& gen) {
        Fields a = gen.any();
        Fields b = gen.any();
        const unsigned kind = gen.below(4);
        if (kind == 1 && a.biased != 0 && a.biased != 0x7FFF) {
            const int e = (static_cast<int>(a.biased) - kBias) - gen.resultExponent();
            b = gen.withExponent(gen.oneIn(2), e + gen.between(0, 1), gen.significand());
        } else if (kind == 2) {
            // A quotient within about a unit of a tie: the dividend is the divisor times a
            // midpoint k + 1/2, cut to its top 64 bits, give or take one.
            const std::uint64_t d = gen.significand();
            const Uint128 product = static_cast<Uint128>(d) * (gen.bits() | kTop) + (d >> 1);
            const int shift = std::countl_zero(static_cast<std::uint64_t>(product >> 64));
            std::uint64_t top = static_cast<std::uint64_t>(product >> (64 - shift));
            top += static_cast<std::uint64_t>(gen.between(-1, 1));
            top |= kTop;
            const int eb = gen.between(-8000, 8000);
            const int target =
                gen.oneIn(3) ? 1 - kBias - gen.between(0, 64) : gen.between(-kBias, kBias);
            b = {gen.oneIn(2), static_cast<unsigned>(eb + kBias), d};
            a = gen.withExponent(gen.oneIn(2), target + eb, top);
        }
        m.check(fieldsOf(make<Hard>(a) / make<Hard>(b)), fieldsOf(make<Soft>(a) / make<Soft>(b)),
                [&] { return show2(a, b); });
    });
}

TEST(ExtendedDiff, TimesTenPlus) {
    Mismatches m("timesTenPlus");
    forEachOperand(3, [&](Operands& gen) {
        Fields x = gen.any();
        if (gen.oneIn(2)) {
            // The running value of a long digit string: a whole number of 55 to 80 bits, where
            // x × 10 starts to round and adding a digit to a multiple of two meets exact ties.
            const int e = gen.between(54, 79);
            const std::uint64_t m0 = gen.significand();
            const std::uint64_t whole = e >= 63 ? m0 : m0 & (~std::uint64_t{0} << (63 - e));
            x = {gen.oneIn(8), static_cast<unsigned>(e + kBias), whole | kTop};
        }
        const unsigned digit = gen.oneIn(64) ? static_cast<unsigned>(gen.bits()) : gen.below(10);
        m.check(fieldsOf(make<Hard>(x).timesTenPlus(digit)),
                fieldsOf(make<Soft>(x).timesTenPlus(digit)),
                [&] { return show(x) + ", " + std::to_string(digit); });
    });
}

TEST(ExtendedDiff, ToDouble) {
    Mismatches m("toDouble");
    forEachOperand(4, [&](Operands& gen) {
        Fields x = gen.any();
        if (!gen.oneIn(4)) {
            // Around the double's range: its top, its smallest normal, its subnormals, and
            // below; the significand tied at the bit where the double's rounding falls.
            int e = 0;
            switch (gen.below(4)) {
                case 0:
                    e = gen.between(1021, 1025);
                    break;
                case 1:
                    e = gen.between(-1022 - 56, -1022);
                    break;
                default:
                    e = gen.between(-1100, 1100);
                    break;
            }
            const int dropped = 11 + (e < -1022 ? -1022 - e : 0);
            const std::uint64_t sig =
                dropped <= 64 ? gen.tieAt(static_cast<unsigned>(dropped)) : gen.significand();
            x = {gen.oneIn(2), static_cast<unsigned>(e + kBias), sig | kTop};
        }
        m.check(make<Hard>(x).toDouble(), make<Soft>(x).toDouble(), [&] { return show(x); });
    });
}

TEST(ExtendedDiff, RoundToWhole) {
    Mismatches m("roundToWhole");
    forEachOperand(5, [&](Operands& gen) {
        Fields x = gen.any();
        if (!gen.oneIn(4)) {
            // Fractions at every position, ties to even and their neighbours, up to 2^64.
            const int e = gen.between(-3, 64);
            const std::uint64_t sig =
                e < 63 ? gen.tieAt(static_cast<unsigned>(std::min(63 - e, 64))) : gen.significand();
            x = {gen.oneIn(2), static_cast<unsigned>(e + kBias), sig | kTop};
        }
        m.check(fieldsOf(make<Hard>(x).roundToWhole()), fieldsOf(make<Soft>(x).roundToWhole()),
                [&] { return show(x); });
    });
}

TEST(ExtendedDiff, ToUint64) {
    Mismatches m("toUint64");
    forEachOperand(6, [&](Operands& gen) {
        Fields x = gen.finite();
        x.negative = false;
        if (x.biased > kBias + 63) {
            x.biased = static_cast<unsigned>(gen.between(kBias - 2, kBias + 63));
        }
        m.check(make<Hard>(x).toUint64(), make<Soft>(x).toUint64(), [&] { return show(x); });
    });
}

TEST(ExtendedDiff, Comparisons) {
    Mismatches equal("==");
    Mismatches less("<");
    Mismatches notLess(">=");
    Mismatches infinite("isInfinite");
    Mismatches negate("unary -");
    forEachOperand(7, [&](Operands& gen) {
        const Fields a = gen.any();
        Fields b = gen.any();
        switch (gen.below(6)) {
            case 0:
                b = a;
                break;
            case 1:  // the other sign, zeros included
                b = {!a.negative, a.biased, a.significand};
                break;
            case 2:  // a neighbour (the stored significand's top bit is the integer bit)
                b = {a.negative, a.biased, a.significand + (gen.oneIn(2) ? 1 : ~std::uint64_t{0})};
                b.significand = a.biased == 0 ? b.significand & ~kTop : b.significand | kTop;
                break;
            case 3:  // the same exponent
                b = {gen.oneIn(2), a.biased, a.biased == 0 ? gen.bits() >> 1 : gen.bits() | kTop};
                break;
            default:
                break;
        }
        const auto operands = [&] { return show2(a, b); };
        const Hard ha = make<Hard>(a), hb = make<Hard>(b);
        const Soft sa = make<Soft>(a), sb = make<Soft>(b);
        equal.check(ha == hb, sa == sb, operands);
        less.check(ha < hb, sa < sb, operands);
        notLess.check(ha >= hb, sa >= sb, operands);
        infinite.check(ha.isInfinite(), sa.isInfinite(), operands);
        negate.check(fieldsOf(-ha), fieldsOf(-sa), operands);
    });
}

TEST(ExtendedDiff, FromDoubleAndUint64) {
    Mismatches fromDouble("fromDouble");
    Mismatches fromUint64("fromUint64");
    forEachOperand(8, [&](Operands& gen) {
        std::uint64_t bits = gen.bits();
        if (gen.oneIn(4)) bits &= 0x800FFFFFFFFFFFFFu;   // a subnormal or zero
        if (gen.oneIn(16)) bits |= 0x7FF0000000000000u;  // infinity or NaN
        const double d = std::bit_cast<double>(bits);
        fromDouble.check(fieldsOf(Hard::fromDouble(d)), fieldsOf(Soft::fromDouble(d)),
                         [&] { return show(std::optional<double>(d)); });
        const std::uint64_t k = gen.bits() >> gen.below(64);
        fromUint64.check(fieldsOf(Hard::fromUint64(k)), fieldsOf(Soft::fromUint64(k)),
                         [&] { return std::to_string(k); });
    });
}

// The stored powers of ten are bit patterns: both types must read them alike.
TEST(ExtendedDiff, PowerTables) {
    Mismatches m("fromBits");
    const auto checkAll = [&](const auto& table) {
        for (const calc::ExtendedBits& b : table) {
            m.check(fieldsOf(Hard::fromBits(b)), fieldsOf(Soft::fromBits(b)),
                    [&] { return std::to_string(b.exponent); });
        }
    };
    checkAll(calc::detail::kSmallPowersOfTen);
    checkAll(calc::detail::kMediumPowersOfTen);
    checkAll(calc::detail::kLargePowersOfTen);
    constexpr Soft kTen = Soft::fromBits(calc::detail::kSmallPowersOfTen[1]);
    static_assert(kTen == Soft::fromUint64(10));
}

// The portable 64 × 64 -> 128 product and 128 ÷ 64 quotient against the compiler's 128-bit
// arithmetic, whichever of them the type is built on.
TEST(ExtendedDiff, PortableWideArithmetic) {
    Mismatches product("multiplyPortable");
    Mismatches quotient("dividePortable");
    const auto edge = [](Operands& gen) {
        switch (gen.below(6)) {
            case 0:
                return ~std::uint64_t{0};
            case 1:
                return kTop;
            case 2:
                return gen.bits() >> gen.below(64);
            case 3:
                return ~std::uint64_t{0} << gen.below(64);
            default:
                return gen.bits();
        }
    };
    forEachOperand(9, [&](Operands& gen) {
        const std::uint64_t a = edge(gen);
        const std::uint64_t b = edge(gen);
        const Uint128 p = static_cast<Uint128>(a) * b;
        const calc::detail::Wide w = calc::detail::multiplyPortable(a, b);
        const auto factors = [&] { return std::to_string(a) + " × " + std::to_string(b); };
        product.check(static_cast<std::uint64_t>(p >> 64), w.hi, factors);
        product.check(static_cast<std::uint64_t>(p), w.lo, factors);

        const std::uint64_t d = edge(gen) | kTop;
        const std::uint64_t hi = gen.oneIn(4) ? d - 1 - gen.below(3) % d : edge(gen) % d;
        const std::uint64_t lo = edge(gen);
        const Uint128 x = (static_cast<Uint128>(hi) << 64) | lo;
        const calc::detail::WideQuotient q = calc::detail::dividePortable({hi, lo}, d);
        const auto operands = [&] {
            return std::to_string(hi) + ":" + std::to_string(lo) + " ÷ " + std::to_string(d);
        };
        quotient.check(static_cast<std::uint64_t>(x / d), q.quotient, operands);
        quotient.check(static_cast<std::uint64_t>(x % d), q.remainder, operands);
    });
}

}  // namespace
