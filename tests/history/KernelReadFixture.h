#pragma once
// The reads the window makes, against the running kernel in a network namespace of the test's
// own, with what each hands the history collected.

#include <memory>
#include <utility>
#include <vector>

#include "HistoryFixture.h"
#include "core/ConnectionRead.h"
#include "core/Settings.h"
#include "fakes/TestNetworkNamespace.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::test {

class KernelReadFixture : public HistoryFixture {
  protected:
    class Collector : public history::HistorySink {
      public:
        void Submit(history::Batch batch) override { batches.push_back(std::move(batch)); }
        std::vector<history::Batch> batches;
    };

    void SetUp() override {
        HistoryFixture::SetUp();
        if (!net.Entered()) GTEST_SKIP() << net.Why();
        DefaultSettings(request.settings);
        request.kind = ReadRequest::Kind::Tick;
        request.rowsMayBeDue = true;
    }

    // One tick's read at `atMs`, as the history gets it.
    history::Batch Read(int64_t atMs) {
        auto sink = std::make_shared<Collector>();
        request.history = history::HistoryHandOff{sink, atMs};
        const ReadResult result = ReadConnections(platform, request);
        EXPECT_FALSE(result.failure);
        EXPECT_EQ(sink->batches.size(), 1u);
        return sink->batches.empty() ? history::Batch{} : std::move(sink->batches.front());
    }

    TestNetworkNamespace net;
    LinuxPlatform platform;
    ReadRequest request;
};

}  // namespace tarvex::test
