#pragma once
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <utility>

class QBoxLayout;
class QPushButton;

namespace st::app {

// Applies the layout texts of a window or frame class from the current
// resource set: "object.property=value" lines, where object is a child's
// objectName (or the class name for the form itself) and property is a Qt
// property ("text", "title", "windowTitle", "toolTip", "placeholderText") or
// "tabN" for the caption of page N of a tab or page control, "colN" for the
// heading of column N of a grid.
void ApplyLayout(QWidget* form, const QString& className);

// A child widget with the object name the layout texts address it by.
template <class W>
W* Named(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The four narrow step buttons of a hit or list navigation row ("|<", "<",
// ">", ">|" from the layout), made, stored in place and added to box.
void StepButtons(QWidget* parent, QBoxLayout* box,
                 std::initializer_list<std::pair<QPushButton**, const char*>> buttons);

// An edit row: a panel named `name` holding the buttons (made and stored in
// place) in a horizontal layout that callers may add to.
QWidget* ButtonRow(QWidget* parent, const char* name,
                   std::initializer_list<std::pair<QPushButton**, const char*>> buttons);

}  // namespace st::app
