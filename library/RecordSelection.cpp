#include "library/RecordSelection.h"

#include "library/AssetSelection.h"
#include "library/ColumnArrays.h"
#include "library/LibraryError.h"
#include "library/LibraryStatement.h"
#include "library/LikePattern.h"
#include "library/RecordLibrary.h"
#include "library/SearchIndex.h"
#include "library/StoredVerdicts.h"
#include "library/ValueSelection.h"
#include "report/model/TestTimeText.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace varne::library {

namespace {

// The WHERE and ORDER BY of a selection over `records r`, with its bound values in order.
struct SelectionSql {
    QString where;
    QString order;
    QVariantList values;
};

// The stored folded heading as FoldHeading gives it. Libraries written before the blanks were
// folded hold the heading's line breaks (and tabs) and its runs of blanks; these are folded
// here, so that they answer like new ones without being rewritten. Binds the three values of
// kLineBreaks.
constexpr std::array<const char*, 3> kLineBreaks{"\n", "\r", "\t"};

QString comparableHeading() {
    QString folded = QStringLiteral("r.heading_folded");
    for (std::size_t i = 0; i < kLineBreaks.size(); ++i) {
        folded = QStringLiteral("REPLACE(%1, ?, ' ')").arg(folded);
    }
    // Each pass halves a run of blanks: a run of up to 64 comes out as one blank.
    for (int pass = 0; pass < 6; ++pass) {
        folded = QStringLiteral("REPLACE(%1, '  ', ' ')").arg(folded);
    }
    return QStringLiteral("TRIM(%1)").arg(folded);
}

// The tests whose fingerprint starts with the word, when it is a test ID: hex digits, at least
// as many as varne show takes. Binds the range's two ends.
std::optional<QString> testIdCondition(RecordLibrary* library, const std::string& word,
                                       QVariantList& values) {
    constexpr std::size_t kLongestId = 64;
    const bool hex = std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (!hex || word.size() < kShortestTestId || word.size() > kLongestId) {
        return std::nullopt;
    }
    // Fingerprints are lower-case hex: every one with the prefix lies in [prefix, prefix + "g").
    const QString column = library != nullptr
                               ? library->dialect().byteOrdered(QStringLiteral("r.fingerprint"))
                               : QStringLiteral("r.fingerprint");
    values << QString::fromStdString(word) << QString::fromStdString(word + "g");
    return QStringLiteral("(%1 >= ? AND %1 < ?)").arg(column);
}

SelectionSql selectionSql(const RecordFilter& filter, RecordLibrary* library);

// Whether the filter selects by its search words alone (a limit aside).
bool searchIsWholeFilter(const RecordFilter& filter) {
    RecordFilter rest = filter;
    rest.search.clear();
    rest.limit.reset();
    return selectionSql(rest, nullptr).where.isEmpty();
}

SelectionSql selectionSql(const RecordFilter& filter, RecordLibrary* library) {
    SelectionSql sql;
    QStringList conditions;
    if (filter.since || filter.until) {
        // Implied by either bound; it lets the test-order index find the dates' range.
        conditions << QStringLiteral("(CASE WHEN r.tested_at IS NULL THEN 1 ELSE 0 END) = 0");
    }
    if (filter.since) {
        conditions << QStringLiteral("r.tested_at >= ?");
        sql.values << filter.since->toString(Qt::ISODate);
    }
    if (filter.until) {
        // Before hour 24 of the last day: text that orders after every time of that day and
        // before the next day, also for the last day there is (9999-12-31).
        conditions << QStringLiteral("r.tested_at < ?");
        sql.values << filter.until->toString(Qt::ISODate) + QStringLiteral("T24");
    }
    if (const std::string kind = FoldHeading(filter.kind); !kind.empty()) {
        // A folded heading that holds the text is found by the column alone, which the engine
        // keeps statistics of (it then reads the tests in order, up to the limit, instead of
        // sorting every test it guessed few of). A heading stored unfolded holds the text's words
        // in order with blanks or line breaks between them: only those are folded here. Either
        // way exactly the headings whose folded form holds the text are found.
        const QString text = QString::fromStdString(kind);
        const QString pattern = QStringLiteral("%") + EscapeLike(text) + QStringLiteral("%");
        QString words = QStringLiteral("%");
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            words += EscapeLike(word) + QStringLiteral("%");
        }
        conditions << QStringLiteral("(r.heading_folded LIKE ? ESCAPE '\\' OR "
                                     "(r.heading_folded LIKE ? ESCAPE '\\' AND ") +
                          comparableHeading() + QStringLiteral(" LIKE ? ESCAPE '\\'))");
        sql.values << pattern << words;
        for (const char* lineBreak : kLineBreaks) {
            sql.values << QString::fromLatin1(lineBreak);
        }
        sql.values << pattern;
    }
    const std::vector<std::string> words = SearchWords(filter.search);
    for (const std::string& word : words) {
        // A word that may be a test's ID (as varne history shows it first, or a prefix of it
        // that varne show takes) finds that test too.
        if (const auto id = testIdCondition(library, word, sql.values)) {
            conditions << QStringLiteral("(") + *id + QStringLiteral(" OR ") +
                              WordCondition(library, word, sql.values) + QStringLiteral(")");
        } else {
            conditions << WordCondition(
                library, word, sql.values,
                words.size() == 1 && searchIsWholeFilter(filter) ? filter.limit : std::nullopt);
        }
    }
    if (filter.fingerprints) {
        // Fingerprints are hexadecimal: they are written into the statement, as many as a user
        // selects (the engines take a limited number of bound values); anything else is bound.
        static const QRegularExpression hexadecimal(QStringLiteral("^[0-9a-f]+$"));
        QStringList items;
        for (const std::string& fingerprint : *filter.fingerprints) {
            const QString text = QString::fromStdString(fingerprint);
            if (hexadecimal.match(text).hasMatch()) {
                items << QLatin1Char('\'') + text + QLatin1Char('\'');
            } else {
                items << QStringLiteral("?");
                sql.values << text;
            }
        }
        conditions << (items.isEmpty()
                           ? QStringLiteral("0 = 1")
                           : QStringLiteral("r.fingerprint IN (") +
                                 items.join(QStringLiteral(", ")) + QStringLiteral(")"));
    }
    if (filter.onlyNew) {
        // The download added last, whatever time it says it was made at: ids grow as
        // downloads are added.
        conditions << QStringLiteral("r.first_download_id = (SELECT MAX(d.id) FROM downloads d)");
    }
    AppendTestConditions(filter, conditions, sql.values);
    AppendVerdictConditions(library, filter, conditions, sql.values);
    AppendValueConditions(filter, conditions, sql.values);
    AppendAssetConditions(library, filter, conditions, sql.values);
    if (!conditions.isEmpty()) {
        sql.where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    sql.order = QStringLiteral(" ORDER BY ") + TestOrderSql(filter);
    if (filter.limit) {
        sql.order +=
            QStringLiteral(" LIMIT %1")
                .arg(std::min<std::size_t>(*filter.limit, std::numeric_limits<qint64>::max()));
    }
    return sql;
}

std::optional<TestTime> parseTestTime(const QVariant& value) {
    return value.isNull() ? std::nullopt : ParseIsoTestTime(value.toString().toStdString());
}

double numberOf(const QVariant& value) {
    return value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble();
}

// A query of the selection, read as it comes.
using Reader = LibraryStatement;

} // namespace

