#pragma once
// The host cache viewer (1900): the cached names as they were at opening; the selected slot's
// address, name and banner, read again at each selection.

#include <QDialog>

class QLabel;
class QListWidget;

namespace tarvex {

class HostCache;

class HostCacheDialog : public QDialog {
    Q_OBJECT

  public:
    explicit HostCacheDialog(const HostCache& cache, QWidget* parent = nullptr);

  private:
    void OnSelectionChanged();

    const HostCache& cache_;
    QListWidget* names_ = nullptr;  // 1702
    QLabel* address_ = nullptr;     // 1903
    QLabel* name_ = nullptr;        // 1902
    QLabel* webServer_ = nullptr;   // 1904
};

}  // namespace tarvex
