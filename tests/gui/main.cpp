// Widget tests need one QApplication for the whole run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "gui/app/Tarvex.h"

namespace {

// A window that ends its run asks the application to quit. With no application loop running,
// that request stays behind and every later event loop (QSignalSpy::wait, modal dialogs)
// returns at once; one short application loop after each test takes it up.
class TakeUpQuitRequests : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The tests are listed at build time, where no display may exist.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvex::InitResources();
    testing::UnitTest::GetInstance()->listeners().Append(new TakeUpQuitRequests);
    return RUN_ALL_TESTS();
}
