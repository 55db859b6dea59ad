/*
 * Reports the serial ports this computer has, what the port file names and which port discovery
 * chooses for the tester. The configuration files are read with a sink that drops every message.
 * PrintPorts then lists the device map, with by-id link names on non-Windows systems and the
 * registry map on Windows, and the same map object is handed to PortDiscovery. The command gives
 * ExitOk when discovery finds a port and ExitNoTester when it does not.
 */
#include "base/ConfigFiles.h"
#include "base/MessageSink.h"
#include "base/PathText.h"
#include "cli/Command.h"
#include "cli/CommandConfiguration.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "link/PortDiscovery.h"
#include "link/SystemSerialDeviceMap.h"

#include <QCommandLineParser>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

namespace varne::cli {

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// /dev/serial/by-id names, by the device they point at.
std::map<std::string, std::string> stableNames(const fs::path& byIdDirectory) {
    // Keys are the canonical paths the links resolve to, so a port's devicePath finds its stable
    // name. When two links lead to one device, the one iterated last stays.
    std::map<std::string, std::string> names;
    std::error_code ec;
    // Errors go to ec rather than throwing. A missing directory or a failed step ends the loop and
    // keeps the names gathered so far, possibly none.
    for (fs::directory_iterator it(byIdDirectory, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        const fs::path target = fs::canonical(it->path(), linkError);
        // A link that cannot be resolved is skipped silently.
        if (!linkError) {
            names[target.string()] = it->path().string();
        }
    }
    return names;
}

// Labels the Windows bridge names with what they stand for here.
const char* describeDeviceName(const std::string& name) {
    // The label depends only on whether linuxDriverFor gives a non-empty driver for the name.
    return SysfsSerialDeviceMap::linuxDriverFor(name).empty() ? "unknown bridge"
                                                              : "a tty bound to cp210x";
}

void PrintPorts(const SysfsSerialDeviceMap& deviceMap) {
    const auto ports = deviceMap.listPorts();
    const auto byId = stableNames("/dev/serial/by-id");
    std::printf("Serial ports:\n");
    // "none" is printed under the heading when no port is listed, and the loop then prints
    // nothing.
    if (ports.empty()) {
        std::printf("  none\n");
    }
    for (const SysfsSerialPort& port : ports) {
        std::printf("  %-14s driver %-12s", port.devicePath.c_str(), port.driver.c_str());
        if (!port.usbVendorProduct.empty()) {
            std::printf(" usb %s %s", port.usbVendorProduct.c_str(), port.usbProduct.c_str());
        }
        std::printf("\n");
        // The stable name goes on a second line with the first column left blank, so it lines up
        // under the device path.
        if (auto it = byId.find(port.devicePath); it != byId.end()) {
            std::printf("  %-14s also %s\n", "", it->second.c_str());
        }
    }
}
#else
// On Windows the bridge names are the registry map's own.
const char* describeDeviceName(const std::string& /*name*/) {
    return "looked up in the registry's SERIALCOMM map";
}

void PrintPorts(const RegistrySerialDeviceMap& deviceMap) {
    const auto ports = deviceMap.listPorts();
    std::printf("Serial ports (the registry's SERIALCOMM map):\n");
    if (ports.empty()) {
        std::printf("  none\n");
    }
    // Each entry pairs a device name with its port name, and the port is printed first.
    for (const auto& [device, port] : ports) {
        std::printf("  %-14s %s\n", port.c_str(), device.c_str());
    }
}
#endif

// The configuration is read for what discovery looks up; what the label file is for (the Word
// report) is no concern of this command.
class QuietMessages : public MessageSink {
public:
    // Drops every message, so reading the configuration prints nothing even when a file is missing
    // or unreadable.
    void show(const std::string& /*caption*/, const std::string& /*text*/,
              MessageKind /*kind*/) override {}
};

} // namespace

int runPorts(const QStringList& arguments) {
    CommandUsage usage("varne ports");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Lists the serial ports this computer has, says which one port discovery picks for the "
        "tester and why, and what the port file Configure/Varne_Com.txt holds.");
    parser.addHelpOption();
    const QCommandLineOption verboseOption(
        "verbose", "Also list the bridge driver names discovery looks up, in order.");
    usage.addOption(parser, verboseOption);
    parser.addOption(CommandUsage::versionOption());
    // This command refuses positional arguments.
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Refused)) {
        return *done;
    }

    QuietMessages messages;
    const ConfigPaths paths = findCommandConfiguration("varne ports");
    Configuration config;
    // Fills config with what discovery uses: the port from the port file and the bridge driver
    // names.
    ReadConfigFiles(paths, config, messages);

    SystemSerialDeviceMap deviceMap;
    PrintPorts(deviceMap);

    std::printf("\nPort file %s: ", TextOfPath(paths.portFilePath).c_str());
    std::error_code ec;
    // Because ec is passed, an error while testing for the file counts as missing instead of
    // throwing.
    if (!fs::exists(paths.portFilePath, ec)) {
        std::printf("missing\n");
    } else if (config.m_strFilePort.empty()) {
        std::printf("names no port (it must hold COMSTART, the port, COMEND on three lines)\n");
    } else {
        std::printf("names %s\n", config.m_strFilePort.c_str());
    }

    if (parser.isSet(verboseOption)) {
        std::printf("\nDiscovery looks up, in order:\n");
        // An empty entry gets its own explanatory line instead of an arrow line.
        for (const std::string& name : config.deviceNames()) {
            if (name.empty()) {
                std::printf("  (empty: set only when the label file was read)\n");
            } else {
                std::printf("  %s -> %s\n", name.c_str(), describeDeviceName(name));
            }
        }
    }

    PortDiscovery discovery(deviceMap);
    // Discovery works on the same map object that PrintPorts listed, together with the port file's
    // port.
    if (!discovery.FindTesterPort(config.deviceNames(), config.m_strFilePort)) {
        std::printf("\nNo tester port: no CP210x bridge is plugged in and the port file names "
                    "none.\n");
        return ExitNoTester;
    }
    // A non-empty registryPort means discovery chose a bridge. Otherwise the port file's port is
    // reported.
    if (!discovery.registryPort().empty()) {
        std::printf("\nThe tester's port: %s (a CP210x USB bridge)\n",
                    discovery.registryPort().c_str());
    } else {
        std::printf("\nThe tester's port: %s (from the port file; no CP210x bridge is plugged "
                    "in)\n",
                    config.m_strFilePort.c_str());
    }
    return ExitOk;
}

} // namespace varne::cli
