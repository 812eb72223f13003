/*
 * A top-level window with contents and a filterable index in tabs, beside a text browser. Each
 * list item stores its page name under kPageRole. Clicking or activating an item loads
 * kHelpUrlRoot plus that page, so pages come from the qrc:/help/ resources. Typing in the filter
 * rebuilds the index from the entries whose titles contain the text, ignoring case.
 */
#include "gui/dialogs/HelpWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "core/HelpTopics.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

constexpr int kPageRole = Qt::UserRole;
const QString kHelpUrlRoot = QStringLiteral("qrc:/help/");

QListWidgetItem* EntryItem(const HelpEntry& entry) {
    auto* item = new QListWidgetItem(ToQString(entry.title));
    item->setData(kPageRole, ToQString(entry.page));
    return item;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("help"));
    setWindowTitle(QStringLiteral("Справка Tarvex"));
    // Closing only hides the window, so the same window, still on its page, can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    contents_ = new QListWidget;
    contents_->setObjectName(QStringLiteral("contents"));
    for (const HelpEntry& entry : HelpContents()) contents_->addItem(EntryItem(entry));

    auto* indexTab = new QWidget;
    indexFilter_ = new QLineEdit;
    indexFilter_->setObjectName(QStringLiteral("index filter"));
    indexFilter_->setPlaceholderText(QStringLiteral("Введите слово"));
    index_ = new QListWidget;
    index_->setObjectName(QStringLiteral("index"));
    auto* indexLayout = new QVBoxLayout(indexTab);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    indexLayout->addWidget(indexFilter_);
    indexLayout->addWidget(index_);
    // An empty filter matches every title, so the index starts out full.
    FillIndex({});

    auto* tabs = new QTabWidget;
    tabs->addTab(contents_, QStringLiteral("Содержание"));
    tabs->addTab(indexTab, QStringLiteral("Указатель"));

    page_ = new QTextBrowser;
    page_->setObjectName(QStringLiteral("page"));
    page_->setOpenExternalLinks(true);

    auto* splitter = new QSplitter;
    splitter->addWidget(tabs);
    splitter->addWidget(page_);
    // The page pane gets three times the stretch of the tabs.
    splitter->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    resize(760, 520);

    auto open = [this](QListWidgetItem* item) {
        if (item) ShowPage(item->data(kPageRole).toString());
    };
    // A mouse click and keyboard activation each open the item.
    connect(contents_, &QListWidget::itemActivated, this, open);
    connect(contents_, &QListWidget::itemClicked, this, open);
    connect(index_, &QListWidget::itemActivated, this, open);
    connect(index_, &QListWidget::itemClicked, this, open);
    connect(indexFilter_, &QLineEdit::textChanged, this, &HelpWindow::FillIndex);
}

void HelpWindow::ShowContents() {
    contents_->setCurrentRow(0);
    // HelpContents must hold at least one entry, because front() is read unchecked.
    ShowPage(ToQString(HelpContents().front().page));
}

void HelpWindow::ShowPage(const QString& page) { page_->setSource(QUrl(kHelpUrlRoot + page)); }

QString HelpWindow::CurrentPage() const {
    const QString url = page_->source().toString();
    // The help prefix is removed, e.g. "qrc:/help/options.html#list" gives "options.html#list";
    // any other source is returned whole.
    return url.startsWith(kHelpUrlRoot) ? url.mid(kHelpUrlRoot.size()) : url;
}

void HelpWindow::FillIndex(const QString& filter) {
    // The index is rebuilt from scratch on every change of the filter.
    index_->clear();
    for (const HelpEntry& entry : HelpIndex()) {
        if (ToQString(entry.title).contains(filter, Qt::CaseInsensitive)) {
            index_->addItem(EntryItem(entry));
        }
    }
}

}  // namespace tarvex
