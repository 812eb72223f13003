// Read /proc/<pid>/fd: which process holds each socket, by the socket's inode
#include "platform/linux/SocketOwners.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/linux/FileText.h"

namespace tarvex {
namespace {

// Accepts only a whole decimal number: empty text, a sign, a trailing character or a value too
// large for uint64_t fails, so /proc entries such as "self" are not taken for ids.
bool ParseNumber(std::string_view text, uint64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "socket:[12345]" -> 12345.
bool SocketInode(std::string_view link, uint64_t& inode) {
    constexpr std::string_view kPrefix = "socket:[";
    // At least one digit and the closing bracket must follow the prefix; for "socket:[12345]" (14
    // characters) the digits are the 14 - 8 - 1 = 5 characters from offset 8.
    if (link.size() < kPrefix.size() + 2 || link.substr(0, kPrefix.size()) != kPrefix ||
        link.back() != ']') {
        return false;
    }
    return ParseNumber(link.substr(kPrefix.size(), link.size() - kPrefix.size() - 1), inode);
}

std::vector<int> ProcessIds(const std::string& procRoot) {
    std::vector<int> pids;
    UniqueDir dir(::opendir(procRoot.c_str()));
    if (!dir) return pids;
    while (const dirent* entry = ::readdir(dir.get())) {
        uint64_t pid = 0;
        // Zero is refused because a pass treats pid 0 as an entry to skip; the upper bound keeps
        // the cast to int in range.
        if (ParseNumber(entry->d_name, pid) && pid > 0 && pid < (1u << 30)) {
            pids.push_back(static_cast<int>(pid));
        }
    }
    return pids;
}

}  // namespace

SocketOwners::SocketOwners(std::string procRoot, std::size_t linksPerUpdate)
    : procRoot_(std::move(procRoot)), budget_(linksPerUpdate == 0 ? 1 : linksPerUpdate) {}

int SocketOwners::OwnerOf(uint64_t inode) const {
    const auto found = owners_.find(inode);
    return found == owners_.end() ? 0 : found->second;
}

const std::string& SocketOwners::NameOf(int pid) const {
    static const std::string kNone;
    const auto found = names_.find(pid);
    return found == names_.end() ? kNone : found->second;
}

// A pass spans several calls: each call reads at most budget_ fd links, and pass_ keeps its place
// between calls. Inodes first seen during a pass wait for the next one, and inodes a finished pass
// missed are not sought again while they stay listed.
void SocketOwners::Fill(std::span<SocketDetail> sockets) {
    DropDeadOwners();
    const bool searching = Searching();
    std::unordered_set<uint64_t> unseen;
    for (SocketDetail& d : sockets) {
        d.ownerPid = 0;
        if (d.inode == 0) continue;
        if (const auto found = owners_.find(d.inode); found != owners_.end()) {
            d.ownerPid = found->second;
        } else if (!searching && !notFound_.contains(d.inode)) {
            unseen.insert(d.inode);
        }
    }
    if (!searching) {
        if (unseen.empty()) return;
        StartPass(std::move(unseen));
    }
    std::size_t budget = budget_;
    // With no process or directory left, the pass is closed against this call's sockets.
    if (!ContinuePass(budget)) FinishPass(sockets);
    // What this step found shows at once.
    for (SocketDetail& d : sockets) {
        if (d.ownerPid == 0 && d.inode != 0) d.ownerPid = OwnerOf(d.inode);
    }
}

// A process that ended takes its sockets' ownership with it; a socket it had passed on is
// then found again in its new holder by the next pass.
void SocketOwners::DropDeadOwners() {
    for (auto it = names_.begin(); it != names_.end();) {
        // A pid whose /proc entry no longer stats counts as ended; its inodes leave owners_, so a
        // later Fill can seek them again.
        const std::string path = procRoot_ + "/" + std::to_string(it->first);
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            ++it;
            continue;
        }
        const int pid = it->first;
        std::erase_if(owners_, [pid](const auto& owner) { return owner.second == pid; });
        it = names_.erase(it);
    }
}

void SocketOwners::StartPass(std::unordered_set<uint64_t> sought) {
    pass_ = Pass{};
    pass_.pids = ProcessIds(procRoot_);
    pass_.sought = std::move(sought);
    if (pass_.pids.empty()) pass_.pids.push_back(0);  // nothing to read: ends at once
}

// True while work remains; the open fd directory and its pid stay in pass_, so a process with more
// links than the budget is read across calls.
bool SocketOwners::ContinuePass(std::size_t& budget) {
    while (budget > 0) {
        if (!pass_.fds) {
            if (pass_.next >= pass_.pids.size()) return false;
            const int pid = pass_.pids[pass_.next++];
            if (pid == 0) continue;
            const std::string path = procRoot_ + "/" + std::to_string(pid) + "/fd";
            // EACCES for other users' processes: they own nothing we may show.
            pass_.fds.reset(::opendir(path.c_str()));
            pass_.fdsPid = pid;
            // A directory that cannot be opened costs no budget.
            if (!pass_.fds) continue;
        }
        bool finished = false;
        ReadLinks(pass_.fdsPid, pass_.fds.get(), budget, finished);
        if (finished) pass_.fds.reset();
    }
    // With a budget of 3 and a directory of three links, the budget runs out before readdir
    // reports the end, so fds stays open and this returns true; the next call closes it.
    return pass_.fds || pass_.next < pass_.pids.size();
}

void SocketOwners::ReadLinks(int pid, DIR* dir, std::size_t& budget, bool& finished) {
    char target[64];
    while (budget > 0) {
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            finished = true;
            return;
        }
        // The budget counts readlinkat calls, so dot entries cost nothing.
        if (entry->d_name[0] == '.') continue;
        --budget;
        const ssize_t length = ::readlinkat(::dirfd(dir), entry->d_name, target, sizeof target);
        uint64_t inode = 0;
        // A link that fills the buffer may be cut short, so it is refused.
        if (length > 0 && static_cast<std::size_t>(length) < sizeof target &&
            SocketInode(std::string_view(target, static_cast<std::size_t>(length)), inode)) {
            Record(inode, pid);
        }
    }
}

