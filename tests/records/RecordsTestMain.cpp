// Test main of the records window: a widgets application on the offscreen platform (unless the
// environment chooses one), with its settings in a folder of its own, never the user's.

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test starts from no saved preferences: a sort, a column layout or a window size that
// one test left must not steer the next.
class FreshSettings : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& /*test*/) override {
        QSettings(QStringLiteral("varne"), QStringLiteral("varne-records")).clear();
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    qunsetenv("VARNE_LIBRARY");
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings); // gtest owns it
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
