// "Assign to...": what is typed in its filter makes the asset meant current, Enter assigns to it,
// and the button says which asset that is.

#include "library/Assets.h"
#include "records/AssignDialog.h"
#include "records/AssignTargetMatch.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

// A library of two sites, their bays, relays and CTs, in the tree's order.
const QStringList kPaths{
    "North",
    "North/Bay 1",
    "North/Bay 1/CT 1",
    "North/Bay 1/Feeder relay",
    "North/Bay 1/Feeder relay/Trip coil",
    "North/Bay 2",
    "North/Bay 2/Feeder relay",
    "South",
    "South/Bay 10",
    "South/Bay 10/Transformer relay",
};

std::vector<library::AssetOverview> overviews() {
    std::vector<library::AssetOverview> out;
    for (qsizetype i = 0; i < kPaths.size(); ++i) {
        library::AssetOverview o;
        o.asset.id = i + 1;
        o.asset.path = kPaths[i].toStdString();
        const QString parent = kPaths[i].section('/', 0, -2);
        if (!parent.isEmpty()) {
            o.asset.parentId = kPaths.indexOf(parent) + 1;
        }
        o.depth = static_cast<std::size_t>(kPaths[i].count('/'));
        out.push_back(o);
    }
    return out;
}

TEST(AssignTargetMatch, TheLevelNamedDeepestAndFirstIsTheOneMeant) {
    const struct {
        const char* typed;
        const char* meant; // nullptr: none
    } cases[] = {
        {"Feeder relay", "North/Bay 1/Feeder relay"}, // not North, not its trip coil below
        {"feeder RELAY", "North/Bay 1/Feeder relay"}, // case ignored, as the filter ignores it
        {"Bay 2/Feeder", "North/Bay 2/Feeder relay"}, // across levels, ending in its own
        {"relay", "North/Bay 1/Feeder relay"},        // the first of the deepest that name it
        {"transformer", "South/Bay 10/Transformer relay"},
        {"Bay 1", "North/Bay 1"}, // not "South/Bay 10", which lies later in the tree
        {"coil", "North/Bay 1/Feeder relay/Trip coil"},
        {"North", "North"},
        {"  Trip coil ", "North/Bay 1/Feeder relay/Trip coil"},
        {"Breaker", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto best = records::BestAssignTarget(kPaths, c.typed);
        if (c.meant == nullptr) {
            EXPECT_FALSE(best.has_value()) << c.typed;
        } else {
            ASSERT_TRUE(best.has_value()) << c.typed;
            EXPECT_EQ(kPaths[*best], c.meant) << c.typed;
        }
    }
}

TEST(AssignDialogTest, EnterAfterARelaysNameAssignsToThatRelayAndTheButtonSaysSo) {
    records::AssignDialog dialog(overviews(), 3);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.filterEdit().setFocus();
    QTest::keyClicks(&dialog.filterEdit(), "Feeder relay");
    EXPECT_EQ(dialog.chosenPath(), "North/Bay 1/Feeder relay");
    QPushButton* ok = dialog.buttons().button(QDialogButtonBox::Ok);
    EXPECT_TRUE(ok->text().contains("North/Bay 1/Feeder relay")) << ok->text().toStdString();
    QTest::keyClick(&dialog.filterEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenPath(), "North/Bay 1/Feeder relay");
}

TEST(AssignDialogTest, TheBestMatchFollowsTheTextAsItIsTyped) {
    records::AssignDialog dialog(overviews(), 1);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(&dialog.filterEdit(), "Bay 2");
    EXPECT_EQ(dialog.chosenPath(), "North/Bay 2");
    QTest::keyClicks(&dialog.filterEdit(), "/Feeder");
    EXPECT_EQ(dialog.chosenPath(), "North/Bay 2/Feeder relay");
    dialog.filterEdit().clear();
    EXPECT_EQ(dialog.chosenPath(), "North/Bay 2/Feeder relay") << "an empty filter keeps it";
    QTest::keyClicks(&dialog.filterEdit(), "Breaker");
    EXPECT_FALSE(dialog.buttons().button(QDialogButtonBox::Ok)->isEnabled());
    QTest::keyClick(&dialog.filterEdit(), Qt::Key_Return);
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "nothing to assign to";
}

} // namespace
} // namespace varne::test