std::string FoldHeading(const std::string& text) {
    const QString folded = QString::fromStdString(text).toCaseFolded();
    QString out;
    out.reserve(folded.size());
    bool blank = false;
    for (const QChar c : folded) {
        if (c.unicode() <= ' ') { // a blank, a line break or another control character
            blank = !out.isEmpty();
            continue;
        }
        if (blank) {
            out += ' ';
            blank = false;
        }
        out += c;
    }
    return out.toStdString();
}

std::vector<std::string> SearchWords(const std::string& search) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    std::vector<std::string> words;
    for (const QString& word :
         QString::fromStdString(search).toCaseFolded().split(blanks, Qt::SkipEmptyParts)) {
        words.push_back(word.toStdString());
    }
    return words;
}

FilterSql FilterConditions(RecordLibrary& library, const RecordFilter& filter) {
    SelectionSql sql = selectionSql(filter, &library);
    return {sql.where, sql.values};
}

QString TestOrderSql(const RecordFilter& filter) {
    if (filter.since || filter.until) {
        return QStringLiteral("r.tested_at DESC, r.id DESC");
    }
    return QStringLiteral(
        "(CASE WHEN r.tested_at IS NULL THEN 1 ELSE 0 END), r.tested_at DESC, r.id DESC");
}

std::vector<LibraryRecord> SelectRecords(RecordLibrary& library, const RecordFilter& filter,
                                         RecordDetail detail) {
    const SelectionSql sql = selectionSql(filter, &library);
    std::vector<LibraryRecord> records;
    std::unordered_map<qlonglong, std::size_t> indexOf;
    const bool line = detail == RecordDetail::Line;
    // A line of history reads what it prints and nothing else; the further details of a test
    // are read by its id afterwards.
    const bool further = detail != RecordDetail::Line && detail != RecordDetail::Summary;
    {
        QString tests = QStringLiteral(" FROM records r") + AssetOfRecordJoin() +
                        HeldVerdictJoin() + sql.where + sql.order;
        if (filter.limit) {
            // The first tests in order alone, then the asset and verdict of those: a selection
            // the search index narrows to many tests is sorted without reading those of each.
            tests = QStringLiteral(" FROM (SELECT r.id FROM records r") + sql.where + sql.order +
                    QStringLiteral(") page JOIN records r ON r.id = page.id") +
                    AssetOfRecordJoin() + HeldVerdictJoin() + QStringLiteral(" ORDER BY ") +
                    TestOrderSql(filter);
        }
        const QString columns =
            line ? QStringLiteral("SELECT r.fingerprint, r.heading, r.date_text, r.result, ")
                 : QStringLiteral("SELECT r.fingerprint, r.heading, r.date_text, r.result, r.id, "
                                  "r.type_code, r.subtype_code, r.option_code, r.kind, r.subkind, "
                                  "r.tested_at, ");
        Reader q(library,
                 columns + QStringLiteral("held_by.path, ") + HeldVerdictColumnSql() + tests,
                 sql.values);
        while (q.next()) {
            LibraryRecord item;
            item.fingerprint = q.value(0).toString().toStdString();
            TestRecord& r = item.record;
            r.heading = q.value(1).toString().toStdString();
            r.date = q.value(2).toString().toStdString();
            r.result = q.value(3).toString().toStdString();
            int column = 4;
            if (!line) {
                const qlonglong id = q.value(column++).toLongLong();
                r.type = static_cast<std::uint8_t>(q.value(column++).toInt());
                r.subtype = static_cast<std::uint8_t>(q.value(column++).toInt());
                r.option = static_cast<std::uint8_t>(q.value(column++).toInt());
                r.kind = q.value(column++).toString().toStdString();
                r.subkind = q.value(column++).toString().toStdString();
                r.testedAt = parseTestTime(q.value(column++));
                if (further) {
                    indexOf.emplace(id, records.size());
                }
            }
            if (const QVariant path = q.value(column++); !path.isNull()) {
                item.asset = path.toString().toStdString();
            }
            item.assessment.verdict =
                assessment::ParseVerdict(q.value(column).toString().toStdString())
                    .value_or(assessment::Verdict::NotAssessed);
            records.push_back(std::move(item));
        }
    }
    if (!further || records.empty()) {
        return records;
    }

    // The tests read, for the queries of their further details. PostgreSQL is given their ids
    // as one array, instead of working the selection out again for each query; SQLite takes a
    // limited number of bound values, and works it out again at little cost.
    QString selected = QStringLiteral("(SELECT r.id FROM records r") + sql.where +
                       (filter.limit ? sql.order : QString()) + QStringLiteral(")");
    QVariantList selectedValues = sql.values;
    if (library.dialect().takesColumnArrays()) {
        ColumnArray ids(SqlColumn::Integer);
        for (const auto& entry : indexOf) {
            ids.add(entry.first);
        }
        selected = QStringLiteral("(SELECT unnest(CAST(? AS %1)) AS id)")
                       .arg(ArrayTypeName(SqlColumn::Integer));
        selectedValues = {ids.take()};
    }
    const bool full = detail == RecordDetail::Full || detail == RecordDetail::Report;
    if (detail == RecordDetail::Full) {
        Reader q(library,
                 QStringLiteral("SELECT q.record_id, q.name, q.value, q.unit FROM quantities q "
                                "WHERE q.record_id IN ") +
                     selected + QStringLiteral(" ORDER BY q.record_id, q.ordinal"),
                 selectedValues);
        while (q.next()) {
            const auto found = indexOf.find(q.value(0).toLongLong());
            if (found != indexOf.end()) {
                records[found->second].record.quantities.push_back(
                    {q.value(1).toString().toStdString(), numberOf(q.value(2)),
                     q.value(3).toString().toStdString()});
            }
        }
    }
    if (full) {
        Reader q(library,
                 QStringLiteral("SELECT c.record_id, c.current_a, c.voltage_v "
                                "FROM curve_points c WHERE c.record_id IN ") +
                     selected + QStringLiteral(" ORDER BY c.record_id, c.ordinal"),
                 selectedValues);
        while (q.next()) {
            const auto found = indexOf.find(q.value(0).toLongLong());
            if (found != indexOf.end()) {
                records[found->second].record.curve.push_back(
                    {static_cast<float>(numberOf(q.value(1))),
                     static_cast<float>(numberOf(q.value(2)))});
            }
        }
    }
    if (detail != RecordDetail::Report) {
        Reader q(library,
                 QStringLiteral("SELECT dr.record_id, d.id, d.downloaded_at FROM download_records "
                                "dr JOIN downloads d ON d.id = dr.download_id "
                                "WHERE dr.record_id IN ") +
                     selected + QStringLiteral(" ORDER BY dr.record_id, d.downloaded_at, d.id"),
                 selectedValues);
        qlonglong lastRecord = -1;
        qlonglong lastDownload = -1;
        while (q.next()) {
            const qlonglong recordId = q.value(0).toLongLong();
            const qlonglong downloadId = q.value(1).toLongLong();
            if (recordId == lastRecord && downloadId == lastDownload) {
                continue; // the same test in two slots of one download
            }
            lastRecord = recordId;
            lastDownload = downloadId;
            const auto found = indexOf.find(recordId);
            if (found != indexOf.end()) {
                records[found->second].downloads.push_back(q.value(2).toString().toStdString());
            }
        }
    }
    {
        Reader q(library,
                 QStringLiteral("SELECT n.record_id, n.written_at, n.user_name, n.text "
                                "FROM notes n WHERE n.record_id IN ") +
                     selected + QStringLiteral(" ORDER BY n.record_id, n.id"),
                 selectedValues);
        while (q.next()) {
            const auto found = indexOf.find(q.value(0).toLongLong());
            if (found != indexOf.end()) {
                records[found->second].notes.push_back({q.value(1).toString().toStdString(),
                                                        q.value(2).toString().toStdString(),
                                                        q.value(3).toString().toStdString()});
            }
        }
    }
    if (!full) {
        return records;
    }
    for (auto& [id, assessment] : ReadAssessments(library, selected, selectedValues)) {
        const auto found = indexOf.find(id);
        if (found != indexOf.end()) {
            records[found->second].assessment = std::move(assessment);
        }
    }
    return records;
}

std::vector<TestKey> SelectTestKeys(RecordLibrary& library, const RecordFilter& filter) {
    const SelectionSql sql = selectionSql(filter, &library);
    Reader q(library,
             QStringLiteral("SELECT r.id, r.fingerprint, r.tested_at FROM records r") + sql.where +
                 sql.order,
             sql.values);
    std::vector<TestKey> keys;
    while (q.next()) {
        keys.push_back(TestKeyOf(q.value(0), q.value(1), q.value(2)));
    }
    return keys;
}

} // namespace varne::library
