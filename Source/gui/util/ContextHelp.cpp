/*
 * Turns a pop-up topic number into HTML read from the Qt resources under ":/help/", and hands that
 * HTML to Qt's What's This support. A number goes through HelpPopupName to a page name, then to a
 * resource path, then to the page's UTF-8 text. A missing page or topic zero gives empty text.
 * AttachContextHelp stores the text on a control, and EnableContextHelp's F1 shortcut reads it
 * back from whichever control has the focus.
 */
#include "gui/util/ContextHelp.h"

#include <QFile>
#include <QKeySequence>
#include <QShortcut>
#include <QWhatsThis>
#include <QWidget>

#include "core/HelpTopics.h"
#include "gui/util/QtText.h"

namespace tarvex {

QString HelpResourcePath(const QString& page) { return QStringLiteral(":/help/") + page; }

QString HelpPageHtml(const QString& page) {
    QFile file(HelpResourcePath(page));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QString HelpTopicHtml(int contextNumber) {
    // Zero stands for no topic, so no resource is even looked up.
    if (contextNumber == 0) return {};
    return HelpPageHtml(ToQString(HelpPopupName(contextNumber)));
}

void AttachContextHelp(QWidget& control, int contextNumber) {
    control.setWhatsThis(HelpTopicHtml(contextNumber));
}

void EnableContextHelp(QWidget& dialog) {
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    auto* pick = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), &dialog);
    QObject::connect(pick, &QShortcut::activated, &dialog,
                     [] { QWhatsThis::enterWhatsThisMode(); });
    auto* focused = new QShortcut(QKeySequence(Qt::Key_F1), &dialog);
    QObject::connect(focused, &QShortcut::activated, &dialog, [&dialog] {
        QWidget* control = dialog.focusWidget();
        // A control without an attached topic shows nothing, not an empty bubble.
        if (control && !control->whatsThis().isEmpty()) {
            QWhatsThis::showText(control->mapToGlobal(control->rect().center()),
                                 control->whatsThis(), control);
        }
    });
}

bool ShowContextHelp(int kind, int control, const QPoint& at, QWidget* over) {
    const QString html = HelpTopicHtml(HelpContextNumber(kind, control));
    if (html.isEmpty()) return false;
    QWhatsThis::showText(at, html, over);
    return true;
}

}  // namespace tarvex
