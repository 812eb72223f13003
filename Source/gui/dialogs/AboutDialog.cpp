/*
 * Builds the About box: an icon and three text lines in an upper group, a mail link and a web-page
 * link in a lower group, and an OK button. Each LinkLabel turns a left click released inside it,
 * or Space, Return or Enter while it has focus, into its Activated signal carrying its target. The
 * dialog connects both links to the opener it was given, or to QDesktopServices when it was given
 * none. The web link's target comes from WebPageUrl, which prefers the configured address and
 * otherwise points at a local file beside the program.
 */
#include "gui/dialogs/AboutDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/About.h"
#include "core/Controls.h"
#include "gui/main/SmallImages.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

const QColor kLinkText(0, 0, 200);
constexpr int kLinkFontPixels = 13;
constexpr int kIconSize = 32;

// Word wrap is off, so each line stays whole and the layout widens the dialog to fit the longest
// one.
QLabel* Text(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(false);
    return label;
}

}  // namespace

LinkLabel::LinkLabel(const QString& text, QUrl target, QWidget* parent)
    : QLabel(text, parent), target_(std::move(target)) {
    // Plain text, so an address or a path is shown exactly as given and never read as markup.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    // Tab focus is what lets keyPressEvent fire at all; a click still works through
    // mouseReleaseEvent without taking focus.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(target_.toString());
    // Dark blue, underlined, on the colour of button faces.
    QFont font = this->font();
    font.setPixelSize(kLinkFontPixels);
    font.setUnderline(true);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, kLinkText);
    // The Window role takes the button colour, and auto-fill below paints it behind the text.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release that lands inside the label counts, so pressing and then dragging off
    // cancels; the base handler runs in both cases.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Activated(target_);
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        emit Activated(target_);
        // The key is consumed here and not passed to the base handler, so the dialog does not also
        // react to it.
        return;
    }
    QLabel::keyPressEvent(event);
}

QUrl AboutDialog::WebPageUrl() {
    const QString configured = ToQString(AboutWebPage());
    // A configured address wins. Otherwise the help path is resolved against the program's folder
    // and cleaned, e.g. folder "/opt/t/bin" with "../help/index.html" becomes
    // "/opt/t/help/index.html".
    if (!configured.isEmpty()) return QUrl(configured);
    const QString help = QDir(QApplication::applicationDirPath())
                             .absoluteFilePath(ToQString(InstalledHelpFromProgram()));
    return QUrl::fromLocalFile(QDir::cleanPath(help));
}

AboutDialog::AboutDialog(UrlOpener opener, QWidget* parent)
    : QDialog(parent), opener_(std::move(opener)) {
    // An empty opener is replaced, so opener_ always holds something callable by the time a link
    // fires.
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setObjectName(ControlName(ctl::AboutDialog));
    setWindowTitle(ToQString(about_text::kCaption));

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(kIconSize, kIconSize));
    auto* product = Text(ToQString(AboutProductLine()), this);
    product->setObjectName(ControlName(ctl::AboutProduct));

    auto* upper = new QGroupBox(this);
    auto* upperLayout = new QGridLayout(upper);
    // The icon spans the three text rows in column 0, aligned to the top.
    upperLayout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    upperLayout->addWidget(product, 0, 1);
    upperLayout->addWidget(Text(ToQString(about_text::kTagline), this), 1, 1);
    upperLayout->addWidget(Text(ToQString(AboutRightsLine()), this), 2, 1);

    const QString contact = ToQString(AboutContactAddress());
    auto* mail =
        new LinkLabel(contact, QUrl(ToQString(ContactMailUrl(AboutContactAddress()))), this);
    mail->setObjectName(ControlName(ctl::AboutContact));
    const QUrl web = WebPageUrl();
    // A local file is shown as a path; any other address is shown as its full URL text.
    auto* page = new LinkLabel(web.isLocalFile() ? web.toLocalFile() : web.toString(), web, this);
    page->setObjectName(ControlName(ctl::AboutWebPage));
    // The label's "&&" is one "&" on screen.
    const QString webLabel =
        ToQString(about_text::kWebPageLabel).replace(QStringLiteral("&&"), QStringLiteral("&"));

    auto* lower = new QGroupBox(this);
    auto* lowerLayout = new QGridLayout(lower);
    lowerLayout->addWidget(Text(ToQString(about_text::kContactLabel), this), 0, 0);
    lowerLayout->addWidget(mail, 0, 1);
    lowerLayout->addWidget(Text(webLabel, this), 1, 0);
    lowerLayout->addWidget(page, 1, 1);

    auto* ok = new QPushButton(ToQString(about_text::kOk), this);
    ok->setObjectName(ControlName(ctl::AboutOk));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(upper);
    layout->addWidget(lower);
    layout->addWidget(ok, 0, Qt::AlignRight);

    // Whether or not the desktop opens it, the box stays.
    for (LinkLabel* link : {mail, page}) {
        // The opener's bool result is not used here.
        connect(link, &LinkLabel::Activated, this, [this](const QUrl& url) { opener_(url); });
    }
}

}  // namespace tarvex
