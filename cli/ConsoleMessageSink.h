#pragma once

#include "base/MessageSink.h"

namespace varne::cli {

// Prints information to standard output and warnings and errors to standard error, every
// message as the terminal can show it (a file name that is not UTF-8 with its odd bytes as
// \xHH).
class ConsoleMessageSink : public MessageSink {
public:
    enum class Information { ToStandardOutput, ToStandardError };
    // Information goes to standard error where standard output carries the report itself.
    explicit ConsoleMessageSink(Information information = Information::ToStandardOutput)
        : information_(information) {}

    void show(const std::string& caption, const std::string& text, MessageKind kind) override;

private:
    Information information_;
};

} // namespace varne::cli
