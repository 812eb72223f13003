#pragma once
// Read /proc/<pid>/fd: which process holds each socket, by the socket's inode

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Platform.h"

namespace tarvex {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// Kept from one read to the next: only inodes not seen before start a search through the
// processes, and a search looks at a bounded number of descriptors per read, going on where
// it stopped at the next one. Processes whose descriptors we may not read (other users'
// without the rights to see them) own nothing here.
class SocketOwners {
  public:
    static constexpr std::size_t kDefaultBudget = 4096;

    explicit SocketOwners(std::string procRoot = "/proc",
                          std::size_t linksPerUpdate = kDefaultBudget);

    // Gives each socket of this read its holder's pid (0: none found) and moves the search on
    // for sockets not seen before.
    void Fill(std::span<SocketDetail> sockets);
    // The pid holding `inode`; 0 when none was found (yet).
    int OwnerOf(uint64_t inode) const;
    // The program name of a pid that OwnerOf gave; empty when unknown.
    const std::string& NameOf(int pid) const;
    // The names of every holder found, by pid.
    const std::unordered_map<int, std::string>& Names() const { return names_; }
    // True while a search through the processes is under way.
    bool Searching() const { return !pass_.pids.empty(); }

  private:
    struct Pass {
        std::vector<int> pids;  // to look at, in order
        std::size_t next = 0;
        UniqueDir fds;  // of pids[next - 1] while not read to its end
        int fdsPid = 0;
        std::unordered_set<uint64_t> sought;  // unseen when the pass began
    };

    void DropDeadOwners();
    void StartPass(std::unordered_set<uint64_t> sought);
    // Looks at up to `budget` links; false once the pass is through every process.
    bool ContinuePass(std::size_t& budget);
    void ReadLinks(int pid, DIR* dir, std::size_t& budget, bool& finished);
    void FinishPass(std::span<const SocketDetail> sockets);
    void Record(uint64_t inode, int pid);

    std::string procRoot_;
    std::size_t budget_;
    std::unordered_map<uint64_t, int> owners_;
    std::unordered_map<int, std::string> names_;
    // Searched for by a whole pass and not found: not searched again until a new pass.
    std::unordered_set<uint64_t> notFound_;
    Pass pass_;
};

}  // namespace tarvex
