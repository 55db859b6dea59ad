#pragma once

#include "app/ProcessList.h"

namespace varne {

// Windows side of the process list: a Tool Help snapshot, each process's executable file name
// (such as "orvex_report.exe") once.
class ToolHelpProcessList : public ProcessList {
public:
    std::vector<std::string> executableNames() override;
};

} // namespace varne
