#pragma once
// The extended view's quick filter: a line of text above the list. Escape empties it.

#include <QLineEdit>

namespace tarvex {

class QuickFilterField : public QLineEdit {
    Q_OBJECT

  public:
    explicit QuickFilterField(QWidget* parent = nullptr);

    // Takes the keyboard focus with its text selected, ready to be typed over.
    void TakeFocus();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tarvex
