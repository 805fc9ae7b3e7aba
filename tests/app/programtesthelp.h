#pragma once
// What the start-up tests share: answering modal windows and an edition
// that starts without the login window.
#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/core/edition.h"

// Answers whatever modal window comes up while the event loop runs (by
// default it only notes its name).
class ModalAnswerer : public QObject {
  public:
    std::function<void(QWidget*)> answer;
    QStringList seen;
    explicit ModalAnswerer(std::function<void(QWidget*)> how = {}) : answer(std::move(how)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == last_) return;
            last_ = w;
            seen << w->objectName();
            if (answer) answer(w);
        });
        timer_.start(5);
    }

  private:
    QTimer timer_;
    QPointer<QWidget> last_;  // a new window may take a closed one's address
};

inline st::app::EditionSwitches noLogin() {
    st::app::EditionSwitches e;
    e.askLogin = false;
    return e;
}
