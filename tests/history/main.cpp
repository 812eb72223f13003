// The history tests. When the run may, it enters a mount namespace of its own before any
// thread exists, so the tests can mount a small tmpfs or a read-only folder that no one else
// sees.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <QApplication>

#include "HistoryFixture.h"

namespace tarvex::test {
bool g_privateMounts = false;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests) && ::unshare(CLONE_NEWNS) == 0) {
        tarvex::test::g_privateMounts =
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
