#include "library/FailedAssets.h"

#include "library/Assets.h"
#include "library/LibraryStatement.h"
#include "library/RecordSelection.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace varne::library {

namespace {

// A test of an asset checked on rules of one kind, and what those checks found.
struct KindTest {
    bool dated = false;
    std::string testedAt;
    std::int64_t recordId = 0;
    std::string kind; // as the first rule that named it
    bool failed = false;

    auto order() const { return std::tie(dated, testedAt, recordId); }
};

void addKind(FailedKinds& failed, const std::string& kind) {
    const auto at = std::lower_bound(failed.kinds.begin(), failed.kinds.end(), kind);
    if (at == failed.kinds.end() || *at != kind) {
        failed.kinds.insert(at, kind);
    }
}

void keepEarlier(std::optional<QDate>& since, const std::optional<QDate>& other) {
    if (other && (!since || *other < *since)) {
        since = other;
    }
}

} // namespace

std::unordered_map<std::int64_t, FailedKinds> FailedAssets(RecordLibrary& library) {
    // Only the assets with a failed test that counts can have failed: their checks that passed
    // or failed, each with its rule's kind.
    LibraryStatement q(
        library,
        QStringLiteral(
            "SELECT s.asset_id, s.record_id, s.tested_at, r.test_kind, c.verdict "
            "FROM assignments s "
            "JOIN verdicts v ON v.record_id = s.record_id AND v.asset_id = s.asset_id "
            "JOIN checks c ON c.record_id = s.record_id "
            "JOIN check_rules r ON r.id = c.rule_id "
            "WHERE c.verdict IN ('pass', 'fail') AND s.asset_id IN (SELECT f.asset_id FROM "
            "verdicts f JOIN assignments fs ON fs.record_id = f.record_id AND fs.asset_id = "
            "f.asset_id WHERE f.verdict = 'fail')"));
    std::map<std::pair<std::int64_t, std::string>, KindTest> latest;
    while (q.next()) {
        KindTest test;
        const std::int64_t assetId = q.value(0).toLongLong();
        test.recordId = q.value(1).toLongLong();
        test.dated = !q.value(2).isNull();
        test.testedAt = test.dated ? q.value(2).toString().toStdString() : std::string();
        test.kind = q.value(3).toString().toStdString();
        test.failed = q.value(4).toString() == QStringLiteral("fail");
        const auto [at, added] =
            latest.try_emplace({assetId, FoldHeading(test.kind)}, std::move(test));
        if (added) {
            continue;
        }
        KindTest& kept = at->second;
        if (test.recordId == kept.recordId) {
            kept.failed = kept.failed || test.failed;
        } else if (test.order() > kept.order()) {
            kept = std::move(test);
        }
    }
    std::unordered_map<std::int64_t, FailedKinds> out;
    for (const auto& [key, test] : latest) {
        if (!test.failed) {
            continue;
        }
        FailedKinds& failed = out[key.first];
        addKind(failed, test.kind);
        keepEarlier(failed.since, TestDateOf(test.testedAt));
    }
    return out;
}

void AddFailure(std::optional<FailedKinds>& into, const FailedKinds& other) {
    if (!into) {
        into = other;
        return;
    }
    for (const std::string& kind : other.kinds) {
        addKind(*into, kind);
    }
    keepEarlier(into->since, other.since);
}

std::string FailedKindsText(const FailedKinds& failed) {
    std::string text;
    for (const std::string& kind : failed.kinds) {
        text += (text.empty() ? "" : ", ") + kind;
    }
    return text;
}

} // namespace varne::library
