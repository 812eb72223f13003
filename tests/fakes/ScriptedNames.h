/*
 * Answers reverse lookups from two maps filled by SetName and SetError, one per address family,
 * and falls back to host-not-found. Every lookup passes through Wait, which counts it and, while
 * Hold is in force, parks it on the condition variable until Release. All state sits behind one
 * mutex, which the wait gives up, so a test can script answers and read Calls or Waiting while
 * lookups are held.
 */
#pragma once
// A resolver whose answers a test scripts; workers may call it from any thread. A test can
// hold every lookup inside it until released.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Platform.h"

namespace tarvex::test {

class ScriptedNames {
  public:
    void SetName(uint32_t address, std::string name) {
        const std::lock_guard lock(mutex_);
        // The answer carries the address it was asked for; IPv6 answers below carry 0 there.
        answers_[address] = {0, std::move(name), address};
    }
    void SetError(uint32_t address, int error) {
        const std::lock_guard lock(mutex_);
        answers_[address] = {error, {}, address};
    }
    void SetName(const Ipv6Address& address, std::string name) {
        const std::lock_guard lock(mutex_);
        answers6_[address] = {0, std::move(name), 0};
    }
    void SetError(const Ipv6Address& address, int error) {
        const std::lock_guard lock(mutex_);
        answers6_[address] = {error, {}, 0};
    }
    // While held, every lookup waits inside the resolver.
    void Hold() {
        const std::lock_guard lock(mutex_);
        held_ = true;
    }
    void Release() {
        {
            const std::lock_guard lock(mutex_);
            held_ = false;
        }
        // Notified after the lock is dropped, so woken lookups need not block on it again at once.
        released_.notify_all();
    }
    int Calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    int Waiting() const {
        const std::lock_guard lock(mutex_);
        return waiting_;
    }

    ReverseLookupAnswer Resolve(uint32_t address) {
        std::unique_lock lock(mutex_);
        Wait(lock);
        const auto it = answers_.find(address);
        // An answer scripted while this lookup was held is still seen, since the map is read after
        // the wait.
        if (it != answers_.end()) return it->second;
        return {lookup_error::kHostNotFound, {}, address};
    }
    ReverseLookupAnswer Resolve(const Ipv6Address& address) {
        std::unique_lock lock(mutex_);
        Wait(lock);
        const auto it = answers6_.find(address);
        if (it != answers6_.end()) return it->second;
        return {lookup_error::kHostNotFound, {}, 0};
    }

    // A lookup function that keeps these names alive as long as it lives.
    static ReverseLookupFunction FunctionOf(const std::shared_ptr<ScriptedNames>& names) {
        // Copies the shared pointer, so the names outlive the platform that handed out the
        // function.
        return [names](uint32_t address) { return names->Resolve(address); };
    }
    static ReverseLookup6Function Function6Of(const std::shared_ptr<ScriptedNames>& names) {
        return [names](const Ipv6Address& address) { return names->Resolve(address); };
    }

  private:
    void Wait(std::unique_lock<std::mutex>& lock) {
        // Counted on entry, so Calls includes lookups that are still held.
        ++calls_;
        ++waiting_;
        // The predicate guards against spurious wakeups, and a lookup made while not held passes
        // straight through.
        released_.wait(lock, [this] { return !held_; });
        --waiting_;
    }

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::map<uint32_t, ReverseLookupAnswer> answers_;
    std::map<Ipv6Address, ReverseLookupAnswer> answers6_;
    bool held_ = false;
    int calls_ = 0;
    int waiting_ = 0;
};

}  // namespace tarvex::test
