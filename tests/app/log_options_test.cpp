// The arguments of --log, and the exact decimal texts the formats write.
#include "app/command_line.h"
#include "app/log_reading_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Valid lines must parse to RunMode::Log; without options the format is Csv, the interval 1000 ms,
// the count 0 and the output "-". The interval is decimal seconds with at most three decimals, so
// "2.25" gives 2250 ms; exponents, signs, a bare or trailing dot, values below 0.1 s and values
// that overflow are rejected. An explicit count of 0 is rejected although 0 is the value when
// --count is absent.
TEST(LogOptions, EachFormTakesItsFormatIntervalCountAndOutput) {
    const struct {
        std::vector<std::string> args;
        bool valid;
        LogFormat format;
        int64_t intervalMs;
        int64_t count;
        std::string output;
    } cases[] = {
        {{"--log"}, true, LogFormat::Csv, 1000, 0, "-"},
        {{"--log", "json"}, true, LogFormat::Json, 1000, 0, "-"},
        {{"--log=openmetrics", "--output", "/tmp/a.prom"}, true, LogFormat::OpenMetrics, 1000, 0, "/tmp/a.prom"},
        {{"--log", "csv", "--interval", "0.5", "--count", "3"}, true, LogFormat::Csv, 500, 3, "-"},
        {{"--log", "--count=2", "--interval=2.25", "--output=-"}, true, LogFormat::Csv, 2250, 2, "-"},
        {{"--log", "--interval", "86400"}, true, LogFormat::Csv, 86400000, 0, "-"},
        {{"--kernel-interfaces", "--log", "json", "--count", "1"}, true, LogFormat::Json, 1000, 1, "-"},
        {{"--log", "xml"}, false, {}, 0, 0, ""},
        {{"--log=", "--count", "1"}, false, {}, 0, 0, ""},
        {{"--log", "--interval", "0"}, false, {}, 0, 0, ""},          // no busy loop
        {{"--log", "--interval", "0.05"}, false, {}, 0, 0, ""},       // below a tenth of a second
        {{"--log", "--interval", "0.1234"}, false, {}, 0, 0, ""},     // below a millisecond
        {{"--log", "--interval", "1e3"}, false, {}, 0, 0, ""},
        {{"--log", "--interval", "-1"}, false, {}, 0, 0, ""},
        {{"--log", "--interval", "."}, false, {}, 0, 0, ""},
        {{"--log", "--interval", "1."}, false, {}, 0, 0, ""},
        {{"--log", "--interval", "99999999999999999999"}, false, {}, 0, 0, ""},
        {{"--log", "--count", "0"}, false, {}, 0, 0, ""},
        {{"--log", "--count", "x"}, false, {}, 0, 0, ""},
        {{"--log", "--count"}, false, {}, 0, 0, ""},                  // the value is missing
        {{"--log", "--output="}, false, {}, 0, 0, ""},
        {{"--log", "csv", "json"}, false, {}, 0, 0, ""},
        {{"--log", "--dump"}, false, {}, 0, 0, ""},
        {{"--interval", "1"}, false, {}, 0, 0, ""},                   // only with --log
    };
    for (const auto& c : cases) {
        std::string joined;
        // Each argument gets a trailing space, so the trace shows the whole line as typed.
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const CommandLine line = ParseCommandLine(c.args);
        if (!c.valid) {
            EXPECT_EQ(line.mode, RunMode::Invalid);
            // rfind with position 0 only matches at the start, so this checks that the error
            // begins with the program's prefix.
            EXPECT_EQ(line.error.rfind("ardentis: ", 0), 0u) << line.error;
            EXPECT_EQ(line.error.find('\n'), std::string::npos) << "one line";
            continue;
        }
        // ASSERT stops the case here, so the fields are not compared after a failed parse and the
        // error text is printed.
        ASSERT_EQ(line.mode, RunMode::Log) << line.error;
        EXPECT_EQ(line.log.format, c.format);
        EXPECT_EQ(line.log.intervalMs, c.intervalMs);
        EXPECT_EQ(line.log.count, c.count);
        EXPECT_EQ(line.log.output, c.output);
    }
}

// DecimalText writes value / 10^decimals without floating point: 45000 with 3 gives "45", with no
// decimal point once trailing zeros go. A negative count of decimals appends zeros instead, so
// 3600000 with -3 gives "3600000000". INT64_MIN + 1 is the most negative value whose magnitude
// still fits in int64_t.
TEST(LogNumbers, ThousandthsAreWrittenExactlyWithoutTrailingZeros) {
    const struct {
        int64_t value;
        int decimals;
        const char* text;
    } cases[] = {
        {45250, 3, "45.25"},       {45000, 3, "45"},        {0, 3, "0"},
        {5, 3, "0.005"},           {-1500, 3, "-1.5"},      {-5, 3, "-0.005"},
        {1269972, 6, "1.269972"},  {34313, 5, "0.34313"},   {100000, 5, "1"},
        // thousandths of a MHz are hertz: no float rounding on the way
        {5100278000LL, -3, "5100278000000"}, {3600000, -3, "3600000000"},
        {INT64_MIN + 1, 3, "-9223372036854775.807"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecimalText(c.value, c.decimals), c.text) << c.value << " / 10^" << c.decimals;
    }
}

}  // namespace
