#pragma once
// The interface statistics dialog (2015): a drop-down of the machine's interfaces and the
// chosen one's kind, addresses, gateway, DHCP server, speed, errors and traffic, read again
// every second. Each control's object name is its control id.

#include <QDialog>
#include <map>
#include <vector>

#include "platform/Platform.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace tarvex {

class InterfaceStatsDialog : public QDialog {
    Q_OBJECT

  public:
    // `interfaces` is the list read at opening, not empty; it stays as it is while the dialog
    // is open. The last one is shown first.
    InterfaceStatsDialog(Platform& platform, const std::vector<AdapterListEntry>& interfaces,
                         QWidget* parent = nullptr);

    // OK, Esc and the close box end it; the reads stop with it.
    void done(int result) override;

  signals:
    // After each showing of an interface (opening, a new choice, every tick).
    void refreshed();

  protected:
    // Enter closes the dialog only when the OK button has the focus.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildControls();
    void ShowSelected();

    Platform& platform_;
    QComboBox* list_ = nullptr;  // 2001; each item carries its interface index
    std::map<int, QLabel*> values_;
    QPushButton* ok_ = nullptr;  // 2
    QTimer* timer_ = nullptr;    // 1639
};

}  // namespace tarvex
