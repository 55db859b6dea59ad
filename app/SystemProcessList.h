#pragma once

// The process list of the system the program runs on.
#ifdef _WIN32
#include "app/ToolHelpProcessList.h"
namespace varne {
using SystemProcessList = ToolHelpProcessList;
}
#else
#include "app/ProcProcessList.h"
namespace varne {
using SystemProcessList = ProcProcessList;
}
#endif
