// Long and hostile field texts: ten million digits, blanks or exponent digits, a million
// separators, fraction-zero tails on either side of the extended limit. Each must get the answer
// the reading rules give (a number, not a number, or the overflow), with no recursion (every
// conversion runs on a thread with a 256 KiB stack) and no allocation: convertText allocates
// nothing, and TextToNumber allocates only the message of the exception it throws. Counting
// allocations is why this binary replaces the global operator new and delete, in all their forms.

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "calc/exceptions.h"
#include "calc/number_text.h"
#include "calc/trip.h"

namespace {

std::atomic<std::size_t> allocationCalls{0};
std::atomic<std::size_t> allocatedBytes{0};
std::atomic<std::size_t> deallocationCalls{0};

void* countedAllocation(std::size_t size, std::size_t alignment) noexcept {
    ++allocationCalls;
    allocatedBytes += size;
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    // aligned_alloc wants a size that is a whole number of alignments.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* countedAllocationOrThrow(std::size_t size, std::size_t alignment) {
    if (void* p = countedAllocation(size, alignment)) return p;
    throw std::bad_alloc();
}

void countedDeallocation(void* p) noexcept {
    if (p == nullptr) return;
    ++deallocationCalls;
    std::free(p);
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

// Every replaceable form, so that no allocation made by a library (GoogleTest uses the nothrow
// and aligned ones) is released by the other side's deallocation.
void* operator new(std::size_t size) {
    return countedAllocationOrThrow(size, kPlain);
}
void* operator new[](std::size_t size) {
    return countedAllocationOrThrow(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t al) {
    return countedAllocationOrThrow(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al) {
    return countedAllocationOrThrow(size, static_cast<std::size_t>(al));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return countedAllocation(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return countedAllocation(size, static_cast<std::size_t>(al));
}
void operator delete(void* p) noexcept {
    countedDeallocation(p);
}
void operator delete[](void* p) noexcept {
    countedDeallocation(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedDeallocation(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedDeallocation(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    countedDeallocation(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    countedDeallocation(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    countedDeallocation(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    countedDeallocation(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    countedDeallocation(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    countedDeallocation(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    countedDeallocation(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    countedDeallocation(p);
}

namespace {

using calc::ConversionStatus;

constexpr std::size_t kTenMillion = 10'000'000;
constexpr std::size_t kMillion = 1'000'000;

std::string repeat(std::string_view piece, std::size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t k = 0; k < times; ++k) s += piece;
    return s;
}

// Runs f on a thread whose stack is far too small for anything that recurses per character.
void onSmallStack(const std::function<void()>& f) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    auto call = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, call, const_cast<std::function<void()>*>(&f)), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
}

struct Allocations {
    std::size_t calls;
    std::size_t bytes;
};

template <typename F>
Allocations countAllocations(F&& f) {
    const std::size_t calls = allocationCalls;
    const std::size_t bytes = allocatedBytes;
    f();
    return {allocationCalls - calls, allocatedBytes - bytes};
}

enum class Outcome { number, notANumber, overflow };

const char* describe(Outcome o) {
    switch (o) {
        case Outcome::number:
            return "a number";
        case Outcome::notANumber:
            return "EConvertError";
        case Outcome::overflow:
            return "EOverflow";
    }
    return "?";
}

struct LongCase {
    const char* name;
    std::function<std::string()> text;
    char32_t separator;
    Outcome outcome;
    double value = 0;
    // The digit-by-digit N rounds at every step once it leaves 64 bits, so a value built from
    // thousands of digits is only known to within a relative error of about steps × 2^-63.
    double relativeError = 0;
};

// 1 × 10^4932 is below the largest extended value (1.18973... × 10^4932); 2 × 10^4932 and
// 10^4933 are above it.
const LongCase kCases[] = {
    {"ten million digits", [] { return repeat("7", kTenMillion); }, U',', Outcome::notANumber},
    {"ten million zeros", [] { return repeat("0", kTenMillion); }, U',', Outcome::number, 0},
    {"ten million leading zeros", [] { return repeat("0", kTenMillion) + "12,5"; }, U',',
     Outcome::number, 12.5},
    {"ten million fraction zeros before a digit: X - F <= -5120",
     [] { return "0," + repeat("0", kTenMillion) + "1"; }, U',', Outcome::number, 0},
    {"ten million trailing fraction zeros: N beyond the extended range",
     [] { return "12,5" + repeat("0", kTenMillion); }, U',', Outcome::notANumber},
    {"4930 trailing fraction zeros: N = 1.18E4932 fits", [] { return "11,8" + repeat("0", 4930); },
     U',', Outcome::number, 11.8, 4940 * 0x1p-63},
    {"4930 trailing fraction zeros: N = 1.25E4932 does not fit",
     [] { return "12,5" + repeat("0", 4930); }, U',', Outcome::notANumber},
    {"N = 1E4932 scaled by E-4932", [] { return "1" + repeat("0", 4932) + "E-4932"; }, U',',
     Outcome::number, 1, 4940 * 0x1p-63},
    {"N = 2E4932 scaled by E-4999", [] { return "2" + repeat("0", 4932) + "E-4999"; }, U',',
     Outcome::notANumber},
    {"N = 1E4933 with X - F far below -5120",
     [] { return "0," + repeat("0", kTenMillion) + "1" + repeat("0", 4933); }, U',',
     Outcome::notANumber},
    {"ten million blanks", [] { return repeat(" ", kTenMillion); }, U',', Outcome::notANumber},
    {"a digit between ten million blanks each side",
     [] { return repeat(" ", kTenMillion) + "7" + repeat(" ", kTenMillion); }, U',',
     Outcome::number, 7},
    {"ten million blanks inside", [] { return "7" + repeat(" ", kTenMillion) + "7"; }, U',',
     Outcome::notANumber},
    {"ten million tabs", [] { return repeat("\t", kTenMillion); }, U',', Outcome::notANumber},
    {"a million separators", [] { return repeat(",", kMillion); }, U',', Outcome::notANumber},
    {"a digit and a million separators", [] { return "1" + repeat(",", kMillion); }, U',',
     Outcome::notANumber},
    {"a million U+066B separators", [] { return repeat("\u066B", kMillion); }, U'\u066B',
     Outcome::notANumber},
    {"a million full stops with the separator U+066B", [] { return "1" + repeat(".", kMillion); },
     U'\u066B', Outcome::notANumber},
    {"a million first bytes of U+066B", [] { return "1" + repeat("\xD9", kMillion); }, U'\u066B',
     Outcome::notANumber},
    {"a million signs", [] { return repeat("-", kMillion) + "1"; }, U',', Outcome::notANumber},
    {"a million exponent signs", [] { return "1E" + repeat("+", kMillion); }, U',',
     Outcome::notANumber},
    {"a million exponent letters", [] { return "1" + repeat("E", kMillion); }, U',',
     Outcome::notANumber},
    {"ten million exponent zeros, then 1", [] { return "1E" + repeat("0", kTenMillion) + "1"; },
     U',', Outcome::number, 10},
    {"ten million exponent zeros, then 400", [] { return "1E" + repeat("0", kTenMillion) + "400"; },
     U',', Outcome::overflow},
    {"ten million exponent zeros, then -400",
     [] { return "1E-" + repeat("0", kTenMillion) + "400"; }, U',', Outcome::number, 0},
    {"ten million exponent digits: the 500 stop leaves them",
     [] { return "1E" + repeat("1", kTenMillion); }, U',', Outcome::notANumber},
    {"ten million digits of an exponent that stays 0, then a blank tail",
     [] { return "5,E" + repeat("0", kTenMillion) + repeat(" ", kTenMillion); }, U',',
     Outcome::number, 5},
    {"a zero byte after the number", [] { return "12" + std::string(kMillion, '\0'); }, U',',
     Outcome::notANumber},
};

void PrintTo(const LongCase& c, std::ostream* os) {
    *os << c.name;
}

class LongInput : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongInput, IsAnsweredOnASmallStackWithoutAllocating) {
    const LongCase& c = GetParam();
    const std::string text = c.text();

    Outcome status = Outcome::number;
    double value = 0;
    Allocations convertAllocations{};
    Allocations throwAllocations{};
    std::size_t messageSize = 0;
    bool sameAsConvertText = true;
    onSmallStack([&] {
        calc::Conversion converted{};
        convertAllocations =
            countAllocations([&] { converted = calc::convertText(text, c.separator); });
        status = converted.status == ConversionStatus::ok         ? Outcome::number
                 : converted.status == ConversionStatus::overflow ? Outcome::overflow
                                                                  : Outcome::notANumber;
        value = converted.value;
        throwAllocations = countAllocations([&] {
            try {
                const double d = calc::TextToNumber(text, c.separator);
                sameAsConvertText = status == Outcome::number && d == value;
            } catch (const calc::EConvertError& e) {
                messageSize = e.message().size();
                sameAsConvertText = status == Outcome::notANumber;
            } catch (const calc::EOverflow& e) {
                messageSize = e.message().size();
                sameAsConvertText = status == Outcome::overflow;
            }
        });
    });

    ASSERT_EQ(describe(status), std::string(describe(c.outcome))) << c.name;
    if (c.outcome == Outcome::number) {
        if (c.relativeError == 0) {
            EXPECT_EQ(value, c.value) << c.name;
        } else {
            EXPECT_NEAR(value, c.value, c.value * c.relativeError) << c.name;
        }
    }
    EXPECT_TRUE(sameAsConvertText) << c.name << ": TextToNumber and convertText differ";

    EXPECT_EQ(convertAllocations.calls, 0u) << c.name;
    switch (c.outcome) {
        case Outcome::number:
            EXPECT_EQ(throwAllocations.calls, 0u) << c.name;
            break;
        case Outcome::overflow:
            EXPECT_EQ(messageSize, std::string_view("Floating point overflow").size());
            EXPECT_LE(throwAllocations.calls, 1u) << c.name;
            EXPECT_LE(throwAllocations.bytes, 64u) << c.name;
            break;
        case Outcome::notANumber:
            // "'" + text + "' is not a valid floating point value", allocated once.
            EXPECT_EQ(
                messageSize,
                text.size() + std::string_view("'' is not a valid floating point value").size())
                << c.name;
            EXPECT_EQ(throwAllocations.calls, 1u) << c.name;
            EXPECT_LE(throwAllocations.bytes, messageSize + 64) << c.name;
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, LongInput, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

// A press with ten million characters in the fields reads them like short ones.
TEST(LongInputTrip, LongFieldsGiveTheSentencesOfTheirShortForms) {
    const std::string distance = repeat("0", kTenMillion) + "120" + repeat(" ", kTenMillion);
    const std::string price = repeat(" ", kTenMillion) + "45,5" + repeat("0", 4000);
    calc::TripOutcome outcome;
    onSmallStack([&] { outcome = calc::calculateTrip({distance, price, "8", true, U','}); });
    ASSERT_TRUE(std::holds_alternative<calc::TripSentences>(outcome));
    const auto& s = std::get<calc::TripSentences>(outcome);
    EXPECT_EQ(s.cost, "Поездка в город  и обратно обойдется в 873,6 руб.");
    EXPECT_EQ(s.fuel, "расход топлива составит  19,2 л.");
}

TEST(LongInputTrip, ARejectedLongFieldAllocatesNothing) {
    const std::string blanks = repeat(" ", kTenMillion);
    const std::string digits = repeat("9", kTenMillion);
    calc::TripOutcome outcome;
    Allocations allocations{};
    onSmallStack([&] {
        allocations = countAllocations([&] {
            outcome = calc::calculateTrip({blanks, "", digits, true, U','});
        });
    });
    ASSERT_TRUE(std::holds_alternative<calc::TripRejection>(outcome));
    // Ten million blanks are not an empty text.
    EXPECT_EQ(std::get<calc::TripRejection>(outcome).focus, calc::Control::Edit2);
    EXPECT_EQ(allocations.calls, 0u);
}

}  // namespace

namespace {

// Each replaceable allocation function reaches the counting one, and each deallocation the
// matching free: a form left to the library would pair its allocator with ours (ASan reports
// that as alloc-dealloc-mismatch) and would go uncounted.
struct AllocationForm {
    const char* name;
    void* (*allocate)();
    void (*release)(void*);
    std::size_t alignment;
};

constexpr auto kWide = std::align_val_t{256};
constexpr std::size_t kSize = 40;

const AllocationForm kAllocationForms[] = {
    {"new, delete", [] { return ::operator new(kSize); }, [](void* p) { ::operator delete(p); },
     kPlain},
    {"new, sized delete", [] { return ::operator new(kSize); },
     [](void* p) { ::operator delete(p, kSize); }, kPlain},
    {"new[], delete[]", [] { return ::operator new[](kSize); },
     [](void* p) { ::operator delete[](p); }, kPlain},
    {"new[], sized delete[]", [] { return ::operator new[](kSize); },
     [](void* p) { ::operator delete[](p, kSize); }, kPlain},
    {"nothrow new, nothrow delete", [] { return ::operator new(kSize, std::nothrow); },
     [](void* p) { ::operator delete(p, std::nothrow); }, kPlain},
    {"nothrow new, delete", [] { return ::operator new(kSize, std::nothrow); },
     [](void* p) { ::operator delete(p); }, kPlain},
    {"nothrow new[], nothrow delete[]", [] { return ::operator new[](kSize, std::nothrow); },
     [](void* p) { ::operator delete[](p, std::nothrow); }, kPlain},
    {"aligned new, aligned delete", [] { return ::operator new(kSize, kWide); },
     [](void* p) { ::operator delete(p, kWide); }, 256},
    {"aligned new, sized aligned delete", [] { return ::operator new(kSize, kWide); },
     [](void* p) { ::operator delete(p, kSize, kWide); }, 256},
    {"aligned new[], aligned delete[]", [] { return ::operator new[](kSize, kWide); },
     [](void* p) { ::operator delete[](p, kWide); }, 256},
    {"aligned new[], sized aligned delete[]", [] { return ::operator new[](kSize, kWide); },
     [](void* p) { ::operator delete[](p, kSize, kWide); }, 256},
    {"aligned nothrow new, aligned nothrow delete",
     [] { return ::operator new(kSize, kWide, std::nothrow); },
     [](void* p) { ::operator delete(p, kWide, std::nothrow); }, 256},
    {"aligned nothrow new[], aligned nothrow delete[]",
     [] { return ::operator new[](kSize, kWide, std::nothrow); },
     [](void* p) { ::operator delete[](p, kWide, std::nothrow); }, 256},
};

void* volatile allocationSink = nullptr;

TEST(AllocationCount, EveryFormOfNewAndDeleteIsTheCountedOne) {
    for (const AllocationForm& form : kAllocationForms) {
        const std::size_t calls = allocationCalls;
        const std::size_t bytes = allocatedBytes;
        const std::size_t releases = deallocationCalls;
        void* p = form.allocate();
        allocationSink = p;
        ASSERT_NE(p, nullptr) << form.name;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % form.alignment, 0u) << form.name;
        EXPECT_EQ(allocationCalls - calls, 1u) << form.name;
        EXPECT_EQ(allocatedBytes - bytes, kSize) << form.name;
        form.release(allocationSink);
        EXPECT_EQ(deallocationCalls - releases, 1u) << form.name;
    }
}

}  // namespace
