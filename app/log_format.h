// The text of a log: what comes once before the first record, and each record's text.
#pragma once

#include "app/log_options.h"
#include "app/log_readings.h"

#include <memory>
#include <string>

class LogFormatter {
public:
    virtual ~LogFormatter() = default;
    // Written once, before the first record, where the output starts empty (may be empty).
    virtual std::string Header() = 0;
    // One record, ending with a line break.
    virtual std::string Record(const LogRecord& record) = 0;
};

// readings must outlive the formatter.
std::unique_ptr<LogFormatter> MakeCsvFormatter(const LogReadings& readings);
std::unique_ptr<LogFormatter> MakeJsonFormatter(const LogReadings& readings);
std::unique_ptr<LogFormatter> MakeOpenMetricsFormatter(const LogReadings& readings);
std::unique_ptr<LogFormatter> MakeLogFormatter(LogFormat format, const LogReadings& readings);
