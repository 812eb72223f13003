#pragma once
// The program's help: contents and index beside the page they open. A window of its own,
// not modal; the main window closes it when it goes.

#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace tarvex {

class HelpWindow : public QWidget {
    Q_OBJECT

  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the first page of the contents (F1).
    void ShowContents();
    // Shows a page of the help folder, with its anchor ("options.html#list").
    void ShowPage(const QString& page);

    // The page shown, relative to the help folder.
    QString CurrentPage() const;

  private:
    void FillIndex(const QString& filter);

    QListWidget* contents_ = nullptr;
    QLineEdit* indexFilter_ = nullptr;
    QListWidget* index_ = nullptr;
    QTextBrowser* page_ = nullptr;
};

}  // namespace tarvex
