// Long and hostile field texts: ten million digits, blanks or exponent digits, a million
// separators, fraction-zero tails on either side of the extended limit. Each must get the answer
// the reading rules give (a number, not a number, or the overflow), with no recursion (every
// conversion runs on a thread with a 256 KiB stack) and no allocation: convertText allocates
// nothing, and TextToNumber allocates only the message of the exception it throws. Counting
// allocations is why this binary replaces the global operator new.

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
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
#include "long_input_cases.h"

namespace {

std::atomic<std::size_t> allocationCalls{0};
std::atomic<std::size_t> allocatedBytes{0};

void* countedAllocation(std::size_t size) {
    ++allocationCalls;
    allocatedBytes += size;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return countedAllocation(size);
}
void* operator new[](std::size_t size) {
    return countedAllocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace rows;
using calc::ConversionStatus;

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
