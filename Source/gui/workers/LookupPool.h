#pragma once
// Reverse lookups on a small pool of owned threads. An address goes in, a handle comes back at
// once; the answer arrives later as the queued signal LookupDone on the pool's thread. The
// queue is bounded and holds each address once: a request beyond it is refused (handle 0).

#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <memory>

#include "core/AsyncResolver.h"
#include "platform/Platform.h"

namespace tarvex {

struct LookupPoolLimits {
    int threads = 4;
    std::size_t queue = 256;  // background lookups waiting
    // Lookups the user asked for may wait beyond the background ones' bound by this many.
    std::size_t announcedReserve = 16;
    // At exit, lookups still inside the resolver are waited for this long, then left behind.
    std::chrono::milliseconds exitWait{500};
};

struct LookupPoolFigures {
    int threads = 0;             // threads started and not ended
    std::size_t queued = 0;      // addresses waiting now
    std::size_t peakQueued = 0;  // the most that ever waited at once
    std::size_t inFlight = 0;    // addresses inside the resolver now
};

class LookupPool : public QObject, public AsyncResolver {
    Q_OBJECT

  public:
    explicit LookupPool(ReverseLookupFunction resolve, LookupPoolLimits limits = {},
                        QObject* parent = nullptr);
    // With IPv6 lookups too; without `resolve6` an IPv6 request is refused.
    LookupPool(ReverseLookupFunction resolve, ReverseLookup6Function resolve6,
               LookupPoolLimits limits = {}, QObject* parent = nullptr);
    ~LookupPool() override;

    // UI thread. 0 when refused: the pool is stopped, the queue is full, or a background
    // request names an address that is waiting or being looked up already. An announced
    // request goes first and joins a lookup of its address already under way.
    LookupHandle StartAsync(uint32_t address, bool announced) override;
    LookupHandle StartAsync6(const Ipv6Address& address, bool announced) override;

    // Forgets what waits, lets no answer out any more and waits at most `exitWait` for the
    // threads; those still inside the resolver then end on their own. Safe to call twice.
    void Stop();

    LookupPoolFigures Figures() const;

  signals:
    // error 0: `name` (UTF-8) is the resolver's name for `address`.
    void LookupDone(quint32 handle, int error, const QByteArray& name, quint32 address);
    // The same for an IPv6 lookup; `address` holds its 16 bytes.
    void Lookup6Done(quint32 handle, int error, const QByteArray& name, const QByteArray& address);

  private:
    struct Shared;
    struct Job;
    LookupHandle Start(const Job& asked, bool announced);
    static void Work(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
};

}  // namespace tarvex
