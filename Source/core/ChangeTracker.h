#pragma once
// What changed in the list: rows that appeared since the last refresh are marked for a few
// refreshes, and rows that went stay in the list, marked, for as long before they leave.

#include <cstddef>
#include <string>
#include <vector>

#include "core/ConnectionRows.h"

namespace tarvex {

enum class RowChange : unsigned char { None, Appeared, Departed };

class ChangeTracker {
  public:
    // Refreshes a mark stays for after the one that set it: it goes at the one after them.
    static constexpr int kRefreshesMarked = 2;

    // The list was rebuilt into `rows`. With `mark`, rows not listed before are marked as
    // appeared and rows no longer listed stay as departed, each after the row it followed.
    // Without it (the view or a filter changed, not the machine) nothing new is marked and
    // departed rows go at once. The first rows seen after Clear are never marked.
    void Observe(const ConnectionList& rows, bool mark);
    // One refresh passed: marks that have been shown long enough go, and departed rows with
    // them. True when the rows or their marks changed.
    bool Age();
    // Forgets every row and mark.
    void Clear();

    // The rows to show: the observed rows in their order with the departed ones merged in.
    const ConnectionList& Rows() const { return rows_; }
    RowChange ChangeOf(std::size_t shownRow) const { return entries_[shownRow].change; }
    // The shown row's index in the observed list; -1 for a departed row.
    int ListIndexOf(std::size_t shownRow) const { return entries_[shownRow].listIndex; }
    // Observed rows not departed: what the list really holds.
    std::size_t ListedCount() const { return listed_; }

  private:
    struct Entry {
        std::string key;
        RowChange change = RowChange::None;
        int age = 0;
        int listIndex = -1;
    };

    ConnectionList rows_;
    std::vector<Entry> entries_;
    std::size_t listed_ = 0;
    bool observed_ = false;
};

}  // namespace tarvex
