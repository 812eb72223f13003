#pragma once
// A connection monitor over a scripted platform and a recording view, with default settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ConnectionMonitor.h"
#include "core/HostCache.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeView.h"

namespace tarvex::test {

class MonitorFixture : public ::testing::Test {
  protected:
    MonitorFixture() { DefaultSettings(settings); }

    // Column 0 and 1 of every row shown, "remote | local".
    std::vector<std::string> ShownEndpoints() const {
        std::vector<std::string> out;
        for (const ConnectionRow& row : view.rows) out.push_back(row.remote + " | " + row.local);
        return out;
    }

    // `count` established connections to distinct remote ports.
    static std::vector<TcpEntry> Established(int count, uint16_t firstPort = 40000) {
        std::vector<TcpEntry> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(
                Tcp(5, "10.0.0.2", static_cast<uint16_t>(firstPort + i), "10.0.0.9", 443));
        }
        return out;
    }

    FakePlatform platform;
    FakeView view;
    SettingsRecord settings{};
    HostCache cache;
    ConnectionMonitor monitor{platform, view, settings, cache};
};

}  // namespace tarvex::test
