/*
 * Answers serial device lookups from the registry's SERIALCOMM values, whose names are device
 * names and whose data are port names. Each public call opens its own ReadOnlyKey, which closes on
 * return. portFor reads one value by name and listPorts walks the values by index. Both pass the
 * data through TextOf without checking its registry type.
 */
#include "link/RegistrySerialDeviceMap.h"

#include "base/WideText.h"

#include <windows.h>

namespace varne {

namespace {

constexpr wchar_t kSerialCommKey[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr DWORD kLongestValueBytes = 200;

// The key opened for reading, closed with its owner.
class ReadOnlyKey {
public:
    // KEY_QUERY_VALUE is enough to read and to enumerate values. A failed open leaves a null key,
    // which both lookups take as nothing found.
    ReadOnlyKey() {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_QUERY_VALUE, &key_) !=
            ERROR_SUCCESS) {
            key_ = nullptr;
        }
    }
    ~ReadOnlyKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    ReadOnlyKey(const ReadOnlyKey&) = delete;
    ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The value's data as text whatever its type, cut at its first terminating zero.
std::string TextOf(const wchar_t* data, DWORD bytes) {
    // The byte count is cut to whole characters, and the data need not end in a zero. For example,
    // 10 bytes of "COM4\0" make 5 characters, cut to "COM4".
    std::wstring_view text(data, bytes / sizeof(wchar_t));
    if (const auto end = text.find(L'\0'); end != std::wstring_view::npos) {
        text = text.substr(0, end);
    }
    return Utf8OfWide(text);
}

} // namespace

std::optional<std::string> RegistrySerialDeviceMap::portFor(const std::string& deviceName) {
    const ReadOnlyKey key;
    if (key.get() == nullptr) {
        return std::nullopt;
    }
    wchar_t data[kLongestValueBytes / sizeof(wchar_t)] = {};
    DWORD bytes = sizeof data;
    const std::wstring name = WideOfUtf8(deviceName);
    // Data larger than the 100-character buffer fails the query and gives nullopt, as a missing
    // value does.
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                         &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return TextOf(data, bytes);
}

std::vector<std::pair<std::string, std::string>> RegistrySerialDeviceMap::listPorts() const {
    std::vector<std::pair<std::string, std::string>> ports;
    const ReadOnlyKey key;
    if (key.get() == nullptr) {
        return ports;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        // Goes in as the buffer's size in characters and comes back as the name's length without
        // its terminator.
        DWORD nameLength = 256;
        wchar_t data[kLongestValueBytes / sizeof(wchar_t)] = {};
        DWORD bytes = sizeof data;
        const LONG status = RegEnumValueW(key.get(), index, name, &nameLength, nullptr, nullptr,
                                          reinterpret_cast<BYTE*>(data), &bytes);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        // Any other status, such as a name or data too long for the buffers, skips that entry and
        // goes on to the next index.
        if (status == ERROR_SUCCESS) {
            ports.emplace_back(Utf8OfWide(std::wstring_view(name, nameLength)),
                               TextOf(data, bytes));
        }
    }
    return ports;
}

} // namespace varne
