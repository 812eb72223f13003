#pragma once
// A browser of a built-in reference table: its entries' names in table order, the shown
// entry's fields and two search fields that find an entry while the user types. The service
// and country browsers are two of these.

#include <QDialog>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tarvex {

struct BrowserContents {
    struct Field {
        const char* label;
        int id;
    };
    struct Search {
        const char* label;
        int id;
        std::function<std::optional<std::size_t>(std::string_view)> find;
    };

    int dialogId = 0;
    const char* title = "";
    int listId = 0;
    QStringList names;  // one per entry, in table order
    std::vector<Field> fields;
    // The texts of the fields for an entry, in the order of `fields`.
    std::function<QStringList(std::size_t)> values;
    Search byName;
    Search bySecond;
    // The count and position line: the group box's title (id of the group box) or a text of
    // its own inside it.
    int positionId = 0;
    bool positionIsGroupTitle = false;
};

class ReferenceBrowser : public QDialog {
    Q_OBJECT

  public:
    explicit ReferenceBrowser(BrowserContents contents, QWidget* parent = nullptr);

  private:
    void ShowEntry(std::size_t index);
    void SetPositionText(const QString& text);
    void OnSelectionChanged();
    void OnSearch(const BrowserContents::Search& search, const QString& text);

    BrowserContents contents_;
    QListWidget* list_ = nullptr;
    QGroupBox* group_ = nullptr;
    QLabel* position_ = nullptr;
    std::vector<QLabel*> values_;
};

}  // namespace tarvex
