#pragma once
// A dialog's control, named by its control id so tests find it by number.

#include <QWidget>
#include <utility>

#include "gui/util/QtText.h"

namespace tarvex {

template <class Widget, class... Args>
Widget* MakeControl(int id, QWidget* parent, Args&&... args) {
    auto* widget = new Widget(std::forward<Args>(args)..., parent);
    widget->setObjectName(ControlName(id));
    return widget;
}

}  // namespace tarvex
