#pragma once
// The status bar (control 708): icon and text of the last message, the counts, the view mode.

#include <QIcon>
#include <QString>
#include <QWidget>
#include <array>

namespace tarvex {

class StatusBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kPartCount = 4;

    explicit StatusBar(QWidget* parent = nullptr);

    // Field 1 sets the icon (0..5) and the message text; fields 2 and 3 their text only.
    // Other fields are ignored. GUI thread only.
    void SetField(int field, int icon, const QString& text);

    QString FieldText(int field) const;
    // Icon of the last field-1 message, -1 before the first.
    int MessageIcon() const { return icon_; }

    // Right edges of the four parts for the current width; the last is -1 (to the end).
    std::array<int, kPartCount> PartEdges() const;
    QRect PartRect(int part) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::array<QString, kPartCount> texts_;  // index = field; [0] unused
    std::array<QIcon, 6> icons_;
    int icon_ = -1;
};

}  // namespace tarvex