// The first holder found keeps a socket that several processes share.
void SocketOwners::Record(uint64_t inode, int pid) {
    // Every socket link met is recorded, sought or not; a process's name is read from comm once,
    // without its trailing newline.
    if (!owners_.try_emplace(inode, pid).second) return;
    notFound_.erase(inode);
    if (names_.contains(pid)) return;
    std::string name;
    ReadFileText(procRoot_ + "/" + std::to_string(pid) + "/comm", name);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
    names_.emplace(pid, std::move(name));
}

// What the pass sought and did not find is not sought again until a new pass; what the
// current read no longer lists is forgotten, so the maps stay the size of the table.
void SocketOwners::FinishPass(std::span<const SocketDetail> sockets) {
    // Sought inodes are marked missing before owners_ and notFound_ are cut to the inodes listed
    // now; names_ then keeps only pids that still hold a socket.
    for (uint64_t inode : pass_.sought) {
        if (!owners_.contains(inode)) notFound_.insert(inode);
    }
    pass_ = Pass{};
    std::unordered_set<uint64_t> listed;
    listed.reserve(sockets.size());
    for (const SocketDetail& d : sockets) listed.insert(d.inode);
    std::erase_if(owners_, [&listed](const auto& owner) { return !listed.contains(owner.first); });
    std::erase_if(notFound_, [&listed](uint64_t inode) { return !listed.contains(inode); });
    std::unordered_set<int> holders;
    for (const auto& owner : owners_) holders.insert(owner.second);
    std::erase_if(names_, [&holders](const auto& name) { return !holders.contains(name.first); });
}

}  // namespace tarvex
