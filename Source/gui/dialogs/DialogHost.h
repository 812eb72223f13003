#pragma once
// Creates, centres and runs the program's dialogs, modal over the main window.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>

namespace tarvex {

class DialogHost {
  public:
    // Runs a dialog that has been centred and returns its result. Tests replace it so nothing
    // blocks; the default is the dialog's own modal loop.
    using Runner = std::function<int(QDialog&)>;

    explicit DialogHost(QWidget& owner);

    // Builds `Dialog(args..., owner)`, centres it over the owner and runs it.
    template <class Dialog, class... Args>
    int Run(Args&&... args) {
        auto dialog = std::make_unique<Dialog>(std::forward<Args>(args)..., &owner_);
        return Present(*dialog);
    }

    // Centres and runs a dialog built elsewhere (a file dialog).
    int RunBuilt(QDialog& dialog) { return Present(dialog); }

    void SetRunner(Runner runner) { runner_ = std::move(runner); }

    // The dialog running now, null between dialogs.
    QDialog* Current() const { return current_; }

  private:
    int Present(QDialog& dialog);

    QWidget& owner_;
    Runner runner_;
    QPointer<QDialog> current_;
};

}  // namespace tarvex
