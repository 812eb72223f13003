#pragma once
// Collects what QAbstractItemModelTester complains about, so a test can assert on it.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tarvex::test {

// Collects what the model tester complains about.
class ModelTestMessages {
  public:
    ModelTestMessages() { previous_ = qInstallMessageHandler(&Handler); }
    ~ModelTestMessages() { qInstallMessageHandler(previous_); }
    static QStringList& Messages() {
        static QStringList messages;
        return messages;
    }

  private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtDebugMsg && QString::fromUtf8(context.category) == "qt.modeltest") {
            Messages() << text;
        }
    }
    QtMessageHandler previous_;
};

}  // namespace tarvex::test
