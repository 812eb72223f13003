/*
 * Merges each rebuilt connection list with the previous one, matching rows by IdentityKey, to mark
 * appeared rows and keep departed ones in place for a few refreshes. Observe rebuilds rows_ and
 * entries_ side by side, with one Entry per shown row. Age counts refreshes and removes expired
 * marks and departed rows. Clear starts over, so the next Observe marks nothing.
 */
#include "core/ChangeTracker.h"

#include <unordered_map>
#include <utility>

#include "core/RowIdentity.h"

namespace tarvex {

void ChangeTracker::Observe(const ConnectionList& rows, bool mark) {
    mark = mark && observed_;
    observed_ = true;

    std::vector<std::string> keys;
    keys.reserve(rows.size());
    // The views in now point into keys. keys is reserved up front, so it never reallocates, and
    // its strings are moved out only in the last loop, after now is no longer read. With duplicate
    // keys, emplace keeps the first index.
    std::unordered_map<std::string_view, int> now;
    now.reserve(rows.size());
    for (const ConnectionRow& row : rows) keys.push_back(IdentityKey(row));
    for (std::size_t i = 0; i < keys.size(); ++i) now.emplace(keys[i], static_cast<int>(i));

    // Earlier rows by key, and the departed ones that stay, grouped after the listed row they
    // followed (group 0: before every row).
    std::unordered_map<std::string_view, std::size_t> before;
    before.reserve(entries_.size());
    std::vector<std::vector<std::size_t>> departedAfter(rows.size() + 1);
    // Example: old A, B, C and new A, C. A sets anchor 0, so B goes to group 1 and is shown
    // between A and C. A departed entry before any still-listed row goes to group 0.
    int anchor = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (const auto it = now.find(e.key); it != now.end()) {
            before.emplace(e.key, i);
            anchor = it->second;
            continue;
        }
        if (!mark) continue;
        departedAfter[static_cast<std::size_t>(anchor + 1)].push_back(i);
    }

    ConnectionList shown;
    std::vector<Entry> entries;
    shown.reserve(rows.size());
    entries.reserve(rows.size());
    const auto addDeparted = [&](const std::vector<std::size_t>& group) {
        for (std::size_t i : group) {
            Entry e = std::move(entries_[i]);
            // An entry that was already departed keeps its age, so its time counts from when it
            // first went.
            if (e.change != RowChange::Departed) e.age = 0;
            e.change = RowChange::Departed;
            e.listIndex = -1;
            entries.push_back(std::move(e));
            shown.push_back(std::move(rows_[i]));
        }
    };

    addDeparted(departedAfter[0]);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Entry e{std::move(keys[i]), RowChange::None, 0, static_cast<int>(i)};
        // A row still marked appeared keeps its mark and age. A row listed before without a mark
        // stays unmarked.
        if (const auto it = before.find(e.key); it != before.end()) {
            const Entry& old = entries_[it->second];
            // A row that comes back while shown as departed has appeared again.
            if (old.change == RowChange::Appeared) {
                e.change = old.change;
                e.age = old.age;
            } else if (old.change == RowChange::Departed && mark) {
                e.change = RowChange::Appeared;
            }
        } else if (mark) {
            e.change = RowChange::Appeared;
        }
        entries.push_back(std::move(e));
        shown.push_back(rows[i]);
        addDeparted(departedAfter[i + 1]);
    }

    rows_ = std::move(shown);
    entries_ = std::move(entries);
    listed_ = rows.size();
}

// Each marked entry ages by one. At age 3, past kRefreshesMarked, an appeared mark is cleared and
// a departed row is removed. rows_ and entries_ are compacted together so their indexes stay
// paired.
bool ChangeTracker::Age() {
    bool changed = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.change != RowChange::None && ++e.age > kRefreshesMarked) {
            changed = true;
            if (e.change == RowChange::Departed) continue;
            e.change = RowChange::None;
            e.age = 0;
        }
        if (kept != i) {
            entries_[kept] = std::move(e);
            rows_[kept] = std::move(rows_[i]);
        }
        ++kept;
    }
    entries_.resize(kept);
    rows_.resize(kept);
    return changed;
}

void ChangeTracker::Clear() {
    rows_.clear();
    entries_.clear();
    listed_ = 0;
    observed_ = false;
}

}  // namespace tarvex
