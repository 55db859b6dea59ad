/*
 * Checks library::InlineValues against the PostgreSQL driver's quoting, using only the QPSQL
 * plugin and no server. Each case pairs a statement holding '?' marks with values and expects the
 * exact text produced: marks inside single or double quotes stay as they are, strings are quoted
 * with their apostrophes doubled, numbers are written bare and null variants become NULL. A second
 * test expects no text when marks and values do not pair up or a quote is left open.
 */
#include "library/InlineValues.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

// The PostgreSQL driver's quoting, without a server: what a statement run once is sent as.
class InlineValuesTest : public testing::Test {
protected:
    // The handle is released before removeDatabase, because Qt warns when a connection is removed
    // while a QSqlDatabase still refers to it.
    void TearDown() override {
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("inline");
    }
    QSqlDatabase db_ = QSqlDatabase::addDatabase("QPSQL", "inline");
};

TEST_F(InlineValuesTest, EachMarkOutsideQuotesTakesItsValueQuoted) {
    ASSERT_NE(db_.driver(), nullptr);
    const struct {
        const char* sql;
        QVariantList values;
        const char* sent;
    } cases[] = {
        {"SELECT 1 FROM t WHERE a = ? AND b LIKE ? ESCAPE '\\'",
         {qlonglong{42}, QStringLiteral("%x_%")},
         "SELECT 1 FROM t WHERE a = 42 AND b LIKE '%x_%' ESCAPE '\\'"},
        {"SELECT '?', \"?\", ?", {QStringLiteral("it's")}, "SELECT '?', \"?\", 'it''s'"},
        {"SELECT 'a''?', ?", {1.5}, "SELECT 'a''?', 1.5"},
        {"VALUES (?, ?)",
         {QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<double>())},
         "VALUES (NULL, NULL)"},
        {"SELECT ?", {QStringLiteral("x' OR 1 = 1 --")}, "SELECT 'x'' OR 1 = 1 --'"},
        {"SELECT 1", {}, "SELECT 1"},
    };
    for (const auto& c : cases) {
        // For example, in the first case 42 is written bare and "%x_%" is quoted without escaping
        // its LIKE signs.
        const auto sent = library::InlineValues(c.sql, c.values, *db_.driver());
        ASSERT_TRUE(sent.has_value()) << c.sql;
        EXPECT_EQ(sent->toStdString(), c.sent);
    }
}

TEST_F(InlineValuesTest, MarksAndValuesThatDoNotPairUpAreLeftToTheDriver) {
    ASSERT_NE(db_.driver(), nullptr);
    // One mark too many, one value too many, and an unclosed quote that hides the mark: each case
    // gives an empty optional.
    EXPECT_FALSE(library::InlineValues("SELECT ?, ?", {1}, *db_.driver()));
    EXPECT_FALSE(library::InlineValues("SELECT ?", {1, 2}, *db_.driver()));
    EXPECT_FALSE(library::InlineValues("SELECT 'open ?", {1}, *db_.driver()));
}

} // namespace
} // namespace varne::test
