#pragma once
// What assistive technology sees of the status bar: a status bar whose three text parts
// (message, counts, view mode) are children a screen reader can read. The bar paints itself,
// so without this it would be one silent widget.

#include <QAccessibleWidget>
#include <array>

namespace tarvex {

class StatusBar;

class StatusBarAccessible : public QAccessibleWidget {
  public:
    static constexpr int kTextParts = 3;

    explicit StatusBarAccessible(StatusBar* bar);
    ~StatusBarAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // Lets assistive technology know that status field `field` (1 to 3) has a new text.
    static void NotifyFieldChanged(StatusBar* bar, int field);

    // Makes every StatusBar answer with this interface; once per program.
    static void Install();

  private:
    StatusBar* Bar() const;

    // The parts' interfaces, registered with Qt on first use; 0 until then.
    mutable std::array<QAccessible::Id, kTextParts> partIds_{};
};

}  // namespace tarvex
