// The Windows side of the platform pieces, on Windows itself (under Wine in CI).
#include "app/ToolHelpProcessList.h"
#include "base/BoundedFile.h"
#include "base/CNumberConventions.h"
#include "base/LoginName.h"
#include "base/PathText.h"
#include "base/WideText.h"
#include "link/CMSComm.h"
#include "link/PortDiscovery.h"
#include "link/RegistrySerialDeviceMap.h"
#include "report/files/FileNameText.h"
#include "report/files/OutputFile.h"
#include "report/files/ReportFileName.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace varne {
namespace {

// A folder of its own below the system's temporary folder, with a name that is not ASCII.
class WindowsFolder : public ::testing::Test {
protected:
    // The process id keeps the folders of simultaneous runs apart, and remove_all first clears
    // anything an earlier run with the same id left behind.
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  (L"varne-\u00e9t\u00e9-" + std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // The error_code overload keeps TearDown from throwing when something cannot be removed.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    static std::string Contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // Read in binary mode, so "\r\n" comes back exactly as written.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t EntriesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
};

// writeOutputFile must write bytes unchanged and replace an existing file completely, even with a
// much larger one (10 bytes, then 100000). A single entry afterwards shows that no temporary file
// is left.
TEST_F(WindowsFolder, OutputRoadWritesNewAndReplacesExistingFilesWhole) {
    const fs::path report = folder_ / L"r\u00e9sum\u00e9.txt";
    std::string error;
    const std::string first = "one\r\ntwo\n";
    ASSERT_TRUE(writeOutputFile(report, first, error)) << error;
    EXPECT_EQ(Contents(report), first); // no line-end translation

    const std::string second(100000, 'x');
    ASSERT_TRUE(writeOutputFile(report, second, error)) << error;
    EXPECT_EQ(Contents(report), second);
    EXPECT_EQ(EntriesInFolder(), 1u) << "no temporary file is left";
}

// A file with the read-only attribute is refused, with its name in the error, and keeps its
// content. The attribute is reset after the refused write.
TEST_F(WindowsFolder, OutputRoadRefusesAReadOnlyFileAndADirectoryAndKeepsThem) {
    const fs::path report = folder_ / "kept.txt";
    std::string error;
    ASSERT_TRUE(writeOutputFile(report, std::string("earlier"), error)) << error;
    ASSERT_TRUE(SetFileAttributesW(report.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(writeOutputFile(report, std::string("later"), error));
    EXPECT_NE(error.find("kept.txt"), std::string::npos) << error;
    SetFileAttributesW(report.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Contents(report), "earlier");

    fs::create_directory(folder_ / "folder");
    EXPECT_FALSE(writeOutputFile(folder_ / "folder", std::string("x"), error));
    // The two entries are kept.txt and the folder, so neither refused write left anything behind.
    EXPECT_EQ(EntriesInFolder(), 2u);
}

// writeNewFile gives Taken for an existing name and leaves the first content in place.
TEST_F(WindowsFolder, NewFilesNeverReplaceAName) {
    const fs::path report = folder_ / "new.txt";
    std::string error;
    EXPECT_EQ(writeNewFile(report, std::string("first"), error), NewFileResult::Written) << error;
    EXPECT_EQ(writeNewFile(report, std::string("second"), error), NewFileResult::Taken);
    EXPECT_EQ(Contents(report), "first");
    EXPECT_EQ(EntriesInFolder(), 1u);
}

// For the same time point, number 2 gives the stem of number 1 followed by "_2".
TEST_F(WindowsFolder, ReportNamesTakeTheNextNumberInTheSameSecond) {
    const auto now = std::chrono::system_clock::now();
    const fs::path first = ReportFileName(folder_, now, ".txt", 1);
    const fs::path second = ReportFileName(folder_, now, ".txt", 2);
    EXPECT_TRUE(first.filename().native().starts_with(L"Varne_Report_"));
    EXPECT_EQ(second.stem().native(), first.stem().native() + L"_2");
}

TEST_F(WindowsFolder, BoundedReadsTellMissingTooLargeAndDirectories) {
    const fs::path file = folder_ / L"\u00e4.bin";
    // A 100-byte file is read with a limit of 100 but is TooLarge with a limit of 99, so the limit
    // includes its own size.
    std::ofstream(file, std::ios::binary) << std::string(100, 'a');
    EXPECT_TRUE(ReadBoundedFile(file, 100, FileDemand::RegularFile).read());
    EXPECT_EQ(ReadBoundedFile(file, 99, FileDemand::RegularFile).status,
              FileReadStatus::TooLarge);
    EXPECT_EQ(ReadBoundedFile(folder_ / "none", 10, FileDemand::RegularFile).status,
              FileReadStatus::Missing);
    // A folder is NotRegular even under AnyReadable.
    EXPECT_EQ(ReadBoundedFile(folder_, 10, FileDemand::AnyReadable).status,
              FileReadStatus::NotRegular);
}

TEST(WindowsText, PathsAndTextRoundTripThroughUtf8) {
    // These UTF-8 bytes are the same text as the wide literal checked below, so both conversion
    // directions are tested.
    const std::string text = "Varne \xc3\xa9t\xc3\xa9 \xe2\x84\xa6";
    EXPECT_EQ(TextOfPath(PathOfText(text)), text);
    EXPECT_EQ(PathOfText(text).native(), L"Varne \u00e9t\u00e9 \u2126");
    EXPECT_EQ(Utf8OfWide(WideOfUtf8(text)), text);
    EXPECT_EQ(FileNameOf(QString::fromUtf8(text.c_str())).native(), PathOfText(text).native());
}

TEST(WindowsText, CommandLineArgumentsComeAsTheSystemHasThem) {
    // With (0, nullptr), the arguments come from the system's command line rather than from argv;
    // the first is this program's path.
    const QStringList arguments = ArgumentsOfCommandLine(0, nullptr);
    ASSERT_FALSE(arguments.isEmpty());
    EXPECT_TRUE(arguments.front().endsWith(QStringLiteral("windows_platform_test.exe"),
                                           Qt::CaseInsensitive))
        << arguments.front().toStdString();
}

TEST(WindowsText, ShortcutFoldersExpandEnvironmentVariables) {
    // The variable is set in this process's environment, and ShortcutFileNameOf expands the %NAME%
    // form.
    SetEnvironmentVariableW(L"VARNE_TEST_HOME", L"C:\\Users\\t\u00e9");
    EXPECT_EQ(ShortcutFileNameOf(QStringLiteral("%VARNE_TEST_HOME%\\Documents")).native(),
              L"C:\\Users\\t\u00e9\\Documents");
}

TEST(WindowsNumbers, ScopeUsesAPointWhateverTheUsersLocale) {
    // This locale writes decimals with a comma; CNumberScope must bring back a point while it
    // lives, and the locale goes back to "C" afterwards so that later tests are not affected.
    std::setlocale(LC_NUMERIC, "German_Germany.1252");
    {
        const CNumberScope scope;
        char text[16] = {};
        std::snprintf(text, sizeof text, "%.1f", 2.5);
        EXPECT_STREQ(text, "2.5");
    }
    std::setlocale(LC_NUMERIC, "C");
}

TEST(WindowsUser, LoginAndFullNamesAreKnown) {
    EXPECT_FALSE(LoginName().empty());
    EXPECT_FALSE(FullUserName().empty());
}

// The process snapshot must list this test's own executable, compared without regard to case.
TEST(WindowsProcesses, TheSnapshotHoldsThisProgram) {
    ToolHelpProcessList processes;
    const auto names = processes.executableNames();
    EXPECT_NE(std::find_if(names.begin(), names.end(),
                           [](const std::string& name) {
                               return _stricmp(name.c_str(), "windows_platform_test.exe") == 0;
                           }),
              names.end());
}

// The registry map, as discovery reads it: names in their fixed order, the first present wins.
class SerialCommMap : public ::testing::Test {
protected:
    // The key is created volatile, so the values do not outlive a restart; writing under
    // HKEY_LOCAL_MACHINE needs the rights to do so.
    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0,
                                  nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &key_,
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // Only the two values these tests set are removed.
        for (const wchar_t* name : {L"\\Device\\slabser0", L"\\Device\\Silabser0"}) {
            RegDeleteValueW(key_, name);
        }
        RegCloseKey(key_);
    }
    void Map(const wchar_t* device, const wchar_t* port) {
        // The size is in bytes and includes the terminating null, as REG_SZ data carries it.
        ASSERT_EQ(RegSetValueExW(key_, device, 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                                 static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    HKEY key_ = nullptr;
};

// Both slabser0 and Silabser0 are mapped. cyg_ser0x is not mapped and is passed over, and slabser0
// comes before Silabser0 in the list, so COM5 is chosen over COM7.
TEST_F(SerialCommMap, DiscoveryTakesTheFirstNamePresentInOrder) {
    Map(L"\\Device\\slabser0", L"COM5");
    Map(L"\\Device\\Silabser0", L"COM7");
    RegistrySerialDeviceMap map;
    EXPECT_EQ(map.portFor("\\Device\\Silabser0").value_or(""), "COM7");
    EXPECT_FALSE(map.portFor("\\Device\\nothing").has_value());

    PortDiscovery discovery(map);
    ASSERT_TRUE(discovery.FindTesterPort({"\\Device\\cyg_ser0x", "\\Device\\slabser0",
                                          "\\Device\\Silabser0"},
                                         ""));
    EXPECT_EQ(discovery.registryPort(), "COM5");

    const auto ports = map.listPorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(),
                        std::pair<std::string, std::string>("\\Device\\Silabser0", "COM7")),
              ports.end());
}

// COM97 is taken to be absent. Opening it must fail with NotFound and a message, and settings with
// q in the parity place are refused.
TEST(WindowsSerialPort, AMissingPortIsToldAsNotFound) {
    CMSComm comm;
    comm.SetPortName(QStringLiteral("COM97"));
    ASSERT_TRUE(comm.SetSettings(QStringLiteral("38400,n,8,1")));
    EXPECT_FALSE(comm.SetPortOpen(true));
    EXPECT_EQ(comm.lastPortError(), CommPortError::NotFound);
    EXPECT_FALSE(comm.lastError().isEmpty());
    EXPECT_FALSE(comm.GetPortOpen());
    EXPECT_FALSE(comm.SetSettings(QStringLiteral("38400,q,8,1")));
}

} // namespace
} // namespace varne
