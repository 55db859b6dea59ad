#pragma once

// The serial device map of the system the program runs on.
#ifdef _WIN32
#include "link/RegistrySerialDeviceMap.h"
namespace varne {
using SystemSerialDeviceMap = RegistrySerialDeviceMap;
}
#else
#include "link/SysfsSerialDeviceMap.h"
namespace varne {
using SystemSerialDeviceMap = SysfsSerialDeviceMap;
}
#endif
