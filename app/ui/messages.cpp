/*
 * Keeps process-wide state in function-local statics: the message hook, the application title and
 * the flags. ShowMessage goes to the hook when one is set and otherwise opens a modal box over the
 * active window. AskYesNo always opens a box, since no hook covers it. RequestTermination ends the
 * event loop only while it runs, and BusyCursor pairs each override with exactly one restore.
 */
#include "app/ui/messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

namespace st::app {
namespace {
MessageHook& hook() {
    static MessageHook h;
    return h;
}
QString& applicationTitle() {
    static QString t;
    return t;
}
}  // namespace

void ShowMessage(const QString& text) {
    // An empty std::function tests false, so no hook means the real box.
    if (hook()) return hook()(text);
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

bool AskYesNo(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("questionBox"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void SetApplicationTitle(const QString& title) {
    applicationTitle() = title;
}

QString ApplicationTitle() {
    return applicationTitle();
}

void ShowUncaughtError(std::exception_ptr error) {
    try {
        // Rethrowing is the only way to reach the text behind an exception_ptr.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        // Exceptions not derived from std::exception carry no text of their own.
        ShowMessage(QStringLiteral("Unexpected error"));
    }
}

MessageHook SetMessageHook(MessageHook h) {
    return std::exchange(hook(), std::move(h));
}

AppFlags& Flags() {
    static AppFlags f;
    return f;
}

void RequestTermination() {
    Flags().terminated = true;
    // Quitting outside the loop would make every later modal loop return at once.
    if (Flags().loopRunning) QCoreApplication::exit(0);
}

BusyCursor::BusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    restore();
}

void BusyCursor::restore() {
    // Qt stacks override cursors, so this guard keeps restore plus the destructor to a single pop.
    if (!active_) return;
    active_ = false;
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace st::app
