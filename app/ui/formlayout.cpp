/*
 * Reads the layout texts of a form class and sends each one to the form itself or to its first
 * child with a matching object name, compared case-insensitively. "tabN" and "colN" become tab
 * captions and grid column headings, and any other property name goes to QObject::setProperty. The
 * Named, StepButtons and ButtonRow helpers build the named children these texts address, so the
 * widgets have to exist before ApplyLayout runs.
 */
#include "app/ui/formlayout.h"

#include <QAction>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include "app/core/wordtable.h"

namespace st::app {

namespace {

void applyOne(QObject* target, const QString& property, const QString& value) {
    // "tab2" gives page 2 from the text after the prefix. A suffix that is not a number, as in
    // "tabStop", falls through to setProperty. A numbered tab text on a target that is neither a
    // tab widget nor a tab bar is dropped.
    if (property.startsWith(QStringLiteral("tab"), Qt::CaseInsensitive) && property.size() > 3) {
        bool ok = false;
        const int page = property.mid(3).toInt(&ok);
        if (ok) {
            if (auto* tw = qobject_cast<QTabWidget*>(target)) tw->setTabText(page, value);
            if (auto* tb = qobject_cast<QTabBar*>(target)) tb->setTabText(page, value);
            return;
        }
    }
    if (property.startsWith(QStringLiteral("col"), Qt::CaseInsensitive) && property.size() > 3) {
        bool ok = false;
        const int column = property.mid(3).toInt(&ok);
        auto* grid = qobject_cast<QTableWidget*>(target);
        // A column out of range, or a target that is not a table, sends "colN" on to setProperty
        // as an ordinary name.
        if (ok && grid && column >= 0 && column < grid->columnCount()) {
            if (QTableWidgetItem* head = grid->horizontalHeaderItem(column))
                head->setText(value);
            else
                grid->setHorizontalHeaderItem(column, new QTableWidgetItem(value));
            return;
        }
    }
    // A name Qt does not know becomes a dynamic property of the target.
    target->setProperty(property.toLatin1().constData(), value);
}

}  // namespace

void ApplyLayout(QWidget* form, const QString& className) {
    for (const LayoutText& t : LoadLayout(className)) {
        QObject* target = nullptr;
        if (t.object.compare(className, Qt::CaseInsensitive) == 0) {
            target = form;
        } else {
            // The search is recursive and takes the first match. A child named like the class is
            // never reached, because the form claims that name first.
            for (QObject* o : form->findChildren<QObject*>())
                if (o->objectName().compare(t.object, Qt::CaseInsensitive) == 0) {
                    target = o;
                    break;
                }
        }
        // Texts naming no existing object are skipped without a message.
        if (target) applyOne(target, t.property, t.value);
    }
}

void StepButtons(QWidget* parent, QBoxLayout* box,
                 std::initializer_list<std::pair<QPushButton**, const char*>> buttons) {
    for (const auto& [out, name] : buttons) {
        *out = Named<QPushButton>(parent, name);
        (*out)->setFixedWidth(30);
        (*out)->setFocusPolicy(Qt::NoFocus);
        box->addWidget(*out);
    }
}

QWidget* ButtonRow(QWidget* parent, const char* name,
                   std::initializer_list<std::pair<QPushButton**, const char*>> buttons) {
    auto* panel = Named<QWidget>(parent, name);
    auto* row = new QHBoxLayout(panel);
    // Only the top margin is kept, 2 pixels, to space the row from what stands above it.
    row->setContentsMargins(0, 2, 0, 0);
    for (const auto& [out, button] : buttons) {
        *out = Named<QPushButton>(panel, button);
        row->addWidget(*out);
    }
    return panel;
}

}  // namespace st::app
