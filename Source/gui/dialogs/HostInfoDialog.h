#pragma once
// The host information dialog (1400): what is known of one host, shown once.

#include <QDialog>

#include "core/HostInfo.h"

namespace tarvex {

class HostInfoDialog : public QDialog {
    Q_OBJECT

  public:
    explicit HostInfoDialog(const HostInfo& info, QWidget* parent = nullptr);
};

}  // namespace tarvex
