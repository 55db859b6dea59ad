#pragma once

#include "link/SerialDeviceMap.h"

#include <string>
#include <utility>
#include <vector>

namespace varne {

// Windows side of the serial device map: the system's registry map
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM from device names ("\Device\Silabser0") to
// port names ("COM4"). The key is opened for reading only, afresh for every lookup, so that no
// administrator rights are needed and a bridge plugged in later is seen. A value longer than
// 200 bytes counts as absent.
class RegistrySerialDeviceMap : public SerialDeviceMap {
public:
    std::optional<std::string> portFor(const std::string& deviceName) override;

    // Every device name and its port, in the registry's order.
    std::vector<std::pair<std::string, std::string>> listPorts() const;
};

} // namespace varne
