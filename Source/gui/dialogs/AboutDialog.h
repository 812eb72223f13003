#pragma once
// The About box (1000): product, version and build date, and two links that open through the
// desktop. Each control's object name is its control id.

#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <functional>

namespace tarvex {

// A text that opens its address when clicked (or activated from the keyboard).
class LinkLabel : public QLabel {
    Q_OBJECT

  public:
    LinkLabel(const QString& text, QUrl target, QWidget* parent = nullptr);
    const QUrl& Target() const { return target_; }

  signals:
    void Activated(const QUrl& target);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QUrl target_;
};

class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    // Opens an address; false when the desktop could not. Tests replace it.
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit AboutDialog(UrlOpener opener = {}, QWidget* parent = nullptr);

    // The web page: the configured one, else the help installed beside the program.
    static QUrl WebPageUrl();

  private:
    UrlOpener opener_;
};

}  // namespace tarvex
