/*
 * Gives assistive technology a status-bar node whose three read-only static-text children mirror
 * text fields 1 to 3. A factory installed once maps any StatusBar to a StatusBarAccessible. That
 * parent creates each child interface lazily on request, registers it with Qt for an id, and
 * deletes the registered ids when it is destroyed. Children read text and geometry from the bar
 * through a QPointer, so they report invalid instead of dangling once the bar is gone. SetField
 * calls NotifyFieldChanged, so screen readers hear each new text.
 */
#include "gui/main/StatusBarAccessible.h"

#include <QPointer>
#include <QWindow>

#include "gui/main/StatusBar.h"

namespace tarvex {

namespace {

// One text part of the bar. It has no widget of its own: it reads the bar.
class StatusPartAccessible : public QAccessibleInterface {
  public:
    // `field` is the bar's field number from 1 to 3, one more than the child index.
    StatusPartAccessible(StatusBar* bar, int field) : bar_(bar), field_(field) {}

    bool isValid() const override { return !bar_.isNull(); }
    // The part has no QObject of its own, so Qt cannot look it up by object. The parent therefore
    // registers it and keeps its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        // Name and Value both return the field text, so a reader that asks for either hears the
        // message.
        if (!bar_ || (t != QAccessible::Name && t != QAccessible::Value)) return {};
        return bar_->FieldText(field_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!bar_) return {};
        const QRect part = bar_->PartRect(field_);
        // PartRect is in bar coordinates, while accessibility rectangles are in screen
        // coordinates. Only the top-left corner needs mapping, because the size is unchanged.
        return QRect(bar_->mapToGlobal(part.topLeft()), part.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        // A hidden or destroyed bar marks the part invisible.
        if (!bar_ || !bar_->isVisible()) state.invisible = true;
        return state;
    }

  private:
    QPointer<StatusBar> bar_;
    int field_;
};

QAccessibleInterface* StatusBarFactory(const QString&, QObject* object) {
    // Returning nullptr for any other object lets Qt use its other factories and its own
    // interfaces.
    if (auto* bar = qobject_cast<StatusBar*>(object)) return new StatusBarAccessible(bar);
    return nullptr;
}

}  // namespace

StatusBarAccessible::StatusBarAccessible(StatusBar* bar)
    : QAccessibleWidget(bar, QAccessible::StatusBar) {}

StatusBarAccessible::~StatusBarAccessible() {
    // An id of 0 means the child was never created. Deleting through Qt also unregisters the id.
    for (QAccessible::Id id : partIds_) {
        if (id != 0) QAccessible::deleteAccessibleInterface(id);
    }
}

// widget() is the bar passed to the constructor, and only the factory constructs this class, so
// the cast holds.
StatusBar* StatusBarAccessible::Bar() const { return static_cast<StatusBar*>(widget()); }

int StatusBarAccessible::childCount() const { return kTextParts; }

QAccessibleInterface* StatusBarAccessible::child(int index) const {
    if (index < 0 || index >= kTextParts) return nullptr;
    // A reference into the mutable array lets the first call store the new id so later calls reuse
    // it. Index 0 reads field 1.
    QAccessible::Id& id = partIds_[static_cast<std::size_t>(index)];
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(new StatusPartAccessible(Bar(), index + 1));
    return QAccessible::accessibleInterface(id);
}

int StatusBarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (int index = 0; index < kTextParts; ++index) {
        const QAccessible::Id id = partIds_[static_cast<std::size_t>(index)];
        // Children never created cannot match, so they are skipped without being built.
        if (id != 0 && QAccessible::accessibleInterface(id) == child) return index;
    }
    return -1;
}

QAccessibleInterface* StatusBarAccessible::childAt(int x, int y) const {
    for (int index = 0; index < kTextParts; ++index) {
        // Going through child() creates missing parts. x and y are compared with screen
        // rectangles, as rect() returns them.
        QAccessibleInterface* part = child(index);
        if (part && part->rect().contains(x, y)) return part;
    }
    return nullptr;
}

void StatusBarAccessible::NotifyFieldChanged(StatusBar* bar, int field) {
    // With no assistive client listening, nothing is created or sent.
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
    // Field 1 to 3 maps to child 0 to 2. Any other field makes child() return nullptr and no event
    // is sent.
    QAccessibleInterface* part = iface ? iface->child(field - 1) : nullptr;
    if (!part) return;
    QAccessibleEvent event(part, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void StatusBarAccessible::Install() {
    // The function-local static runs the lambda only once, so building many bars installs the
    // factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(StatusBarFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace tarvex
